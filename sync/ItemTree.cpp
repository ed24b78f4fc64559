/*
 * Merges two outline trees, side A and side B, into a third tree whose nodes are copies that share
 * the sides' records. The sibling merge walks one group of each side in step and decides which
 * node comes next, and appending a node merges its two child groups in the same way, so the result
 * grows in pre-order. A context goes down through the recursion with an index of each whole side
 * and an index of the nodes placed so far, which is how a node finds its counterpart in another
 * group and how an item is kept from being entered twice. Items the walk never reaches are placed
 * afterwards, so that step must follow the sibling merge and use an up-to-date index of placed
 * nodes. Groups own their nodes, while nodes and groups point back upwards with plain pointers
 * that have to be set whenever something is attached.
 */
#include "ItemTree.h"

#include "CodePage.h"
#include "OutlineRecord.h"
#include "StringTable.h"
#include "SlotPool.h"
#include "SyncApp.h"
#include "TraceFile.h"

#include <string>
#include <string_view>

namespace {

// The children of a node, an empty group when it has none; none (null) when there is no node. Most
// nodes are leaves, so their child trees are only made when something goes into them.
const CItemTree* ChildrenOf(const CItemTreeItem* node)
{
    // One shared empty group serves every leaf. It must differ from null: with an empty group the
    // merge still looks for counterparts in that side's whole tree, with null it looks for none.
    static const CItemTree noChildren;
    if (!node)
        return nullptr;
    return node->childTree ? node->childTree.get() : &noChildren;
}

// "%08x" of the id; the trace writes one per node and step.
void AppendHex8(std::string& out, std::uint32_t value)
{
    // Filled from the last digit backwards, so the leading zeros come by themselves: 0x1a2 gives
    // "000001a2". The id arrives as unsigned, so a negative one such as -1 becomes "ffffffff" and
    // the shift brings in zeros.
    static const char digits[] = "0123456789abcdef";
    char hex[8];
    for (int i = 7; i >= 0; --i, value >>= 4)
        hex[i] = digits[value & 0xF];
    out.append(hex, sizeof hex);
}

// The result is a view and not a copy, so it has to be used before the record's text changes. A
// node without a record gives an empty view.
std::string_view ItemTextPrefix(const CItemTreeItem& node, std::size_t maxBytes)
{
    if (!node.record)
        return std::string_view();
    const std::string& text = node.record->textField.GetValue();
    if (text.size() <= maxBytes)
        return text;
    if (GetAnsiCodePage() != CP_UTF8)
        return std::string_view(text).substr(0, PrefixOnCharBoundary(text, maxBytes));
    // UTF-8: step back over continuation bytes to the start of the character that does not fit.
    std::size_t cut = maxBytes;
    // The byte at cut is the first one left out; the text is longer than maxBytes here, so it
    // exists. With maxBytes 20 and a two-byte character at bytes 19 and 20, byte 20 is a
    // continuation byte, cut becomes 19 and the whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string_view(text).substr(0, cut);
}


}  // namespace

// CItemTreeItem

void* CItemTreeItem::operator new(std::size_t size)
{
    // Being a member of the class, this is also what std::make_unique uses for a node. It has to
    // stay paired with the operator delete below, which gives the memory back to the same pool.
    return PoolNew<CItemTreeItem>(size);
}

void CItemTreeItem::operator delete(void* memory, std::size_t size) noexcept
{
    PoolDelete<CItemTreeItem>(memory, size);
}

// The merge id is read from the record once, here, while GetId asks the record at each call.
// Without a record both are 0.
CItemTreeItem::CItemTreeItem(COutlineRecord* record) : record(record), mergeId(record ? record->GetId() : 0) {}

// A deep copy of the nodes; the records stay shared. The merge id is taken from the record again,
// so an id given explicitly to the other node is not carried over. The owner tree is still the
// other node's until Append sets the new one, and the sibling index is not copied either.
CItemTreeItem::CItemTreeItem(const CItemTreeItem& other)
    : record(other.record),
      ownerTree(other.ownerTree),
      mergeId(other.record ? other.record->GetId() : 0),
      moved(other.moved),
      deleted(other.deleted)
{
    if (other.childTree && !other.childTree->IsEmpty()) {
        // The new group gets this copy as its parent, so walks upwards from the copied children
        // stay within the copy.
        childTree = std::make_unique<CItemTree>(this);
        for (const auto& child : other.childTree->items)
            childTree->Append(*child);
    }
}

