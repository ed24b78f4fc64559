/*
 * Streams one outline through a single CXmlWriter, from the XML declaration to the closing root
 * tag. Write puts out the prolog, then WriteHead runs the section writers in a fixed order and
 * WriteItems turns the flat item list into nested elements. These methods share the writer and its
 * stack of open elements, so each must close what it opened before returning. Attributes have to
 * be written before CloseStartTag; passing true there ends a childless element at once, which is
 * why no EndElement follows it. The importer later resolves references such as the zoomed item by
 * id, not by position.
 */
#include "XmlExporter.h"

#include "CodePage.h"
#include "File.h"
#include "IdTable.h"
#include "Outline.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The completed-item colour is written red first, unlike the colour sets, which write the stored value.
std::uint32_t SwapRedBlue(std::uint32_t color)
{
    // Keeps the middle byte, exchanges the outer two and drops anything above 24 bits: 0x112233
    // becomes 0x332211. The swap is its own inverse, and the importer applies the same one on
    // reading.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Large enough that writing costs few calls, small enough to stay in the processor's caches.
constexpr std::size_t kWriteChunk = 256 * 1024;

// With a count of 0 every index fails, so callers need no separate check for an empty list.
bool IsValidIndex(int index, int count) { return index >= 0 && index < count; }

}  // namespace

std::string FormatNumberingStyles(const unsigned char (&styles)[8])
{
    std::string numbering;
    for (unsigned char style : styles) {
        std::string name = XmlEnumToName(g_xmlNumberingStyle, style);
        // Every level takes two characters, so an unknown style is written unnumbered rather than
        // shifting the levels after it.
        numbering += name.size() == 2 ? name : std::string("-.");
    }
    // Only trailing pairs go, because a reader finds a level's style by its offset, two characters
    // per level. With levels 1 and 3 numbered, sixteen characters shrink to six and the "-." of
    // level 2 stays. The length is always even, so the comparison meets whole names.
    while (numbering.size() >= 2 && numbering.compare(numbering.size() - 2, 2, "-.") == 0)
        numbering.erase(numbering.size() - 2);
    return numbering;
}

// Settles the encoding once for all later writes. The outline is kept as a plain pointer and not
// owned, so it must outlive the exporter.
CXmlExporter::CXmlExporter(COutline* outline, bool useSystemEncoding) : outline(outline)
{
    if (useSystemEncoding) {
        // The call also fills dropPartialCharacters, which Write hands to its writer.
        encodingName = GetXmlEncodingName(GetAnsiCodePage(), &dropPartialCharacters);
    } else {
        encodingName = "Windows-1252";
        dropPartialCharacters = false;
    }
}

CXmlExporter::~CXmlExporter() = default;

void CXmlExporter::Write(CFile& file, const std::string& dtdPath, const std::string& stylesheet,
                         const std::string& category)
{
    // The writer collects the file in a large buffer and hands it over in few large writes.
    CXmlWriter writer(&file, dropPartialCharacters);
    writer.SetBufferSize(kWriteChunk);
    // The writer's mode and the declaration below both follow encodingName, so they cannot
    // disagree.
    if (encodingName == "UTF-8")
        writer.EnableUtf8();

    writer.WriteLine("<?xml version=\"1.0\" encoding=\"" + encodingName + "\" ?>");
    if (!dtdPath.empty()) {
        // A system literal cannot hold a reference: quote it with the quote mark it does not contain,
        // and leave the line out when it contains both.
        const bool hasDouble = dtdPath.find('"') != std::string::npos;
        const bool hasSingle = dtdPath.find('\'') != std::string::npos;
        if (!hasDouble)
            writer.WriteLine("<!DOCTYPE tarvik-outline SYSTEM \"" + dtdPath + "\">");
        else if (!hasSingle)
            writer.WriteLine("<!DOCTYPE tarvik-outline SYSTEM '" + dtdPath + "'>");
    }
    if (!stylesheet.empty()) {
        // Escaped, so that a quote or "?>" in the name cannot end the instruction early.
        std::string href = stylesheet;
        // EscapeText changes its argument in place, hence the copy of the caller's string.
        writer.EscapeText(href);
        writer.WriteLine("<?xml-stylesheet type=\"text/xsl\" href=\"" + href + "\"?>");
    }

    writer.StartElement("tarvik-outline");
    writer.WriteAttribute("version", "4.1");
    writer.CloseStartTag(false, false);
    WriteHead(writer, category);
    WriteItems(writer);
    writer.EndElement();  // tarvik-outline
    // WriteFile commits as soon as Write returns, so nothing may still be waiting in the buffer by
    // then.
    writer.Flush();
}

