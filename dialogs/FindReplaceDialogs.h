#pragma once
// The Find (145) and Replace (198) dialogs. They collect what to search for and hand every search to
// the outline window they work for, through IFindTarget; the options persist in the profile section
// "Find" ("MatchCase", "SearchInNotes", "SearchUp"). Typing in the find box searches at once; while the
// typed text is not found the box turns red.

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The searches of an outline window.
class IFindTarget {
public:
    virtual ~IFindTarget() = default;
    virtual bool FindIncremental(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap) = 0;
    virtual bool FindFirst(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap) = 0;
    virtual bool FindNext(bool askToWrap) = 0;
    virtual void ReplaceSelection(const std::string& findText, const std::string& replacement) = 0;
    virtual int ReplaceAll(const std::string& findText, const std::string& replacement, bool matchCase, bool searchNotes) = 0;
};

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 145;
    // The not-found colours of the find box.
    static constexpr unsigned kNotFoundBackground = 0x0000F0;  // RGB(240, 0, 0)

    CFindDlg(IFindTarget& target, QWidget* parent = nullptr);

    // ---- fields ----
    std::string findText;
    bool matchCase = false;
    bool searchInNotes = true;
    bool searchUp = false;
    bool settingsChanged = false;
    bool notFound = false;

    // Copies the fields into the controls (after the caller preset findText).
    void ShowFields();
    QLineEdit* GetFindEdit() const { return findEdit; }

    void OnFindTextChanged();
    void OnFindNext();
    void OnMatchCase();
    void OnSearchOption();
    void OnOK();

protected:
    void ReadControls();
    void SetNotFound(bool value);
    void keyPressEvent(QKeyEvent* event) override;

    IFindTarget& target;
    QLineEdit* findEdit = nullptr;
    QCheckBox* matchCaseBox = nullptr;
    QCheckBox* notesBox = nullptr;
    QCheckBox* upBox = nullptr;
    QPushButton* findNextButton = nullptr;
    class QGridLayout* grid = nullptr;
    class QVBoxLayout* buttons = nullptr;
};

class CReplaceDlg : public CFindDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 198;

    CReplaceDlg(IFindTarget& target, QWidget* parent = nullptr);

    std::string replaceText;

    void ShowFields();
    void OnReplace();
    void OnReplaceAll();

private:
    void ReadReplace();
    QLineEdit* replaceEdit = nullptr;
};
