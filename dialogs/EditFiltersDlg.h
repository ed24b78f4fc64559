#pragma once
// The "Filters" dialog (170): the filters of one outline, to use one, edit, duplicate, delete or define
// one, or import the filters of another outline file. Every change goes to the document at once; the
// filters themselves are edited in the filter sheet.

#include <QDialog>

#include <functional>
#include <string>

class CFilterSheet;
class COutlinerDoc;
class QListWidget;
class QPushButton;

class CEditFiltersDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 170;
    // Runs a prepared filter sheet; true on OK. Tests script it.
    using SheetRunner = std::function<bool(CFilterSheet&)>;
    // Asks for an outline file to import from, starting in a folder; empty when cancelled.
    using FileChooser = std::function<std::string(QWidget* parent, const std::string& folder)>;

    explicit CEditFiltersDlg(COutlinerDoc& doc, QWidget* parent = nullptr);

    void SetSheetRunner(SheetRunner runner) { sheetRunner = std::move(runner); }
    void SetFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

    // The filter chosen by "Use Filter" (-1: none).
    int GetChosenIndex() const { return chosenIndex; }

    void OnInitDialog();
    int exec() override;
    // Empties and refills the list, selecting the row of that exact name (row 0 when the name is empty).
    void FillList(const std::string& select);
    void OnUseFilter();
    void OnDone();
    void OnEdit();
    void OnNew();
    void OnDuplicate();
    void OnDelete();
    void OnImport();

    QListWidget* list = nullptr;  // 1103
    QPushButton* useButton = nullptr;
    QPushButton* doneButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* duplicateButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* newButton = nullptr;
    QPushButton* importButton = nullptr;

private:
    // The filter index of the selected row; -1 without a selection.
    int SelectedIndex() const;
    bool RunSheet(CFilterSheet& sheet);

    COutlinerDoc& doc;
    int chosenIndex = -1;
    SheetRunner sheetRunner;
    FileChooser fileChooser;
};
