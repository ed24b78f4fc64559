#pragma once
// "Check for Tarvik Update": fetches the maker's products document over HTTP and compares the build number
// of the newest "Tarvik 5" release with the program's. The server is a setting ("Settings"/"UpdateHost",
// a host name with an optional ":port"); no login is sent; the answer is read up to 1 MiB; download links
// are opened only when they are http or https addresses (DesktopOpen.h).

#include "AppStringIds.h"
#include "ProgramVersion.h"

#include <QDialog>
#include <QUrl>

#include <string>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;

// The maker's addresses, each a setting of section "Settings" with these defaults.
struct CUpdateSettings {
    std::string host = "www.kelsim.com";
    std::string downloadLink = "https://www.kelsim.com/download/Tarvik5Setup.exe";
    std::string downloadPage = "https://www.kelsim.com/tarvik/download.html";
    static CUpdateSettings Load();
};

// What one products document says, as the dialog shows it.
struct CUpdateCheckResult {
    unsigned statusString = AppStringId::idCannotRetrieveVersion;
    bool updateAvailable = false;
    // The text for the read-only edit; empty: the edit stays hidden.
    std::string details;
    std::string version, build, releaseDate, downloadLink, downloadPage, comment;
};

// Reads the products document (white space preserved). The first product named "Tarvik 5" counts; its
// build, read as a decimal number (0 when it is not one), is compared with the program's.
CUpdateCheckResult ParseProductsDocument(const std::string& bytes);

// The address of the products document on host ("name" or "name:port"); invalid for anything else.
QUrl ProductsDocumentUrl(const std::string& host);

class CCheckForUpdates : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 202;
    static constexpr int kStartDelayMs = 400;
    static constexpr qint64 kMaxResponseBytes = 1024 * 1024;

    explicit CCheckForUpdates(QWidget* parent = nullptr, CUpdateSettings settings = CUpdateSettings::Load());
    ~CCheckForUpdates() override;

    // ---- for tests ----
    bool IsFinished() const { return finished; }
    QString GetStatusText() const;
    QString GetCurrentVersionText() const;
    QString GetDetailsText() const;
    bool AreDownloadButtonsVisible() const;
    void StartDownload();
    void VisitDownloadPage();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunCheck();
    void OnReplyFinished();
    void Show(const CUpdateCheckResult& result);

    CUpdateSettings settings;
    QLabel* status = nullptr;
    QLabel* currentVersion = nullptr;
    QPlainTextEdit* details = nullptr;
    QPushButton* startDownload = nullptr;
    QPushButton* visitPage = nullptr;
    QNetworkAccessManager* network = nullptr;
    QNetworkReply* reply = nullptr;
    std::string downloadLink;
    std::string downloadPage;
    bool started = false;
    bool finished = false;
};
