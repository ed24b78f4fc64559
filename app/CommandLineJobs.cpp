/*
 * Runs a batch job without a window: an export to text or XML, or an import into an outline file.
 * The outer RunCommandLineJob installs an application object and a prompt as the global services,
 * has the application load folders, settings and users, and passes a context to the inner
 * overload, which picks the job. Each job works on an outline of its own, reports failures on
 * standard error and returns an exit code. An import also enters its result in the current user's
 * outline list. The two functions at the end put defaults and a category into an outline and serve
 * the application object's overrides.
 */
#include "CommandLineJobs.h"

#include "AppSettings.h"
#include "AppStringIds.h"
#include "CategoryList.h"
#include "CommandLineInfo.h"
#include "CsvImport.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "ItemFilter.h"
#include "Keywords.h"
#include "Outline.h"
#include "OutlineDefaults.h"
#include "OutlineFile.h"
#include "OutlineItemSet.h"
#include "PalmUserSource.h"
#include "PathMacros.h"
#include "Profile.h"
#include "RegistryStore.h"
#include "RegistryXml.h"
#include "StaticObjects.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"
#include "TemplateExport.h"
#include "TextCase.h"
#include "TextLines.h"
#include "XmlImporter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

// A job's message on standard error. It may quote a file (a damaged line, a name read from it): control
// characters are shown as escapes, so that the file cannot drive the terminal.
void PrintJobMessage(const std::string& text)
{
    // The text is an argument and not the format, so a percent sign quoted from a file is printed
    // as it stands.
    std::fprintf(stderr, "tarvik: %s\n", EscapeControlCharsKeepingLines(text).c_str());
}

template <class... Args>
void Report(unsigned id, Args... args)
{
    PrintJobMessage(FormatStringId(id, args...));
}

// Reads the outline file; false (with the reason on standard error) when it cannot be opened or read. A
// damaged file is a file that cannot be read, whatever the loader throws.
bool LoadJobOutline(COutline& outline, const std::string& path)
{
    std::string error;
    // A false return and an exception lead to the same report below; the last handler covers
    // exceptions that are not derived from std::exception.
    try {
        if (LoadOutlineFile(outline, path, &error))
            return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    Report(AppStringId::idJobCannotOpenOutline, path.c_str(), error.c_str());
    return false;
}

// The file's name without its folder and without its last extension.
std::string TitleOfPath(const std::string& path)
{
    std::string name = GetFileNameOfPath(path);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is part of the name: ".plan" stays whole, while "plan.v2.otl" becomes
    // "plan.v2".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Answers every question of a job without asking anybody: the text goes to standard error, the answer is
// the one that changes nothing.
class CJobPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned, const std::string& text, const PromptStyle& style) override
    {
        PrintJobMessage(text);
        switch (style.buttons) {
        case PromptButtons::ok:
            return PromptAnswer::ok;
        case PromptButtons::yesNo:
            return PromptAnswer::no;
        default:
            return PromptAnswer::cancel;
        }
    }
};

// The application as far as a job needs it, set up without any window.
class CJobApp : public IOutlinerApp {
public:
    explicit CJobApp(const CJobOptions& options) : options(options) {}

