/*
 * Checks reading XML through CXmlDocument and CXmlNode: attributes and text as typed values,
 * navigation, encodings, and the file, line and reason given for bad input. Most tests parse a
 * short literal with Load, which expects success and hands back the root node; LoadError is its
 * counterpart for input that must be refused. Strings come out in the active ANSI code page, which
 * some tests change through a CCodePageScope for the rest of their block. The last tests read back
 * what CXmlWriter produced and check the tables that map stored values to XML names.
 */
#include "XmlNode.h"

#include "CodePage.h"
#include "File.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// The caller passes in the document so that it can go on using it. The parse error is put into the
// failure message, because a failed load would otherwise only show up later as an invalid root.
CXmlNode Load(CXmlDocument& doc, std::string_view bytes)
{
    CXmlParseError error;
    EXPECT_TRUE(doc.LoadBytes(bytes, &error)) << error.Describe();
    return CXmlNode::Root(doc);
}

// Splits each 16-bit unit into two bytes in the wanted order: U+20AC becomes AC 20 in
// little-endian and 20 AC in big-endian form. The mark is FE FF or FF FE in that same order.
std::string Utf16(std::u16string_view text, bool bigEndian, bool bom)
{
    std::string out;
    if (bom)
        out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

CXmlParseError LoadError(std::string_view bytes)
{
    CXmlDocument doc;
    CXmlParseError error;
    // PrintToString escapes the bytes, so binary input stays readable in a failure message.
    EXPECT_FALSE(doc.LoadBytes(bytes, &error, "test.xml")) << testing::PrintToString(std::string(bytes));
    // A refused document must not keep a partial tree: it counts as not loaded and has no root.
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_FALSE(CXmlNode::Root(doc).IsValid());
    return error;
}

TEST(XmlNode, IntegerAttributes)
{
    CXmlDocument doc;
    CXmlNode n = Load(doc, R"(<x hex="#FF" dec="255" neg="-3" empty="" abc="abc" lead=" 42xyz" plus="+7"
        allf="#FFFFFFFF" hexbig="#1FFFFFFFF" big="99999999999" small="-99999999999" hex0x="#0x1F"
        umax="4294967295" uover="4294967296" uneg="-1"/>)");
    struct Case {
        const char* name;
        std::int32_t asInt;
        std::uint32_t asULong;
    };
    // The default is used only for an absent or empty attribute; text without digits, such as
    // "abc", gives 0. Leading blanks are skipped and reading stops at the first foreign character,
    // so " 42xyz" is 42. Decimal values saturate at the limits of the type asked for. Hexadecimal
    // ones are read as unsigned first, which is why #FFFFFFFF is -1 as a signed value.
    const Case cases[] = {
        {"hex", 255, 255},
        {"dec", 255, 255},
        {"neg", -3, 0xFFFFFFFDu},
        {"empty", 77, 77},  // the default
        {"missing", 77, 77},
        {"abc", 0, 0},
        {"lead", 42, 42},
        {"plus", 7, 7},
        {"allf", -1, 0xFFFFFFFFu},
        {"hexbig", -1, 0xFFFFFFFFu},  // saturates as a 32-bit strtoul does
        {"big", 2147483647, 0xFFFFFFFFu},
        {"small", -2147483647 - 1, 0xFFFFFFFFu},
        {"hex0x", 31, 31},
        {"umax", 2147483647, 0xFFFFFFFFu},
        {"uover", 2147483647, 0xFFFFFFFFu},
        {"uneg", -1, 0xFFFFFFFFu},
    };
    // 77 appears in none of the attributes, so getting it back proves that the default was used.
    for (const Case& c : cases) {
        EXPECT_EQ(n.GetAttributeInt(c.name, 77), c.asInt) << c.name;
        EXPECT_EQ(n.GetAttributeULong(c.name, 77), c.asULong) << c.name;
    }
}

TEST(XmlNode, ColourDoubleAndStringAttributes)
{
    CXmlDocument doc;
    CXmlNode n = Load(doc, R"(<x grey="#8C8C8C" blue="#0000FF" red="#FF0000" dec="255" d="1.5" e=" -2.25e1x"
        bad="abc" s="a &amp; b &lt;c&gt; &#x09;&#x0a;" Case="Value" tab="a	b"/>)");
    // Colours are written as red, green, blue but returned with red in the lowest byte, so
    // "#0000FF" becomes 0xFF0000. Grey has three equal bytes and stays the same.
    EXPECT_EQ(n.GetAttributeColor("grey", 1), 0x8C8C8Cu);
    EXPECT_EQ(n.GetAttributeColor("blue", 1), 0xFF0000u);
    EXPECT_EQ(n.GetAttributeColor("red", 1), 0x0000FFu);
    // A decimal value is swapped as well: 255 is 0x0000FF, which turns into 0xFF0000.
    EXPECT_EQ(n.GetAttributeColor("dec", 1), 0xFF0000u);
    // The default is already in the returned byte order and comes back without a swap.
    EXPECT_EQ(n.GetAttributeColor("missing", 0x123456), 0x123456u);
    EXPECT_EQ(n.GetAttributeDouble("d", 9), 1.5);
    // Leading blanks and trailing characters are tolerated and the exponent counts: -2.25e1 is
    // -22.5.
    EXPECT_EQ(n.GetAttributeDouble("e", 9), -22.5);
    // As with integers, unreadable text gives zero and not the default.
    EXPECT_EQ(n.GetAttributeDouble("bad", 9), 0.0);
    EXPECT_EQ(n.GetAttributeDouble("missing", 9), 9.0);
    // A tab or line feed written as a character reference survives in an attribute, unlike a
    // literal tab.
    EXPECT_EQ(n.GetAttribute("s"), "a & b <c> \t\n");
    EXPECT_EQ(n.GetAttribute("missing"), "");
    EXPECT_EQ(n.GetAttribute("tab"), "a b");  // a literal tab is normalised to a blank by XML itself
    EXPECT_TRUE(n.HasAttribute("Case"));
    EXPECT_FALSE(n.HasAttribute("case"));
    EXPECT_TRUE(n.AttributeEquals("Case", "Value"));
    EXPECT_FALSE(n.AttributeEquals("Case", "value"));
    // An absent attribute reads as an empty string and so equals one; HasAttribute is needed to
    // tell the two apart.
    EXPECT_TRUE(n.AttributeEquals("missing", ""));
}

TEST(XmlNode, DateAttributes)
{
    CXmlDocument doc;
    CXmlNode n = Load(doc, R"(<x due="05 Jan 2007 09:30" secs="05 Jan 2007 09:30:15" junk="nonsense"
        iso="2007-01-05T09:30:00" plain="05 Jan 2007 09:30"/>)");
    // The value 1234 differs from the zero date, so a returned default can't be mistaken for a
    // failed parse.
    COleDateTime fallback(1234.0);
    EXPECT_EQ(n.GetAttributeDate("due", fallback), COleDateTime(2007, 1, 5, 9, 30, 0));
    EXPECT_EQ(n.GetAttributeDate("secs", fallback), COleDateTime(2007, 1, 5, 9, 30, 15));
    EXPECT_EQ(n.GetAttributeDate("junk", fallback), fallback);
    EXPECT_EQ(n.GetAttributeDate("missing", fallback), fallback);
    // The date-only reader takes both the ISO form and the form with a month name, and drops the
    // time. It has no default argument, so unreadable text gives the zero date.
    EXPECT_EQ(n.GetAttributeDateOnly("iso"), COleDateTime(2007, 1, 5, 0, 0, 0));
    EXPECT_EQ(n.GetAttributeDateOnly("plain"), COleDateTime(2007, 1, 5, 0, 0, 0));
    EXPECT_EQ(n.GetAttributeDateOnly("junk"), COleDateTime(0.0));

    COleDateTime invalidDefault(5.0);
    // Two failures are told apart here. Text that can't be parsed returns the default's value but
    // marks it valid, while empty text hands the default back with its status untouched.
    invalidDefault.SetStatus(COleDateTime::invalid);
    COleDateTime r = ParseXmlDate("nonsense", invalidDefault);
    EXPECT_TRUE(r.IsValid());  // the default comes back as a valid date
    EXPECT_EQ(r.GetValue(), 5.0);
    EXPECT_EQ(ParseXmlDate("", invalidDefault).GetStatus(), COleDateTime::invalid);
}

TEST(XmlNode, ElementText)
{
    CXmlDocument doc;
    CXmlNode root = Load(doc, "<r>\r\n"
                              "\t<n>42</n>\r\n"
                              "\t<mixed>a<![CDATA[<b> & ]]>c<i>d</i>e</mixed>\r\n"
                              "\t<blank>  \t </blank>\r\n"
                              "\t<lines>one&#x0a;two\r\nthree</lines>\r\n"
                              "\t<entity>&lt;&amp;&#233;&#x20AC;</entity>\r\n"
                              "\t<palm>3250834200</palm>\r\n"
                              "\t<palm0>0</palm0>\r\n"
                              "</r>");
    EXPECT_EQ(root.SelectNode("n").GetTextInt(), 42);
    // The text of an element joins its own text, CDATA sections and the text of child elements in
    // document order.
    EXPECT_EQ(root.SelectNode("mixed").GetText(), "a<b> & cde");
    // Text made only of blanks is kept, although blanks between elements don't show up as nodes.
    EXPECT_EQ(root.SelectNode("blank").GetText(), "  \t ");
    // XML turns CR LF into a single LF on reading, so all the breaks here come out alike.
    EXPECT_EQ(root.SelectNode("lines").GetText(), "one\ntwo\nthree");
    EXPECT_EQ(root.SelectNode("entity").GetText(), "<&\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(root.SelectNode("missing").GetText(), "");
    EXPECT_EQ(root.SelectNode("missing").GetTextInt(), 0);
}

TEST(XmlNode, PalmTimeIsWallClockTime)
{
    // The count is the handheld's local time: the result must not move with the time zone or with daylight
    // saving (a summer date once came out an hour late).
    const char* savedTz = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    std::string saved = savedTz ? savedTz : "";
    // Central European rules, with summer time from the last Sunday in March to the last Sunday in
    // October. The January date lies outside it and the July date inside, so a conversion through
    // local time would shift at least one of them.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the new TZ value.
    tzset();
    CXmlDocument doc;
    // 5 January 2007 09:30 and 5 July 2007 09:30, counted in seconds from 1 January 1904.
    CXmlNode root = Load(doc, "<r><w>3250834200</w><s>3266472600</s><z>0</z><e></e></r>");
    EXPECT_EQ(root.SelectNode("w").GetTextPalmTime(), COleDateTime(2007, 1, 5, 9, 30, 0));
    EXPECT_EQ(root.SelectNode("s").GetTextPalmTime(), COleDateTime(2007, 7, 5, 9, 30, 0));
    // A count of zero means no date and not 1904; an empty or absent element is treated alike.
    EXPECT_EQ(root.SelectNode("z").GetTextPalmTime(), COleDateTime(0.0));
    EXPECT_EQ(root.SelectNode("e").GetTextPalmTime(), COleDateTime(0.0));
    EXPECT_EQ(root.SelectNode("missing").GetTextPalmTime(), COleDateTime(0.0));
    // The old pointer is only tested for null here; the value comes from the copy. A variable that
    // wasn't set must be removed again, as an empty TZ isn't the same as none. The checks above
    // use EXPECT, so a failed one still reaches this point and later tests keep their time zone.
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(XmlNode, NavigationSkipsWhitespaceBetweenElements)
{
    CXmlDocument doc;
    // The comment ahead of the root, the processing instruction and the line breaks must all be
    // invisible to navigation.
    CXmlNode root = Load(doc, "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<outline>\r\n"
                              "\t<item id=\"1\"/>\r\n"
                              "\t<?pi ignored?>\r\n"
                              "\t<item id=\"2\">text</item>\r\n"
                              "\t<empty>\r\n\t</empty>\r\n"
                              "\t<ap:Topic/>\r\n"
                              "</outline>\r\n");
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root.GetName(), "outline");
    std::vector<std::string> names;
    // MoveToNextSibling changes the node itself, and after the last sibling the node is invalid,
    // which ends the loop.
    for (CXmlNode c = root.GetFirstChild(); c.IsValid(); c.MoveToNextSibling())
        names.push_back(c.GetName());
    // A prefix is simply part of the name; it needs no namespace declaration.
    EXPECT_EQ(names, (std::vector<std::string>{"item", "item", "empty", "ap:Topic"}));

    // Of several children with the same name SelectNode returns the first.
    CXmlNode item = root.SelectNode("item");
    EXPECT_EQ(item.GetAttributeInt("id", 0), 1);
    // An element that holds only white space has no first child.
    EXPECT_FALSE(root.SelectNode("empty").GetFirstChild().IsValid());
    EXPECT_TRUE(root.SelectNode("ap:Topic").IsValid());

    CXmlNode second = item;
    ASSERT_TRUE(second.MoveToNextSibling());
    EXPECT_EQ(item.GetAttributeInt("id", 0), 1);  // copies move on their own
    // Text is a node as well, reachable as a child and named "#text", but it isn't an element.
    CXmlNode text = second.GetFirstChild();
    EXPECT_EQ(text.GetName(), "#text");
    EXPECT_EQ(text.GetText(), "text");
    EXPECT_FALSE(text.IsElement());
    EXPECT_FALSE(text.MoveToNextSibling());

    // A leading slash starts at the top of the document, so the root can find itself by its own
    // name.
    EXPECT_TRUE(root.SelectNode("/outline").IsValid());
    EXPECT_FALSE(root.SelectNode("/other").IsValid());
    CXmlNode fromDoc;
    EXPECT_TRUE(fromDoc.SelectFromDocument(doc, "/outline"));
    // When selecting from the document, a plain name is looked up from the top too.
    EXPECT_TRUE(fromDoc.SelectFromDocument(doc, "outline"));
    // "item" exists only below the root, so it isn't found at the top. The failed selection also
    // clears the node, which had pointed to the outline before.
    EXPECT_FALSE(fromDoc.SelectFromDocument(doc, "/item"));
    EXPECT_FALSE(fromDoc.IsValid());
}

TEST(XmlNode, NullAndTextNodesRefuseAttributeReads)
{
    // Navigation and text reads on a null node quietly give null or empty results, so lookups can
    // be chained without a test after each step. Attribute reads throw instead, even when a
    // default is passed.
    CXmlNode null;
    EXPECT_FALSE(null.IsValid());
    EXPECT_FALSE(null.GetFirstChild().IsValid());
    EXPECT_FALSE(null.SelectNode("x").IsValid());
    EXPECT_FALSE(null.MoveToNextSibling());
    EXPECT_EQ(null.GetName(), "");
    EXPECT_EQ(null.GetText(), "");
    EXPECT_EQ(null.GetOffset(), -1);
    EXPECT_THROW(null.GetAttribute("a"), CXmlNodeError);
    EXPECT_THROW(null.GetAttributeInt("a", 0), CXmlNodeError);

    CXmlDocument doc;
    // A text node is valid but can't carry attributes, so it throws in the same way, HasAttribute
    // included.
    CXmlNode text = Load(doc, "<r>t</r>").GetFirstChild();
    ASSERT_TRUE(text.IsValid());
    EXPECT_THROW(text.HasAttribute("a"), CXmlNodeError);
    EXPECT_THROW(text.GetAttributeDate("a", COleDateTime()), CXmlNodeError);

    // A document that was never loaded behaves like one without a root.
    CXmlDocument empty;
    EXPECT_FALSE(CXmlNode::Root(empty).IsValid());
    CXmlNode any;
    EXPECT_FALSE(any.SelectFromDocument(empty, "/r"));
}

TEST(XmlNode, NodesKeepTheirDocumentAlive)
{
    CXmlNode node;
    {
        CXmlDocument doc;
        // The document object is destroyed at the end of this block. The node has to share
        // ownership of the tree, or the reads below would touch freed memory.
        node = Load(doc, "<r a=\"1\"><c>kept</c></r>");
    }
    EXPECT_EQ(node.GetAttributeInt("a", 0), 1);
    EXPECT_EQ(node.SelectNode("c").GetText(), "kept");
    // The child starts after the root's start tag, so its offset is above 0; a null node reports
    // -1.
    EXPECT_GT(node.SelectNode("c").GetOffset(), 0);
}

TEST(XmlNode, ReadsDeclaredEncodingsAndByteOrderMarks)
{
    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::u16string doc16 = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"caf\u00e9\">\u20ac</r>";
    // The cases carry the same content in different encodings: an accented e in the attribute and
    // a euro sign as text. In Windows-1252 the euro is the single byte 80. The ISO-8859-1 case
    // holds the three UTF-8 bytes of the euro on purpose, to show that the declaration decides how
    // they are read. The last case has to be recognised as UTF-16 without a mark.
    const Case cases[] = {
        {"Windows-1252", "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n<r a=\"caf\xE9\">\x80</r>"},
        {"ISO-8859-1 in single quotes", "<?xml version='1.0' encoding='ISO-8859-1'?><r a=\"caf\xE9\">\xE2\x82\xAC</r>"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><r a=\"caf\xC3\xA9\">\xE2\x82\xAC</r>"},
        {"no declaration", "<r a=\"caf\xC3\xA9\">\xE2\x82\xAC</r>"},
        {"UTF-16LE with BOM", Utf16(doc16, false, true)},
        {"UTF-16BE with BOM", Utf16(doc16, true, true)},
        {"UTF-16LE without BOM", Utf16(doc16, false, false)},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        CXmlParseError error;
        ASSERT_TRUE(doc.LoadBytes(c.bytes, &error)) << c.label << ": " << error.Describe();
        CXmlNode root = CXmlNode::Root(doc);
        EXPECT_EQ(root.GetAttribute("a"), "caf\xC3\xA9") << c.label;
        std::string text = root.GetText();
        // In Latin-1 each byte is the character of the same number, so E2 82 AC becomes U+00E2,
        // U+0082 and U+00AC. The middle one would differ if the label were treated as
        // Windows-1252.
        if (std::string(c.label).rfind("ISO", 0) == 0)
            EXPECT_EQ(text, "\xC3\xA2\xC2\x82\xC2\xAC") << c.label;  // three Latin-1 characters
        else
            EXPECT_EQ(text, "\xE2\x82\xAC") << c.label;
    }

    // Shift-JIS text, and the strings handed out in another ANSI code page.
    CXmlDocument sjis;
    // Two double-byte characters must come out as two three-byte UTF-8 characters.
    CXmlNode root = Load(sjis, "<?xml version=\"1.0\" encoding=\"Shift-JIS\" ?><r>\x93\xFA\x96\x7B</r>");
    EXPECT_EQ(root.GetText(), "\xE6\x97\xA5\xE6\x9C\xAC");
    // From here to the end of the test strings are handed out in Windows-1252.
    CCodePageScope scope(1252);
    CXmlDocument latin;
    CXmlNode r = Load(latin, "<r a=\"caf\xC3\xA9 \xE6\x97\xA5\"/>");
    // The accented e has a place in that code page and becomes E9; the Japanese character has none
    // and turns into a question mark.
    EXPECT_EQ(r.GetAttribute("a"), "caf\xE9 ?");
}

TEST(XmlNode, MismatchedOrUnknownEncodingsGiveClearErrors)
{
    struct Case {
        const char* label;
        std::string bytes;
        const char* reasonPart;
        int line;
    };
    const Case cases[] = {
        {"unknown", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><r/>", "unsupported encoding \"x-klingon\"", 1},
        {"UTF-16 declared, 8-bit bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>",
         "does not match the file's 8-bit text", 1},
        {"UTF-8 BOM, 1252 declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><r/>",
         "does not match the file's UTF-8 byte order mark", 1},
        {"UTF-16 BOM, 1252 declared", Utf16(u"<?xml version=\"1.0\" encoding=\"cp1252\"?><r/>", false, true),
         "does not match the file's UTF-16 text", 1},
        {"bad Shift-JIS bytes", "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n<r>\n\x93\xFA\x81\x20</r>",
         "does not match the declared encoding \"Shift-JIS\"", 3},
        {"cut UTF-16", std::string("\xFF\xFE<\0r\0/\0>", 9), "malformed UTF-16", 1},
    };
    for (const Case& c : cases) {
        CXmlParseError error = LoadError(c.bytes);
        // Only part of the reason is compared, and the whole text is printed when it doesn't
        // match.
        EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << c.label << ": " << error.reason;
        EXPECT_EQ(error.line, c.line) << c.label;
        EXPECT_EQ(error.file, "test.xml");
    }
}

TEST(XmlNode, MalformedInputGivesFileLineAndReason)
{
    struct Case {
        const char* label;
        std::string bytes;
        int line;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"truncated", "<?xml version=\"1.0\"?>\r\n<outline>\r\n\t<item>text", 3, "unexpected end of file"},
        {"cut in a tag", "<outline>\r\n<item id=\"1", 2, "unexpected end of file"},
        {"mismatched end tag", "<a>\n<b>\n</c>\n</a>", 3, "mismatch"},
        {"empty", "", 1, "No document element"},
        {"only a declaration", "<?xml version=\"1.0\"?>", 1, "No document element"},
        {"binary", std::string("\x00\x01\x02\xFF\xFE\x00<<", 8), 1, ""},
        {"bad attribute", "<a>\n<b x=1/></a>", 2, "attribute"},
        {"two roots", "<a/>\n<b/>", 2, "one top-level element"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        CXmlParseError error;
        bool ok = doc.LoadBytes(c.bytes, &error, "broken.otl");
        ASSERT_FALSE(ok) << c.label;
        EXPECT_EQ(error.file, "broken.otl");
        EXPECT_EQ(error.line, c.line) << c.label << ": " << error.reason;
        EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << c.label << ": " << error.reason;
        EXPECT_FALSE(error.reason.empty());
    }
    CXmlParseError e{"broken.otl", 3, "Start-end tags mismatch"};
    EXPECT_EQ(e.Describe(), "broken.otl(3): Start-end tags mismatch");
    EXPECT_EQ((CXmlParseError{"f.xml", 0, "cannot open"}).Describe(), "f.xml: cannot open");
}

TEST(XmlNode, HostileInputIsNeverExpanded)
{
    // An external entity must not be read, and entity definitions are never expanded.
    CXmlDocument doc;
    // Expanding lol2 would yield ten copies of lol, and xxe would bring in a local file.
    CXmlNode root = Load(doc, "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE r [\n"
                              "  <!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n"
                              "  <!ENTITY lol \"lol\">\n"
                              "  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
                              "]>\n"
                              "<r a=\"&lol2;\">&xxe;|&lol2;</r>");
    ASSERT_TRUE(root.IsValid());
    // Both references stay in the text exactly as written, and the document still loads.
    EXPECT_EQ(root.GetText(), "&xxe;|&lol2;");
    EXPECT_EQ(root.GetAttribute("a"), "&lol2;");
    EXPECT_EQ(root.GetName(), "r");

    // Very deep nesting must neither overflow the stack nor be slow to read.
    std::string deep;
    // The only text lies under 100000 nested elements, so GetText on the top one has to go through
    // every level to find it. A method that calls itself once per level would risk running out of
    // stack here.
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        deep += "<d>";
    deep += "x";
    for (int i = 0; i < depth; ++i)
        deep += "</d>";
    CXmlDocument deepDoc;
    CXmlNode top = Load(deepDoc, deep);
    EXPECT_EQ(top.GetText(), "x");
}

TEST(XmlNode, LoadFileReportsThePath)
{
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tarvik-xml-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string good = folder + "/good.otl", bad = folder + "/bad.otl";
    // The byte order mark must be skipped when loading from a file, or it would show up ahead of
    // the root.
    ASSERT_TRUE(WriteFileAtomically(good, "\xEF\xBB\xBF<r>ok</r>"));
    ASSERT_TRUE(WriteFileAtomically(bad, "<r>\r\n<a>\r\n</r>"));

    CXmlDocument doc;
    CXmlParseError error;
    EXPECT_TRUE(doc.LoadFile(good, &error));
    EXPECT_EQ(CXmlNode::Root(doc).GetText(), "ok");
    // The same document and error objects are used again, so each load must replace the results of
    // the one before.
    EXPECT_FALSE(doc.LoadFile(bad, &error));
    EXPECT_EQ(error.file, bad);
    EXPECT_EQ(error.line, 3);
    EXPECT_FALSE(doc.LoadFile(folder + "/missing.otl", &error));
    EXPECT_EQ(error.file, folder + "/missing.otl");
    // For a file that can't be opened the reason carries the system's own error text.
    EXPECT_NE(error.Describe().find("No such file"), std::string::npos) << error.Describe();
    std::filesystem::remove_all(folder);
}

TEST(XmlNode, ReadsBackWhatTheWriterWrote)
{
    const std::string text = "Line <one> & \"two\" 'three'\r\nnext\tline";
    for (unsigned cp : {CP_UTF8, 1252u, 936u}) {
        // Writer and reader both work in this code page, so the strings must come back byte for
        // byte apart from line breaks.
        CCodePageScope scope(cp);
        // The bytes are the form that the code page itself uses: an accented e and a euro sign in
        // 1252 and UTF-8, two Chinese characters in 936.
        std::string special = cp == 1252 ? "caf\xE9 \x80" : cp == 936 ? "\xD6\xD0\xCE\xC4" : "caf\xC3\xA9 \xE2\x82\xAC";
        bool drop = false;
        CMemFile file;
        // The comma operator runs GetXmlEncodingName first, which fills in drop, and then passes
        // drop as the writer's second argument.
        CXmlWriter writer(&file, (GetXmlEncodingName(cp, &drop), drop));
        writer.WriteXmlDeclaration();
        writer.StartElement("outline");
        writer.WriteAttribute("title", text + special);
        writer.WriteHexAttribute("color", 0x8C00FF, 6);
        writer.WriteIntAttribute("int", -42);
        writer.WriteUIntAttribute("uint", 4000000000u);
        writer.WriteDateAttribute("due", COleDateTime(2007, 1, 5, 9, 30, 0), false);
        writer.WriteDateAttribute("done", COleDateTime(2007, 1, 5, 9, 30, 15), true);
        // A default-constructed date writes no attribute at all, which HasAttribute confirms
        // below.
        writer.WriteDateAttribute("none", COleDateTime(), false);
        writer.WriteDoubleAttribute("d", 2.5);
        writer.CloseStartTag(false, false);
        writer.WriteTextElement("text", text + special, false);
        writer.WriteTextElement("blank", "   ", false);
        // The literal is split because "\x01b" would be read as one hexadecimal escape. The
        // control character isn't allowed in XML 1.0, and the writer leaves it out, so "ab" comes
        // back.
        writer.WriteTextElement("ctl", std::string("a\x01" "b", 3), false);
        writer.EndElement();

        CXmlDocument doc;
        CXmlParseError error;
        ASSERT_TRUE(doc.LoadBytes(file.GetData(), &error)) << cp << ": " << error.Describe();
        CXmlNode root = CXmlNode::Root(doc);
        // Line breaks come back as LF alone; readers restore CR LF.
        std::string expected = "Line <one> & \"two\" 'three'\nnext\tline" + special;
        // For the tab and the line break to survive in an attribute the writer has to store them
        // as character references, since a parser turns literal ones into blanks.
        EXPECT_EQ(root.GetAttribute("title"), expected) << cp;
        EXPECT_EQ(root.SelectNode("text").GetText(), expected) << cp;
        // The same attribute read in two ways: as a plain number it stays 0x8C00FF, as a colour
        // the red and blue bytes change places.
        EXPECT_EQ(root.GetAttributeColor("color", 0), 0xFF008Cu);
        EXPECT_EQ(root.GetAttributeULong("color", 0), 0x8C00FFu);
        EXPECT_EQ(root.GetAttributeInt("int", 0), -42);
        EXPECT_EQ(root.GetAttributeULong("uint", 0), 4000000000u);
        EXPECT_EQ(root.GetAttributeDate("due", COleDateTime()), COleDateTime(2007, 1, 5, 9, 30, 0));
        EXPECT_EQ(root.GetAttributeDate("done", COleDateTime()), COleDateTime(2007, 1, 5, 9, 30, 15));
        EXPECT_FALSE(root.HasAttribute("none"));
        EXPECT_EQ(root.GetAttributeDouble("d", 0), 2.5);
        EXPECT_EQ(root.SelectNode("blank").GetText(), "   ");
        EXPECT_EQ(root.SelectNode("ctl").GetText(), "ab");
    }
}

TEST(XmlNode, ValueNameTables)
{
    // A value that isn't in the table gives an empty name, and an unknown name gives the default
    // passed in.
    EXPECT_EQ(XmlEnumToName(g_xmlItemType, 2), "task");
    EXPECT_EQ(XmlEnumToName(g_xmlItemType, 9), "");
    EXPECT_EQ(XmlNameToEnum(g_xmlItemType, "todo", -1), 1);
    EXPECT_EQ(XmlNameToEnum(g_xmlItemType, "Todo", -1), -1);  // case counts
    // Two values share each of these names: 1 and 3 are both "completed", 2 and 4 both
    // "incomplete". Reading takes the first row, so 3 comes back as 1 and the order of the rows
    // matters.
    EXPECT_EQ(XmlNameToEnum(g_xmlRollupInclude, "completed", -1), 1);
    EXPECT_EQ(XmlNameToEnum(g_xmlRollupInclude, "incomplete", -1), 2);
    EXPECT_EQ(XmlEnumToName(g_xmlRollupInclude, 3), "completed");
    EXPECT_EQ(XmlEnumToName(g_xmlRollupInclude, 4), "incomplete");
    // Tables are searched by stored value, not by row number, so large flag values work too.
    EXPECT_EQ(XmlEnumToName(g_xmlLinkKind, 0x2000000), "event");
    EXPECT_EQ(XmlNameToEnum(g_xmlDefaultCategory, "none", -1), 1);
    EXPECT_EQ(XmlNameToEnum(g_xmlDefaultCategory, "parent", -1), 0);
    EXPECT_EQ(XmlEnumToName(g_xmlColumnKind, 17), "custom1");
    EXPECT_EQ(XmlEnumToName(g_xmlNumberingStyle, 4), "I.");
    EXPECT_EQ(XmlNameToEnum(g_xmlDateComparison, "any", -1), 12);
    EXPECT_EQ(XmlNameToEnum(g_xmlFilterPriority, "not-none", -1), 10);
    EXPECT_EQ(XmlNameToEnum(g_xmlSortField, "item-index", -1), 11);
    // The CSV table ends with an empty name and -1; the end row never matches.
    EXPECT_EQ(XmlNameToEnum(g_xmlCsvColumnName, "category", 0), static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(XmlNameToEnum(g_xmlCsvColumnName, "due", 0), 16);
    EXPECT_EQ(XmlNameToEnum(g_xmlCsvColumnName, "", 7), 7);
    EXPECT_EQ(XmlEnumToName(g_xmlCsvColumnName, -1), "");
    EXPECT_EQ(XmlEnumToName(g_xmlCsvColumnName, 2), "unique-id");

    // Adding or removing a row in one of these tables means changing its count here.
    struct TableSize {
        const XmlEnumEntry* table;
        int rows;
    };
    const TableSize sizes[] = {
        {g_xmlDefaultType, 5},     {g_xmlDefaultCategory, 3},  {g_xmlDefaultPriority, 8},
        {g_xmlDefaultKeywords, 3}, {g_xmlDefaultStartDate, 4}, {g_xmlDefaultDueDate, 4},
        {g_xmlNumberingStyle, 6},  {g_xmlColumnKind, 18},      {g_xmlColorBy, 5},
        {g_xmlFilterStatus, 6},    {g_xmlFilterTaskType, 4},   {g_xmlFilterPriority, 10},
        {g_xmlFilterLink, 5},      {g_xmlKeywordComparison, 5}, {g_xmlDateComparison, 12},
        {g_xmlItemType, 3},        {g_xmlLinkKind, 3},         {g_xmlSortField, 12},
        {g_xmlNextActionOrder, 4}, {g_xmlRollupOperation, 5},  {g_xmlRollupInclude, 5},
    };
    for (const TableSize& s : sizes) {
        int n = 0;
        // These tables end with a row whose name is null. The CSV table isn't in the list because
        // it ends with an empty name, which this loop wouldn't stop at.
        while (s.table[n].name)
            ++n;
        EXPECT_EQ(n, s.rows) << s.table[0].name;
    }
}

}  // namespace
