/*
 * Supplies importers with three things: new outline items with ids above those already in use,
 * text with uniform line breaks, and plain text made from HTML. Both HTML converters feed one text
 * builder. HtmlToText scans raw markup by hand and survives broken tags, while HtmlNodeToText
 * walks an already parsed tree. Each turns its input into UTF-8 and reports text, line breaks and
 * block edges in document order. The builder collects lines ending in a bare line feed, and its
 * Finish trims them, converts them to the ANSI code page and restores CR LF.
 */
#include "ImportSupport.h"

#include "CodePage.h"
#include "HexDigits.h"
#include "Outline.h"
#include "XmlNode.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <vector>

// ---- new items --------------------------------------------------------------------------------------

CImportItemFactory::CImportItemFactory(COutline& outline)
    : outline(outline), highest(std::max(outline.items.GetMaxId(), outline.knownIds.GetMaxId()))
{
}

// Builds the item completely before handing it to the outline. The id comes from the clock or from
// the highest id so far, whichever is larger, plus one.
COutlineItem& CImportItemFactory::Append()
{
    // The outline's new-id rule, applied to the highest id issued so far instead of a scan of the list.
    const auto t = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)) - COutline::kItemIdEpoch);
    // With t = 1000 and highest = 900 the id is 1001. A second call within the same second sees
    // highest = 1001 and gives 1002, so a burst of items still gets distinct, rising ids.
    const std::uint32_t id = t > highest ? t + 1 : highest + 1;
    highest = id;

    const COleDateTime now = COleDateTime::GetCurrentTime();
    auto item = std::make_unique<COutlineItem>();
    item->SetCreateDate(now);
    item->SetNewFlag(1);
    item->SetDeletedFlag(0);
    // The outline's default is used only up to 5; a larger value falls back to priority 1. The
    // type below is limited the same way, with kItemTodo replacing anything above 2.
    item->SetPriority(outline.defaultPriority <= 5 ? static_cast<int>(outline.defaultPriority) : 1);
    item->SetPosHint(kPosHintNew);
    item->SetLink(kNoLink);
    item->SetType(outline.defaultType <= 2 ? static_cast<int>(outline.defaultType) : kItemTodo);
    item->SetId(id);
    item->SetLevel(0);
    // A new item starts with a clean mask; what the importer sets afterwards is marked.
    item->SetModifiedMask(0);
    item->SetLastModified(now);
    // Taken before the move, because afterwards the local pointer no longer holds the item.
    COutlineItem& added = *item;
    outline.AppendItem(std::move(item));
    return added;
}

void CImportItemFactory::NoteId(std::uint32_t id)
{
    // Ids with the top bit set are ignored. Taking over 0xFFFFFFFF, for example, would make the
    // next highest + 1 wrap round to 0.
    if (static_cast<std::int32_t>(id) >= 0 && id > highest)
        highest = id;
}

// ---- line breaks ------------------------------------------------------------------------------------