std::int32_t CItemTreeItem::GetId() const
{
    return record ? record->GetId() : 0;
}

// A new record is recognised by a special value in its previous-item field. The cast makes the
// comparison unsigned.
bool CItemTreeItem::IsNew() const
{
    return record && static_cast<std::uint32_t>(record->previousField.GetValue()) == COutlineRecord::posHintNew;
}

bool CItemTreeItem::IsLevelModified() const
{
    return record && record->levelField.IsModified();
}

int CItemTreeItem::GetDepth() const
{
    // Counts the groups above that have a parent node: a node in the top group has depth 0, its
    // child 1. The cost grows with the depth, so dumps ask once and then hand the depth down.
    int depth = 0;
    for (const CItemTree* tree = ownerTree; tree && tree->GetParent(); tree = tree->GetParent()->ownerTree)
        ++depth;
    return depth;
}

// Replaces and destroys the former child group; null just removes it. Without the parent link set
// here, GetDepth and GetRoot would stop at the new group.
void CItemTreeItem::SetChildTree(std::unique_ptr<CItemTree> tree)
{
    childTree = std::move(tree);
    if (childTree)
        childTree->SetParent(this);
}

void CItemTreeItem::Dump(CTraceFile& file) const
{
    Dump(file, GetDepth());
}

void CItemTreeItem::Dump(CTraceFile& file, int depth) const
{
    if (!file.IsOpen())
        return;
    std::string& line = file.LineStart();
    line.append(static_cast<std::size_t>(depth), '\t');
    line += '[';
    AppendHex8(line, static_cast<std::uint32_t>(MergeId()));
    line.append("] ", 2);
    CTraceFile::AppendToLine(line, ItemTextPrefix(*this, 30));
    if (moved)
        line.append(" [moved]");
    if (IsNew())
        line.append(" [new]");
    if (deleted)
        line.append(" [deleted]");
    // The node's line is ended before the children begin theirs in the same file.
    file.EndLine();
    if (childTree)
        childTree->DumpNodes(file, depth + 1);
}

// CItemTree

void* CItemTree::operator new(std::size_t size)
{
    return PoolNew<CItemTree>(size);
}

void CItemTree::operator delete(void* memory, std::size_t size) noexcept
{
    PoolDelete<CItemTree>(memory, size);
}

CItemTree::~CItemTree() = default;

// Nodes are held by pointer, so the returned reference and the addresses kept in an index stay
// valid when the vector grows. The owner and the index are set after copying because the copy
// constructor does not supply the right ones.
CItemTreeItem& CItemTree::Append(const CItemTreeItem& node)
{
    items.push_back(std::make_unique<CItemTreeItem>(node));
    CItemTreeItem& copy = *items.back();
    copy.ownerTree = this;
    copy.siblingIndex = static_cast<std::uint32_t>(items.size() - 1);
    return copy;
}

// The id is the caller's choice and may differ from the record's own id; the merge goes by this
// one.
CItemTreeItem& CItemTree::AppendNew(COutlineRecord* record, std::int32_t id)
{
    items.push_back(std::make_unique<CItemTreeItem>(record, id));
    CItemTreeItem& node = *items.back();
    node.ownerTree = this;
    node.siblingIndex = static_cast<std::uint32_t>(items.size() - 1);
    return node;
}

// The whole group is compared before any child group is entered, so a sibling wins over a deeper
// node with the same id. The comparison uses the record's id, not the merge id.
CItemTreeItem* CItemTree::FindItem(std::int32_t id, bool deep) const
{
    for (const auto& node : items)
        if (node->GetId() == id)
            return node.get();
    if (deep)
        for (const auto& node : items)
            if (node->childTree)
                if (CItemTreeItem* found = node->childTree->FindItem(id, true))
                    return found;
    return nullptr;
}

