#pragma once
// Test doubles for driving an outline document headless: views that record every update broadcast and
// every call the document makes into them, the shell services, scripted message boxes and a clipboard
// that keeps what was put on it. Plus a small outline builder.

#include "Document.h"
#include "File.h"
#include "OleDate.h"
#include "OutlinerDoc.h"
#include "Services.h"
#include "support/DocTestAccess.h"
#include "UpdateHints.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The time a test's fixed clock (CFixedClockScope) gives as now, and an earlier day to set dates to.
inline const COleDateTime kNow(45000.5);
inline const COleDateTime kDay(44000.0);

// One update broadcast as a view heard it.
struct HeardUpdate {
    CView* sender;
    std::uint32_t hint;
    const COutlineItem* object;
    bool operator==(const HeardUpdate&) const = default;
};

// A plain view: records what it hears.
class CRecordingView : public CView {
public:
    void OnUpdate(CView* sender, std::uint32_t hint, const COutlineItem* object) override
    {
        heard.push_back({sender, hint, object});
    }
    std::vector<std::uint32_t> Hints() const
    {
        std::vector<std::uint32_t> hints;
        for (const HeardUpdate& u : heard)
            hints.push_back(u.hint);
        return hints;
    }
    std::size_t Count(std::uint32_t hint) const
    {
        std::size_t n = 0;
        for (const HeardUpdate& u : heard)
            n += u.hint == hint ? 1 : 0;
        return n;
    }
    void Clear() { heard.clear(); }

    std::vector<HeardUpdate> heard;
};

class CFakeChildFrame : public IChildFrame {
public:
    int GetSplitPercent() const override { return splitPercent; }
    void PostCommand(unsigned commandId) override { posted.push_back(commandId); }

    int splitPercent = 30;
    std::vector<unsigned> posted;
};

// The outline grid: records the calls as text, and behaves like the grid where the document relies on it
// (its filter switch and its deselect-all go back to the document).
class CFakeOutlineView : public CRecordingView, public IOutlineView {
public:
    void StoreColumnLayout() override { calls.push_back("StoreColumnLayout"); }
    void BuildHeaderColumns() override { calls.push_back("BuildHeaderColumns"); }
    void SetActiveFilter(int filterIndex) override
    {
        calls.push_back("SetActiveFilter(" + std::to_string(filterIndex) + ")");
        if (auto* doc = dynamic_cast<COutlinerDoc*>(GetDocument()))
            doc->SetActiveFilter(filterIndex, this);
    }
    void ClearTextSelection() override { calls.push_back("ClearTextSelection"); }
    void GoToItem(int index) override { calls.push_back("GoToItem(" + std::to_string(index) + ")"); }
    void SelectTextInItem(int index, int start, int length) override
    {
        calls.push_back("SelectTextInItem(" + std::to_string(index) + "," + std::to_string(start) + "," +
                        std::to_string(length) + ")");
    }
    void DeselectAll() override
    {
        calls.push_back("DeselectAll");
        if (auto* doc = dynamic_cast<COutlinerDoc*>(GetDocument()))
            doc->ClearSelection(this);
    }
    IChildFrame* GetChildFrame() override { return frame; }

    std::vector<std::string> calls;
    IChildFrame* frame = nullptr;
};

class CFakeNotesView : public CRecordingView, public INotesView {
public:
    void SelectText(int start, int length) override
    {
        calls.push_back("SelectText(" + std::to_string(start) + "," + std::to_string(length) + ")");
    }
    int GetSelectionStart() const override { return selectionStart; }

    std::vector<std::string> calls;
    int selectionStart = 0;
};

// Message boxes answered from a script; every question is kept.
class CScriptedPrompt : public IPrompt {
public:
    struct Asked {
        unsigned messageId;
        std::string text;
        PromptStyle style;
    };
    PromptAnswer Ask(unsigned messageId, const std::string& text, const PromptStyle& style) override
    {
        asked.push_back({messageId, text, style});
        if (answers.empty())
            return style.buttons == PromptButtons::yesNo ? PromptAnswer::no : PromptAnswer::ok;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<PromptAnswer> answers;
    std::vector<Asked> asked;
};

class CFakeClipboard : public IClipboard {
public:
    bool Open() override
    {
        opened = canOpen;
        return canOpen;
    }
    bool Empty() override
    {
        unicodeText.clear();
        formats.clear();
        hasText = false;
        return true;
    }
    void SetUnicodeText(const std::u16string& text) override
    {
        unicodeText = text;
        hasText = true;
    }
    void SetFormatData(const std::string& formatName, const std::string& bytes) override
    {
        formats.emplace_back(formatName, bytes);
    }
    bool Close() override
    {
        const bool wasOpen = opened;
        opened = false;
        return wasOpen;
    }

