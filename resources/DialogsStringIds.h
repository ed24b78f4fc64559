#pragma once
// The string-table ids the dialogs and property sheets use, by name (texts mostly in
// resources/strings/dialogs.inc, filters.inc and outlines.inc).

namespace DialogsStringId {

constexpr unsigned idNewOutlineDefaultsCaption = 156;  // "Defaults for New Outlines"
constexpr unsigned idEditCategoriesEntry = 159;  // "Edit Categories..."
constexpr unsigned idAskDeleteCategory = 160;
constexpr unsigned idTooManyCategories = 161;
constexpr unsigned idCategoryNameInUse = 162;
constexpr unsigned idSelectDirectory = 164;
constexpr unsigned idInvalidDirectory = 165;
constexpr unsigned idColumnRequired = 196;
constexpr unsigned idOutlinePreferencesCaption = 197;
constexpr unsigned idSettingsCaption = 198;  // "Tarvik Settings"
constexpr unsigned idDetailsCaption = 201;
constexpr unsigned kFirstDueDateColorString = 209;  // "No Due Date", then the ten due-date ranges and "Completed"
constexpr unsigned idNoPriority = 220;
constexpr unsigned idPriorityNumber = 221;  // "Priority %d"
constexpr unsigned idLevelNumber = 222;     // "Level %d"
constexpr unsigned idOutlineTextColumn = 226;
constexpr unsigned idFilterNameMissing = 236;
constexpr unsigned idNoCalendarLink = 239;
constexpr unsigned idImportFiltersCaption = 240;
constexpr unsigned idAllCategories = 242;  // "All"
constexpr unsigned idEditFilterCaption = 250;
constexpr unsigned idDefineFilterCaption = 251;
constexpr unsigned idAllDates = 252;
constexpr unsigned idRestartNeeded = 297;
constexpr unsigned idNoCategorySelected = 298;
constexpr unsigned idEditKeywordsCaption = 307;
constexpr unsigned idAskDeleteKeywords = 323;
constexpr unsigned idEditKeywordCaption = 324;
constexpr unsigned idNoIconSet = 325;
constexpr unsigned idAskDeleteFilter = 327;
constexpr unsigned idEditPreferences = 350;
constexpr unsigned idTooManyColumns = 365;
constexpr unsigned idOneViewNeeded = 395;
constexpr unsigned idAskDeleteView = 396;
constexpr unsigned idViewNameInUse = 397;
constexpr unsigned idFilterUnchanged = 399;
constexpr unsigned idFilterOff = 400;
constexpr unsigned idSelectIconDatabase = 405;
constexpr unsigned idOutlineFileFilter = 429;
constexpr unsigned idAskCreatePartner = 440;
constexpr unsigned idCreateOutlineFailed = 441;
constexpr unsigned idCreateFolderFailed = 442;
constexpr unsigned idTarvikDefaultView = 453;  // "<Tarvik Default>"
constexpr unsigned idFilterNameInUse = 5290;
constexpr unsigned idFilterNameReserved = 5291;
constexpr unsigned idImportFiltersFailed = 5292;
constexpr unsigned idKeywordListNotSaved = 5330;
constexpr unsigned idBadKeywordName = 5331;

}  // namespace DialogsStringId