// Stops at the group without a parent, or at one whose parent node is in no tree. The children of
// a detached node therefore have their own group as root.
CItemTree* CItemTree::GetRoot()
{
    CItemTree* tree = this;
    while (tree->parent && tree->parent->ownerTree)
        tree = tree->parent->ownerTree;
    return tree;
}

const CItemTree* CItemTree::GetRoot() const
{
    // The walk changes nothing, so the const form can borrow it.
    return const_cast<CItemTree*>(this)->GetRoot();
}

long CItemTree::CountItems() const
{
    long count = 0;
    for (const auto& node : items)
        count += 1 + (node->childTree ? node->childTree->CountItems() : 0);
    return count;
}

long CItemTree::CountMoved() const
{
    long count = 0;
    for (const auto& node : items)
        count += (node->moved ? 1 : 0) + (node->childTree ? node->childTree->CountMoved() : 0);
    return count;
}

// Adds to the list in pre-order without clearing it; a node without a record contributes 0.
void CItemTree::CollectIds(std::vector<std::int32_t>& ids) const
{
    for (const auto& node : items) {
        ids.push_back(node->GetId());
        if (node->childTree)
            node->childTree->CollectIds(ids);
    }
}

// The indentation is the node's depth in its own tree. The sibling merge passes nodes of the
// sides, so its lines show the depth there, while PlaceOne passes the inserted node and shows the
// depth in the merged tree.
void CItemTree::Trace(const CItemTreeItem& node, const char* label)
{
    CTraceFile* file = GetSyncApp().traceFile;
    if (!file)
        return;
    std::string& line = file->LineStart();
    line.append(static_cast<std::size_t>(node.GetDepth()), '\t');
    line += '[';
    line.append(label);
    line.append("][", 2);
    AppendHex8(line, static_cast<std::uint32_t>(node.MergeId()));
    line.append("] ", 2);
    CTraceFile::AppendToLine(line, ItemTextPrefix(node, 20));
    file->EndLine();
}

// An empty tree writes nothing, not even the size line. That line is only for a group without a
// parent, and its numbers cover all levels.
void CItemTree::Dump(CTraceFile& file) const
{
    if (items.empty())
        return;
    if (!parent)
        file.Write(FormatString("Size: %ld  Pre-sync moves: %ld\n", CountItems(), CountMoved()));
    // Siblings share one depth, so the first node's is enough for the group.
    DumpNodes(file, items.front()->GetDepth());
}

void CItemTree::DumpNodes(CTraceFile& file, int depth) const
{
    for (const auto& node : items)
        node->Dump(file, depth);
}

void CItemTree::IndexWholeTree(const CItemTree& tree, Index& index)
{
    // Room for every node first: growing a table of a hundred thousand entries step by step rehashes it
    // many times over.
    index.Reserve(index.Size() + static_cast<std::size_t>(tree.CountItems()));
    IndexTree(tree, index);
}

void CItemTree::IndexTree(const CItemTree& tree, Index& index)
{
    for (const auto& node : tree.items) {
        index.Insert(node->MergeId(), node.get());  // the first in pre-order, as a deep search finds it
        if (node->childTree)
            IndexTree(*node->childTree, index);
    }
}

// The entry point for a single node. The indexes are built from the roots, not from the groups
// passed in, because an item's counterpart may be anywhere in the other side. Building them walks
// whole trees, so the recursion uses the overload that takes the finished context.
void CItemTree::AppendMerged(const CItemTreeItem& node, const CItemTree* childrenA, const CItemTree* childrenB,
                             const char* label)
{
    MergeContext context;
    IndexMerged(*GetRoot(), context.placed);
    if (childrenA)
        IndexWholeTree(*childrenA->GetRoot(), context.sideA);
    if (childrenB)
        IndexWholeTree(*childrenB->GetRoot(), context.sideB);
    AppendMerged(node, childrenA, childrenB, label, context);
}

// Like the entry above, but for two groups. The room reserved is an upper bound: what the tree
// holds already plus every id of both sides.
void CItemTree::MergeSiblings(const CItemTree* a, const CItemTree* b)
{
    MergeContext context;
    if (a)
        IndexWholeTree(*a->GetRoot(), context.sideA);
    if (b)
        IndexWholeTree(*b->GetRoot(), context.sideB);
    context.placed.Reserve(static_cast<std::size_t>(GetRoot()->CountItems()) + context.sideA.Size() +
                           context.sideB.Size());
    IndexMerged(*GetRoot(), context.placed);
    MergeSiblings(a, b, context);
}

