#pragma once
// Shared helpers of the shell tests: the one QApplication (offscreen, one fixed font), a private home
// with its XDG folders for each test, a prompt that records every question and answers from a script,
// outline files written on the fly, and an application object whose dialogs are scripted.

#include "OutlinerApp.h"
#include "RegistryStore.h"
#include "Services.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class COutlinerDoc;

// The QApplication of the test program, made on first use.
QApplication& TestQApp();

// A fresh folder under /tmp, removed with everything in it when the object goes.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Sets (or unsets, with nullopt) environment variables for the life of the object.
class CEnvironmentScope {
public:
    CEnvironmentScope() = default;
    ~CEnvironmentScope();
    CEnvironmentScope(const CEnvironmentScope&) = delete;
    CEnvironmentScope& operator=(const CEnvironmentScope&) = delete;
    void Set(const char* name, const std::optional<std::string>& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside one temporary folder.
class CTestHome {
public:
    CTestHome();
    const std::string& Path() const { return folder.Path(); }
    std::string DataHome() const { return folder / "data"; }
    std::string ConfigHome() const { return folder / "config"; }
    std::string RuntimeDir() const { return folder / "run"; }
    std::string Documents() const { return folder / "Documents"; }
    std::string File(const std::string& name) const { return folder / name; }
    CEnvironmentScope& Environment() { return environment; }

private:
    CTempFolder folder;
    CEnvironmentScope environment;
};

// One question a test saw.
struct CPromptRecord {
    unsigned id = 0;
    std::string text;
    PromptStyle style;
};

class CScriptedPrompt : public IPrompt {
public:
    CScriptedPrompt() { SetPrompt(this); }
    ~CScriptedPrompt() override { SetPrompt(nullptr); }

    PromptAnswer Ask(unsigned messageId, const std::string& text, const PromptStyle& style) override;

    // Answers in order; when they run out, the answer that changes nothing.
    std::deque<PromptAnswer> answers;
    // Runs inside each question (before its answer), like the question's own event loop.
    std::function<void()> whileAsking;
    std::vector<CPromptRecord> asked;

    bool WasAsked(unsigned id) const;
};

// An outline file with one item per (level, text, note).
struct CTestItem {
    int level = 0;
    std::string text;
    std::string note;
};
void WriteTestOutline(const std::string& path, const std::vector<CTestItem>& items);

// The application object with scripted dialogs.
class CTestApp : public COutlinerApp {
public:
    explicit CTestApp(CAppOptions options);

    bool RunUserDialog(const std::string& preselect, std::string& chosenKey) override;
    std::string GetOpenFileName(const std::string& title, const std::string& filter, const std::string& folder) override;
    std::string GetSaveFileName(const std::string& title, const std::string& filter,
                                const std::string& suggestion) override;
    std::string GetFolderName(const std::string& title, const std::string& folder) override;

    // What the user dialog answers: a key name, or none for closing it without OK.
    std::optional<std::string> userDialogAnswer;
    std::vector<std::string> userDialogPreselections;
    std::string openFileAnswer;
    // What the last file-open dialog was given.
    std::string openFileFilter;
    std::string openFileFolder;
    std::string saveFileAnswer;
    // Answers of the save dialog in turn, ahead of saveFileAnswer; the name each dialog suggested.
    std::deque<std::string> saveFileAnswers;
    std::vector<std::string> saveFileSuggestions;
    // What the folder chooser answers, and the title and folder it was opened with.
    std::string folderAnswer;
    std::string folderTitle;
    std::string folderStart;
};

// Options for tests: no message boxes, no desktop cache tools, a fixed program folder.
CAppOptions TestAppOptions(const std::string& programFolder);

// Runs the event loop for a while (and until the condition holds, when one is given).
void PumpEvents(int milliseconds = 50);
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Answers to Qt's own modal dialogs, for a timer that looks at the active modal widget: a message box's
// button (a box without it fails the test, naming the buttons it has, and is closed unanswered), and a
// file dialog's name as typed, accepted through the dialog's own accept (which asks about a taken name)
// once the timer is free to answer that.
void ClickMessageBoxButton(QMessageBox& box, QMessageBox::StandardButton button);
void AcceptFileDialogName(QFileDialog& dialog, const QString& name);

// That timer: from now until Stop (or its end), every 10 ms, answer gets the modal widget in front (null
// when there is none). It goes on inside the dialogs' own event loops.
class CModalAnswerer {
public:
    explicit CModalAnswerer(std::function<void(QWidget* modal)> answer);
    void Stop() { timer.stop(); }

private:
    QTimer timer;
};

// The program built beside the tests; empty when it is not there.
std::string TarvikProgramPath();

// While the object lives, new outline windows hold the real grid and notes pane instead of the simple
// list pane the shell tests use by default.
class CGridAndNotesPanes {
public:
    CGridAndNotesPanes();
    ~CGridAndNotesPanes();
    CGridAndNotesPanes(const CGridAndNotesPanes&) = delete;
    CGridAndNotesPanes& operator=(const CGridAndNotesPanes&) = delete;
};

// The texts of the document rows a child frame's outline pane shows.
std::vector<std::string> OutlinePaneRows(QWidget* pane);

// A started application against a private home, with a registry store of its own per run (as a new
// process would have), answering questions through a scripted prompt.
class CAppFixture : public ::testing::Test {
protected:
    CAppFixture();
    ~CAppFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Starts a run with the arguments; the result of InitInstance.
    bool StartApp(const std::vector<std::string>& arguments = {});
    // Closes the main window (questions take the prompt's answers) and ends the run.
    void StopApp();
    // Ends the run and starts a new one, as a new process.
    bool RestartApp(const std::vector<std::string>& arguments = {});

    CMainFrame& Frame();
    std::vector<CChildFrame*> Frames();
    std::string RegistryFile() const;

    CTestHome home;
    std::string programFolder;
    CAppOptions options;
    std::unique_ptr<CRegistryStore> store;
    std::unique_ptr<CRegistryStoreScope> storeScope;
    CScriptedPrompt prompt;
    std::unique_ptr<CTestApp> app;
    int exitCode = -1;
    std::string savedWorkingFolder;
    // Set before StartApp to script the user chooser of the start-up.
    std::optional<std::string> userDialogAnswer;
};
