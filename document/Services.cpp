/*
 * Keeps one current pointer for each of five interfaces and answers with a built-in do-nothing
 * object while that pointer is null. The getters return references, so callers never test for
 * null, but a registered object must stay alive until it is replaced or reset. The pointers are
 * plain globals without a lock.
 */
#include "Services.h"

#include "OutlineInfo.h"

namespace {

class CNoApp final : public IOutlinerApp {};
class CNoMainFrame final : public IMainFrame {};
class CNoDialogs final : public IDialogs {};

class CNoPrompt final : public IPrompt {
public:
    // Without a user to ask, take the answer that changes nothing.
    PromptAnswer Ask(unsigned, const std::string&, const PromptStyle& style) override
    {
        // The style's default button plays no part: kQuestionYes is answered no as well, because
        // yesNo leaves the switch by its break.
        switch (style.buttons) {
        case PromptButtons::ok:
            return PromptAnswer::ok;
        case PromptButtons::okCancel:
        case PromptButtons::yesNoCancel:
            return PromptAnswer::cancel;
        case PromptButtons::yesNo:
            break;
        }
        return PromptAnswer::no;
    }
};

class CNoClipboard final : public IClipboard {
public:
    bool Open() override { return false; }
    bool Empty() override { return false; }
    void SetUnicodeText(const std::u16string&) override {}
    void SetFormatData(const std::string&, const std::string&) override {}
    bool Close() override { return false; }
};

CNoApp noApp;
CNoMainFrame noMainFrame;
CNoDialogs noDialogs;
CNoPrompt noPrompt;
CNoClipboard noClipboard;

IOutlinerApp* currentApp = nullptr;
IMainFrame* currentMainFrame = nullptr;
IDialogs* currentDialogs = nullptr;
IPrompt* currentPrompt = nullptr;
IClipboard* currentClipboard = nullptr;

}  // namespace

COutlineInfo& IOutlinerApp::GetOutlineInfo()
{
    // One registry serves every application object that does not override this, the default one
    // included. It is made at the first call and keeps its contents when another application is
    // registered.
    static COutlineInfo registry;
    return registry;
}

const std::vector<std::string>& IOutlinerApp::GetOutlineCategoryNames()
{
    // Static because a reference is returned. The list is empty, so a caller must not index it
    // unchecked.
    static const std::vector<std::string> names;
    return names;
}

void SetOutlinerApp(IOutlinerApp* app) { currentApp = app; }
IOutlinerApp& GetOutlinerApp() { return currentApp != nullptr ? *currentApp : noApp; }
void SetMainFrame(IMainFrame* frame) { currentMainFrame = frame; }
IMainFrame& GetMainFrame() { return currentMainFrame != nullptr ? *currentMainFrame : noMainFrame; }
void SetDialogs(IDialogs* dialogs) { currentDialogs = dialogs; }
IDialogs& GetDialogs() { return currentDialogs != nullptr ? *currentDialogs : noDialogs; }
void SetPrompt(IPrompt* prompt) { currentPrompt = prompt; }
IPrompt& GetPrompt() { return currentPrompt != nullptr ? *currentPrompt : noPrompt; }
void SetClipboard(IClipboard* clipboard) { currentClipboard = clipboard; }
IClipboard& GetClipboard() { return currentClipboard != nullptr ? *currentClipboard : noClipboard; }
