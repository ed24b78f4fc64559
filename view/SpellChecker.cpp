/*
 * Spell checking rests on three stores filled from the profile and the data folder: open hunspell
 * objects, the set of custom words, and a map of automatic corrections. FindIssues is the centre:
 * it splits a text into words, drops those the options exempt or the user ignored, then asks
 * AutoCorrectWord for a correction and IsWordCorrect for a verdict. CheckText and
 * FindMisspelledWordAt are built on it. Verdicts are cached, so code that changes dictionaries or
 * custom words must drop the answers it affects. Opening dictionaries comes before loading custom
 * words, because those words are added to the open hunspell objects.
 */
#include "SpellChecker.h"

#include "CodePage.h"
#include "File.h"
#include "PathMacros.h"
#include "Profile.h"
#include "Services.h"
#include "WordBreaks.h"

#include <hunspell.hxx>

#include <algorithm>
#include <cwctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSection = "SpellChecker";

// Not owned: the registered checker must outlive its registration, and registering null brings
// back the fallback in GetSpellChecker.
CSpellChecker* registeredChecker = nullptr;

// The eleven options with their profile keys, in the order the checker takes them.
struct OptionKey {
    // The name under which the option is saved in the profile. Renaming one makes a stored setting
    // fall back to its default, and StoreAutoCorrect spells five of these names out again.
    const char* key;
    bool CSpellOptions::*member;
};
constexpr OptionKey kOptionKeys[] = {
    {"AlwaysSuggest", &CSpellOptions::alwaysSuggest},   {"IgnoreUppercase", &CSpellOptions::ignoreUppercase},
    {"IgnoreNumbers", &CSpellOptions::ignoreNumbers},   {"IgnoreAddresses", &CSpellOptions::ignoreAddresses},
    {"CheckWhileTyping", &CSpellOptions::checkWhileTyping}, {"MainDictsOnly", &CSpellOptions::mainDictsOnly},
    {"CapSentence", &CSpellOptions::capSentence},       {"Correct2Caps", &CSpellOptions::correct2Caps},
    {"CorrectCapsLock", &CSpellOptions::correctCapsLock}, {"CorrectAsYouType", &CSpellOptions::correctAsYouType},
    {"AutoAddExceptions", &CSpellOptions::autoAddExceptions},
};

// A readable regular file of at most maxBytes. Opened without blocking, so a FIFO or a device named in
// the settings never hangs the start.
bool IsUsableFile(const std::string& path, std::size_t maxBytes, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = "cannot be read";
        return false;
    }
    // The type and size are read from the open descriptor, so they describe the file that was
    // opened even if the path is replaced meanwhile. A file of exactly maxBytes passes.
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!ok || !S_ISREG(info.st_mode)) {
        reason = "is not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        reason = "is too large";
        return false;
    }
    return true;
}

// The length test must come first: with a shorter text the unsigned subtraction would wrap and
// substr would throw.
bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Word lists and the auto-correct list are UTF-8 files; the program's strings are ANSI.
std::vector<std::string> ReadLines(const std::string& path)
{
    // A file that is unusable or cannot be read gives the same empty result as an empty file, so
    // callers start with no words and no message.
    std::vector<std::string> lines;
    std::string bytes;
    std::string reason;
    if (!IsUsableFile(path, CSpellChecker::kMaxWordListBytes, reason) || !ReadFileBytes(path, bytes))
        return lines;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    // Empty lines are kept and a final line break adds none: the six bytes "a\r\n\nb\n" give "a"
    // at offset 0, "" at 3 and "b" at 4, then the offset reaches 6 and the loop ends.
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(Utf8ToAnsi(line));
        at = end + 1;
    }
    return lines;
}

