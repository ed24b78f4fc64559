#pragma once
// The program's one spell checker: hunspell dictionaries and a custom word list named in the profile
// section "SpellChecker", the user's auto-correct list, and the operations the editors use: an interactive
// check of an edit control, a silent check of a text, checking as you type in the focused editor (words
// underlined), the misspelled word under a click, suggestions, and the custom dictionary and ignore list.
//
// Files. A main dictionary entry names a hunspell pair (".aff" and ".dic" beside each other; the entry may
// name either file or the common stem); "SpellUS.lex" means the installed en_US pair. Entries are used
// only when both files are readable regular files of a sane size; anything else is skipped and reported
// once. A custom dictionary is a UTF-8 text file of one word per line. The auto-correct list
// "TarvikAutoCorrect.txt" is a UTF-8 text file: one entry per line, the text to replace, a tab, and its
// replacement; lines that start with '#' and lines without a tab are ignored. Both live in the user's data
// folder and are rewritten atomically.
//
// Every operation does nothing (or reports string 375 where the user asked for a check) while there is no
// checker, that is before Initialize and after Destroy.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Hunspell;
class QPlainTextEdit;
class QWidget;

// The eleven options of the profile section "SpellChecker".
struct CSpellOptions {
    bool alwaysSuggest = true;
    bool ignoreUppercase = true;
    bool ignoreNumbers = true;
    bool ignoreAddresses = true;
    bool checkWhileTyping = false;
    bool mainDictsOnly = false;
    bool capSentence = true;
    bool correct2Caps = true;
    bool correctCapsLock = true;
    bool correctAsYouType = true;
    bool autoAddExceptions = true;

    bool operator==(const CSpellOptions&) const = default;
};

// One word the check stops at: its byte range in the text, and the correction auto-correct would make
// (empty when the word is simply not in a dictionary).
struct CSpellIssue {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string word;
    std::string correction;
};

// What the user chose in the check dialog for one word.
struct CSpellDecision {
    enum Action { change, changeAll, ignore, ignoreAll, add, cancel };
    Action action = cancel;
    std::string replacement;  // change and changeAll
};

class CSpellChecker {
public:
    static constexpr int kNoChecker = -1;
    // Files larger than these are not dictionaries.
    static constexpr std::size_t kMaxDictionaryBytes = 64u << 20;
    static constexpr std::size_t kMaxWordListBytes = 16u << 20;
    // Suggestion commands of the context menus run from 3000 to 3030.
    static constexpr std::size_t kMaxMenuSuggestions = 31;
    static constexpr const char* kUsDictionaryName = "SpellUS.lex";
    static constexpr const char* kCustomDictionaryName = "Tarvik.dic";
    static constexpr const char* kAutoCorrectFileName = "TarvikAutoCorrect.txt";

    CSpellChecker();
    virtual ~CSpellChecker();
    CSpellChecker(const CSpellChecker&) = delete;
    CSpellChecker& operator=(const CSpellChecker&) = delete;

    // The user's data folder (the custom dictionary and the auto-correct list live there); set before
    // Initialize.
    void SetDataFolder(const std::string& folder) { dataFolder = folder; }
    const std::string& GetDataFolder() const { return dataFolder; }
    // The folders searched for the installed en_US pair, in order (default: the system's hunspell
    // folders, then "%INSTALLAUXPATH%/hunspell").
    void SetSystemDictionaryFolders(std::vector<std::string> folders) { systemFolders = std::move(folders); }

    // Creates the checker from the profile; 0 when it exists afterwards.
    int Initialize();
    void Destroy();
    bool IsCreated() const { return handle != kNoChecker; }
    int GetHandle() const { return handle; }

    // The dictionary entries that were skipped at Initialize, each with its reason (reported once).
    const std::vector<std::string>& GetSkippedDictionaries() const { return skipped; }

    // ---- checking text, as you type and on request, and the options dialogs ----
    void ShowOptions(QWidget* parent = nullptr);
    void ShowAutoCorrectOptions(QWidget* parent = nullptr);
    void ClearChangeAll();
    void ClearIgnoreAll();
    bool HasDictionaries() const;
    bool IsCheckingAsYouType() const;
    // Checking as you type in the editor (underlines); noPopup turns our own change popup off.
    void LinkTextControl(QPlainTextEdit* edit, bool noPopup);
    void UnlinkTextControl();
    QPlainTextEdit* GetLinkedControl() const { return linked; }
    // The interactive check of an editor, correcting its text in place; 1 when cancelled (or impossible).
    int CheckTextControl(QPlainTextEdit* edit, int& wordCount, bool quiet);
    // The silent check: true when a word is misspelled or would be auto-corrected; the misspelled words
    // (in text order) go to the list when one is given.
    bool CheckText(std::string_view text, int& wordCount, std::vector<std::string>* words);
    // The misspelled word whose range holds position (a byte offset into text): true, with position
    // moved to its start. Only while checking as you type.
    bool FindMisspelledWordAt(std::string_view text, int& position, std::string& word);
    void GetSuggestions(const std::string& word, std::vector<std::string>& list);
    // False (and reported) when the word was refused or could not be written.
    bool AddWord(const std::string& word);
    void IgnoreAll(const std::string& word);

