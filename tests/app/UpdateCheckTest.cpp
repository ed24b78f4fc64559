#include "UpdateCheck.h"

#include "AboutDialog.h"
#include "AppStringIds.h"
#include "AppTestSupport.h"
#include "CommandIds.h"
#include "DesktopOpen.h"
#include "Help.h"
#include "PathMacros.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "RegistryStore.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Products(const std::string& products)
{
    return "<?xml version=\"1.0\"?>\n<kelsim-products>\n" + products + "</kelsim-products>\n";
}

// Version and date are fixed, so the entries differ only in name, build and extra. The build is
// text so that a test can pass something that is no number, and extra goes in unescaped as child
// elements.
std::string Product(const std::string& name, const std::string& build, const std::string& extra = "")
{
    return "<product name=\"" + name + "\" version=\"5.1.0\" build=\"" + build + "\" release-date=\"2026-11-02\">" +
           extra + "</product>\n";
}

// A one-page web server on 127.0.0.1: every request gets the status and body set beforehand.
class CTestWebServer {
public:
    CTestWebServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so the text is gathered until the
                    // blank line that ends the headers. It is not cleared between connections; the
                    // tests make a new server for each dialog run.
                    request += socket->readAll().toStdString();
                    if (request.find("\r\n\r\n") == std::string::npos)
                        return;
                    // The length counts the bytes of the body exactly as set, so a body of broken
                    // XML still arrives as a complete HTTP answer and only the parsing can fail.
                    std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
                    socket->write(head.data(), static_cast<qint64>(head.size()));
                    socket->write(body.data(), static_cast<qint64>(body.size()));
                    // Closes only after the queued bytes have been written, which matters for the
                    // body of over 2 MiB.
                    socket->disconnectFromHost();
                });
                // The socket is still emitting its signal here, so it must be deleted later from
                // the event loop and not at once.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        // Host() has to ask the server for the number afterwards.
        server.listen(QHostAddress::LocalHost, 0);
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.serverPort()); }

    QTcpServer server;
    std::string status = "200 OK";
    std::string body;
    std::string request;
};

// Copies of what the dialog showed, since the dialog itself is gone when RunDialog returns.
struct CDialogRun {
    QString status, currentVersion, details;
    bool buttons = false;
    std::vector<QUrl> opened;
};

// Runs one whole check against the given server, whose status and body must be set beforehand.
// With clickBoth the download is started first and the page visited second, so opened holds the
// download link at index 0 and the page at index 1.
CDialogRun RunDialog(CTestWebServer& web, bool clickBoth = false)
{
    CUpdateSettings settings;
    settings.host = web.Host();
    CCheckForUpdates dialog(nullptr, settings);
    CDialogRun run;
    SetDesktopUrlOpener([&run](const QUrl& url) {
        run.opened.push_back(url);
        return true;
    });
    dialog.show();
    // Checked before any pumping: the server cannot have answered yet, so the waiting text must
    // still be there.
    EXPECT_EQ(dialog.GetStatusText(), QStringLiteral("Checking for updates..."));
    // Pumping serves both the dialog and the web server. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value; after a timeout the code still goes on to
    // reset the opener.
    EXPECT_TRUE(PumpUntil([&] { return dialog.IsFinished(); }, 20000));
    run.status = dialog.GetStatusText();
    run.currentVersion = dialog.GetCurrentVersionText();
    run.details = dialog.GetDetailsText();
    run.buttons = dialog.AreDownloadButtonsVisible();
    if (clickBoth) {
        dialog.StartDownload();
        dialog.VisitDownloadPage();
    }
    // The opener holds a reference to the local run, so it must be replaced before this function
    // returns.
    SetDesktopUrlOpener({});
    return run;
}

class UpdateCheck : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is made.
    void SetUp() override { TestQApp(); }
};