bool CXmlExporter::WriteFile(const std::string& path, const std::string& dtdPath, const std::string& stylesheet,
                             const std::string& category, std::string* error)
{
    try {
        CAtomicFile file(path);
        Write(file, dtdPath, stylesheet, category);
        // Reached only when Write returned normally; an exception skips the commit and goes to the
        // handler below.
        file.Commit();
        return true;
    } catch (const std::exception& e) {
        // The caller may pass no error string, and on success the string is left untouched.
        if (error)
            *error = e.what();
        return false;
    }
}

void CXmlExporter::WriteHead(CXmlWriter& writer, const std::string& category)
{
    writer.StartElement("head");
    writer.WriteUIntAttribute("outline-id", outline->outlineId);
    writer.WriteAttribute("category", category);
    // The importer takes this as a hint for reserving room, capped by the size of its input; the
    // items themselves come from their elements.
    writer.WriteUIntAttribute("item-count", static_cast<std::uint32_t>(outline->GetItemCount()));
    writer.CloseStartTag(false, false);

    // Items refer to categories by name, and the importer fills these slots before it reads any
    // item.
    outline->items.GetCategories().WriteXml(writer);
    WriteItemDefaults(writer);
    WriteDisplay(writer);
    WriteRollup(writer);
    WriteFilters(writer);
    WriteSyncInfo(writer);
    writer.EndElement();  // head
}

// Writes settings as names, not numbers. On reading, the outline's current setting is passed as
// the fallback for each name lookup.
void CXmlExporter::WriteItemDefaults(CXmlWriter& writer)
{
    const COutline& o = *outline;
    writer.StartElement("item-defaults");
    writer.WriteAttribute("type", XmlEnumToName(g_xmlDefaultType, static_cast<std::int32_t>(o.defaultType)));
    writer.WriteAttribute("category", XmlEnumToName(g_xmlDefaultCategory, static_cast<std::int32_t>(o.defaultCategory)));
    writer.WriteAttribute("priority", XmlEnumToName(g_xmlDefaultPriority, static_cast<std::int32_t>(o.defaultPriority)));
    writer.WriteAttribute("start-date",
                          XmlEnumToName(g_xmlDefaultStartDate, static_cast<std::int32_t>(o.defaultStartDate)));
    writer.WriteAttribute("due-date", XmlEnumToName(g_xmlDefaultDueDate, static_cast<std::int32_t>(o.defaultDueDate)));
    writer.WriteAttribute("keywords", XmlEnumToName(g_xmlDefaultKeywords, static_cast<std::int32_t>(o.defaultKeywords)));
    writer.WriteBoolAttribute("auto-todo-link", o.autoTodoLink);
    writer.CloseStartTag(true, false);
}

