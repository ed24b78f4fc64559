/*
 * Edits the general settings, which live in two places: the application settings go through
 * DoDataExchange, while the icon database path is read from and written to the user configuration
 * by hand. OnInitDialog loads both and adapts the path controls to the kind of user; OnOK stores
 * the plain settings first and then, for a desktop user, the path. A changed path is stored only
 * if its file yields icons, or if it is empty. The icon sink and the file chooser are static,
 * shared by all pages, and either may be unset.
 */
#include "SettingsDlg.h"

#include "AppSettings.h"
#include "DialogsStringIds.h"
#include "PalmBitmap.h"
#include "Services.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "ViewFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using namespace DialogsStringId;

// Built on first use, so it can be set before any page exists. While it is empty, a new icon path
// is saved but no database is passed on.
CSettingsDlg::IconDbSink& Sink()
{
    static CSettingsDlg::IconDbSink sink;
    return sink;
}

CSettingsDlg::FileChooser& IconChooser()
{
    static CSettingsDlg::FileChooser chooser;
    return chooser;
}

}  // namespace

void CSettingsDlg::SetIconDbSink(IconDbSink sink)
{
    Sink() = std::move(sink);
}

void CSettingsDlg::SetIconFileChooser(FileChooser chooser)
{
    IconChooser() = std::move(chooser);
}