// ASCII is decided by range, so the locale cannot change it. Other characters go to the C library,
// whose answer depends on the current locale.
bool IsUpper(char32_t c)
{
    return c < 0x80 ? (c >= 'A' && c <= 'Z') : std::iswupper(static_cast<wint_t>(c)) != 0;
}
bool IsLower(char32_t c)
{
    return c < 0x80 ? (c >= 'a' && c <= 'z') : std::iswlower(static_cast<wint_t>(c)) != 0;
}
bool IsDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

void Report(const std::string& text)
{
    PromptStyle style;
    style.icon = PromptIcon::warning;
    GetPrompt().Ask(0, text, style);
}

}  // namespace

// One open main dictionary. Words must pass through ToDictionary before they reach hunspell and
// its answers through FromDictionary, because its code page may differ from the program's.
struct CSpellChecker::Dictionary {
    std::unique_ptr<Hunspell> hunspell;
    unsigned codePage = CP_UTF8;  // of the dictionary's words
    std::string entry;
};

CSpellChecker& GetSpellChecker()
{
    // Callers get a usable reference even when nothing is registered. This object starts without a
    // handle, so its checking and storing methods return early until someone initializes it.
    static CSpellChecker none;
    return registeredChecker != nullptr ? *registeredChecker : none;
}

void SetSpellChecker(CSpellChecker* checker)
{
    registeredChecker = checker;
}

// The order matters: ResolveDictionary takes the first folder that holds a complete en_US pair.
CSpellChecker::CSpellChecker()
{
    systemFolders = {"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"};
}

CSpellChecker::~CSpellChecker()
{
    Destroy();
}

// ---- lists ----

std::vector<std::string> CSpellChecker::SplitList(std::string_view text)
{
    // Empty pieces between bars are kept: "a||b|" gives "a", "" and "b", while an empty text gives
    // no entries. OpenDictionaries passes over the empty ones.
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t bar = text.find('|', at);
        if (bar == std::string_view::npos) {
            if (at < text.size())
                entries.emplace_back(text.substr(at));
            break;
        }
        entries.emplace_back(text.substr(at, bar - at));
        at = bar + 1;
    }
    return entries;
}

std::string CSpellChecker::JoinList(const std::vector<std::string>& paths)
{
    std::string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Macros are collapsed in a copy, so the caller's list keeps its full paths while the
        // profile gets the macro form that Initialize expands again.
        std::string path = paths[i];
        CollapsePathMacros(path);
        if (i > 0)
            joined += '|';
        joined += path;
    }
    return joined;
}

// ---- start and end ----

std::string CSpellChecker::DefaultCustomPath() const
{
    return dataFolder.empty() ? std::string() : CombinePath(dataFolder, kCustomDictionaryName);
}

std::string CSpellChecker::AddWordsPath() const
{
    // With no active custom dictionary, added words go to the default file. The result is empty
    // only when there is no data folder either, and AddWord then refuses.
    return activeCustom.empty() ? DefaultCustomPath() : activeCustom;
}

std::string CSpellChecker::AutoCorrectPath() const
{
    return dataFolder.empty() ? std::string() : CombinePath(dataFolder, kAutoCorrectFileName);
}

// A second call while the checker exists changes nothing. Options are read first because
// LoadCustomDictionaries depends on mainDictsOnly, and OpenDictionaries must precede
// LoadCustomDictionaries, which adds words to the open hunspell objects. The result is 0 even if
// no dictionary could be opened; HasDictionaries tells that.
int CSpellChecker::Initialize()
{
    if (IsCreated())
        return 0;
    handle = 1;
    for (const OptionKey& option : kOptionKeys) {
        // The default comes from a freshly built CSpellOptions, so the initial values in the
        // struct are the single source of defaults.
        const bool fallback = CSpellOptions{}.*option.member;
        options.*option.member = GetProfileInt(kSection, option.key, fallback ? 1 : 0) != 0;
    }
    LoadAutoCorrect();

    const auto readList = [](const char* key, const std::string& fallback) {
        std::vector<std::string> list = SplitList(GetProfileString(kSection, key, fallback));
        for (std::string& entry : list)
            ExpandPathMacros(entry);
        return list;
    };
    // The folder in this default has no effect on the search: ResolveDictionary recognises the
    // file name alone and looks for en_US in its own folders.
    const std::string installed = "%INSTALLPATH%/" + std::string(kUsDictionaryName);
    openMain = readList("OpenDictionaries", installed);
    // The program's folder is not writable here: the custom dictionary lives in the user's data folder.
    std::string customDefault = DefaultCustomPath();
    CollapsePathMacros(customDefault);
    openCustom = readList("OpenCustom", customDefault);
    activeCustom = GetProfileString(kSection, "ActiveCustom", customDefault);
    ExpandPathMacros(activeCustom);
    OpenDictionaries();
    LoadCustomDictionaries();
    return 0;
}

