#pragma once
// A page of a property sheet: it loads its values the first time it is shown (OnInitDialog), marks itself
// modified on every change (the sheet enables Apply), and stores in OnOK, which the sheet runs on OK and
// on Apply for every page that has been shown. F1 opens the help topic numbered as the page's dialog.

#include <QWidget>

#include <functional>

class QComboBox;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(int dialogId, const QString& caption, QWidget* parent = nullptr);

    int GetDialogId() const { return dialogId; }

    // Runs OnInitDialog once, the first time the page is shown.
    void EnsureCreated();
    bool IsCreated() const { return created; }
    bool IsModified() const { return modified; }
    // Ignored while the page loads its own values.
    void SetModified(bool on = true);

    virtual void OnInitDialog() = 0;
    virtual void OnOK() = 0;

    // Who opens a help topic (the shell sets it; tests record it). Unset: F1 does nothing.
    static void SetHelpHandler(std::function<void(int topic)> handler);
    static void ShowHelp(int topic);

signals:
    void Modified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // True while OnInitDialog fills the controls, so filling them marks nothing modified.
    bool loading = false;

private:
    int dialogId;
    bool created = false;
    bool modified = false;
};

// A combo bound to a stored number that the combo's entries may not cover (a value from a newer file or a
// hand-edited profile): such a value is shown as shownInstead and written back unchanged unless the user
// picks an entry. A combo with no selection gives the stored value, never -1.
void SetComboValue(QComboBox* combo, int stored, int shownInstead);
int GetComboValue(const QComboBox* combo);