TEST_F(UpdateCheck, ANewerBuildOffersTheDownload)
{
    CTestWebServer web;
    // Only the middle entry may count: 9999 is higher but belongs to another product name, 3234 is
    // one above the running 3233, and the later entry with build 1 must not replace it.
    web.body = Products(Product("Tarvik 4", "9999") +
                        Product("Tarvik 5", "3234",
                                "<download-link>https://example.org/setup.exe</download-link>"
                                "<download-page>http://example.org/page</download-page><comment>Faster.</comment>") +
                        Product("Tarvik 5", "1"));
    const CDialogRun run = RunDialog(web, true);
    EXPECT_EQ(run.status, QStringLiteral("There is an update available for download."));
    EXPECT_EQ(run.currentVersion, QStringLiteral("You are currently using version 5.0.3 build 3233."));
    EXPECT_TRUE(run.details.contains(QStringLiteral("Tarvik version 5.1.0 build 3234 was released on 2026-11-02")));
    EXPECT_TRUE(run.details.contains(QStringLiteral("Faster.")));
    EXPECT_TRUE(run.buttons);
    // Must be an ASSERT, as the next lines index into the list.
    ASSERT_EQ(run.opened.size(), 2u);
    EXPECT_EQ(run.opened[0], QUrl("https://example.org/setup.exe"));
    EXPECT_EQ(run.opened[1], QUrl("http://example.org/page"));

    // The request: the fixed path, no login.
    EXPECT_EQ(web.request.rfind("GET /public/KelsimProducts.xml HTTP/1.1\r\n", 0), 0u) << web.request;
    EXPECT_EQ(web.request.find("Authorization"), std::string::npos);
}

TEST_F(UpdateCheck, AnswersWithoutAnUpdate)
{
    struct Case {
        std::string status;
        std::string body;
        const char* text;
        const char* detailsPart;  // null: no details shown
    };
    // Padding of 2,097,152 spaces. It is placed in an XML comment after the root element, which is
    // well-formed, so the offer of build 9999 in that case is turned down for its size and not for
    // its syntax.
    const std::string big(2 * 1024 * 1024, ' ');
    // Build 3233 equals the running one and "next" is no number: both count as no update. A list
    // without the product, cut-off XML, a page that is not a product list, a 404 and an oversized
    // answer count as a failed retrieval, even where the body offers 9999. Details appear only for
    // the unreadable documents, with the escape byte spelled out as \x1b.
    const Case cases[] = {
        {"200 OK", Products(Product("Tarvik 5", "3233")), "There are no updates available at this time.", nullptr},
        {"200 OK", Products(Product("Tarvik 5", "next")), "There are no updates available at this time.", nullptr},
        {"200 OK", Products(Product("Tarvik 4", "4000")), "Unable to retrieve product version from Kelsim web site.", nullptr},
        {"200 OK", "<kelsim-products>\n<product name=\"Tarvik 5\"", "Unable to retrieve product version from Kelsim web site.", "Line #2"},
        {"200 OK", "<html>moved</html>", "Unable to retrieve product version from Kelsim web site.", "<html>moved</html>"},
        {"200 OK", "<kelsim-products>\n<product \x1b[2J name=\"Tarvik 5\"", "Unable to retrieve product version from Kelsim web site.",
         "<product \\x1b[2J name="},
        {"404 Not Found", Products(Product("Tarvik 5", "9999")), "Unable to retrieve product version from Kelsim web site.", nullptr},
        {"200 OK", Products(Product("Tarvik 5", "9999")) + "<!--" + big + "-->", "Unable to retrieve product version from Kelsim web site.", nullptr},
    };
    for (const Case& c : cases) {
        CTestWebServer web;
        web.status = c.status;
        web.body = c.body;
        const CDialogRun run = RunDialog(web);
        // Prints just the first 80 characters of the body, or a failure of the oversized case
        // would flood the log.
        EXPECT_EQ(run.status.toStdString(), c.text) << c.body.substr(0, 80);
        EXPECT_FALSE(run.buttons);
        // The running version is shown only along with an offer, so it stays empty even when the
        // check succeeds without finding an update.
        EXPECT_TRUE(run.currentVersion.isEmpty());
        if (c.detailsPart == nullptr)
            EXPECT_TRUE(run.details.isEmpty()) << run.details.toStdString();
        else
            EXPECT_TRUE(run.details.contains(QString::fromStdString(c.detailsPart))) << run.details.toStdString();
    }
}