// Call this on the root of the merged tree with the roots of both sides: the trees are indexed as
// passed, without climbing to a root.
void CItemTree::MergeWholeTrees(const CItemTree& a, const CItemTree& b)
{
    MergeContext context;
    IndexWholeTree(a, context.sideA);
    IndexWholeTree(b, context.sideB);
    context.placed.Reserve(static_cast<std::size_t>(CountItems()) + context.sideA.Size() + context.sideB.Size());
    IndexMerged(*this, context.placed);
    MergeSiblings(&a, &b, context);
    // The nodes the sibling merge placed are the merged tree's index, first of an id in pre-order (a
    // node is entered before its subtree is merged); the side indexes are the whole side trees'.
    PlaceRemaining(a, b, context);
}

void CItemTree::AppendMerged(const CItemTreeItem& node, const CItemTree* childrenA, const CItemTree* childrenB,
                             const char* label, MergeContext& context)
{
    // The copy starts without children: the merge below gives it its own, so copying the node's
    // children first would only be thrown away.
    auto copy = std::make_unique<CItemTreeItem>(node.record, node.MergeId());
    copy->moved = node.moved;
    copy->deleted = node.deleted;
    copy->ownerTree = this;
    items.push_back(std::move(copy));
    CItemTreeItem& appended = *items.back();
    appended.siblingIndex = static_cast<std::uint32_t>(items.size() - 1);
    // Entered before the children are merged, which also ends mutual nesting. Say A has 2 under 1,
    // B has 1 under 2, and nothing is marked moved: 1 is appended, 2 goes below it, and in B's
    // children of 2 the item 1 is found as placed and skipped. Entered later, 1 and 2 would be
    // nested in each other without end.
    context.placed.Insert(appended.MergeId(), &appended);
    Trace(node, label);
    if ((childrenA && !childrenA->IsEmpty()) || (childrenB && !childrenB->IsEmpty())) {
        // The group is attached while still empty so that its parent link exists during the merge.
        // All its candidates may turn out to be skipped; the group is then removed again and the
        // node stays a leaf.
        appended.SetChildTree(std::make_unique<CItemTree>());
        appended.childTree->MergeSiblings(childrenA, childrenB, context);
        if (appended.childTree->IsEmpty())
            appended.childTree.reset();
    }
}

// Tells whether an unmoved node may stay where its side has it. A counterpart that was moved takes
// precedence, and so does one whose level alone was changed. When both levels were changed neither
// gives way, and the side reached first decides.
bool CItemTree::CanKeepPlace(const CItemTreeItem& node, const CItemTreeItem* counterpart) const
{
    if (!counterpart)
        return true;
    if (counterpart->moved)
        return false;
    if (counterpart->IsLevelModified() && !node.IsLevelModified())
        return false;
    return true;
}

