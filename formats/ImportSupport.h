#pragma once
// Small pieces the importers of other programs' files share: appending new items quickly, line breaks in
// the model's CR LF form, and the plain text of the HTML that mind-map programs store rich texts in.

#include <cstdint>
#include <string>
#include <string_view>

class COutline;
class COutlineItem;
class CXmlNode;

// Appends new items with the values COutline::InsertNewItem(-1, 0) gives them (level 0, the outline's
// type and priority defaults, created now, no link), issuing ids one after the other above every id the
// outline had when the factory was made, so an import of many items never rescans the list.
class CImportItemFactory {
public:
    explicit CImportItemFactory(COutline& outline);
    // The new item, already appended; its index is the outline's item count minus one.
    COutlineItem& Append();
    // An id the importer set itself: later fresh ids stay above it.
    void NoteId(std::uint32_t id);

private:
    COutline& outline;
    std::uint32_t highest;
};

// Every line break (CR LF, a lone CR or a lone LF) as CR LF.
std::string ToCrLf(std::string_view text);

// The plain text of HTML: tags dropped, entities decoded, paragraphs, list items and <br> as line breaks
// (CR LF), blanks collapsed as a browser shows them, no leading or trailing blank lines. The input is
// markup in the ANSI code page, as FreeMind keeps it in a TEXT attribute; it need not be well-formed.
std::string HtmlToText(std::string_view html);
// The same for an HTML element tree inside a parsed document (a FreeMind richcontent or a MindManager
// note). With keepWhitespace the text's own line breaks and indentation count, as MindManager shows its
// plain notes; without, blanks and line ends collapse as in HTML.
std::string HtmlNodeToText(const CXmlNode& node, bool keepWhitespace);
// True when text is HTML markup rather than plain text: it starts (after blanks) with "<html" in any case.
bool LooksLikeHtml(std::string_view text);