// The handle is reset last, so the editor is unlinked while the checker still counts as created.
// Calling it again does nothing. Options, path lists and the auto-correct list stay in memory, and
// Initialize reads them anew.
void CSpellChecker::Destroy()
{
    if (!IsCreated())
        return;
    UnlinkTextControl();
    dictionaries.clear();
    customWords.clear();
    ignored.clear();
    changeAll.clear();
    cache.clear();
    handle = kNoChecker;
}

bool CSpellChecker::ResolveDictionary(const std::string& entry, std::string& aff, std::string& dic, std::string& reason) const
{
    // The aff and dic paths may already be filled in when the result is false, so callers may use
    // them only after true. For example "/d/en_GB.dic" is cut to "/d/en_GB", then both
    // "/d/en_GB.aff" and "/d/en_GB.dic" must be usable.
    std::string stem = entry;
    if (GetFileNameOfPath(entry) == kUsDictionaryName) {
        // The closed library's US dictionary: the installed en_US pair.
        std::vector<std::string> folders = systemFolders;
        // Appended last, so the folders set for the system win over the copy beside the program.
        if (!GetInstallAuxPathFolder().empty())
            folders.push_back(CombinePath(GetInstallAuxPathFolder(), "hunspell"));
        for (const std::string& folder : folders) {
            const std::string candidate = CombinePath(folder, "en_US");
            // Why one folder failed is of no interest while others remain; a single message is
            // given once all have been tried.
            std::string ignoredReason;
            if (IsUsableFile(candidate + ".aff", kMaxDictionaryBytes, ignoredReason) &&
                IsUsableFile(candidate + ".dic", kMaxDictionaryBytes, ignoredReason)) {
                aff = candidate + ".aff";
                dic = candidate + ".dic";
                return true;
            }
        }
        reason = "the en_US dictionary is not installed";
        return false;
    }
    if (EndsWith(stem, ".aff") || EndsWith(stem, ".dic"))
        stem.resize(stem.size() - 4);
    // Relative paths are refused because their meaning would change with the working directory. An
    // entry of just ".aff" ends here too, with an empty stem.
    if (stem.empty() || stem.front() != '/') {
        reason = "is not an absolute path";
        return false;
    }
    aff = stem + ".aff";
    dic = stem + ".dic";
    if (!IsUsableFile(aff, kMaxDictionaryBytes, reason)) {
        reason = aff + " " + reason;
        return false;
    }
    if (!IsUsableFile(dic, kMaxDictionaryBytes, reason)) {
        reason = dic + " " + reason;
        return false;
    }
    return true;
}

