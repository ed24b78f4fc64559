// Undo gives back exactly what was there: single edits on a small outline with nested, completed and
// rolled-up items, and random editing sessions undone to the start, compared through the native writer.

#include "DocTestDoubles.h"
#include "File.h"
#include "OleDate.h"
#include "support/DocTestAccess.h"
#include "XmlExporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string_view>

namespace {

// The outline as the native writer saves it, without the synchronisation bookkeeping that edits leave
// behind on purpose (change masks, last-modified times, ids of removed items) and without the caret,
// which undo puts where the edit was.
std::string Content(COutline& outline)
{
    CMemFile file;
    // Comparing the saved text covers whatever the writer puts out for an item, so a field that
    // undo forgets shows up without a check of its own here.
    CXmlExporter(&outline, true).Write(file, {}, {}, {});
    std::string xml = file.TakeData();
    // Each name starts with a blank and ends with the opening quote, so " modified" does not match
    // inside "last-modified", where a hyphen stands before the word.
    for (const char* name : {" last-modified=\"", " modified=\"", " links-modified=\"", " category-modified=\"",
                             " current-item=\"", " cursor=\""}) {
        const std::string_view attribute(name);
        // The erase runs from the blank through the closing quote, so `<x a="1" modified="7"
        // b="2">` becomes `<x a="1" b="2">`. The rest moves up to `at`, which is why the next
        // search starts there again.
        for (std::size_t at = xml.find(attribute); at != std::string::npos; at = xml.find(attribute, at)) {
            const std::size_t end = xml.find('"', at + attribute.size());
            xml.erase(at, end + 1 - at);
        }
    }
    // The block is cut out with both of its tags, so an outline that has lost an item and got it
    // back compares equal to one that never lost it.
    const std::size_t from = xml.find("<deleted-items>");
    if (from != std::string::npos)
        xml.erase(from, xml.find("</deleted-items>", from) + std::string_view("</deleted-items>").size() - from);
    return xml;
}

std::string Content(COutlinerDoc& doc)
{
    return Content(DocState::Outline(doc));
}

std::string Diff(const std::string& a, const std::string& b)
{
    // Both texts are read in step, and the first pair of lines that differs is reported with its
    // number. Where one text runs out first, its side reads "<end>". An empty result means no
    // difference was found.
    std::istringstream sa(a);
    std::istringstream sb(b);
    std::string la;
    std::string lb;
    for (int line = 1;; ++line) {
        const bool ga = static_cast<bool>(std::getline(sa, la));
        const bool gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb)
            return {};
        if (!ga || !gb || la != lb)
            return "line " + std::to_string(line) + ":\n  was: " + (ga ? la : "<end>") + "\n  now: " + (gb ? lb : "<end>");
    }
}

std::vector<int> Percents(const COutlinerDoc& doc)
{
    std::vector<int> percents;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        percents.push_back(doc.GetItem(i)->GetPercentComplete());
    return percents;
}

// ---- single edits ----

// A (50 %, rolled up) holding B (to-do, completed without a date) and C (0 %), then D and E (with a
// completed date though open); roll-ups on.
void FillSmall(COutlinerDoc& doc)
{
    // The tests address these items by index: A 0, B 1, C 2, D 3, E 4. A's 50 is also what the
    // roll-up gives from B at 100 and C at 0, so it survives the recompute below.
    FillDoc(doc, {{0, "A", kItemTodo, 50}, {1, "B", kItemTodo, 100}, {1, "C", kItemTodo, 0}, {0, "D"}, {0, "E", kItemTodo, 30}});
    // These setters work on the items themselves and record no undo step, so the only step a test
    // finds later is the one of its own edit.
    doc.GetItem(3)->SetNote("note of D");
    doc.GetItem(4)->SetDueDate(COleDateTime(46000.0));
    doc.GetItem(4)->SetCompletedDate(COleDateTime(45990.5));
    DocState::Outline(doc).RollUpAll();
}

class UndoRestoresTest : public ::testing::Test {
protected:
    void SetUp() override { FillSmall(d.doc); }
    COutlinerDoc& doc() { return d.doc; }

    DocWithViews d;
};

TEST_F(UndoRestoresTest, UndoOfInsertKeepsFollowingLevels)
{
    // Level -1 leaves the choice to the document, which gives the new item level 0. B and C then
    // stand below the new item instead of A, and undo has to hand them back together with A's 50.
    doc().InsertNewItemAndUpdate(1, "", -1, nullptr);
    EXPECT_EQ(Levels(doc()), (std::vector<std::uint32_t>{0, 0, 1, 1, 0, 0}));
    doc().Undo();
    EXPECT_EQ(Levels(doc()), (std::vector<std::uint32_t>{0, 1, 1, 0, 0}));
    EXPECT_EQ(Percents(doc()), (std::vector<int>{50, 100, 0, 0, 30}));
}

