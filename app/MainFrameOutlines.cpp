// The Outline Manager bar in the main frame and the commands that change the user's outline list and
// the files behind it: synchronisation on and off, deleting, forgetting, moving, renaming, outline
// categories and the properties of an outline. Every change of the list is saved at once and the bar
// rebuilt afterwards; changes the handheld side must know of go through the sync pipe.

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "File.h"
#include "JumpToLinkDlg.h"
#include "MainFrame.h"
#include "OutlineCategoriesDlg.h"
#include "OutlineInfo.h"
#include "OutlineTree.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "OutlinesBar.h"
#include "RenameOutlineDlg.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kNewNameOrPlace = 4;
constexpr int kRemovedFromDesktop = 5;

// Renames without ever replacing an existing file: false with errno EEXIST when to exists.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// A free temporary name in folder (ending in '/') for a copy on its way in.
std::string TemporaryNameIn(const std::string& folder, const std::string& fileName)
{
    for (int n = 1;; ++n) {
        std::string candidate = folder + "." + fileName + ".moving-" + std::to_string(n);
        if (!QFileInfo::exists(QString::fromStdString(candidate)))
            return candidate;
    }
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderWithSlash(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The outline file an entry leads to: the file its links end at, or its own path when they cannot be
// followed.
std::string OutlineFileOf(const std::string& path)
{
    try {
        return FollowLinks(path);
    } catch (const CFileException&) {
        return path;
    }
}

bool IsSymbolicLink(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(path, error);
}

// Moves the symbolic link source to target (in folder) so that it still leads to the outline it led to:
// a relative target would name another file from the new folder, so the new link names it from the
// old one. With replace, an entry at target is replaced; else the move fails on one.
bool MoveLink(const std::string& source, const std::string& target, const std::string& folder, bool replace)
{
    std::error_code error;
    std::filesystem::path leadsTo = std::filesystem::read_symlink(source, error);
    if (error || leadsTo.empty())
        return false;
    if (leadsTo.is_relative()) {
        leadsTo = std::filesystem::absolute(FolderWithSlash(source), error) / leadsTo;
        if (error)
            return false;
    }
    const std::string place = replace ? TemporaryNameIn(folder, FileNameOf(target)) : target;
    if (::symlink(leadsTo.c_str(), place.c_str()) != 0)
        return false;
    if ((PathExists(source) && !IsSameFile(place, source)) ||
        (replace && std::rename(place.c_str(), target.c_str()) != 0)) {
        ::unlink(place.c_str());
        return false;
    }
    ::unlink(source.c_str());
    return true;
}
}  // namespace

// The bar's view of the main frame.
class CFrameOutlinesHost : public QObject, public IOutlinesBarHost {
public:
    CFrameOutlinesHost(CMainFrame& frame, COutlinerApp& app) : QObject(&frame), frame(frame), app(app) {}

    bool IsDesktopUser() override { return app.IsDesktopUser(); }
    bool GetOpenOutlineCategory(const COutlineEntry& entry, std::string& category) override
    {
        if (app.GetDocuments().empty())
            return false;
        const COutlinerDoc* doc = app.FindDocumentOfFile(entry.path);
        if (doc == nullptr)
            return false;
        category = doc->GetOutline().outlineCategory;
        return true;
    }
    void OpenOutline(const std::string& path) override { app.OpenDocumentFile(path); }
    QAction* GetCommandAction(unsigned id) override { return frame.GetCommandAction(id); }
    void UpdateCommandActions() override { frame.UpdateCommandActions(); }
    void ExecuteCommand(unsigned id) override { frame.ExecuteCommand(id); }
    void OnFolderDrop(int grouping, int folderData, const std::string& folderText,
                      const std::string& folderPath) override
    {
        switch (grouping) {
        case COutlinesBar::byCategory:
            frame.SetSelectedOutlinesCategory(folderText);
            break;
        case COutlinesBar::byStatus:
            // "Synchronize" turns synchronisation on for those that have it off, "Desktop" off for those
            // that have it on; "Missing Outlines" changes nothing.
            if (folderData == COutlinesBar::statusSync)
                frame.SetSelectedOutlinesSync(true);
            else if (folderData == COutlinesBar::statusDesktop)
                frame.SetSelectedOutlinesSync(false);
            break;
        case COutlinesBar::byFolder:
            if (!folderPath.empty())
                frame.MoveSelectedOutlines(folderPath);
            break;
        default:
            break;
        }
    }
    void OnDropOutside(int entry, const QPoint& globalPos) override { frame.DropOutlineOnView(entry, globalPos); }

private:
    CMainFrame& frame;
    COutlinerApp& app;
};

void CMainFrame::CreateOutlinesBar()
{
    outlinesHost = new CFrameOutlinesHost(*this, app);
    outlinesBar = new COutlinesBar(*outlinesHost, app.GetUserConfig(), this);
    const int width = outlinesBar->width();
    addDockWidget(Qt::LeftDockWidgetArea, outlinesBar);
    resizeDocks({outlinesBar}, {width}, Qt::Horizontal);
    RegisterOutlineCommands();
    outlinesBar->Rebuild();
}

COutlineEntry* CMainFrame::EntryAt(int index) const
{
    CTarvikUserConfig* config = app.GetUserConfig();
    if (config == nullptr || index < 0 || index >= static_cast<int>(config->outlines.size()))
        return nullptr;
    return &config->outlines[static_cast<std::size_t>(index)];
}

void CMainFrame::SaveUserConfig()
{
    if (CTarvikUserConfig* config = app.GetUserConfig())
        config->Save();
}

void CMainFrame::RegisterOutlineCommands()
{
    const auto always = [](CCmdUI& ui) { ui.Enable(true); };
    const auto setText = [this](unsigned id) { GetCommandAction(id)->setText(CommandText(id)); };

    OnCommand(
        Cmd::toggleOutlinesBar, [this](unsigned) { outlinesBar->setVisible(!outlinesBar->isVisible()); },
        [this](CCmdUI& ui) { ui.SetCheck(outlinesBar->isVisible()); });
    if (QMenu* view = GetMenu("view"))
        AddCommand(view, Cmd::toggleOutlinesBar);

    setText(Cmd::managerOpen);
    OnCommand(
        Cmd::managerOpen, [this](unsigned) { outlinesBar->OpenSelected(); },
        [this](CCmdUI& ui) { ui.Enable(outlinesBar->GetSelectedCount() > 0); });

    const struct {
        unsigned id;
        int grouping;
    } groupings[] = {{Cmd::managerByCategory, COutlinesBar::byCategory},
                     {Cmd::managerByFolder, COutlinesBar::byFolder},
                     {Cmd::managerByStatus, COutlinesBar::byStatus},
                     {Cmd::managerFlat, COutlinesBar::flat}};
    for (const auto& g : groupings) {
        setText(g.id);
        GetCommandAction(g.id)->setCheckable(true);
        const int grouping = g.grouping;
        OnCommand(
            g.id,
            [this, grouping](unsigned) {
                outlinesBar->SetGrouping(grouping);
                outlinesBar->Rebuild();
            },
            [this, grouping](CCmdUI& ui) {
                ui.Enable(grouping != COutlinesBar::byStatus || !app.IsDesktopUser());
                ui.SetCheck(outlinesBar->GetGrouping() == grouping);
            });
    }
    setText(Cmd::managerExpandAll);
    OnCommand(Cmd::managerExpandAll, [this](unsigned) { outlinesBar->ExpandAll(true); }, always);
    setText(Cmd::managerCollapseAll);
    OnCommand(Cmd::managerCollapseAll, [this](unsigned) { outlinesBar->ExpandAll(false); }, always);
    setText(Cmd::managerHideLocal);
    GetCommandAction(Cmd::managerHideLocal)->setCheckable(true);
    OnCommand(
        Cmd::managerHideLocal, [this](unsigned) { outlinesBar->ToggleHideLocal(); },
        [this](CCmdUI& ui) {
            ui.Enable(!app.IsDesktopUser());
            ui.SetCheck(outlinesBar->GetHideLocal());
        });

    setText(Cmd::managerSynchronize);
    GetCommandAction(Cmd::managerSynchronize)->setCheckable(true);
    OnCommand(
        Cmd::managerSynchronize, [this](unsigned) { OnSynchronizeOutlines(); },
        [this](CCmdUI& ui) {
            const COutlineEntry* first = EntryAt(outlinesBar->GetFirstSelectedEntry());
            ui.Enable(!app.IsDesktopUser() && first != nullptr);
            ui.SetCheck(first != nullptr && !first->noSync);
        });
    setText(Cmd::managerEditCategories);
    OnCommand(Cmd::managerEditCategories, [this](unsigned) { OnEditOutlineCategories(); }, always);
    setText(Cmd::managerMove);
    OnCommand(Cmd::managerMove, [this](unsigned) { OnMoveOutlines(); }, always);
    const auto exactlyOne = [this](CCmdUI& ui) { ui.Enable(outlinesBar->GetSelectedCount() == 1); };
    setText(Cmd::managerRename);
    OnCommand(Cmd::managerRename, [this](unsigned) { OnRenameSelectedOutline(); }, exactlyOne);
    setText(Cmd::managerDeleteEverywhere);
    setText(Cmd::managerDeleteFromDesktop);
    setText(Cmd::managerDeleteFromHandheld);
    for (const unsigned id :
         {Cmd::managerDeleteEverywhere, Cmd::managerDeleteFromDesktop, Cmd::managerDeleteFromHandheld})
        OnCommand(id, [this](unsigned which) { OnDeleteOutlines(which); }, always);
    setText(Cmd::managerForget);
    OnCommand(Cmd::managerForget, [this](unsigned) { OnForgetOutlines(); }, always);
    setText(Cmd::managerProperties);
    OnCommand(Cmd::managerProperties, [this](unsigned) { OnOutlineProperties(); }, exactlyOne);
    OnCommand(Cmd::jumpToLinkDialog, [this](unsigned) {
        CJumpToLinkDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            app.OpenByLinkTag(static_cast<int>(dialog.GetTag()));
    });
    OnCommandRange(
        Cmd::managerCategoryFirst, Cmd::managerCategoryLast,
        [this](unsigned id) {
            const std::string name = outlinesBar->GetMenuCategory(id);
            if (!name.empty())
                SetSelectedOutlinesCategory(name);
        },
        always);
}

// ---- synchronisation ----

void CMainFrame::ToggleOutlineSync(COutlineEntry& entry)
{
    entry.noSync = !entry.noSync;
    if (COutlinerDoc* doc = app.FindDocumentOfFile(entry.path))
        doc->ApplySyncSettings(entry);
    SaveUserConfig();
    if (!entry.noSync)
        app.NotifySyncPipe(SyncPipeCode::synchronised, entry.path);
}

void CMainFrame::OnSynchronizeOutlines()
{
    for (const unsigned index : outlinesBar->GetSelectedEntries()) {
        COutlineEntry* entry = EntryAt(static_cast<int>(index));
        if (entry == nullptr || entry->missing)
            continue;
        ToggleOutlineSync(*entry);
    }
    outlinesBar->Rebuild();
}

void CMainFrame::SetSelectedOutlinesSync(bool key)
{
    // key true: the "Synchronize" folder, for those not synchronised yet; false: "Desktop", for those
    // that are. Missing outlines count too.
    for (const unsigned index : outlinesBar->GetSelectedEntries()) {
        COutlineEntry* entry = EntryAt(static_cast<int>(index));
        if (entry == nullptr || entry->noSync != key)
            continue;
        ToggleOutlineSync(*entry);
    }
    outlinesBar->Rebuild();
}

// ---- deleting and forgetting ----

bool CMainFrame::RecycleOutlineFile(const std::string& path)
{
    // The outline itself, by its whole path, to the desktop's trash (where it can be restored). Under a
    // link that is the file the link leads to; the link stays, and leads to the outline again once it
    // is restored.
    return QFile::moveToTrash(QString::fromStdString(OutlineFileOf(path)));
}

void CMainFrame::DeleteOutlineEverywhere(int index)
{
    COutlineEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    if (app.FindDocumentOfFile(entry->path) != nullptr) {
        ShowAppMessage(AppStringId::idCloseBeforeDelete, FormatStringId(AppStringId::idCloseBeforeDelete, entry->GetTitle().c_str()),
                       PromptButtons::ok, PromptIcon::error);
        return;
    }
    // Named before it goes: the registry may know the outline by the name a link leads to.
    const std::string outlineFile = OutlineFileOf(entry->path);
    if (!RecycleOutlineFile(entry->path)) {
        ShowAppMessage(AppStringId::idTrashFailed, FormatStringId(AppStringId::idTrashFailed, entry->path.c_str()), PromptButtons::ok,
                       PromptIcon::error);
        return;
    }
    entry->deleteRequest = true;
    entry->missing = true;
    const std::string path = entry->path;
    SaveUserConfig();
    app.NotifySyncPipe(SyncPipeCode::deleteFromHandheld, path);
    app.GetOutlineInfo().Remove(path);
    if (outlineFile != path)
        app.GetOutlineInfo().Remove(outlineFile);
    app.GetOutlineInfo().Save();
}

void CMainFrame::OnDeleteOutlines(unsigned id)
{
    const std::vector<unsigned> selected = outlinesBar->GetSelectedEntries();
    if (id == Cmd::managerDeleteFromHandheld) {
        if (ShowAppMessage(AppStringId::idAskDeleteFromHandheld, PromptButtons::yesNo, PromptIcon::question) ==
            PromptAnswer::yes) {
            for (const unsigned index : selected) {
                COutlineEntry* entry = EntryAt(static_cast<int>(index));
                if (entry == nullptr)
                    continue;
                entry->deleteRequest = true;
                entry->noSync = true;
                SaveUserConfig();
                app.NotifySyncPipe(SyncPipeCode::deleteFromHandheld, entry->path);
            }
        }
        outlinesBar->Rebuild();
        return;
    }
    const bool everywhere = id == Cmd::managerDeleteEverywhere;
    if (ShowAppMessage(everywhere ? AppStringId::idAskDeleteEverywhere : AppStringId::idAskDeleteFromDesktop, PromptButtons::yesNo,
                       PromptIcon::question) != PromptAnswer::yes) {
        if (!everywhere)
            outlinesBar->Rebuild();
        return;
    }
    for (const unsigned index : selected) {
        COutlineEntry* entry = EntryAt(static_cast<int>(index));
        if (entry == nullptr || entry->missing)
            continue;
        if (everywhere) {
            DeleteOutlineEverywhere(static_cast<int>(index));
            continue;
        }
        if (app.FindDocumentOfFile(entry->path) != nullptr) {
            ShowAppMessage(AppStringId::idCloseBeforeDelete, FormatStringId(AppStringId::idCloseBeforeDelete, entry->GetTitle().c_str()),
                           PromptButtons::ok, PromptIcon::error);
            continue;
        }
        if (!RecycleOutlineFile(entry->path)) {
            ShowAppMessage(AppStringId::idTrashFailed, FormatStringId(AppStringId::idTrashFailed, entry->path.c_str()),
                           PromptButtons::ok, PromptIcon::error);
            continue;
        }
        entry->moveRequest = true;
        entry->missing = true;
        SaveUserConfig();
        app.NotifySyncPipe(kRemovedFromDesktop, entry->path);
    }
    outlinesBar->Rebuild();
}

void CMainFrame::OnForgetOutlines()
{
    if (ShowAppMessage(AppStringId::idAskForget, PromptButtons::yesNo, PromptIcon::question) == PromptAnswer::yes) {
        std::vector<unsigned> selected = outlinesBar->GetSelectedEntries();
        std::sort(selected.rbegin(), selected.rend());
        if (CTarvikUserConfig* config = app.GetUserConfig())
            for (const unsigned index : selected)
                config->outlines.RemoveAt(static_cast<int>(index));
    }
    SaveUserConfig();
    outlinesBar->Rebuild();
}

// ---- moving and renaming ----

bool CMainFrame::IsAnySelectedOutlineOpen() const
{
    for (const unsigned index : outlinesBar->GetSelectedEntries())
        if (const COutlineEntry* entry = EntryAt(static_cast<int>(index)))
            if (app.FindDocumentOfFile(entry->path) != nullptr)
                return true;
    return false;
}

void CMainFrame::OnMoveOutlines()
{
    if (IsAnySelectedOutlineOpen()) {
        ShowAppMessage(AppStringId::idSelectionOpenForMove, PromptButtons::ok, PromptIcon::error);
        return;
    }
    // The chooser starts in the folder of the first selected outline.
    std::string start;
    if (const COutlineEntry* first = EntryAt(outlinesBar->GetFirstSelectedEntry()))
        start = FolderWithSlash(first->path);
    std::string folder = app.GetFolderName(LoadString(AppStringId::idSelectDestinationTitle), start);
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    for (const unsigned index : outlinesBar->GetSelectedEntries()) {
        const COutlineEntry* entry = EntryAt(static_cast<int>(index));
        if (entry != nullptr && !entry->missing)
            MoveOutline(static_cast<int>(index), folder);
    }
    outlinesBar->Rebuild();
}

void CMainFrame::MoveSelectedOutlines(const std::string& folder)
{
    for (const unsigned index : outlinesBar->GetSelectedEntries())
        MoveOutline(static_cast<int>(index), folder);
    outlinesBar->Rebuild();
}

bool CMainFrame::MoveOutline(int index, const std::string& folder)
{
    COutlineEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    if (app.FindDocumentOfFile(entry->path) != nullptr) {
        ShowAppMessage(AppStringId::idCloseBeforeMove, FormatStringId(AppStringId::idCloseBeforeMove, entry->GetTitle().c_str()),
                       PromptButtons::ok, PromptIcon::error);
        return false;
    }
    const std::string source = entry->path;
    const std::string fileName = FileNameOf(source);
    const std::string target = folder + fileName;
    // Already there: the target is the outline's own file.
    if (IsSameFile(source, target) || source == target)
        return true;
    // Another open outline's file is never replaced from under its window.
    if (app.RefuseFileOfOpenOutline(target, AppStringId::idMoveOntoOpenOutline, nullptr))
        return false;
    const bool targetExists = QFileInfo::exists(QString::fromStdString(target));
    if (targetExists && ShowAppMessage(AppStringId::idAskOverwrite, FormatStringId(AppStringId::idAskOverwrite, entry->GetTitle().c_str()),
                                       PromptButtons::yesNo, PromptIcon::question) != PromptAnswer::yes)
        return false;

    // The old target goes only by being replaced: a rename over it on one file system, else a copy under
    // a temporary name beside it renamed over it. Whatever fails leaves both files as they were. An entry
    // that is a link moves as a link that leads to the same outline.
    const bool link = IsSymbolicLink(source);
    bool moved = link                ? MoveLink(source, target, folder, targetExists)
                 : targetExists      ? std::rename(source.c_str(), target.c_str()) == 0
                                     : RenameNoReplace(source, target);
    if (!moved && !link && errno == EXDEV) {
        const std::string temporary = TemporaryNameIn(folder, fileName);
        if (QFile::copy(QString::fromStdString(source), QString::fromStdString(temporary))) {
            moved = targetExists ? std::rename(temporary.c_str(), target.c_str()) == 0
                                 : RenameNoReplace(temporary, target);
            if (moved)
                QFile::remove(QString::fromStdString(source));
            else
                QFile::remove(QString::fromStdString(temporary));
        }
    }
    if (!moved) {
        ShowAppMessage(AppStringId::idMoveFailed, PromptButtons::okCancel, PromptIcon::none);
        return false;
    }
    app.GetOutlineInfo().ReplacePath(source, target);
    app.GetOutlineInfo().Save();
    entry->path = target;
    SaveUserConfig();
    // The handheld side learns of the new place like of a new name.
    if (!entry->noSync)
        app.NotifySyncPipe(kNewNameOrPlace, target);
    return true;
}

void CMainFrame::OnRenameSelectedOutline()
{
    if (IsAnySelectedOutlineOpen()) {
        ShowAppMessage(AppStringId::idCloseBeforeRename, PromptButtons::ok, PromptIcon::error);
        return;
    }
    const int index = outlinesBar->GetFirstSelectedEntry();
    COutlineEntry* entry = EntryAt(index);
    if (entry == nullptr || entry->missing)
        return;
    const std::string title = entry->GetTitle();
    std::string name = title;
    bool ok = false;
    if (outlineNameAsker) {
        ok = outlineNameAsker(name);
    } else {
        CRenameOutlineDlg dialog(this);
        dialog.SetName(title);
        ok = dialog.exec() == QDialog::Accepted;
        name = dialog.GetName();
    }
    if (ok && name != title)
        RenameOutline(*entry, name);
}

bool CMainFrame::RenameOutline(COutlineEntry& entry, const std::string& newName)
{
    if (!IsValidOutlineName(newName)) {
        ShowAppMessage(AppStringId::idInvalidOutlineName, PromptButtons::ok, PromptIcon::warning);
        return false;
    }
    const std::string oldPath = entry.path;
    const std::string oldFile = FileNameOf(oldPath);
    // The old extension with its own letter case; ".otl" for a file without one.
    const std::size_t dot = oldFile.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? ".otl" : oldFile.substr(dot);
    const std::string newPath = FolderWithSlash(oldPath) + newName + extension;
    // Any other entry under the new name is in use, even one leading to this very outline (a rename of a
    // link over its target would leave a link to itself). Only the outline's own entry, spelled in other
    // letters on a case-blind file system, takes a plain rename.
    const bool caseOnly = IsCaseSpellingOfEntry(oldPath, newPath);
    if (!caseOnly && PathIsTaken(newPath)) {
        ShowAppMessage(AppStringId::idOutlineFileNameInUse, PromptButtons::ok, PromptIcon::warning);
        return false;
    }
    const bool moved = caseOnly ? std::rename(oldPath.c_str(), newPath.c_str()) == 0 : RenameNoReplace(oldPath, newPath);
    if (!moved) {
        ShowAppMessage(errno == EEXIST ? AppStringId::idOutlineFileNameInUse : AppStringId::idRenameFailed, PromptButtons::ok, PromptIcon::warning);
        return false;
    }
    const std::string oldTitle = entry.GetTitle();
    if (!entry.noSync && entry.formerName.empty())
        entry.formerName = oldTitle;
    entry.path = newPath;
    entry.renameRequest = true;
    app.GetOutlineInfo().ReplacePath(oldPath, newPath);
    app.GetOutlineInfo().Save();
    const bool synced = !entry.noSync;
    SaveUserConfig();
    if (outlinesBar != nullptr)
        outlinesBar->Rebuild();
    if (synced)
        app.NotifySyncPipe(kNewNameOrPlace, newPath);
    return true;
}

// ---- categories ----

void CMainFrame::OnEditOutlineCategories()
{
    CTarvikUserConfig* config = app.GetUserConfig();
    if (config == nullptr)
        return;
    COutlineCategoriesDlg dialog(this);
    dialog.SetCategories(config->categories);
    if (dialog.exec() != QDialog::Accepted)
        return;
    config->categories = dialog.GetCategories();
    SaveUserConfig();
    outlinesBar->Rebuild();
}

void CMainFrame::SetSelectedOutlinesCategory(const std::string& name)
{
    for (const unsigned index : outlinesBar->GetSelectedEntries())
        SetOutlineCategory(static_cast<int>(index), name);
    outlinesBar->Rebuild();
}

void CMainFrame::SetOutlineCategory(int index, const std::string& name)
{
    COutlineEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    if (COutlinerDoc* doc = app.FindDocumentOfFile(entry->path)) {
        entry->category = name;
        doc->SetOutlineCategory(name);
        return;
    }
    if (entry->missing || !QFileInfo::exists(QString::fromStdString(entry->path)))
        return;
    // The file is changed only after it was read completely, and through the document's own save (a
    // backup, then a temporary file renamed over it), so that nothing else of it is lost.
    COutlinerDoc doc;
    if (!doc.OnOpenDocument(entry->path)) {
        ShowAppMessage(AppStringId::idCategoryReadFailed, FormatStringId(AppStringId::idCategoryReadFailed, entry->GetTitle().c_str()),
                       PromptButtons::ok, PromptIcon::warning);
        return;
    }
    entry->category = name;
    if (doc.GetOutline().outlineCategory == name)
        return;
    doc.SetOutlineCategory(name);
    if (!doc.OnSaveDocument(entry->path))
        ShowAppMessage(AppStringId::idCategorySaveFailed, FormatStringId(AppStringId::idCategorySaveFailed, entry->GetTitle().c_str()),
                       PromptButtons::ok, PromptIcon::warning);
}

// ---- properties and drops ----

void CMainFrame::OnOutlineProperties()
{
    const int index = outlinesBar->GetFirstSelectedEntry();
    COutlineEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string path = entry->path;
    COutlinerDoc* doc = app.FindDocumentOfFile(entry->path);
    const bool wasOpen = doc != nullptr;
    if (!wasOpen)
        doc = app.OpenDocumentFile(path);
    QGuiApplication::restoreOverrideCursor();
    if (doc == nullptr)
        return;
    CChildFrame* frame = app.GetDocumentFrame(doc);
    if (frame != nullptr)
        frame->ExecuteCommand(Cmd::outlineDetails);
    if (!wasOpen) {
        // Opened only for the properties: what they changed is saved before the outline closes again.
        frame = app.GetDocumentFrame(doc);
        if (frame != nullptr) {
            if (doc->IsModified() && !app.SaveDocument(*doc, false))
                return;  // not saved: the outline stays open rather than losing the change
            frame->close();
        }
    } else if (COutlineEntry* same = EntryAt(app.GetUserConfig()->outlines.FindByPath(doc->GetPathName()))) {
        doc->ApplySyncSettings(*same);
    }
    outlinesBar->Rebuild();
}

bool CMainFrame::DropOutlineOnView(int index, const QPoint& globalPos)
{
    QWidget* widget = QApplication::widgetAt(globalPos);
    COutlinerView* view = nullptr;
    for (QWidget* w = widget; w != nullptr && view == nullptr; w = w->parentWidget())
        view = qobject_cast<COutlinerView*>(w);
    if (view == nullptr || !mdiArea->isAncestorOf(view))
        return false;
    return view->OnOutlineLinkDrop(index, view->viewport()->mapFromGlobal(globalPos)) != 0;
}
