// The outline window's export commands: the five fixed exports (CSV, text, HTML, XML, handheld database),
// the exports through a template and printing through a template, with the template popups of the File
// menu built from the template files found in the program's folders. The writers belong to the document;
// here are the dialogs, the file names and the messages. The print commands of the grid are reached from
// here too, so that they work whichever pane has the focus.
#include "ChildFrame.h"

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "CommandIds.h"
#include "DesktopOpen.h"
#include "File.h"
#include "ItemFilter.h"
#include "MainFrame.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "PathMacros.h"
#include "PrintGeometry.h"
#include "StringTable.h"
#include "TemplateExport.h"
#include "ViewFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

std::vector<std::string>& TemplateList()
{
    static std::vector<std::string> list;
    return list;
}

CChildFrame::SaveDialog& SaveDialogHook()
{
    static CChildFrame::SaveDialog hook;
    return hook;
}

CChildFrame::TemplateOutputPrinter& TemplatePrinterHook()
{
    static CChildFrame::TemplateOutputPrinter hook;
    return hook;
}

// "text|pattern|text|pattern||" as Qt's name filters; a text that already shows its pattern keeps it.
QStringList ToNameFilters(const std::string& pairs)
{
    QStringList filters;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= pairs.size()) {
        const std::size_t bar = pairs.find('|', start);
        parts.push_back(pairs.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            continue;
        const std::string shown = "(" + parts[i + 1] + ")";
        const bool hasPattern = parts[i].size() >= shown.size() &&
                                parts[i].compare(parts[i].size() - shown.size(), shown.size(), shown) == 0;
        filters << QString::fromStdString(hasPattern ? parts[i] : parts[i] + " " + shown);
    }
    return filters;
}

std::string DefaultSaveDialog(QWidget* parent, const CChildFrame::SaveDialogRequest& request)
{
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ToNameFilters(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.extension));
    if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const std::filesystem::path preset(request.path);
    dialog.setDirectory(QString::fromStdString(preset.parent_path().string()));
    dialog.selectFile(QString::fromStdString(preset.filename().string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

// A text document that never loads anything from outside (images, style sheets of a template's HTML).
class CSelfContainedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Prints a template's output through the print dialog: HTML as rich text, anything else as plain text.
bool DefaultTemplatePrinter(QWidget* parent, const std::string& path, const std::string& extension)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    CSelfContainedDocument document;
    const QString text = AnsiToQString(bytes.str());
    const QString ext = QString::fromStdString(extension).toLower();
    if (ext == "htm" || ext == "html")
        document.setHtml(text);
    else
        document.setPlainText(text);
    QPrinter printer(QPrinter::HighResolution);
    ApplySavedPageSetup(printer, GetAppSettings());
    QPrintDialog dialog(&printer, parent);
    if (!RunPrintDialog(dialog))
        return false;
    document.print(&printer);
    return true;
}

bool IsTemplateFile(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".oxt";
}

std::vector<std::string> TemplatesIn(const std::string& folder)
{
    std::vector<std::string> found;
    if (folder.empty())
        return found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsTemplateFile(it->path()))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string FileTitle(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// True when path lies in folder or below it, after "." and ".." and symbolic links are resolved.
bool LiesInFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path relative = file.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The name the save dialog offers: the export file name with the format's extension, so that a title
// holding a dot never ends up as a file without one.
std::string WithExtension(const std::string& name, const std::string& extension)
{
    std::string ext = extension;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext.empty() ? name : name + "." + ext;
}


}  // namespace

// ---- names and template lists ----

std::string CChildFrame::MakeExportFileName(std::string title)
{
    if (!title.empty() && title.back() == '*')
        title.pop_back();
    for (char& c : title)
        if (std::string_view(":/\\*?\"<>|").find(c) != std::string_view::npos)
            c = '-';
    return title;
}

std::string CChildFrame::GetExportFileName() const
{
    return MakeExportFileName(doc->GetTitle());
}

std::string CChildFrame::GetExportFolder() const
{
    const std::string& path = doc->GetPathName();
    if (!path.empty() && !doc->IsNewUntitled())
        return std::filesystem::path(path).parent_path().string();
    return GetDocumentsFolder();
}

std::vector<std::string> CChildFrame::FindTemplateFiles(const std::string& programFolder)
{
    std::vector<std::string> found = TemplatesIn(programFolder);
    if (found.empty()) {
        std::string folder = GetInstallPathMacro();
        ExpandPathMacros(folder);
        if (folder != GetInstallPathMacro() && folder != programFolder)
            found = TemplatesIn(folder);
    }
    if (found.size() > static_cast<std::size_t>(kMaxTemplates))
        found.resize(static_cast<std::size_t>(kMaxTemplates));
    return found;
}

const std::vector<std::string>& CChildFrame::GetTemplateList()
{
    return TemplateList();
}

void CChildFrame::BuildTemplateMenu(QMenu* menu, unsigned firstId, int position, bool separator)
{
    if (menu == nullptr)
        return;
    const QList<QAction*> actions = menu->actions();
    for (int i = std::max(position, 0); i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // The fixed commands' actions belong to the main frame; only the menu's own go.
        if (actions[i]->parent() == menu)
            actions[i]->deleteLater();
    }
    std::vector<std::string>& list = TemplateList();
    list = FindTemplateFiles(app.GetProgramFolder());
    if (!list.empty() && separator)
        menu->addSeparator();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const unsigned id = firstId + static_cast<unsigned>(i);
        // A file name shows literally: an "&" in it marks no mnemonic.
        QAction* action = menu->addAction(QString::fromStdString(FileTitle(list[i])).replace(u'&', QStringLiteral("&&")));
        action->setData(id);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        // The menu is the main frame's and outlives this outline.
        connect(action, &QAction::triggered, menu, [run = app.GetMainFrame()->GetMenuEntryRunner(), id] { run(id); });
    }
}