TEST_F(UndoRestoresTest, UndoOfMoveUnderACompletedItemKeepsItsState)
{
    // D, at 0 %, becomes B's only child, so the roll-up overwrites B's 100 with 0. After the undo
    // B has no children to compute from, so the 100 can only come back from what the step
    // recorded.
    doc().MoveItem(3, 2, 2);
    EXPECT_EQ(Percents(doc())[1], 0);
    doc().Undo();
    EXPECT_EQ(Levels(doc()), (std::vector<std::uint32_t>{0, 1, 1, 0, 0}));
    EXPECT_EQ(Percents(doc()), (std::vector<int>{50, 100, 0, 0, 30}));
}

// `name` appears only in failure messages. `edit` has to leave exactly one undo step on a freshly
// filled small outline, whatever number of items it touches.
struct SingleEdit {
    const char* name;
    std::function<void(COutlinerDoc&)> edit;
};

TEST(UndoRestores, EverySingleEditIsUndoneExactly)
{
    // Edits that complete an item stamp the current time, so a fixed clock gives each row the same
    // dates on every run.
    const CFixedClockScope clock(COleDateTime(46010.25));
    const COleDateTime day(46100.0);
    const std::vector<SingleEdit> edits = {
        {"new item under A", [](COutlinerDoc& doc) { doc.InsertNewItemAndUpdate(1, "", -1, nullptr); }},
        {"new child of B", [](COutlinerDoc& doc) { doc.InsertNewItemAndUpdate(2, "", 2, nullptr); }},
        {"new item at the end", [](COutlinerDoc& doc) { doc.InsertNewItemAndUpdate(-1, "x", -1, nullptr); }},
        {"paste a line under A", [](COutlinerDoc& doc) { doc.PasteText("p1", 1, 0); }},
        {"paste lines under B", [](COutlinerDoc& doc) { doc.PasteText("p1\r\n\tp2\r\np3", 2, 2); }},
        {"paste a tabbed line at the top", [](COutlinerDoc& doc) { doc.PasteText("\tp1", 0, 0); }},
        {"paste a branch into A", [](COutlinerDoc& doc) { doc.CopyBranchTo(0, 1, 0); }},
        {"move D under B", [](COutlinerDoc& doc) { doc.MoveItem(3, 2, 2); }},
        {"move D between A and B, keeping its level", [](COutlinerDoc& doc) { doc.MoveItem(3, 1, -1); }},
        {"move A to the end", [](COutlinerDoc& doc) { doc.MoveItem(0, -1, -1); }},
        {"move E up", [](COutlinerDoc& doc) { doc.MoveItem(4, 3, -1); }},
        {"move A below D", [](COutlinerDoc& doc) { doc.MoveItem(0, 4, -1); }},
        {"indent C under B", [](COutlinerDoc& doc) { doc.IndentItem(2, true, 1); }},
        {"indent D under A", [](COutlinerDoc& doc) { doc.IndentItem(3, true, 1); }},
        {"indent E under D", [](COutlinerDoc& doc) { doc.IndentItem(4, false, 1); }},
        {"outdent B", [](COutlinerDoc& doc) { doc.OutdentItem(1, true, 1); }},
        {"delete A alone", [](COutlinerDoc& doc) { doc.DeleteItems(0, false, nullptr); }},
        {"delete A's branch", [](COutlinerDoc& doc) { doc.DeleteItems(0, true, nullptr); }},
        {"delete B", [](COutlinerDoc& doc) { doc.DeleteItems(1, true, nullptr); }},
        {"delete completed", [](COutlinerDoc& doc) { doc.DeleteCompletedItems(nullptr); }},
        {"split B", [](COutlinerDoc& doc) {
             // The split works on the current item at its caret, so both are set first. Making an
             // item current records no step, otherwise the check for a single step would fail for
             // this row.
             doc.SetCurrentItem(1, 0, nullptr);
             doc.SplitItem(nullptr);
         }},
        {"sort descending", [](COutlinerDoc& doc) {
             ItemSortSpec spec;
             spec.firstDescending = true;
             spec.sortChildren = true;
             doc.SortItems(spec, true);
         }},
        {"percent of C", [](COutlinerDoc& doc) { doc.SetItemPercentComplete(2, 100, nullptr); }},
        {"percent of B", [](COutlinerDoc& doc) { doc.SetItemPercentComplete(1, 40, nullptr); }},
        {"completed date of B", [&](COutlinerDoc& doc) { doc.SetItemCompletedDate(1, day, nullptr); }},
        {"completed date of C", [&](COutlinerDoc& doc) { doc.SetItemCompletedDate(2, day, nullptr); }},
        {"completed date of E removed", [](COutlinerDoc& doc) { doc.SetItemCompletedDate(4, COleDateTime(), nullptr); }},
        {"percent of E", [](COutlinerDoc& doc) { doc.SetItemPercentComplete(4, 100, nullptr); }},
        {"due date of C", [&](COutlinerDoc& doc) { doc.SetItemDueDate(2, day, nullptr); }},
        {"B made simple", [](COutlinerDoc& doc) { doc.SetItemTaskType(1, kItemSimple, nullptr); }},
        {"priority of D", [](COutlinerDoc& doc) { doc.SetItemPriority(3, 5, nullptr); }},
        {"typing into D", [](COutlinerDoc& doc) { doc.InsertItemText(3, 1, "xy", nullptr); }},
        {"backspace in D", [](COutlinerDoc& doc) { doc.DeleteItemText(3, 0, 1, nullptr); }},
        {"notes of D", [](COutlinerDoc& doc) { doc.SetItemNotes(3, "", 0, nullptr); }},
        {"custom value of C", [](COutlinerDoc& doc) { doc.SetItemCustom1(2, 250, nullptr); }},
        {"reset tasks", [](COutlinerDoc& doc) { doc.ResetTasks(); }},
        {"all completed", [](COutlinerDoc& doc) {
             // The set holds item ids and not indexes; 1 to 5 covers the five items of the small
             // outline, parent A included.
             COutlineItemSet ids;
             for (std::uint32_t id = 1; id <= 5; ++id)
                 ids.insert(id);
             doc.SetCompletedForItems(ids, true, nullptr);
         }},
    };
    for (const SingleEdit& row : edits) {
        // Each row gets its own document, so an edit that is not undone properly cannot spoil the
        // rows after it.
        DocWithViews d;
        FillSmall(d.doc);
        const std::string start = Content(d.doc);
        row.edit(d.doc);
        // Without this check an edit that was refused or changed nothing would pass the comparison
        // below unnoticed.
        EXPECT_TRUE(d.doc.CanUndo()) << row.name;
        d.doc.Undo();
        EXPECT_FALSE(d.doc.CanUndo()) << row.name << ": one command, one step";
        EXPECT_EQ(Diff(start, Content(d.doc)), "") << row.name;
    }
}

