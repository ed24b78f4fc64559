#pragma once
// The string-table ids the synchronisation library uses, by name (texts in resources/strings/sync.inc).

namespace SyncStringId {

constexpr unsigned itemAdded = 23;
constexpr unsigned fieldChanged = 25;
constexpr unsigned fieldChangedInBoth = 27;
constexpr unsigned errorReadingOutline = 30;
constexpr unsigned filterCopied = 34;
constexpr unsigned filterAdded = 36;
constexpr unsigned filterDeleted = 37;
constexpr unsigned desktopOutline = 40;
constexpr unsigned handheldOutline = 41;
constexpr unsigned readingOutline = 42;
constexpr unsigned synchronizeOutlines = 43;
constexpr unsigned desktopNotModified = 44;
constexpr unsigned failedToRead = 46;
constexpr unsigned fatalError = 47;
constexpr unsigned cannotOpenForWriting = 49;
constexpr unsigned cannotRename = 51;
constexpr unsigned firstItemType = 52;  // "Simple", "To Do", "Task"
constexpr unsigned notLinked = 55;
constexpr unsigned toDoLink = 56;
constexpr unsigned outlineLink = 57;
constexpr unsigned conflictUnanswered = 58;

}  // namespace SyncStringId