void CXmlExporter::WriteDisplay(CXmlWriter& writer)
{
    const COutline& o = *outline;
    const int count = o.GetItemCount();
    writer.StartElement("display");
    writer.WriteBoolAttribute("show-completion-status", o.showCompletionStatus);
    writer.WriteBoolAttribute("show-priority", o.showPriority);
    writer.WriteBoolAttribute("show-selection-gutter", o.showSelectionGutter);
    writer.WriteBoolAttribute("show-numbers", !o.numbersHidden);
    writer.WriteUIntAttribute("note-pane-percent", o.notePanePercent);
    // Written as an id because the stored index means nothing until the items are loaded; the
    // importer looks the id up afterwards. Without a valid zoom the attribute is left out.
    if (IsValidIndex(o.zoomItem, count))
        writer.WriteUIntAttribute("zoom-on", o.GetItem(o.zoomItem)->GetId());
    const std::string numbering = FormatNumberingStyles(o.numberingStyles);
    if (!numbering.empty()) {
        writer.WriteAttribute("numbering", numbering);
        // Stored from 0 but written from 1: a stored 2 appears as 3, and the importer subtracts 1
        // again. When no level is numbered it is left out, and the importer's default of 1 gives a
        // stored 0.
        writer.WriteIntAttribute("full-number-to", static_cast<std::int32_t>(o.fullNumberTo + 1));
    }
    // An index out of range falls back to the first item, which exists only when the count is
    // above 0.
    if (count > 0)
        writer.WriteUIntAttribute("current-item", o.GetItem(IsValidIndex(o.currentItem, count) ? o.currentItem : 0)->GetId());
    writer.WriteIntAttribute("cursor", o.cursor);
    writer.CloseStartTag(false, false);

    o.viewDefs.WriteXml(writer);

    writer.OpenElement("custom-labels");
    writer.StartElement("custom-label");
    writer.WriteAttribute("name", o.customLabel);
    if (o.customLabelModified)
        writer.WriteAttribute("modified", "1");
    writer.CloseStartTag(true, false);
    writer.EndElement();  // custom-labels

    writer.StartElement("item-text-color");
    writer.WriteAttribute("current-color-set", XmlEnumToName(g_xmlColorBy, static_cast<std::int32_t>(o.colorBy)));
    writer.WriteBoolAttribute("color-completed", o.colorCompleted);
    writer.WriteHexAttribute("completed", SwapRedBlue(o.completedColor), 6);
    if (o.textColorsModified)
        writer.WriteAttribute("modified", "1");
    writer.CloseStartTag(false, false);
    // Set i belongs to the colour-by value i + 1, so set 0 is written under the name of value 1.
    // Empty sets are skipped.
    for (int i = 0; i < CColorSets::setCount; ++i) {
        const CColorSet& set = o.colorSets.sets[i];
        if (!set.IsEmpty())
            set.WriteXml(writer, XmlEnumToName(g_xmlColorBy, i + 1));
    }
    writer.EndElement();  // item-text-color

    o.items.GetCategories().WriteIconsXml(writer);
    writer.EndElement();  // display
}

void CXmlExporter::WriteRollup(CXmlWriter& writer)
{
    const COutline& o = *outline;
    writer.StartElement("rollup");
    writer.WriteBoolAttribute("dates", o.rollupDates);
    if (o.rollupDatesModified)
        writer.WriteAttribute("dates-modified", "1");
    writer.WriteBoolAttribute("status", o.rollupStatus);
    if (o.rollupStatusModified)
        writer.WriteAttribute("status-modified", "1");
    writer.CloseStartTag(false, false);

    writer.StartElement("rollup-custom");
    writer.WriteBoolAttribute("enable", o.rollupCustom);
    if (o.rollupCustom) {
        writer.WriteAttribute("operation", XmlEnumToName(g_xmlRollupOperation, o.rollupCustomOperation));
        // Include values 3 and 4 are the weighted forms. The importer restores them from this
        // flag: an include name read as 1 becomes 3, any other becomes 4.
        if (o.rollupCustomInclude == 3 || o.rollupCustomInclude == 4)
            writer.WriteAttribute("weighted", "1");
        writer.WriteAttribute("include", XmlEnumToName(g_xmlRollupInclude, o.rollupCustomInclude));
    }
    writer.WriteBoolAttribute("modified", o.rollupCustomModified);
    writer.CloseStartTag(true, false);
    writer.EndElement();  // rollup
}