// Moves asked for a level that would leave an item two or more levels below the one before it: the
// moved branch takes the nearest level that fits, and a delete after it undoes back to the start.
struct FittedMove {
    const char* name;
    std::vector<DocItem> items;
    // These are the arguments of the move. `target` is an index counted before the branch is taken
    // out, and level -1 asks to keep the present level. `texts` and `levels` are the outline
    // expected right after the move.
    int index, target, level;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> levels;
};

TEST(UndoRestores, MoveToALevelThatLeavesAJumpFitsTheLevelAndUndoesExactly)
{
    // In the first row D goes between B at level 1 and C at level 2. At the requested level 0 it
    // would leave C two levels deeper, so it gets 1. In the branch row only the last moved item
    // borders D at level 3: F has to reach 2, which puts its head E at 1.
    const std::vector<FittedMove> rows = {
        {"D before C at level 0", {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}}, 3, 2, 0, {"A", "B", "D", "C"}, {0, 1, 1, 2}},
        {"D before C keeping level 0", {{0, "A"}, {1, "B"}, {2, "C"}, {0, "D"}}, 3, 2, -1, {"A", "B", "D", "C"}, {0, 1, 1, 2}},
        {"C two levels below A", {{0, "A"}, {0, "B"}, {0, "C"}}, 2, 1, 5, {"A", "C", "B"}, {0, 1, 0}},
        {"B to the top at level 3", {{0, "A"}, {0, "B"}}, 1, 0, 3, {"B", "A"}, {0, 0}},
        {"branch E before D", {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {0, "E"}, {1, "F"}}, 4, 3, 0,
         {"A", "B", "C", "E", "F", "D"}, {0, 1, 2, 1, 2, 3}},
        {"A in place at level 2", {{0, "A"}, {1, "B"}}, 0, 0, 2, {"A", "B"}, {0, 1}},
    };
    for (const FittedMove& row : rows)
        for (const bool withBranch : {false, true}) {
            DocWithViews d;
            // The rows go in one at a time, each call adding its item behind those already there.
            for (const DocItem& item : row.items)
                FillDoc(d.doc, {item});
            const std::string start = Content(d.doc);
            d.doc.MoveItem(row.index, row.target, row.level);
            EXPECT_EQ(Texts(d.doc), row.texts) << row.name;
            EXPECT_EQ(Levels(d.doc), row.levels) << row.name;
            // The delete of the second item, with or without its branch, and both undone.
            d.doc.DeleteItems(1, withBranch, nullptr);
            // Deleting an item without its branch leaves its children behind, and their levels
            // have to be brought in line with the item now before them.
            EXPECT_TRUE(d.doc.GetOutline().items.AreLevelsValid()) << row.name;
            d.doc.Undo();
            // The first undo takes back only the delete, so the outline has to show the fitted
            // levels again and not the ones the caller asked for. The second one goes back to the
            // state before the move.
            EXPECT_EQ(Levels(d.doc), row.levels) << row.name;
            d.doc.Undo();
            EXPECT_EQ(Diff(start, Content(d.doc)), "") << row.name;
        }
}

