// The program's entry point. A command-line job runs on its own, without a window (and without needing a
// display); everything else is the whole life of the application object inside the Qt application.

#include "ChildFrame.h"
#include "ColorPrefPage.h"
#include "CommandLineInfo.h"
#include "CommandLineJobs.h"
#include "CrashHandler.h"
#include "DesktopOpen.h"
#include "Help.h"
#include "IconListBox.h"
#include "ItemDetailsSheet.h"
#include "MainFrame.h"
#include "NotesEditView.h"
#include "OutlineColumnsDlg.h"
#include "OutlinerApp.h"
#include "OutlinerView.h"
#include "PickKeywordsDlg.h"
#include "PreferencesSheet.h"
#include "PropertyPage.h"
#include "SyncLibrary.h"
#include "TarvikUserConfig.h"

#include <QApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// While the Qt application is made: Qt ends a start that finds no display it can open with a fatal
// message and an abort, which the crash handler would take for a crash. It is a failure to start, said
// plainly; Qt's own platform warnings are held back meanwhile and passed on when the start goes ahead.
QtMessageHandler passOn = nullptr;
std::vector<std::pair<QtMsgType, QString>>* heldBack = nullptr;

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            std::fprintf(stderr, "Tarvik cannot open the display \"%s\".\n", display);
        else
            std::fprintf(stderr, "Tarvik cannot open a display: none is set (DISPLAY is empty).\n");
        std::fprintf(stderr, "Start it inside a desktop session, or set DISPLAY to a display that you can reach.\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (heldBack != nullptr && context.category != nullptr && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        heldBack->emplace_back(type, message);
        return;
    }
    if (passOn != nullptr)
        passOn(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The document's one file to show, the log of a failed synchronisation, opens as the program's other
// files do: a failure is said, with the file's path.
class CSyncLogOpener : public IDesktopOpener {
public:
    bool OpenFile(const std::string& path) override { return OpenFileOrTell(path, "The synchronization log"); }
};

}  // namespace

int main(int argc, char** argv)
{
    InstallCrashHandler();
    std::vector<std::string> all;
    for (int i = 1; i < argc; ++i)
        all.emplace_back(argv[i]);
    CTarvikCommandLineInfo info;
    info.ParseCommandLine(all);
    if (info.IsJob())
        return RunCommandLineJob(info);

    std::vector<std::pair<QtMsgType, QString>> platformMessages;
    heldBack = &platformMessages;
    passOn = qInstallMessageHandler(OnStartMessage);
    QApplication qtApp(argc, argv);
    qInstallMessageHandler(passOn);
    heldBack = nullptr;
    for (const auto& [type, message] : platformMessages)
        OnStartMessage(type, QMessageLogContext(nullptr, 0, nullptr, "qt.qpa"), message);
    // Numbers in files are read and written in the C locale; only displays use the user's.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Tarvik");
    QApplication::setOrganizationName("Kelsim Software");

    // Qt has taken its own options out of argv; the rest are ours, as the bytes they were given in.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    // Outline windows show the real grid and the notes pane.
    SetChildPaneFactory(MakeProgramPanes);
    CNotesEditView::SetContextHelp([](int topic) { ShowContextHelp(topic); });
    InstallDocumentPartnerSync();
    static CSyncLogOpener syncLogOpener;
    SetDesktopOpener(&syncLogOpener);
    // The grid's Jump to linked outline opens through the application.
    COutlinerView::SetOutlineOpener([](const std::string& path) {
        if (COutlinerApp* app = GetTheApp())
            app->OpenDocumentFile(path);
    });

    CPropertyPage::SetHelpHandler([](int topic) { ShowContextHelp(topic); });
    // Edit Colors, Edit Categories and Edit View of the grid open the outline's preferences.
    // The preferences sheet's Views and Colors pages.
    CPreferencesSheet::SetPageFactory(CPreferencesSheet::kViewsPage, [](COutlinerDoc* doc, COutlineDefaults*) -> CPropertyPage* {
        return doc != nullptr ? new COutlineColumnsDlg(*doc) : nullptr;
    });
    CPreferencesSheet::SetPageFactory(CPreferencesSheet::kColorsPage, [](COutlinerDoc* doc, COutlineDefaults* defaults) -> CPropertyPage* {
        return new CColorPrefPage(doc, defaults);
    });
    // A changed view list refills the Views toolbar's combo.
    COutlineColumnsDlg::SetViewComboRefresher([] {
        if (COutlinerApp* app = GetTheApp())
            if (CMainFrame* main = app->GetMainFrame())
                main->FillViewCombo();
    });
    // Insert Keywords of the grid and the item details' Links page pick from the user's keyword list.
    const auto pickUserKeywords = [](QWidget* parent, CKeywordSet& picked, bool& replace) {
        COutlinerApp* app = GetTheApp();
        CTarvikUserConfig* config = app != nullptr ? app->GetUserConfig() : nullptr;
        if (config == nullptr)
            return false;
        CPickKeywordsDlg picker(config->keywords, parent);
        if (picker.exec() != QDialog::Accepted)
            return false;
        picked = picker.picked;
        replace = picker.replace;
        return true;
    };
    COutlinerView::SetKeywordPicker([pickUserKeywords](CKeywordSet& picked, bool& replace, QWidget* parent) {
        return pickUserKeywords(parent, picked, replace);
    });
    CItemLinksDlg::pickKeywords = pickUserKeywords;
    COutlinerView::SetPreferencesOpener([](COutlinerDoc& doc, int startPage, QWidget* parent) {
        CPreferencesSheet sheet(&doc, CPreferencesSheet::kOutlineCaption, parent, startPage);
        sheet.DoModal();
    });

    // Details (Alt+Enter) and the grid's double clicks open the item details sheet.
    COutlinerView::SetItemDetailsOpener([](COutlinerDoc& doc, int startPage, QWidget* parent) {
        CItemDetailsSheet sheet(CItemDetailsSheet::kCaption, doc, parent, startPage);
        sheet.DoModal();
    });

    COutlinerApp app;
    SetDialogIconDb(&app.GetIconDb());
    return app.Run(arguments);
}
