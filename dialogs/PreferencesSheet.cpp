/*
 * Builds the preference pages and hands them to the base sheet as tabs, editing either one outline
 * or a set of defaults. The constructor creates the pages, AddPages puts them in display order and
 * finds the start tab, and StorePages wraps the base class's storing in an undo group when there
 * is an outline.
 */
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

#include <optional>

namespace {

using namespace DialogsStringId;

std::array<CPreferencesSheet::PageFactory, CPreferencesSheet::kPageKinds>& Factories()
{
    static std::array<CPreferencesSheet::PageFactory, CPreferencesSheet::kPageKinds> factories;
    return factories;
}

// Static, so edits made here last until the program ends and are shared by later sheets opened
// without document or defaults.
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
    : CPropertySheet(AnsiToQString(LoadString(captionId)), true, parent), requestedStart(startPage), doc(doc)
{
    setObjectName("preferencesSheet");
    if (doc == nullptr && defaults == nullptr)
        defaults = &PrivateDefaults();
    // Pages get either a document or defaults, never both: a document wins even if defaults were
    // passed.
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
            // Gives the sheet ownership, so the pages are deleted with it.
            page->setParent(this);
            page->hide();
        }
    CreateTabs();
    CreateButtons();
}

void CPreferencesSheet::AddPages()
{
    // The start page counts every page of the mode, so 3 is Categories with or without an outline; a
    // page left out (no factory) is skipped and a start on it falls back to the first page.
    std::vector<PageKind> order{kGeneralPage, kCalculatedPage, kNewItemsPage, kCategoriesPage};
    if (doc != nullptr)
        order.push_back(kViewsPage);
    order.push_back(kColorsPage);
    // Position 4 is Views with an outline but Colors without one; 5 without an outline is out of
    // range and gives General.
    const PageKind startKind = requestedStart >= 0 && requestedStart < static_cast<int>(order.size()) ? order[requestedStart] : kGeneralPage;
    for (PageKind kind : order) {
        CPropertyPage* page = pages[kind];
        if (page == nullptr)
            continue;
        if (kind == startKind)
            SetStartPage(GetPageCount());
        AddPage(page);
    }
}

void CPreferencesSheet::StorePages()
{
    // Declared outside the if so that the group stays open until the pages have stored; without an
    // outline it stays empty.
    std::optional<CUndoGroup> group;
    if (doc != nullptr)
        group.emplace(*doc, idEditPreferences, undoTrail);
    CPropertySheet::StorePages();
}
