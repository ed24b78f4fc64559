/*
 * Puts a synchronising conflict to the user in a modal dialog and returns the choice. A prompt
 * object is installed while the library's statics are initialised; its Ask shows the dialog when a
 * widgets application runs on the calling thread, and otherwise returns a default reply. In
 * ShowConflictDialog the three buttons and the timer all end in one lambda, which fills the reply
 * and closes the dialog. Escape and the close box bypass it.
 */
#include "ConflictDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

QString FromAnsi(const std::string& text)
{
    // The library's strings are in the ANSI code page, UTF-8 unless a test switched it.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts from the outlines are shown as they are, never as markup.
QLabel* ValueLabel(const std::string& text, const char* name)
{
    // Created without a parent: adding it to the dialog's grid makes the dialog its owner. The
    // same goes for the captions, buttons and check box.
    auto* label = new QLabel(FromAnsi(text));
    label->setObjectName(QString::fromLatin1(name));
    // Qt's automatic format detection would otherwise render an item text such as "<b>x</b>" as
    // bold.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* CaptionLabel(const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

// Asks through the dialog inside a widgets application on its thread; anywhere else skips.
class CGuiConflictPrompt : public IConflictPrompt {
public:
    CConflictReply Ask(const CConflictQuestion& question, int timeoutMs) override
    {
        if (!CanShowConflictDialog())
            return CConflictReply{};
        return ShowConflictDialog(question, timeoutMs);
    }
};

// Static, because the installed pointer has to stay valid after the initialiser below has run.
CGuiConflictPrompt guiPrompt;

// In place as soon as the library is loaded, before any synchronising export can run.
const bool guiPromptInstalled = (SetConflictPrompt(&guiPrompt), true);

}  // namespace

bool CanShowConflictDialog()
{
    (void)guiPromptInstalled;
    // The cast gives null without an application and also for a QCoreApplication or
    // QGuiApplication, neither of which can show widgets. The thread test is needed as Qt allows
    // widgets on the application's thread only.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && QThread::currentThread() == app->thread();
}

CConflictReply ShowConflictDialog(const CConflictQuestion& question, int timeoutMs)
{
    namespace texts = ConflictDialogTexts;

    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromUtf8(texts::caption));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* intro = new QLabel(QString::fromUtf8(texts::intro));
    intro->setWordWrap(true);
    auto* useDesktop = new QPushButton(QString::fromUtf8(texts::useDesktop));
    useDesktop->setObjectName(QStringLiteral("useDesktop"));
    auto* useOther = new QPushButton(QString::fromUtf8(texts::useOther));
    useOther->setObjectName(QStringLiteral("useOther"));
    auto* skip = new QPushButton(QString::fromUtf8(texts::skip));
    skip->setObjectName(QStringLiteral("skip"));
    auto* useForAll = new QCheckBox(QString::fromUtf8(texts::useForAll));
    useForAll->setObjectName(QStringLiteral("useForAll"));
    // Without auto-default buttons, Enter in the check box presses none of them, so no side is
    // chosen by a stray key.
    for (QPushButton* button : {useDesktop, useOther, skip})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(intro, 0, 0, 1, 2);
    grid->addWidget(CaptionLabel(texts::outlineLabel), 1, 0);
    grid->addWidget(ValueLabel(question.outlineName, "outlineName"), 1, 1);
    grid->addWidget(CaptionLabel(texts::itemLabel), 2, 0);
    grid->addWidget(ValueLabel(question.itemText, "itemText"), 2, 1);
    grid->addWidget(CaptionLabel(texts::attributeLabel), 3, 0);
    grid->addWidget(ValueLabel(question.attribute, "attribute"), 3, 1);
    grid->addWidget(CaptionLabel(texts::desktopLabel), 4, 0);
    // The two values span columns 1 and 2, since the buttons in column 2 take up rows 0 to 2 only;
    // long values get the full width.
    grid->addWidget(ValueLabel(question.desktopValue, "desktopValue"), 4, 1, 1, 2);
    grid->addWidget(CaptionLabel(texts::otherLabel), 5, 0);
    grid->addWidget(ValueLabel(question.otherValue, "otherValue"), 5, 1, 1, 2);
    grid->addWidget(useDesktop, 0, 2, Qt::AlignTop);
    grid->addWidget(useOther, 1, 2, Qt::AlignTop);
    grid->addWidget(skip, 2, 2, Qt::AlignTop);
    grid->addWidget(useForAll, 6, 1, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    // Escape and the close box give no answer; the resolver takes that as Skip without remembering it.
    CConflictReply reply;
    reply.answer = conflictAsk;
    QTimer timer;
    timer.setSingleShot(true);
    // Stopping the timer first keeps a timeout from following a click. The check box is read at
    // this moment, so its state goes with whichever answer closes the dialog. Capturing locals by
    // reference works because exec returns before they go out of scope.
    auto answerWith = [&](std::int32_t answer) {
        timer.stop();
        reply.answer = answer;
        reply.useForAll = useForAll->isChecked();
        dialog.accept();
    };
    QObject::connect(useDesktop, &QPushButton::clicked, &dialog, [&] { answerWith(conflictUseDesktop); });
    QObject::connect(useOther, &QPushButton::clicked, &dialog, [&] { answerWith(conflictUseOther); });
    QObject::connect(skip, &QPushButton::clicked, &dialog, [&] { answerWith(conflictSkip); });
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        // Tells a skip by timeout from a clicked one, which carries the same answer.
        reply.timedOut = true;
        answerWith(conflictSkip);
    });

    // The timer can fire only once exec runs the event loop. A timeout of zero or less becomes 0
    // and does not mean waiting forever: the dialog then closes almost at once as a timed-out
    // skip.
    timer.start(timeoutMs > 0 ? timeoutMs : 0);
    dialog.exec();
    return reply;
}
