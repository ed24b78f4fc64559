// The system services the shell installs for the document layer.

#include "AppTestSupport.h"

#include "OutlinerDoc.h"
#include "QtClipboard.h"
#include "QtPrompt.h"

#include <QClipboard>
#include <QMimeData>

namespace {

TEST(QtServices, TheDocumentCopiesToTheSystemClipboard)
{
    TestQApp();
    CQtClipboard clipboard;
    SetClipboard(&clipboard);
    COutlinerDoc doc;
    ASSERT_TRUE(doc.SetClipboardText("Éclair\tbranch", true));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString::fromUtf8("Éclair\tbranch"));
    EXPECT_EQ(ClipboardMimeType(kBranchClipboardFormat), "application/x-tarvik-tvkbranchcbformat");
    EXPECT_EQ(data->data(ClipboardMimeType(kBranchClipboardFormat)), QByteArray(2, '\0'));

    // Without the marker only the text is offered.
    ASSERT_TRUE(doc.SetClipboardText("plain", false));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(ClipboardMimeType(kBranchClipboardFormat)));
    // An exchange that was never opened cannot be closed.
    EXPECT_FALSE(clipboard.Close());
    SetClipboard(nullptr);
}

TEST(QtServices, ImportFailuresAreShown)
{
    CScriptedPrompt prompt;
    CQtDialogs dialogs;
    dialogs.ShowXmlImportFailed("The file could not be imported.", "Line #3");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "The file could not be imported.\n\nLine #3");
    EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::warning);
}

}  // namespace
