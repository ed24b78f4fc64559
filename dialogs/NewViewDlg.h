#pragma once
// Asks for the name of a new view and the view it starts as a copy of ("<Tarvik Default>": the outline
// text column alone).

#include <QDialog>

#include <string>

class COutlineViewDefs;
class QComboBox;
class QLineEdit;

class CNewViewDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 204;
    CNewViewDlg(const COutlineViewDefs& views, QWidget* parent = nullptr);

    // After OK: the typed name and the chosen base's name.
    std::string viewName;
    std::string baseName;

    QLineEdit* name = nullptr;   // 1159
    QComboBox* basedOn = nullptr;  // 1173

    void accept() override;
};