CSettingsDlg::CSettingsDlg(QWidget* parent) : CPropertyPage(kDialogId, tr("General"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // Each box enters the layout as it is made, so the order of these calls is the order on the
    // page. autoSave is made apart, since it shares a row with the spin box and has its own
    // handler.
    auto check = [&](const QString& text) {
        auto* box = new QCheckBox(text, this);
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
        return box;
    };
    enterSplitsText = check(tr("&Enter key splits item text into two items"));
    sortNoDateToEnd = check(tr("&Sort No Date to the end of list"));
    showSimple = check(tr("S&how Simple items when filtering on status."));
    notesOnRight = check(tr("Show notes on &right"));
    office2003 = check(tr("&Use MS Office 2003 look and feel"));
    displayTabs = check(tr("Outline &tabs"));
    largeToolbars = check(tr("&Large toolbars"));
    iconTooltips = check(tr("Show tooltips for icon &columns"));
    spaceAfterTime = check(tr("A&ppend space after inserted date/time"));

    auto* autoSaveRow = new QHBoxLayout;
    autoSave = new QCheckBox(tr("Auto-sa&ve outline every"), this);
    autoSaveMinutes = new QSpinBox(this);
    autoSaveMinutes->setRange(1, kMaxAutoSaveMinutes);
    autoSaveRow->addWidget(autoSave);
    autoSaveRow->addWidget(autoSaveMinutes);
    autoSaveRow->addWidget(new QLabel(tr("minutes"), this));
    autoSaveRow->addStretch(1);
    layout->addLayout(autoSaveRow);
    connect(autoSave, &QCheckBox::toggled, this, &CSettingsDlg::OnAutoSave);
    connect(autoSaveMinutes, &QSpinBox::valueChanged, this, [this] { SetModified(); });
    // clicked, unlike toggled, is not emitted by setChecked, so setting the box from code raises
    // no restart notice.
    connect(largeToolbars, &QCheckBox::clicked, this, &CSettingsDlg::OnLargeToolbars);

    auto* form = new QFormLayout;
    firstDayOfWeek = new QComboBox(this);
    firstDayOfWeek->addItems({tr("Sunday"), tr("Monday")});
    form->addRow(tr("&Week starts on:"), firstDayOfWeek);
    connect(firstDayOfWeek, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    auto* iconRow = new QHBoxLayout;
    iconPath = new QLineEdit(this);
    iconPath->setObjectName("iconPath1160");
    browseIcons = new QPushButton(tr("..."), this);
    iconRow->addWidget(iconPath, 1);
    iconRow->addWidget(browseIcons);
    auto* iconLabel = new QLabel(tr("&Icons:"), this);
    // The row's field is a layout, for which QFormLayout sets no buddy; without this line the
    // label's shortcut would reach nothing.
    iconLabel->setBuddy(iconPath);
    form->addRow(iconLabel, iconRow);
    layout->addLayout(form);
    layout->addStretch(1);
    connect(iconPath, &QLineEdit::textChanged, this, [this] { SetModified(); });
    connect(browseIcons, &QPushButton::clicked, this, &CSettingsDlg::OnBrowseIcons);
}

void CSettingsDlg::OnInitDialog()
{
    UpdateData(false);

    IOutlinerApp& app = GetOutlinerApp();
    // Kept for OnOK, which stores no path for a user who could not edit it.
    desktopUser = app.IsDesktopUser();
    const CTarvikUserConfig* config = app.GetUserConfig();
    iconPath->setText(config != nullptr ? AnsiToQString(config->GetIconPath()) : QString());
    // The handheld decides the icon set of a handheld user.
    browseIcons->setVisible(desktopUser);
    iconPath->setReadOnly(!desktopUser);
    // Called by hand because toggled fires only on a change: a box that loads as off was off
    // before, and the minutes would stay enabled. The modified mark this sets is cleared by
    // EnsureCreated.
    OnAutoSave();
}

void CSettingsDlg::OnAutoSave()
{
    SetModified();
    autoSaveMinutes->setEnabled(autoSave->isChecked());
}

void CSettingsDlg::OnLargeToolbars()
{
    SetModified();
    // One notice for the life of the page, however often the box is clicked.
    if (toolbarNoticeShown)
        return;
    toolbarNoticeShown = true;
    PromptStyle style;
    style.icon = PromptIcon::information;
    GetPrompt().Ask(idRestartNeeded, LoadString(idRestartNeeded), style);
}

void CSettingsDlg::OnBrowseIcons()
{
    const std::string folder = GetOutlinerApp().GetProgramFolder();
    std::string path;
    if (IconChooser()) {
        path = IconChooser()(this, folder);
    } else {
        path = QStringToAnsi(QFileDialog::getOpenFileName(this, AnsiToQString(LoadString(idSelectIconDatabase)),
                                                          AnsiToQString(folder),
                                                          tr("Icon Palm OS Database (*.PRC *.prc)")));
    }
    if (path.empty())
        return;
    iconPath->setText(AnsiToQString(path));
    // Marks the page also when the chosen path equals the shown one, where setText emits nothing.
    SetModified();
}

void CSettingsDlg::DoDataExchange(CDataExchange& dx)
{
    using Settings = CTarvikAppSettings;
    Settings& settings = GetAppSettings();
    dx.Check(enterSplitsText, settings, &Settings::GetEnterSplitsText, &Settings::SetEnterSplitsText);
    dx.Check(sortNoDateToEnd, settings, &Settings::GetSortNoDateToEnd, &Settings::SetSortNoDateToEnd);
    dx.Check(showSimple, settings, &Settings::GetShowSimpleOnStatusFilter, &Settings::SetShowSimpleOnStatusFilter);
    dx.Check(notesOnRight, settings, &Settings::GetNotesLocation, &Settings::SetNotesLocation);
    dx.Check(office2003, settings, &Settings::GetOffice2003Theme, &Settings::SetOffice2003Theme);
    dx.Check(displayTabs, settings, &Settings::GetDisplayTabs, &Settings::SetDisplayTabs);
    dx.Check(largeToolbars, settings, &Settings::GetLargeToolbars, &Settings::SetLargeToolbars);
    dx.Check(iconTooltips, settings, &Settings::GetShowIconTooltips, &Settings::SetShowIconTooltips);
    dx.Check(spaceAfterTime, settings, &Settings::GetSpaceAfterTime, &Settings::SetSpaceAfterTime);
    dx.Combo(firstDayOfWeek, settings, &Settings::GetFirstDayOfWeek, &Settings::SetFirstDayOfWeek);
    dx.Check(autoSave, settings, &Settings::GetAutoSave, &Settings::SetAutoSave);
    dx.Spin(autoSaveMinutes, settings, &Settings::GetAutoSaveFrequency, &Settings::SetAutoSaveFrequency);
}

void CSettingsDlg::OnOK()
{
    UpdateData(true);
    if (desktopUser)
        StoreIconPath();
    // Comes last: putting the old path back in the edit marks the page modified again.
    SetModified(false);
}

void CSettingsDlg::StoreIconPath()
{
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    const std::string path = QStringToAnsi(iconPath->text());
    // An unchanged path ends here, so pressing OK after Apply does not read the file twice.
    if (config == nullptr || path == config->GetIconPath())
        return;
    // The new file is read into a database of its own first, so a bad file leaves the icons in use.
    CIconDb loaded;
    // An empty path is accepted without reading: it is saved, and the sink gets the database with
    // nothing read into it. A file that loads but holds no icons is refused like an unreadable
    // one.
    if (!path.empty() && (!loaded.LoadPrcFile(path) || loaded.GetIcons().empty())) {
        PromptStyle style;
        style.icon = PromptIcon::warning;
        const std::string text = QStringToAnsi(tr("The icon database \"%1\" could not be read; the icons in use are kept.")
                                                   .arg(AnsiToQString(path)));
        GetPrompt().Ask(0, text, style);
        // Only the path is turned down; the other settings were stored before this, and OK still
        // closes the sheet.
        iconPath->setText(AnsiToQString(config->GetIconPath()));
        return;
    }
    config->SetIconPath(path);
    config->Save();
    if (Sink())
        Sink()(loaded);
}
