/*
 * Maps the numbers of design menu commands to their names and four-character codes through one
 * constant table. A command number packs the menu into its upper 16 bits and the item into its
 * lower 16. Both lookups, by code and by name, unpack the number and search the table by halves,
 * which works only while the rows stay sorted. The visitor goes the other way, packing each named
 * row's menu and item back into a number. Nothing here changes at run time, so no call depends on
 * an earlier one.
 */
#include "forms/menus/DesignCommands.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

using namespace ulmo;

namespace {

// One command of a menu. The gaps in the item numbers, such as 105/3, are items without a row, and
// looking them up finds nothing. Name and code are independent: 105/1 has only a name, 141/2 only
// a code, and a reader has to be ready for either to be null.
struct DesignCommandRow {
	// First part of the sort key. A new row goes where its menu and item place it, not at the end
	// of the table.
	int16_t fMenu;
	int16_t fItem;
	const char* fName; // null: none
	// Exactly four characters when present, because CodeOf reads four whatever the length. A
	// shorter code is filled up with a space, as in "CUT ".
	const char* fCode; // null: none
	// Tells apart commands that share a code: "OPOL" has 0 at 142/5 and 1 at 1600/4. Code and
	// parameter together still need not be unique, since 164/1 and 1600/12 both have "DBST" with
	// 0.
	sLONG fParameter;
};

// Sorted by menu, then item.
constexpr DesignCommandRow kRows[] = {
	{ 105, 1, "DisplayInheritedForm", nullptr, 0 },
	{ 105, 2, "DisplayMasterPage", nullptr, 0 },
	{ 105, 4, "DisplayPaper", nullptr, 0 },
	{ 105, 5, "DisplayRulers", nullptr, 0 },
	{ 105, 6, "DisplayMarkers", nullptr, 0 },
	{ 105, 7, "DisplayMarkerLabels", nullptr, 0 },
	{ 105, 8, "DisplayLimits", nullptr, 0 },
	{ 106, 1, "GotoPage0", nullptr, 0 },
	{ 106, 2, "GotoPage1", nullptr, 0 },
	{ 109, 1, "AlignLeft", nullptr, 0 },
	{ 109, 2, "AlignRight", nullptr, 0 },
	{ 109, 3, "AlignTop", nullptr, 0 },
	{ 109, 4, "AlignBottom", nullptr, 0 },
	{ 109, 5, "CenterHorizontally", nullptr, 0 },
	{ 109, 6, "CenterVertically", nullptr, 0 },
	{ 109, 8, "DistributeVertically", nullptr, 0 },
	{ 109, 9, "DistributeHorizontally", nullptr, 0 },
	{ 109, 11, "Alignment", nullptr, 0 },
	{ 141, 1, "NewDatabase", "NWDB", 0 },
	{ 141, 2, nullptr, "NDXD", 0 },
	{ 141, 4, "NewDataFile", "NwDf", 0 },
	{ 141, 5, "NewObjectLibrary", "CROL", 0 },
	{ 141, 7, "NewTable", "NWTA", 0 },
	{ 141, 8, "NewForm", "NWFM", 0 },
	{ 141, 9, "NewMethod", "NWMT", 0 },
	{ 142, 1, "OpenDatabase", "OPEN", 0 },
	{ 142, 2, "OpenRemoteDatabase", "OPNR", 0 },
	{ 142, 4, "OpenDataFile", "OpDF", 0 },
	{ 142, 5, "OpenObjectLibrary", "OPOL", 0 },
	{ 142, 7, "OpenForm", "OPFM", 0 },
	{ 142, 8, "OpenMethod", "OPMT", 0 },
	{ 143, 1, "ClearOpenRecent", nullptr, 0 },
	{ 151, 1, "Find", "mFND", 0 },
	{ 151, 2, "FindNext", "mFNT", 0 },
	{ 151, 3, "FindPrevious", "mFPR", 0 },
	{ 151, 4, "FindSame", "mFSN", 0 },
	{ 151, 5, "FindSamePrevious", "mFSP", 0 },
	{ 151, 6, nullptr, "mBAL", 0 },
	{ 151, 8, "Replace", "mREP", 0 },
	{ 151, 9, "ReplaceNext", "mRNX", 0 },
	{ 151, 10, "ReplacePrevious", "mRPR", 0 },
	{ 151, 11, nullptr, "mRAL", 0 },
	{ 161, 1, "ExplorerHome", "EXPH", 0 },
	{ 161, 2, "ExplorerTables", "EXPT", 0 },
	{ 161, 3, "ExplorerForms", "EXPF", 0 },
	{ 161, 4, "ExplorerMethods", "EXPM", 0 },
	{ 161, 5, "ExplorerCommands", "EXPC", 0 },
	{ 161, 6, "ExplorerConstants", "EXPO", 0 },
	{ 161, 7, "ExplorerComponents", "EXPP", 0 },
	{ 161, 8, "ExplorerTrash", "EXPA", 0 },
	{ 161, 10, "StartExplorer", "EXPL", 0 },
	{ 162, 1, "ToolboxUsers", "TXUS", 0 },
	{ 162, 2, "ToolboxUserGroup", "TXUG", 0 },
	{ 162, 3, "ToolboxMenus", "TXME", 0 },
	{ 162, 4, "ToolboxPictLib", "TXPL", 0 },
	{ 162, 5, "ToolboxHelpMessage", "TXHM", 0 },
	{ 162, 6, "ToolboxLists", "TXLI", 0 },
	{ 162, 7, "ToolboxStylesheets", "TXSH", 0 },
	{ 162, 8, "ToolboxFilters", "TXFI", 0 },
	{ 162, 9, nullptr, "TXRE", 0 },
	{ 162, 11, "StartToolBox", "TXST", 0 },
	{ 164, 1, "StructureSettings", "DBST", 0 },
	{ 164, 2, "UserSettings", "DBST", 1 },
	{ 164, 3, nullptr, "DBST", 2 },
	{ 173, 1, "ImportFromFile", "ImDA", 0 },
	{ 173, 2, "ImportFromODBC", "ImOD", 0 },
	{ 174, 1, "ExportToFile", "ExDA", 0 },
	{ 174, 2, "ExportToODBC", "ExOD", 0 },
	{ 174, 3, "ExportStructureToXML", "EXDX", 0 },
	{ 174, 4, "ExportStructureToHTML", "EXDH", 0 },
	{ 174, 5, "ExportStructurePseudoResources", "EXPR", 0 },
	{ 181, 1, "Query", "QURY", 0 },
	{ 181, 2, "QueryByExample", "QYBE", 0 },
	{ 181, 3, "QueryAndModify", "QYMD", 0 },
	{ 181, 4, "QueryByFormula", "QYBF", 0 },
	{ 184, 1, "MethodBookmarksToggle", "mBMT", 0 },
	{ 184, 2, "MethodBookmarksRemoveAll", "mBRA", 0 },
	{ 184, 3, "MethodBookmarksGotoNext", "mNBM", 0 },
	{ 184, 4, "MethodBookmarksGotoPrevious", "mPBM", 0 },
	{ 186, 1, "MethodFoldSelection", "mFLD", 0 },
	{ 186, 2, "MethodUnfoldSelection", "mUFL", 0 },
	{ 186, 4, "MethodFoldCurrentLevel", "mFCL", 0 },
	{ 186, 5, "MethodUnfoldCurrentLevel", "mUFC", 0 },
	{ 186, 7, "MethodFoldAll", "mFAL", 0 },
	{ 186, 8, "MethodUnfoldAll", "mUFA", 0 },
	{ 189, 1, "MethodViewLists", "mVLS", 0 },
	{ 189, 2, "MethodViewLineNumbers", "mVLN", 0 },
	{ 189, 3, "MethodViewWhiteSpaces", "mVIN", 0 },
	{ 189, 5, "MethodViewBiggerFont", "mBFN", 0 },
	{ 189, 6, "MethodViewSmallerFont", "mSFN", 0 },
	{ 190, 1, "MethodCaseUpperCase", "mUPC", 0 },
	{ 190, 2, "MethodCaseLowerCase", "mLWC", 0 },
	{ 190, 3, "MethodCasecamelCase", "mcMC", 0 },
	{ 190, 4, "MethodCaseCamelCase", "mCMC", 0 },
	{ 256, 1, "EditExportFilter", nullptr, 0 },
	{ 256, 2, "EditImportFilter", nullptr, 0 },
	{ 288, 1, "MoveToFront", nullptr, 0 },
	{ 288, 2, "MoveToBack", nullptr, 0 },
	{ 288, 3, "UpOneLevel", nullptr, 0 },
	{ 288, 4, "DownOneLevel", nullptr, 0 },
	{ 288, 6, "Group", nullptr, 0 },
	{ 288, 7, "UnGroup", nullptr, 0 },
	{ 288, 9, "Link", nullptr, 0 },
	{ 288, 10, "UnLink", nullptr, 0 },
	{ 288, 12, "Align", nullptr, 0 },
	{ 288, 14, "DuplicateOnMatrix", nullptr, 0 },
	{ 288, 15, "DuplicateMany", nullptr, 0 },
	{ 288, 16, "IncrementVarName", nullptr, 0 },
	{ 288, 18, "ShowFormat", nullptr, 0 },
	{ 288, 19, "ShowResource", nullptr, 0 },
	{ 288, 20, "ShowName", nullptr, 0 },
	{ 288, 22, "ObjectMethod", nullptr, 0 },
	{ 288, 23, "ClearObjectMethod", nullptr, 0 },
	{ 288, 27, "ClearCustomTemplates", nullptr, 0 },
	{ 289, 1, "EntryOrder", nullptr, 0 },
	{ 289, 2, "PropertyList", nullptr, 0 },
	{ 289, 3, "FormMethod", nullptr, 0 },
	{ 289, 4, "ViewList", nullptr, 0 },
	{ 289, 6, "FormScaling", nullptr, 0 },
	{ 289, 7, "RulerDefinition", nullptr, 0 },
	{ 289, 8, "TurnGridOn", nullptr, 0 },
	{ 289, 11, "AddPage", nullptr, 0 },
	{ 289, 12, "InsertPage", nullptr, 0 },
	{ 289, 13, "DeletePage", nullptr, 0 },
	{ 289, 16, "ExportForm", nullptr, 0 },
	{ 289, 17, "ImportForm", nullptr, 0 },
	{ 300, 1, "MethodGotoDefinition", "mGTD", 0 },
	{ 300, 2, "MethodSearchReferences", "mSRF", 0 },
	{ 300, 3, "MethodSearchCallers", "mSCA", 0 },
	{ 300, 4, "MethodGotoLine", "mGLD", 0 },
	{ 300, 6, "MethodComment", "mCMT", 0 },
	{ 300, 7, "MethodSwap", "mSWP", 0 },
	{ 300, 9, "MethodSelectBlock", "mSEB", 0 },
	{ 300, 10, "MethodStartOfBlock", "mSOB", 0 },
	{ 300, 11, "MethodEndOfBlock", "mEOB", 0 },
	{ 300, 13, "MethodMoveUp", "mLUP", 0 },
	{ 300, 14, "MethodMoveDown", "mLDO", 0 },
	{ 300, 16, "MethodNextError", "mNXT", 0 },
	{ 300, 17, "MethodPreviousError", "mPRV", 0 },
	{ 300, 26, "MethodSaveAsTemplate", "mSAT", 0 },
	{ 300, 27, "MethodImportMethod", "mIMP", 0 },
	{ 300, 28, "MethodExportMethod", "mEXP", 0 },
	{ 300, 30, "MethodProperties", "mPRP", 0 },
	{ 401, 1, "OpenMonitor", "OpMo", 0 },
	{ 1400, 5, "CloseDatabase", "CLOZ", 0 },
	{ 1400, 6, "CloseEditor", "CLOS", 0 },
	{ 1400, 7, "CloseAllEditor", "cALL", 0 },
	{ 1400, 8, "SaveEditor", "SAVE", 0 },
	{ 1400, 9, "SaveAllEditor", "sALL", 0 },
	{ 1400, 10, "Revert", "REVT", 0 },
	{ 1400, 12, "FlushDataBuffers", "FLSH", 0 },
	{ 1400, 13, "BackupData", "bckp", 0 },
	{ 1400, 14, "RestoreBackup", "rsbk", 0 },
	{ 1400, 19, "PageSetup", "PGST", 0 },
	{ 1400, 20, "Print", "PRNT", 0 },
	{ 1400, 22, "Quit", "QUIT", -2 },
	{ 1500, 1, "Undo", "UNDO", 0 },
	{ 1500, 2, "Redo", "REDO", 0 },
	{ 1500, 4, "Cut", "CUT ", 0 },
	{ 1500, 5, "Copy", "COPY", 0 },
	{ 1500, 6, "Paste", "PAST", 0 },
	{ 1500, 7, "Clear", "CLER", 0 },
	{ 1500, 8, "SelectAll", "SLAL", 0 },
	{ 1500, 9, "Duplicate", "DUPL", 0 },
	{ 1500, 11, "FindGlobal", "GBSR", 0 },
	{ 1500, 12, "FindUnusedGlobal", "SUGO", 0 },
	{ 1500, 13, "FindUnusedLocal", "SULV", 0 },
	{ 1500, 16, "ShowClipboard", "CLIP", 0 },
	{ 1500, 18, "Preferences", "PREF", 0 },
	{ 1501, 1, nullptr, "DSMD", 0 },
	{ 1501, 2, nullptr, "USMD", 0 },
	{ 1502, 1, "TestApplication", "TSAP", 0 },
	{ 1502, 3, "ExecuteMethod", "EXEM", 0 },
	{ 1502, 4, "RuntimeExplorer", "REXP", 0 },
	{ 1502, 6, "StartStopWebServer", "WEBS", 0 },
	{ 1502, 7, "TestWebServer", "WEBT", 0 },
	{ 1502, 8, "StartStopSQLServer", "SQLS", 0 },
	{ 1502, 10, "StartInterpreted", "RSIN", 0 },
	{ 1502, 11, "StartCompiled", "RSCP", 0 },
	{ 1600, 3, "StructWindow", "STRC", 0 },
	{ 1600, 4, "OpenStandardObjectLib", "OPOL", 1 },
	{ 1600, 6, "SoapWizard", "SPWZ", 0 },
	{ 1600, 8, "CompilationWindow", "CPWD", 0 },
	{ 1600, 9, "StartCompilation", "StCp", 0 },
	{ 1600, 10, "BuildApp", "BDAP", 0 },
	{ 1600, 12, "DatabaseSettings", "DBST", 0 },
	{ 1601, 1, "MinimizeWindow", "WMIN", 0 },
	{ 1601, 2, "MinimizeAllWindow", "WMIA", 0 },
	{ 1601, 4, "BringAllToFront", "WBAF", 0 },
	{ 1601, 5, "ArrangeInFront", "WAIF", 0 },
	{ 1704, 1, "DialUndo", nullptr, 0 },
	{ 1704, 2, "DialRedo", nullptr, 0 },
	{ 1704, 4, "DialCut", nullptr, 0 },
	{ 1704, 5, "DialCopy", nullptr, 0 },
	{ 1704, 6, "DialPaste", nullptr, 0 },
	{ 1704, 7, "DialClear", nullptr, 0 },
	{ 1704, 8, "DialSelectAll", nullptr, 0 },
	{ 1800, 1, "CurrentTable", "CuTb", 0 },
	{ 1800, 3, "TableList", "STCH", 0 },
	{ 1800, 5, "NewRecord_InList", "NREC", 0 },
	{ 1800, 6, "NewRecord_InPage", "NRIP", 0 },
	{ 1800, 7, "ModifyRecord_InPage", "RCMR", 0 },
	{ 1800, 8, "DeleteRecordsSelection", "DRiS", 0 },
	{ 1800, 10, "ShowAll", "SALL", 0 },
	{ 1800, 11, "ShowSubset", "SUBT", 0 },
	{ 1800, 14, "OrderBy", "ORDR", 0 },
	{ 1800, 16, "ApplyFormula", "AFOR", 0 },
	{ 1801, 1, "QuickReport", "RPRT", 0 },
	{ 1801, 2, "Labels", "LBLS", 0 },
	{ 1801, 3, "SecurityCenter", nullptr, 0 },
};

// Finds a command's row, or null. For 6881284, which is 105 * 65536 + 4, the menu is 105 and the
// item 4, and the row is "DisplayPaper". For 6881283 the search stops at the same row, the first
// one not below 105/3, but its item differs and the answer is null.
const DesignCommandRow* FindRow(sLONG inCommand)
{
	// The shift is done on the unsigned value, so a command with its top bit set brings no sign
	// bits down into the menu.
	const int16_t menu = int16_t(uint32_t(inCommand) >> 16);
	const int16_t item = int16_t(uint32_t(inCommand) & 0xFFFF);
	// Pairs compare by menu first and by item only within the same menu, which is the order of the
	// table. A row out of that order could be missed by the search although it is there.
	auto row = std::lower_bound(std::begin(kRows), std::end(kRows), std::pair(menu, item), [](const DesignCommandRow& inRow, std::pair<int16_t, int16_t> inKey) {
		return std::pair(inRow.fMenu, inRow.fItem) < inKey;
	});
	// The end is tested first, since a command beyond the last row gives no row to read. The
	// search yields only the nearest row, so menu and item both have to be compared again.
	return row != std::end(kRows) && row->fMenu == menu && row->fItem == item ? row : nullptr;
}

// Reverses the split made in FindRow: 1500 and 5 give 1500 * 65536 + 5 = 98304005. The item passes
// through uint16_t because a negative one would otherwise spread its sign over the menu's half.
sLONG MakeCommand(int16_t inMenu, int16_t inItem) { return sLONG((uint32_t(uint16_t(inMenu)) << 16) | uint16_t(inItem)); }

// Packs the first character into the highest byte, so the value reads in the same order as the
// text: "CUT " becomes 0x43555420. The bytes are made unsigned first, so that a character above
// 127 can't disturb the ones before it. The text must not be null; the caller tests that.
OsType CodeOf(const char* inCode)
{
	return (OsType(uint8_t(inCode[0])) << 24) | (OsType(uint8_t(inCode[1])) << 16) | (OsType(uint8_t(inCode[2])) << 8) | OsType(uint8_t(inCode[3]));
}

} // namespace

