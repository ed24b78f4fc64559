// The spell checker over hunspell: the installed en_US dictionary and a tiny test pair, the custom
// dictionary, auto-correction, the dictionary entries it refuses, and checking editors.

#include "ViewTestSupport.h"

#include "../model/ScratchFolder.h"
#include "EditTextMap.h"
#include "Profile.h"
#include "RegistryStore.h"
#include "SpellChecker.h"
#include "WordBreaks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Exercises the checker through its public calls and compares results, files in a scratch folder,
// profile values and recorded prompts. Most tests write their settings or files first, call Start,
// and then act on the fixture's checker. Where persistence matters, a second checker is
// initialised on the same folder and profile, so that what it knows must have been stored. The
// last tests cover text mapping and category order without a checker. This path has no extension,
// because entries are tried bare, with .dic and with .aff.
const std::string kTiny = std::string(TARVIK_TEST_DATA_DIR) + "/spelling/tiny";

class SpellCheckerFixture : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // A checker over the given dictionary entries (empty: the profile's defaults).
    void Start(const std::string& openDictionaries = {})
    {
        // The entry has to be in the profile before Initialize runs, which builds the dictionaries
        // from it.
        if (!openDictionaries.empty())
            WriteProfileString("SpellChecker", "OpenDictionaries", openDictionaries);
        // Keeps the custom dictionary and the auto-correction file inside the scratch folder, so
        // tests neither read nor change a user's own files.
        checker.SetDataFolder(scratch.Path());
        ASSERT_EQ(checker.Initialize(), 0);
    }

    // Members are destroyed in reverse order: the checker goes first, while the prompt script,
    // folder and store it may use still exist. Each scope likewise ends before the object it was
    // given.
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CScratchFolder scratch;
    CPromptScript prompt;
    CPromptScope promptScope{prompt};
    CSpellChecker checker;
};

