#pragma once
// The item details sheet: every property of the document's current item on five pages (General, Dates,
// Links, Text, Note). Pages never change the outline while the sheet is open: on OK each page that was
// shown stores what differs through the document's setters, and everything one visit stored becomes one
// undo step "Edit item details" (a lone change keeps its own description; Cancel stores nothing).

#include "DialogsStringIds.h"
#include "Keywords.h"
#include "PropertyPage.h"
#include "PropertySheet.h"

#include <QDateEdit>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHyperEdit;
class CIconListBox;
class COutlinerDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

// The custom value as typed: a decimal text rounded to hundredths half away from zero on its digits
// ("1.005" gives 101, "-0.125" gives -13), so no binary fraction decides a rounding. Empty, "-" and "."
// read as 0. False for anything else that is not a plain decimal number with at most 7 integer digits.
bool ParseCustomValue(const std::string& text, std::int32_t& hundredths);
// Hundredths as the edit shows them: sign, integer part and exactly two fractional digits.
std::string FormatCustomValue(std::int32_t hundredths);

class CItemDatesDlg;
class CItemLinksDlg;
class CItemNoteDlg;

// A page of the sheet: it edits the item that was current when it was first shown.
class CItemDetailsPage : public CPropertyPage {
    Q_OBJECT
public:
    CItemDetailsPage(COutlinerDoc& doc, int dialogId, const QString& caption);
    int GetItemIndex() const { return item; }

protected:
    COutlinerDoc& doc;
    int item = -1;
};

class CItemDetailsDlg : public CItemDetailsPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 140;
    explicit CItemDetailsDlg(COutlinerDoc& doc);
    void SetDatesPage(CItemDatesDlg* page) { datesPage = page; }

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnOK() override;

    // The percent from elsewhere (the Dates page): the edit, slider and check box follow.
    void SetPercent(int value);
    int GetType() const { return type; }
    int GetPercent() const { return percent; }
    bool IsPercentChanged() const { return percentChanged; }
    // Refills the category combo from the outline, keeping the remembered slot where it still exists.
    void FillCategories();

    QButtonGroup* typeGroup = nullptr;  // 1022-1024
    QComboBox* priorityCombo = nullptr; // 1007
    QLabel* percentLabel = nullptr;     // 1032
    QLineEdit* percentEdit = nullptr;   // 1009
    QSlider* percentSlider = nullptr;   // 1027
    QCheckBox* completedBox = nullptr;  // 1036
    QComboBox* categoryCombo = nullptr; // 1008
    QCheckBox* nextActionBox = nullptr; // 1155
    QLabel* customLabel = nullptr;      // 1139
    QLineEdit* customEdit = nullptr;    // 1010

    // Who runs "Edit Categories..." (tests replace it): true when it changed something.
    static std::function<bool(COutlinerDoc& doc, QWidget* parent)> editCategories;

private:
    void ShowControls();
    void ShowPercent();
    void OnPercentEdited(const QString& text);
    void OnSliderMoved(int value);
    void OnCompletedClicked(bool checked);
    void OnCategoryActivated(int index);

    CItemDatesDlg* datesPage = nullptr;
    int type = 0;
    int percent = 0;
    bool percentChanged = false;
    // The slot of the chosen entry; -1: the item's own slot, which has no name, is kept.
    int rememberedSlot = -1;
};

// A date picker that can show "no date" (" - ") while it holds a date the user may pick from.
class CDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit CDatePicker(QWidget* parent = nullptr);
    void SetNone(bool none);
    bool IsNone() const { return none; }
    // Sets the date and shows it; emits no Picked.
    void ShowDate(const QDate& date);

signals:
    // The user chose a date.
    void Picked();

protected:
    void stepBy(int steps) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool none = false;
};