// ---- hooks ----

void CChildFrame::SetSaveDialog(SaveDialog dialog)
{
    SaveDialogHook() = std::move(dialog);
}

void CChildFrame::SetTemplateOutputPrinter(TemplateOutputPrinter printer)
{
    TemplatePrinterHook() = std::move(printer);
}

std::string CChildFrame::RunSaveDialog(const SaveDialogRequest& request)
{
    SetDialogOpen(true);
    SaveDialogRequest shown = request;
    std::string path;
    for (;;) {
        path = SaveDialogHook() ? SaveDialogHook()(this, shown) : DefaultSaveDialog(this, shown);
        // An export never replaces the file of an open outline (this one's included): the dialog comes
        // back for another name.
        if (path.empty() || !app.RefuseFileOfOpenOutline(path))
            break;
        shown.path = path;
    }
    SetDialogOpen(false);
    return path;
}

// ---- commands ----

void CChildFrame::RegisterExportCommands()
{
    for (unsigned id : {Cmd::exportCsv, Cmd::exportText, Cmd::exportHtml, Cmd::exportXml, Cmd::exportPdb})
        OnCommand(id, [this](unsigned command) { OnFileExport(command); });
    OnCommandRange(Cmd::templateExportFirst, Cmd::templateExportLast, [this](unsigned id) { OnTemplateExport(id); });
    OnCommandRange(Cmd::templatePrintFirst, Cmd::templatePrintLast, [this](unsigned id) { OnTemplatePrint(id); });
    // Print and Print Preview go to the grid, whichever pane has the focus.
    auto toGrid = [this](unsigned id) {
        auto* grid = dynamic_cast<COutlinerView*>(FindView(false));
        if (grid == nullptr)
            return;
        SetDialogOpen(true);
        if (id == Cmd::filePrintPreview)
            grid->OnFilePrintPreview();
        else if (id == Cmd::filePrintDirect)
            grid->OnFilePrintDirect();
        else
            grid->OnFilePrint();
        SetDialogOpen(false);
    };
    auto hasGrid = [this](CCmdUI& ui) { ui.Enable(dynamic_cast<COutlinerView*>(FindView(false)) != nullptr); };
    for (unsigned id : {Cmd::filePrint, Cmd::filePrintDirect, Cmd::filePrintPreview})
        OnCommand(id, toGrid, hasGrid);
}

void CChildFrame::OnFileExport(unsigned id)
{
    if (doc == nullptr)
        return;
    SaveDialogRequest request;
    request.title = LoadString(AppStringId::idExportToFile);
    std::string name = GetExportFileName();
    switch (id) {
    case Cmd::exportCsv:
        request.filter = LoadString(AppStringId::idCsvFilter);
        request.extension = "CSV";
        break;
    case Cmd::exportText:
        request.filter = LoadString(AppStringId::idTextFilter);
        request.extension = "TXT";
        break;
    case Cmd::exportHtml:
        request.filter = LoadString(AppStringId::idHtmlFilter);
        request.extension = "HTM";
        break;
    case Cmd::exportXml:
        request.filter = LoadString(AppStringId::idXmlFilter);
        request.extension = "XML";
        break;
    case Cmd::exportPdb:
        request.filter = LoadString(AppStringId::idPdbFilter);
        request.extension = "pdb";
        name = "NO_" + name;
        break;
    default:
        return;
    }
    request.path = (std::filesystem::path(GetExportFolder()) / WithExtension(name, request.extension)).string();
    const std::string path = RunSaveDialog(request);
    if (path.empty())
        return;
    // Each writer reports its own failure (the file is written in full or left as it was).
    switch (id) {
    case Cmd::exportCsv:
        doc->ExportCsvFile(path, ",");
        break;
    case Cmd::exportText:
        doc->ExportTextFile(path);
        break;
    case Cmd::exportHtml:
        doc->ExportHtmlFile(path);
        break;
    case Cmd::exportXml:
        doc->ExportXmlFile(path);
        break;
    default:
        doc->ExportPdbFile(path);
        break;
    }
}

