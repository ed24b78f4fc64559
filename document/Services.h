#pragma once
// What the outline document asks of the parts around it: the outline grid and the notes pane, the
// application object, the main frame, the child frame, the dialogs, message boxes and the clipboard.
// The document has no GUI of its own; the shell implements these interfaces and registers the global
// ones at start-up (Set...). Until then, and in tests that register nothing, do-nothing defaults answer:
// prompts say No (or OK), the clipboard cannot be opened, the application knows no documents or users.

#include <cstdint>
#include <string>
#include <vector>

class CTarvikUser;
class CTarvikUserConfig;
class COutline;
class COutlineEntry;
class COutlineInfo;
class COutlinerDoc;

// ---- the views (implemented by view classes that also derive from CView) ----

class IChildFrame;

// The outline grid.
class IOutlineView {
public:
    virtual ~IOutlineView() = default;
    // Reads the kind, width and order of every header column and hands them to the document as the
    // current view's columns (COutlinerDoc::SetCurrentViewColumns).
    virtual void StoreColumnLayout() = 0;
    // Rebuilds the header from the current view definition's columns.
    virtual void BuildHeaderColumns() = 0;
    // Calls COutlinerDoc::SetActiveFilter and keeps the current item in its place on the screen.
    virtual void SetActiveFilter(int filterIndex) = 0;
    // Clears the selected character range inside the current item.
    virtual void ClearTextSelection() = 0;
    // Expands the item's collapsed ancestors and makes it current at text offset 0.
    virtual void GoToItem(int index) = 0;
    // Makes the item current with that byte range of its text selected, scrolled into view.
    virtual void SelectTextInItem(int index, int start, int length) = 0;
    // Clears the view's text selection and the document's item selection.
    virtual void DeselectAll() = 0;
    // The child frame that holds the view's splitter; null when the view is not inside one.
    virtual IChildFrame* GetChildFrame() = 0;
};

// The notes pane.
class INotesView {
public:
    virtual ~INotesView() = default;
    // Selects that byte range of the note and scrolls it into view.
    virtual void SelectText(int start, int length) = 0;
    // The start offset (bytes) of the current selection.
    virtual int GetSelectionStart() const = 0;
};

// ---- the shell ----

// The outline window: the splitter of grid and notes pane.
class IChildFrame {
public:
    virtual ~IChildFrame() = default;
    // The notes pane's share of the splitter in percent.
    virtual int GetSplitPercent() const = 0;
    // Queues a command (Cmd::reloadFromFile, Cmd::syncWithPartnerFile); it runs after the current call has returned.
    virtual void PostCommand(unsigned commandId) = 0;
};

// Sync pipe notice codes.
namespace SyncPipeCode {
constexpr int synchronised = 1;        // the outline is now synchronised (also a new synchronised file)
constexpr int saved = 2;               // a synchronised outline was saved
constexpr int deleteFromHandheld = 3;  // delete the outline from the handheld at the next synchronisation
}  // namespace SyncPipeCode

// The application object.
class IOutlinerApp {
public:
    virtual ~IOutlinerApp() = default;
    virtual std::string GetProgramFolder() { return {}; }
    // The default outline folder, created when missing.
    virtual std::string GetOutlinesFolder() { return {}; }
    // The open document (other than except) of the file the path names, under any of its names (a link,
    // another spelling of a folder), or null.
    virtual COutlinerDoc* FindDocumentOfFile(const std::string& /*path*/, const COutlinerDoc* /*except*/ = nullptr) const
    {
        return nullptr;
    }
    // A command about to write a file the user chose asks this: true, after saying which outline has the
    // file open, when it is the file of an open outline (other than except) under any name; the command
    // then asks for another name.
    virtual bool RefuseFileOfOpenOutline(const std::string& /*path*/, const COutlinerDoc* /*except*/ = nullptr)
    {
        return false;
    }
    // Copies the new-outline defaults into the outline: the item defaults, and/or everything else.
    virtual void ApplyOutlineDefaults(COutline& /*outline*/, bool /*itemDefaults*/, bool /*otherDefaults*/) {}
    virtual void SetOutlineCategoryByName(COutline& /*outline*/, const std::string& /*name*/) {}
    virtual bool IsDesktopUser() { return false; }
    // The current user; null before the users are known.
    virtual const CTarvikUser* GetCurrentUser() { return nullptr; }
    // The current user's configuration with its outline list; null before it is loaded.
    virtual CTarvikUserConfig* GetUserConfig() { return nullptr; }
    // The user chooser; afterwards the current user and configuration may differ.
    virtual void OnSelectUser() {}
    // Records the id in the outline id registry, saves it and refreshes the Outline Manager.
    virtual void RegisterOutlineId(const std::string& /*path*/, std::uint32_t /*outlineId*/) {}
    // One notice (SyncPipeCode) for the outline-list entry of the path.
    virtual void NotifySyncPipe(int /*code*/, const std::string& /*path*/) {}
    // Every open document's broadcast with no sender, that hint and no object.
    virtual void UpdateAllDocuments(std::uint32_t /*hint*/) {}
    virtual void RelayoutChildFrames() {}
    // The outline id registry the application owns.
    virtual COutlineInfo& GetOutlineInfo();
    // The outline category names (never empty once the configuration is loaded).
    virtual const std::vector<std::string>& GetOutlineCategoryNames();
    virtual void AddToRecentFileList(const std::string& /*path*/) {}
};