// Empty entries at the front or in the middle are kept, but a single separator at the end adds
// none, and an empty text gives no entries at all. Joining puts separators between entries only.
TEST(SpellLists, SplitAndJoin)
{
    const struct {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a|b", {"a", "b"}},
        {"a||b", {"a", "", "b"}},
        {"a|", {"a"}},
        {"|a", {"", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSpellChecker::SplitList(c.text), c.entries) << c.text;
    EXPECT_EQ(CSpellChecker::JoinList({"/x/a.dic", "/y/b.dic"}), "/x/a.dic|/y/b.dic");
}

// Starts are byte offsets, not characters: "über" takes 5 bytes and the space one more, so
// "straße" starts at 6. Blanks after a word are skipped together with it, while a run of line
// breaks is a stop of its own: "x\r\n\r\n" gives 1, not 0.
TEST(WordRules, PreviousWordStartTable)
{
    const struct {
        const char* text;
        std::size_t start;
    } cases[] = {
        {"one two", 4},        {"one two  ", 4},     {"a.b", 2},      {"ab.", 0},
        {"x\r\n\r\n", 1},      {"   ", 0},           {"", 0},         {"über straße", 6},
        {"naïve", 0},          {"a €", 2},           {"日本語", 0},   {"x 日本語", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviousWordStart(c.text, std::strlen(c.text)), c.start) << c.text;
}

// An apostrophe inside a word belongs to it, whereas the hyphen and the dash separate words. Start
// and length count bytes, as the substr call relies on.
TEST(WordRules, WordsKeepCharactersWhole)
{
    const std::string text = "It's naïve — über-cool 42";
    std::vector<std::string> words;
    for (const CTextWord& w : SplitTextWords(text))
        words.push_back(text.substr(w.start, w.length));
    EXPECT_EQ(words, (std::vector<std::string>{"It's", "naïve", "über", "cool", "42"}));
}

TEST_F(SpellCheckerFixture, InstalledUsDictionaryChecksAndSuggests)
{
    Start();  // the default entry "SpellUS.lex"
    ASSERT_TRUE(checker.HasDictionaries()) << (checker.GetSkippedDictionaries().empty() ? "" : checker.GetSkippedDictionaries()[0]);
    int count = 0;
    std::vector<std::string> words;
    // True means that something was found. The count covers all words looked at, including the
    // correct ones and the one-letter "a", hence 6 with only two reported.
    EXPECT_TRUE(checker.CheckText("This is a tset of speling", count, &words));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(words, (std::vector<std::string>{"tset", "speling"}));
    EXPECT_FALSE(checker.CheckText("x", count, &words));  // one letter is never checked
    EXPECT_EQ(count, 0);
    // Capitals, words with digits and web addresses are passed over, so "exampel" inside the
    // address is not reported. The word list may be null when only the result matters.
    EXPECT_FALSE(checker.CheckText("NASA and R2D2 at http://exampel.com/foo", count, nullptr));

    std::vector<std::string> suggestions;
    // Only the presence of "test" is checked, since the number and order of suggestions depend on
    // the installed dictionary.
    checker.GetSuggestions("tset", suggestions);
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "test"), suggestions.end());
}

// The position goes in as any offset inside a word and comes back as the word's start; with
// nothing found it stays as it was and the word is empty. Offset 12 must give the "teh" at 11, not
// the same letters inside "xteh" at 7, and offset 22 the last one at 21. Offset 10 is the space
// right behind "xteh" and belongs to no word.
TEST_F(SpellCheckerFixture, MisspelledWordUnderPositionIsAWholeWord)
{
    // The lookup answers only while checking as you type is on, as the next test shows.
    WriteProfileInt("SpellChecker", "CheckWhileTyping", 1);
    Start(kTiny + ".dic");
    const std::string text = "hello xteh teh world teh";
    const struct {
        int position;
        bool found;
        int start;
        const char* word;
    } cases[] = {
        {1, false, 1, ""}, {7, true, 6, "xteh"}, {12, true, 11, "teh"}, {22, true, 21, "teh"}, {10, false, 10, ""},
    };
    for (const auto& c : cases) {
        int position = c.position;
        std::string word;
        EXPECT_EQ(checker.FindMisspelledWordAt(text, position, word), c.found) << c.position;
        EXPECT_EQ(position, c.start) << c.position;
        EXPECT_EQ(word, c.word) << c.position;
    }
}

TEST_F(SpellCheckerFixture, NoCheckingAsYouTypeFindsNothingUnderThePointer)
{
    // Both settings are cleared, so that neither as-you-type feature is active; the lookup then
    // finds nothing even for a word the dictionary lacks.
    WriteProfileInt("SpellChecker", "CheckWhileTyping", 0);
    WriteProfileInt("SpellChecker", "CorrectAsYouType", 0);
    Start(kTiny + ".dic");
    int position = 1;
    std::string word;
    EXPECT_FALSE(checker.IsCheckingAsYouType());
    EXPECT_FALSE(checker.FindMisspelledWordAt("teh", position, word));
}

TEST_F(SpellCheckerFixture, CustomDictionaryRoundTripAndRefusedWords)
{
    Start(kTiny + ".aff");
    EXPECT_FALSE(checker.IsWordCorrect("frobnik"));
    EXPECT_TRUE(checker.AddWord("frobnik"));
    EXPECT_TRUE(checker.IsWordCorrect("frobnik"));
    EXPECT_EQ(CScratchFolder::Read(scratch.File("Tarvik.dic")), "frobnik\n");
    // The file holds one word per line, so a break inside a word would split it when read back.
    // Blanks, tabs and empty words are refused as well, and each refusal asks one prompt, which
    // makes the five counted below.
    for (const char* bad : {"two words", "line\nbreak", "tab\tbed", "", "cr\rword"}) {
        EXPECT_FALSE(checker.AddWord(bad)) << bad;
        EXPECT_FALSE(checker.IsWordCorrect(std::string(bad) + "x"));
    }
    EXPECT_EQ(CScratchFolder::Read(scratch.File("Tarvik.dic")), "frobnik\n");
    EXPECT_EQ(prompt.asked.size(), 5u);

    // This checker shares only the folder and the profile with the first, so it can know "frobnik"
    // only from the file, and "colour" shows that the stored dictionary entry was loaded too.
    CSpellChecker again;
    again.SetDataFolder(scratch.Path());
    again.Initialize();
    EXPECT_TRUE(again.IsWordCorrect("frobnik"));
    EXPECT_TRUE(again.IsWordCorrect("colour"));
}

TEST_F(SpellCheckerFixture, WordsAddedToAFileOutsideTheCustomListAreKnownAfterARestart)
{
    // The file words go to: a new one, and an existing one with a word of its own; neither is listed.
    CScratchFolder::Write(scratch.File("mine.dic"), "quorble\n");
    for (const std::string& addTo : {scratch.File("new.dic"), scratch.File("mine.dic")}) {
        Start(kTiny + ".aff");
        // The third argument is the file that receives new words. It is deliberately absent from
        // the custom list in the second argument, so it has to be read at start in its own right.
        checker.StoreDictionaries({kTiny + ".aff"}, {scratch.File("Tarvik.dic")}, addTo);
        EXPECT_TRUE(checker.AddWord("frobnik")) << addTo;
        // Closes this round's checker, so that Start can initialise the same object again for the
        // next file.
        checker.Destroy();

        CSpellChecker again;
        again.SetDataFolder(scratch.Path());
        again.Initialize();
        EXPECT_TRUE(again.IsWordCorrect("frobnik")) << addTo;
        // Storing the options again (OK in the spelling options) reads the lists anew.
        again.StoreDictionaries(again.GetOpenDictionaries(), again.GetOpenCustom(), again.GetActiveCustom());
        EXPECT_TRUE(again.IsWordCorrect("frobnik")) << addTo;
    }
    CSpellChecker last;
    last.SetDataFolder(scratch.Path());
    last.Initialize();
    EXPECT_TRUE(last.IsWordCorrect("quorble"));
    // In the second round "frobnik" is already in new.dic, but it must still be written to the
    // file now active. The exact contents also show that the old word survived and that reloading
    // appended nothing twice.
    EXPECT_EQ(CScratchFolder::Read(scratch.File("mine.dic")), "quorble\nfrobnik\n");
}

// The word's literal is split after the mark because "f" is a hex digit and would otherwise be
// taken into the \xBF escape.
TEST_F(SpellCheckerFixture, AWordThatBeginsWithAByteOrderMarkIsKnownAfterARestart)
{
    // U+FEFF first: written as the first line of a new or empty file, it must not read back as the mark.
    const std::string word = "\xEF\xBB\xBF" "frobnik";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "empty file" : "new file");
        const std::string addTo = scratch.File(existing ? "empty.dic" : "new.dic");
        if (existing) {
            ASSERT_TRUE(CScratchFolder::Write(addTo, ""));
        }
        Start(kTiny + ".aff");
        checker.StoreDictionaries({kTiny + ".aff"}, {}, addTo);
        ASSERT_TRUE(checker.AddWord(word));
        // A second word lands on a later line, where the leading bytes play no part, and shows
        // that the rest of the file still reads normally.
        EXPECT_TRUE(checker.AddWord("quorble"));
        checker.Destroy();

        CSpellChecker again;
        again.SetDataFolder(scratch.Path());
        again.Initialize();
        EXPECT_TRUE(again.IsWordCorrect(word));
        EXPECT_TRUE(again.IsWordCorrect("quorble"));
        // If reading dropped the first three bytes as a mark, the bare "frobnik" would be known
        // instead of the word that was added.
        EXPECT_FALSE(again.IsWordCorrect("frobnik"));
    }
}