TEST(UndoRestores, MoveLevelIsTheLevelTheMoveGivesAndIndentsStayWithinOneLevel)
{
    DocWithViews d;
    FillDoc(d.doc, {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}});
    // Before C, D may take 1 or 2: at least one less than C's 2, at most one more than B's 1. A
    // request for 0 is raised to 1 and a request for 2 stays. Before B the most is 1, one below A,
    // and at the top only 0 is possible.
    EXPECT_EQ(d.doc.GetMoveLevel(3, 2, 0), 1);
    EXPECT_EQ(d.doc.GetMoveLevel(3, 2, 2), 2);
    EXPECT_EQ(d.doc.GetMoveLevel(3, 1, 4), 1);
    EXPECT_EQ(d.doc.GetMoveLevel(3, 0, 4), 0);
    // Nor does an indent go deeper than one below the item before: neither B nor D has a sibling to go
    // under.
    d.doc.IndentItem(1, false, 1);
    d.doc.IndentItem(3, true, 3);
    EXPECT_EQ(Levels(d.doc), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // An indent that cannot move anything records nothing, so the user never gets an undo step
    // without effect.
    EXPECT_FALSE(d.doc.CanUndo());
}

// ---- random sessions ----

// One edit: its kind and raw random numbers that it reads against the outline as it then is, so that a
// session still replays after edits before it are dropped.
struct RandomEdit {
    // `kind` indexes the names below and selects the case in Apply. `a` picks the item in nearly
    // every kind; what `b`, `c` and `d` stand for depends on the kind.
    int kind;
    std::uint32_t a, b, c, d;
};

// This has to match both the list of names and the cases of Apply. With too few names the last
// pointers would be null and Describe would read through them. The last kind has no case label and
// runs as the default one.
constexpr int kEditKinds = 31;

// The last four before "many items" ask for any place and any level, fitting or not.
const char* const kEditNames[kEditKinds] = {
    "type",       "backspace",     "delete",      "replace",     "enter",       "new child",  "split",
    "indent",     "outdent",       "move up",     "move down",   "drag",        "delete branch",
    "delete set", "paste text",    "paste branch", "sort",       "priority",    "date",       "percent",
    "task type",  "notes",         "category",    "keywords",    "custom",      "delete completed",
    "move anywhere", "new item anywhere", "indent by levels", "copy anywhere", "many items",
};

std::string Describe(const std::vector<RandomEdit>& session)
{
    // Gives one line per edit with its raw numbers, enough to build the same RandomEdit values
    // again from a failure message.
    std::string text;
    for (const RandomEdit& e : session)
        text += std::string("  ") + kEditNames[e.kind] + " " + std::to_string(e.a) + " " + std::to_string(e.b) + " " +
                std::to_string(e.c) + " " + std::to_string(e.d) + "\n";
    return text;
}

// A blank and a tab are among the words because typing treats them differently from letters. The
// last word starts with a character that takes more than one byte in UTF-8, which the byte offsets
// in Apply have to cope with.
const char* const kWords[] = {"alpha", "b", " ", "gamma delta", "e", "\t", "zz", "Ölig"};

COleDateTime RandomDate(std::uint32_t r)
{
    // One number in four gives no date. Otherwise the day and the hour come from the same number:
    // 30 gives day 45030 and hour 6, so 45030.25.
    if (r % 4 == 0)
        return COleDateTime();
    return COleDateTime(45000.0 + static_cast<double>(r % 700) + static_cast<double>(r % 24) / 24.0);
}

// A generated outline: varied nesting, types, states, dates, notes, keywords, categories and links,
// with its roll-ups computed as after loading.
void Generate(COutlinerDoc& doc, std::uint32_t seed, int count)
{
    std::mt19937 rng(seed);
    // The outline is filled directly and not through the document's edits, so the undo stack is
    // still empty when a session starts.
    COutline& outline = DocState::Outline(doc);
    std::uint32_t level = 0;
    for (int i = 0; i < count; ++i) {
        const int index = outline.InsertNewItem(-1, static_cast<std::uint32_t>(i + 1));
        COutlineItem& item = *outline.GetItem(index);
        // One number decides the nesting and the text. The remainder by 3 chooses deeper, same or
        // back up; the way back uses the bits from 8 upwards, so from level 3 it can land on any
        // level from 0 to 3.
        const std::uint32_t r = rng();
        // Deeper by one, the same, or back up to any shallower level; at most six deep.
        if (i == 0)
            level = 0;
        else if (r % 3 == 0 && level < 5)
            ++level;
        else if (r % 3 == 2)
            level = (r >> 8) % (level + 1);
        item.SetLevel(level);
        item.SetText("item " + std::to_string(i) + (r % 5 == 0 ? " Ärger" : ""));
        item.SetType(static_cast<int>(rng() % 3));
        item.SetPercentComplete(static_cast<int>(rng() % 5) * 25);
        // About half of the completed items stay without a completed date, a state undo has to
        // preserve as well. The `| 1` makes the number odd, so RandomDate cannot answer with an
        // empty date here.
        if (item.GetPercentComplete() == 100 && rng() % 2 == 0)
            item.SetCompletedDate(RandomDate(rng() | 1));
        item.SetStartDate(RandomDate(rng()));
        item.SetDueDate(RandomDate(rng()));
        item.SetPriority(static_cast<int>(rng() % 6));
        item.SetCategory(static_cast<int>(rng() % 3));
        item.SetCustom1(static_cast<std::int32_t>(rng() % 1000) - 200);
        if (rng() % 3 == 0)
            item.SetNote("a note\r\nof item " + std::to_string(i));
        if (rng() % 4 == 0)
            item.SetKeywords("home|work");
        if (rng() % 6 == 0)
            item.SetLink(MakeLink(kLinkTodo, 100 + static_cast<std::uint32_t>(i)));
        if (rng() % 9 == 0)
            item.SetContact("Ann");
    }
    // Most sessions roll everything up; some roll up only part, or nothing.
    const std::uint32_t options = rng();
    // These settings come before the roll-up because it depends on them. They differ from seed to
    // seed, so undo is also tried on parents whose own values are not computed from their
    // children.
    outline.rollupStatus = options % 4 != 0;
    outline.rollupDates = (options >> 2) % 4 != 0;
    outline.rollupCustom = (options >> 4) % 4 != 0;
    outline.rollupCustomOperation = static_cast<std::uint8_t>((options >> 6) % 5);
    outline.rollupCustomInclude = static_cast<std::uint8_t>((options >> 9) % 5);
    outline.RollUpAll();
    outline.currentItem = 0;
    outline.cursor = 0;
}

