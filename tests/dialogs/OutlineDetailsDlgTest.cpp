// The outline properties dialog: what it shows of an outline, the category chosen by its exact name,
// the refusal of the outline's own file as its partner, creating a missing partner file and renaming.

#include "AppSettings.h"
#include "DialogsTestSupport.h"
#include "OutlineDetailsDlg.h"
#include "OutlineItem.h"
#include "OutlinerDoc.h"
#include "Profile.h"
#include "Services.h"
#include "support/DocTestAccess.h"
#include "TarvikUserConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace {

class CDetailsPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        asked.push_back(messageId);
        if (answers.empty())
            return PromptAnswer::ok;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<unsigned> asked;
    std::deque<PromptAnswer> answers;
};

class CDetailsApp : public IOutlinerApp {
public:
    bool desktopUser = false;
    CTarvikUserConfig config;
    bool IsDesktopUser() override { return desktopUser; }
    CTarvikUserConfig* GetUserConfig() override { return &config; }
};

class CFakeHost : public IOutlineDetailsHost {
public:
    bool renameWorks = true;
    std::vector<std::string> renames;
    int saves = 0;
    int refreshes = 0;
    bool RenameOutline(COutlineEntry& entry, const std::string& newName) override
    {
        renames.push_back(newName);
        if (!renameWorks)
            return false;
        const std::string newPath = std::filesystem::path(entry.path).parent_path().string() + "/" + newName + ".otl";
        std::filesystem::rename(entry.path, newPath);
        entry.path = newPath;
        return true;
    }
    void SaveUserConfig() override { ++saves; }
    void RefreshOutlinesBar() override { ++refreshes; }
};

class OutlineDetailsDlgTest : public ::testing::Test {
protected:
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CDetailsPrompt prompt;
    CDetailsApp app;
    CFakeHost host;
    QTemporaryDir folder;
    COutlinerDoc doc;
    std::string path;

    void SetUp() override
    {
        App();
        SetPrompt(&prompt);
        SetOutlinerApp(&app);
        GetAppSettings().Load();
        app.config.SetFilePath(folder.filePath("config.dat").toStdString());
        for (const char* name : {"Unfiled", "Workshop", "Home"})
            app.config.categories.SetName(app.config.categories.GetCount(), name, false);
        doc.OnNewDocument();
        path = folder.filePath("Plans.otl").toStdString();
        std::ofstream(path) << "<outline/>\n";
        doc.SetPathName(path, false);
        doc.SetModifiedFlag(false);
    }
    void TearDown() override
    {
        SetPrompt(nullptr);
        SetOutlinerApp(nullptr);
    }
    COutlineEntry& AddEntry()
    {
        const int index = app.config.outlines.AddOutline(path, false, true);
        return app.config.outlines[static_cast<std::size_t>(index)];
    }
};

