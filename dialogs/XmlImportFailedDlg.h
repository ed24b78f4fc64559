#pragma once
// "XML Import Failed" (dialog 181): why an XML import failed: the message the document chose by the
// importer's result and the importer's details (file, line and reason).

#include <QDialog>

#include <string>

class QLineEdit;
class QPlainTextEdit;

class CXmlImportFailedDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 181;
    explicit CXmlImportFailedDlg(QWidget* parent = nullptr);

    void SetMessage(const std::string& message);
    void SetDetails(const std::string& details);
    std::string GetMessage() const;
    std::string GetDetails() const;

private:
    QLineEdit* messageEdit;
    QPlainTextEdit* detailsEdit;
};
