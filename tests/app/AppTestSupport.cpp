/*
 * Lets tests run the whole application inside one process and steer it without a user. The
 * fixture's home first redirects the environment into a temporary folder, SetUp makes the
 * QApplication, and StartApp then builds a registry store and the application on top. Questions
 * and file names are answered from fields the test fills beforehand, while Qt's own modal dialogs
 * are answered from a timer. Events are handled when a helper pumps them, so effects of a close or
 * a posted call show after a pump. Environment, working folder and pane factory are process-wide,
 * so the objects that change them put them back.
 */
#include "AppTestSupport.h"

#include "ChildFrame.h"
#include "NotesEditView.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "OutlineItem.h"
#include "OutlinerView.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QListWidget>
#include <QMetaEnum>
#include <QThread>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

QApplication& TestQApp()
{
    static QApplication* app = [] {
        // A platform chosen in the environment wins. The default must be set before the
        // constructor below, which reads it.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of the lambda.
        static int argc = 1;
        static char name[] = "tests_app";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setFont(QFont("DejaVu Sans", 10));
        return created;
    }();
    return *app;
}

CTempFolder::CTempFolder()
{
    std::string pattern = "/tmp/tarvik-app-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and path is taken
    // only after it succeeds.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, error);
}

CEnvironmentScope::~CEnvironmentScope()
{
    // Undone newest first, so a name set twice ends at its first value: with x before, then Set to
    // 1 and 2, the list holds x, 1 and the loop restores 1, then x.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void CEnvironmentScope::Set(const char* name, const std::optional<std::string>& value)
{
    const char* old = std::getenv(name);
    // The old value is copied before setenv or unsetenv, which may invalidate the pointer from
    // getenv. A variable that was unset is kept as nullopt, distinct from an empty one.
    saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

CTestHome::CTestHome()
{
    for (const char* sub : {"data", "config", "run", "Documents"})
        std::filesystem::create_directories(folder / sub);
    ::chmod(RuntimeDir().c_str(), 0700);
    // The environment member is declared after folder and so destroyed first: the variables point
    // away before the folder is removed.
    environment.Set("HOME", folder.Path());
    environment.Set("XDG_DATA_HOME", DataHome());
    environment.Set("XDG_CONFIG_HOME", ConfigHome());
    environment.Set("XDG_RUNTIME_DIR", RuntimeDir());
    for (const char* name : {"U3_APP_DATA_PATH", "U3_DEVICE_DOCUMENT_PATH", "U3_HOST_EXEC_PATH",
                             "U3_DEVICE_EXEC_PATH", "U3_DEVICE_SERIAL"})
        environment.Set(name, std::nullopt);
}

PromptAnswer CScriptedPrompt::Ask(unsigned messageId, const std::string& text, const PromptStyle& style)
{
    asked.push_back({messageId, text, style});
    // Runs after the question is recorded and before the queue is looked at, so the callback can
    // inspect asked and still push the answer to this very question.
    if (whileAsking)
        whileAsking();
    if (!answers.empty()) {
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    switch (style.buttons) {
    case PromptButtons::ok:
        return PromptAnswer::ok;
    case PromptButtons::yesNo:
        return PromptAnswer::no;
    default:
        return PromptAnswer::cancel;
    }
}

bool CScriptedPrompt::WasAsked(unsigned id) const
{
    for (const CPromptRecord& record : asked)
        if (record.id == id)
            return true;
    return false;
}

void WriteTestOutline(const std::string& path, const std::vector<CTestItem>& items)
{
    COutline outline;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int index = outline.InsertNewItem(static_cast<int>(i), 0);
        COutlineItem* item = outline.GetItem(index);
        // The cast wraps a negative level to a huge one (-1 becomes 4294967295), so test items
        // need levels from 0 up.
        item->SetLevel(static_cast<std::uint32_t>(items[i].level));
        item->SetText(items[i].text);
        item->SetNote(items[i].note);
    }
    std::string error;
    if (!SaveOutlineFile(outline, path, &error))
        throw std::runtime_error("cannot write " + path + ": " + error);
}

CTestApp::CTestApp(CAppOptions options) : COutlinerApp(std::move(options)) {}

bool CTestApp::RunUserDialog(const std::string& preselect, std::string& chosenKey)
{
    userDialogPreselections.push_back(preselect);
    // Without an answer chosenKey stays untouched, and the preselection has been recorded all the
    // same.
    if (!userDialogAnswer)
        return false;
    chosenKey = *userDialogAnswer;
    return true;
}

std::string CTestApp::GetOpenFileName(const std::string&, const std::string& filter, const std::string& folder)
{
    openFileFilter = filter;
    openFileFolder = folder;
    return openFileAnswer;
}

std::string CTestApp::GetSaveFileName(const std::string&, const std::string&, const std::string& suggestion)
{
    saveFileSuggestions.push_back(suggestion);
    // saveFileAnswer is not used up: with a, b queued and c as the fallback, four dialogs get a,
    // b, c, c.
    if (saveFileAnswers.empty())
        return saveFileAnswer;
    std::string answer = saveFileAnswers.front();
    saveFileAnswers.pop_front();
    return answer;
}

std::string CTestApp::GetFolderName(const std::string& title, const std::string& folder)
{
    folderTitle = title;
    folderStart = folder;
    return folderAnswer;
}

CAppOptions TestAppOptions(const std::string& programFolder)
{
    CAppOptions options;
    options.programFolder = programFolder;
    options.programPath = programFolder + "/tarvik";
    options.installPrompt = false;
    options.refreshShellCaches = false;
    return options;
}

void PumpEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents called outside a running event loop leaves deleteLater objects alive; this
        // call really destroys them. The do loop gives one full pass even for 0 ms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

void ClickMessageBoxButton(QMessageBox& box, QMessageBox::StandardButton button)
{
    if (QAbstractButton* shown = box.button(button)) {
        shown->click();
        return;
    }
    // Never another button in its place: the test fails, naming both sides, and the box closes unanswered
    // so that the test still comes to its end.
    const QMetaEnum names = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    std::string had;
    for (QAbstractButton* shown : box.buttons()) {
        const char* name = names.valueToKey(box.standardButton(shown));
        had += std::string(had.empty() ? "" : ", ") + (name != nullptr ? name : "\"" + shown->text().toStdString() + "\"");
    }
    const char* asked = names.valueToKey(button);
    // ADD_FAILURE does not return from the function, so the reject below still runs and ends the
    // dialog's loop.
    ADD_FAILURE() << "the message box \"" << box.text().toStdString() << "\" has no " << (asked != nullptr ? asked : "such")
                  << " button to click; its buttons: " << (had.empty() ? "none" : had);
    box.reject();
}

void AcceptFileDialogName(QFileDialog& dialog, const QString& name)
{
    dialog.selectFile(name);
    // Queued, because accept may open a question with its own event loop, and a timer still inside
    // its callback could not fire to answer it. The cast reaches the public QDialog::accept, as
    // QFileDialog's is protected; the virtual call still runs the file dialog's version.
    QMetaObject::invokeMethod(&dialog, [&dialog] { static_cast<QDialog&>(dialog).accept(); }, Qt::QueuedConnection);
}

CModalAnswerer::CModalAnswerer(std::function<void(QWidget* modal)> answer)
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [answer = std::move(answer)] { answer(QApplication::activeModalWidget()); });
    timer.start();
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns without pumping,
    // and one met in the last pass still counts.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

std::string TarvikProgramPath()
{
    const std::string path = std::string(TARVIK_BUILD_DIR) + "/app/tarvik";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

CGridAndNotesPanes::CGridAndNotesPanes()
{
    // Both panes get the frame as parent, which then owns them. The destructor sets an empty
    // factory, not the previous one, so these objects must not be nested.
    SetChildPaneFactory([](CChildFrame& frame, COutlinerDoc& doc, QWidget*& outline, QWidget*& notes) {
        outline = new COutlinerView(doc, &frame);
        notes = new CNotesEditView(doc, &frame);
    });
}

CGridAndNotesPanes::~CGridAndNotesPanes()
{
    SetChildPaneFactory({});
}

std::vector<std::string> OutlinePaneRows(QWidget* pane)
{
    std::vector<std::string> rows;
    // A null pane or another kind of widget gives no rows, just like an empty list.
    if (auto* list = qobject_cast<QListWidget*>(pane))
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

// ---- CAppFixture ----

#include "MainFrame.h"

// Relies on home being declared before programFolder, since members are built in that order.
CAppFixture::CAppFixture() : programFolder(home.File("program"))
{
    std::filesystem::create_directories(programFolder);
    options = TestAppOptions(programFolder);
}

CAppFixture::~CAppFixture() = default;

void CAppFixture::SetUp()
{
    TestQApp();
    std::error_code error;
    savedWorkingFolder = std::filesystem::current_path(error).string();
}

void CAppFixture::TearDown()
{
    // The application ends first, then the scope, then the store the scope refers to.
    StopApp();
    storeScope.reset();
    store.reset();
    if (!savedWorkingFolder.empty())
        [[maybe_unused]] const int ignored = ::chdir(savedWorkingFolder.c_str());
}

bool CAppFixture::StartApp(const std::vector<std::string>& arguments)
{
    // The scope goes before the store it was built on is replaced. An earlier run must have been
    // stopped, since the new application is constructed before the assignment destroys the old
    // one.
    storeScope.reset();
    store = std::make_unique<CRegistryStore>();
    storeScope = std::make_unique<CRegistryStoreScope>(*store);
    app = std::make_unique<CTestApp>(options);
    app->userDialogAnswer = userDialogAnswer;
    const bool started = app->InitInstance(arguments);
    PumpEvents(30);
    return started;
}

void CAppFixture::StopApp()
{
    // Makes a second call harmless, such as TearDown after a test that stopped the run itself.
    if (app == nullptr)
        return;
    if (app->GetMainFrame() != nullptr && app->GetMainFrame()->isVisible())
        app->GetMainFrame()->close();
    PumpEvents(20);
    // Kept in the fixture so that a test can read it once the application is gone.
    exitCode = app->ExitInstance(0);
    app.reset();
    PumpEvents(10);
}

bool CAppFixture::RestartApp(const std::vector<std::string>& arguments)
{
    StopApp();
    return StartApp(arguments);
}

CMainFrame& CAppFixture::Frame()
{
    // Valid only between StartApp and StopApp, and only if start-up got as far as a main frame;
    // neither pointer is checked.
    return *app->GetMainFrame();
}

std::vector<CChildFrame*> CAppFixture::Frames()
{
    return app->GetMainFrame()->GetChildFrames();
}

std::string CAppFixture::RegistryFile() const
{
    return home.ConfigHome() + "/Kelsim/Tarvik/registry.xml";
}

// The font configuration library keeps a cache for the life of the process that the leak checker
// cannot see as reachable; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its unmangled name and ignores leaks whose stack
    // matches the pattern.
    return "leak:libfontconfig.so\n";
}
