/*
 * Checks the exact bytes CXmlWriter produces, writing into an in-memory CMemFile and comparing
 * with literal strings. The fixture tests share a ready-made writer, while the plain tests build
 * their own to vary the drop flag, buffering or output file. CCodePageScope sets the ANSI code
 * page the writer and the escaping work with, and tests without one expect UTF-8. The later tests
 * replace literals with an oracle: random text against a slow reference escaper, dates against
 * COleDateTime::Format, and buffered output against unbuffered output.
 */
#include "XmlWriter.h"

#include "CodePage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

class XmlWriterTest : public testing::Test {
protected:
    CMemFile file;
    // Must stay declared after file, because members are initialised in declaration order and the
    // writer is given the file's address. The false leaves a cut multibyte character at the end of
    // a text in place.
    CXmlWriter writer{&file, false};
    const std::string& Out() const { return file.GetData(); }
};

TEST_F(XmlWriterTest, NestingAndIndentation)
{
    writer.OpenElement("a");
    writer.StartElement("b");
    writer.WriteAttribute("x", "1");
    // The first argument closes the tag as "/>", so b is never left open. That is why c below it
    // gets one tab rather than two.
    writer.CloseStartTag(true, false);
    writer.OpenElementWithAttribute("c", "n", "v");
    writer.OpenElementWithAttributes("d", "p", "1", "q", "2");
    writer.WriteTextElement("e", "deep", false);
    // Open here are a, c and d. The self-closed b and the complete e do not count.
    EXPECT_EQ(writer.GetDepth(), 3);
    writer.EndElement();
    writer.EndElement();
    writer.EndElement();
    writer.EndElement();  // one more than was opened: harmless
    EXPECT_EQ(Out(), "<a>\r\n"
                     "\t<b x=\"1\"/>\r\n"
                     "\t<c n=\"v\">\r\n"
                     "\t\t<d p=\"1\" q=\"2\">\r\n"
                     "\t\t\t<e>deep</e>\r\n"
                     "\t\t</d>\r\n"
                     "\t</c>\r\n"
                     "</a>\r\n");
}

TEST_F(XmlWriterTest, InlineTextKeepsStartTextAndEndOnOneLine)
{
    writer.OpenElement("items");
    // The true keeps the text on the start tag's line, and EndElement then adds neither a line
    // break nor tabs before the end tag. The writer has to remember this per element, since the
    // enclosing items still closes on a line of its own.
    writer.OpenElement("text", true);
    writer.WriteText("hi & bye");
    writer.EndElement();
    writer.OpenElementWithAttribute("when", "kind", "due", true);
    writer.WriteDateText(COleDateTime(2007, 1, 5, 9, 30, 0));
    writer.EndElement();
    writer.EndElement();
    EXPECT_EQ(Out(), "<items>\r\n"
                     "\t<text>hi &amp; bye</text>\r\n"
                     "\t<when kind=\"due\">05 Jan 2007 09:30</when>\r\n"
                     "</items>\r\n");
}

TEST_F(XmlWriterTest, EmptyStackEndWritesNothing)
{
    writer.EndElement();
    EXPECT_EQ(Out(), "");
}

TEST_F(XmlWriterTest, TextElements)
{
    // The last argument says whether empty text drops the element. With false it is written as a
    // start and end pair, not as "<empty/>".
    writer.WriteTextElement("skipped", "", true);
    writer.WriteTextElement("empty", "", false);
    writer.WriteIntElement("int", -5);
    writer.WriteUIntElement("uint", 4294967295u);
    writer.WriteBoolElement("bool", true);
    const unsigned char bytes[] = {10, 255, 0};
    writer.WriteHexElement("hex", bytes, 3);
    // A length of zero omits the element altogether, whatever the pointer. Otherwise each byte
    // gives two lowercase digits, so 10 becomes 0a.
    writer.WriteHexElement("nohex", bytes, 0);
    EXPECT_EQ(Out(), "<empty></empty>\r\n"
                     "<int>-5</int>\r\n"
                     "<uint>4294967295</uint>\r\n"
                     "<bool>1</bool>\r\n"
                     "<hex>0aff00</hex>\r\n");
}