    // The order matters: the folder layout says where the settings are, the settings name the
    // remembered user, and that user decides which configuration is loaded. It has to run before a
    // job uses the categories or the user.
    void Start(const CTarvikCommandLineInfo& info)
    {
        const EnvironmentLookup environment =
            options.environment ? options.environment : EnvironmentLookup(GetEnvironmentValue);
        layout = ChooseFolderLayout(info.u3, info.carrowin, GetProgramFolder(), GetShellAppDataPath(),
                                    GetShellDocumentsPath(), environment);
        SetAppDataFolder(layout.appData);
        SetDocumentsFolder(layout.documents);
        SetInstallPathFolder(layout.installPath);
        SetInstallAuxPathFolder(layout.installAuxPath);
        SetProfileKey(kCompanyKey, layout.profileName);

        // The settings are read, never written back: a job changes nothing but its output and the user's
        // outline list. A portable layout reads its settings file into a store of its own.
        std::string error;
        if (layout.portable) {
            // The store is filled and used through the scope, which lives as long as this object,
            // so the settings stay reachable throughout the job.
            portableStore = std::make_unique<CRegistryStore>();
            portableScope = std::make_unique<CRegistryStoreScope>(*portableStore);
            if (HKEY key = GetAppRegistryKey()) {
                const std::string path = CombinePath(layout.appData, kPortableSettingsFile);
                // A missing settings file is no error and gives no message. A file that cannot be
                // read is reported, and the job goes on.
                if (Exists(path) && !LoadSettingsFromXml(key, path, &error))
                    PrintJobMessage(error);
                RegCloseKey(key);
            }
        } else if (!LoadRegistryStore(GetRegistryStorePath(), &error)) {
            PrintJobMessage("the settings could not be read: " + error);
        }
        GetAppSettings().Load();
        GetOutlineDefaults().LoadDefaults();

        if (!layout.portable) {
            // Owns the source only when none came with the options; a source from the options
            // stays with the caller.
            std::unique_ptr<IPalmUserSource> folderSource;
            IPalmUserSource* source = options.palmUsers;
            if (source == nullptr) {
                folderSource = std::make_unique<CPalmDesktopFolderSource>();
                source = folderSource.get();
            }
            LoadPalmDesktopUsers(*source, users);
        }
        // IsDesktopUser compares with this same key, so the two must change together.
        users.AddUser("<desktop>", "<Desktop Only Registration>", GetAppDataFolderOfLayout(), "Windows", "");
        users.Load();
        // A job never asks: without a remembered user the first one serves.
        currentUser = users.FindByName(GetAppSettings().GetPalmUserName());
        // currentUser stays -1 only when the list is empty, and GetCurrentUser then returns null.
        if (currentUser < 0 && !users.empty())
            currentUser = 0;
        LoadUserConfig();
    }

    // An unknown name leaves the current user and the loaded configuration as they were. A known
    // one reloads the configuration, so changes made to it in memory before the call do not carry
    // over to the new user.
    bool SelectUser(const std::string& name)
    {
        const int index = users.FindByName(name);
        if (index < 0)
            return false;
        currentUser = index;
        LoadUserConfig();
        return true;
    }

    std::string GetProgramFolder() override
    {
        return options.programFolder.empty() ? GetModuleFolder() : options.programFolder;
    }
    const CTarvikUser* GetCurrentUser() override
    {
        // The sign is tested before the cast, since -1 would turn into a huge index.
        return currentUser >= 0 && static_cast<std::size_t>(currentUser) < users.size()
                   ? &users[static_cast<std::size_t>(currentUser)]
                   : nullptr;
    }
    CTarvikUserConfig* GetUserConfig() override { return &userConfig; }
    bool IsDesktopUser() override
    {
        const CTarvikUser* user = GetCurrentUser();
        return user != nullptr && user->GetKeyName() == "<desktop>";
    }
    void ApplyOutlineDefaults(COutline& outline, bool itemDefaults, bool otherDefaults) override
    {
        ApplyNewOutlineDefaults(outline, GetOutlineDefaults(), itemDefaults, otherDefaults);
    }
    void SetOutlineCategoryByName(COutline& outline, const std::string& name) override
    {
        // True means that the list gained a name, so the cached names are out of date. They are
        // rebuilt at the next GetOutlineCategoryNames call.
        if (SetOutlineCategoryFromList(outline, userConfig.categories, name))
            categoryNames.clear();
    }
    // Fills the cache on first use. The result refers to the member itself, so a later category
    // change or user switch also changes what the caller holds.
    const std::vector<std::string>& GetOutlineCategoryNames() override
    {
        if (categoryNames.empty())
            for (int i = 0; i < userConfig.categories.GetCount(); ++i)
                categoryNames.push_back(userConfig.categories.GetName(i));
        return categoryNames;
    }

private:
    static bool Exists(const std::string& path)
    {
        std::error_code error;
        return std::filesystem::exists(path, error);
    }

