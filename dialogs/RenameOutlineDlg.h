#pragma once
// "Rename Outline" (dialog 203): asks for an outline's new name, without folder or extension. The name
// comes back as typed; the caller decides whether it differs and whether it is a valid file name.

#include <QDialog>

#include <string>

class QLineEdit;

class CRenameOutlineDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 203;
    explicit CRenameOutlineDlg(QWidget* parent = nullptr);

    // Shows the name in the edit, all selected.
    void SetName(const std::string& name);
    std::string GetName() const;
    QLineEdit* NameEdit() const { return nameEdit; }

private:
    QLineEdit* nameEdit;
};

// True when name can be an outline's file name: not empty, not "." or "..", and without '/', NUL or
// other control characters.
bool IsValidOutlineName(const std::string& name);