int Pick(const COutlinerDoc& doc, std::uint32_t r)
{
    // Needs at least one item, as a remainder by zero is undefined. The number is reduced by the
    // present count, so the same number may mean another item once earlier edits are dropped.
    return static_cast<int>(r % static_cast<std::uint32_t>(doc.GetItemCount()));
}

int Level(const COutlinerDoc& doc, int index)
{
    // Converted to int because callers subtract levels, and an unsigned difference below zero
    // would wrap around to a huge number.
    return static_cast<int>(doc.GetItem(index)->GetLevel());
}

// A level for a branch (its last item `depth` below its head) put between two items that keeps every
// item at most one level deeper than the one before; -1 when there is none.
int ValidLevel(const COutlinerDoc& doc, int before, int follower, int depth, std::uint32_t r)
{
    // The follower may be at most one deeper than the branch's last item, which stands at the
    // chosen level plus `depth`. A follower at 3 and a depth of 1 need a head at 1 or deeper.
    // Without a follower there is no lower limit but 0.
    const int lowest = follower >= 0 && follower < doc.GetItemCount() ? std::max(0, Level(doc, follower) - 1 - depth) : 0;
    // The head may go one below the item before it; at the top of the outline it can only be at
    // level 0.
    const int highest = before >= 0 ? Level(doc, before) + 1 : 0;
    if (lowest > highest)
        return -1;
    // Both ends are included, and r = 0 gives the lowest level, which the drag edit relies on.
    return lowest + static_cast<int>(r % static_cast<std::uint32_t>(highest - lowest + 1));
}

COutlineItemSet PickSet(const COutlinerDoc& doc, std::uint32_t r, std::uint32_t s)
{
    COutlineItemSet ids;
    const int first = Pick(doc, r);
    // Looks at up to six neighbouring items and leaves some out, so the set can have gaps or be
    // empty. With s = 8 the size is 3; 8 and 4 are multiples of 4 and skip the first two, while 2
    // takes the third.
    const int size = 1 + static_cast<int>(s % 6);
    for (int i = first; i < doc.GetItemCount() && i < first + size; ++i)
        if ((s >> (i - first)) % 4 != 0)
            ids.insert(doc.GetItem(i)->GetId());
    return ids;
}

