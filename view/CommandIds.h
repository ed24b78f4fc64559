#pragma once
// Command ids of the menus, toolbars and accelerator tables, and the ids of the private messages between
// the application, its frames and a second instance. The numbers are the program's own (menus 128 and
// 129, accelerator tables 128 and 164); the ones below 0xE000 are Tarvik's, the rest the standard ids of
// the document framework.

namespace Cmd {

// ---- standard framework commands ----
constexpr unsigned fileNew = 57600;
constexpr unsigned fileOpen = 57601;
constexpr unsigned fileClose = 57602;
constexpr unsigned fileSave = 57603;
constexpr unsigned fileSaveAs = 57604;
constexpr unsigned filePageSetup = 57605;
constexpr unsigned filePrintSetup = 57606;
constexpr unsigned filePrint = 57607;
constexpr unsigned filePrintDirect = 57608;
constexpr unsigned filePrintPreview = 57609;
constexpr unsigned fileMruFirst = 57616;  // the recent-file entries, up to 16
constexpr unsigned fileMruLast = 57631;
constexpr unsigned editCopy = 57634;
constexpr unsigned editCut = 57635;
constexpr unsigned editPaste = 57637;
constexpr unsigned editSelectAll = 57642;
constexpr unsigned editUndo = 57643;
constexpr unsigned windowArrange = 57649;
constexpr unsigned windowCascade = 57650;
constexpr unsigned windowTileHorz = 57651;
constexpr unsigned windowTileVert = 57652;
constexpr unsigned appAbout = 57664;
constexpr unsigned appExit = 57665;
constexpr unsigned help = 57670;
constexpr unsigned viewToolbar = 59392;
constexpr unsigned viewStatusBar = 59393;

// ---- the application object ----
constexpr unsigned selectUser = 32839;
constexpr unsigned newOutlineDefaults = 32843;
constexpr unsigned closeAll = 32874;
constexpr unsigned importOutline = 32889;
constexpr unsigned globalSettings = 32890;
constexpr unsigned productSupport = 32905;
constexpr unsigned dictionaries = 33006;
constexpr unsigned checkForUpdate = 33007;

// ---- the main frame ----
constexpr unsigned keywordList = 32964;
constexpr unsigned jumpToLinkDialog = 32979;
constexpr unsigned jumpToLink = 32980;
constexpr unsigned spellOptions = 32996;
constexpr unsigned autoCorrectOptions = 32997;
constexpr unsigned saveAll = 32999;

// ---- the outline child frame ----
constexpr unsigned synchronize = 32837;
constexpr unsigned preferences = 32842;
constexpr unsigned editCategories = 32879;
constexpr unsigned editFilters = 32880;
constexpr unsigned enableFilter = 32882;
constexpr unsigned editActiveFilter = 32977;
constexpr unsigned outlineDetails = 33018;
constexpr unsigned nextView = 33019;
constexpr unsigned reloadFromFile = 33029;      // sent by the document
constexpr unsigned syncWithPartnerFile = 33030;  // sent by the document
constexpr unsigned categoryFirst = 4100;         // the entries of the Item menu's Category submenu
constexpr unsigned categoryLast = 4139;

// ---- commands of the notes pane's table (164) that other parts answer ----
constexpr unsigned collapseOne = 32775;
constexpr unsigned expandOne = 32776;
constexpr unsigned find = 32854;
constexpr unsigned findNext = 32855;
constexpr unsigned insertDate = 32860;
constexpr unsigned insertTime = 32861;
constexpr unsigned deleteWordBack = 32866;
constexpr unsigned spellCheckItem = 32991;
constexpr unsigned spellCheckNotes = 32993;
constexpr unsigned toggleOutlinesBar = 32953;
constexpr unsigned spellCheck = 32998;
constexpr unsigned replace = 32990;

// ---- the File menu's Export and Template Print popups ----
constexpr unsigned exportCsv = 32814;
constexpr unsigned exportText = 32833;
constexpr unsigned exportHtml = 32853;
constexpr unsigned exportXml = 32974;
constexpr unsigned exportPdb = 33027;
constexpr unsigned templatePrint = 32907;
constexpr unsigned templateExportFirst = 4500;  // one per listed template
constexpr unsigned templateExportLast = 4599;
constexpr unsigned templatePrintFirst = 4600;
constexpr unsigned templatePrintLast = 4699;

}  // namespace Cmd

// Accelerator tables: 128 while the grid has the focus, 164 while the notes pane or a cell editor has it.
namespace Accel {
constexpr unsigned grid = 128;
constexpr unsigned notes = 164;
}  // namespace Accel

