/*
 * Lets a test write outlines to disk and judge what comes back. Paths come from
 * ScratchFolder::File, outlines can be filled through AddItem, and the original and the reloaded
 * outline go to ExpectSameOutline. That function pairs items by index through ExpectSameItem, then
 * compares categories, id sets, settings, filters, views and colours. Differing values are mostly
 * reported with EXPECT so that one run shows them together, while a differing item or filter count
 * ends the comparison at once.
 */
#pragma once
// Helpers for the native outline file tests: a private scratch folder, fixed clocks, and a field by field
// comparison of two outlines.

#include "Outline.h"
#include "File.h"
#include "OleDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace native_test {

// Owns one directory for the lifetime of the object; whatever a test puts in it goes when the
// object leaves scope.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs a
        // writable buffer that this function owns.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-native-XXXXXX").string();
        // On failure path stays empty, which the destructor takes to mean that there is nothing to
        // remove.
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchFolder()
    {
        // With an error_code, remove_all reports file system errors there instead of throwing, and
        // an exception leaving a destructor would end the test program. The code is deliberately
        // not looked at.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Only joins the path; the file itself appears when something is written to it.
    std::string File(std::string_view name) const { return path + "/" + std::string(name); }
    static std::string Read(const std::string& file)
    {
        std::string bytes;
        ReadFileBytes(file, bytes);
        return bytes;
    }
    // ASSERT_TRUE needs a function returning void and leaves only this one. After a failed write
    // the test is marked as failed, but its next statement still runs.
    static void Write(const std::string& file, std::string_view bytes) { ASSERT_TRUE(WriteFileAtomically(file, bytes)); }

private:
    std::string path;
};

inline COleDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Seconds are fixed at zero, in line with the whole-minute times that the large file test
    // stores.
    return COleDateTime(year, month, day, hour, minute, 0);
}

// Appends an item with a fixed id at a level, with the outline's defaults and "now" as created date.
inline COutlineItem& AddItem(COutline& outline, std::uint32_t id, std::uint32_t level, const std::string& text)
{
    // Position -1 means the end of the outline, and the returned index leads to the new item.
    const int index = outline.InsertNewItem(-1, id);
    COutlineItem& item = *outline.GetItem(index);
    item.SetLevel(level);
    item.SetText(text);
    // Refers to the item inside the outline, so a test can go on to set further fields through it.
    return item;
}

inline void ExpectSameItem(const COutlineItem& a, const COutlineItem& b, int index)
{
    // The index serves only to label failures, since the checks below do not say which item they
    // belong to.
    SCOPED_TRACE("item " + std::to_string(index));
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetNote(), b.GetNote());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetLevel(), b.GetLevel());
    EXPECT_EQ(a.GetPosition(), b.GetPosition());
    EXPECT_EQ(a.GetCategory(), b.GetCategory());
    EXPECT_EQ(a.GetPriority(), b.GetPriority());
    EXPECT_EQ(a.IsNextActionParent(), b.IsNextActionParent());
    EXPECT_EQ(a.GetCustom1(), b.GetCustom1());
    EXPECT_EQ(a.GetPercentComplete(), b.GetPercentComplete());
    // A date mismatch prints just that DatesEqual was false, without the two values.
    EXPECT_TRUE(COutlineItem::DatesEqual(a.GetCreateDate(), b.GetCreateDate()));
    EXPECT_TRUE(COutlineItem::DatesEqual(a.GetLastModified(), b.GetLastModified()));
    EXPECT_TRUE(COutlineItem::DatesEqual(a.GetStartDate(), b.GetStartDate()));
    EXPECT_TRUE(COutlineItem::DatesEqual(a.GetDueDate(), b.GetDueDate()));
    EXPECT_TRUE(COutlineItem::DatesEqual(a.GetCompletedDate(), b.GetCompletedDate()));
    EXPECT_EQ(a.GetContact(), b.GetContact());
    EXPECT_EQ(a.GetKeywords(), b.GetKeywords());
    EXPECT_EQ(a.GetLink(), b.GetLink());
    EXPECT_EQ(a.GetPosHint(), b.GetPosHint());
    // The mask and the last modified date are compared as they stand, so a load that stamps items
    // while filling them in shows up here.
    EXPECT_EQ(a.GetModifiedMask(), b.GetModifiedMask());
}