void Apply(COutlinerDoc& doc, const RandomEdit& e)
{
    const int i = Pick(doc, e.a);
    // A reference into the document, so a case reads what it needs from it before its edit: the
    // edit may change or remove this very item.
    const COutlineItem& item = *doc.GetItem(i);
    const int length = static_cast<int>(item.GetText().size());
    // The offset can equal the length, which is the caret position behind the last byte.
    const int offset = length == 0 ? 0 : static_cast<int>(e.b % static_cast<std::uint32_t>(length + 1));
    const std::string word = kWords[e.c % std::size(kWords)];
    switch (e.kind) {
    case 0:
        doc.InsertItemText(i, offset, word, nullptr);
        break;
    case 1:
        // The edit removes a single byte, so it is made only on characters that consist of one.
        // The bytes of a longer UTF-8 character are all 0x80 or above, and removing one of them
        // would leave a broken character.
        if (offset > 0 && static_cast<unsigned char>(item.GetText()[static_cast<std::size_t>(offset - 1)]) < 0x80)
            doc.DeleteItemText(i, offset - 1, 1, nullptr);
        break;
    case 2:
        if (offset < length && static_cast<unsigned char>(item.GetText()[static_cast<std::size_t>(offset)]) < 0x80)
            doc.DeleteItemText(i, offset, 1, nullptr);
        break;
    case 3:
        doc.ReplaceItemText(i, 0, std::min(length, static_cast<int>(e.d % 4)), word, nullptr);
        break;
    case 4:
        // The index plus the branch size is the place behind the item's last descendant, so the
        // new item becomes its next sibling and does not come between it and its children.
        doc.InsertNewItemAndUpdate(i + doc.GetOutline().items.GetBranchSize(i), "", Level(doc, i), nullptr);
        break;
    case 5:
        doc.InsertNewItemAndUpdate(i + 1, "", Level(doc, i) + 1, nullptr);
        break;
    case 6: {
        int caret = offset;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them puts the
        // caret in front of the whole character, so the split does not cut it in two.
        while (caret > 0 && caret < length && (static_cast<unsigned char>(item.GetText()[static_cast<std::size_t>(caret)]) & 0xC0) == 0x80)
            --caret;
        doc.SetCurrentItem(i, caret, nullptr);
        doc.SplitItem(nullptr);
        break;
    }
    case 7:
        if (doc.CanIndentItem(i))
            doc.IndentItem(i, e.b % 2 == 0, 1);
        break;
    case 8:
        if (Level(doc, i) > 0)
            doc.OutdentItem(i, true, 1);
        break;
    case 9: {
        const int previous = doc.GetOutline().items.FindPrevSibling(i, false);
        if (previous != -1)
            doc.MoveItem(i, previous, -1);
        break;
    }
    case 10: {
        const int next = doc.GetOutline().items.FindNextSibling(i, false);
        // The target is counted with the moved branch still in place. For item 1 with its next
        // sibling at 3 and a sibling branch of two items it is 5, just behind that branch.
        if (next != -1)
            doc.MoveItem(i, next + doc.GetOutline().items.GetBranchSize(next), -1);
        break;
    }
    case 11: {
        const int count = doc.GetItemCount();
        const int size = doc.GetOutline().items.GetBranchSize(i);
        const bool toEnd = e.c % 5 == 0;
        const int target = toEnd ? count : static_cast<int>(e.b % static_cast<std::uint32_t>(count + 1));
        // A branch cannot be dropped inside itself. Dropping it on its own start or right behind
        // its end is let through: it stays in place but may change its level.
        if (target > i && target < i + size)
            break;
        const auto outside = [&](int k) { return k >= i && k < i + size ? -1 : k; };
        // The item before the drop place may belong to the moved branch, which is the case when
        // the target lies right behind it. The item in front of the branch is then the real
        // neighbour. At the top of the outline -1 stays and stands for none.
        int before = outside(target - 1);
        if (before == -1 && target - 1 >= i)
            before = i - 1;
        // Dropped on its own start, the branch is still followed by whatever comes behind it and
        // not by its own head.
        const int follower = target == i ? i + size : target;
        // The depth is that of the branch's last item and not of its deepest one, since only the
        // last item borders the follower.
        const int level = ValidLevel(doc, before, follower, Level(doc, i + size - 1) - Level(doc, i), e.d);
        if (level < 0)
            break;
        // Keeping the level (-1) where that level fits.
        const bool keep = e.c % 3 == 0 && ValidLevel(doc, before, follower, Level(doc, i + size - 1) - Level(doc, i), 0) <= Level(doc, i) &&
                          (before < 0 ? 0 : Level(doc, before) + 1) >= Level(doc, i);
        // The end of the outline is sometimes given as -1 and sometimes as the item count, so both
        // forms are tried.
        doc.MoveItem(i, toEnd ? -1 : target, keep ? -1 : level);
        break;
    }
    case 12:
        doc.DeleteItems(i, e.b % 2 == 0, nullptr);
        break;
    case 13:
        doc.DeleteSelectedBranches(PickSet(doc, e.a, e.b), nullptr);
        break;
    case 14: {
        // The rest of the text comes from one number. With e.d = 6 there are two more lines: line0
        // with no tab, as 6 % 3 is 0, and line1 with one tab, as 6 >> 2 is 1.
        std::string text = word;
        for (std::uint32_t n = 0; n < e.d % 4; ++n)
            text += "\r\n" + std::string((e.d >> (n * 2)) % 3, '\t') + "line" + std::to_string(n);
        doc.PasteText(text, e.b % 2 == 0 ? i : i + doc.GetOutline().items.GetBranchSize(i), Level(doc, i));
        break;
    }
    case 15: {
        const int target = Pick(doc, e.b);
        // The source stays where it is when a branch is copied, so the neighbours are simply the
        // items on both sides of the target, with none of the corrections that a drag needs.
        const int level = ValidLevel(doc, target - 1, target, Level(doc, i + doc.GetOutline().items.GetBranchSize(i) - 1) - Level(doc, i), e.c);
        if (level >= 0)
            doc.CopyBranchTo(i, target, level);
        break;
    }
    case 16: {
        ItemSortSpec spec;
        spec.firstKey = static_cast<std::uint8_t>(e.b % 12);
        spec.secondKey = static_cast<std::uint8_t>(e.c % 12);
        spec.firstDescending = e.d % 2 == 0;
        spec.sortChildren = e.d % 3 == 0;
        doc.SetCurrentItem(i, 0, nullptr);
        doc.SortItems(spec, e.d % 5 == 0);
        break;
    }
    case 17:
        doc.SetItemPriority(i, static_cast<int>(e.b % 6), nullptr);
        break;
    case 18:
        switch (e.c % 3) {
        case 0:
            doc.SetItemStartDate(i, RandomDate(e.b), nullptr);
            break;
        case 1:
            doc.SetItemDueDate(i, RandomDate(e.b), nullptr);
            break;
        default:
            doc.SetItemCompletedDate(i, RandomDate(e.b), nullptr);
            break;
        }
        break;
    case 19:
        doc.SetItemPercentComplete(i, static_cast<int>(e.b % 5) * 25, nullptr);
        break;
    case 20:
        doc.SetItemTaskType(i, static_cast<int>(e.b % 3), nullptr);
        break;
    case 21: {
        // The note is changed in a copy and handed over whole with the caret behind the change,
        // the way the notes pane reports it. The document has to find out by itself what was typed
        // or deleted.
        std::string note = item.GetNote();
        const int caret = static_cast<int>(e.b % (note.size() + 1));
        if (e.c % 3 == 0 && caret > 0 && static_cast<unsigned char>(note[static_cast<std::size_t>(caret - 1)]) < 0x80) {
            note.erase(static_cast<std::size_t>(caret - 1), 1);
            doc.SetItemNotes(i, note, caret - 1, nullptr);
        } else {
            note.insert(static_cast<std::size_t>(caret), word);
            doc.SetItemNotes(i, note, caret + static_cast<int>(word.size()), nullptr);
        }
        break;
    }
    case 22:
        doc.SetItemCategory(i, static_cast<int>(e.b % 3), nullptr);
        break;
    case 23:
        doc.AddItemKeywords(i, {e.b % 2 == 0 ? "home" : "errand"}, e.c % 2 == 0, nullptr);
        break;
    case 24:
        doc.SetItemCustom1(i, static_cast<std::int32_t>(e.b % 500), nullptr);
        break;
    case 25:
        doc.DeleteCompletedItems(nullptr);
        break;
    case 26:
        // The target runs from -1 to the item count and the level from -1 to 7, with no check that
        // they fit or that the target lies outside the branch. The document itself has to keep the
        // levels valid.
        doc.MoveItem(i, static_cast<int>(e.b % static_cast<std::uint32_t>(doc.GetItemCount() + 2)) - 1,
                     static_cast<int>(e.c % 9) - 1);
        break;
    case 27:
        doc.InsertNewItemAndUpdate(static_cast<int>(e.b % static_cast<std::uint32_t>(doc.GetItemCount() + 2)) - 1, word,
                                   static_cast<int>(e.c % 9) - 1, nullptr);
        break;
    case 28:
        // Asks for one to three levels without asking first whether the item can be indented,
        // unlike the plain indent above.
        doc.IndentItem(i, e.b % 2 == 0, 1 + static_cast<int>(e.c % 3));
        break;
    case 29:
        doc.CopyBranchTo(i, static_cast<int>(e.b % static_cast<std::uint32_t>(doc.GetItemCount() + 1)),
                         static_cast<int>(e.c % 9) - 1);
        break;
    default: {
        // The last kind: one command on several items, which may hold parents and their children
        // together.
        const COutlineItemSet ids = PickSet(doc, e.a, e.b);
        switch (e.c % 4) {
        case 0:
            doc.SetCompletedForItems(ids, e.d % 2 == 0, nullptr);
            break;
        case 1:
            doc.SetDueDateForItems(ids, RandomDate(e.d), nullptr);
            break;
        case 2:
            doc.SetTaskTypeForItems(ids, static_cast<int>(e.d % 3), nullptr);
            break;
        default:
            doc.SetCompletedDateForItems(ids, RandomDate(e.d), nullptr);
            break;
        }
        break;
    }
    }
}

