#pragma once
// The "Export" page (dialog 148): which fields an export includes, down to which level, whether the
// active filter applies, and the DTD and XSLT references of XML exports.

#include "PropertyPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CExportOptionsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 148;
    explicit CExportOptionsDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Stored in this order.
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;

    QCheckBox* numbers = nullptr;           // 1004
    QCheckBox* completionStatus = nullptr;  // 1002
    QCheckBox* priority = nullptr;          // 1007
    QCheckBox* category = nullptr;          // 1008
    QCheckBox* notes = nullptr;             // 1005
    QCheckBox* notesAtBottom = nullptr;     // 1006
    QCheckBox* startDate = nullptr;         // 1012
    QCheckBox* dueDate = nullptr;           // 1003
    QCheckBox* completedDate = nullptr;     // 1001
    QComboBox* level = nullptr;             // 1063
    QCheckBox* filter = nullptr;            // 1009
    QCheckBox* dtd = nullptr;               // 1010
    QCheckBox* xslt = nullptr;              // 1011
    QLineEdit* xsltName = nullptr;          // 1137

private:
    void ShowXsltName();
};
