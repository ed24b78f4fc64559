#pragma once
// The preferences of one outline, or with no outline the defaults every new outline starts with, as one
// modal sheet of pages. With an outline every page stores through the document's setters, and all that one
// visit changed becomes a single undo step "Edit preferences" (a lone change keeps its own description).
// Without one the pages store into the new-outline defaults and save them to the profile.

#include "DialogsStringIds.h"
#include "PropertySheet.h"
#include "UndoGroup.h"

#include <array>
#include <functional>
#include <vector>

class CPropertyPage;
class COutlineDefaults;
class COutlinerDoc;

class CPreferencesSheet : public CPropertySheet {
    Q_OBJECT
public:
    // The pages in the order they are built; they are shown General, Calculated, New Items, Categories,
    // Views (with an outline only), Colors.
    // Captions: "Outline Preferences" and "Defaults for New Outlines".
    static constexpr unsigned kOutlineCaption = DialogsStringId::idOutlinePreferencesCaption;
    static constexpr unsigned kDefaultsCaption = DialogsStringId::idNewOutlineDefaultsCaption;
    enum PageKind { kViewsPage, kCategoriesPage, kColorsPage, kNewItemsPage, kGeneralPage, kCalculatedPage, kPageKinds };
    // The Views and Colors pages come from elsewhere: a sheet without a factory for one leaves it out.
    using PageFactory = std::function<CPropertyPage*(COutlinerDoc* doc, COutlineDefaults* defaults)>;
    static void SetPageFactory(PageKind kind, PageFactory factory);

    // defaults: what the pages edit without a document (null: the document layer's new-outline defaults
    // are not writable here, so a private set is edited).
    CPreferencesSheet(COutlinerDoc* doc, unsigned captionId, QWidget* parent, int startPage,
                      COutlineDefaults* defaults = nullptr);

    using CPropertySheet::GetPage;
    CPropertyPage* GetPage(PageKind kind) const { return pages[kind]; }

protected:
    void AddPages() override;
    // Each apply stores in a group of its own, joined to the visit's earlier applies.
    void StorePages() override;

private:
    std::array<CPropertyPage*, kPageKinds> pages{};
    int requestedStart;
    COutlinerDoc* doc;
    // The visit's applies so far, so that all of them undo as one step.
    CUndoTrail undoTrail;
};