TEST_F(SpellCheckerFixture, UnusableDictionaryEntriesAreSkippedAndReported)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so an
    // entry opened without looking at its file type would hang the test.
    const std::string fifo = scratch.File("fifo");
    ASSERT_EQ(::mkfifo((fifo + ".aff").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((fifo + ".dic").c_str(), 0600), 0);
    // The explicit length of 18 keeps the two zero bytes; without it the string would end at the
    // first of them.
    CScratchFolder::Write(scratch.File("garbage.aff"), std::string("\x01\xFF\xFE garbage \0\0 SFX", 18));
    CScratchFolder::Write(scratch.File("garbage.dic"), "not a count\n\xFF\xFE\n");
    // This affix file has no .dic beside it, so the pair is incomplete.
    CScratchFolder::Write(scratch.File("half.aff"), "SET UTF-8\n");
    // Seven entries, the usable one last: six are reported as skipped, and "hello" is still found
    // because a refused entry does not stop those after it.
    Start(fifo + "|" + scratch.File("garbage.dic") + "|" + scratch.File("half") + "|/dev/zero|relative/x.dic|" +
          scratch.File("missing.dic") + "|" + kTiny);
    EXPECT_TRUE(checker.HasDictionaries());
    EXPECT_EQ(checker.GetSkippedDictionaries().size(), 6u);
    EXPECT_TRUE(checker.IsWordCorrect("hello"));
}