DesignCommandCode FindTableDesignCommandCode(sLONG inCommand)
{
	const DesignCommandRow* row = FindRow(inCommand);
	// An unknown command and one that has only a name give the same empty result, so a caller
	// can't tell them apart here; GetDesignCommandName may still know the command.
	if (!row || !row->fCode)
		return {};
	// The parameter goes along with the code, because "DBST" alone would not separate 164/1, 164/2
	// and 164/3, whose parameters are 0, 1 and 2.
	return { CodeOf(row->fCode), row->fParameter, false };
}

// Null means either that the command has no row or that its row has no name, as for 151/6. The
// text is a literal of the table: it stays valid for the whole run and is not to be freed.
const char* GetDesignCommandName(sLONG inCommand)
{
	const DesignCommandRow* row = FindRow(inCommand);
	return row ? row->fName : nullptr;
}

// Visits in table order, by menu and then item, and passes over the rows without a name. Each
// number handed out leads back to the same row through GetDesignCommandName. The function given
// must not be empty, since calling an empty std::function throws.
void ForEachNamedDesignCommand(const std::function<void(sLONG, const char*)>& inVisit)
{
	for (const DesignCommandRow& row : kRows)
		if (row.fName)
			inVisit(MakeCommand(row.fMenu, row.fItem), row.fName);
}