// Rebuilds the hunspell objects from openMain, in its order, which later decides the order of
// suggestions. The new objects know no custom words, so LoadCustomDictionaries has to follow. One
// bad entry is noted in the skipped list and does not stop the others.
void CSpellChecker::OpenDictionaries()
{
    dictionaries.clear();
    cache.clear();
    skipped.clear();
    for (const std::string& entry : openMain) {
        if (entry.empty())
            continue;
        std::string aff;
        std::string dic;
        std::string reason;
        if (!ResolveDictionary(entry, aff, dic, reason)) {
            skipped.push_back(entry + ": " + reason);
            continue;
        }
        auto d = std::make_unique<Dictionary>();
        d->entry = entry;
        d->hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
        const unsigned codePage = CodePageFromEncodingName(d->hunspell->get_dict_encoding());
        // An encoding name that maps to no code page is treated as UTF-8.
        d->codePage = codePage == 0 ? CP_UTF8 : codePage;
        // A file hunspell could not make sense of knows no word at all: it is no dictionary.
        if (!d->hunspell->spell(std::string("the")) && !d->hunspell->spell(std::string("a"))) {
            // A dictionary of another language may know neither probe word, so it is still
            // accepted if it can suggest anything for "the".
            std::vector<std::string> probe = d->hunspell->suggest("the");
            if (probe.empty()) {
                skipped.push_back(entry + ": is not a dictionary");
                continue;
            }
        }
        dictionaries.push_back(std::move(d));
    }
}

void CSpellChecker::LoadCustomDictionaries()
{
    customWords.clear();
    cache.clear();
    std::vector<std::string> files;
    for (std::string path : openCustom) {
        // A custom dictionary in the program's folder is kept in the data folder instead.
        const std::string install = GetInstallPathFolder();
        // The path is a copy, so openCustom keeps what the profile named. With the program in
        // "/app" and the data in "/data", "/app/My.dic" is read from "/data/My.dic".
        if (!install.empty() && GetFolderOfFile(path) == install && !dataFolder.empty())
            path = CombinePath(dataFolder, GetFileNameOfPath(path));
        files.push_back(path);
    }
    if (!activeCustom.empty()) {
        const std::string install = GetInstallPathFolder();
        // Here the member itself is changed, because AddWordsPath returns it and AddWord must
        // write to the same file that is read below.
        if (!install.empty() && GetFolderOfFile(activeCustom) == install && !dataFolder.empty())
            activeCustom = CombinePath(dataFolder, GetFileNameOfPath(activeCustom));
    }
    // The file words are added to is read too, listed or not: a word the user added stays known.
    const std::string addTo = AddWordsPath();
    if (!addTo.empty() && std::find(files.begin(), files.end(), addTo) == files.end())
        files.push_back(addTo);
    for (const std::string& path : files)
        for (const std::string& word : ReadLines(path))
            if (!word.empty())
                customWords.insert(word);
    // Words given to hunspell can also turn up as suggestions. With mainDictsOnly they are held
    // back from it, yet still count as correct, because CheckWordUncached looks in customWords
    // first.
    if (!options.mainDictsOnly)
        for (const auto& d : dictionaries)
            for (const std::string& word : customWords)
                d->hunspell->add(ToDictionary(*d, word));
}

void CSpellChecker::LoadAutoCorrect()
{
    autoCorrect.clear();
    const std::string path = AutoCorrectPath();
    if (path.empty())
        return;
    for (const std::string& line : ReadLines(path)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The first tab separates the two sides: "teh\tthe" has it at 3, giving "teh" and "the". A
        // line starting with a tab has nothing to replace and is passed over. If a text occurs
        // twice, the later line wins.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            continue;
        autoCorrect[line.substr(0, tab)] = line.substr(tab + 1);
    }
}

// ---- settings ----

void CSpellChecker::StoreOptions(const CSpellOptions& value)
{
    if (!IsCreated())
        return;
    // Compared before options is overwritten. Custom words may already sit inside the hunspell
    // objects, so a change of mainDictsOnly needs fresh objects, with the words then added or left
    // out.
    const bool suggestionsChanged = value.mainDictsOnly != options.mainDictsOnly;
    options = value;
    for (const OptionKey& option : kOptionKeys)
        WriteProfileInt(kSection, option.key, (options.*option.member) ? 1 : 0);
    cache.clear();
    if (suggestionsChanged) {
        OpenDictionaries();
        LoadCustomDictionaries();
    }
}