TEST_F(UpdateCheck, OnlyWebLinksAreOpenedAndOnlyHostsAreUsed)
{
    CTestWebServer web;
    // Build 4000 is above 3233, so the links of this entry are the ones the two clicks try;
    // neither scheme may reach the opener.
    web.body = Products(Product("Tarvik 5", "4000",
                                "<download-link>file:///bin/sh</download-link>"
                                "<download-page>javascript:alert(1)</download-page>"));
    EXPECT_TRUE(RunDialog(web, true).opened.empty());

    EXPECT_TRUE(ProductsDocumentUrl("www.example.org").isValid());
    EXPECT_EQ(ProductsDocumentUrl("www.example.org").toString(), QStringLiteral("http://www.example.org/public/KelsimProducts.xml"));
    // Each of these would put more than a host into the address: a login, a path, a query, a
    // fragment or a space. The result is an invalid URL, as it is for an empty host.
    for (const char* bad : {"", "user:pw@host", "host/other", "host?x", "host#x", "ho st"})
        EXPECT_FALSE(ProductsDocumentUrl(bad).isValid()) << bad;
}

TEST(Help, TopicsPagesAndTheOnlineOffer)
{
    CTempFolder folder;
    EXPECT_EQ(FindHelpFolder(folder.Path(), ""), "");
    std::filesystem::create_directories(folder / "aux/help");
    std::ofstream(folder / "aux/help/index.html") << "<html></html>";
    std::ofstream(folder / "aux/help/topic-202.html") << "<html></html>";
    // The first folder has no help, so the search goes on to the second. A topic without a page of
    // its own, such as 131, falls back to the index.
    const std::string help = FindHelpFolder(folder / "program", folder / "aux");
    EXPECT_EQ(help, folder / "aux/help");
    EXPECT_EQ(HelpPageForTopic(help, 202), folder / "aux/help/topic-202.html");
    EXPECT_EQ(HelpPageForTopic(help, 131), folder / "aux/help/index.html");
    EXPECT_EQ(HelpPageForTopic(help, 1), folder / "aux/help/index.html");

    // Beside the test program there is no help: the user is offered the online manual, once per request.
    std::vector<QUrl> opened;
    SetDesktopUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    CScriptedPrompt prompt;
    // Answers are used in order: the first request is declined, the second accepted. Declining
    // still returns true, and only the accepted one opens an address.
    prompt.answers = {PromptAnswer::no, PromptAnswer::yes};
    EXPECT_TRUE(ShowContextHelp(202));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(ShowHelpTopic(1));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].id, AppStringId::idHelpNotInstalled);
    EXPECT_EQ(prompt.asked[0].style.buttons, PromptButtons::yesNo);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));

    // No browser to open it with, or an address that is no web address: the user is told, with the address.
    SetDesktopUrlOpener([](const QUrl&) { return false; });
    // The second answer closes the message that follows the failed opening.
    prompt.answers = {PromptAnswer::yes, PromptAnswer::ok};
    prompt.asked.clear();
    EXPECT_FALSE(ShowContextHelp(202));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_NE(prompt.asked[1].text.find("https://"), std::string::npos) << prompt.asked[1].text;
    // The store is declared before its scope, so the scope ends first and never outlives the store
    // it refers to.
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    WriteProfileString("Settings", "OnlineManual", "file:///bin/sh");
    prompt.answers = {PromptAnswer::yes, PromptAnswer::ok};
    prompt.asked.clear();
    EXPECT_FALSE(ShowContextHelp(202));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_NE(prompt.asked[1].text.find("\"file:///bin/sh\" is not a web address"), std::string::npos) << prompt.asked[1].text;
    SetDesktopUrlOpener({});
}