    std::string GetAppDataFolderOfLayout()
    {
        const std::string folder = GetLayoutAppDataFolder(layout);
        // The folder is created for an installed layout only; a failure here does not stop the
        // job.
        if (!folder.empty() && !layout.portable && !Exists(folder))
            CreateFolderTree(folder);
        return folder;
    }

    void LoadUserConfig()
    {
        // The names belong to the previous user's categories and must go even if no user follows.
        categoryNames.clear();
        const CTarvikUser* user = GetCurrentUser();
        if (user == nullptr)
            return;
        userConfig.LoadForUser(*user);
        if (!userConfig.GetErrorText().empty()) {
            // KeepDamagedFile is called while the message is being put together, so removing the
            // report would remove that step too.
            const std::string info = userConfig.GetErrorText() + "\n" + userConfig.KeepDamagedFile();
            Report(AppStringId::idJobUserConfigDamaged, userConfig.GetFilePath().c_str(), info.c_str());
        }
        // An empty list and a list whose first name is blank both count as having no categories
        // and get the default ones.
        if (userConfig.categories.GetCount() == 0 || userConfig.categories.GetName(0).empty())
            userConfig.categories.LoadFromResources(DocumentStringId::kFirstDefaultCategoryString, 3);
        // The first keyword category gets the same string that starts the default outline
        // categories.
        if (userConfig.keywords.GetCategories().GetCount() == 0)
            userConfig.keywords.SetCategoryName(0, LoadString(DocumentStringId::kFirstDefaultCategoryString));
    }

    // A copy, so the caller's options need not outlive this object; what the palmUsers pointer
    // refers to must still exist during Start.
    CJobOptions options;
    CFolderLayout layout;
    // Declared before the scope because members are destroyed in reverse order: the scope ends
    // while its store still exists.
    std::unique_ptr<CRegistryStore> portableStore;
    std::unique_ptr<CRegistryStoreScope> portableScope;
    CTarvikUsers users;
    int currentUser = -1;
    CTarvikUserConfig userConfig;
    std::vector<std::string> categoryNames;
};

// Installs the job's services for the time of the job and puts the previous ones back.
class CJobServicesScope {
public:
    CJobServicesScope(IOutlinerApp* app, IPrompt* prompt)
        : previousApp(&GetOutlinerApp()), previousPrompt(&GetPrompt())
    {
        SetOutlinerApp(app);
        SetPrompt(prompt);
    }
    ~CJobServicesScope()
    {
        SetOutlinerApp(previousApp);
        SetPrompt(previousPrompt);
    }
    // A copy would put the previous services back a second time, at the wrong moment.
    CJobServicesScope(const CJobServicesScope&) = delete;
    CJobServicesScope& operator=(const CJobServicesScope&) = delete;

private:
    IOutlinerApp* previousApp;
    IPrompt* previousPrompt;
};

}  // namespace

int ExportOutlineAsText(const std::string& outlineFile, const std::string& templateFile,
                        const std::string& outputFile, const std::string& filterName)
{
    COutline outline;
    if (!LoadJobOutline(outline, outlineFile))
        return JobExit::cannotOpen;
    const std::string title = TitleOfPath(outlineFile);

    COutlineItemSet hidden;
    bool flat = false;
    // With a name the outline does not know, the hidden set stays empty and flat stays false, so
    // the items are exported unfiltered.
    if (!filterName.empty() && outline.SelectFilterByName(filterName)) {
        outline.GetHiddenItemIds(hidden);
        if (const CItemFilter* filter = outline.GetActiveFilter())
            flat = filter->flat;
    }

    try {
        // The exporter gets pointers to the outline and the hidden set, so both are declared
        // outside this block and outlive it.
        CTemplateExporter exporter(&outline, outlineFile, title.c_str(), &hidden, flat, filterName);
        // The template is read before the output is opened, so a bad template ends the job without
        // touching the output file.
        if (!exporter.ReadTemplateFile(templateFile)) {
            Report(AppStringId::idJobCannotReadTemplate, templateFile.c_str());
            return JobExit::badTemplate;
        }
        // Only the output named on the command line is written; the template's own OUTPUT is ignored.
        std::unique_ptr<CAtomicFile> file;
        try {
            file = std::make_unique<CAtomicFile>(outputFile);
        } catch (const CFileException& e) {
            Report(AppStringId::idJobCannotWriteFile, outputFile.c_str(), e.what());
            return JobExit::cannotWrite;
        }
        CTextSink sink(*file);
        exporter.Export(sink);
        // Reached only when the whole export went through; an exception from Export goes to the
        // handler below and skips the commit.
        file->Commit();
    } catch (const std::exception& e) {
        Report(AppStringId::idJobCannotWriteFile, outputFile.c_str(), e.what());
        return JobExit::cannotWrite;
    }
    return JobExit::written;
}