// The requests that reach the main frame as messages, from the application itself or from a second
// instance through the instance channel.
namespace FrameMsg {
constexpr unsigned outsideSync = 1037;      // an outside synchronisation starts (0) or ends (not 0)
constexpr unsigned startupRefresh = 1064;   // end of start-up
constexpr unsigned openLinkTag = 1065;      // a link tag (first value)
constexpr unsigned openFoundItem = 1066;    // an item id (second value), the outline path as text
constexpr unsigned setSplitPercent = 1400;  // to a child frame: the notes pane's share
// Messages of the instance channel that stand in for the platform's own window messages.
constexpr unsigned close = 0x0010;          // "stop": close the first instance
constexpr unsigned activate = 0x8001;       // bring the main window to the front (restored when minimised)
constexpr unsigned openFile = 0x8002;       // open the file named by the text, as from the shell
}  // namespace FrameMsg

// ---- commands of the outline grid: structure, display, item attributes, clipboard ----
namespace Cmd {
constexpr unsigned toggleNumbers = 32773;
constexpr unsigned expandAll = 32777;
constexpr unsigned collapseAll = 32778;
constexpr unsigned indent = 32779;
constexpr unsigned outdent = 32780;
constexpr unsigned deleteItem = 32781;
constexpr unsigned typeSimple = 32794;
constexpr unsigned typeToDo = 32795;
constexpr unsigned typeTask = 32796;
constexpr unsigned deleteKey = 32797;
constexpr unsigned deleteBranch = 32798;
constexpr unsigned indentBranch = 32799;
constexpr unsigned moveUp = 32808;
constexpr unsigned moveDown = 32809;
constexpr unsigned completed = 32823;
constexpr unsigned showLevel2 = 32828;
constexpr unsigned showLevel3 = 32829;
constexpr unsigned showLevel4 = 32830;
constexpr unsigned itemDetails = 32840;
constexpr unsigned priority1 = 32846;  // .. 32850 for priority 5
constexpr unsigned priority5 = 32850;
constexpr unsigned cutBranch = 32856;
constexpr unsigned copyBranch = 32857;
constexpr unsigned pasteBranch = 32858;
constexpr unsigned priorityNone = 32867;
constexpr unsigned deleteCompleted = 32872;
constexpr unsigned resetTasks = 32873;
constexpr unsigned sort = 32883;
constexpr unsigned expandBranch = 32902;
constexpr unsigned unlink = 32903;
constexpr unsigned openLinkedOutline = 32904;
constexpr unsigned filterOff = 32908;
constexpr unsigned toggleGutter = 32910;
constexpr unsigned linkWithToDo = 32912;
constexpr unsigned zoomIn = 32913;
constexpr unsigned zoomOut = 32914;
constexpr unsigned zoomOff = 32915;
constexpr unsigned startSelectDate = 32930;  // the date commands: start 32925-32932, due 32938-32945,
constexpr unsigned dueSelectDate = 32938;    // completed 32933-32937
constexpr unsigned completedSelectDate = 32933;
constexpr unsigned clearContact = 32961;
constexpr unsigned priorityKey1 = 32968;  // Ctrl+1 .. Ctrl+5
constexpr unsigned priorityKey5 = 32972;
constexpr unsigned insertKeywords = 32973;
constexpr unsigned removeKeywords = 32978;
constexpr unsigned colorByNone = 32981;  // .. 32985 by due date
constexpr unsigned colorByDueDate = 32985;
constexpr unsigned editColors = 32986;
constexpr unsigned lineBreak = 33000;
constexpr unsigned nextActionParent = 33011;
constexpr unsigned editViews = 33015;
constexpr unsigned saveViewsAsDefault = 33016;
constexpr unsigned collapseBranch = 33023;
constexpr unsigned quickFilter = 33024;
constexpr unsigned headerFilter = 33025;
constexpr unsigned viewFirst = 5000;  // the Views submenu's entries
constexpr unsigned viewLast = 5099;
}  // namespace Cmd

// ---- the main frame's bars and the tab strip ----
namespace Cmd {
constexpr unsigned viewEditBar = 32901;  // 59392 (viewToolbar) shows the Standard bar
constexpr unsigned viewOutlineBar = 32826;
constexpr unsigned viewExpandBar = 32899;
constexpr unsigned viewDatesBar = 32825;
constexpr unsigned viewFiltersBar = 32909;
constexpr unsigned viewViewsBar = 33017;
constexpr unsigned clearCompletedDate = 32958;
constexpr unsigned clearStartDate = 32959;
constexpr unsigned clearDueDate = 32960;
constexpr unsigned tabClose = 33003;
constexpr unsigned tabSave = 33004;
constexpr unsigned closeOtherTabs = 33005;
constexpr unsigned tabProperties = 33020;
}  // namespace Cmd