// For example, A holds 1, 2, 3 and B holds 1, 3, 2 with 2 moved in B. Item 1 matches; at 2 against
// 3, item 2 must give way to its moved counterpart, so 3 is taken from B; then 2 matches 2, and
// the 3 left over in A is skipped as done. The result is 1, 3, 2. Each round advances at least one
// side, so the loop ends.
void CItemTree::MergeSiblings(const CItemTree* a, const CItemTree* b, MergeContext& context)
{
    // A group that is "none" has no whole tree, so nothing finds a counterpart in it.
    auto inA = [&](const CItemTreeItem& node) -> const CItemTreeItem* {
        if (!a)
            return nullptr;
        const CItemTreeItem* const* found = context.sideA.Find(node.MergeId());
        return found ? *found : nullptr;
    };
    auto inB = [&](const CItemTreeItem& node) -> const CItemTreeItem* {
        if (!b)
            return nullptr;
        const CItemTreeItem* const* found = context.sideB.Find(node.MergeId());
        return found ? *found : nullptr;
    };
    auto placed = [&](const CItemTreeItem& node) { return context.placed.Contains(node.MergeId()); };

    std::size_t countA = a ? a->items.size() : 0;
    std::size_t countB = b ? b->items.size() : 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < countA && j < countB) {
        const CItemTreeItem& x = *a->items[i];
        const CItemTreeItem& y = *b->items[j];
        if (x.MergeId() == y.MergeId()) {
            // Equal ids are tested before the deleted marks, so a pair is entered even when a side
            // deleted it. Record and flags come from A's node, the children from both.
            AppendMerged(x, ChildrenOf(&x), ChildrenOf(&y), "Match", context);
            ++i;
            ++j;
        } else if (x.deleted) {
            Trace(x, "Skip A deleted");
            ++i;
        } else if (placed(x)) {
            Trace(x, "Skip A done");
            ++i;
        } else if (y.deleted) {
            Trace(y, "Skip B deleted");
            ++j;
        } else if (placed(y)) {
            Trace(y, "Skip B done");
            ++j;
        } else if (x.IsNew()) {
            // Null for the other side, not an empty group: below a new item no counterparts are
            // looked up, so its unmoved children keep their place.
            AppendMerged(x, ChildrenOf(&x), nullptr, "New A", context);
            ++i;
        } else if (y.IsNew()) {
            AppendMerged(y, nullptr, ChildrenOf(&y), "New B", context);
            ++j;
        } else {
            // Looked up in the whole other side, since the counterpart may be under another
            // parent. Its children are merged along with the node's own, wherever they were.
            const CItemTreeItem* o = inB(x);
            const CItemTreeItem* p = inA(y);
            // A moved node goes in where its side put it, without asking the counterpart; when
            // both current nodes are moved, A's comes first.
            if (x.moved) {
                AppendMerged(x, ChildrenOf(&x), ChildrenOf(o), "A Moved", context);
                ++i;
            } else if (y.moved) {
                AppendMerged(y, ChildrenOf(p), ChildrenOf(&y), "B Moved", context);
                ++j;
            } else if (CanKeepPlace(x, o)) {
                AppendMerged(x, ChildrenOf(&x), ChildrenOf(o), "A not Moved", context);
                ++i;
            } else if (CanKeepPlace(y, p)) {
                AppendMerged(y, ChildrenOf(p), ChildrenOf(&y), "B not Moved", context);
                ++j;
            } else {
                // Both nodes have a counterpart with the stronger claim to a place, so neither is
                // entered here. Each is left to its other position or to PlaceRemaining.
                Trace(x, "Skip A-B");
                ++i;
                ++j;
            }
        }
    }

    for (; i < countA; ++i) {
        const CItemTreeItem& x = *a->items[i];
        if (x.IsNew()) {
            AppendMerged(x, ChildrenOf(&x), nullptr, "New A", context);
        } else if (placed(x)) {
            Trace(x, x.deleted ? "Skip A deleted" : "Skip A done");
        } else if (x.deleted) {
            Trace(x, "Skip A deleted");
        } else {
            // The rules of the loop above, now with no node of B competing for the place. A node
            // that may not stay is left to its position in B.
            const CItemTreeItem* o = inB(x);
            if (x.moved)
                AppendMerged(x, ChildrenOf(&x), ChildrenOf(o), "A Moved", context);
            else if (CanKeepPlace(x, o))
                AppendMerged(x, ChildrenOf(&x), ChildrenOf(o), "A not Moved", context);
            else
                Trace(x, "Skip A not moved");
        }
    }

    // The mirror image for B. At most one of the two closing loops has anything to do, as the main
    // loop ends when one side is used up.
    for (; j < countB; ++j) {
        const CItemTreeItem& y = *b->items[j];
        if (y.IsNew()) {
            AppendMerged(y, nullptr, ChildrenOf(&y), "B New", context);
        } else if (placed(y)) {
            Trace(y, y.deleted ? "Skip B deleted" : "Skip B done");
        } else if (y.deleted) {
            Trace(y, "Skip B deleted");
        } else {
            const CItemTreeItem* p = inA(y);
            if (y.moved)
                AppendMerged(y, ChildrenOf(p), ChildrenOf(&y), "B Moved", context);
            else if (CanKeepPlace(y, p))
                AppendMerged(y, ChildrenOf(p), ChildrenOf(&y), "B not Moved", context);
            else
                Trace(y, "Skip B not moved");
        }
    }
}

