#pragma once
// A multi-line plain-text editor for dialogs that shows links in the link colours, checks spelling while
// the spell checker is linked to it, and answers Ctrl+F7 (interactive spell check of its text), Ctrl+D and
// Ctrl+T (the local date or time at the caret). Its text is the program's bytes with CR LF line breaks;
// a byte limit refuses growth beyond it but never cuts a longer text that was loaded. A paste or drop
// that does not fit inserts what does; every cut or refusal says so (the status bar and the bell).

#include <QPlainTextEdit>

#include <string>

class CHyperLinkColorizer;

class CHyperEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CHyperEdit(QWidget* parent = nullptr);

    // Loads the text with nothing selected and the caret at the start; emits no Changed.
    void SetText(const std::string& text);
    std::string GetText() const;
    // 0: no limit. A loaded text longer than the limit stays whole; only edits that make it longer still
    // are refused.
    void SetLimitText(int bytes) { limit = bytes; }
    int GetLimitText() const { return limit; }

    CHyperLinkColorizer* GetColorizer() const { return colorizer; }
    // The local date (false) or time (true) in the user's short format, with the trailing blank the
    // settings ask for, in place of the selection.
    void InsertDateOrTime(bool time);
    // What Ctrl+D and Ctrl+T insert, here and in the grid's caret.
    static std::string DateOrTimeText(bool time);

signals:
    // The user changed the text (loading does not count).
    void Changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void OnTextChanged();

    CHyperLinkColorizer* colorizer = nullptr;
    std::string shown;
    int limit = 0;
};
