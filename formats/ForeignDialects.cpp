#include "ForeignDialects.h"

// No foreign dialect is read yet: every reader answers that it is not supported, and the outline file
// reader reports that as an unknown kind of file.

DialectResult ImportShadowPlan(COutline&, const CXmlNode&)
{
    return DialectResult::notSupported;
}

DialectResult ImportOpml(COutline&, const CXmlNode&)
{
    return DialectResult::notSupported;
}

DialectResult ImportFreeMind(COutline&, const CXmlNode&)
{
    return DialectResult::notSupported;
}

DialectResult ImportMindManager(COutline&, const CXmlNode&)
{
    return DialectResult::notSupported;
}
