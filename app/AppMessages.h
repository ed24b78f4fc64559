#pragma once
// The string-table ids of the shell's messages and captions, and the one way the shell shows a message:
// through the installed prompt (Services.h), so that tests can answer every question.

#include "Services.h"

#include <string>

namespace AppString {
constexpr unsigned docTemplate = 129;
constexpr unsigned defaultsCaption = 156;
constexpr unsigned outlineTitle = 169;
constexpr unsigned importTitle = 180;
constexpr unsigned importFilter = 181;
constexpr unsigned dropRefused = 184;
constexpr unsigned settingsCaption = 198;
constexpr unsigned outlineIdRegistryDamaged = 302;
constexpr unsigned workspaceDamaged = 305;
constexpr unsigned userListFailed = 306;
constexpr unsigned unsupportedFormat = 313;
constexpr unsigned linkTagNotFound = 319;
constexpr unsigned linkTagOutlineMissing = 320;
constexpr unsigned iconFileDamaged = 326;
constexpr unsigned onlyDesktopUser = 377;
constexpr unsigned userConfigDamaged = 407;
constexpr unsigned autoSaving = 425;
constexpr unsigned appTitle = 57344;
constexpr unsigned idleMessage = 57345;
constexpr unsigned commandLineFailed = 5101;
constexpr unsigned askToSave = 5102;
constexpr unsigned selectUserCaption = 5107;
constexpr unsigned importAllFilter = 5240;
}  // namespace AppString

// Shows text (made from string id, 0 for a text of its own) with the buttons and icon; the answer.
PromptAnswer ShowAppMessage(unsigned id, const std::string& text, PromptButtons buttons = PromptButtons::ok,
                            PromptIcon icon = PromptIcon::none, int defaultButton = 0);
// The same with the string's own text.
PromptAnswer ShowAppMessage(unsigned id, PromptButtons buttons = PromptButtons::ok, PromptIcon icon = PromptIcon::none);