std::string ToCrLf(std::string_view text)
{
    std::string out;
    // Leaves room for one added byte per 32 characters, so 3200 bytes reserve 3300. Text with more
    // breaks still works and merely makes the string grow again.
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR swallows the LF right after it, so an existing CR LF is not doubled. The reverse
        // pair, LF then CR, counts as two breaks.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// ---- HTML to plain text -------------------------------------------------------------------------------

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through intact.
char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowerString(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = AsciiLowerChar(c);
    return out;
}

// Elements that start and end a line of their own.
bool IsBlockElement(std::string_view name)
{
    // The comparison is exact: callers must pass the name in lower case and without a namespace
    // prefix.
    static const char* const blocks[] = {"p",  "div", "li", "ul", "ol", "tr", "table", "h1", "h2",  "h3",        "h4",
                                         "h5", "h6",  "dt", "dd", "dl", "pre", "hr",   "blockquote", "body", "html"};
    for (const char* b : blocks)
        if (name == b)
            return true;
    return false;
}

// Elements whose content is not text a reader sees.
bool IsHiddenElement(std::string_view name)
{
    return name == "head" || name == "script" || name == "style" || name == "title";
}

// Collects text in UTF-8 the way a browser lays it out, in lines.
class CPlainTextBuilder {
public:
    explicit CPlainTextBuilder(bool keepWhitespace) : keep(keepWhitespace) {}

    // Can be called repeatedly for pieces of one line. A blank at the end of one piece is
    // remembered, so "a " followed by "b" gives "a b" even when an inline tag stood between them.
    void Text(std::string_view utf8)
    {
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            char c = utf8[i];
            // A no-break space reads as a blank in plain text.
            if (c == '\xC2' && i + 1 < utf8.size() && utf8[i + 1] == '\xA0') {
                ++i;
                c = ' ';
            }
            // Kept text loses its CRs here so that lines end in a bare LF, the form that Block and
            // Finish test for.
            if (keep) {
                if (c != '\r')
                    out += c;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                pendingBlank = true;
                continue;
            }
            // A run of blanks is written as one space, and only once a visible character follows
            // on the same line. Blanks at the start or end of a line therefore never reach the
            // output.
            if (pendingBlank && !out.empty() && out.back() != '\n')
                out += ' ';
            pendingBlank = false;
            out += c;
        }
    }

    void LineBreak()
    {
        // Unconditional, unlike Block: two breaks in a row leave an empty line.
        out += '\n';
        pendingBlank = false;
    }

    void Block()
    {
        // Adds a break only when the current line has content, so nested or adjacent block edges
        // such as the end of one paragraph and the start of the next yield a single break.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        pendingBlank = false;
    }

    // The text in the ANSI code page with CR LF line breaks, without blank lines or blanks around it.
    std::string Finish()
    {
        // Leading blank lines go; in kept text the first line keeps its indentation.
        std::size_t begin = 0;
        // Moves begin past each line that holds nothing but blanks. For " \n  a" it stops at 2, so
        // kept text starts with "  a". If no visible character turns up, begin reaches the end and
        // the result is empty.
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\n')
                begin = i + 1;
            else if (out[i] != ' ' && out[i] != '\t')
                break;
            if (i + 1 == out.size())
                begin = out.size();
        }
        if (!keep)
            while (begin < out.size() && (out[begin] == ' ' || out[begin] == '\t'))
                ++begin;
        std::size_t end = out.size();
        while (end > begin && (out[end - 1] == '\n' || out[end - 1] == ' ' || out[end - 1] == '\t'))
            --end;
        return ToCrLf(Utf8ToAnsi(std::string_view(out).substr(begin, end - begin)));
    }

private:
    bool keep;
    bool pendingBlank = false;
    std::string out;
};

// Decodes the entity at text[i] ('&'); on success appends its UTF-8 text and returns its length.
std::size_t DecodeEntity(std::string_view text, std::size_t i, std::string& utf8)
{
    // Entity names are short: look no further, or text full of "&" would be scanned over and over.
    const std::size_t semicolon = text.substr(0, i + 13).find(';', i);
    // The search window ends 12 characters after the "&", which allows names of up to 11
    // characters. Returning 0 tells the caller to keep the "&" as ordinary text.
    if (semicolon == std::string_view::npos)
        return 0;
    const std::string_view name = text.substr(i + 1, semicolon - i - 1);
    if (name.empty())
        return 0;
    // Numeric references: "&#x41;" and "&#65;" both give 65, the letter A. One invalid digit
    // rejects the whole entity.
    if (name[0] == '#') {
        std::uint32_t code = 0;
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::size_t digitsStart = hex ? 2 : 1;
        if (digitsStart >= name.size())
            return 0;
        for (std::size_t k = digitsStart; k < name.size(); ++k) {
            const char c = name[k];
            const int d = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (d < 0)
                return 0;
            code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
            // Checked after each digit, so the next multiplication by 16 or 10 cannot overflow 32
            // bits however many digits follow.
            if (code > 0x10FFFF)
                return 0;
        }
        // A zero code is consumed but adds nothing, which keeps NUL characters out of the text.
        if (code != 0)
            AppendUtf8(utf8, code == 0xA0 ? U' ' : static_cast<char32_t>(code));
        return semicolon - i + 1;
    }
    static const struct {
        const char* name;
        const char* text;
    } named[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (const auto& e : named)
        if (name == e.name) {
            utf8 += e.text;
            return semicolon - i + 1;
        }
    return 0;
}

// The lower-case name of the tag whose text (between "<" and ">") is given, and whether it closes.
std::string TagName(std::string_view tag, bool& closing)
{
    // Reads up to the first character that is neither alphanumeric nor a colon, then drops any
    // prefix: "/o:P class" gives "p" with closing set.
    std::size_t k = 0;
    closing = k < tag.size() && tag[k] == '/';
    if (closing)
        ++k;
    const std::size_t start = k;
    while (k < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[k])) || tag[k] == ':'))
        ++k;
    std::string name = AsciiLowerString(tag.substr(start, k - start));
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

