/*
 * Edits the synchronization settings by pairing each control with a getter and a setter of the
 * application settings. DoDataExchange holds these pairs; OnInitDialog runs it to fill the
 * controls and OnOK to store them. Edits by the user mark the page as modified, and OnOK clears
 * the mark. The location is the one value that is checked, by Validate, whose result OnApply
 * returns. The folder chooser is shared by every instance of the page.
 */
#include "SyncOptionsDlg.h"

#include "AppSettings.h"
#include "DesktopOpen.h"
#include "DialogsStringIds.h"
#include "Services.h"
#include "StringTable.h"
#include "TarvikUsers.h"
#include "ViewFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

using namespace DialogsStringId;

// The static inside the function is built on first use, so a chooser can be set before any page
// exists. It returns a reference, which is how the setter replaces it; until then it is empty and
// OnBrowse uses Qt's dialog.
CSyncOptionsDlg::FolderChooser& FolderChooserSlot()
{
    static CSyncOptionsDlg::FolderChooser chooser;
    return chooser;
}

bool IsWritableFolder(const std::string& path)
{
    std::error_code error;
    // With the error code argument a missing or unreadable path gives false instead of an
    // exception. Creating a file in a folder needs both write and search permission, so W_OK alone
    // would accept folders that cannot be used.
    return std::filesystem::is_directory(path, error) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

void CSyncOptionsDlg::SetFolderChooser(FolderChooser chooser)
{
    FolderChooserSlot() = std::move(chooser);
}

CSyncOptionsDlg::CSyncOptionsDlg(QWidget* parent) : CPropertyPage(kDialogId, tr("Synchronization"), parent)
{
    showProgress = new QCheckBox(tr("&Show Progress During Synchronization"), this);
    alwaysCheckToDo = new QCheckBox(tr("&Always check handheld To Do database for changes"), this);
    location = new QLineEdit(this);
    location->setObjectName("location1049");
    browse = new QPushButton(tr("..."), this);
    postSyncCommand = new QLineEdit(this);
    postSyncCommand->setObjectName("postSync1050");
    logging = new QComboBox(this);
    logging->addItems({tr("Errors only"), tr("Standard"), tr("Verbose"), tr("Diagnostic")});
    viewLog = new QPushButton(tr("&View Diagnostic Log..."), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(showProgress);
    layout->addWidget(alwaysCheckToDo);
    auto* form = new QFormLayout;
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(location, 1);
    locationRow->addWidget(browse);
    auto* locationLabel = new QLabel(tr("&Default location for new outlines:"), this);
    locationLabel->setBuddy(location);
    form->addRow(locationLabel, locationRow);
    form->addRow(tr("&Post synchronization command:"), postSyncCommand);
    form->addRow(tr("&Logging during synchronization:"), logging);
    layout->addLayout(form);
    layout->addWidget(viewLog, 0, Qt::AlignLeft);
    layout->addStretch(1);

    for (QCheckBox* box : {showProgress, alwaysCheckToDo})
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
    // textChanged also fires when code calls setText, not just on typing.
    for (QLineEdit* edit : {location, postSyncCommand})
        connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(); });
    connect(logging, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    connect(browse, &QPushButton::clicked, this, &CSyncOptionsDlg::OnBrowse);
    connect(viewLog, &QPushButton::clicked, this, &CSyncOptionsDlg::OnViewLog);
}

void CSyncOptionsDlg::OnInitDialog()
{
    UpdateData(false);
}

void CSyncOptionsDlg::DoDataExchange(CDataExchange& dx)
{
    using Settings = CTarvikAppSettings;
    Settings& settings = GetAppSettings();
    dx.Text(location, settings, &Settings::GetOutlineLocation, &Settings::SetOutlineLocation);
    dx.Check(showProgress, settings, &Settings::GetShowProgress, &Settings::SetShowProgress);
    dx.Combo(logging, settings, &Settings::GetLogging, &Settings::SetLogging, 1);
    // Only stored here: whoever runs it passes an argument list, never a shell string.
    dx.Text(postSyncCommand, settings, &Settings::GetPostSyncCommand, &Settings::SetPostSyncCommand);
    dx.Check(alwaysCheckToDo, settings, &Settings::GetAlwaysCheckToDoDb, &Settings::SetAlwaysCheckToDoDb);
}

void CSyncOptionsDlg::OnBrowse()
{
    // The chooser starts from the text now in the field, even if it has not been stored yet.
    const std::string start = QStringToAnsi(location->text());
    std::string folder;
    if (FolderChooserSlot()) {
        folder = FolderChooserSlot()(this, start);
    } else {
        folder = QStringToAnsi(
            QFileDialog::getExistingDirectory(this, AnsiToQString(LoadString(idSelectDirectory)), AnsiToQString(start)));
    }
    // An empty result means the user cancelled, so the field keeps its text.
    if (folder.empty())
        return;
    // Only the control changes here; the setting itself waits for the exchange in OnOK.
    location->setText(AnsiToQString(folder));
    SetModified();
}

void CSyncOptionsDlg::OnViewLog()
{
    const CTarvikUser* user = GetOutlinerApp().GetCurrentUser();
    // Without a current user or a data folder there is no log path to build, so the button does
    // nothing.
    if (user == nullptr || user->GetDataFolder().empty())
        return;
    OpenFileOrTell(user->GetDataFolder() + "/SyncDiagLog.txt", "The synchronization log");
}

bool CSyncOptionsDlg::Validate()
{
    const std::string folder = QStringToAnsi(location->text());
    // Empty: new outlines go to the default folder.
    if (folder.empty() || IsWritableFolder(folder))
        return true;
    PromptStyle style;
    style.icon = PromptIcon::warning;
    GetPrompt().Ask(idInvalidDirectory, LoadString(idInvalidDirectory), style);
    // Focus and selection let the next keystroke replace the rejected path.
    location->setFocus();
    location->selectAll();
    return false;
}

void CSyncOptionsDlg::OnOK()
{
    // The location is not tested again here; that is the work of Validate. The mark is cleared
    // last, after the controls have been stored.
    UpdateData(true);
    SetModified(false);
}
