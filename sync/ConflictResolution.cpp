#include "ConflictResolution.h"

#include "OutlineRecord.h"
#include "OutlineTable.h"
#include "StringTable.h"
#include "SyncApp.h"
#include "SyncField.h"
#include "SyncStringIds.h"

namespace {

CRememberedAnswers rememberedAnswers;
IConflictPrompt* installedPrompt = nullptr;

// Without a GUI nobody can answer: skip, so the conflict stays marked for the next synchronisation.
class CSkipPrompt : public IConflictPrompt {
public:
    CConflictReply Ask(const CConflictQuestion&, int) override { return CConflictReply{}; }
};

}  // namespace

CRememberedAnswers& GetRememberedAnswers()
{
    return rememberedAnswers;
}

void SetConflictPrompt(IConflictPrompt* prompt)
{
    installedPrompt = prompt;
}

IConflictPrompt* GetConflictPrompt()
{
    static CSkipPrompt skipPrompt;
    return installedPrompt ? installedPrompt : &skipPrompt;
}

void ResetConflictStateForTesting()
{
    rememberedAnswers = CRememberedAnswers{};
    GetSyncApp().conflictTimeoutCount = 0;
}

CConflictResolution::CConflictResolution(COutlineRecord& record, CSyncField& field, CSyncField& otherField)
    : record(&record), field(&field), otherField(&otherField)
{
    // The dialog's start: the desktop value is the other (desktop) record's field.
    if (COutlineTable* handheld = GetCurrentHandheldTable())
        question.outlineName = handheld->GetPath();
    question.desktopValue = ValueText(otherField);
    question.otherValue = ValueText(field);
    question.attribute = field.GetName();
    question.itemText = record.GetItemText();
}

std::string CConflictResolution::ValueText(const CSyncField& f)
{
    if (f.GetType() == 9) {
        const auto* link = dynamic_cast<const CSyncNumericField*>(&f);
        std::int32_t value = link ? link->GetValue() : -1;
        if (value == -1)
            return LoadString(SyncStringId::notLinked);
        if ((static_cast<std::uint32_t>(value) >> 24) == 0)
            return LoadString(SyncStringId::toDoLink);
        return LoadString(SyncStringId::outlineLink);
    }
    if (f.GetType() == 13) {
        const auto* type = dynamic_cast<const CSyncNumericField*>(&f);
        if (type && type->GetValue() >= 0 && type->GetValue() <= 2)
            return LoadString(SyncStringId::firstItemType + static_cast<unsigned>(type->GetValue()));
    }
    return f.GetText();
}

std::int32_t CConflictResolution::DoModal()
{
    CConflictReply reply = GetConflictPrompt()->Ask(question, dialogTimeoutMs);
    if (reply.timedOut) {
        timedOut = true;
        CTarvikSyncApp& app = GetSyncApp();
        ++app.conflictTimeoutCount;
        // After three unanswered dialogs nobody is at the machine: skip from now on without asking.
        useForAll = app.conflictTimeoutCount >= 3 ? true : reply.useForAll;
        answer = conflictSkip;
        return answer;
    }
    switch (reply.answer) {
    case conflictUseDesktop:
    case conflictUseOther:
    case conflictSkip:
        answer = reply.answer;
        useForAll = reply.useForAll;
        break;
    default:
        // Closed without a choice (Escape, the close box): taken as Skip, and nothing is remembered.
        answer = conflictSkip;
        useForAll = false;
        break;
    }
    return answer;
}