void CSpellChecker::StoreDictionaries(const std::vector<std::string>& main, const std::vector<std::string>& custom,
                                      const std::string& active)
{
    if (!IsCreated())
        return;
    openMain = main;
    openCustom = custom;
    activeCustom = active;
    // The profile is written before LoadCustomDictionaries can move activeCustom to the data
    // folder, so it keeps the path as given and the same move is made at the next start.
    WriteProfileString(kSection, "OpenDictionaries", JoinList(openMain));
    WriteProfileString(kSection, "OpenCustom", JoinList(openCustom));
    // Every dictionary the options know is an open one here.
    WriteProfileString(kSection, "Dictionaries", JoinList(openMain));
    WriteProfileString(kSection, "CustomDictionaries", JoinList(openCustom));
    std::string collapsed = activeCustom;
    CollapsePathMacros(collapsed);
    WriteProfileString(kSection, "ActiveCustom", collapsed);
    OpenDictionaries();
    LoadCustomDictionaries();
}

bool CSpellChecker::StoreAutoCorrect(const CSpellOptions& value, const std::map<std::string, std::string>& list)
{
    if (!IsCreated())
        return false;
    // Just the five auto-correct options are taken from value; the other six keep their current
    // settings, whatever value holds for them.
    options.correct2Caps = value.correct2Caps;
    options.correctCapsLock = value.correctCapsLock;
    options.capSentence = value.capSentence;
    options.correctAsYouType = value.correctAsYouType;
    options.autoAddExceptions = value.autoAddExceptions;
    WriteProfileInt(kSection, "Correct2Caps", options.correct2Caps);
    WriteProfileInt(kSection, "CorrectCapsLock", options.correctCapsLock);
    WriteProfileInt(kSection, "CapSentence", options.capSentence);
    WriteProfileInt(kSection, "CorrectAsYouType", options.correctAsYouType);
    WriteProfileInt(kSection, "AutoAddExceptions", options.autoAddExceptions);
    // The new list takes effect in memory before the file is written. When saving fails, the
    // result is false but the new options and list stay in use for this session.
    autoCorrect.clear();
    std::string bytes = "# Tarvik auto-correct list: the text to replace, a tab, the replacement.\n";
    for (const auto& [from, to] : list) {
        // One entry per line: text with a line break or a tab cannot be an entry.
        if (from.empty() || from.find_first_of("\t\r\n") != std::string::npos || to.find_first_of("\t\r\n") != std::string::npos)
            continue;
        autoCorrect[from] = to;
        bytes += AnsiToUtf8(from) + '\t' + AnsiToUtf8(to) + '\n';
    }
    cache.clear();
    const std::string path = AutoCorrectPath();
    std::string error;
    // The comma expression creates the folder before the write, and is reached only when there is
    // a path.
    if (path.empty() || (CreateFolderTree(dataFolder), !WriteFileAtomically(path, bytes, &error))) {
        Report("The auto-correct list could not be saved to " + path + ": " + (path.empty() ? "no data folder" : error));
        return false;
    }
    return true;
}

// ---- checking ----

bool CSpellChecker::HasDictionaries() const
{
    return IsCreated() && !dictionaries.empty();
}

bool CSpellChecker::IsCheckingAsYouType() const
{
    // Either option is enough: automatic correction needs the editor watched even when underlining
    // is off.
    return HasDictionaries() && (options.checkWhileTyping || options.correctAsYouType);
}

std::string CSpellChecker::ToDictionary(const Dictionary& d, const std::string& word) const
{
    return d.codePage == GetAnsiCodePage() ? word : ConvertCodePage(word, GetAnsiCodePage(), d.codePage);
}

std::string CSpellChecker::FromDictionary(const Dictionary& d, const std::string& word) const
{
    return d.codePage == GetAnsiCodePage() ? word : ConvertCodePage(word, d.codePage, GetAnsiCodePage());
}