// The main frame.
class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    virtual void ShowMdiTabs(bool /*show*/) {}
    // The status bar text, by string id or as text.
    virtual void SetMessageText(unsigned /*stringId*/) {}
    virtual void SetMessageText(const std::string& /*text*/) {}
    // A text in the status bar for a few seconds, after which the idle text comes back.
    virtual void ShowTransientMessage(const std::string& /*text*/) {}
    // Refills the toolbar's filter list after a filter was added.
    virtual void FillFilterCombo() {}
};

// ---- dialogs and message boxes ----

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The import failure dialog, modal, with a reason and the details.
    virtual void ShowXmlImportFailed(const std::string& /*reason*/, const std::string& /*details*/) {}
};

enum class PromptButtons { ok, okCancel, yesNo, yesNoCancel };
enum class PromptIcon { none, information, question, warning, error };
enum class PromptAnswer { ok, cancel, yes, no };

struct PromptStyle {
    PromptButtons buttons = PromptButtons::ok;
    PromptIcon icon = PromptIcon::none;
    int defaultButton = 0;  // 0 the first button, 1 the second, 2 the third
};

// The styles the document's messages use.
inline constexpr PromptStyle kErrorOk{PromptButtons::ok, PromptIcon::error, 0};
inline constexpr PromptStyle kWarningOk{PromptButtons::ok, PromptIcon::warning, 0};
inline constexpr PromptStyle kInformationOk{PromptButtons::ok, PromptIcon::information, 0};
inline constexpr PromptStyle kQuestionYes{PromptButtons::yesNo, PromptIcon::question, 0};
inline constexpr PromptStyle kQuestionNo{PromptButtons::yesNo, PromptIcon::question, 1};

// Message boxes. messageId names the string-table text the message was made from (0 for a text of its
// own); text is the final, formatted text.
class IPrompt {
public:
    virtual ~IPrompt() = default;
    virtual PromptAnswer Ask(unsigned messageId, const std::string& text, const PromptStyle& style) = 0;
};

// ---- the clipboard ----

// The registered format that marks a copy of the program's own branch: 2 bytes, both 0.
constexpr const char* kBranchClipboardFormat = "TvkBranchCBFormat";

// One exchange with the system clipboard: Open, Empty, the Set... calls, Close.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual bool Open() = 0;
    virtual bool Empty() = 0;
    // Plain text.
    virtual void SetUnicodeText(const std::u16string& text) = 0;
    // Bytes under a registered format name.
    virtual void SetFormatData(const std::string& formatName, const std::string& bytes) = 0;
    virtual bool Close() = 0;
};

// ---- registration (not owned; null restores the default) ----
void SetOutlinerApp(IOutlinerApp* app);
IOutlinerApp& GetOutlinerApp();
void SetMainFrame(IMainFrame* frame);
IMainFrame& GetMainFrame();
void SetDialogs(IDialogs* dialogs);
IDialogs& GetDialogs();
void SetPrompt(IPrompt* prompt);
IPrompt& GetPrompt();
void SetClipboard(IClipboard* clipboard);
IClipboard& GetClipboard();
