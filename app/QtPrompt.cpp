/*
 * Turns the document layer's prompts into modal Qt message boxes and the pressed button back into
 * a PromptAnswer. Ask puts the buttons of the requested style into one list of button and answer
 * pairs, which then supplies the button set, the default button and the lookup of the result. The
 * import failure report uses a dialog of its own and returns no answer. Both block until the user
 * closes the window.
 */
#include "QtPrompt.h"

#include "AppMessages.h"
#include "AppStringIds.h"
#include "StringTable.h"
#include "XmlImportFailedDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

PromptAnswer CQtPrompt::Ask(unsigned, const std::string& text, const PromptStyle& style)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(LoadString(AppStringId::idAppTitle)));
    box.setText(QString::fromStdString(text));
    switch (style.icon) {
    case PromptIcon::none:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case PromptIcon::information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::question:
        box.setIcon(QMessageBox::Question);
        break;
    case PromptIcon::warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // The order of the pairs matters, since style.defaultButton is an index into this list: with
    // yesNoCancel, 1 makes No the default.
    std::vector<std::pair<QMessageBox::StandardButton, PromptAnswer>> buttons;
    switch (style.buttons) {
    case PromptButtons::ok:
        buttons = {{QMessageBox::Ok, PromptAnswer::ok}};
        break;
    case PromptButtons::okCancel:
        buttons = {{QMessageBox::Ok, PromptAnswer::ok}, {QMessageBox::Cancel, PromptAnswer::cancel}};
        break;
    case PromptButtons::yesNo:
        buttons = {{QMessageBox::Yes, PromptAnswer::yes}, {QMessageBox::No, PromptAnswer::no}};
        break;
    case PromptButtons::yesNoCancel:
        buttons = {{QMessageBox::Yes, PromptAnswer::yes},
                   {QMessageBox::No, PromptAnswer::no},
                   {QMessageBox::Cancel, PromptAnswer::cancel}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& [button, answer] : buttons)
        set |= button;
    box.setStandardButtons(set);
    // An index outside the list falls back to the first button, so with yesNo both -1 and 2 give
    // Yes.
    const std::size_t defaultIndex =
        style.defaultButton >= 0 && static_cast<std::size_t>(style.defaultButton) < buttons.size()
            ? static_cast<std::size_t>(style.defaultButton)
            : 0;
    box.setDefaultButton(buttons[defaultIndex].first);
    // Closing the box without a button gives the answer that changes nothing.
    if (style.buttons == PromptButtons::okCancel || style.buttons == PromptButtons::yesNoCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (style.buttons == PromptButtons::yesNo)
        box.setEscapeButton(QMessageBox::No);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, answer] : buttons)
        if (button == pressed)
            return answer;
    // Reached when exec returns a value that matches none of the listed buttons. The answer is the
    // one the escape button would give, or ok for a box that has only that button.
    switch (style.buttons) {
    case PromptButtons::ok:
        return PromptAnswer::ok;
    case PromptButtons::yesNo:
        return PromptAnswer::no;
    default:
        return PromptAnswer::cancel;
    }
}

void CQtDialogs::ShowXmlImportFailed(const std::string& reason, const std::string& details)
{
    CXmlImportFailedDlg dialog(QApplication::activeWindow());
    dialog.SetMessage(reason);
    dialog.SetDetails(details);
    dialog.exec();
}