int ExportOutlineAsXml(CJobContext& context, const std::string& outlineFile, const std::string& outputFile)
{
    COutline outline;
    if (!LoadJobOutline(outline, outlineFile))
        return JobExit::cannotOpen;

    const std::vector<std::string>& categories = context.app.GetOutlineCategoryNames();
    std::size_t index = outline.categoryIndex;
    // An index past the list falls back to the first category: 7 with three names becomes 0. With
    // no names at all, 0 is still out of range and the category is the empty string.
    if (index >= categories.size())
        index = 0;
    const std::string category = index < categories.size() ? categories[index] : std::string();

    std::string error;
    bool written = false;
    try {
        written = ExportOutlineXmlFile(outline, outputFile, std::string(), context.xsltName, category, &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // An exception leaves written false, so it ends here just like an ordinary failure, with its
    // text in error.
    if (!written) {
        Report(AppStringId::idJobXmlExportFailed, outputFile.c_str(), error.c_str());
        return JobExit::cannotWrite;
    }
    return JobExit::written;
}

int ImportOutlineToFile(CJobContext& context, const std::string& importSource, const std::string& targetFile,
                        const std::string& userName, const std::string& category, bool sync)
{
    COutline outline;
    try {
        // The extension alone picks the importer, and any other kind is refused before something
        // is written.
        if (HasExtension(importSource, ".csv")) {
            CCsvImporter importer(&outline);
            if (!importer.ImportFile(importSource)) {
                Report(AppStringId::idJobImportFailed, importSource.c_str(), "");
                return JobExit::importFailed;
            }
            // Only the CSV branch applies the user's outline defaults; an XML import keeps what
            // the importer set.
            context.app.ApplyOutlineDefaults(outline, true, true);
        } else if (HasExtension(importSource, ".xml")) {
            CXMLImporter importer(&outline);
            if (importer.ImportFile(importSource, nullptr) != CXMLImporter::kImported) {
                Report(AppStringId::idJobImportFailed, importSource.c_str(), importer.GetErrorText().c_str());
                return JobExit::importFailed;
            }
        } else {
            Report(AppStringId::idJobCannotImportKind, importSource.c_str());
            return JobExit::importFailed;
        }
    } catch (const std::exception& e) {
        Report(AppStringId::idJobImportFailed, importSource.c_str(), e.what());
        return JobExit::importFailed;
    }

    // The user is chosen before the category, because the category is looked up in, and perhaps
    // added to, that user's list. A context without a selectUser function counts as having no such
    // user. Nothing has been written up to this point.
    if (!userName.empty() && !(context.selectUser && context.selectUser(userName))) {
        Report(AppStringId::idJobNoSuchUser, userName.c_str());
        return JobExit::noSuchUser;
    }
    context.app.SetOutlineCategoryByName(outline, category);

    // The list keeps full paths: a relative one would name another file from the next working folder.
    std::error_code pathError;
    std::filesystem::path absolute = std::filesystem::absolute(targetFile, pathError);
    // If no absolute path can be formed, the given one is used as it is. Otherwise dots are
    // resolved in the text alone: "../b.otl" from /home/u/x becomes /home/u/b.otl.
    const std::string target = pathError ? targetFile : absolute.lexically_normal().string();

    std::string error;
    bool saved = false;
    try {
        // The outline is written before the list is touched, so a failed save adds no entry for a
        // file that was not written.
        saved = SaveOutlineFile(outline, target, &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!saved) {
        Report(AppStringId::idJobCannotWriteOutline, target.c_str(), error.c_str());
        return JobExit::cannotWrite;
    }

    CTarvikUserConfig* config = context.app.GetUserConfig();
    if (config == nullptr)
        return JobExit::written;
    // Importing again over the same file keeps its one entry (and its identity).
    if (config->outlines.FindByPath(target) < 0)
        config->outlines.AddOutline(target, sync, true);
    // Saving also stores a category that was added above, so it is needed even when the outline
    // already had its entry. On failure the outline file itself remains written. An existing entry
    // is not altered, which means that sync counts only for a new one.
    if (!config->Save()) {
        Report(AppStringId::idJobCannotSaveOutlineList, config->GetFilePath().c_str());
        return JobExit::cannotWrite;
    }
    return JobExit::written;
}

int RunCommandLineJob(const CTarvikCommandLineInfo& info, CJobContext& context)
{
    // "xmlexport" sets both flags, so this test has to come before the plain export.
    if (info.exportJob && info.xmlExport)
        return ExportOutlineAsXml(context, info.outlineFile, info.outputFile);
    if (info.exportJob)
        return ExportOutlineAsText(info.outlineFile, info.templateFile, info.outputFile, info.filterName);
    if (info.importJob)
        return ImportOutlineToFile(context, info.importSource, info.outlineFile, info.userName, info.category,
                                   info.sync);
    // Tells the caller that the command line holds no job.
    return -1;
}

int RunCommandLineJob(const CTarvikCommandLineInfo& info, const CJobOptions& options)
{
    CJobApp app(options);
    CJobPrompt prompt;
    // Declared after the application and the prompt, so it is destroyed first and the global
    // services never point to dead objects.
    CJobServicesScope services(&app, &prompt);
    try {
        app.Start(info);
        // The lambda refers to the local application, which outlives the context. Passing the
        // context on selects the other overload, so this is no recursion.
        CJobContext context{app, [&app](const std::string& name) { return app.SelectUser(name); },
                            GetAppSettings().GetActiveXsltName()};
        return RunCommandLineJob(info, context);
    } catch (const std::exception& e) {
        PrintJobMessage(e.what());
    }
    // Reached only through the handler, for instance when Start throws; exceptions the jobs handle
    // themselves have already become exit codes.
    return JobExit::cannotOpen;
}

void ApplyNewOutlineDefaults(COutline& outline, const COutlineDefaults& defaults, bool itemDefaults,
                             bool otherDefaults)
{
    if (itemDefaults)
        static_cast<OutlineNewItemDefaults&>(outline) = defaults;
    if (!otherDefaults)
        return;
    static_cast<OutlineDisplayPrefs&>(outline) = defaults;
    static_cast<OutlineNumbering&>(outline) = defaults;
    // Of the roll-up options only the two switches are taken, with their marks cleared.
    outline.rollupStatus = defaults.rollupStatus;
    outline.rollupDates = defaults.rollupDates;
    outline.rollupStatusModified = false;
    outline.rollupDatesModified = false;
    // An equal label does not go through the setter.
    if (outline.customLabel != defaults.customLabel)
        outline.SetCustomLabel(defaults.customLabel, true);
    outline.SetViewDefs(defaults.viewDefs);
    static_cast<OutlineColorPrefs&>(outline) = defaults;
    // Cleared after the colours are copied, so that taking over defaults does not count as a
    // change to them.
    outline.textColorsModified = false;
}

// The result tells whether the list changed, not whether the outline got its category: a name
// already in the list sets the category and still returns false.
bool SetOutlineCategoryFromList(COutline& outline, CCategoryList& categories, const std::string& name)
{
    if (name.empty())
        return false;
    bool changed = false;
    int slot = categories.FindByName(name, -1);
    if (slot < 0) {
        slot = categories.FindFreeSlot();
        // With no match and no free slot the outline keeps the category it had.
        if (slot < 0)
            return false;
        categories.SetName(slot, name, true);
        changed = true;
    }
    outline.categoryIndex = static_cast<std::uint32_t>(slot);
    // The name is read back from the list, so the outline carries the list's spelling and agrees
    // with the slot number.
    outline.SetOutlineCategory(categories.GetName(slot));
    outline.categoryModified = true;
    return changed;
}
