#pragma once
// The message boxes of the program: the prompt interface of the document layer shown as Qt message
// boxes over the active window, captioned with the program's title; and the document's import failure
// report shown the same way until the dialogs have their own window for it.

#include "Services.h"

class CQtPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned messageId, const std::string& text, const PromptStyle& style) override;
};

class CQtDialogs : public IDialogs {
public:
    // The reason, then the details, in one warning box through the installed prompt.
    void ShowXmlImportFailed(const std::string& reason, const std::string& details) override;
};