// Keeps pointers that are not const, because PlaceOne adds children to the nodes it finds here.
void CItemTree::IndexMerged(CItemTree& tree, MergedIndex& index)
{
    for (const auto& node : tree.items) {
        index.Insert(node->MergeId(), node.get());
        if (node->childTree)
            IndexMerged(*node->childTree, index);
    }
}

// Inserts one side's node into the finished tree, as close as possible to where that side had it.
// Only the node itself is copied; its descendants are placed by calls of their own. Call it on the
// root, which takes the node when no ancestor is left.
void CItemTree::PlaceOne(const CItemTreeItem& node, MergedIndex& placed, const char* label)
{
    auto placedNode = [&](const CItemTreeItem* sideNode) -> CItemTreeItem* {
        CItemTreeItem* const* found = placed.Find(sideNode->MergeId());
        return found ? *found : nullptr;
    };
    // Under the nearest ancestor the merged tree holds (its own parent unless that one is gone).
    const CItemTreeItem* ancestor = node.ownerTree ? node.ownerTree->GetParent() : nullptr;
    while (ancestor && !placedNode(ancestor))
        ancestor = ancestor->ownerTree ? ancestor->ownerTree->GetParent() : nullptr;
    CItemTreeItem* parentNode = ancestor ? placedNode(ancestor) : nullptr;
    if (parentNode && !parentNode->childTree)
        parentNode->SetChildTree(std::make_unique<CItemTree>());
    CItemTree& group = parentNode ? *parentNode->childTree : *this;

    // After the nearest earlier sibling that the merged tree holds in that group, looking at the
    // earlier siblings of the node and then of each ancestor that is gone; else first in the group.
    std::size_t index = 0;
    bool found = false;
    // With siblings 1, 2, 3 on the side and 3 to place, a missing 2 is passed over and 1, at index
    // 0, gives index 1. If the parent G is gone and stood after 1, the earlier siblings of G are
    // tried next and 3 goes after 1. The climb ends at the ancestor, whose own siblings belong to
    // another group.
    for (const CItemTreeItem* level = &node; level && level != ancestor && !found;
         level = level->ownerTree ? level->ownerTree->GetParent() : nullptr) {
        const CItemTree* siblings = level->ownerTree;
        if (!siblings)
            break;
        // The side trees were built by Append, so the node's own index is right; a group of thousands of
        // siblings is not searched for every item placed.
        std::size_t at = level->siblingIndex;
        // The recorded index is checked against the node itself before it is used; a linear search
        // covers the case where it does not fit.
        if (at >= siblings->items.size() || siblings->items[at].get() != level) {
            at = 0;
            while (at < siblings->items.size() && siblings->items[at].get() != level)
                ++at;
        }
        while (at > 0 && !found) {
            --at;
            CItemTreeItem* before = placedNode(siblings->items[at].get());
            // An earlier sibling may have ended up under another parent, and its position there
            // says nothing about this group.
            if (before && before->ownerTree == &group) {
                // Nodes only come into a merged group, so the node is at its recorded index or after it.
                std::size_t k = before->siblingIndex;
                while (k < group.items.size() && group.items[k].get() != before)
                    ++k;
                if (k == group.items.size())
                    for (k = 0; k < group.items.size() && group.items[k].get() != before; ++k) {
                    }
                index = k < group.items.size() ? k + 1 : 0;
                found = true;
            }
        }
    }

    auto copy = std::make_unique<CItemTreeItem>(node.record, node.MergeId());
    copy->moved = node.moved;
    copy->deleted = node.deleted;
    copy->ownerTree = &group;
    CItemTreeItem& inserted = **group.items.insert(group.items.begin() + static_cast<std::ptrdiff_t>(index),
                                                   std::move(copy));
    // The siblings behind it are not renumbered, so their recorded indexes can be too low. That is
    // why the search above starts at the recorded index and goes forward.
    inserted.siblingIndex = static_cast<std::uint32_t>(index);
    placed.Insert(inserted.MergeId(), &inserted);
    Trace(inserted, label);
}

