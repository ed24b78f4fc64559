// The system services the shell installs for the document layer.

#include "AppTestSupport.h"

#include "OutlinerDoc.h"
#include "QtClipboard.h"
#include "QtPrompt.h"
#include "XmlImportFailedDlg.h"

#include <QClipboard>
#include <QMimeData>
#include <QTimer>

namespace {

TEST(QtServices, TheDocumentCopiesToTheSystemClipboard)
{
    TestQApp();
    CQtClipboard clipboard;
    // The document reaches the system clipboard through this installed pointer. It refers to a
    // local object, so it has to be cleared before the test returns.
    SetClipboard(&clipboard);
    COutlinerDoc doc;
    ASSERT_TRUE(doc.SetClipboardText("Éclair\tbranch", true));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString::fromUtf8("Éclair\tbranch"));
    EXPECT_EQ(ClipboardMimeType(kBranchClipboardFormat), "application/x-tarvik-tvkbranchcbformat");
    // The marker format carries two zero bytes, while the branch text itself travels as ordinary
    // text.
    EXPECT_EQ(data->data(ClipboardMimeType(kBranchClipboardFormat)), QByteArray(2, '\0'));

    // Without the marker only the text is offered.
    ASSERT_TRUE(doc.SetClipboardText("plain", false));
    // The MIME data is fetched again because the second copy replaces the clipboard contents, and
    // the earlier pointer may no longer be valid.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(ClipboardMimeType(kBranchClipboardFormat)));
    // An exchange that was never opened cannot be closed.
    EXPECT_FALSE(clipboard.Close());
    SetClipboard(nullptr);
}

TEST(QtServices, ImportFailuresAreShown)
{
    TestQApp();
    CQtDialogs dialogs;
    std::string message;
    std::string details;
    // Queued before the dialog opens, since showing it blocks: the callback runs inside the
    // dialog's own event loop, reads both texts and accepts it so the call below can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CXmlImportFailedDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        message = dialog->GetMessage();
        details = dialog->GetDetails();
        dialog->accept();
    });
    dialogs.ShowXmlImportFailed("The file could not be imported.", "Line #3");
    EXPECT_EQ(message, "The file could not be imported.");
    EXPECT_EQ(details, "Line #3");
}

}  // namespace
