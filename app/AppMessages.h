#pragma once
// The one way the shell shows a message (string ids in AppStringIds.h):
// through the installed prompt (Services.h), so that tests can answer every question.

#include "Services.h"

#include <string>

// Shows text (made from string id, 0 for a text of its own) with the buttons and icon; the answer.
PromptAnswer ShowAppMessage(unsigned id, const std::string& text, PromptButtons buttons = PromptButtons::ok,
                            PromptIcon icon = PromptIcon::none, int defaultButton = 0);
// The same with the string's own text.
PromptAnswer ShowAppMessage(unsigned id, PromptButtons buttons = PromptButtons::ok, PromptIcon icon = PromptIcon::none);
