#pragma once
// A property sheet: pages on tabs above OK, Cancel, Apply (when asked for) and Help, driven through
// the page contract of CPropertyPage. A page is made the first time it is shown; leaving it asks its
// OnKillActive. OK and Apply ask the current page to let go, then every page that has been shown
// whether it agrees (OnApply); only when all agree does each of them store (OnOK, through StorePages),
// so a refusal stores nothing and leaves the sheet open on the refusing page. F1 and Help open the
// current page's help topic; Help is disabled on a page without one.

#include <QDialog>

#include <vector>

class CPropertyPage;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, bool withApply, QWidget* parent = nullptr);

    // Adds the pages (AddPages, once) and shows the start page. Every entry point below runs it first,
    // so a sheet can be driven without its modal loop.
    void BeginModal();
    int exec() override;
    // Runs the sheet; EndModal has the last word on the result.
    int DoModal();
    virtual int EndModal(int result) { return result; }

    int GetPageCount() const { return static_cast<int>(pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const { return GetPage(activePage); }
    int GetActiveIndex() const { return activePage; }
    // Goes to a page when the current one lets the user leave; false otherwise.
    bool SetActivePage(int index);
    // The current page's help topic; 0 when it has none.
    int GetHelpTopic() const;

    // OK: the pages check, then store, then the sheet closes. Apply: the same without closing; false
    // when a page refused.
    void OnOK();
    bool OnApply();

    QTabWidget* GetTabs() const { return tabs; }
    // Null on a sheet without Apply.
    QPushButton* GetApplyButton() const { return applyButton; }

protected:
    // The tabs and the buttons. Each sheet makes them when its own controls are in place: the order
    // in which widgets are made is the order Tab moves the focus in.
    void CreateTabs();
    void CreateButtons();
    // Adds the pages in tab order (AddPage); runs once, from BeginModal.
    virtual void AddPages() {}
    void AddPage(CPropertyPage* page);
    // The start page is shown (from BeginModal): the sheet may say where typing starts.
    virtual void OnStarted() {}
    // The page shown first, counted among the pages added; outside them, the first page.
    void SetStartPage(int index) { startPage = index; }
    // Every page that has been shown stores. Sheets that store into a document wrap this in one group.
    virtual void StorePages();

private:
    // Only a page that has been shown stores; one never shown changes nothing.
    bool WasShown(int index) const { return GetPage(index) != nullptr && shown[static_cast<std::size_t>(index)]; }
    bool ApplyPages();
    void OnCurrentChanged(int index);

    std::vector<CPropertyPage*> pages;
    std::vector<bool> shown;
    bool withApply;
    QTabWidget* tabs = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* helpButton = nullptr;
    int startPage = 0;
    int activePage = -1;
    bool begun = false;
    // Set while the sheet itself moves between tabs (adding them, or going back to a page that refused
    // to be left), so that the move runs no page's handlers.
    bool switching = false;
};
