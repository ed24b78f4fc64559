/*
 * Fetches an XML list of products, finds one product's entry and shows in a dialog whether its
 * build is higher than the running program's. The first showEvent starts a timer, RunCheck sends
 * the request, OnReplyFinished checks status and size, ParseProductsDocument turns the body into a
 * CUpdateCheckResult, and Show puts that on screen. Failures before parsing also go through Show,
 * with a default result that says the version cannot be retrieved. reply is non-null only while a
 * request is running; the progress handler and the destructor depend on that.
 */
#include "UpdateCheck.h"

#include "AppStringIds.h"
#include "DesktopOpen.h"
#include "DialogUnits.h"
#include "Help.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "StringTable.h"
#include "TextLines.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <pugixml.hpp>

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kProductName = "Tarvik 5";
constexpr const char* kDocumentPath = "/public/KelsimProducts.xml";

QString ToQt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The element text: all character data and CDATA sections, white space kept.
std::string ElementText(const pugi::xml_node& node)
{
    std::string text;
    // Only direct children count, so text inside a nested element is left out: "a<b>x</b>c" gives
    // "ac".
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

// Leading decimal digits, as the C library reads them; 0 when there are none.
long long ReadBuild(const std::string& text)
{
    // std::from_chars does not skip leading blanks itself, so they are passed over first. "  5120
    // beta" gives 5120; a number too large for long long sets an error code and gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long long value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

}  // namespace

CUpdateSettings CUpdateSettings::Load()
{
    CUpdateSettings settings;
    // Each member still holds its default here and is handed over as the fallback for its own key.
    settings.host = GetProfileString(kSection, "UpdateHost", settings.host);
    settings.downloadLink = GetProfileString(kSection, "UpdateDownloadLink", settings.downloadLink);
    settings.downloadPage = GetProfileString(kSection, "UpdateDownloadPage", settings.downloadPage);
    return settings;
}

QUrl ProductsDocumentUrl(const std::string& host)
{
    // Only a host name or address with an optional port: nothing from the setting reaches the path.
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return {};
    QUrl url(ToQt("http://" + host + kDocumentPath));
    // The character test alone lets through an empty host, or a port that is no number such as
    // "name:abc". The parsed address must still have a host and exactly the expected path;
    // otherwise the empty QUrl returned fails RunCheck's isValid test.
    if (!url.isValid() || url.host().isEmpty() || url.path() != QLatin1String(kDocumentPath) || !url.userInfo().isEmpty())
        return {};
    return url;
}

CUpdateCheckResult ParseProductsDocument(const std::string& bytes)
{
    // The default statusString already reports failure, so the early returns only add details
    // where there is something to show. Only a product that was found changes the status.
    CUpdateCheckResult result;
    pugi::xml_document document;
    // load_buffer parses a copy, so bytes stays as received for the line count below.
    // parse_ws_pcdata keeps text nodes of white space alone, which parse_default would drop.
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        // The reason, the line and the line's text.
        const std::size_t offset = std::min(static_cast<std::size_t>(parsed.offset), bytes.size());
        const int line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        const std::string source = EscapeControlChars(NthLine(bytes, line));
        result.details = std::string(parsed.description()) + "\r\n" + FormatString("Line #%d", line) + "\r\n" + source;
        return result;
    }
    const pugi::xml_node root = document.child("kelsim-products");
    if (!root) {
        // Well-formed XML with another root is some other answer, so its whole text is shown in
        // place of a parse error.
        result.details = EscapeControlCharsKeepingLines(bytes);
        return result;
    }
    pugi::xml_node product;
    for (pugi::xml_node candidate : root.children("product"))
        if (std::string(candidate.attribute("name").value()) == kProductName) {
            product = candidate;
            break;
        }
    if (!product)
        return result;

    // pugixml returns empty strings for missing attributes and elements, so an incomplete entry
    // needs no checks here; a missing build reads as 0.
    result.version = product.attribute("version").value();
    result.build = product.attribute("build").value();
    result.releaseDate = product.attribute("release-date").value();
    result.downloadLink = ElementText(product.child("download-link"));
    result.downloadPage = ElementText(product.child("download-page"));
    result.comment = ElementText(product.child("comment"));
    // The build alone decides, and version is only displayed. If the program were build 1200, an
    // entry with 1201 would be an update and one with 1200 would not. Without an update details
    // stays empty, so the edit stays hidden.
    if (ReadBuild(result.build) > ProgramVersion::buildNumber) {
        result.statusString = AppStringId::idUpdateAvailable;
        result.updateAvailable = true;
        result.details = "Tarvik version " + result.version + " build " + result.build + " was released on " +
                         result.releaseDate + "\r\n\r\n" + result.comment;
    } else {
        result.statusString = AppStringId::idNoUpdate;
    }
    return result;
}

// ---- the dialog ----