// Where no browser can be started, every Help command and box that opens an address says so, with the
// address.
TEST_F(UpdateCheck, HelpAddressesThatCannotBeOpenedAreNamed)
{
    CTempFolder folder;
    CTestApp app(TestAppOptions(folder.Path()));
    CScriptedPrompt prompt;
    std::vector<QUrl> tried;
    SetDesktopUrlOpener([&tried](const QUrl& url) {
        tried.push_back(url);
        return false;
    });
    CAboutDlg about;
    QLabel* productLink = nullptr;
    // The link label is found by its anchor markup, so that its signal can be emitted below as if
    // the link had been clicked.
    for (QLabel* label : about.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("<a ")))
            productLink = label;
    ASSERT_NE(productLink, nullptr);
    // The default settings supply both the box's links and the addresses expected for them, so the
    // two cannot drift apart.
    CUpdateSettings settings;
    CCheckForUpdates update(nullptr, settings);

    struct Case {
        const char* what;
        std::function<void()> run;
        std::string address;
    };
    const Case cases[] = {
        {"Product Support", [&] { app.ExecuteCommand(Cmd::productSupport); }, "https://www.kelsim.com/tarvik/support"},
        {"Dictionaries", [&] { app.ExecuteCommand(Cmd::dictionaries); }, "https://www.kelsim.com/tarvik/dictionaries"},
        {"the About box's link", [&] { emit productLink->linkActivated(QStringLiteral("https://www.kelsim.com/tarvik/")); },
         "https://www.kelsim.com/tarvik/"},
        {"Start Download", [&] { update.StartDownload(); }, settings.downloadLink},
        {"Visit Download Page", [&] { update.VisitDownloadPage(); }, settings.downloadPage},
    };
    for (const Case& c : cases) {
        // Both records are emptied for each case, so the counts of one below prove a single
        // attempt and a single message.
        tried.clear();
        prompt.asked.clear();
        c.run();
        ASSERT_EQ(tried.size(), 1u) << c.what;
        EXPECT_EQ(tried[0], QUrl(QString::fromStdString(c.address))) << c.what;
        ASSERT_EQ(prompt.asked.size(), 1u) << c.what;
        EXPECT_NE(prompt.asked[0].text.find("no web browser could be started"), std::string::npos) << prompt.asked[0].text;
        EXPECT_NE(prompt.asked[0].text.find(c.address), std::string::npos) << prompt.asked[0].text;
        EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::warning) << c.what;
    }
    SetDesktopUrlOpener({});
}

// The About and Check for Update boxes show the program's own icon, and open wide enough for a title bar
// to show their caption whole beside its icon and buttons.
TEST_F(UpdateCheck, BoxesShowTheProgramsIconAndTheirWholeCaption)
{
    const QIcon icon = ProgramIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage expected = icon.pixmap(32, 32).toImage();
    ASSERT_FALSE(expected.isNull());

    CAboutDlg about;
    CCheckForUpdates update;
    for (QDialog* box : {static_cast<QDialog*>(&about), static_cast<QDialog*>(&update)}) {
        const std::string title = box->windowTitle().toStdString();
        bool shown = false;
        // Compares the pixels at 32 by 32, so a label with another picture or another size does
        // not count.
        for (const QLabel* label : box->findChildren<QLabel*>())
            shown = shown || label->pixmap().toImage() == expected;
        EXPECT_TRUE(shown) << title;
        QFont bold = box->font();
        bold.setBold(true);
        // Four title bar heights are allowed for the icon and buttons: with a height of 24, the
        // minimum width must be at least the bold caption plus 96.
        const int titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        EXPECT_GE(box->minimumWidth(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 4 * titleBar) << title;
        EXPECT_GE(box->width(), box->minimumWidth()) << title;
    }
    EXPECT_EQ(update.windowTitle(), QStringLiteral("Check for Tarvik Update"));
}

TEST_F(UpdateCheck, AboutBoxShowsVersionAndBuild)
{
    CAboutDlg about;
    // The trailing space is part of the text and is compared too.
    EXPECT_EQ(about.GetVersionText(), QStringLiteral("Version 5.0.3 "));
    EXPECT_EQ(about.GetBuildText(), QStringLiteral("Build 3233"));
    EXPECT_TRUE(about.GetProductLink().contains(QStringLiteral("https://")));
}

}  // namespace