bool CSpellChecker::CheckWordUncached(const std::string& word)
{
    // One acceptance is enough, so with two languages open a word of either one is correct.
    if (customWords.count(word) != 0)
        return true;
    for (const auto& d : dictionaries)
        if (d->hunspell->spell(ToDictionary(*d, word)))
            return true;
    return false;
}

bool CSpellChecker::IsWordCorrect(const std::string& word)
{
    // Without a dictionary everything counts as correct, since otherwise the whole text would be
    // flagged. Ignored words are answered before the cache is consulted, so their special
    // treatment is never stored in it.
    if (!HasDictionaries() || ignored.count(word) != 0)
        return true;
    // Typing re-checks the same words over and over: remember the answers (cleared with any change).
    const auto it = cache.find(word);
    if (it != cache.end())
        return it->second;
    const bool correct = CheckWordUncached(word);
    // Bounds the memory used in long sessions. Dropping all answers costs only new lookups.
    if (cache.size() > 100000)
        cache.clear();
    cache.emplace(word, correct);
    return correct;
}

bool CSpellChecker::IsSkippedWord(std::string_view text, std::size_t start, std::size_t length) const
{
    const std::string_view word = text.substr(start, length);
    bool digit = false;
    bool letter = false;
    bool lower = false;
    int letters = 0;
    for (std::size_t at = 0; at < word.size();) {
        std::size_t next = 0;
        const char32_t c = CharAt(word, at, next);
        at = next;
        if (IsDigit(c)) {
            digit = true;
        } else if (IsLetterOrDigitChar(c)) {
            // Characters that are neither digits nor letters, such as an apostrophe, do not count.
            // "USB" has three letters and no small one, so ignoreUppercase skips it, while a lone
            // "I" has one letter and is still checked.
            letter = true;
            ++letters;
            if (IsLower(c))
                lower = true;
        }
    }
    if (!letter)
        return true;  // numbers are never misspelled
    if (digit && options.ignoreNumbers)
        return true;
    if (options.ignoreUppercase && !lower && letters > 1)
        return true;
    if (options.ignoreAddresses) {
        // The blank-delimited token the word stands in.
        std::size_t from = start;
        while (from > 0 && !std::isspace(static_cast<unsigned char>(text[from - 1])))
            --from;
        std::size_t to = start + length;
        while (to < text.size() && !std::isspace(static_cast<unsigned char>(text[to])))
            ++to;
        const std::string_view token = text.substr(from, to - from);
        if (token.find("://") != std::string_view::npos || token.find('@') != std::string_view::npos ||
            token.find('/') != std::string_view::npos || token.find('\\') != std::string_view::npos ||
            token.rfind("www.", 0) == 0 || token.rfind("file:", 0) == 0 || token.rfind("mailto:", 0) == 0)
            return true;
    }
    return false;
}

std::string CSpellChecker::AutoCorrectWord(std::string_view text, std::size_t start, std::size_t length) const
{
    const std::string word(text.substr(start, length));
    // The user's list comes before the capital rules and matches exact case. An entry that maps a
    // word to itself makes no correction here, and the word goes on to those rules.
    if (options.correctAsYouType) {
        const auto it = autoCorrect.find(word);
        if (it != autoCorrect.end() && it->second != word)
            return it->second;
    }
    // One element per character, so the positions tested below are letters and not bytes of a
    // multibyte character.
    std::u32string chars = AnsiToUtf32(word);
    if (chars.size() < 2)
        return {};
    // A digit or a mark anywhere in the word rules out the capital corrections, so "THe2" is left
    // alone.
    const auto isLetter = [](char32_t c) { return IsLetterOrDigitChar(c) && !IsDigit(c); };
    for (char32_t c : chars)
        if (!isLetter(c))
            return {};
    // "THe" -> "The": two capitals, then only small letters.
    if (options.correct2Caps && chars.size() >= 3 && IsUpper(chars[0]) && IsUpper(chars[1]) &&
        std::all_of(chars.begin() + 2, chars.end(), IsLower)) {
        chars[1] = static_cast<char32_t>(std::towlower(static_cast<wint_t>(chars[1])));
        return Utf32ToAnsi(chars);
    }
    // "tHE" -> "The": typed with caps lock on.
    if (options.correctCapsLock && chars.size() >= 3 && IsLower(chars[0]) &&
        std::all_of(chars.begin() + 1, chars.end(), IsUpper)) {
        // At least three characters are required, so a two-letter word such as "tV" is not
        // touched.
        chars[0] = static_cast<char32_t>(std::towupper(static_cast<wint_t>(chars[0])));
        for (std::size_t i = 1; i < chars.size(); ++i)
            chars[i] = static_cast<char32_t>(std::towlower(static_cast<wint_t>(chars[i])));
        return Utf32ToAnsi(chars);
    }
    return {};
}

