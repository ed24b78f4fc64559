// The search engine of an outline window over a document, with a host that shows hits the way the grid
// and the notes pane do, and scripted answers to the wrap questions.

#include "support/DocTestAccess.h"
#include "ViewTestSupport.h"

#include "ItemFilter.h"
#include "OutlineSearch.h"
#include "OutlinerDoc.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Stands in for the window during a search. The engine asks it for the caret, and ShowHit moves
// the same state those questions read, so a following FindNext goes on from the hit just shown.
// Accepted hits are logged in shown, which the tests compare.
class CFakeSearchHost : public ISearchHost {
public:
    explicit CFakeSearchHost(COutlinerDoc& doc) : doc(doc) {}

    void GetEditPosition(FindPosition& position) override
    {
        // A negative current item means there is none. Cast as it is, it would become a huge
        // unsigned index, so it counts as item 0.
        position.item = static_cast<std::uint32_t>(std::max(doc.GetOutline().currentItem, 0));
        position.inNotes = notesActive;
        position.offset = notesActive ? notesStart : doc.GetOutline().cursor;
    }
    // After a hit in the grid the cursor stands at its end, so a backward search needs the start
    // kept in gridStart. A hit at offset 5 of length 2 leaves the cursor at 7, and this gives 5.
    // In the notes both positions are notesStart.
    void GetSelectionStartPosition(FindPosition& position) override
    {
        GetEditPosition(position);
        if (!notesActive)
            position.offset = gridStart < 0 ? 0 : gridStart;
    }
    // The -1 says that the notes are not active, as distinct from 0, which is an active note with
    // nothing selected.
    int GetNotesSelectionLength() override { return notesActive ? notesLength : -1; }
    bool ShowHit(int item, bool inNotes, int offset, int length) override
    {
        // A refusal must come before anything is changed, so that the log and the caret stay as
        // they were.
        if (unshowable.count(item) != 0)
            return false;
        shown.push_back({item, inNotes, offset, length});
        notesActive = inNotes;
        // In the grid the caret goes behind the hit: offset 4 and length 6 give cursor 10 and
        // gridStart 4. For a hit in a note the grid's cursor is put at 0, and the position is kept
        // in notesStart and notesLength.
        doc.SetCurrentItem(item, inNotes ? 0 : offset + length, nullptr);
        notesStart = offset;
        notesLength = length;
        gridStart = inNotes ? -1 : offset;
        return true;
    }
    void ReplaceSelection(const std::string& found, const std::string& replacement) override
    {
        const int item = doc.GetOutline().currentItem;
        if (notesActive) {
            // Works on a copy of the note and hands it back through the document, so that the
            // change can be undone. notesStart stays and notesLength becomes the replacement's
            // length, which makes the new text the selection.
            std::string note = doc.GetItem(item)->GetNote();
            note.replace(static_cast<std::size_t>(notesStart), found.size(), replacement);
            doc.SetItemNotes(item, note, notesStart + static_cast<int>(replacement.size()), nullptr);
            notesLength = static_cast<int>(replacement.size());
        } else {
            // The cursor stands at the end of the found text, so its start is reckoned back from
            // there. In "banana" a hit on the first a has cursor 2 and start 1; with "aa" put in,
            // the cursor goes to 3, behind both letters. If the document refuses the change, the
            // caret is not moved here.
            const int start = doc.GetOutline().cursor - static_cast<int>(found.size());
            if (doc.ReplaceItemText(item, start, static_cast<int>(found.size()), replacement, nullptr))
                doc.SetCurrentItem(item, start + static_cast<int>(replacement.size()), nullptr);
        }
    }
    void BeginReplaceAll() override
    {
        // Keeps the user's place for EndReplaceAll, then starts at the first item in reach.
        // Without a zoom zoomItem is -1, which gives item 0; zoomed on item 1 the run starts at
        // item 2, below the root.
        saved = {doc.GetOutline().currentItem, doc.GetOutline().cursor};
        notesActive = false;
        doc.SetCurrentItem(doc.GetOutline().zoomItem + 1, 0, nullptr);
    }
    void EndReplaceAll() override { doc.SetCurrentItem(saved.first, saved.second, nullptr); }

    COutlinerDoc& doc;
    bool notesActive = false;
    int notesStart = 0;
    int notesLength = 0;
    int gridStart = -1;
    std::set<int> unshowable;
    std::vector<COutlineSearch::Hit> shown;
    std::pair<int, int> saved;
};

