// The conflict dialog offscreen: the texts it shows (outline text as plain text), each answer with the
// "for ALL" box, the timer that skips, and Escape giving no answer. Also that the installed prompt
// shows it only inside a widgets application.

#include "ConflictDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

CConflictQuestion SampleQuestion()
{
    CConflictQuestion question;
    question.outlineName = "/home/me/Plan.pdb_import.otl";
    question.itemText = "<b>Call</b> Zoë";
    question.attribute = "Outline Text";
    question.desktopValue = "Call Robert";
    question.otherValue = "Call Rob";
    return question;
}

// Runs action on the dialog as soon as it is shown.
void OnDialog(std::function<void(QDialog&)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

class ConflictDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tests_sync_dialog";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            app = new QApplication(argc, argv);
    }
    static inline QApplication* app = nullptr;
};

}  // namespace

TEST_F(ConflictDialogTest, ShowsTheQuestionAsPlainTextAndReturnsEachAnswer)
{
    struct Case {
        const char* button;
        bool tick;
        std::int32_t answer;
    };
    for (const Case& c : {Case{"useDesktop", true, conflictUseDesktop}, Case{"useOther", false, conflictUseOther},
                          Case{"skip", true, conflictSkip}}) {
        QString caption;
        QString item;
        Qt::TextFormat format = Qt::AutoText;
        OnDialog([&](QDialog& dialog) {
            caption = dialog.windowTitle();
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("itemText"));
            ASSERT_NE(label, nullptr);
            item = label->text();
            format = label->textFormat();
            dialog.findChild<QCheckBox*>(QStringLiteral("useForAll"))->setChecked(c.tick);
            dialog.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        const CConflictReply reply = ShowConflictDialog(SampleQuestion(), 60000);
        EXPECT_EQ(reply.answer, c.answer) << c.button;
        EXPECT_EQ(reply.useForAll, c.tick) << c.button;
        EXPECT_FALSE(reply.timedOut);
        EXPECT_EQ(caption, QStringLiteral("Tarvik: Resolve Field Level Conflicts"));
        EXPECT_EQ(item, QString::fromUtf8("<b>Call</b> Zoë"));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST_F(ConflictDialogTest, TheTimerSkipsAndEscapeGivesNoAnswer)
{
    OnDialog([](QDialog& dialog) { dialog.findChild<QCheckBox*>(QStringLiteral("useForAll"))->setChecked(true); });
    CConflictReply reply = ShowConflictDialog(SampleQuestion(), 50);
    EXPECT_TRUE(reply.timedOut);
    EXPECT_EQ(reply.answer, conflictSkip);
    EXPECT_TRUE(reply.useForAll);

    OnDialog([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("useForAll"))->setChecked(true);
        dialog.reject();
    });
    reply = ShowConflictDialog(SampleQuestion(), 60000);
    EXPECT_FALSE(reply.timedOut);
    EXPECT_EQ(reply.answer, conflictAsk);
    EXPECT_FALSE(reply.useForAll);
}

TEST_F(ConflictDialogTest, TheInstalledPromptAsksOnlyOnTheApplicationsThread)
{
    EXPECT_TRUE(CanShowConflictDialog());
    bool shown = false;
    OnDialog([&](QDialog& dialog) {
        shown = true;
        dialog.findChild<QPushButton*>(QStringLiteral("useOther"))->click();
    });
    EXPECT_EQ(GetConflictPrompt()->Ask(SampleQuestion(), 60000).answer, conflictUseOther);
    EXPECT_TRUE(shown);

    // Off the GUI thread nothing is shown: Skip at once.
    CConflictReply fromThread;
    bool canShow = true;
    std::thread worker([&] {
        canShow = CanShowConflictDialog();
        fromThread = GetConflictPrompt()->Ask(SampleQuestion(), 60000);
    });
    worker.join();
    EXPECT_FALSE(canShow);
    EXPECT_EQ(fromThread.answer, conflictSkip);
    EXPECT_FALSE(fromThread.timedOut);
}

// The font configuration library keeps a cache for the life of the process that the leak checker
// cannot see as reachable; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