// Runs the session on a fresh outline and undoes it; empty when the outline came back, else the first
// difference.
std::string RunSession(std::uint32_t seed, int items, const std::vector<RandomEdit>& session)
{
    // A fixed "now": completed dates that edits stamp stay comparable however long the run takes.
    const CFixedClockScope clock(COleDateTime(46010.25));
    DocWithViews d;
    Generate(d.doc, seed, items);
    // Taken after the roll-ups were computed, so it is the state a complete undo has to reach.
    const std::string start = Content(d.doc);
    for (const RandomEdit& e : session) {
        Apply(d.doc, e);
        // Checked after every edit and not just at the end, so a failure names the edit that broke
        // the outline. A later edit or the undo could otherwise hide the damage.
        if (!d.doc.GetOutline().items.AreLevelsValid())
            return std::string("the levels are no longer valid after ") + kEditNames[e.kind];
        // Every item stores its own position, and this has to stay equal to its index through
        // inserts, moves, sorts and deletes.
        for (int i = 0; i < d.doc.GetItemCount(); ++i)
            if (d.doc.GetItem(i)->GetPosition() != i)
                return "position of item " + std::to_string(i) + " is " + std::to_string(d.doc.GetItem(i)->GetPosition());
    }
    // Edits may have merged into one step or recorded none, so the loop runs until the stack is
    // empty and does not count the edits.
    for (int step = 1; d.doc.CanUndo(); ++step) {
        d.doc.Undo();
        if (!d.doc.GetOutline().items.AreLevelsValid())
            return "the levels are no longer valid after undo step " + std::to_string(step);
    }
    return Diff(start, Content(d.doc));
}

