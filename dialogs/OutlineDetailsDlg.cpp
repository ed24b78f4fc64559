/*
 * Shows an outline's name, path, dates, category and synchronisation settings, and stores the
 * changes. These live partly in the open document and partly in its entry in the user
 * configuration, which FindEntry looks up by the document's path. Both accept and OnSyncNow first
 * check the partner path, then write the entry through ApplySyncSettings, then have
 * StoreListChange refresh the document and save. The dialog also opens without a document, and
 * then OK merely closes it.
 */
#include "OutlineDetailsDlg.h"

#include "AppSettings.h"
#include "DialogsStringIds.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "OutlineItem.h"
#include "OutlinerDoc.h"
#include "Services.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "TextCase.h"
#include "ViewFonts.h"
#include "XmlExporter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

using namespace DialogsStringId;
using DocumentStringId::idSamePath;

// Shared by all instances and empty by default, in which case OnBrowse shows the ordinary file
// dialog.
COutlineDetailsDlg::FileChooser& FileChooserSlot()
{
    static COutlineDetailsDlg::FileChooser chooser;
    return chooser;
}

// The dialog's date display; an invalid time leaves the edit empty.
QString DateText(const QDateTime& time)
{
    return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

// The filter of string 429 ("Name (*.A;*.B)|*.A;*.B||") as a file-dialog filter.
QString DialogFilter(const std::string& text)
{
    const QStringList parts = AnsiToQString(text).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // The parts come in pairs of name and patterns. "Text (*.A;*.B)|*.A;*.B||" gives one pair and
    // becomes "Text (*.A *.B *.a *.b)"; a last part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // The patterns are written in capitals; files here are usually named in small letters.
        filters << parts[i].section('(', 0, 0).trimmed() + " (" + patterns + ' ' + patterns.toLower() + ')';
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

bool IsSameOutlinePath(const std::string& a, const std::string& b)
{
    return IsSameFile(a, b);
}

void COutlineDetailsDlg::SetFileChooser(FileChooser chooser)
{
    FileChooserSlot() = std::move(chooser);
}

COutlineDetailsDlg::COutlineDetailsDlg(COutlinerDoc* doc, IOutlineDetailsHost* host, QWidget* parent)
    : QDialog(parent), doc(doc), host(host)
{
    setWindowTitle(tr("Outline Properties"));
    setMinimumWidth(480);  // room for a full path
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto readOnly = [this] {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        return edit;
    };
    nameEdit = new QLineEdit(this);
    pathEdit = readOnly();
    itemsEdit = readOnly();
    createdEdit = readOnly();
    lastSyncEdit = readOnly();
    modifiedEdit = readOnly();
    categoryCombo = new QComboBox(this);
    form->addRow(tr("&Name:"), nameEdit);
    form->addRow(tr("Path:"), pathEdit);
    form->addRow(tr("Items:"), itemsEdit);
    form->addRow(tr("&Category:"), categoryCombo);
    createdLabel = new QLabel(tr("Created:"), this);
    modifiedLabel = new QLabel(tr("Modified:"), this);
    lastSyncLabel = new QLabel(tr("Last sync:"), this);
    form->addRow(createdLabel, createdEdit);
    form->addRow(modifiedLabel, modifiedEdit);
    form->addRow(lastSyncLabel, lastSyncEdit);
    layout->addLayout(form);

    withHandheld = new QCheckBox(tr("Synchronize with &handheld"), this);
    layout->addWidget(withHandheld);
    withFile = new QCheckBox(tr("Synchronize with &file:"), this);
    layout->addWidget(withFile);
    auto* partnerRow = new QHBoxLayout;
    partnerEdit = new QLineEdit(this);
    browseButton = new QPushButton(tr("..."), this);
    partnerRow->addWidget(partnerEdit, 1);
    partnerRow->addWidget(browseButton);
    layout->addLayout(partnerRow);
    syncAuto = new QCheckBox(tr("Synchronize on outline &open and save"), this);
    layout->addWidget(syncAuto);
    syncNowButton = new QPushButton(tr("&Sync with file now"), this);
    layout->addWidget(syncNowButton, 0, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COutlineDetailsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(withFile, &QCheckBox::toggled, this, [this] { EnableSyncControls(); });
    connect(browseButton, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(syncNowButton, &QPushButton::clicked, this, [this] { OnSyncNow(); });

    // Runs last because it fills the controls made above, and the toggled connection must already
    // be in place when it ticks withFile.
    OnInitDialog();
}

// Null without a configuration, a document or an entry for its path. The pointer leads into the
// configuration's own list, so look it up again after anything that may add or remove entries.
COutlineEntry* COutlineDetailsDlg::FindEntry() const
{
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    if (config == nullptr || doc == nullptr)
        return nullptr;
    const int index = config->outlines.FindByPath(doc->GetPathName());
    return index < 0 ? nullptr : &config->outlines[static_cast<std::size_t>(index)];
}

void COutlineDetailsDlg::OnInitDialog()
{
    IOutlinerApp& app = GetOutlinerApp();
    if (CTarvikUserConfig* config = app.GetUserConfig()) {
        for (int slot = 0; slot < config->categories.GetCount(); ++slot) {
            const std::string& name = config->categories.GetName(slot);
            // Unnamed slots are left out and a repeated name is listed once, so a combo index says
            // nothing about the slot. From here on, categories are matched by text.
            if (!name.empty() && categoryCombo->findText(AnsiToQString(name), Qt::MatchExactly) < 0)
                categoryCombo->addItem(AnsiToQString(name));
        }
    }
    categoryCombo->model()->sort(0);
    lastSyncLabel->hide();
    lastSyncEdit->hide();
    // Everything below dereferences doc, so a dialog without one stops here with only the category
    // list filled.
    if (doc == nullptr) {
        EnableSyncControls();
        return;
    }

    std::string name = doc->GetTitle();
    // The title can end in a "*" that is no part of the name: "Plan*" is shown as "Plan".
    if (!name.empty() && name.back() == '*')
        name.pop_back();
    if (const COutlineItem* zoomed = doc->GetItemOrNull(doc->GetOutline().zoomItem)) {
        // The zoom suffix is ":" and the item's text, which may hold a ":" itself.
        const std::string suffix = ":" + zoomed->GetText();
        // Comparing with the whole suffix copes with colons in the item's text: "Plan:a:b" zoomed
        // on "a:b" gives "Plan", where cutting at the last colon would leave "Plan:a". That cut is
        // only the fallback for a title that does not end in the item's text.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.resize(name.size() - suffix.size());
        } else if (const std::size_t colon = name.rfind(':'); colon != std::string::npos) {
            name.erase(colon);
        }
    }
    // The baseline for accept, which renames the outline only if the edit differs from it.
    openingName = name;
    nameEdit->setText(AnsiToQString(name));
    pathEdit->setText(AnsiToQString(doc->GetPathName()));
    withHandheld->setChecked(doc->IsSyncEnabled());

    // The outline's category by its exact name: a name that merely begins another must not pick it.
    std::string category = doc->GetOutline().outlineCategory;
    // An outline without a category is shown under the name of slot 0.
    if (category.empty()) {
        if (CTarvikUserConfig* config = app.GetUserConfig(); config != nullptr && config->categories.GetCount() > 0)
            category = config->categories.GetName(0);
    }
    if (!category.empty()) {
        const QString text = AnsiToQString(category);
        int index = categoryCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            index = categoryCombo->findText(text, Qt::MatchFixedString);  // without regard to case
        if (index < 0) {
            // A category the user's list lacks is added, so that pressing OK does not replace it.
            // Sorting moves the new entry, hence the second search for its index.
            categoryCombo->addItem(text);
            categoryCombo->model()->sort(0);
            index = categoryCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        }
        categoryCombo->setCurrentIndex(index);
    }

    if (const COutlineEntry* entry = FindEntry()) {
        withFile->setChecked(entry->syncWithFile);
        partnerEdit->setText(AnsiToQString(entry->syncFileName));
        syncAuto->setChecked(entry->syncFileAuto);
    }
    withHandheld->setEnabled(!app.IsDesktopUser());
    EnableSyncControls();
    ShowFacts();
}

// Reads the facts afresh from the document, its entry and the file, so it can be called again
// after a synchronisation. It needs a document; rows without a value are hidden.
void COutlineDetailsDlg::ShowFacts()
{
    itemsEdit->setText(QString::number(doc->GetOutline().GetItemCount()));
    const COutlineEntry* entry = FindEntry();
    const bool synced = entry != nullptr && !entry->lastSync.IsZero();
    if (synced)
        lastSyncEdit->setText(AnsiToQString(entry->lastSync.Format("%x %X")));
    lastSyncLabel->setVisible(synced);
    lastSyncEdit->setVisible(synced);

    const QFileInfo file(AnsiToQString(doc->GetPathName()));
    const bool exists = !doc->GetPathName().empty() && file.exists();
    // Not every file system records when a file was made.
    const QDateTime born = exists ? file.birthTime() : QDateTime();
    modifiedEdit->setText(exists ? DateText(file.lastModified()) : QString());
    createdEdit->setText(DateText(born));
    modifiedLabel->setVisible(exists);
    modifiedEdit->setVisible(exists);
    createdLabel->setVisible(born.isValid());
    createdEdit->setVisible(born.isValid());
}

void COutlineDetailsDlg::EnableSyncControls()
{
    const bool on = withFile->isChecked();
    partnerEdit->setEnabled(on);
    browseButton->setEnabled(on);
    syncAuto->setEnabled(on);
    syncNowButton->setEnabled(on);
}

// Starts in the folder of the partner, or of the outline while no partner is entered:
// "/home/x/a.otl" gives "/home/x", and a name without a slash gives no folder. The choice only
// goes into the edit; accept or OnSyncNow stores it.
void COutlineDetailsDlg::OnBrowse()
{
    std::string start = QStringToAnsi(partnerEdit->text());
    if (start.empty() && doc != nullptr)
        start = doc->GetPathName();
    const std::size_t slash = start.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : start.substr(0, slash);
    std::string chosen;
    if (FileChooserSlot()) {
        chosen = FileChooserSlot()(this, folder);
    } else {
        QFileDialog dialog(this, QString(), AnsiToQString(folder), DialogFilter(LoadString(idOutlineFileFilter)));
        dialog.setDefaultSuffix(QStringLiteral("otl"));
        // Allows a name that does not exist yet; ApplySyncSettings then offers to create the file.
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = QStringToAnsi(dialog.selectedFiles().front());
    }
    // An empty result means nothing was chosen, and the typed partner stays.
    if (!chosen.empty())
        partnerEdit->setText(AnsiToQString(chosen));
}

void COutlineDetailsDlg::CreatePartnerFile(const std::string& path)
{
    // The partner is a copy of the outline in the state a completed synchronisation leaves, and once it is
    // written the outline takes that state too. Left as they were, every item would count as made on both
    // sides since, and the first synchronisation would keep both versions of each item edited meanwhile.
    COutline copy(doc->GetOutline());
    // Only the copy is marked before writing, so a failed write leaves the open outline's own
    // state as it was.
    copy.SetSyncedState();
    bool written = false;
    if (HasExtension(path, ".pdb")) {
        written = doc->ExportPdbFile(path, copy);  // reports its own failure
    } else {
        try {
            CXmlExporter exporter(&copy, false);
            written = exporter.WriteFile(path, std::string(), GetAppSettings().GetActiveXsltName(), copy.outlineCategory);
        } catch (const std::exception&) {
            written = false;
        }
        if (!written) {
            PromptStyle style;
            style.icon = PromptIcon::warning;
            GetPrompt().Ask(idCreateOutlineFailed, FormatStringId(idCreateOutlineFailed, path.c_str()), style);
        }
    }
    if (written) {
        // Written just now from this outline: the partner has changed since no synchronisation, so the
        // outline's first change must not ask to synchronise with it first.
        doc->RememberPartnerTime(path);
        doc->TakeSyncedState();
    }
}

// Writes the synchronisation controls into the outline's entry, adding one if needed, and offers
// to create a partner file that does not exist. True means the entry changed and the caller must
// run StoreListChange. Callers run RefusePartnerPath first, so an empty or identical path does not
// get this far.
bool COutlineDetailsDlg::ApplySyncSettings()
{
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    if (config == nullptr || doc == nullptr)
        return false;
    bool changed = false;
    COutlineEntry* entry = FindEntry();
    if (entry == nullptr) {
        const int index = config->outlines.AddOutline(doc->GetPathName(), withHandheld->isChecked(), true);
        if (index < 0 || index >= static_cast<int>(config->outlines.size()))
            return false;
        entry = &config->outlines[static_cast<std::size_t>(index)];
        changed = true;
    }
    const bool file = withFile->isChecked();
    if (file != entry->syncWithFile) {
        entry->syncWithFile = file;
        changed = true;
    }
    // With file synchronisation off, the entry keeps its earlier partner name and automatic flag,
    // so ticking the box another time can bring them back.
    if (!file)
        return changed;
    const std::string partner = QStringToAnsi(partnerEdit->text());
    // Must be worked out before the entry takes the new name below, after which the two would
    // compare equal.
    const bool repointed = !partner.empty() && partner != entry->syncFileName;
    if (partner != entry->syncFileName) {
        entry->syncFileName = partner;
        changed = true;
    }
    if (syncAuto->isChecked() != entry->syncFileAuto) {
        entry->syncFileAuto = syncAuto->isChecked();
        changed = true;
    }
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as missing and
    // leads to the question below.
    if (partner.empty() || std::filesystem::exists(partner, error)) {
        if (repointed)
            doc->TakeNewPartner();
        return changed;
    }
    PromptStyle ask;
    ask.buttons = PromptButtons::yesNo;
    ask.icon = PromptIcon::question;
    if (GetPrompt().Ask(idAskCreatePartner, LoadString(idAskCreatePartner), ask) != PromptAnswer::yes) {
        if (repointed)
            doc->TakeNewPartner();  // a file may yet appear under that name
        return changed;
    }
    const std::filesystem::path folder = std::filesystem::path(partner).parent_path();
    // A bare file name such as "a.otl" has no parent folder and needs none made. Success is judged
    // by looking for the folder again, because create_directories also returns false when it had
    // nothing to create.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::is_directory(folder, error)) {
            PromptStyle warn;
            warn.icon = PromptIcon::warning;
            GetPrompt().Ask(idCreateFolderFailed,
                            FormatStringId(idCreateFolderFailed, folder.string().c_str()), warn);
            // The settings stored above stay even though no file was made, so the caller still has
            // to save them.
            return changed;
        }
    }
    CreatePartnerFile(partner);
    return changed;
}

void COutlineDetailsDlg::StoreListChange()
{
    // The open outline follows its entry now, not at its next save or opening.
    if (doc != nullptr)
        doc->RefreshSyncSettings();
    if (host == nullptr)
        return;
    host->SaveUserConfig();
    host->RefreshOutlinesBar();
}

// Applies category, handheld setting, name and partner one after another. A refused name or
// partner path keeps the dialog open, but the parts that succeeded are already applied and are
// saved all the same.
void COutlineDetailsDlg::accept()
{
    if (doc == nullptr) {
        QDialog::accept();
        return;
    }
    bool close = true;
    bool changed = false;
    IOutlinerApp& app = GetOutlinerApp();

    std::string category = QStringToAnsi(categoryCombo->currentText());
    // Without a selection the outline keeps its own category, or takes slot 0's name if it has
    // none, as in OnInitDialog.
    if (categoryCombo->currentIndex() < 0) {
        category = doc->GetOutline().outlineCategory;
        CTarvikUserConfig* config = app.GetUserConfig();
        if (category.empty() && config != nullptr && config->categories.GetCount() > 0)
            category = config->categories.GetName(0);
    }
    if (category != doc->GetOutline().outlineCategory) {
        doc->SetOutlineCategory(category);
        changed = true;
    }

    COutlineEntry* entry = FindEntry();
    // An outline without an entry is skipped here; ApplySyncSettings passes the tick on when it
    // adds one.
    if (entry != nullptr && withHandheld->isChecked() != doc->IsSyncEnabled()) {
        entry->noSync = !withHandheld->isChecked();
        doc->ApplySyncSettings(*entry);
        changed = true;
    }

    const std::string name = QStringToAnsi(nameEdit->text());
    if (name != openingName && entry != nullptr && host != nullptr) {
        if (host->RenameOutline(*entry, name)) {
            // The document takes the renamed path at once, because FindEntry searches by it and
            // ApplySyncSettings would otherwise not find this entry.
            doc->SetPathName(entry->path, true);
            // If the partner path is refused below, a second OK must not rename again.
            openingName = name;
            changed = true;
        } else {
            nameEdit->setText(AnsiToQString(openingName));
            close = false;
        }
    }

    if (RefusePartnerPath()) {
        close = false;
    } else if (ApplySyncSettings()) {
        changed = true;
    }

    // One save and refresh for all parts, after the last of them has been written.
    if (changed)
        StoreListChange();
    if (close)
        QDialog::accept();
}

void COutlineDetailsDlg::OnSyncNow()
{
    if (doc == nullptr || RefusePartnerPath())
        return;
    // The settings are stored and passed to the document first, so the synchronisation works with
    // what the dialog shows.
    if (ApplySyncSettings())
        StoreListChange();
    doc->SyncWithPartnerFile(true);
    // The synchronisation may have brought items and rewritten the file.
    ShowFacts();
}

// True means refused: the user has been told and the focus is on the partner edit. With file
// synchronisation off the text is not looked at. It dereferences doc, so callers must rule out
// null first, as both do.
bool COutlineDetailsDlg::RefusePartnerPath()
{
    if (!withFile->isChecked())
        return false;
    const std::string partner = QStringToAnsi(partnerEdit->text());
    PromptStyle style;
    style.icon = PromptIcon::error;
    if (partner.empty()) {
        // Stored, every later save would fail to synchronise with nothing.
        GetPrompt().Ask(idNoPartnerFile, LoadString(idNoPartnerFile), style);
    } else if (IsSameOutlinePath(partner, doc->GetPathName())) {
        GetPrompt().Ask(idSamePath, FormatStringId(idSamePath, partner.c_str()), style);
    } else {
        return false;
    }
    partnerEdit->setFocus();
    return true;
}