class CItemDatesDlg : public CItemDetailsPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 168;
    enum { kStart, kDue, kCompleted };
    explicit CItemDatesDlg(COutlinerDoc& doc);
    void SetGeneralPage(CItemDetailsDlg* page) { generalPage = page; }

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnOK() override;

    bool IsCompletedChanged() const { return changed[kCompleted]; }
    bool IsCompletedNone() const { return none[kCompleted]; }
    // What the user did with a date: a date picked, or "none" pressed.
    void OnPicked(int which);
    void OnNone(int which);

    std::array<QLabel*, 3> labels{};          // 1033-1035
    std::array<CDatePicker*, 3> pickers{};    // 1012, 1003, 1001
    std::array<QPushButton*, 3> noneButtons{};// 1048-1050
    QLineEdit* createdEdit = nullptr;         // 1002
    QLabel* simpleStatic = nullptr;           // 1036
    QLabel* rolledUpStatic = nullptr;         // 1038

private:
    void ShowControls();
    void MarkNone(int which);

    CItemDetailsDlg* generalPage = nullptr;
    std::array<bool, 3> changed{};
    std::array<bool, 3> none{};
};

class CItemLinksDlg : public CItemDetailsPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 173;
    enum LinkType { kNone = 0, kToDo = 1, kCalendar = 2, kOutline = 3 };
    explicit CItemLinksDlg(COutlinerDoc& doc);
    void SetNotePage(CItemNoteDlg* page) { notePage = page; }

    void OnInitDialog() override;
    void OnOK() override;

    int GetLinkType() const { return linkType; }
    // A link type chosen by the user; refused (message, previous type again) as the rules say.
    void OnLinkType(int type);
    void OnAdd();
    void OnDelete();
    const CKeywordSet& GetKeywords() const { return keywords; }

    // The keyword picker: edits the picked set and says whether it replaces the item's keywords; true on
    // OK. While it is unset, Add is disabled.
    static std::function<bool(QWidget* parent, CKeywordSet& picked, bool& replace)> pickKeywords;

    QButtonGroup* typeGroup = nullptr;    // 1025-1028
    QComboBox* targetCombo = nullptr;     // 1091
    QComboBox* contactCombo = nullptr;    // 1106
    CIconListBox* keywordList = nullptr;  // 1107
    QPushButton* addButton = nullptr;     // 1108
    QPushButton* deleteButton = nullptr;  // 1109

private:
    void FillKeywordList();
    void SelectType(int type);

    CItemNoteDlg* notePage = nullptr;
    int linkType = -1;
    // The user chose a type or a target: only then is the link written.
    bool linkTouched = false;
    CKeywordSet keywords;
};

// The Text and Note pages: one link-aware editor each.
class CItemTextPage : public CItemDetailsPage {
    Q_OBJECT
public:
    CItemTextPage(COutlinerDoc& doc, int dialogId, const QString& caption);
    ~CItemTextPage() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    bool IsChanged() const { return changed; }
    std::string GetText() const;

    CHyperEdit* edit = nullptr;

protected:
    bool changed = false;
};

class CItemTextDlg : public CItemTextPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 179;
    static constexpr int kTextLimit = 1000;
    explicit CItemTextDlg(COutlinerDoc& doc);
    void OnInitDialog() override;
    void OnOK() override;
};

class CItemNoteDlg : public CItemTextPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 169;
    explicit CItemNoteDlg(COutlinerDoc& doc);
    void SetLinksPage(CItemLinksDlg* page) { linksPage = page; }
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnOK() override;

private:
    CItemLinksDlg* linksPage = nullptr;
};

class CItemDetailsSheet : public CPropertySheet {
    Q_OBJECT
public:
    static constexpr unsigned kCaption = DialogsStringId::idDetailsCaption;
    enum Page { kGeneralPage, kDatesPage, kLinksPage, kTextPage, kNotePage, kPageCount };

    CItemDetailsSheet(unsigned captionId, COutlinerDoc& doc, QWidget* parent, int firstPage);
    ~CItemDetailsSheet() override;

    // The page the user was on lets go of the spelling checker, whatever the result.
    int EndModal(int result) override;

    CItemDetailsPage* GetPage(int index) const;
    CItemDetailsPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    template <class T> T* Page() const;

protected:
    void AddPages() override;
    // The pages store only once the user is done, and what they store is one step.
    void StorePages() override;

private:
    COutlinerDoc& doc;
    std::array<CItemDetailsPage*, kPageCount> pages{};
};

template <class T>
T* CItemDetailsSheet::Page() const
{
    for (CItemDetailsPage* page : pages)
        if (auto* typed = dynamic_cast<T*>(page))
            return typed;
    return nullptr;
}
