#include "SettingsSheet.h"

#include "ColorSettingsPage.h"
#include "ExportOptionsDlg.h"
#include "FontSettingsDlg.h"
#include "PrintOptionsDlg.h"
#include "SettingsDlg.h"
#include "StringTable.h"
#include "SyncOptionsDlg.h"
#include "ViewFonts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CSettingsSheet::CSettingsSheet(unsigned captionId, QWidget* parent, int startPage) : QDialog(parent)
{
    Build(AnsiToQString(LoadString(captionId)), startPage);
}

CSettingsSheet::CSettingsSheet(const std::string& caption, QWidget* parent, int startPage) : QDialog(parent)
{
    Build(AnsiToQString(caption), startPage);
}

void CSettingsSheet::Build(const QString& caption, int startPage)
{
    setWindowTitle(caption);
    tabs = new QTabWidget(this);
    // Every page caption stays in sight: the sheet widens to its tabs.
    tabs->setUsesScrollButtons(false);
    general = new CSettingsDlg(tabs);
    color = new CColorSettingsPage(tabs);
    fonts = new CFontSettingsDlg(tabs);
    exportOptions = new CExportOptionsDlg(tabs);
    printing = new CPrintOptionsDlg(tabs);
    sync = new CSyncOptionsDlg(tabs);
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{general, color, fonts, exportOptions}) {
        tabs->addTab(page, page->windowTitle());
        connect(page, &CPropertyPage::Modified, this, [this] { applyButton->setEnabled(true); });
    }
    tabs->addTab(printing, printing->windowTitle());
    connect(printing, &CPrintOptionsDlg::Modified, this, [this] { applyButton->setEnabled(true); });
    tabs->addTab(sync, sync->windowTitle());
    connect(sync, &CPropertyPage::Modified, this, [this] { applyButton->setEnabled(true); });

    buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply | QDialogButtonBox::Help, this);
    applyButton = buttons->button(QDialogButtonBox::Apply);
    applyButton->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsSheet::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CSettingsSheet::OnHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    // A start page outside the list opens the first one.
    tabs->setCurrentIndex(startPage >= 0 && startPage < pageCount ? startPage : 0);
    PageShown(tabs->currentIndex());
    connect(tabs, &QTabWidget::currentChanged, this, &CSettingsSheet::PageShown);
}

void CSettingsSheet::PageShown(int index)
{
    if (index < 0 || index >= pageCount)
        return;
    shown[index] = true;
    if (auto* page = qobject_cast<CPropertyPage*>(tabs->widget(index)))
        page->EnsureCreated();
}

int CSettingsSheet::DoModal()
{
    return exec();
}

bool CSettingsSheet::Apply()
{
    // A location that is not a usable folder keeps the sheet open on that field, with nothing stored.
    if (shown[syncPage] && !sync->Validate()) {
        tabs->setCurrentIndex(syncPage);
        return false;
    }
    if (shown[generalPage])
        general->OnOK();
    if (shown[colorPage])
        color->OnOK();
    if (shown[fontsPage])
        fonts->OnOK();
    if (shown[exportPage])
        exportOptions->OnOK();
    if (shown[printingPage])
        printing->OnOK();
    if (shown[syncPage])
        sync->OnOK();
    applyButton->setEnabled(false);
    return true;
}

void CSettingsSheet::OnOK()
{
    if (Apply())
        accept();
}

void CSettingsSheet::OnHelp()
{
    static constexpr int topics[pageCount] = {CSettingsDlg::kDialogId,      CColorSettingsPage::kDialogId,
                                              CFontSettingsDlg::kDialogId,  CExportOptionsDlg::kDialogId,
                                              CPrintOptionsDlg::kDialogId,  CSyncOptionsDlg::kDialogId};
    const int index = tabs->currentIndex();
    if (index >= 0 && index < pageCount)
        CPropertyPage::ShowHelp(topics[index]);
}
