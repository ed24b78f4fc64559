/*
 * Bundles the buttons, icon and default button into a PromptStyle and returns the installed
 * prompt's answer.
 */
#include "AppMessages.h"

#include "StringTable.h"

PromptAnswer ShowAppMessage(unsigned id, const std::string& text, PromptButtons buttons, PromptIcon icon,
                            int defaultButton)
{
    PromptStyle style;
    style.buttons = buttons;
    style.icon = icon;
    style.defaultButton = defaultButton;
    return GetPrompt().Ask(id, text, style);
}

PromptAnswer ShowAppMessage(unsigned id, PromptButtons buttons, PromptIcon icon)
{
    // Omits defaultButton, so the header's default of 0 applies.
    return ShowAppMessage(id, LoadString(id), buttons, icon);
}