// For a tree merged earlier, whose context is gone: all three indexes are built anew. Pass the
// roots of both sides, as the trees are indexed as given.
void CItemTree::PlaceRemaining(const CItemTree& a, const CItemTree& b)
{
    MergeContext context;
    context.placed.Reserve(static_cast<std::size_t>(CountItems()));
    IndexMerged(*this, context.placed);
    IndexWholeTree(a, context.sideA);
    IndexWholeTree(b, context.sideB);
    PlaceRemaining(a, b, context);
}

// Catches what the sibling merge cannot reach. Say A moved 5 under a new item 9, and B added 6
// under 5: below 9 nothing of B is looked up, so 5 is entered without B's children, and B's own 5
// is then skipped as done. Item 6 is still missing and is placed here under 5.
void CItemTree::PlaceRemaining(const CItemTree& a, const CItemTree& b, MergeContext& context)
{
    MergedIndex& placed = context.placed;
    const Index& sideA = context.sideA;
    const Index& sideB = context.sideB;

    // The items to place, in each side's pre-order, each under the one side its place comes from. An
    // item the other side deleted is not placed: the record merge removes it.
    struct Candidate {
        const CItemTreeItem* node;
        bool fromA;
    };
    std::vector<Candidate> order;
    // The ids still waiting. Inserting into it also keeps an id from becoming a candidate twice.
    CIdSet pending;
    auto collect = [&](const CItemTree& tree, bool fromA, auto& self) -> void {
        for (const auto& node : tree.items) {
            std::int32_t id = node->MergeId();
            const CItemTreeItem* const* inA = sideA.Find(id);
            const CItemTreeItem* const* inB = sideB.Find(id);
            const CItemTreeItem* x = inA ? *inA : nullptr;
            const CItemTreeItem* y = inB ? *inB : nullptr;
            // Only a deleted mark counts; an item that one side simply lacks is still live.
            bool live = !(x && x->deleted) && !(y && y->deleted);
            // A's place is used unless A lacks the item or only B moved it. When both sides moved
            // it, A wins.
            bool useA = x && (!y || x->moved || !y->moved);
            if (live && !placed.Contains(id) && (fromA ? x : y) == node.get() && useA == fromA &&
                pending.Insert(id))
                order.push_back({node.get(), fromA});
            // Descends even when the node is not a candidate, since a placed or deleted node can
            // have children that need a place.
            if (node->childTree)
                self(*node->childTree, fromA, self);
        }
    };
    collect(a, true, collect);
    collect(b, false, collect);

    // A child waits for its parent when the parent is to be placed too, so the nesting is kept; parents
    // that wait for each other (each side nested them the other way round) go in as they come.
    while (!pending.IsEmpty()) {
        // More than one pass can be needed. If 7 is under 5 in A, but 5 takes its place from B,
        // then 7 is listed first and waits; the first pass places 5, the second puts 7 under it.
        bool progress = false;
        for (const Candidate& candidate : order) {
            std::int32_t id = candidate.node->MergeId();
            if (!pending.Contains(id))
                continue;
            const CItemTreeItem* parent = candidate.node->ownerTree ? candidate.node->ownerTree->GetParent() : nullptr;
            if (parent && pending.Contains(parent->MergeId()))
                continue;
            PlaceOne(*candidate.node, placed, candidate.fromA ? "Place A" : "Place B");
            pending.Erase(id);
            progress = true;
        }
        if (progress)
            continue;
        // Reached when every waiting item has a waiting parent, as when 2 is placed from A under 1
        // and 1 from B under 2. Only the first is forced in, under a higher ancestor or at the
        // top, and the normal passes resume so that the other can still go beneath it. Each round
        // removes at least one id, so the loop ends.
        for (const Candidate& candidate : order) {
            std::int32_t id = candidate.node->MergeId();
            if (pending.Contains(id)) {
                PlaceOne(*candidate.node, placed, candidate.fromA ? "Place A" : "Place B");
                pending.Erase(id);
                break;
            }
        }
    }
}