    // ---- settings ----
    const CSpellOptions& GetOptions() const { return options; }
    // Applies options, stores them in the profile ("SpellChecker"); dictionaries are not reopened.
    void StoreOptions(const CSpellOptions& value);
    // Reopens the dictionaries from lists of entries (paths with macros expanded) and stores the lists.
    void StoreDictionaries(const std::vector<std::string>& main, const std::vector<std::string>& custom,
                           const std::string& activeCustom);
    std::vector<std::string> GetOpenDictionaries() const { return openMain; }
    std::vector<std::string> GetOpenCustom() const { return openCustom; }
    const std::string& GetActiveCustom() const { return activeCustom; }
    // The auto-correct list (text -> replacement) and storing it with its options.
    const std::map<std::string, std::string>& GetAutoCorrectList() const { return autoCorrect; }
    bool StoreAutoCorrect(const CSpellOptions& value, const std::map<std::string, std::string>& list);

    // ---- the checking rules (the Qt parts use them) ----
    // The words the check stops at, from byte offset from on; with limit, at most that many.
    std::vector<CSpellIssue> FindIssues(std::string_view text, std::size_t from = 0, std::size_t limit = 0,
                                        int* wordCount = nullptr);
    // The correction auto-correct makes to a word at its place in the text (empty: none).
    std::string AutoCorrectWord(std::string_view text, std::size_t start, std::size_t length) const;
    bool IsWordCorrect(const std::string& word);
    // The replacement chosen with Change All for a word; empty when none.
    std::string GetChangeAll(const std::string& word) const;
    void SetChangeAll(const std::string& word, const std::string& replacement);

    // The dialog of the interactive check (tests replace it): the word, its suggestions, the editor.
    using DecisionPrompt = std::function<CSpellDecision(const CSpellIssue&, const std::vector<std::string>&, QPlainTextEdit*)>;
    void SetDecisionPrompt(DecisionPrompt prompt) { decisionPrompt = std::move(prompt); }

    // ---- list helpers (profile text form) ----
    // Cuts at every '|'; a last empty piece is no entry.
    static std::vector<std::string> SplitList(std::string_view text);
    static std::string JoinList(const std::vector<std::string>& paths);
    // The two files of a dictionary entry; false (with the reason) when it is unusable.
    bool ResolveDictionary(const std::string& entry, std::string& aff, std::string& dic, std::string& reason) const;

private:
    struct Dictionary;
    void OpenDictionaries();
    void LoadCustomDictionaries();
    void LoadAutoCorrect();
    std::string DefaultCustomPath() const;
    // The custom dictionary "Add to Dictionary" writes to.
    std::string AddWordsPath() const;
    std::string AutoCorrectPath() const;
    std::string ToDictionary(const Dictionary& d, const std::string& word) const;
    std::string FromDictionary(const Dictionary& d, const std::string& word) const;
    bool IsSkippedWord(std::string_view text, std::size_t start, std::size_t length) const;
    bool CheckWordUncached(const std::string& word);

    int handle = kNoChecker;
    CSpellOptions options;
    std::string dataFolder;
    std::vector<std::string> systemFolders;
    std::vector<std::unique_ptr<Dictionary>> dictionaries;
    std::vector<std::string> openMain;
    std::vector<std::string> openCustom;
    std::string activeCustom;
    std::set<std::string> customWords;
    std::set<std::string> ignored;
    std::map<std::string, std::string> changeAll;
    std::map<std::string, std::string> autoCorrect;
    std::unordered_map<std::string, bool> cache;
    std::vector<std::string> skipped;
    QPlainTextEdit* linked = nullptr;
    class CSpellLink* link = nullptr;
    DecisionPrompt decisionPrompt;
};

// The program's spell checker (the shell registers its static object; until then a checker that was
// never created answers).
CSpellChecker& GetSpellChecker();
void SetSpellChecker(CSpellChecker* checker);
