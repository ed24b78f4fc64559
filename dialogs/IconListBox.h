#pragma once
// A list of texts, each with an optional handheld icon drawn at the right end of its row. Rows are kept
// sorted without regard to case; behind them the entries stay in the order they were added, and each
// row's data is the index of its entry, so callers find an entry again whatever its row. Texts are
// drawn with "&" as a mnemonic prefix: callers double a literal "&". Shared by the category, filter and
// keyword dialogs.

#include <QColor>
#include <QListWidget>

#include <string>
#include <vector>

class CIconDb;
class QPainter;
class QRect;

// The icon database the dialogs draw from (the shell registers the program's; not owned).
void SetDialogIconDb(const CIconDb* icons);
const CIconDb* GetDialogIconDb();
// The same when it holds icons to pick from; otherwise null, after telling the user there is no icon set.
const CIconDb* GetPickableDialogIconDb();

class CIconListBox : public QListWidget {
    Q_OBJECT
public:
    struct Entry {
        std::string text;
        int iconId = -1;
        int data = 0;
    };

    explicit CIconListBox(QWidget* parent = nullptr);

    // Inserts a row in sorted position for a new entry {text, -1, 0}; returns the row.
    int AddString(const std::string& text);
    // Appends a row for a new entry {text, iconId, data} at the end, for a list shown in its caller's
    // order; returns the row.
    int AppendString(const std::string& text, int iconId = -1, int data = 0);
    void ResetContent();

    // By row; a row outside the list reads as an empty entry and ignores writes.
    int GetItemData(int row) const;
    void SetItemData(int row, int data);
    int GetIconId(int row) const;
    void SetIconId(int row, int iconId);
    std::string GetText(int row) const;
    int GetCurSel() const { return currentRow(); }
    int GetCount() const { return count(); }

    const std::vector<Entry>& GetEntries() const { return entries; }
    const CIconDb* GetIconDb() const { return icons; }
    void SetIconDb(const CIconDb* db) { icons = db; }

private:
    Entry* EntryAt(int row);
    const Entry* EntryAt(int row) const;

    std::vector<Entry> entries;
    const CIconDb* icons;
};

// Draws a database icon centred in rect over background; false when there is no such icon.
bool PaintDbIcon(QPainter& painter, const CIconDb* icons, int iconId, const QColor& background, const QRect& rect);
