#pragma once
// The string-table ids the grid, the notes pane and their commands use, by name (texts mostly in
// resources/strings/view.inc).

namespace ViewStringId {

constexpr unsigned idFilterMatchesNothing = 182;
constexpr unsigned idUnknownOutline = 199;
constexpr unsigned idTodoLink = 200;
constexpr unsigned idTodoLinkNew = 202;
constexpr unsigned idNewItemHidden = 207;
constexpr unsigned idNotePrefix = 230;
constexpr unsigned idJumpTo = 232;
constexpr unsigned idToDoNoteTooLong = 243;
constexpr unsigned idCalendarLink = 276;
constexpr unsigned idReplaceAll = 362;
constexpr unsigned idAllFilesFilter = 363;
constexpr unsigned idInsertFileLink = 364;
constexpr unsigned idSpellCheckCanceled = 373;
constexpr unsigned idSpellCheckComplete = 374;  // "%d words checked."
constexpr unsigned idSpellCheckerMissing = 375;
constexpr unsigned idNoDictionaries = 376;
constexpr unsigned idPasteWithoutAttributes = 393;
constexpr unsigned idLinkFailed = 394;
constexpr unsigned idSaveViewsAsDefault = 402;
constexpr unsigned idFilterCaption = 408;  // "Filter: "
constexpr unsigned idTodoLinkTag = 409;
constexpr unsigned idCalendarLinkTag = 410;
constexpr unsigned idInsertItems = 418;
constexpr unsigned idReplaced = 1166;
constexpr unsigned idRunProgram = 4101;
constexpr unsigned idTextTooLong = 4102;
constexpr unsigned idFileNotFound = 4112;
constexpr unsigned idNoRoomToPrint = 4120;
constexpr unsigned idPrinterFailed = 4121;
constexpr unsigned idNotLinkedCount = 4125;
constexpr unsigned idNotFound = 59394;
constexpr unsigned idBottomReached = 59395;
constexpr unsigned idTopReached = 59396;

}  // namespace ViewStringId