TEST_F(XmlWriterTest, AttributeForms)
{
    writer.StartElement("x");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    writer.WriteIntAttribute("i", -2147483647 - 1);
    writer.WriteUIntAttribute("u", 4294967295u);
    writer.WriteDoubleAttribute("d1", 1.5);
    writer.WriteDoubleAttribute("d2", 0.1);
    writer.WriteDoubleAttribute("d3", 1e20);
    // Doubles come out with six significant digits, so 1234567 is rounded to 1.23457e+06 and
    // cannot be read back exactly.
    writer.WriteDoubleAttribute("d4", 1234567.0);
    writer.WriteBoolAttribute("b", false);
    // The last argument is a minimum number of digits, not a limit. 9211020 is 0x8C8C8C and fills
    // its six, 255 with 0 gives just FF, and 0xABC with 8 is padded to 00000ABC.
    writer.WriteHexAttribute("c1", 9211020, 6);
    writer.WriteHexAttribute("c2", 255, 0);
    writer.WriteHexAttribute("c3", 0xABC, 8);
    writer.WriteAttributeString("s", std::string("v"));
    writer.CloseStartTag(true, false);
    EXPECT_EQ(Out(), "<x i=\"-2147483648\" u=\"4294967295\" d1=\"1.5\" d2=\"0.1\" d3=\"1e+20\" d4=\"1.23457e+06\" "
                     "b=\"0\" c1=\"#8C8C8C\" c2=\"#FF\" c3=\"#00000ABC\" s=\"v\"/>\r\n");
}

TEST_F(XmlWriterTest, Dates)
{
    COleDateTime date(2007, 1, 5, 9, 30, 15);
    // A default-constructed date is day zero, 30 Dec 1899 00:00. The attribute and time forms
    // treat it as "no date" and write nothing, while WriteDateElement does so only when its last
    // argument is true.
    COleDateTime zero;
    writer.StartElement("x");
    writer.WriteDateAttribute("short", date, false);
    writer.WriteDateAttribute("long", date, true);
    writer.WriteDateAttribute("none", zero, true);
    // A billion days lies far beyond the year 9999, so there is no text for it and the whole
    // attribute is left out.
    writer.WriteDateAttribute("outside", COleDateTime(1e9), true);
    writer.CloseStartTag(false, false);
    writer.WriteDateElement("due", date, true);
    writer.WriteDateElement("skipped", zero, true);
    writer.WriteDateElement("kept", zero, false);
    writer.WriteTimeElement("at", date);
    writer.WriteTimeElement("never", zero);
    writer.EndElement();
    EXPECT_EQ(Out(), "<x short=\"05 Jan 2007 09:30\" long=\"05 Jan 2007 09:30:15\">\r\n"
                     "\t<due>05 Jan 2007 09:30</due>\r\n"
                     "\t<kept>30 Dec 1899 00:00</kept>\r\n"
                     "\t<at>09:30</at>\r\n"
                     "</x>\r\n");
}

TEST_F(XmlWriterTest, EscapesTextAndAttributes)
{
    // The CR LF shows both halves of the line break rule: the CR is dropped and the LF becomes
    // &#x0a;.
    const std::string text = "a<b & \"c\" 'd' >\r\ne\tf";
    writer.WriteTextElement("t", text, true);
    writer.StartElement("x");
    writer.WriteAttribute("v", text);
    writer.CloseStartTag(true, false);
    // A tab stays in element text but becomes a reference in an attribute, where a parser would turn it
    // into a blank.
    EXPECT_EQ(Out(), "<t>a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;&#x0a;e\tf</t>\r\n"
                     "<x v=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;&#x0a;e&#x09;f\"/>\r\n");
}

TEST_F(XmlWriterTest, DropsControlBytesXmlCannotHold)
{
    std::string text("a\x01\x08\x0B\x0C\x0E\x1F", 7);
    // The NUL is appended as a counted string because a literal would end at it. The literal is
    // split after \x7F since the c would otherwise be read as another hex digit. Byte 0x7F is
    // kept, as only bytes below 0x20 are removed.
    text += std::string(1, '\0') + "b\x7F" "c";
    writer.WriteTextElement("t", text, true);
    writer.StartElement("x");
    writer.WriteAttribute("v", text);
    writer.CloseStartTag(true, false);
    EXPECT_EQ(Out(), "<t>ab\x7F" "c</t>\r\n<x v=\"ab\x7F" "c\"/>\r\n");
}

