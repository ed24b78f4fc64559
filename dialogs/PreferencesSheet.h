#pragma once
// The preferences of one outline, or with no outline the defaults every new outline starts with, as one
// modal sheet of pages. With an outline every page stores through the document's setters, and all that one
// visit changed becomes a single undo step "Edit preferences" (a lone change keeps its own description).
// Without one the pages store into the new-outline defaults and save them to the profile.

#include "DialogsStringIds.h"
#include "UndoGroup.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class CPropertyPage;
class COutlineDefaults;
class COutlinerDoc;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CPreferencesSheet : public QDialog {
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

    // Adds the pages and runs the sheet; what its applies and OK changed is one step.
    int DoModal();

    // DoModal in its three steps (tests drive the sheet between them).
    void BeginModal();
    int EndModal(int result);

    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetPage(PageKind kind) const { return pages[kind]; }
    CPropertyPage* GetActivePage() const;
    void SetActivePage(int index);

    // OK: every shown page stores, then the sheet closes. Apply: the same without closing.
    void OnOK();
    void OnApply();

    QPushButton* GetOkButton() const { return okButton; }
    QPushButton* GetApplyButton() const { return applyButton; }

private:
    void ApplyPages();
    void OnPageModified();

    std::array<CPropertyPage*, kPageKinds> pages{};
    std::vector<PageKind> shownOrder;
    int startPage;
    COutlinerDoc* doc;
    // The visit's applies so far, so that all of them undo as one step.
    CUndoTrail undoTrail;
    bool begun = false;
    QTabWidget* tabs = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* applyButton = nullptr;
};
