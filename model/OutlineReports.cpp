/*
 * Turns outline items into text: tab-indented lines for a whole list or one branch, and two
 * reports written to a text sink. Each report writer sets up a CReportRange, which fixes the index
 * range and decides which items are left out, then walks the range and writes each item once it is
 * composed. Notes go inline or, with the bottom option, are only numbered in that walk and written
 * in a second one. Both walks count the notes separately, so they must skip exactly the same items
 * for the numbers to agree.
 */
#include "OutlineReports.h"

#include "File.h"
#include "ItemNumbering.h"
#include "Outline.h"

#include <string_view>

namespace {

// from must not be empty, because find would match an empty string at every position.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The search resumes behind the inserted text, so a replacement that itself contains from is
    // not replaced again.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Works on its own copy, so the caller's text keeps its CR LF. A CR without a following LF stays.
std::string CrLfToLf(std::string text)
{
    ReplaceAll(text, "\r\n", "\n");
    return text;
}

// The range a report covers and which of its items it writes.
class CReportRange {
public:
    // Keeps references to the items and the excluded set, so both must outlive the range. A valid
    // zoomItem sets first to the item after it, so the zoomed item itself is not reported:
    // zoomItem 4 gives first 5, while -1 gives 0. The 1 added to GetZoomEndIndex makes end
    // exclusive for the loops.
    CReportRange(const COutline& outline, unsigned options, const COutlineItemSet& excluded)
        : items(outline.items),
          excluded(excluded),
          first(outline.zoomItem >= 0 && outline.zoomItem < outline.GetItemCount() ? outline.zoomItem + 1 : 0),
          end(outline.GetZoomEndIndex() + 1),
          maxLevel(ReportMaxLevel(options)),
          zoomDepth(outline.GetZoomDepth())
    {
    }

    // index must be valid, as the result of GetItem is dereferenced directly. The level tested is
    // the item's own, not its depth below the zoomed item: with a maximum of 2, levels 0 and 1 are
    // written and level 2 is not.
    bool IsWritten(int index) const
    {
        const COutlineItem& item = *items.GetItem(index);
        return !excluded.ContainsItem(item) && (maxLevel == 0 || item.GetLevel() < maxLevel);
    }
    // The item's level relative to the zoomed branch.
    std::uint32_t Depth(const COutlineItem& item) const
    {
        // The levels are unsigned, so subtracting a larger zoomDepth would wrap to a huge indent;
        // the comparison gives 0 instead. Level 5 with zoomDepth 3 gives 2.
        return item.GetLevel() > zoomDepth ? item.GetLevel() - zoomDepth : 0;
    }

    const COutlineItems& items;
    const COutlineItemSet& excluded;
    const int first;
    const int end;

private:
    const unsigned maxLevel;
    const std::uint32_t zoomDepth;
};

// "[X]" or "[ ]" for a to-do, "40%" for a task, nothing for a simple item.
std::string StatusText(const COutlineItem& item, const char* blank)
{
    // A to-do gets its X at exactly 100 percent. The HTML report inserts the result unescaped, so
    // blank must already suit the target format: a space for text, a non-breaking space entity for
    // HTML.
    if (item.GetType() == kItemTodo)
        return std::string("[") + (item.GetPercentComplete() == 100 ? "X" : blank) + "]";
    if (item.GetType() == kItemTask)
        return std::to_string(item.GetPercentComplete()) + "%";
    return {};
}

struct ItemDates {
    std::string start;
    std::string due;
    std::string completed;
};

// The item's dates in the short date format; simple items have none.
ItemDates FormatDates(const COutlineItem& item, const char* whenNone)
{
    ItemDates dates;
    if (item.GetType() == kItemSimple)
        return dates;
    // The text report passes a run of spaces as whenNone, the HTML report null, since table cells
    // need no padding.
    FormatItemDate(item.GetStartDate(), dates.start, whenNone);
    FormatItemDate(item.GetDueDate(), dates.due, whenNone);
    FormatItemDate(item.GetCompletedDate(), dates.completed, whenNone);
    return dates;
}

// HTML text of a note: escaped, line feeds as <BR>.
std::string HtmlNote(const std::string& note)
{
    // Escaping comes first; done after the replacement, it would turn the BR tags into visible
    // text.
    std::string text = EscapeHtml(note);
    ReplaceAll(text, "\n", "<BR>");
    return text;
}

}  // namespace

void GetOutlineText(const COutlineItems& items, std::string& out)
{
    out.clear();
    for (const COutlineItem* item : items) {
        out.append(item->GetLevel(), '\t');
        out += item->GetText();
        out += "\r\n";
    }
}