void CXmlExporter::WriteFilters(CXmlWriter& writer)
{
    const COutline& o = *outline;
    if (o.filters.IsEmpty())
        return;
    writer.StartElement("filters");
    // Transient filters are not saved, so one that is active must not be named here; the name
    // would match no filter in the file.
    if (IsValidIndex(o.activeFilter, o.filters.GetCount()) && !o.filters[o.activeFilter].transient)
        writer.WriteAttribute("active", o.filters[o.activeFilter].name);
    writer.CloseStartTag(false, false);
    for (const CItemFilter& filter : o.filters)
        if (!filter.transient)
            filter.WriteXml(writer, o.items.GetCategories());
    writer.EndElement();  // filters
}

void CXmlExporter::WriteSyncInfo(CXmlWriter& writer)
{
    const COutline& o = *outline;
    writer.StartElement("sync-info");
    writer.WriteUIntAttribute("generation", o.syncGeneration);
    writer.WriteBoolAttribute("modified", o.syncModified);
    if (o.linksModified)
        writer.WriteAttribute("links-modified", "1");
    if (o.categoryModified)
        writer.WriteAttribute("category-modified", "1");
    writer.CloseStartTag(false, false);
    // The known ids no item has any more, in the known set's order.
    COutlineItemSet deleted;
    // Once the items are loaded, the importer passes these ids to SetKnownItemIds.
    o.GetDeletedItemIds(deleted);
    deleted.WriteXml(writer, "deleted-item");
    o.deletedLinks.WriteXml(writer, "deleted-link");
    writer.EndElement();  // sync-info
}

void CXmlExporter::WriteItems(CXmlWriter& writer)
{
    const COutline& o = *outline;
    writer.StartElement("items");
    writer.WriteAttribute("xml:space", "preserve");
    writer.CloseStartTag(false, false);

    // The levels of the items whose "items" element is open, outermost first. Following the open
    // elements rather than the level numbers keeps the file well-formed even when the levels skip one.
    std::vector<std::uint32_t> open;
    const int count = o.GetItemCount();
    const CCategoryList& categories = o.items.GetCategories();
    // Spares a search of the collapsed set for each item. The count is widened before the
    // multiplication, so the product is not computed in int.
    const CDenseIdBits collapsedBits(o.collapsedIds, o.collapsedIds.size(), 64 * static_cast<std::size_t>(count),
                                     [](std::uint32_t id) { return id; });
    for (int i = 0; i < count; ++i) {
        const COutlineItem* item = o.GetItem(i);
        const std::uint32_t level = item->GetLevel();
        // Each pass closes one finished parent: its child list, then the item itself. For levels
        // 0, 1, 2, 1 the last item closes the earlier level 1 parent and stops at 0. For levels 0,
        // 2, 1 nothing closes, and the last two become siblings.
        while (!open.empty() && level <= open.back()) {
            writer.EndElement();  // items
            writer.EndElement();  // item
            open.pop_back();
        }
        const bool hasChildren = i + 1 < count && o.GetItem(i + 1)->GetLevel() > level;
        const std::uint32_t id = item->GetId();
        // An item without children is never written as collapsed, even if its id is in the set.
        // When the bit table is not usable, the set itself answers.
        const bool collapsed =
            hasChildren && (collapsedBits.IsUsable() ? collapsedBits.Contains(id) : o.collapsedIds.Contains(id));
        // Leaves the item element open, so that a child list can go inside it; a leaf is closed
        // just below.
        item->WriteXml(writer, categories, collapsed);
        if (hasChildren) {
            writer.OpenElement("items");
            open.push_back(level);
        } else {
            writer.EndElement();  // item
        }
    }
    // The last item may lie deep in the tree, leaving its ancestors open. Ending at level 2 below
    // levels 1 and 0 takes four closing calls, two for each ancestor.
    while (!open.empty()) {
        writer.EndElement();
        writer.EndElement();
        open.pop_back();
    }
    writer.EndElement();  // items
}
