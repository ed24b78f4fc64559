#pragma once
// "Select Icon" (dialog 197): the icons of the icon database in a grid. OK or a double click takes the
// selected icon, "Clear Icon" takes none (-1). The dialog reopens at the size it had when last closed
// with OK, kept within the screen.

#include <QDialog>

class CIconDb;
class QListWidget;
class QPushButton;

class CSelectIconDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 197;
    static constexpr int kCellSize = 30;

    explicit CSelectIconDlg(QWidget* parent = nullptr, const CIconDb* icons = nullptr);

    // Set before exec, read after OK; -1 none.
    int iconId = -1;

    // Fills the grid and selects the current icon (exec runs it; tests call it directly).
    void OnInitDialog();
    void OnClearIcon();
    void accept() override;
    int exec() override;

    QListWidget* GetList() const { return list; }
    QPushButton* GetClearButton() const { return clearButton; }

private:
    const CIconDb* icons;
    bool initialised = false;
    bool clearing = false;
    QListWidget* list = nullptr;
    QPushButton* clearButton = nullptr;
};