void GetBranchText(const COutlineItems& items, std::string& out, int index, bool withBranch)
{
    // Clearing before the range check means that an invalid index gives an empty text, not the
    // previous content of out.
    out.clear();
    if (index < 0 || index >= items.GetCount())
        return;
    const int size = withBranch ? items.GetBranchSize(index) : 1;
    // Tabs are counted from the first item's level: below an item at level 2, a child at level 3
    // gets one tab.
    const std::uint32_t base = items.GetItem(index)->GetLevel();
    for (int i = index; i < index + size; ++i) {
        const COutlineItem& item = *items.GetItem(i);
        out.append(item.GetLevel() > base ? item.GetLevel() - base : 0, '\t');
        out += item.GetText();
        out += "\r\n";
    }
}

// Builds each line in the order category, dates, priority, status, indent, number, text, note.
// columns runs alongside and counts the tab stops taken so far, which an inline note needs to line
// up with the item.
void WriteTextReport(const COutlineItems& items, CTextSink& file, unsigned options, const COutlineItemSet& excluded,
                     const COutline& outline)
{
    const CReportRange range(outline, options, excluded);
    std::string today;
    // Today's date is formatted only to learn how wide a date is in the current format.
    FormatItemDate(COleDateTime::GetCurrentTime(), today);
    // Missing dates keep the column width.
    const std::string blank(today.size(), ' ');
    CItemNumberer numberer(outline, excluded);
    const bool notes = (options & kReportNotes) != 0;
    const bool notesAtBottom = notes && (options & kReportNotesAtBottom) != 0;
    int noteCount = 0;

    std::string line;
    std::string number;
    for (int i = range.first; i < range.end; ++i) {
        if (!range.IsWritten(i))
            continue;
        const COutlineItem& item = *items.GetItem(i);
        const ItemDates dates = FormatDates(item, blank.c_str());
        std::string lineStart;
        if (options & kReportNumbers) {
            numberer.GetNumber(i, number);
            lineStart = number + " ";
        }

        line.clear();
        std::uint32_t columns = 0;
        if (options & kReportCategory) {
            const std::string& name = outline.GetCategoryName(item.GetCategory());
            line += name;
            // Short names are filled to 16 bytes, so a four-letter name gets 12 spaces; longer
            // ones are written whole. The padded width counts as two tab stops.
            if (name.size() < 16)
                line.append(16 - name.size(), ' ');
            columns = 2;
        }
        if (options & kReportStartDate) {
            line += dates.start + " ";
            ++columns;
        }
        if (options & kReportDueDate) {
            line += dates.due + " ";
            ++columns;
        }
        if (options & kReportCompletedDate) {
            line += dates.completed + " ";
            ++columns;
        }
        if (options & kReportPriority) {
            line += "(" + std::to_string(item.GetPriority()) + ")\t";
            ++columns;
        }
        if (options & kReportCompletionStatus) {
            line += StatusText(item, " ") + "\t";
            ++columns;
        }
        const std::uint32_t depth = range.Depth(item);
        line.append(depth, '\t');
        columns += depth;
        // The number follows the indent, so it moves with the item's depth and does not form a
        // column of its own.
        line += lineStart;
        line += CrLfToLf(item.GetText());

        if (notes && !item.GetNote().empty()) {
            ++noteCount;
            if (notesAtBottom) {
                line += "  (note #" + std::to_string(noteCount) + ")";
            } else {
                line += "\n";
                std::string_view rest = item.GetNote();
                // Each pass takes one line off the front of the note. For "a\r\nb", cut is 1 and
                // skip 2; the remaining "b" has no break, is written whole and ends the loop. A
                // break at the very end adds no empty line.
                while (!rest.empty()) {
                    std::size_t cut = rest.find("\r\n");
                    std::size_t skip = 2;
                    if (cut == std::string_view::npos) {
                        cut = rest.find('\n');
                        skip = 1;
                    }
                    // One tab beyond the item's own position: category (2), start date (1) and
                    // depth 1 make columns 4, so each note line starts with five tabs.
                    line.append(columns + 1, '\t');
                    if (cut == std::string_view::npos) {
                        line += rest;
                        rest = {};
                    } else {
                        line += rest.substr(0, cut);
                        rest.remove_prefix(cut + skip);
                    }
                    line += "\n";
                }
                // With the line end that closes every item, this leaves two empty lines below an
                // inline note.
                line += "\n";
            }
        }
        line += "\n";
        file.Write(line);
    }
    file.Write("\n\n");

    if (notesAtBottom && noteCount != 0) {
        int footnote = 0;
        for (int i = range.first; i < range.end; ++i) {
            const COutlineItem& item = *items.GetItem(i);
            // Must stay the same test as in the first walk, so that footnote reaches each note
            // with the number its item shows.
            if (!range.IsWritten(i) || item.GetNote().empty())
                continue;
            file.Write("Note #" + std::to_string(++footnote) + ":\n" + CrLfToLf(item.GetNote()) + "\n");
            file.Write("\n");
        }
    }
}