CCheckForUpdates::CCheckForUpdates(QWidget* parent, CUpdateSettings settingsIn)
    : QDialog(parent), settings(std::move(settingsIn))
{
    setWindowTitle(QStringLiteral("Check for Tarvik Update"));

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    status = new QLabel(ToQt(LoadString(AppStringId::idCheckingForUpdates)), this);
    status->setWordWrap(true);
    currentVersion = new QLabel(this);
    details = new QPlainTextEdit(this);
    details->setReadOnly(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    startDownload = new QPushButton(QStringLiteral("&Start Download"), this);
    visitPage = new QPushButton(QStringLiteral("&Visit Download Page"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(status);
    texts->addWidget(currentVersion);
    // The lines stay beside the icon however tall the box is.
    texts->addStretch(1);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startDownload);
    buttons->addWidget(visitPage);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(details, 1);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(startDownload, &QPushButton::clicked, this, &CCheckForUpdates::StartDownload);
    connect(visitPage, &QPushButton::clicked, this, &CCheckForUpdates::VisitDownloadPage);

    // Hidden explicitly, or these children would appear together with the dialog. It is done
    // before sizeHint is asked below, because a layout leaves hidden widgets out of its size.
    currentVersion->hide();
    visitPage->hide();
    startDownload->hide();
    details->hide();
    // The links from the settings stand until Show replaces them with those of the products
    // document.
    downloadLink = settings.downloadLink;
    downloadPage = settings.downloadPage;
    // The box's own size (257 x 98 units), never narrower, so the title bar shows its caption whole.
    const QSize size = DialogUnitsToPixels(*this, 257, 98);
    setMinimumWidth(size.width());
    resize(size.expandedTo(sizeHint()));
}

CCheckForUpdates::~CCheckForUpdates()
{
    if (reply != nullptr) {
        // abort emits finished at once, which would run OnReplyFinished on a dialog being
        // destroyed, so the connections are cut first.
        reply->disconnect(this);
        reply->abort();
    }
}

void CCheckForUpdates::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per opening, after the dialog is on screen.
    if (!started) {
        started = true;
        // With this as the context object, the timer's call is dropped if the dialog is destroyed
        // during the delay.
        QTimer::singleShot(kStartDelayMs, this, &CCheckForUpdates::RunCheck);
    }
}

void CCheckForUpdates::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowContextHelp(kDialogId);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCheckForUpdates::RunCheck()
{
    const QUrl url = ProductsDocumentUrl(settings.host);
    if (!url.isValid()) {
        CUpdateCheckResult failed;
        Show(failed);
        return;
    }
    if (network == nullptr)
        network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Always from the server, and nothing kept in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect is not followed: it arrives as a 3xx status and fails the test for 200 in
    // OnReplyFinished.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // In milliseconds. A transfer that stalls this long is aborted and ends in OnReplyFinished
    // with an error.
    request.setTransferTimeout(30000);
    reply = network->get(request);
    // Stops an oversized answer while it is still arriving. The abort emits finished, so
    // OnReplyFinished runs inside this call and clears reply.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxResponseBytes && reply != nullptr)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &CCheckForUpdates::OnReplyFinished);
}

void CCheckForUpdates::OnReplyFinished()
{
    QNetworkReply* done = reply;
    // Cleared first, so that the progress handler and the destructor no longer touch an object
    // about to go. deleteLater is needed because this slot runs inside the reply's own signal;
    // done stays usable until control returns to the event loop.
    reply = nullptr;
    done->deleteLater();
    const int httpStatus = done->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the status attribute is empty and converts to 0, which also counts as
    // failure.
    if (done->error() != QNetworkReply::NoError || httpStatus != 200) {
        Show(CUpdateCheckResult());
        return;
    }
    // One byte more than the limit is asked for, to tell a full body from one that is too long:
    // 1,048,576 bytes pass, 1,048,577 do not.
    const QByteArray body = done->read(kMaxResponseBytes + 1);
    if (body.size() > kMaxResponseBytes) {
        Show(CUpdateCheckResult());
        return;
    }
    Show(ParseProductsDocument(std::string(body.constData(), static_cast<std::size_t>(body.size()))));
}

void CCheckForUpdates::Show(const CUpdateCheckResult& result)
{
    status->setText(ToQt(LoadString(result.statusString)));
    if (!result.details.empty()) {
        details->setPlainText(ToQt(result.details));
        details->show();
    }
    if (result.updateAvailable) {
        // An empty link in the document leaves the one from the settings in place.
        if (!result.downloadLink.empty())
            downloadLink = result.downloadLink;
        if (!result.downloadPage.empty())
            downloadPage = result.downloadPage;
        currentVersion->setText(ToQt(FormatStringId(AppStringId::idCurrentVersion, ProgramVersion::versionText,
                                                    ProgramVersion::buildText)));
        currentVersion->show();
        startDownload->show();
        visitPage->show();
    }
    // Each way out of RunCheck without a request, and each way out of OnReplyFinished, comes
    // through here, so finished is set on failure too.
    finished = true;
}

void CCheckForUpdates::StartDownload() { OpenWebAddressOrTell(downloadLink, "The download"); }
void CCheckForUpdates::VisitDownloadPage() { OpenWebAddressOrTell(downloadPage, "The download page"); }

QString CCheckForUpdates::GetStatusText() const { return status->text(); }
// isHidden reports the widget's own state; isVisible would also be false whenever the dialog
// itself is not on screen.
QString CCheckForUpdates::GetCurrentVersionText() const { return currentVersion->isHidden() ? QString() : currentVersion->text(); }
QString CCheckForUpdates::GetDetailsText() const { return details->isHidden() ? QString() : details->toPlainText(); }
bool CCheckForUpdates::AreDownloadButtonsVisible() const { return !startDownload->isHidden() && !visitPage->isHidden(); }