    bool canOpen = true;
    bool opened = false;
    bool hasText = false;
    std::u16string unicodeText;
    std::vector<std::pair<std::string, std::string>> formats;
};

class CFakeApp : public IOutlinerApp {
public:
    void NotifySyncPipe(int code, const std::string& path) override { notices.emplace_back(code, path); }
    void RegisterOutlineId(const std::string& path, std::uint32_t outlineId) override
    {
        registered.emplace_back(path, outlineId);
    }
    void UpdateAllDocuments(std::uint32_t hint) override { broadcasts.push_back(hint); }
    void AddToRecentFileList(const std::string& path) override { recentFiles.push_back(path); }
    COutlinerDoc* FindDocumentOfFile(const std::string& path, const COutlinerDoc* except = nullptr) const override
    {
        for (COutlinerDoc* doc : openDocuments)
            if (doc != except && doc->GetPathName() == path)
                return doc;
        return nullptr;
    }

    std::vector<COutlinerDoc*> openDocuments;
    std::vector<std::pair<int, std::string>> notices;
    std::vector<std::pair<std::string, std::uint32_t>> registered;
    std::vector<std::uint32_t> broadcasts;
    std::vector<std::string> recentFiles;
};

// Registers doubles for the life of a test and restores the defaults afterwards.
class CServicesScope {
public:
    CServicesScope(IOutlinerApp* app, IPrompt* prompt, IClipboard* clipboard)
    {
        SetOutlinerApp(app);
        SetPrompt(prompt);
        SetClipboard(clipboard);
    }
    ~CServicesScope()
    {
        SetOutlinerApp(nullptr);
        SetPrompt(nullptr);
        SetClipboard(nullptr);
    }
    CServicesScope(const CServicesScope&) = delete;
    CServicesScope& operator=(const CServicesScope&) = delete;
};

// ---- outlines ----

struct DocItem {
    std::uint32_t level;
    const char* text;
    int type = kItemTodo;
    int percent = 0;
    const char* note = "";
};

// Appends items with ids 1, 2, 3... in list order, straight into the model (no actions, not modified).
inline void FillDoc(COutlinerDoc& doc, std::initializer_list<DocItem> specs)
{
    std::uint32_t id = static_cast<std::uint32_t>(doc.GetOutline().GetItemCount()) + 1;
    for (const DocItem& spec : specs) {
        const int index = DocState::Outline(doc).InsertNewItem(-1, id++);
        COutlineItem& item = *doc.GetOutline().GetItem(index);
        item.SetLevel(spec.level);
        item.SetText(spec.text);
        item.SetType(spec.type);
        item.SetPercentComplete(spec.percent);
        item.SetNote(spec.note);
    }
    DocState::Outline(doc).currentItem = 0;
    DocState::Outline(doc).cursor = 0;
}

inline std::vector<std::string> Texts(const COutlinerDoc& doc)
{
    std::vector<std::string> texts;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        texts.push_back(doc.GetItem(i)->GetText());
    return texts;
}

inline std::vector<std::uint32_t> Levels(const COutlinerDoc& doc)
{
    std::vector<std::uint32_t> levels;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        levels.push_back(doc.GetItem(i)->GetLevel());
    return levels;
}

// Every task field of an item, for comparing a whole outline before an edit and after its undo.
struct ItemState {
    std::uint32_t id;
    std::uint32_t level;
    std::string text;
    int type, percent, priority, category;
    double start, due, completed;
    std::uint32_t link;
    std::string contact, keywords;
    std::int32_t custom;
    bool operator==(const ItemState&) const = default;
};

inline std::vector<ItemState> ItemStates(const COutlinerDoc& doc)
{
    std::vector<ItemState> states;
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const COutlineItem& it = *doc.GetItem(i);
        states.push_back({it.GetId(), it.GetLevel(), it.GetText(), it.GetType(), it.GetPercentComplete(),
                          it.GetPriority(), it.GetCategory(), it.GetStartDate().GetValue(),
                          it.GetDueDate().GetValue(), it.GetCompletedDate().GetValue(), it.GetLink(), it.GetContact(),
                          it.GetKeywords(), it.GetCustom1()});
    }
    return states;
}

// A document with one registered grid and one plain view.
struct DocWithViews {
    COutlinerDoc doc;
    CFakeOutlineView grid;
    CRecordingView other;

    DocWithViews()
    {
        doc.AddView(&grid);
        doc.AddView(&other);
    }
    void ClearHeard()
    {
        grid.Clear();
        other.Clear();
    }
};

// Makes every write beyond `bytes` fail (EFBIG) for the life of the scope.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// The file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::string& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}