void WriteHtmlReport(const COutlineItems& items, CTextSink& file, const std::string& title, unsigned options,
                     const COutlineItemSet& excluded, const COutline& outline)
{
    const CReportRange range(outline, options, excluded);
    // Escaped once, as it goes into both the title element and the heading.
    const std::string htmlTitle = EscapeHtml(title);
    file.Write("<html>\n<head>\n<title>" + htmlTitle + "</title>\n</head>\n<body>\n<div align=\"center\"><h1>" +
               htmlTitle + "</h1></div>\n<table width=100% cellpadding=\"1\">\n<tr bgcolor=\"#FF8888\" align=\"center\">");

    // The order must match that of the cells added to each row below, because heads and cells are
    // switched by the same bits independently. The empty cell written after them heads the item
    // text.
    static const struct {
        unsigned bit;
        const char* head;
    } heads[] = {{kReportCategory, "Category"}, {kReportStartDate, "Start"},  {kReportDueDate, "Due"},
                 {kReportCompletedDate, "Completed"}, {kReportPriority, "Priority"}, {kReportCompletionStatus, "Status"}};
    for (const auto& head : heads)
        if (options & head.bit)
            file.Write(std::string("<td width=10%><b>") + head.head + "</b></td>");
    file.Write("<td></td></tr>\n");

    CItemNumberer numberer(outline, excluded);
    const bool notes = (options & kReportNotes) != 0;
    const bool notesAtBottom = notes && (options & kReportNotesAtBottom) != 0;
    int noteCount = 0;
    std::string row;
    std::string number;
    for (int i = range.first; i < range.end; ++i) {
        if (!range.IsWritten(i))
            continue;
        const COutlineItem& item = *items.GetItem(i);
        const ItemDates dates = FormatDates(item, nullptr);
        // Cleared for each item, so without kReportNumbers the number cell holds just its
        // non-breaking space.
        number.clear();
        if (options & kReportNumbers)
            numberer.GetNumber(i, number);

        row = "<tr>";
        // Adds text as it is, so callers must escape it first.
        const auto rightCell = [&row](const std::string& text) {
            row += "<td valign=\"top\" align=\"right\">" + text + "</td>";
        };
        if (options & kReportCategory)
            rightCell(EscapeHtml(outline.GetCategoryName(item.GetCategory())));
        if (options & kReportStartDate)
            rightCell(EscapeHtml(dates.start));
        if (options & kReportDueDate)
            rightCell(EscapeHtml(dates.due));
        if (options & kReportCompletedDate)
            rightCell(EscapeHtml(dates.completed));
        if (options & kReportPriority)
            row += "<td valign=\"top\" align=\"center\">" + std::to_string(item.GetPriority()) + "</td>";
        if (options & kReportCompletionStatus)
            row += "<td valign=\"top\" align=\"center\">" + StatusText(item, "&nbsp;") + "</td>";
        // Each item sits in a small table of its own, with number and text in neighbouring cells,
        // so wrapped text stays beside the number. The margin is 12 points per depth, 36 at depth
        // 3, multiplied in 64 bits so that a large depth cannot overflow.
        row += "<td><div style=\"margin-left:" + std::to_string(12 * std::uint64_t{range.Depth(item)}) +
               "pt\"><table cellspacing=\"0\"><tr><td valign=\"top\">" + number + "&nbsp;</td>";
        row += "<td>" + EscapeHtml(item.GetText());
        if (notes && !item.GetNote().empty()) {
            ++noteCount;
            if (notesAtBottom) {
                // The link target must equal the anchor name written in the second walk: "note"
                // and the same number.
                const std::string n = std::to_string(noteCount);
                row += " <small><i><a href=\"#note" + n + "\">note " + n + "</a></i></small>";
            } else {
                row += "<div style=\"background-color:silver;\"><small>" + HtmlNote(item.GetNote()) + "</small></div>";
            }
        }
        row += "</td></tr></table>\n";
        row += "</tr>\n";
        file.Write(row);
    }
    file.Write("</table>\n");

    if (notesAtBottom && noteCount != 0) {
        int footnote = 0;
        for (int i = range.first; i < range.end; ++i) {
            const COutlineItem& item = *items.GetItem(i);
            // Skips what the first walk skipped or did not number, so each anchor matches its
            // link.
            if (!range.IsWritten(i) || item.GetNote().empty())
                continue;
            const std::string n = std::to_string(++footnote);
            file.Write("<br><br><A NAME=\"note" + n + "\"><b>Note " + n + ":</b></A><br><small><i>" +
                       HtmlNote(item.GetNote()) + "</i></small>\n");
        }
    }
    file.Write("</body>\n</html>\n");
}

// ---- the outline's forwarders ----

void COutline::WriteTextReport(CTextSink& file, unsigned options, const COutlineItemSet& excluded) const
{
    ::WriteTextReport(items, file, options, excluded, *this);
}

// Both forwarders need the leading :: because inside the class the plain name finds the member,
// which hides the free function.
void COutline::WriteHtmlReport(CTextSink& file, const std::string& title, unsigned options,
                               const COutlineItemSet& excluded) const
{
    ::WriteHtmlReport(items, file, title, options, excluded, *this);
}