TEST_F(SpellCheckerFixture, AutoCorrectionCountsAsMisspelled)
{
    // An entry is the wrong form, a tab and the replacement. The comment line and the line without
    // a tab are there to show that they do no harm.
    CScratchFolder::Write(scratch.File("TarvikAutoCorrect.txt"), "# comment\nteh\tthe\nno tab here\n");
    Start(kTiny);
    int count = 0;
    std::vector<std::string> words;
    // The result is true although the word list stays empty: text that would merely be
    // auto-corrected also counts as a finding.
    EXPECT_TRUE(checker.CheckText("HEllo world", count, &words));
    EXPECT_TRUE(words.empty());  // only auto-corrected, not misspelled
    // Takes a text with the start and length of a word and returns the replacement, or an empty
    // string for none. "teh" comes from the list, "wORLD" from the capitals rules.
    EXPECT_EQ(checker.AutoCorrectWord("teh", 0, 3), "the");
    EXPECT_EQ(checker.AutoCorrectWord("wORLD", 0, 5), "World");
    EXPECT_EQ(checker.AutoCorrectWord("hello", 0, 5), "");

    CSpellOptions options = checker.GetOptions();
    options.correct2Caps = false;
    // The new list is saved although one of its keys contains a line break; that entry alone is
    // left out, since it would break the one-entry-per-line file.
    EXPECT_TRUE(checker.StoreAutoCorrect(options, {{"adn", "and"}, {"bad\nkey", "x"}}));
    EXPECT_EQ(GetProfileInt("SpellChecker", "Correct2Caps", 1), 0);
    words.clear();
    // With the two-capitals rule off, "HEllo" has no correction any more and moves into the list
    // of misspelled words.
    EXPECT_TRUE(checker.CheckText("HEllo world", count, &words));  // now simply not a word
    EXPECT_EQ(words, std::vector<std::string>{"HEllo"});
    EXPECT_NE(CScratchFolder::Read(scratch.File("TarvikAutoCorrect.txt")).find("adn\tand\n"), std::string::npos);
    EXPECT_EQ(CScratchFolder::Read(scratch.File("TarvikAutoCorrect.txt")).find("bad"), std::string::npos);
}