// Drops edits one at a time while the session still fails.
std::vector<RandomEdit> Shrink(std::uint32_t seed, int items, std::vector<RandomEdit> session)
{
    // Every success starts again at the first edit, because an edit that was needed before may be
    // dispensable now. The loop ends after a full pass without a success, so each edit left is one
    // the failure cannot do without.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (std::size_t k = 0; k < session.size(); ++k) {
            std::vector<RandomEdit> shorter = session;
            shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(k));
            // The outline is generated anew from the same seed each time, so the outcome depends
            // on the edits alone. Any failure counts, even if its message differs from the one of
            // the full session.
            if (!RunSession(seed, items, shorter).empty()) {
                session = std::move(shorter);
                dropped = true;
                break;
            }
        }
    }
    return session;
}

TEST(UndoRandomSessions, UndoingEverySessionGivesBackTheOutline)
{
    // A fixed start keeps CI repeatable; TARVIK_UNDO_SEED explores other sessions.
    const char* given = std::getenv("TARVIK_UNDO_SEED");
    // Text that is not a number reads as 0, and the seeds then start there. The seeds are
    // consecutive, so the seed in a failure message can be given as the start to make that session
    // the first one.
    const std::uint32_t firstSeed = given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : 2126u;
    constexpr int kSessions = 250;
    constexpr int kItems = 200;
    for (int s = 0; s < kSessions; ++s) {
        const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(s);
        std::mt19937 rng(seed);
        // A session has 20 to 49 edits.
        std::vector<RandomEdit> session(20 + rng() % 30);
        // A braced list is evaluated from left to right, so the five numbers are drawn in a fixed
        // order and a seed means the same session with any compiler.
        for (RandomEdit& e : session)
            e = {static_cast<int>(rng() % kEditKinds), static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng()),
             static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng())};
        const std::string failure = RunSession(seed, kItems, session);
        if (failure.empty())
            continue;
        // Shrinking replays the session many times, so it is done only for a session that failed.
        // The failure then ends the test, and the seeds after it are not tried.
        const std::vector<RandomEdit> shortest = Shrink(seed, kItems, session);
        FAIL() << "seed " << seed << ": the outline differs after undo, " << failure << "\nshortest failing session:\n"
               << Describe(shortest) << RunSession(seed, kItems, shortest);
    }
}

// The roll-ups an edit refreshes (only around what it changed) against a recompute of the whole outline.
std::string RollupDifference(const COutlinerDoc& doc)
{
    // The recompute works on a copy, so the document keeps the values its edits left and the
    // session can go on from them.
    COutline full(doc.GetOutline());
    full.RollUpAll();
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const COutlineItem& a = *doc.GetItem(i);
        const COutlineItem& b = *full.GetItem(i);
        // Compares the fields a roll-up can write: the percentage, the three dates and the custom
        // value. On items without children they should agree anyway, so a difference there also
        // points to a stray write.
        if (a.GetPercentComplete() != b.GetPercentComplete() || !COutlineItem::DatesEqual(a.GetStartDate(), b.GetStartDate()) ||
            !COutlineItem::DatesEqual(a.GetDueDate(), b.GetDueDate()) ||
            !COutlineItem::DatesEqual(a.GetCompletedDate(), b.GetCompletedDate()) || a.GetCustom1() != b.GetCustom1())
            return "item " + std::to_string(i) + " (id " + std::to_string(a.GetId()) + ") is not rolled up";
    }
    return {};
}

TEST(UndoRandomSessions, RollupsAfterEveryEditEqualAFullRecompute)
{
    const CFixedClockScope clock(COleDateTime(46010.25));
    const char* given = std::getenv("TARVIK_UNDO_SEED");
    const std::uint32_t firstSeed = given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : 5150u;
    for (int s = 0; s < 60; ++s) {
        const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(s);
        std::mt19937 rng(seed);
        DocWithViews d;
        Generate(d.doc, seed, 200);
        for (int k = 0; k < 40; ++k) {
            // The numbers are drawn before it is decided whether the edit is skipped, so a skipped
            // edit does not shift the random numbers of those after it.
            const RandomEdit e{static_cast<int>(rng() % kEditKinds), static_cast<std::uint32_t>(rng()),
                               static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng()),
                               static_cast<std::uint32_t>(rng())};
            // A parent's own rolled-up fields set directly stay as set until its children change (the
            // grid does not offer them): those edits are left to the leaves here.
            const bool ownRollup = e.kind == 18 || e.kind == 19 || e.kind == 20 || e.kind == 24;
            // Edits on many items are left out as well, since their sets can contain parents. The
            // item tested for children is the one Apply will pick, because both reduce e.a by the
            // same item count.
            if (e.kind == kEditKinds - 1 || (ownRollup && d.doc.GetOutline().items.HasChildren(Pick(d.doc, e.a))))
                continue;
            Apply(d.doc, e);
            // Checked after each edit, while the seed, the step and the kind of edit are known.
            // Nothing is undone here, so the outline keeps drifting away from the generated one
            // and the partial refresh meets ever new shapes.
            const std::string difference = RollupDifference(d.doc);
            ASSERT_EQ(difference, "") << "seed " << seed << ", edit " << k << ": " << kEditNames[e.kind];
        }
    }
}

}  // namespace