class OutlineSearchTest : public ::testing::Test {
protected:
    // Writes the outline's state directly and puts the caret at the start of item 0. A note
    // belongs to the item with the same index, so there may be fewer notes than lines but not
    // more.
    void Fill(std::initializer_list<const char*> lines, std::vector<std::string> notes = {})
    {
        FillOutline(DocState::Outline(doc), lines);
        for (std::size_t i = 0; i < notes.size(); ++i)
            doc.GetItem(static_cast<int>(i))->SetNote(notes[i]);
        DocState::Outline(doc).currentItem = 0;
        DocState::Outline(doc).cursor = 0;
    }
    // Gives a default Hit when nothing has been shown, so a failed search makes a comparison fail
    // instead of reading an empty vector.
    COutlineSearch::Hit Last() const { return host.shown.empty() ? COutlineSearch::Hit{} : host.shown.back(); }

    // The order matters: members are built from top to bottom and destroyed in reverse. The host
    // and the engine are given doc, and the prompt scope is given the script, so what they use has
    // to come first.
    COutlinerDoc doc;
    CFakeSearchHost host{doc};
    COutlineSearch search{doc, host};
    CPromptScript prompt;
    CPromptScope promptScope{prompt};
};

TEST(TextMatcher, CaseFoldingAndCharacterBoundaries)
{
    // Offsets and lengths are in UTF-8 bytes. In "Ünïcode ÉTÉ été" the letters Ü and ï take two
    // bytes each, which puts É at 10 and the last word at 16. The length found can differ from the
    // pattern's: one byte of "k" matches the three of the Kelvin sign, so the matcher has to
    // return it.
    const struct {
        const char* text;
        const char* pattern;
        bool matchCase;
        std::size_t from;
        std::size_t at;
        std::size_t length;
    } cases[] = {
        {"Hello World", "world", false, 0, 6, 5},
        {"Hello World", "world", true, 0, CTextMatcher::npos, 0},
        {"Ünïcode ÉTÉ été", "été", false, 0, 10, 5},
        {"Ünïcode ÉTÉ été", "été", true, 0, 16, 5},
        {"Ünïcode ÉTÉ été", "été", false, 11, 16, 5},  // from inside a character: the next one
        {"a\xC3\xA9", "\xA9", true, 0, CTextMatcher::npos, 0},  // never half a character
        {"Kelvin \u212A", "k", false, 1, 7, 3},        // the Kelvin sign folds to k
        {"xx", "xxx", false, 0, CTextMatcher::npos, 0},
    };
    for (const auto& c : cases) {
        std::size_t length = 0;
        EXPECT_EQ(CTextMatcher(c.pattern, c.matchCase).FindForward(c.text, c.from, length), c.at) << c.text << " / " << c.pattern;
        if (c.at != CTextMatcher::npos) {
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
    std::size_t length = 0;
    // The position limits where a hit may start, not where it ends: from 2 the hit at 1 is found
    // although it reaches to 3.
    EXPECT_EQ(CTextMatcher("an", false).FindBackward("banana", 5, length), 3u);
    EXPECT_EQ(CTextMatcher("an", false).FindBackward("banana", 2, length), 1u);
    EXPECT_EQ(CTextMatcher("an", false).FindBackward("banana", 0, length), CTextMatcher::npos);
}

TEST_F(OutlineSearchTest, ForwardWrapsOnYesAndReportsWhenNothingIsFound)
{
    Fill({"alpha", "beta", "gamma"}, {"", "beta's note", ""});
    DocState::Outline(doc).currentItem = 2;
    prompt.answers = {PromptAnswer::yes};
    // The flags after the pattern are: match case, search the notes, go forward, ask before
    // wrapping. The search starts in gamma, meets the bottom, and after the scripted Yes finds
    // alpha from the top.
    EXPECT_TRUE(search.FindFirst("ALPHA", false, true, true, true));
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{59395});
    EXPECT_EQ(prompt.texts[0], "Bottom of outline reached searching for 'ALPHA'. Continue search from top?");
    EXPECT_EQ(Last(), (COutlineSearch::Hit{0, false, 0, 5}));

    prompt.answers = {PromptAnswer::yes};
    EXPECT_FALSE(search.FindFirst("nowhere", false, true, true, true));
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{59395, 59395, 59394}));
    EXPECT_EQ(prompt.texts.back(), "Unable to find 'nowhere'.");

    prompt.answers = {PromptAnswer::no};
    // The caret still stands behind alpha, since the failed search moved nothing. A No ends the
    // search without the message that nothing was found, so only one more prompt is counted.
    EXPECT_FALSE(search.FindFirst("alpha", false, true, true, true));  // after the last hit: to the end
    EXPECT_FALSE(search.searchActive);
    EXPECT_FALSE(search.FindFirst("alpha", false, true, true, false));  // no question when not asking
    EXPECT_EQ(prompt.asked.size(), 4u);
}