namespace {

// What the template commands give the exporter: the hidden items and the flat setting of the filter.
struct TemplateScope {
    COutlineItemSet hidden;
    bool useHidden = false;
    bool flat = false;
};

TemplateScope MakeTemplateScope(const COutlinerDoc& doc)
{
    TemplateScope scope;
    if (GetAppSettings().GetExportFilter()) {
        doc.GetHiddenItemIds(scope.hidden);
        scope.useHidden = true;
        if (const CItemFilter* filter = doc.IsFilterActive() ? doc.GetOutline().GetActiveFilter() : nullptr)
            scope.flat = filter->flat;
    }
    return scope;
}

}  // namespace

void CChildFrame::OnTemplateExport(unsigned id)
{
    const std::vector<std::string>& list = TemplateList();
    const std::size_t index = id - Cmd::templateExportFirst;
    if (doc == nullptr || id < Cmd::templateExportFirst || index >= list.size())
        return;  // a stale id: the folder changed since the menu was built
    const std::string templatePath = list[index];
    const std::string name = GetExportFileName();
    TemplateScope scope = MakeTemplateScope(*doc);
    CTemplateExporter exporter(&doc->GetOutline(), doc->GetPathName(), name.c_str(),
                               scope.useHidden ? &scope.hidden : nullptr, scope.flat, doc->GetActiveFilterName());
    exporter.ReadTemplateFile(templatePath);

    const std::string folder = GetExportFolder();
    std::string path;
    std::string preset = (std::filesystem::path(folder) / WithExtension(name, exporter.GetExtension())).string();
    if (!exporter.GetOutputPath().empty()) {
        // The template's own output name is written to directly only when it is new and inside the
        // outline's folder; otherwise the user sees it in the save dialog first.
        std::filesystem::path output(exporter.GetOutputPath());
        if (output.is_relative())
            output = std::filesystem::path(folder) / output;
        preset = output.lexically_normal().string();
        if (!PathIsTaken(preset) && LiesInFolder(preset, folder) && app.FindDocumentOfFile(preset) == nullptr)
            path = preset;
    }
    if (path.empty()) {
        SaveDialogRequest request;
        request.title = LoadString(AppStringId::idExportToFile);
        const std::string& ext = exporter.GetExtension();
        request.filter = FormatStringId(AppStringId::idTemplateFilter, ext.c_str(), ext.c_str(), ext.c_str());
        request.extension = ext;
        request.path = preset;
        // The document asks before it replaces a file.
        request.confirmOverwrite = false;
        path = RunSaveDialog(request);
        if (path.empty())
            return;
    }
    if (!doc->ExportTemplateFile(path, exporter))
        return;
    if (ShowAppMessage(AppStringId::idAskViewExport, LoadString(AppStringId::idAskViewExport), PromptButtons::yesNo,
                       PromptIcon::question) == PromptAnswer::yes)
        OpenFileOrTell(path, "The exported file");
}

void CChildFrame::OnTemplatePrint(unsigned id)
{
    const std::vector<std::string>& list = TemplateList();
    const std::size_t index = id - Cmd::templatePrintFirst;
    if (doc == nullptr || id < Cmd::templatePrintFirst || index >= list.size())
        return;
    if (doc->IsNewUntitled() || doc->GetPathName().empty() || !PathIsTaken(doc->GetPathName())) {
        ShowAppMessage(AppStringId::idSaveBeforeTemplatePrint, PromptButtons::ok, PromptIcon::warning);
        return;
    }
    const std::string templatePath = list[index];
    const std::string templateName = FileTitle(templatePath);
    if (ShowAppMessage(AppStringId::idAskTemplatePrint,
                       FormatStringId(AppStringId::idAskTemplatePrint, templateName.c_str()), PromptButtons::yesNo,
                       PromptIcon::question) != PromptAnswer::yes)
        return;
    const std::string name = GetExportFileName();
    TemplateScope scope = MakeTemplateScope(*doc);
    CTemplateExporter exporter(&doc->GetOutline(), doc->GetPathName(), name.c_str(),
                               scope.useHidden ? &scope.hidden : nullptr, scope.flat, doc->GetActiveFilterName());
    exporter.ReadTemplateFile(templatePath);

    // A fresh private folder per print, so no other user can see or replace the file.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        ShowAppMessage(AppStringId::idTemplatePrintFailed, PromptButtons::ok, PromptIcon::warning);
        return;
    }
    const std::string output = folder.path().toStdString() + "/" + templateName + "." + exporter.GetExtension();
    if (!doc->ExportTemplateFile(output, exporter))
        return;
    SetDialogOpen(true);
    if (TemplatePrinterHook())
        TemplatePrinterHook()(this, output, exporter.GetExtension());
    else
        DefaultTemplatePrinter(this, output, exporter.GetExtension());
    SetDialogOpen(false);
}