std::vector<CSpellIssue> CSpellChecker::FindIssues(std::string_view text, std::size_t from, std::size_t limit, int* wordCount)
{
    std::vector<CSpellIssue> issues;
    if (!IsCreated())
        return issues;
    // An offset past the end would make substr throw; clamped, it simply yields no words.
    from = std::min(from, text.size());
    for (const CTextWord& w : SplitTextWords(text.substr(from))) {
        // The splitter counts from the start of the part it was given, so from is added to get an
        // offset in the full text, which IsSkippedWord needs to see an address that began earlier.
        const std::size_t start = from + w.start;
        if (wordCount != nullptr)
            ++*wordCount;
        if (IsSkippedWord(text, start, w.length))
            continue;
        std::string word(text.substr(start, w.length));
        // Tested before AutoCorrectWord, so an ignored word is not auto-corrected either.
        if (ignored.count(word) != 0)
            continue;
        // A correction makes the word an issue even if a dictionary knows it; the dictionaries are
        // asked only when there is none.
        std::string correction = AutoCorrectWord(text, start, w.length);
        if (correction.empty() && IsWordCorrect(word))
            continue;
        issues.push_back({start, w.length, std::move(word), std::move(correction)});
        // When words are being counted the limit is not applied, because the count must cover the
        // whole text.
        if (limit != 0 && issues.size() >= limit && wordCount == nullptr)
            break;
    }
    return issues;
}

bool CSpellChecker::CheckText(std::string_view text, int& wordCount, std::vector<std::string>* words)
{
    // FindIssues adds to the counter, so it has to start at zero here.
    wordCount = 0;
    if (!IsCreated() || text.size() < 2)
        return false;
    const std::vector<CSpellIssue> issues = FindIssues(text, 0, 0, &wordCount);
    if (words != nullptr)
        for (const CSpellIssue& issue : issues)
            if (issue.correction.empty())
                words->push_back(issue.word);
    return !issues.empty();
}

bool CSpellChecker::FindMisspelledWordAt(std::string_view text, int& position, std::string& word)
{
    if (!IsCheckingAsYouType() || position < 0)
        return false;
    const auto at = static_cast<std::size_t>(position);
    // The range is half open: a word at 4 with length 3 holds positions 4 to 6, and 7 misses it.
    // Position and word are written only on a hit.
    for (const CSpellIssue& issue : FindIssues(text)) {
        // Whole words only: the word under the pointer, not a piece of a longer one.
        if (issue.start <= at && at < issue.start + issue.length) {
            position = static_cast<int>(issue.start);
            word = issue.word;
            return true;
        }
    }
    return false;
}

void CSpellChecker::GetSuggestions(const std::string& word, std::vector<std::string>& list)
{
    list.clear();
    if (!IsCreated())
        return;
    // The automatic correction leads the list, then the dictionaries follow in their opening
    // order. A suggestion already present is not repeated.
    const std::string correction = AutoCorrectWord(word, 0, word.size());
    if (!correction.empty())
        list.push_back(correction);
    for (const auto& d : dictionaries) {
        for (const std::string& s : d->hunspell->suggest(ToDictionary(*d, word))) {
            std::string suggestion = FromDictionary(*d, s);
            if (options.mainDictsOnly && customWords.count(suggestion) != 0)
                continue;
            if (std::find(list.begin(), list.end(), suggestion) == list.end())
                list.push_back(std::move(suggestion));
        }
    }
}