TEST_F(OutlineSearchTest, NotesAreSearchedAfterTheirTextAndOnlyWhenAsked)
{
    Fill({"one", "two needle", "three"}, {"a needle in one's note", "", ""});
    // Item 0 has no hit in its text, so its note comes next, and only then the text of item 1.
    EXPECT_TRUE(search.FindFirst("needle", false, true, true, false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{0, true, 2, 6}));
    EXPECT_TRUE(search.FindNext(false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{1, false, 4, 6}));
    EXPECT_FALSE(search.FindNext(false));

    host.notesActive = false;
    doc.SetCurrentItem(0, 0, nullptr);
    EXPECT_TRUE(search.FindFirst("needle", false, false, true, false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{1, false, 4, 6}));
}

TEST_F(OutlineSearchTest, BackwardAfterAHitFindsTheOneBefore)
{
    Fill({"x ab ab", "ab"});
    doc.SetCurrentItem(1, 2, nullptr);
    // The search goes backward from the end of item 1. Item 0 is then entered from its end, which
    // gives the hit at 5 before the one at 2.
    EXPECT_TRUE(search.FindFirst("ab", false, false, false, false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{1, false, 0, 2}));
    EXPECT_TRUE(search.FindNext(false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{0, false, 5, 2}));
    EXPECT_TRUE(search.FindNext(false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{0, false, 2, 2}));
    prompt.answers = {PromptAnswer::yes};
    EXPECT_TRUE(search.FindNext(true));  // from the top, on from the bottom
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{59396});
    EXPECT_EQ(Last(), (COutlineSearch::Hit{1, false, 0, 2}));
}

TEST_F(OutlineSearchTest, ZoomedBranchAndUnshowableItemsAreNeverHits)
{
    Fill({"match", "branch", "\tmatch here", "\tnone", "match after"});
    DocState::Outline(doc).zoomItem = 1;
    doc.SetCurrentItem(3, 0, nullptr);
    // One Yes for each search. The first starts below the only match in the branch and has to wrap
    // to reach item 2; items 0 and 4 match too but lie outside the branch.
    prompt.answers = {PromptAnswer::yes, PromptAnswer::yes};
    EXPECT_TRUE(search.FindFirst("match", false, true, true, true));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{2, false, 0, 5}));
    host.unshowable = {2};
    host.shown.clear();
    // The host now refuses item 2, so the search wraps, finds nothing it can show and ends with
    // the message.
    EXPECT_FALSE(search.FindFirst("match", false, true, true, true));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(prompt.asked.back(), 59394u);
}