// Every member the native file carries.
inline void ExpectSameOutline(const COutline& a, const COutline& b)
{
    // Ends the comparison before the loop can ask b for an item it does not have.
    ASSERT_EQ(a.GetItemCount(), b.GetItemCount());
    for (int i = 0; i < a.GetItemCount(); ++i)
        ExpectSameItem(*a.GetItem(i), *b.GetItem(i), i);
    const CCategoryList& ca = a.items.GetCategories();
    const CCategoryList& cb = b.items.GetCategories();
    EXPECT_TRUE(ca == cb);
    for (int slot = 0; slot < ca.GetCount(); ++slot) {
        // The flags are checked slot by slot, apart from the list comparison above, so that a
        // failure names the slot.
        EXPECT_EQ(ca.IsModified(slot), cb.IsModified(slot)) << "category slot " << slot;
        EXPECT_EQ(ca.IsIconModified(slot), cb.IsIconModified(slot)) << "category icon slot " << slot;
    }
    // The casts compare the id containers as plain sets, by their members alone. The known ids may
    // include some without an item, such as the 999 that the large file test inserts.
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(a.knownIds), static_cast<const std::set<std::uint32_t>&>(b.knownIds));
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(a.collapsedIds), static_cast<const std::set<std::uint32_t>&>(b.collapsedIds));
    EXPECT_EQ(a.deletedLinks.GetLinks(), b.deletedLinks.GetLinks());
    EXPECT_EQ(a.defaultType, b.defaultType);
    EXPECT_EQ(a.defaultPriority, b.defaultPriority);
    EXPECT_EQ(a.defaultStartDate, b.defaultStartDate);
    EXPECT_EQ(a.defaultDueDate, b.defaultDueDate);
    EXPECT_EQ(a.defaultCategory, b.defaultCategory);
    EXPECT_EQ(a.defaultKeywords, b.defaultKeywords);
    EXPECT_EQ(a.autoTodoLink, b.autoTodoLink);
    EXPECT_EQ(a.fullNumberTo, b.fullNumberTo);
    EXPECT_EQ(a.numbersHidden, b.numbersHidden);
    EXPECT_EQ(a.showCompletionStatus, b.showCompletionStatus);
    EXPECT_EQ(a.showPriority, b.showPriority);
    EXPECT_EQ(a.showSelectionGutter, b.showSelectionGutter);
    for (int level = 0; level < 8; ++level)
        EXPECT_EQ(a.numberingStyles[level], b.numberingStyles[level]) << "numbering level " << level;
    // A setting and its modified flag are separate members and both have to match, so a load that
    // restores the value but leaves the flag different fails.
    EXPECT_EQ(a.rollupStatus, b.rollupStatus);
    EXPECT_EQ(a.rollupStatusModified, b.rollupStatusModified);
    EXPECT_EQ(a.rollupDates, b.rollupDates);
    EXPECT_EQ(a.rollupDatesModified, b.rollupDatesModified);
    EXPECT_EQ(a.currentItem, b.currentItem);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.outlineCategory, b.outlineCategory);
    EXPECT_EQ(a.categoryModified, b.categoryModified);
    EXPECT_EQ(a.syncGeneration, b.syncGeneration);
    EXPECT_EQ(a.syncModified, b.syncModified);
    EXPECT_EQ(a.linksModified, b.linksModified);
    EXPECT_EQ(a.activeFilter, b.activeFilter);
    // Guards b.filters[i] in the loop below, which runs to the count of a.
    ASSERT_EQ(a.filters.GetCount(), b.filters.GetCount());
    for (int i = 0; i < a.filters.GetCount(); ++i) {
        const CItemFilter& fa = a.filters[i];
        const CItemFilter& fb = b.filters[i];
        EXPECT_TRUE(fa == fb) << "filter " << i << " " << fa.name;
        // Compared on its own, so a difference is caught whether or not the filters' operator==
        // looks at this name.
        EXPECT_EQ(a.filters[i].originalName, b.filters[i].originalName) << "filter " << i;
    }
    EXPECT_TRUE(a.viewDefs == b.viewDefs);
    // Colour tables compare by their colours: a table read back is only as long as its last colour.
    for (int i = 0; i < CColorSets::setCount; ++i) {
        const CColorSet& sa = a.colorSets.sets[i];
        const CColorSet& sb = b.colorSets.sets[i];
        // Runs to the end of the longer table. With sizes 8 and 5, entries 5 to 7 pass only if the
        // longer table holds there what GetColor gives beyond the end of the shorter one.
        for (int entry = 0; entry < std::max(sa.GetSize(), sb.GetSize()); ++entry)
            EXPECT_EQ(sa.GetColor(entry), sb.GetColor(entry)) << "colour set " << i << " entry " << entry;
        // Only a decides whether the generation counts, so the order of the arguments matters: if
        // its set is empty, the generation in b is not looked at.
        if (!sa.IsEmpty()) {
            EXPECT_EQ(sa.GetGeneration(), sb.GetGeneration()) << "colour set " << i;
        }
    }
    EXPECT_EQ(a.colorBy, b.colorBy);
    EXPECT_EQ(a.colorCompleted, b.colorCompleted);
    EXPECT_EQ(a.completedColor, b.completedColor);
    EXPECT_EQ(a.textColorsModified, b.textColorsModified);
    EXPECT_EQ(a.outlineId, b.outlineId);
    EXPECT_EQ(a.zoomItem, b.zoomItem);
    EXPECT_EQ(a.notePanePercent, b.notePanePercent);
    EXPECT_EQ(a.customLabel, b.customLabel);
    EXPECT_EQ(a.customLabelModified, b.customLabelModified);
    EXPECT_EQ(a.rollupCustom, b.rollupCustom);
    EXPECT_EQ(a.rollupCustomModified, b.rollupCustomModified);
    EXPECT_EQ(a.rollupCustomOperation, b.rollupCustomOperation);
    EXPECT_EQ(a.rollupCustomInclude, b.rollupCustomInclude);
}

}  // namespace native_test
