#pragma once
// Items as text: the plain indented text that the clipboard carries, and the plain-text and HTML reports
// of the document's exports. Reports cover the outline or its zoomed branch, leave out excluded ids and
// items below a maximum level, and number items over what they write.

#include "Markup.h"

#include <cstdint>
#include <string>

class COutline;
class COutlineItems;
class COutlineItemSet;
class CTextSink;

// Report option bits, built from the export settings.
enum ReportOption : unsigned {
    kReportCategory = 0x00000002,
    kReportStartDate = 0x00000008,
    kReportDueDate = 0x00000010,
    kReportCompletedDate = 0x00000020,
    kReportNumbers = 0x00000040,
    kReportCompletionStatus = 0x00000400,
    kReportPriority = 0x00000800,
    kReportNotesAtBottom = 0x00100000,
    kReportNotes = 0x00200000,
};
// The top four bits: items at this level (0-based) and deeper are left out; 0 means no limit.
constexpr unsigned ReportMaxLevel(unsigned options) { return options >> 28; }
constexpr unsigned ReportMaxLevelBits(unsigned level) { return (level & 0xFu) << 28; }

// Every item: one tab per level, its text and CR LF.
void GetOutlineText(const COutlineItems& items, std::string& out);
// The item at index (with withBranch, its whole branch), tabs relative to the first item.
void GetBranchText(const COutlineItems& items, std::string& out, int index, bool withBranch);

// The reports write "\n" line ends; the sink puts CR LF on disk.
void WriteTextReport(const COutlineItems& items, CTextSink& file, unsigned options, const COutlineItemSet& excluded,
                     const COutline& outline);
// Every text taken from the outline (title, item text, note, category name) is HTML-escaped.
void WriteHtmlReport(const COutlineItems& items, CTextSink& file, const std::string& title, unsigned options,
                     const COutlineItemSet& excluded, const COutline& outline);