TEST_F(OutlineSearchTest, AnItemHiddenByTheFilterIsNeverAHit)
{
    Fill({"keep one", "drop word", "keep word"}, {"", "word", ""});
    CItemFilter onlyKeep;
    onlyKeep.name = "Keep";
    onlyKeep.SetText("keep");
    DocState::Outline(doc).filters.AddFilter(onlyKeep);
    DocState::Outline(doc).activeFilter = 0;
    // Item 1 has the word in its text and its note, but the filter hides it, so the first hit is
    // in item 2.
    EXPECT_TRUE(search.FindFirst("word", false, true, true, false));
    EXPECT_EQ(Last(), (COutlineSearch::Hit{2, false, 5, 4}));
    EXPECT_FALSE(search.FindNext(false));
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(OutlineSearchTest, ReplaceAllGoesOnAfterEachReplacementAndUndoesInOneStep)
{
    Fill({"banana", "no hit", "a"}, {"", "alfalfa", ""});
    const int mark = doc.GetUndoMark();
    // Three hits in banana, three in the note and one in the last item make 7. The search goes on
    // behind each replacement; otherwise the inserted letters would be found again without end.
    EXPECT_EQ(search.ReplaceAll("a", "aa", false, true), 7);
    EXPECT_EQ(doc.GetItem(0)->GetText(), "baanaanaa");
    EXPECT_EQ(doc.GetItem(1)->GetNote(), "aalfaalfaa");
    EXPECT_EQ(doc.GetItem(2)->GetText(), "aa");
    EXPECT_EQ(prompt.texts.back(), "7 occurrence(s) replaced.");
    EXPECT_EQ(doc.GetUndoMark(), mark + 1);
    EXPECT_EQ(doc.GetUndoDescription(0), "Replace All");
    doc.Undo();
    EXPECT_EQ(doc.GetItem(0)->GetText(), "banana");
    EXPECT_EQ(doc.GetItem(1)->GetNote(), "alfalfa");
    EXPECT_EQ(doc.GetItem(2)->GetText(), "a");

    // A run without a hit leaves no undo step behind.
    EXPECT_EQ(search.ReplaceAll("zzz", "y", false, true), 0);
    EXPECT_EQ(prompt.asked.back(), 59394u);
    EXPECT_EQ(doc.GetUndoMark(), mark);
}

TEST_F(OutlineSearchTest, ReplaceAllSkipsARefusedReplacementAndEnds)
{
    const std::string long_(995, 'x');
    Fill({"ab ab", "cd", "ab"});
    doc.GetItem(1)->SetText(long_ + "ab");
    // Item 1 would grow from 997 to 1003 characters, past the limit of 1000. Its hit is passed
    // over and not counted, leaving two in item 0 and one in item 2.
    EXPECT_EQ(search.ReplaceAll("ab", "abcdefgh", true, false), 3);  // the long item refuses
    EXPECT_EQ(doc.GetItem(0)->GetText(), "abcdefgh abcdefgh");
    EXPECT_EQ(doc.GetItem(1)->GetText(), long_ + "ab");
    EXPECT_EQ(doc.GetItem(2)->GetText(), "abcdefgh");
    // With an empty replacement the caret stays at the start of the removed text, so the following
    // x is found at the same offset.
    EXPECT_EQ(search.ReplaceAll("x", "", true, false), 995);
    EXPECT_EQ(doc.GetItem(1)->GetText(), "ab");
}

// The engine's jumps give the hits that stepping one character at a time and comparing would give.
TEST_F(OutlineSearchTest, HitsMatchACharacterByCharacterReference)
{
    // Each run takes new texts. The seed is printed on failure, and putting it in here repeats
    // that run.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Mixes characters of one, two and three bytes, and pairs that differ only in case, so that
    // offsets and folding are both tried.
    const char* pieces[] = {"a", "b", "A", "é", "É", " ", "ab", "€"};
    const auto randomText = [&] {
        std::string text;
        for (int n = random() % 6; n > 0; --n)
            text += pieces[random() % 8];
        return text;
    };
    for (int round = 0; round < 30; ++round) {
        COutlinerDoc d;
        for (int i = 0; i < 6; ++i)
            AddItem(DocState::Outline(d), randomText(), 0);
        for (int i = 0; i < 6; ++i)
            d.GetItem(i)->SetNote(randomText());
        DocState::Outline(d).currentItem = 0;
        CFakeSearchHost h(d);
        COutlineSearch s(d, h);
        // Neither pattern can overlap itself. With one such as "aa" the reference would list
        // overlapping hits that a search going on behind each hit passes over.
        const std::string pattern = random() % 2 ? "ab" : "é";
        const bool matchCase = random() % 2 == 0;
        // The reference: every character position of every text and note in order.
        std::vector<COutlineSearch::Hit> expected;
        const CTextMatcher matcher(pattern, matchCase);
        for (int i = 0; i < 6; ++i)
            for (bool notes : {false, true}) {
                const std::string& t = notes ? d.GetItem(i)->GetNote() : d.GetItem(i)->GetText();
                for (std::size_t at = 0; at < t.size(); ++at) {
                    std::size_t length = 0;
                    // Bytes of the form 10xxxxxx continue a character. é is C3 A9, and A9 & C0
                    // gives 80, so only its first byte is tried as a start.
                    if ((static_cast<unsigned char>(t[at]) & 0xC0) != 0x80 && matcher.MatchAt(t, at, length))
                        expected.push_back({i, notes, static_cast<int>(at), static_cast<int>(length)});
                }
            }
        std::vector<COutlineSearch::Hit> got;
        // Without asking, the search does not wrap, so the loop ends at the bottom of the outline.
        for (bool found = s.FindFirst(pattern, matchCase, true, true, false); found; found = s.FindNext(false))
            got.push_back(h.shown.back());
        // Has to stop the test on a difference, since the loop below reads both lists with one
        // index.
        ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(got[i] == expected[i]) << "seed " << seed << " hit " << i;
    }
}

}  // namespace
