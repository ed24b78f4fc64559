// Both outlines hold the same tree after one synchronisation, whatever each side did to its copy of
// the tree since the last one, and a second synchronisation changes nothing: the two cases that made
// the sides disagree, and seeded random edits on both sides of a common outline.

#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

using namespace synctest;

namespace {

constexpr std::uint32_t posHintFirst = 0x80000000u;

// An outline as one synchronisation leaves it: hints naming the item before, every id known, no
// change marks, the same generation on both sides. Ids from 101 on, in the given order.
void BuildSynced(COutline& outline, const std::vector<std::pair<std::string, int>>& items)
{
    outline.rollupDates = outline.rollupStatus = outline.rollupCustom = false;
    std::uint32_t previous = posHintFirst;
    std::uint32_t id = 101;
    for (const auto& [text, level] : items) {
        COutlineItem& item = *outline.GetItem(outline.InsertNewItem(-1, id++));
        item.SetText(text);
        item.SetLevel(static_cast<std::uint32_t>(level));
        item.SetPosHint(previous);
        item.SetNewFlag(0);
        item.SetModifiedMask(0);
        previous = item.GetId();
    }
    outline.RenumberPositions();
    for (COutlineItem* item : outline.items)
        item->SetModifiedMask(0);
    outline.SetKnownItemIdsFromItems();
    outline.syncGeneration = 5;
    outline.syncModified = false;
}

// The outline as a tree of item pointers, for edits that keep it an outline; Flatten writes it back
// (levels through the item's setter, so a changed level is marked as the program marks it).
struct Node {
    COutlineItem* item = nullptr;
    std::vector<Node> children;
};

Node ToTree(const COutline& outline)
{
    Node root;
    std::vector<Node*> open{&root};
    for (COutlineItem* item : outline.items) {
        std::size_t depth = std::min<std::size_t>(item->GetLevel() + 1, open.size());
        open.resize(depth);
        open.back()->children.push_back(Node{item, {}});
        open.push_back(&open.back()->children.back());
    }
    return root;
}

// Items the tree holds while the outline's list does not: new ones, and any a deletion took out.
using ItemPool = std::vector<std::unique_ptr<COutlineItem>>;

void Flatten(COutline& outline, const Node& root, ItemPool& pool)
{
    std::vector<COutlineItem*> order;
    std::function<void(const Node&, int)> walk = [&](const Node& node, int depth) {
        for (const Node& child : node.children) {
            child.item->SetLevel(static_cast<std::uint32_t>(depth));
            order.push_back(child.item);
            walk(child, depth + 1);
        }
    };
    walk(root, 0);
    // Each comes back in tree order; what is left over was deleted from the tree and goes with the map.
    ItemPool held = outline.items.ReleaseAll();
    std::move(pool.begin(), pool.end(), std::back_inserter(held));
    pool.clear();
    std::map<const COutlineItem*, std::unique_ptr<COutlineItem>> owned;
    for (std::unique_ptr<COutlineItem>& item : held) {
        const COutlineItem* key = item.get();
        owned[key] = std::move(item);
    }
    for (COutlineItem* item : order)
        outline.items.AppendItem(std::move(owned.at(item)));
    outline.RenumberPositions();
    outline.syncModified = true;
}

Node* FindNode(Node& node, std::uint32_t id)
{
    for (Node& child : node.children) {
        if (child.item->GetId() == id)
            return &child;
        if (Node* found = FindNode(child, id))
            return found;
    }
    return nullptr;
}

Node* FindParent(Node& node, std::uint32_t id)
{
    for (Node& child : node.children) {
        if (child.item->GetId() == id)
            return &node;
        if (Node* found = FindParent(child, id))
            return found;
    }
    return nullptr;
}

// Takes the item's subtree out of the tree.
Node Detach(Node& root, std::uint32_t id)
{
    Node* parent = FindParent(root, id);
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [&](const Node& n) { return n.item->GetId() == id; });
    Node taken = std::move(*it);
    parent->children.erase(it);
    return taken;
}