TEST_F(XmlWriterTest, DeclarationNamesTheAnsiCodePage)
{
    writer.WriteXmlDeclaration();
    {
        // The same writer now names another encoding, so the code page has to be looked up when
        // the declaration is written, not when the writer is constructed.
        CCodePageScope scope(1252);
        writer.WriteXmlDeclaration();
    }
    EXPECT_EQ(Out(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                     "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n");
}

TEST(XmlWriter, Utf8OutputConvertsFromTheAnsiCodePage)
{
    CCodePageScope scope(1252);
    CMemFile file;
    CXmlWriter writer(&file, false);
    writer.EnableUtf8();
    // A second call must not stack a second conversion: E9 has to come out as C3 A9, not as those
    // two bytes converted again.
    writer.EnableUtf8();
    EXPECT_TRUE(writer.IsUtf8());
    // In Windows-1252, 0x80 is the euro sign, which takes three bytes in UTF-8. 0x81 has no
    // character assigned and passes through as U+0081, giving C2 81.
    writer.WriteTextElement("t", "caf\xE9 \x80 \x81", true);
    EXPECT_EQ(file.GetData(), "<t>caf\xC3\xA9 \xE2\x82\xAC \xC2\x81</t>\r\n");

    // Far longer than any fixed conversion buffer, and never cut inside a character.
    file.Clear();
    // Every input byte grows to three, so 120000 bytes must become 360000. A character split
    // between two conversion blocks would fail the validity check.
    std::string longText(120000, '\x80');
    writer.WriteRaw(longText);
    ASSERT_EQ(file.GetData().size(), 360000u);
    EXPECT_TRUE(IsValidUtf8(file.GetData()));
}

// There is no CCodePageScope here, so the test relies on UTF-8 being the code page in force, which
// makes the conversion an identity.
TEST(XmlWriter, Utf8OutputOfUtf8TextIsTheBytesAsTheyAre)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    writer.EnableUtf8();
    writer.WriteRaw("caf\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(file.GetData(), "caf\xC3\xA9 \xE6\x97\xA5");
}

TEST(XmlWriter, DropsATrailingPartialCharacterWhenAsked)
{
    struct Case {
        unsigned codePage;
        bool drop;
        std::string text;
        std::string expected;
    };
    // 0xD6 in 936 and 0x93 in 932 are lead bytes that need a second byte, so at the end of the
    // text they are half a character. In 1252 every byte is a whole character and nothing may be
    // dropped, even with the flag set.
    const Case cases[] = {
        {936, true, "ab\xD6", "ab"},
        {936, true, "ab\xD6\xD0", "ab\xD6\xD0"},
        {936, false, "ab\xD6", "ab\xD6"},
        {932, true, "a\x93", "a"},
        {1252, true, "ab\xD6", "ab\xD6"},
        {CP_UTF8, true, "a\xE2\x82", "a"},  // the whole cut sequence, not one byte of it
        {CP_UTF8, true, "a\xE2\x82\xAC", "a\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        CCodePageScope scope(c.codePage);
        CMemFile file;
        CXmlWriter writer(&file, c.drop);
        std::string text = c.text;
        writer.EscapeText(text);
        EXPECT_EQ(text, c.expected) << c.codePage << " " << c.drop;
    }
}

TEST(XmlWriter, EncodingNames)
{
    struct Case {
        unsigned codePage;
        const char* name;
        bool drop;
    };
    // Code page 437 has no name of its own here and falls back to UTF-8, together with UTF-8's
    // drop flag.
    const Case cases[] = {
        {874, "windows-874", false}, {932, "Shift-JIS", false},   {936, "GB2312", true},
        {949, "euc-kr", true},       {950, "Big5", true},         {1250, "Windows-1250", false},
        {1252, "Windows-1252", false}, {1258, "Windows-1258", false}, {437, "UTF-8", true},
        {65001, "UTF-8", true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the check.
        bool drop = !c.drop;
        EXPECT_EQ(GetXmlEncodingName(c.codePage, &drop), c.name);
        EXPECT_EQ(drop, c.drop) << c.codePage;
    }
    // Callers that need only the name may pass null for the flag.
    EXPECT_EQ(GetXmlEncodingName(1252, nullptr), "Windows-1252");
}

TEST(XmlWriter, UnescapeUndoesTheEscaping)
{
    // The text must be decoded in one pass: "&amp;amp;" gives "&amp;", and decoding that result
    // again would wrongly give "&". Unknown references and a lone ampersand stay as they are, and
    // &#x0a; turns into CR LF.
    const std::pair<std::string, std::string> cases[] = {
        {"a&#x0a;b", "a\r\nb"},
        {"&amp;amp;", "&amp;"},
        {"&amp;lt;", "&lt;"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"tab&#x09;here", "tab\there"},
        {"&unknown; & alone", "&unknown; & alone"},
        {"", ""},
    };
    for (auto& [in, out] : cases) {
        std::string s = in;
        UnescapeXml(s);
        EXPECT_EQ(s, out) << in;
    }
    // Escaping then unescaping gives the text back, with CR LF line breaks.
    CMemFile file;
    CXmlWriter writer(&file, false);
    // The break has to be CR LF for the round trip to hold. A lone LF would come back with a CR in
    // front of it.
    std::string text = "x < y & \"q\" 'a'\r\nline\ttab";
    std::string escaped = text;
    writer.EscapeText(escaped);
    UnescapeXml(escaped);
    EXPECT_EQ(escaped, text);
}

// Stands in for a full disk. The writer using it has no buffer set, so the very first tag reaches
// Write and the exception comes out of OpenElement.
class FailingFile : public CFile {
public:
    void Write(const void*, std::size_t) override { throw CFileException("disk.otl", "no space left"); }
};

TEST(XmlWriter, WriteFailuresReachTheCaller)
{
    FailingFile file;
    CXmlWriter writer(&file, false);
    EXPECT_THROW(writer.OpenElement("a"), CFileException);
}

// The escaping as plain successive replacements, the slow and obvious way.
std::string ReferenceEscape(std::string text, bool inAttribute, bool drop)
{
    // The search resumes after the inserted text, so the ampersand in a fresh "&amp;" is not
    // replaced again.
    auto replaceAll = [&text](std::string_view from, std::string_view to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    // Has to come first. After the others it would escape their ampersands too, turning "<" into
    // "&amp;lt;".
    replaceAll("&", "&amp;");
    replaceAll("<", "&lt;");
    replaceAll(">", "&gt;");
    replaceAll("\"", "&quot;");
    replaceAll("'", "&apos;");
    // Has to run before the control byte filter below, which would otherwise delete the LF. The CR
    // has no replacement and is removed there.
    replaceAll("\n", "&#x0a;");
    std::string kept;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            kept += c;
    text = kept;
    // Checked after the filter, because removing a trailing control byte can leave a lead byte
    // last: D6 01 becomes a lone D6. A double-byte page loses that one byte, while UTF-8 may have
    // to lose several, as with E2 82.
    if (drop && !EndsOnCharBoundary(text, GetAnsiCodePage())) {
        if (GetAnsiCodePage() == CP_UTF8)
            while (!text.empty() && !EndsOnCharBoundary(text, CP_UTF8))
                text.pop_back();
        else
            text.pop_back();
    }
    if (inAttribute)
        replaceAll("\t", "&#x09;");
    return text;
}

TEST(XmlWriter, EscapingMatchesPlainReplacementOnRandomText)
{
    // Differs on each run and is printed on failure. To replay a failing case, put the printed
    // value here.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    // Whole characters are mixed with cut ones and stray bytes, so joining pieces at random also
    // forms and breaks multibyte characters at arbitrary places.
    const std::string pieces[] = {"a", "bcdefghijklmnopqrstuvwxyz0123456789", " ", "&", "<", ">", "\"", "'", "\n",
                                  "\r", "\t", std::string(1, '\0'), "\x01", "\x1F", "\x7F", "\xC3\xA9", "\xE2\x82\xAC",
                                  "\xE2\x82", "\xD6", "\xD6\xD0", "\x81"};
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    // Now and then a long text, which the writer escapes in several blocks.
    std::uniform_int_distribution<int> longLength(1000, 3000);
    for (unsigned codePage : {unsigned(CP_UTF8), 936u, 1252u}) {
        CCodePageScope scope(codePage);
        for (bool drop : {false, true}) {
            for (int round = 0; round < 300; ++round) {
                std::string text;
                // Rounds 0, 20, 40 and so on take the long form, which makes 15 of the 300.
                for (int n = round % 20 == 0 ? longLength(rng) : length(rng); n > 0; --n)
                    text += pieces[piece(rng)];
                CMemFile file;
                CXmlWriter writer(&file, drop);
                // The false matters when the random length is 0: the expected string always
                // contains the element, even around empty text.
                writer.WriteTextElement("t", text, false);
                writer.StartElement("x");
                writer.WriteAttribute("v", text);
                writer.CloseStartTag(true, false);
                const std::string expected = "<t>" + ReferenceEscape(text, false, drop) + "</t>\r\n<x v=\"" +
                                             ReferenceEscape(text, true, drop) + "\"/>\r\n";
                ASSERT_EQ(file.GetData(), expected) << "seed " << seed << ", code page " << codePage;
            }
        }
    }
}

TEST(XmlWriter, DateAttributesMatchTheGeneralFormatter)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    // Picked around the edges. The fractions .999994 and .999995 are about 86399.48 and 86399.57
    // seconds into the day, on either side of the half second before midnight. 2958465 is 31 Dec
    // 9999, the last day that can be shown, and -700000 lies before the earliest.
    std::vector<double> values = {2.0, 2.5, 36526.0, 39087.395833333336, 39087.99999, 39087.999994, 39087.999995,
                                  2958464.999, 2958464.99999999, 2958465.0, 2958465.5, 1.0, 1.5, -1.25, 0.5, -700000.0};
    std::uniform_real_distribution<double> any(-10.0, 2958470.0);
    std::uniform_int_distribution<int> day(2, 2958464);
    std::uniform_int_distribution<int> second(0, 86399);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(any(rng));
        values.push_back(day(rng) + second(rng) / 86400.0);
    }
    for (double value : values) {
        for (bool withSeconds : {false, true}) {
            COleDateTime date(value);
            CMemFile file;
            CXmlWriter writer(&file, false);
            writer.WriteDateAttribute("d", date, withSeconds);
            // Format is the oracle. Where it returns an empty string, the writer must leave out
            // the whole attribute rather than write d="".
            const std::string text = date.Format(withSeconds ? "%d %b %Y %H:%M:%S" : "%d %b %Y %H:%M");
            ASSERT_EQ(file.GetData(), text.empty() ? "" : " d=\"" + text + "\"")
                << "seed " << seed << ", value " << value;
        }
    }
    COleDateTime invalid(39087.5);
    // The number alone would be a printable date, so this passes only if the writer also looks at
    // the status.
    invalid.SetStatus(COleDateTime::invalid);
    CMemFile file;
    CXmlWriter writer(&file, false);
    writer.WriteDateAttribute("d", invalid, false);
    EXPECT_EQ(file.GetData(), "");
}

TEST(XmlWriter, BufferedOutputIsTheSameBytesInFewerWrites)
{
    // Counts the calls that reach the file and still stores the bytes. The using declaration is
    // needed because overriding one Write hides the other overloads of the base class.
    struct CountingFile : CMemFile {
        int writes = 0;
        void Write(const void* data, std::size_t size) override
        {
            ++writes;
            CMemFile::Write(data, size);
        }
        using CFile::Write;
    };
    // Both writers run this same sequence, so any difference in the bytes comes from buffering.
    // The 0xE9 makes the UTF-8 pass convert text while it is buffered.
    auto write = [](CXmlWriter& writer) {
        writer.WriteLine("<?xml version=\"1.0\" ?>");
        writer.OpenElementWithAttribute("root", "a", "x & y");
        for (int i = 0; i < 200; ++i) {
            writer.StartElement("item");
            writer.WriteUIntAttribute("id", static_cast<std::uint32_t>(i));
            writer.WriteDateAttribute("d", COleDateTime(39087.5 + i), true);
            writer.CloseStartTag(false, true);
            writer.WriteText("caf\xE9 <" + std::to_string(i) + ">");
            writer.EndElement();
        }
        writer.EndElement();
    };
    for (bool utf8 : {false, true}) {
        CCodePageScope scope(1252);
        CountingFile direct, buffered;
        {
            CXmlWriter writer(&direct, false);
            if (utf8)
                writer.EnableUtf8();
            write(writer);
        }
        {
            CXmlWriter writer(&buffered, false);
            if (utf8)
                writer.EnableUtf8();
            writer.SetBufferSize(1000);
            write(writer);
            writer.Flush();
            const std::size_t flushed = buffered.GetData().size();
            // With nothing written in between, a second Flush must add nothing, which shows that
            // the first one emptied the buffer.
            writer.Flush();
            EXPECT_EQ(buffered.GetData().size(), flushed);
        }
        EXPECT_EQ(buffered.GetData(), direct.GetData());
        // Requires fewer than one twentieth of the unbuffered writes, so a buffer that is flushed
        // for each element would fail.
        EXPECT_LT(buffered.writes * 20, direct.writes);
    }
}

}  // namespace
