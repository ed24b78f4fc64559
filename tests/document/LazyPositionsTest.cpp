// Positions are renumbered lazily: inserts, deletes and moves record their index shifts and the items
// catch up when read. The same random edits, undos and clock changes, run with every shift applied at
// once and with shifts left to pile up, must show the same positions, modified masks, last-modified dates
// and saved bytes at every look.

#include "DocTestDoubles.h"
#include "File.h"
#include "OleDate.h"
#include "OutlineFile.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Restores the usual bound whatever the test does.
struct PositionLogBoundScope {
    explicit PositionLogBoundScope(std::size_t bound) { COutlineItems::SetPositionLogBound(bound); }
    ~PositionLogBoundScope() { COutlineItems::SetPositionLogBound(0); }
};

std::string DumpItem(const COutlineItem& item)
{
    return std::to_string(item.GetId()) + "/" + std::to_string(item.GetLevel()) + "/" +
           std::to_string(item.GetPosition()) + "/" + std::to_string(item.GetModifiedMask()) + "/" +
           std::to_string(item.GetLastModified().GetValue()) + "/" + item.GetText();
}

std::string DumpAll(const COutlinerDoc& doc)
{
    std::string out;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        out += DumpItem(*doc.GetItem(i)) + "\n";
    return out;
}

// Ids the outline makes itself (a save renumbering a duplicate) come from the real clock and a random
// step, so two runs differ in them; each such id is named by the order in which it first shows up. The
// test's own ids stay far below them, and the position hints (2^31 and up) above.
class CClockIdNames {
public:
    std::string operator()(const std::string& look)
    {
        std::string out;
        std::size_t i = 0;
        while (i < look.size()) {
            if (!std::isdigit(static_cast<unsigned char>(look[i]))) {
                out += look[i++];
                continue;
            }
            std::size_t j = i;
            while (j < look.size() && std::isdigit(static_cast<unsigned char>(look[j])))
                ++j;
            const std::string digits = look.substr(i, j - i);
            const bool clockId = digits.size() >= 9 && digits.size() <= 10 && std::stoull(digits) >= 500000000ull &&
                                 std::stoull(digits) <= 0x7FFFFFFFull;
            out += clockId ? names.emplace(digits, "id" + std::to_string(names.size())).first->second : digits;
            i = j;
        }
        return out;
    }

private:
    std::map<std::string, std::string> names;
};

// Every look taken while the edits run: whole dumps, single items read between edits, saved files.
std::vector<std::string> RunEdits(std::uint32_t seed, std::size_t logBound)
{
    PositionLogBoundScope bound(logBound);
    std::mt19937 rng(seed);
    const auto below = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    std::vector<std::string> looks;
    CClockIdNames named;
    double now = 45000.0;
    std::unique_ptr<CFixedClockScope> clock = std::make_unique<CFixedClockScope>(COleDateTime(now));

    DocWithViews d;
    COutlinerDoc& doc = d.doc;
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t prev = i == 0 ? 0 : doc.GetItem(i - 1)->GetLevel();
        FillDoc(doc, {{i == 0 ? 0u : static_cast<std::uint32_t>(below(static_cast<int>(prev) + 2)), "item"}});
        doc.GetItem(i)->SetText("i" + std::to_string(i));
        doc.GetItem(i)->SetId(1000000 + static_cast<std::uint32_t>(i));
        doc.GetItem(i)->SetModifiedMask(0);
    }
    // New ids come from the clock and a random step: the edits give their items ids of their own, so
    // both runs agree on them.
    std::uint32_t nextId = 2000000;
    COutlineItems clipboard;

    for (int step = 0; step < 500; ++step) {
        // The clock moves on most steps, so each shift's time tells which one moved an item last.
        if (below(3) != 0) {
            now += 1.0 / 1440;
            clock.reset();
            clock = std::make_unique<CFixedClockScope>(COleDateTime(now));
        }
        const int n = doc.GetItemCount();
        const int i = below(n);
        switch (below(12)) {
        case 0:
        case 1:
            doc.GetItem(doc.InsertNewItemAndUpdate(below(n + 1), "n" + std::to_string(step), -1, nullptr))->SetId(nextId++);
            break;
        case 2:
            if (n > 1)
                doc.DeleteItems(i, below(2) == 0, nullptr);
            break;
        case 3: {
            const int target = below(n + 1);
            doc.MoveItem(i, target, target == 0 ? 0 : static_cast<int>(doc.GetItem(target - 1)->GetLevel()));
            break;
        }
        case 4:
            doc.IndentItem(i, below(2) == 0, 1);
            break;
        case 5: {
            ItemSortSpec spec;
            spec.firstKey = static_cast<std::uint8_t>(below(2) == 0 ? kSortText : kSortItemIndex);
            spec.firstDescending = below(2) == 0;
            spec.sortChildren = below(2) == 0;
            DocState::Outline(doc).currentItem = i;
            doc.SortItems(spec, below(4) == 0);
            break;
        }
        case 6:
        case 7:
            doc.Undo();
            break;
        case 8:  // copied out and pasted back elsewhere
            clipboard.DeleteAllItems();
            doc.CopyItems(i, below(2) == 0, clipboard);
            for (COutlineItem* copy : clipboard)
                copy->SetId(nextId++);
            doc.InsertItems(below(n + 1), clipboard, 0);
            break;
        case 9:  // an edit of one item between shifts
            doc.GetItem(i)->SetText("t" + std::to_string(step));
            break;
        case 10:  // taken out and appended without renumbering, as the synchronisation does
            if (n > 1) {
                DocState::Outline(doc).items.AppendItem(DocState::Outline(doc).items.TakeItemAt(i));
                doc.ClearUndo();
            }
            break;
        default:  // a renumbered stretch
            DocState::Outline(doc).items.RenumberPositions(i, i + below(5));
            break;
        }
        // Single items read now and then catch up on their own.
        if (below(4) == 0 && doc.GetItemCount() > 0)
            looks.push_back(named(DumpItem(*doc.GetItem(below(doc.GetItemCount())))));
        if (below(10) == 0)
            looks.push_back(named(DumpAll(doc)));
        if (below(40) == 0) {
            CMemFile file;
            DocState::Outline(doc).outlineId = 7;  // otherwise taken at random
            SaveOutline(DocState::Outline(doc), file);
            looks.push_back(named(file.GetData()));
            looks.push_back(named(DumpAll(doc)));
        }
    }
    looks.push_back(named(DumpAll(doc)));
    return looks;
}

TEST(LazyPositions, RecordedShiftsGiveWhatRenumberingAtOnceGives)
{
    for (std::uint32_t seed : {1u, 2u, 3u, std::random_device{}()}) {
        const std::vector<std::string> eager = RunEdits(seed, 1);
        for (std::size_t bound : {std::size_t{5}, std::size_t{1000}}) {
            const std::vector<std::string> lazy = RunEdits(seed, bound);
            ASSERT_EQ(eager.size(), lazy.size()) << "seed " << seed << ", bound " << bound;
            for (std::size_t k = 0; k < eager.size(); ++k)
                ASSERT_EQ(eager[k], lazy[k]) << "seed " << seed << ", bound " << bound << ", look " << k;
        }
    }
}

}  // namespace
