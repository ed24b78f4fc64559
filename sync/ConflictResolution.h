#pragma once
// Decides the conflicts of the field merge: three remembered answers that last while the library is
// loaded, the silent rules for rolled-up values, and the question to the user, which goes through an
// installable prompt (the timed dialog of the program's GUI). Without a prompt every question is
// answered "skip", so an unattended synchronisation never loses a value and the conflict comes back.

#include <cstdint>
#include <string>

class COutlineRecord;
class CSyncField;

enum ConflictAnswer : std::int32_t {
    conflictUseDesktop = 0,  // the handheld field takes the desktop value
    conflictUseOther = 1,    // the desktop field takes the handheld value
    conflictAsk = 2,
    conflictSkip = 3,
};

struct CRememberedAnswers {
    std::int32_t bothChanged = conflictAsk;         // both changed, or the records' dates are equal
    std::int32_t handheldNewer = conflictUseDesktop;
    std::int32_t desktopNewer = conflictUseOther;
};

// Process-wide; nothing resets them between synchronisations.
CRememberedAnswers& GetRememberedAnswers();

// What the conflict dialog shows.
struct CConflictQuestion {
    std::string outlineName;
    std::string itemText;
    std::string attribute;
    std::string desktopValue;
    std::string otherValue;
};

// What the conflict dialog answered.
struct CConflictReply {
    std::int32_t answer = conflictSkip;  // conflictUseDesktop, conflictUseOther or conflictSkip
    bool useForAll = false;              // the "for ALL future conflicts" box was ticked
    bool timedOut = false;               // nobody answered within the timeout
};

// The question to the user. A GUI installs one that shows the dialog modally and closes it by itself
// after timeoutMs, reporting timedOut; the resolver then treats it as Skip.
class IConflictPrompt {
public:
    virtual ~IConflictPrompt() = default;
    virtual CConflictReply Ask(const CConflictQuestion& question, int timeoutMs) = 0;
};

// The installed prompt (not owned); nullptr restores the default, which answers Skip.
void SetConflictPrompt(IConflictPrompt* prompt);
IConflictPrompt* GetConflictPrompt();

// The dialog of one conflict: its texts, built from the record and the two fields, and its answer.
class CConflictResolution {
public:
    static constexpr int dialogTimeoutMs = 60000;
    static constexpr unsigned timerId = 39026;

    CConflictResolution(COutlineRecord& record, CSyncField& field, CSyncField& otherField);
    // Asks the prompt; a timeout counts in the timeout count, and from the third one on also ticks the
    // "for ALL" box. Returns the answer.
    std::int32_t DoModal();

    CConflictQuestion question;
    COutlineRecord* record;
    CSyncField* field;
    CSyncField* otherField;
    bool useForAll = false;
    bool timedOut = false;
    std::int32_t answer = conflictSkip;

private:
    static std::string ValueText(const CSyncField& f);
};

// The dialog's fixed texts, for the GUI that shows it.
namespace ConflictDialogTexts {
inline constexpr const char* caption = "Tarvik: Resolve Field Level Conflicts";
inline constexpr const char* useDesktop = "Use &Desktop Value";
inline constexpr const char* useOther = "Use &Other Value";
inline constexpr const char* skip = "&Skip This Field";
inline constexpr const char* useForAll = "&Use my response for ALL future conflicts.";
inline constexpr const char* intro =
    "The following change was made on both the desktop and the other outline.  How should this conflict be resolved? ";
inline constexpr const char* outlineLabel = "Outline:";
inline constexpr const char* itemLabel = "Item:";
inline constexpr const char* attributeLabel = "Attribute:";
inline constexpr const char* desktopLabel = "Desktop value:";
inline constexpr const char* otherLabel = "Other value:";
}  // namespace ConflictDialogTexts

// Forgets the remembered answers and the timeout count (tests; a fresh library load does the same).
void ResetConflictStateForTesting();
