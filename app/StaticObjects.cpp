#include "StaticObjects.h"

#include "OutlineDefaults.h"
#include "SpellChecker.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

COutlineDefaults& GetOutlineDefaults()
{
    static COutlineDefaults defaults;
    return defaults;
}

std::vector<std::string>& GetTemplateList()
{
    static std::vector<std::string> templates;
    return templates;
}

char DecimalSeparatorFrom(const char* value)
{
    return value == nullptr || value[0] == '\0' ? ',' : value[0];
}

char GetDecimalSeparator()
{
    static const char separator = [] {
        // The user's own numeric locale, without touching the process locale (numbers in files are
        // always read in the C locale).
        locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        if (user == static_cast<locale_t>(nullptr))
            return DecimalSeparatorFrom(nullptr);
        const char c = DecimalSeparatorFrom(::nl_langinfo_l(RADIXCHAR, user));
        ::freelocale(user);
        return c;
    }();
    return separator;
}

CSpellChecker& GetAppSpellChecker()
{
    static CSpellChecker checker;
    return checker;
}
