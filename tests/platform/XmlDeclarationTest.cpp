#include "XmlDeclaration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlDeclaration, EncodingIsReadByOneRule)
{
    struct Case {
        std::string text;
        const char* encoding;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", "windows-1252"},
        {"\r\n  <?xml version='1.0' encoding = 'ISO-8859-1' ?>", "ISO-8859-1"},
        {"<?xml version=\"1.0\"?><a encoding=\"x\"/>", ""},  // an attribute after the declaration
        {"<?xml-stylesheet encoding=\"x\"?>", ""},
        {"<a/>", ""},
        {"<?xml encoding=UTF-8?>", ""},  // unquoted
        {"<?xml encoding=\"UTF-8", ""},  // no closing quote
        // A long declaration: the name after 512 bytes still counts, as the parser takes it.
        {"<?xml version=\"1.0\"" + std::string(600, ' ') + "encoding=\"Shift-JIS\"?>", "Shift-JIS"},
        // An unterminated declaration is looked at for 1,024 bytes only.
        {"<?xml version=\"1.0\"" + std::string(1100, ' ') + "encoding=\"Shift-JIS\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeclaredXmlEncoding(c.text), c.encoding) << c.text.substr(0, 60);
}

}  // namespace
