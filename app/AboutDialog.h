#pragma once
// "About Kelsim Tarvik": version, build, the rights notice, a link to the product's web page and the
// acknowledgements.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 100;

    explicit CAboutDlg(QWidget* parent = nullptr);

    QString GetVersionText() const;
    QString GetBuildText() const;
    QString GetProductLink() const;

private:
    QLabel* version = nullptr;
    QLabel* build = nullptr;
    QLabel* link = nullptr;
    QPlainTextEdit* acknowledgements = nullptr;
};
