#pragma once
// The string-table ids the document layer uses, by name (texts in resources/strings/document.inc).

namespace DocumentStringId {

constexpr unsigned idSaveBeforeSyncSetting = 146;
constexpr unsigned idNoLongerSynchronised = 150;
constexpr unsigned idSyncWithPalm = 154;
constexpr unsigned idOutlineName = 169;
constexpr unsigned kFirstDefaultCategoryString = 223; // "Unfiled", "Business", "Personal"
constexpr unsigned idXmlParseError = 293;
constexpr unsigned idXmlParserMissing = 310;
constexpr unsigned idXmlInvalidDate = 311;
constexpr unsigned idXmlUnsupportedSchema = 312;
constexpr unsigned idDeleteCompleted = 328;
constexpr unsigned idDeleteBranch = 329;
constexpr unsigned idDeleteItems = 330;
constexpr unsigned idPasteText = 331;
constexpr unsigned idResetOutline = 332;
constexpr unsigned idEditCategories = 333;
constexpr unsigned idSetCategory = 334;
constexpr unsigned idSetContact = 335;
constexpr unsigned idSetCompletedDate = 336;
constexpr unsigned idSetDueDate = 337;
constexpr unsigned idSetCompleted = 338;
constexpr unsigned idSetIncomplete = 339;
constexpr unsigned idReplaceKeywords = 340;
constexpr unsigned idAddKeywords = 341;
constexpr unsigned idInsertLink = 342;
constexpr unsigned idRemoveLink = 343;
constexpr unsigned idSetPriority = 344;
constexpr unsigned idSetPercentComplete = 345;
constexpr unsigned idSetStartDate = 346;
constexpr unsigned idSetTaskType = 347;
constexpr unsigned idSplitItem = 348;
constexpr unsigned idEditItemDetails = 349;
constexpr unsigned idExpandBranch = 351;
constexpr unsigned idCollapseBranch = 352;
constexpr unsigned idActivateFilter = 353;
constexpr unsigned idTurnOffFilter = 354;
constexpr unsigned idTyping = 355;
constexpr unsigned idDeleted = 356;
constexpr unsigned idMarkCompleted = 357;
constexpr unsigned idPdbCannotRead = 386;
constexpr unsigned idPdbUnsupported = 387;
constexpr unsigned idIndentItem = 388;
constexpr unsigned idMoveBranch = 389;
constexpr unsigned idSetView = 401;
constexpr unsigned idSyncWithPocketPc = 416;
constexpr unsigned idLibraryMissing = 421;
constexpr unsigned idFunctionMissing = 422;
constexpr unsigned idOpenRecoveryCopy = 424;
constexpr unsigned idSavedFileInvalid = 426;
constexpr unsigned idSavedFileInvalidBackup = 427;
constexpr unsigned idCannotAccess = 431;
constexpr unsigned idSyncFailed = 432;
constexpr unsigned idSyncFailedViewLog = 433;
constexpr unsigned idSynced = 434;
constexpr unsigned idPdbUnreadable = 435;
constexpr unsigned idPdbTempNotSaved = 436;
constexpr unsigned idReadingPdb = 445;
constexpr unsigned idSavingBeforeSync = 446;
constexpr unsigned idSynchronizing = 447;
constexpr unsigned idSavingPdb = 448;
constexpr unsigned idChangedOnDisk = 449;
constexpr unsigned idChangedOnDiskModified = 450;
constexpr unsigned idPartnerChanged = 451;
constexpr unsigned idPartnerNotSynced = 452;
constexpr unsigned idSamePath = 454;
constexpr unsigned idSaveFailed = 3101;
constexpr unsigned idBackupFailed = 3102;
constexpr unsigned idExportFailed = 3110;
constexpr unsigned idReplaceFile = 3111;
constexpr unsigned idImportFailed = 3112;
constexpr unsigned idLastSyncNotSaved = 3150;

}  // namespace DocumentStringId
