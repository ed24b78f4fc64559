/*
 * Makes each locale on first use in a function-local static, which C++ initialises once even when
 * threads arrive together; callers share the object and must not free it.
 */
#include "Locales.h"

locale_t GetCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

locale_t GetUtf8Locale()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        // The second spelling is tried only when the first is unknown.
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

locale_t GetUserTimeLocale()
{
    static const locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    return locale;
}

locale_t GetUserTimeLocaleOrC()
{
    const locale_t user = GetUserTimeLocale();
    return user ? user : GetCLocale();
}
