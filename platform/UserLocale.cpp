/*
 * Makes each LC_TIME locale on first use in a function static; the second getter shares the
 * first's handle unless it is null.
 */
#include "UserLocale.h"

locale_t GetUserTimeLocale()
{
    static const locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    return locale;
}

locale_t GetUserTimeLocaleOrC()
{
    static const locale_t locale = [] {
        const locale_t user = GetUserTimeLocale();
        return user ? user : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}
