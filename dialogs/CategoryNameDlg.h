#pragma once
// "Enter Category Name" (dialog 147): one name of at most 15 characters. A name that is empty or only
// blanks is refused, since an empty slot name means a deleted category.

#include <QDialog>

#include <string>

class QDialogButtonBox;
class QLineEdit;

class CCategoryNameDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 147;
    // Bytes of the ANSI code page, cut on a character boundary.
    static constexpr std::size_t kMaxLength = 15;

    explicit CCategoryNameDlg(QWidget* parent = nullptr, const std::string& name = {});

    // After OK: the name as typed.
    std::string name;

    QLineEdit* GetEdit() const { return edit; }
    bool CanAccept() const;
    void accept() override;

    // True when the name has something other than blanks.
    static bool IsUsableName(const std::string& name);

private:
    void OnTextEdited();

    QLineEdit* edit = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