void Insert(Node& root, std::uint32_t parentId, std::size_t index, Node node)
{
    Node* parent = parentId == 0 ? &root : FindNode(root, parentId);
    index = std::min(index, parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
}

void DeleteSubtree(COutline& outline, Node& node, std::set<std::uint32_t>& deleted, std::set<COutlineItem*>& created,
                   ItemPool& pool)
{
    deleted.insert(node.item->GetId());
    created.erase(node.item);
    for (Node& child : node.children)
        DeleteSubtree(outline, child, deleted, created, pool);
    // The item with the id may be another node's (new items can share an id): the pool keeps it until
    // the next Flatten, which frees whatever the tree no longer holds.
    if (std::unique_ptr<COutlineItem> taken = outline.RemoveItemById(node.item->GetId()))
        pool.push_back(std::move(taken));
}

// "id level text" plus the fields both sides must agree on, per item in file order.
std::vector<std::string> FullShape(const COutline& outline)
{
    std::vector<std::string> lines;
    for (const COutlineItem* item : outline.items) {
        std::ostringstream line;
        line << item->GetId() << ' ' << item->GetLevel() << ' ' << item->GetText() << " |" << item->GetNote() << "| p"
             << item->GetPriority() << " d" << item->GetDueDate().GetValue() << " t" << item->GetType();
        lines.push_back(line.str());
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

class TreeAgreement : public SyncPairTest {
protected:
    void SetUp() override
    {
        SyncPairTest::SetUp();
        desktopPath = folder.File("Plan.otl");
        handheldPath = folder.File("Plan.pdb_import.otl");
        // Both sides changing one field: the desktop's value, without asking again.
        prompt.Answer(conflictUseDesktop, true);
    }

    void Save(COutline& desktop, COutline& handheld)
    {
        ASSERT_TRUE(SaveOutlineFile(desktop, desktopPath));
        ASSERT_TRUE(SaveOutlineFile(handheld, handheldPath));
    }

    // Synchronises twice: the first result must be one tree on both sides, the second must change
    // neither file's items. Returns the items after the first call.
    std::vector<std::string> SyncAgrees()
    {
        EXPECT_EQ(Sync(), 0);
        firstTrace = TraceText();
        std::vector<std::string> shape = FullShape(*Desktop());
        EXPECT_EQ(shape, FullShape(*Handheld()));
        EXPECT_TRUE(Desktop()->items.AreLevelsValid());
        EXPECT_EQ(Sync(), 0);
        EXPECT_EQ(FullShape(*Desktop()), shape);
        EXPECT_EQ(FullShape(*Handheld()), shape);
        return shape;
    }

    ScriptedPrompt prompt;
    std::string firstTrace;
};

std::vector<std::string> Texts(const std::vector<std::string>& shape)
{
    // "id level text |..." -> "level text"
    std::vector<std::string> texts;
    for (const std::string& line : shape) {
        std::size_t first = line.find(' ');
        texts.push_back(line.substr(first + 1, line.find(" |") - first - 1));
    }
    return texts;
}

}  // namespace

TEST_F(TreeAgreement, ItemMovedUnderABranchTheOtherSideDeleted)
{
    COutline base;
    BuildSynced(base, {{"A", 0}, {"B", 1}, {"C", 0}, {"D", 0}});
    COutline desktop(base);
    COutline handheld(base);
    // Desktop: A deleted with its child B.
    for (std::uint32_t id : {101u, 102u})
        desktop.RemoveItemById(id);
    desktop.RenumberPositions();
    desktop.syncModified = true;
    // Handheld: D moved under B.
    handheld.MoveItems(3, true, 2, 2);
    handheld.RenumberPositions();
    handheld.syncModified = true;
    Save(desktop, handheld);

    std::vector<std::string> shape = SyncAgrees();
    // D lives on (only its old parents went), where the handheld put it: before C, at the top.
    EXPECT_EQ(Texts(shape), (std::vector<std::string>{"0 D", "0 C"}));
    EXPECT_NE(firstTrace.find("[Place A][00000068] D"), std::string::npos) << firstTrace;
}

TEST_F(TreeAgreement, NewChildrenKeepTheOrderTheirSideGaveThem)
{
    COutline base;
    BuildSynced(base, {{"A", 0}, {"B", 0}, {"C", 0}});
    COutline desktop(base);
    COutline handheld(base);
    // Desktop: a new item after C, and B moved under it.
    int deskNew = desktop.InsertNewItem(3, 500);
    desktop.GetItem(deskNew)->SetText("Desk new");
    desktop.MoveItems(1, true, 4, 1);
    desktop.RenumberPositions();
    desktop.syncModified = true;
    // Handheld: B indented under A, and two new children of B, "Hand two" above "Hand one".
    handheld.GetItem(1)->SetLevel(1);
    int one = handheld.InsertNewItem(2, 601);
    handheld.GetItem(one)->SetText("Hand one");
    handheld.GetItem(one)->SetLevel(2);
    int two = handheld.InsertNewItem(2, 602);
    handheld.GetItem(two)->SetText("Hand two");
    handheld.GetItem(two)->SetLevel(2);
    handheld.RenumberPositions();
    handheld.syncModified = true;
    Save(desktop, handheld);

    std::vector<std::string> texts = Texts(SyncAgrees());
    auto two_at = std::find(texts.begin(), texts.end(), "2 Hand two");
    auto one_at = std::find(texts.begin(), texts.end(), "2 Hand one");
    ASSERT_NE(two_at, texts.end());
    ASSERT_NE(one_at, texts.end());
    EXPECT_LT(two_at, one_at);
    EXPECT_EQ(texts.size(), 6u);
}

// Random edits on both sides of a small synchronised outline: texts, notes, fields, moves, indents,
// new items and deletions. After one call both files hold the same tree with the same values, no id
// twice, every item that neither side deleted; a second call changes nothing.
TEST_F(TreeAgreement, RandomEditsOnBothSidesEndInOneTree)
{
    constexpr int trials = 300;
    // Every call saves both files with a flush to the disk; a memory-backed folder keeps the trials fast.
    std::error_code ec;
    const bool inMemory = std::filesystem::is_directory("/dev/shm", ec);
    TempFolder memoryFolder(inMemory ? std::filesystem::path("/dev/shm") : std::filesystem::path());
    desktopPath = memoryFolder.File("Plan.otl");
    handheldPath = memoryFolder.File("Plan.pdb_import.otl");
    // TARVIK_SYNC_SEED repeats a reported trial first.
    std::random_device device;
    const char* given = std::getenv("TARVIK_SYNC_SEED");
    const unsigned firstSeed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : device();
    for (int trial = 0; trial < trials; ++trial) {
        const unsigned seed = firstSeed + static_cast<unsigned>(trial);
        std::mt19937 random(seed);
        auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };

        std::vector<std::pair<std::string, int>> items;
        int level = 0;
        const int count = 4 + static_cast<int>(below(10));
        for (int i = 0; i < count; ++i) {
            level = i == 0 ? 0 : static_cast<int>(below(static_cast<std::size_t>(level) + 2));
            items.emplace_back("I" + std::to_string(i), level);
        }
        COutline base;
        BuildSynced(base, items);
        std::set<std::uint32_t> baseIds;
        for (const COutlineItem* item : base.items)
            baseIds.insert(item->GetId());

        std::set<std::uint32_t> deleted;
        std::set<std::string> added;
        std::set<COutlineItem*> created;
        COutline desktop(base);
        COutline handheld(base);
        for (int side = 0; side < 2; ++side) {
            COutline& outline = side == 0 ? desktop : handheld;
            const std::string mark = side == 0 ? "d" : "h";
            Node root = ToTree(outline);
            ItemPool pool;
            std::vector<std::uint32_t> ids;
            auto refresh = [&] {
                ids.clear();
                std::function<void(const Node&)> walk = [&](const Node& n) {
                    for (const Node& c : n.children) {
                        ids.push_back(c.item->GetId());
                        walk(c);
                    }
                };
                walk(root);
            };
            const int edits = 1 + static_cast<int>(below(5));
            for (int e = 0; e < edits; ++e) {
                refresh();
                if (ids.empty())
                    break;
                std::uint32_t id = ids[below(ids.size())];
                COutlineItem* item = FindNode(root, id)->item;
                switch (below(9)) {
                case 0:
                    item->SetText(item->GetText() + "+" + mark);
                    break;
                case 1:
                    item->SetNote(item->GetNote() + "note " + mark);
                    break;
                case 2:
                    item->SetPriority(1 + static_cast<int>(below(5)));
                    break;
                case 3: {  // move the branch anywhere outside itself
                    Node branch = Detach(root, id);
                    refresh();
                    std::uint32_t parent = below(3) == 0 || ids.empty() ? 0 : ids[below(ids.size())];
                    Insert(root, parent, below(4), std::move(branch));
                    break;
                }
                case 4: {  // indent under the sibling before
                    Node* parent = FindParent(root, id);
                    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                                           [&](const Node& n) { return n.item->GetId() == id; });
                    if (it == parent->children.begin())
                        break;
                    std::uint32_t before = std::prev(it)->item->GetId();
                    Node branch = Detach(root, id);
                    Node* target = FindNode(root, before);
                    target->children.push_back(std::move(branch));
                    break;
                }
                case 5: {  // outdent after the parent
                    Node* parent = FindParent(root, id);
                    if (parent == &root)
                        break;
                    std::uint32_t parentId = parent->item->GetId();
                    Node* grand = FindParent(root, parentId);
                    std::uint32_t grandId = grand == &root ? 0 : grand->item->GetId();
                    auto at = std::find_if(grand->children.begin(), grand->children.end(),
                                           [&](const Node& n) { return n.item->GetId() == parentId; });
                    std::size_t index = static_cast<std::size_t>(at - grand->children.begin()) + 1;
                    Node branch = Detach(root, id);
                    Insert(root, grandId, index, std::move(branch));
                    break;
                }
                case 6:
                case 7: {  // a new item, child or sibling of an item, numbered as each copy numbers its
                           // own, so both sides often give their first new item the same id
                    int index = outline.InsertNewItem(-1, 0);
                    COutlineItem* fresh = outline.GetItem(index);
                    pool.push_back(outline.items.TakeItemAt(index));
                    fresh->SetText("N" + mark + std::to_string(e));
                    created.insert(fresh);
                    Node* parent = FindParent(root, id);
                    if (below(2) == 0)
                        parent = FindNode(root, id);
                    Insert(root, parent == &root ? 0 : parent->item->GetId(), below(3), Node{fresh, {}});
                    break;
                }
                case 8: {
                    Node branch = Detach(root, id);
                    DeleteSubtree(outline, branch, deleted, created, pool);
                    break;
                }
                }
            }
            Flatten(outline, root, pool);
        }
        for (const COutlineItem* item : created)
            added.insert(item->GetText());
        Save(desktop, handheld);
        const std::string desktopInput = ReadAll(desktopPath);
        const std::string handheldInput = ReadAll(handheldPath);
        auto report = [&] {
            return "seed " + std::to_string(seed) + "\n--- desktop input\n" + desktopInput + "\n--- handheld input\n" +
                   handheldInput;
        };

        ASSERT_EQ(Sync(), 0) << report();
        auto mergedDesktop = Desktop();
        auto mergedHandheld = Handheld();
        std::vector<std::string> shape = FullShape(*mergedDesktop);
        ASSERT_EQ(Join(shape), Join(FullShape(*mergedHandheld))) << report();
        ASSERT_TRUE(mergedDesktop->items.empty() || mergedDesktop->items.AreLevelsValid()) << report();

        std::set<std::uint32_t> ids;
        std::set<std::string> texts;
        for (const COutlineItem* item : mergedDesktop->items) {
            ASSERT_TRUE(ids.insert(item->GetId()).second) << "id " << item->GetId() << " twice\n" << report();
            texts.insert(item->GetText());
        }
        for (std::uint32_t id : baseIds) {
            if (!deleted.count(id)) {
                ASSERT_TRUE(ids.count(id)) << "item " << id << " lost\n" << report();
            }
        }
        for (const std::string& text : added)
            ASSERT_TRUE(texts.count(text)) << "new item " << text << " lost\n" << report();

        ASSERT_EQ(Sync(), 0) << report();
        ASSERT_EQ(Join(FullShape(*Desktop())), Join(shape)) << "the second call changed the desktop\n" << report();
        ASSERT_EQ(Join(FullShape(*Handheld())), Join(shape)) << "the second call changed the handheld\n" << report();
    }
}

