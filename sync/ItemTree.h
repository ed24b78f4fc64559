#pragma once
// The item trees of the tree merge: one sibling group (CItemTree) of nodes (CItemTreeItem), each node
// referring to the sync record of its item and owning the group of its children. Each side's records
// become one tree; MergeSiblings merges the two trees group by group into the merged tree, whose
// pre-order then gives both outlines their common order and nesting. Every step is written to the
// merge trace while one is open.

#include "IdTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class COutlineRecord;
class CItemTreeItem;
class CTraceFile;

class CItemTree {
public:
    explicit CItemTree(CItemTreeItem* parent = nullptr) : parent(parent) {}
    virtual ~CItemTree();
    CItemTree(const CItemTree&) = delete;
    CItemTree& operator=(const CItemTree&) = delete;

    // Groups come from blocks of many, as their nodes do: every node with children has one per tree.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    // Appends a copy of the node (its child tree copied deeply) and returns the copy.
    CItemTreeItem& Append(const CItemTreeItem& node);
    // Appends a new node of the record, whose id is given, without children.
    CItemTreeItem& AppendNew(COutlineRecord* record, std::int32_t id);
    // Appends the node, traces it, and merges childrenA (handheld side) and childrenB (desktop side)
    // into the copy's new, empty child tree. Either group may be null (no children on that side).
    void AppendMerged(const CItemTreeItem& node, const CItemTree* childrenA, const CItemTree* childrenB,
                      const char* label);
    // Merges the sibling groups a (handheld) and b (desktop) into this empty result group.
    void MergeSiblings(const CItemTree* a, const CItemTree* b);
    // Run on the merged root after MergeSiblings with the two whole side trees: places every item that
    // lives on and that no sibling group placed, once, so both outlines get the same place for it. The
    // place comes from one side (the side that moved it, else the handheld's): under its nearest placed
    // ancestor there, after its nearest placed earlier sibling there, so a side's own new items keep
    // that side's order.
    void PlaceRemaining(const CItemTree& a, const CItemTree& b);
    // MergeSiblings and then PlaceRemaining of the two whole side trees into this empty root, with
    // each side's nodes indexed once for both steps.
    void MergeWholeTrees(const CItemTree& a, const CItemTree& b);

    // The first direct child with the id; with deep set, else the first match in each child's subtree.
    CItemTreeItem* FindItem(std::int32_t id, bool deep) const;
    CItemTree* GetRoot();
    const CItemTree* GetRoot() const;
    long CountItems() const;
    long CountMoved() const;
    // The ids of all nodes in pre-order.
    void CollectIds(std::vector<std::int32_t>& ids) const;

    // One merge step, written while the library's trace file is open.
    static void Trace(const CItemTreeItem& node, const char* label);
    void Dump(CTraceFile& file) const;
    // The nodes and their subtrees, the nodes at the depth given.
    void DumpNodes(CTraceFile& file, int depth) const;

    void Clear() { items.clear(); }
    bool IsEmpty() const { return items.empty(); }
    std::size_t GetCount() const { return items.size(); }
    CItemTreeItem& GetAt(std::size_t index) const { return *items[index]; }
    CItemTreeItem* GetParent() const { return parent; }
    void SetParent(CItemTreeItem* item) { parent = item; }

private:
    friend class CItemTreeItem;
    using Index = CIdTable<const CItemTreeItem*>;
    using MergedIndex = CIdTable<CItemTreeItem*>;
    // What one whole merge shares: the nodes placed in the result so far (the first of an id in
    // pre-order), and each side tree's nodes by id.
    struct MergeContext {
        MergedIndex placed;
        Index sideA;
        Index sideB;
    };
    static void IndexTree(const CItemTree& tree, Index& index);
    static void IndexWholeTree(const CItemTree& tree, Index& index);
    void AppendMerged(const CItemTreeItem& node, const CItemTree* childrenA, const CItemTree* childrenB,
                      const char* label, MergeContext& context);
    void MergeSiblings(const CItemTree* a, const CItemTree* b, MergeContext& context);
    bool CanKeepPlace(const CItemTreeItem& node, const CItemTreeItem* counterpart) const;
    static void IndexMerged(CItemTree& tree, MergedIndex& index);
    void PlaceRemaining(const CItemTree& a, const CItemTree& b, MergeContext& context);
    void PlaceOne(const CItemTreeItem& node, MergedIndex& placed, const char* label);

    std::vector<std::unique_ptr<CItemTreeItem>> items;
    CItemTreeItem* parent;  // the node whose children these are; null for a root tree
};

class CItemTreeItem {
public:
    explicit CItemTreeItem(COutlineRecord* record = nullptr);
    // A node of the record whose id is known already (a copy of another node during the merge).
    CItemTreeItem(COutlineRecord* record, std::int32_t id) : record(record), mergeId(id) {}
    // Copies the record reference, the owner and both flags, and the children deeply.
    CItemTreeItem(const CItemTreeItem& other);
    CItemTreeItem& operator=(const CItemTreeItem&) = delete;
    virtual ~CItemTreeItem() = default;

    // Nodes come from blocks of many: a merge makes three trees of every item.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    std::int32_t GetId() const;
    // The record's id when the node was made. Ids do not change while the trees are built, merged and
    // traced, and those steps read each node's id many times; afterwards GetId reads the record's own.
    std::int32_t MergeId() const { return mergeId; }
    // Created since the last synchronisation (Previous hint 0x80000001).
    bool IsNew() const;
    bool IsLevelModified() const;
    int GetDepth() const;
    // Adopts the tree as this node's children.
    void SetChildTree(std::unique_ptr<CItemTree> tree);
    void Dump(CTraceFile& file) const;
    // The same with the node's depth known.
    void Dump(CTraceFile& file, int depth) const;

    COutlineRecord* record;
    std::unique_ptr<CItemTree> childTree;  // null while the node has no children
    CItemTree* ownerTree = nullptr;
    std::int32_t mergeId = 0;
    std::uint32_t siblingIndex = 0;  // its index in ownerTree when Append put it there; checked before use
    bool moved = false;    // its place no longer matches its Previous hint
    bool deleted = false;  // the other side deleted it since the last synchronisation
};