TEST_F(OutlineDetailsDlgTest, ShowsTheOutlineAndAddsItsEntryOnOK)
{
    DocState::Outline(doc).outlineCategory = "Work";  // only "Workshop" begins with it
    app.desktopUser = true;
    COutlineDetailsDlg dialog(&doc, &host);
    EXPECT_EQ(dialog.nameEdit->text(), "Plans");
    EXPECT_EQ(dialog.pathEdit->text().toStdString(), path);
    EXPECT_EQ(dialog.categoryCombo->currentText(), "Work");
    EXPECT_FALSE(dialog.withHandheld->isEnabled());
    EXPECT_FALSE(dialog.partnerEdit->isEnabled());
    EXPECT_TRUE(dialog.lastSyncEdit->isHidden());
    EXPECT_FALSE(dialog.modifiedEdit->isHidden());
    dialog.withFile->setChecked(true);
    EXPECT_TRUE(dialog.partnerEdit->isEnabled());
    dialog.withFile->setChecked(false);

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(doc.GetOutline().outlineCategory, "Work");  // an unchanged OK keeps the category
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(app.config.outlines.FindByPath(path), 0);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(OutlineDetailsDlgTest, ModifiedAndZoomedTitlesShowTheName)
{
    doc.SetModifiedFlag(true);
    doc.GetItemOrNull(0)->SetText("Meeting: notes");
    DocState::Outline(doc).zoomItem = 0;
    doc.UpdateTitle();
    ASSERT_EQ(doc.GetTitle(), "Plans:Meeting: notes*");
    COutlineDetailsDlg dialog(&doc, &host);
    EXPECT_EQ(dialog.nameEdit->text(), "Plans");
    DocState::Outline(doc).zoomItem = -1;
}

TEST_F(OutlineDetailsDlgTest, CategoryChosenAndStored)
{
    DocState::Outline(doc).outlineCategory = "Home";
    COutlineDetailsDlg dialog(&doc, &host);
    EXPECT_EQ(dialog.categoryCombo->currentText(), "Home");
    dialog.categoryCombo->setCurrentIndex(dialog.categoryCombo->findText("Workshop"));
    dialog.accept();
    EXPECT_EQ(doc.GetOutline().outlineCategory, "Workshop");
}

TEST_F(OutlineDetailsDlgTest, RefusesTheOutlinesOwnFileAsPartner)
{
    COutlineEntry& entry = AddEntry();
    const std::string link = folder.filePath("link.otl").toStdString();
    std::filesystem::create_symlink(path, link);
    const std::string dir = folder.path().toStdString();
    for (const std::string& same : {path, dir + "/./Plans.otl", dir + "/../" +
                                    std::filesystem::path(dir).filename().string() + "/Plans.otl", link}) {
        prompt.asked.clear();
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.withFile->setChecked(true);
        dialog.partnerEdit->setText(QString::fromStdString(same));
        dialog.OnSyncNow();
        dialog.accept();
        EXPECT_EQ(prompt.asked, (std::vector<unsigned>{454, 454})) << same;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << same;
        EXPECT_FALSE(entry.syncWithFile) << same;
    }
}

TEST_F(OutlineDetailsDlgTest, CreatesAMissingPartnerFile)
{
    AddEntry();
    const std::string native = folder.filePath("new/deeper/Partner.otl").toStdString();
    const std::string handheld = folder.filePath("Partner.Pdb").toStdString();
    for (const std::string& partner : {native, handheld}) {
        prompt.asked.clear();
        prompt.answers = {PromptAnswer::yes};
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.withFile->setChecked(true);
        dialog.syncAuto->setChecked(true);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{440}) << partner;
        EXPECT_TRUE(std::filesystem::exists(partner)) << partner;
        const COutlineEntry& entry = app.config.outlines[0];
        EXPECT_TRUE(entry.syncWithFile);
        EXPECT_TRUE(entry.syncFileAuto);
        EXPECT_EQ(entry.syncFileName, partner);
    }
    std::ifstream in(native);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("<?xml", 0), 0u) << first;

    // "No" creates nothing; a folder that cannot be made is reported.
    const std::string declined = folder.filePath("Declined.otl").toStdString();
    const std::string blocked = folder.filePath("Plans.otl/sub/P.otl").toStdString();  // under a file
    prompt.asked.clear();
    prompt.answers = {PromptAnswer::no, PromptAnswer::yes};
    for (const std::string& partner : {declined, blocked}) {
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        dialog.withFile->setChecked(true);
        dialog.accept();
        EXPECT_FALSE(std::filesystem::exists(partner));
    }
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{440, 440, 442}));
}

TEST_F(OutlineDetailsDlgTest, RenamesThroughTheMainWindow)
{
    AddEntry();
    host.renameWorks = false;
    {
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.nameEdit->setText("Ideas");
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.nameEdit->text(), "Plans");
        EXPECT_EQ(doc.GetPathName(), path);
    }
    host.renameWorks = true;
    COutlineDetailsDlg dialog(&doc, &host);
    dialog.nameEdit->setText("Ideas");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(host.renames, (std::vector<std::string>{"Ideas", "Ideas"}));
    EXPECT_EQ(doc.GetPathName(), folder.filePath("Ideas.otl").toStdString());
    EXPECT_EQ(app.config.outlines[0].path, doc.GetPathName());
}

}  // namespace
