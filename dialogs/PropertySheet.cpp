/*
 * Drives pages on tabs through a fixed order of calls: load on first showing, ask before leaving,
 * check, then store. BeginModal builds the controls and pages once and enters the first page; from
 * then on a tab change arrives at OnCurrentChanged, which either moves activePage or puts the old
 * tab back. ApplyPages serves both OK and Apply and reaches StorePages only when no page has
 * refused. The pages and shown vectors share one index, which is also the tab index.
 */
#include "PropertySheet.h"

#include "DialogHelp.h"
#include "PropertyPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertySheet::CPropertySheet(const QString& caption, bool withApply, QWidget* parent)
    : QDialog(parent), withApply(withApply)
{
    setWindowTitle(caption);
    new QVBoxLayout(this);
    InstallHelpKey(*this, [this] { return GetHelpTopic(); });
}

void CPropertySheet::CreateTabs()
{
    tabs = new QTabWidget(this);
    tabs->setObjectName("pages");
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tabs, 1);
    connect(tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnCurrentChanged);
}

void CPropertySheet::CreateButtons()
{
    QDialogButtonBox::StandardButtons kinds = QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help;
    if (withApply)
        kinds |= QDialogButtonBox::Apply;
    buttons = new QDialogButtonBox(kinds, this);
    applyButton = buttons->button(QDialogButtonBox::Apply);
    helpButton = buttons->button(QDialogButtonBox::Help);
    if (applyButton != nullptr) {
        applyButton->setEnabled(false);
        connect(applyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    }
    layout()->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::OnOK);
    // Cancel calls no page: what an earlier Apply stored stays stored.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { CPropertyPage::ShowHelp(GetHelpTopic()); });
}

void CPropertySheet::BeginModal()
{
    if (begun)
        return;
    begun = true;
    // A sheet that made no controls of its own leaves the tabs and buttons to be made here.
    if (tabs == nullptr)
        CreateTabs();
    if (buttons == nullptr)
        CreateButtons();
    // Adding the first tab makes it current and emits currentChanged; without the flag page 0
    // would be loaded even when another page starts.
    switching = true;
    AddPages();
    switching = false;
    const int first = startPage >= 0 && startPage < GetPageCount() ? startPage : 0;
    // Choosing tab 0 when it is already current emits no signal, so the page is entered by the
    // direct call below. With start page 2 the signal has already entered it, and the direct call
    // returns because index equals activePage.
    tabs->setCurrentIndex(first);
    OnCurrentChanged(first);
    OnStarted();
}

int CPropertySheet::exec()
{
    BeginModal();
    return QDialog::exec();
}

int CPropertySheet::DoModal()
{
    return EndModal(exec());
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    pages.push_back(page);
    shown.push_back(false);
    tabs->addTab(page, page->windowTitle());
    connect(page, &CPropertyPage::Modified, this, [this] {
        if (applyButton != nullptr)
            applyButton->setEnabled(true);
    });
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? pages[static_cast<std::size_t>(index)] : nullptr;
}

bool CPropertySheet::SetActivePage(int index)
{
    BeginModal();
    if (GetPage(index) == nullptr)
        return false;
    tabs->setCurrentIndex(index);
    // The tab signal runs before setCurrentIndex returns, so activePage already tells whether the
    // old page let go.
    return activePage == index;
}

int CPropertySheet::GetHelpTopic() const
{
    const CPropertyPage* page = GetActivePage();
    return page != nullptr ? page->GetHelpTopic() : 0;
}

void CPropertySheet::OnCurrentChanged(int index)
{
    if (switching || index == activePage)
        return;
    // Qt has already switched the tab by now; activePage still names the page being left, or is -1
    // on the first entry.
    CPropertyPage* leaving = GetActivePage();
    if (leaving != nullptr && !leaving->OnKillActive()) {
        // Back to the page the user may not leave yet.
        switching = true;
        tabs->setCurrentIndex(activePage);
        switching = false;
        return;
    }
    CPropertyPage* page = GetPage(index);
    if (page == nullptr)
        return;
    activePage = index;
    shown[static_cast<std::size_t>(index)] = true;
    helpButton->setEnabled(GetHelpTopic() > 0);
    page->EnsureCreated();
    page->OnSetActive();
}

bool CPropertySheet::ApplyPages()
{
    BeginModal();
    if (CPropertyPage* current = GetActivePage(); current != nullptr && !current->OnKillActive())
        return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = pages[static_cast<std::size_t>(i)];
        if (!WasShown(i) || page->OnApply())
            continue;
        // The refusing page comes to the front, entered again when it already was.
        if (i == activePage)
            page->OnSetActive();
        else
            SetActivePage(i);
        return false;
    }
    StorePages();
    // Comes after storing, since a page may change a control while it stores and so enable the
    // button again.
    if (applyButton != nullptr)
        applyButton->setEnabled(false);
    return true;
}

void CPropertySheet::StorePages()
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (WasShown(i)) {
            CPropertyPage* page = pages[static_cast<std::size_t>(i)];
            page->OnOK();
            page->SetModified(false);
        }
}

void CPropertySheet::OnOK()
{
    if (ApplyPages())
        accept();
}

bool CPropertySheet::OnApply()
{
    return ApplyPages();
}
