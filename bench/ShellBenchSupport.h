#pragma once
// What the benchmarks of the whole program share: a private home below the temporary folder that the
// environment points into, and the application started there without its first-run prompts.

#include "BenchSupport.h"
#include "ChildFrame.h"
#include "DocTestAccess.h"
#include "DocumentBenchOutline.h"
#include "MainFrame.h"
#include "OutlineFile.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"
#include "Services.h"

#include <QApplication>
#include <QMdiArea>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

class CBenchApp : public COutlinerApp {
public:
    using COutlinerApp::COutlinerApp;
    bool RunUserDialog(const std::string&, std::string&) override { return false; }
};

// The homes made so far; removed when the program exits, since the sessions that own them live until then.
inline std::vector<std::string>& BenchHomesToRemove()
{
    static std::vector<std::string> homes;
    return homes;
}

// A fresh home with data, config, runtime, program and work folders; HOME and the XDG folders point into
// it. The application object is made after, so it sees them.
inline std::string MakeBenchHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-bench-XXXXXX").string();
    std::string home = mkdtemp(pattern.data());
    if (BenchHomesToRemove().empty())
        std::atexit([] {
            std::error_code error;
            for (const std::string& made : BenchHomesToRemove())
                std::filesystem::remove_all(made, error);
        });
    BenchHomesToRemove().push_back(home);
    for (const char* sub : {"data", "config", "run", "program", "work"})
        std::filesystem::create_directories(home + "/" + sub);
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    App();
    return home;
}

// The application with its program folder in the home, started.
inline std::unique_ptr<CBenchApp> StartBenchApp(const std::string& home)
{
    CAppOptions options;
    options.programFolder = home + "/program";
    options.programPath = home + "/program/tarvik";
    options.installPrompt = false;
    options.refreshShellCaches = false;
    auto app = std::make_unique<CBenchApp>(options);
    app->InitInstance({});
    return app;
}

// Drops the session's prompt and removes the home with all in it.
inline void EndBenchHome(const std::string& home)
{
    SetPrompt(nullptr);
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

// Makes the outline window `frame` the active one of the main window and lets it settle; null stays null.
inline CMainFrame* ActivateBenchFrame(CBenchApp& app, CChildFrame* frame)
{
    if (frame == nullptr)
        return nullptr;
    auto* main = static_cast<CMainFrame*>(app.GetMainFrame());
    main->GetMdiArea()->setActiveSubWindow(frame);
    QApplication::processEvents();
    return main;
}

// Answers every question "No", so that no prompt waits for a user.
class CBenchPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned, const std::string&, const PromptStyle&) override { return PromptAnswer::no; }
};

// The program started in a home of its own, with an outline window of the realistic benchmark outline for
// each count, made as the program makes them (the grid and the notes pane), the outline saved and opened.
struct CBenchOutlineWindows {
    std::string home;
    CRegistryStore store;
    std::unique_ptr<CRegistryStoreScope> scope;
    CBenchPrompt prompt;
    std::unique_ptr<CBenchApp> app;
    std::map<int, CChildFrame*> frames;

    CBenchOutlineWindows()
    {
        home = MakeBenchHome();
        scope = std::make_unique<CRegistryStoreScope>(store);
        SetPrompt(&prompt);
        SetChildPaneFactory(MakeProgramPanes);
        app = StartBenchApp(home);
        for (int count : {1000, 100000}) {
            COutlinerDoc made;
            MakeBenchOutline(made, count);
            const std::string path = home + "/work/outline" + std::to_string(count) + ".otl";
            SaveOutlineFile(DocState::Outline(made), path);
            COutlinerDoc* doc = app->OpenDocumentFile(path);
            frames[count] = doc != nullptr ? app->GetDocumentFrame(doc) : nullptr;
        }
    }
    ~CBenchOutlineWindows()
    {
        SetChildPaneFactory({});
        EndBenchHome(home);
    }
    CBenchOutlineWindows(const CBenchOutlineWindows&) = delete;
    CBenchOutlineWindows& operator=(const CBenchOutlineWindows&) = delete;
};