bool CSpellChecker::AddWord(const std::string& word)
{
    if (!IsCreated())
        return false;
    // One word: no blanks, tabs, line breaks or other control characters (no injected lines).
    bool valid = !word.empty() && word.size() <= 200;
    for (std::size_t at = 0; valid && at < word.size();) {
        std::size_t next = 0;
        const char32_t c = CharAt(word, at, next);
        at = next;
        if (c < 0x20 || c == 0x7F || c == ' ' || (c & 0x80000000u) != 0 || std::iswspace(static_cast<wint_t>(c)) ||
            (c >= 0x80 && c < 0xA0))
            valid = false;
    }
    if (!valid) {
        Report("\"" + word + "\" is not a single word and was not added to the dictionary.");
        return false;
    }
    const std::string path = AddWordsPath();
    if (path.empty()) {
        Report("There is no custom dictionary to add the word to.");
        return false;
    }
    std::string bytes;
    std::string reason;
    // An existing file that cannot be read stops the addition. Going on would replace it with a
    // list holding just the new word. A missing file is simply started, along with its folder.
    if (::access(path.c_str(), F_OK) == 0) {
        if (!IsUsableFile(path, kMaxWordListBytes, reason) || !ReadFileBytes(path, bytes, &reason)) {
            Report("The word could not be added to the dictionary " + path + ": " + reason + ".");
            return false;
        }
        // Without this a last line lacking its line break would merge with the new word: "foo" and
        // "bar" would become "foobar".
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += '\n';
    } else {
        CreateFolderTree(GetFolderOfFile(path));
    }
    const std::string line = AnsiToUtf8(word) + '\n';
    // A word list may start with a byte order mark, and the reader drops one: a word that begins with
    // U+FEFF, written first, would lose that character. A mark of our own in front keeps the word whole.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.empty() && line.starts_with(kByteOrderMark))
        bytes = kByteOrderMark;
    bytes += line;
    if (!WriteFileAtomically(path, bytes, &reason)) {
        Report("The word could not be added to the dictionary " + path + ": " + reason + ".");
        return false;
    }
    // Memory is updated only after the file was written, so a failed save does not leave the word
    // accepted for the session alone.
    customWords.insert(word);
    if (!options.mainDictsOnly)
        for (const auto& d : dictionaries)
            d->hunspell->add(ToDictionary(*d, word));
    // The word was probably looked up and cached as wrong just before; IsWordCorrect would go on
    // returning that answer.
    cache.erase(word);
    return true;
}

void CSpellChecker::IgnoreAll(const std::string& word)
{
    if (!IsCreated() || word.empty())
        return;
    // Kept in memory only and matched by exact case: ignoring "Foo" does not cover "foo". It lasts
    // until ClearIgnoreAll or Destroy.
    ignored.insert(word);
    cache.erase(word);
}

void CSpellChecker::ClearChangeAll()
{
    changeAll.clear();
}

void CSpellChecker::ClearIgnoreAll()
{
    // The cache needs no clearing: it holds dictionary verdicts, not the effect of ignoring, so
    // the words are judged normally again.
    ignored.clear();
}

std::string CSpellChecker::GetChangeAll(const std::string& word) const
{
    const auto it = changeAll.find(word);
    // An empty result also comes back for a word whose stored replacement is empty, so callers
    // cannot tell the two apart.
    return it == changeAll.end() ? std::string() : it->second;
}

void CSpellChecker::SetChangeAll(const std::string& word, const std::string& replacement)
{
    if (IsCreated())
        changeAll[word] = replacement;
}
