#include "PreferencesSheet.h"

#include "CalculatedPrefsDlg.h"
#include "DialogsStringIds.h"
#include "EditCategoriesDlg.h"
#include "GeneralPropPage.h"
#include "NewItemDefaultsPage.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "PropertyPage.h"
#include "StringTable.h"
#include "ViewFonts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

using namespace DialogsStringId;

std::array<CPreferencesSheet::PageFactory, CPreferencesSheet::kPageKinds>& Factories()
{
    static std::array<CPreferencesSheet::PageFactory, CPreferencesSheet::kPageKinds> factories;
    return factories;
}

COutlineDefaults& PrivateDefaults()
{
    static COutlineDefaults defaults;
    return defaults;
}

}  // namespace

void CPreferencesSheet::SetPageFactory(PageKind kind, PageFactory factory)
{
    if (kind >= 0 && kind < kPageKinds)
        Factories()[kind] = std::move(factory);
}

CPreferencesSheet::CPreferencesSheet(COutlinerDoc* doc, unsigned captionId, QWidget* parent, int startPage,
                                     COutlineDefaults* defaults)
    : QDialog(parent), startPage(startPage), doc(doc)
{
    setWindowTitle(AnsiToQString(LoadString(captionId)));
    setObjectName("preferencesSheet");
    if (doc == nullptr && defaults == nullptr)
        defaults = &PrivateDefaults();
    COutlineDefaults* pageDefaults = doc != nullptr ? nullptr : defaults;

    const auto made = [&](PageKind kind) -> CPropertyPage* {
        if (Factories()[kind])
            return Factories()[kind](doc, pageDefaults);
        return nullptr;
    };
    // Built in this order (the order the pages' own data depends on nothing else).
    pages[kViewsPage] = doc != nullptr ? made(kViewsPage) : nullptr;
    pages[kCategoriesPage] = new CEditCategoriesDlg(doc, pageDefaults);
    pages[kColorsPage] = made(kColorsPage);
    pages[kNewItemsPage] = new CNewItemDefaultsPage(doc, pageDefaults);
    pages[kGeneralPage] = new CGeneralPropPage(doc, pageDefaults);
    pages[kCalculatedPage] = new CCalculatedPrefsDlg(doc, pageDefaults);
    for (CPropertyPage* page : pages)
        if (page != nullptr) {
            page->setParent(this);
            page->hide();
        }

    tabs = new QTabWidget(this);
    tabs->setObjectName("pages");
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                   QDialogButtonBox::Help, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    applyButton = buttons->button(QDialogButtonBox::Apply);
    applyButton->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    connect(okButton, &QPushButton::clicked, this, &CPreferencesSheet::OnOK);
    connect(applyButton, &QPushButton::clicked, this, &CPreferencesSheet::OnApply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (CPropertyPage* page = GetActivePage())
            CPropertyPage::ShowHelp(page->GetDialogId());
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (CPropertyPage* page = GetPage(index))
            page->EnsureCreated();
    });
}

int CPreferencesSheet::DoModal()
{
    BeginModal();
    return EndModal(exec());
}

void CPreferencesSheet::BeginModal()
{
    if (begun)
        return;
    begun = true;
    // The start page counts every page of the mode, so 3 is Categories with or without an outline; a
    // page left out (no factory) is skipped and a start on it falls back to the first page.
    std::vector<PageKind> order{kGeneralPage, kCalculatedPage, kNewItemsPage, kCategoriesPage};
    if (doc != nullptr)
        order.push_back(kViewsPage);
    order.push_back(kColorsPage);
    const PageKind startKind = startPage >= 0 && startPage < static_cast<int>(order.size()) ? order[startPage] : kGeneralPage;
    for (PageKind kind : order) {
        CPropertyPage* page = pages[kind];
        if (page == nullptr)
            continue;
        shownOrder.push_back(kind);
        tabs->addTab(page, page->windowTitle());
        connect(page, &CPropertyPage::Modified, this, &CPreferencesSheet::OnPageModified);
    }
    int start = 0;
    for (int i = 0; i < static_cast<int>(shownOrder.size()); ++i)
        if (shownOrder[i] == startKind)
            start = i;
    SetActivePage(start);
    if (CPropertyPage* page = GetActivePage())
        page->EnsureCreated();
}

int CPreferencesSheet::EndModal(int result)
{
    // Whatever the result, what Apply stored stays: each apply closed its group at once.
    return result;
}

int CPreferencesSheet::GetPageCount() const
{
    return static_cast<int>(shownOrder.size());
}

CPropertyPage* CPreferencesSheet::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(shownOrder.size()))
        return nullptr;
    return pages[shownOrder[index]];
}

CPropertyPage* CPreferencesSheet::GetActivePage() const
{
    return GetPage(tabs->currentIndex());
}

void CPreferencesSheet::SetActivePage(int index)
{
    if (index >= 0 && index < tabs->count())
        tabs->setCurrentIndex(index);
}

void CPreferencesSheet::ApplyPages()
{
    // Each apply stores in a group of its own, joined to the visit's earlier applies.
    std::optional<CUndoGroup> group;
    if (doc != nullptr)
        group.emplace(*doc, idEditPreferences, undoTrail);
    for (PageKind kind : shownOrder) {
        CPropertyPage* page = pages[kind];
        if (page->IsCreated()) {
            page->OnOK();
            page->SetModified(false);
        }
    }
    applyButton->setEnabled(false);
}

void CPreferencesSheet::OnOK()
{
    ApplyPages();
    accept();
}

void CPreferencesSheet::OnApply()
{
    ApplyPages();
}

void CPreferencesSheet::OnPageModified()
{
    applyButton->setEnabled(true);
}