// Each side made one new item since the last synchronisation and both got the same id: with different
// content they are two items, and both reach both sides; with the same content (one side's item copied
// to the other before) they stay one.
TEST_F(TreeAgreement, SameIdNewOnBothSides)
{
    struct Case {
        const char* handheldText;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"Hand item", {"0 A", "0 Desk item", "0 B", "0 Hand item"}},
        {"Desk item", {"0 A", "0 Desk item", "0 B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handheldText);
        prompt.questions.clear();
        COutline base;
        BuildSynced(base, {{"A", 0}, {"B", 0}});
        COutline desktop(base);
        COutline handheld(base);
        desktop.GetItem(desktop.InsertNewItem(1, 900))->SetText("Desk item");
        handheld.GetItem(handheld.InsertNewItem(2, 900))->SetText(c.handheldText);
        if (std::string(c.handheldText) == "Desk item")
            handheld.MoveItems(2, true, 1, 0);  // the copy stands where the desktop's does
        for (COutline* side : {&desktop, &handheld}) {
            COutlineItem* item = side->items.FindItemById(900);
            item->SetCreateDate(COleDateTime(2024, 1, 2, 3, 4, 5));
            item->SetLastModified(COleDateTime(2024, 1, 2, 3, 4, 5));
            side->RenumberPositions();
            side->syncModified = true;
        }
        Save(desktop, handheld);
        GetSyncApp().SetLogging(2, folder.File("same-id.txt"));
        std::remove(folder.File("same-id.txt").c_str());

        std::vector<std::string> shape = SyncAgrees();
        EXPECT_EQ(Texts(shape), c.texts);
        EXPECT_TRUE(prompt.questions.empty()) << "no conflict is raised";
        auto merged = Desktop();
        ASSERT_NE(merged->items.FindItemById(900), nullptr);
        EXPECT_EQ(merged->items.FindItemById(900)->GetText(), "Desk item");
        std::vector<std::string> log = LogMessages(folder.File("same-id.txt"));
        bool logged = false;
        for (const std::string& line : log)
            logged = logged || line.find("had the same id 0x00000384") != std::string::npos;
        EXPECT_EQ(logged, c.texts.size() == 4u);
    }
}