std::string HtmlToText(std::string_view html)
{
    // Work happens in UTF-8 because a numeric entity can name a character that the ANSI code page
    // lacks.
    const std::string source = AnsiToUtf8(html);
    const std::string_view s(source);
    CPlainTextBuilder builder(false);
    std::string run;
    auto flush = [&] {
        builder.Text(run);
        run.clear();
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '&') {
            const std::size_t used = DecodeEntity(s, i, run);
            if (used != 0) {
                i += used;
                continue;
            }
            run += c;
            ++i;
            continue;
        }
        if (c != '<') {
            run += c;
            ++i;
            continue;
        }
        // Comments are skipped before the tag test, since they may contain ">". One that is never
        // closed swallows the rest of the input.
        if (s.substr(i, 4) == "<!--") {
            const std::size_t end = s.find("-->", i + 4);
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        // A "<" that starts no tag (nothing after it, a blank, a digit) is text, as is one never closed.
        const char after = i + 1 < s.size() ? s[i + 1] : '\0';
        const bool startsTag = std::isalpha(static_cast<unsigned char>(after)) || after == '/' || after == '!' || after == '?';
        const std::size_t gt = startsTag ? s.find('>', i + 1) : std::string_view::npos;
        if (gt == std::string_view::npos) {
            run += c;
            ++i;
            continue;
        }
        // Text gathered so far must reach the builder before the tag takes effect, or it would
        // land after the line break.
        flush();
        const std::string_view tag = s.substr(i + 1, gt - i - 1);
        i = gt + 1;
        if (tag.empty() || tag[0] == '!' || tag[0] == '?')
            continue;
        bool closing = false;
        const std::string name = TagName(tag, closing);
        if (name == "br") {
            builder.LineBreak();
        } else if (!closing && IsHiddenElement(name)) {
            // Skip to the matching end tag.
            std::size_t end = s.find("</", i);
            // Compares just as many characters as the name has, ignoring case, so "</SCRIPT >"
            // ends a script. Without an end tag the remaining input is dropped.
            while (end != std::string_view::npos && AsciiLowerString(s.substr(end + 2, name.size())) != name)
                end = s.find("</", end + 2);
            const std::size_t close = end == std::string_view::npos ? end : s.find('>', end);
            i = close == std::string_view::npos ? s.size() : close + 1;
        } else if (IsBlockElement(name)) {
            builder.Block();
        }
    }
    flush();
    return builder.Finish();
}

std::string HtmlNodeToText(const CXmlNode& node, bool keepWhitespace)
{
    CPlainTextBuilder builder(keepWhitespace);
    // An explicit stack: element nesting in a file is not bounded by anything.
    struct Frame {
        CXmlNode next;
        std::string name;
    };
    // Each frame holds the next sibling to visit and the name of the element containing it. The
    // first frame has no name, so finishing it adds no block edge.
    std::vector<Frame> stack;
    stack.push_back({node.GetFirstChild(), std::string()});
    while (!stack.empty()) {
        if (!stack.back().next.IsValid()) {
            // All children are done, so this is where the element's end tag would stand. The name
            // is tested before the pop destroys it.
            const bool block = IsBlockElement(stack.back().name);
            stack.pop_back();
            if (block)
                builder.Block();
            continue;
        }
        CXmlNode current = stack.back().next;
        // Advance before a child frame is pushed: afterwards back() would be the child, and this
        // level would visit the same node again.
        stack.back().next.MoveToNextSibling();
        const std::string name = current.GetName();
        if (name == "#text" || name == "#cdata-section") {
            builder.Text(AnsiToUtf8(current.GetText()));
            continue;
        }
        if (!current.IsElement())
            continue;
        std::string local = AsciiLowerString(name);
        const std::size_t colon = local.rfind(':');
        if (colon != std::string::npos)
            local.erase(0, colon + 1);
        if (local == "br") {
            builder.LineBreak();
            continue;
        }
        // Not pushing a frame skips the whole subtree.
        if (IsHiddenElement(local))
            continue;
        if (IsBlockElement(local))
            builder.Block();
        stack.push_back({current.GetFirstChild(), std::move(local)});
    }
    return builder.Finish();
}

bool LooksLikeHtml(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    // Text shorter than five characters after the blanks simply compares unequal. Markup opening
    // with a DOCTYPE or a comment is not recognised.
    return AsciiLowerString(text.substr(i, 5)) == "<html";
}