// Start has not run at first, so the calls meet a checker that is not initialised; they must
// return without touching the text, and prompt 375 is asked three times over the five calls. After
// Start with a missing dictionary the checker is initialised but empty, which gives prompt 376
// instead.
TEST_F(SpellCheckerFixture, WithoutCheckerOrDictionaryNothingHappens)
{
    QPlainTextEdit edit;
    edit.setPlainText("teh");
    int words = 0;
    EXPECT_EQ(checker.CheckTextControl(&edit, words, false), 1);
    EXPECT_FALSE(checker.AddWord("word"));
    checker.IgnoreAll("teh");
    checker.ShowOptions();
    checker.ShowAutoCorrectOptions();
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{375, 375, 375}));

    Start(scratch.File("none.dic"));
    EXPECT_FALSE(checker.HasDictionaries());
    EXPECT_EQ(checker.CheckTextControl(&edit, words, false), 1);
    EXPECT_EQ(prompt.asked.back(), 376u);
    EXPECT_EQ(edit.toPlainText(), "teh");
}

TEST_F(SpellCheckerFixture, InteractiveCheckChangesIgnoresAndCancels)
{
    WriteProfileInt("SpellChecker", "CorrectAsYouType", 0);
    Start(kTiny);
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromUtf8("helo wrld\nhelo naïve wrld zzz"));
    std::vector<std::string> seen;
    // Replaces the dialog with a scripted answer, recording each word asked about. "helo" is
    // changed everywhere, "wrld" one occurrence at a time, and the first other word cancels the
    // check.
    checker.SetDecisionPrompt([&](const CSpellIssue& issue, const std::vector<std::string>&, QPlainTextEdit*) {
        seen.push_back(issue.word);
        if (issue.word == "helo")
            return CSpellDecision{CSpellDecision::changeAll, "hello"};
        if (issue.word == "wrld")
            return CSpellDecision{CSpellDecision::change, "world"};
        return CSpellDecision{CSpellDecision::cancel, ""};
    });
    int words = 0;
    // Cancelling returns 1, but the changes made before it stay in the text. The replacements are
    // longer than the words they replace, so later positions must shift with them, also past the
    // two-byte "ï".
    EXPECT_EQ(checker.CheckTextControl(&edit, words, false), 1);
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("hello world\nhello naïve world zzz"));
    // The second "helo" went by Change All without asking.
    EXPECT_EQ(seen, (std::vector<std::string>{"helo", "wrld", "wrld", "zzz"}));
    EXPECT_EQ(prompt.asked.back(), 373u);

    checker.SetDecisionPrompt([&](const CSpellIssue&, const std::vector<std::string>&, QPlainTextEdit*) {
        return CSpellDecision{CSpellDecision::ignoreAll, ""};
    });
    // The counter is added to, not reset: 10 plus the six words of this text gives 16, while the
    // message names only this check's 6.
    words = 10;
    EXPECT_EQ(checker.CheckTextControl(&edit, words, false), 0);
    EXPECT_EQ(words, 16);
    EXPECT_EQ(prompt.texts.back(), "Spell Check Complete.\n\n6 words checked.");
}

TEST_F(SpellCheckerFixture, TypingAutoCorrectsTheWordBeforeADelimiter)
{
    CScratchFolder::Write(scratch.File("TarvikAutoCorrect.txt"), "teh\tthe\n");
    Start(kTiny);
    QPlainTextEdit edit;
    edit.show();
    checker.LinkTextControl(&edit, false);
    ASSERT_EQ(checker.GetLinkedControl(), &edit);
    // "teh" becomes "the" through the list and then gets a capital as the first word; "tHE" after
    // the full stop becomes "The". The last word has no delimiter yet and is completed by the
    // separate space below.
    QTest::keyClicks(&edit, "teh cat. tHE end");
    // Lets work queued by the key events finish before the text is compared or more keys are
    // typed.
    QApplication::processEvents();
    QTest::keyClicks(&edit, " ");
    QApplication::processEvents();
    EXPECT_EQ(edit.toPlainText().toStdString(), "The cat. The end ");
    checker.UnlinkTextControl();
    // Once unlinked, the same word followed by a space has to stay as typed.
    QTest::keyClicks(&edit, "teh ");
    QApplication::processEvents();
    EXPECT_EQ(edit.toPlainText().toStdString(), "The cat. The end teh ");
}

