// The tree steps of the outline table: each side's records as an item tree, the merge of the two trees
// with its trace file, and the merged order written back as Position, Level and Previous.

#include "OutlineTable.h"

#include "ItemTree.h"
#include "SyncApp.h"
#include "TraceFile.h"

#include <algorithm>

namespace {

struct TreeEntry {
    COutlineRecord* record;
    int level;  // the record's Level, brought into a form an outline can have
};

// Records in Position order make an outline only when the first is at level 0 and no level is more than
// one deeper than the one before; BuildTree brings other levels into that form first, so a damaged
// outline still builds a tree.
void BuildTreeLevel(CItemTree& tree, const std::vector<TreeEntry>& order, const COutlineItemSet& excluded,
                    std::size_t& cursor, int level)
{
    while (cursor < order.size()) {
        const TreeEntry& entry = order[cursor];
        if (entry.level < level)
            return;
        if (entry.level > level && !tree.IsEmpty()) {
            auto children = std::make_unique<CItemTree>();
            BuildTreeLevel(*children, order, excluded, cursor, entry.level);
            tree.GetAt(tree.GetCount() - 1).SetChildTree(std::move(children));
            continue;
        }
        const std::int32_t id = entry.record->GetId();
        CItemTreeItem& node = tree.AppendNew(entry.record, id);
        auto previous = static_cast<std::uint32_t>(entry.record->previousField.GetValue());
        if (cursor == 0)
            node.moved = previous != COutlineRecord::posHintFirst;
        else if (previous == COutlineRecord::posHintNew)
            node.moved = false;
        else
            node.moved = previous != static_cast<std::uint32_t>(order[cursor - 1].record->GetId());
        node.deleted = excluded.Contains(static_cast<std::uint32_t>(id));
        ++cursor;
    }
}

// Ids and depths of the merged tree in pre-order.
void CollectIdsAndDepths(const CItemTree& tree, int depth, std::vector<std::pair<std::int32_t, int>>& out)
{
    for (std::size_t i = 0; i < tree.GetCount(); ++i) {
        const CItemTreeItem& node = tree.GetAt(i);
        out.emplace_back(node.GetId(), depth);
        if (node.childTree)
            CollectIdsAndDepths(*node.childTree, depth + 1, out);
    }
}

// Clears the library's trace file however the merge ends.
class CTraceScope {
public:
    explicit CTraceScope(CTraceFile& file) : file(file) {}
    ~CTraceScope()
    {
        GetSyncApp().traceFile = nullptr;
        file.Close();
    }
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

private:
    CTraceFile& file;
};

bool IsLive(const CSyncRecord& record)
{
    return !record.IsPendingDelete() && !record.IsDeleted();
}

}  // namespace

void COutlineTable::CollectByPosition(std::vector<COutlineRecord*>& byPosition, bool withDeleted) const
{
    byPosition.clear();
    byPosition.reserve(records.size());
    std::vector<COutlineRecord*> others;
    for (const auto& entry : records) {
        auto* record = static_cast<COutlineRecord*>(entry.second.get());
        if (IsLive(*record))
            byPosition.push_back(record);
        else if (withDeleted)
            others.push_back(record);
    }
    // Visited in id order, so a stable sort leaves the first of a Position first; the rest go.
    SortByPosition(byPosition, true);
    byPosition.insert(byPosition.end(), others.begin(), others.end());
}

void COutlineTable::BuildTree(CItemTree& tree, const COutlineItemSet& excluded) const
{
    tree.Clear();
    std::vector<COutlineRecord*> byPosition;
    CollectByPosition(byPosition, false);
    std::vector<TreeEntry> order;
    order.reserve(byPosition.size());
    // The depth of a record is the number of records before it that are still open above it, so a
    // first record deeper than 0 starts at the top and a jump of several levels nests one level only;
    // a valid outline keeps its levels.
    std::vector<int> open;
    for (COutlineRecord* record : byPosition) {
        int level = record->levelField.GetValue();
        while (!open.empty() && open.back() >= level)
            open.pop_back();
        order.push_back({record, static_cast<int>(open.size())});
        open.push_back(level);
    }
    std::size_t cursor = 0;
    BuildTreeLevel(tree, order, excluded, cursor, 0);
}

void COutlineTable::MergeTrees(COutlineTable& other, CItemTree& merged)
{
    COutlineItemSet ids;
    other.GetDeletedIds(ids);
    CItemTree local;
    BuildTree(local, ids);
    GetDeletedIds(ids);
    CItemTree remote;
    other.BuildTree(remote, ids);

    CTarvikSyncApp& app = GetSyncApp();
    CTraceFile file;
    CTraceScope scope(file);
    if (file.Open(TracePath(GetPath()))) {
        file.Write(FormatLocalTime() + "\n");
        file.Write("Local tree\n");
        local.Dump(file);
        file.Write("\nRemote tree\n");
        remote.Dump(file);
        app.traceFile = &file;
        file.Write("\n\nMerge trees\n");
    }

    merged.MergeWholeTrees(remote, local);

    if (app.traceFile) {
        file.Write("\nMerged tree\n");
        merged.Dump(file);
    }
}

void COutlineTable::ApplyTreePositions(const CItemTree& merged)
{
    std::vector<std::pair<std::int32_t, int>> order;
    CollectIdsAndDepths(merged, 0, order);

    CIdSet placed(order.size());
    int position = 0;
    int lastLevel = -1;
    for (const auto& [id, depth] : order) {
        if (!placed.Insert(id))
            continue;  // a node placed twice keeps its first place
        if (COutlineRecord* record = FindOutlineRecord(id)) {
            if (record->positionField.GetValue() != position)
                record->positionField.SetValue(position);
            if (record->levelField.GetValue() != depth)
                record->levelField.SetValue(depth);
            lastLevel = depth;
        }
        ++position;
    }

    // Live items that no group placed would keep a Position the merged order has given to another item:
    // they follow after it instead, in their own order, nested no deeper than the item before them.
    std::vector<COutlineRecord*> rest;
    for (const auto& entry : records) {
        auto* record = static_cast<COutlineRecord*>(entry.second.get());
        if (IsLive(*record) && !placed.Contains(record->GetId()))
            rest.push_back(record);
    }
    SortByPosition(rest);
    for (COutlineRecord* record : rest) {
        int level = std::clamp(record->levelField.GetValue(), 0, lastLevel + 1);
        if (record->positionField.GetValue() != position)
            record->positionField.SetValue(position);
        if (record->levelField.GetValue() != level)
            record->levelField.SetValue(level);
        lastLevel = level;
        ++position;
    }
}

void COutlineTable::ApplyTreePrevious()
{
    std::vector<COutlineRecord*> byPosition;
    CollectByPosition(byPosition, false);
    std::uint32_t previous = COutlineRecord::posHintFirst;
    for (COutlineRecord* record : byPosition) {
        if (static_cast<std::uint32_t>(record->previousField.GetValue()) != previous)
            record->previousField.SetValue(static_cast<std::int32_t>(previous));
        previous = static_cast<std::uint32_t>(record->GetId());
    }
}
