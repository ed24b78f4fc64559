#pragma once
// "Jump to Link" (dialog 183): asks for a link tag number, proposing the first number found in the
// clipboard text.

#include <QDialog>

#include <string>

class QLineEdit;

class CJumpToLinkDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 183;
    // Proposes the number from the system clipboard's text.
    explicit CJumpToLinkDlg(QWidget* parent = nullptr);

    unsigned GetTag() const;
    void SetTag(unsigned tag);
    QLineEdit* TagEdit() const { return tagEdit; }

    // The number that starts at the first decimal digit of text (a sign before it is not part of it);
    // 0 without digits, and 0 for a digit run too long for a tag.
    static unsigned ProposeTag(const std::string& text);

private:
    QLineEdit* tagEdit;
};