TEST_F(SpellCheckerFixture, CancelledOptionsDialogStoresNothing)
{
    Start(kTiny);
    // Must be called before the dialog opens: showing it blocks, and the timer fires inside its
    // event loop. The flag is captured by value because the inner function runs after this one has
    // returned.
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Flipping every box makes each option differ from its old value, so anything stored
            // by mistake after a cancel would show.
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                box->setChecked(!box->isChecked());
            ok ? dialog->accept() : dialog->reject();
        });
    };
    answer(false);
    checker.ShowOptions();
    // The default of -1 is no value a check box could store, so getting it back proves that
    // nothing was written.
    EXPECT_EQ(GetProfileInt("SpellChecker", "AlwaysSuggest", -1), -1);
    EXPECT_TRUE(checker.GetOptions().alwaysSuggest);
    answer(false);
    checker.ShowAutoCorrectOptions();
    EXPECT_EQ(GetProfileInt("SpellChecker", "Correct2Caps", -1), -1);

    answer(true);
    checker.ShowOptions();
    // Accepting stores the flipped values: AlwaysSuggest was on and becomes 0, CheckWhileTyping
    // was off and becomes 1. The dictionary entry must come through unchanged, as no box stands
    // for it.
    EXPECT_EQ(GetProfileInt("SpellChecker", "AlwaysSuggest", -1), 0);
    EXPECT_EQ(GetProfileInt("SpellChecker", "CheckWhileTyping", -1), 1);
    EXPECT_EQ(GetProfileString("SpellChecker", "OpenDictionaries", ""), kTiny);
    EXPECT_TRUE(checker.HasDictionaries());
}

TEST(EditTextMapping, LineBreaksAndMultiByteCharacters)
{
    // Positions count UTF-16 units and bytes count UTF-8, with the line break written as CR LF.
    // The bytes start at a 0, € 1, CR 4, LF 5, b 6, emoji 7, c 11 and end at 12; the positions are
    // a 0, € 1, break 2, b 3, emoji 4 and 5, c 6, end 7.
    const CEditTextMap map(QString::fromUtf8("a€\nb😀c"), true);
    EXPECT_EQ(map.Bytes(), "a€\r\nb😀c");
    EXPECT_EQ(map.ToByte(2), 4);      // after the euro sign
    EXPECT_EQ(map.ToByte(3), 6);      // after CR LF
    // A byte inside a character rounds up to the next one. For byte 8 that is position 6, because
    // 5 would split the surrogate pair.
    EXPECT_EQ(map.ToPosition(2), 2);  // inside the euro sign: the character after it
    EXPECT_EQ(map.ToPosition(7), 4);  // the emoji starts at position 4
    EXPECT_EQ(map.ToPosition(8), 6);  // never between the two halves of the pair
    EXPECT_EQ(map.ToPosition(11), 6);
    EXPECT_EQ(map.ToPosition(12), 7);
}

}  // namespace

#include "CategoryList.h"
#include "CategoryMenu.h"

namespace {

// Each name keeps its slot number, which tells apart names equal but for case: slot 4 comes before
// slot 1. The unnamed slot 2 is left out, and "Unfiled" in slot 0 is sorted like the others.
TEST(CategoryMenuOrder, SortedWithoutCaseLaterOfEqualNamesFirst)
{
    CCategoryList categories;
    categories.SetName(0, "Unfiled", true);
    categories.SetName(1, "business", true);
    categories.SetName(2, "", true);
    categories.SetName(3, "Apple", true);
    categories.SetName(4, "Business", true);
    std::vector<std::string> names;
    for (const auto& [name, slot] : SortCategoryNames(categories))
        names.push_back(name + "/" + std::to_string(slot));
    EXPECT_EQ(names, (std::vector<std::string>{"Apple/3", "Business/4", "business/1", "Unfiled/0"}));
}

}  // namespace
