// User mode's loop, its list of the current table and the records entered over it.

#include "app/usermode/UserMode.h"

#include "app/application/ApplicationActions.h"
#include "app/application/UserQueries.h"
#include "app/application/VQzApplication.h"
#include "runtime/localization/IResourceChain.h"
#include "runtime/windows/VQzCommand.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "app/menus/TaskMenuStandIns.h"
#include "app/menus/MenuBarView.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/usermode/MethodDialogs.h"
#include "app/usermode/NoLayoutDialog.h"
#include "app/usermode/RecentTablesMenu.h"
#include "app/usermode/UserModeList.h"
#include "app/usermode/UserModeTitle.h"
#include "app/windows/ApplicationMode.h"
#include "app/windows/WindowPlacement.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSet.h"
#include "database/access/VQueryLines.h"
#include "database/access/VQuerySettings.h"
#include "database/application/VQzDatabase.h"
#include "database/application/MenuServices.h"
#include "database/application/VQzDatabase_application.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/BackupDialog.h"
#include "forms/dialogs/BackupLogReaderDialog.h"
#include "forms/dialogs/PluginAreaWindow.h"
#include "forms/dialogs/RestoreDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/FormulaEditor.h"
#include "forms/editors/QueryByForm.h"
#include "forms/editors/QueryEditor.h"
#include "forms/editors/SortEditor.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/ModalRunCommands.h"
#include "forms/entry/saisierec_list.h"
#include "forms/objects/VFormObject.h"
#include "importexport/editor/ImportExportRuns.h"
#include "platform/base/VValueBag.h"
#include "language/commands/QueryEditors.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/emulation/MacMenus.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <atomic>
#include <memory>
#include <utility>

using namespace ulmo;

namespace {

constexpr OsType kUserModeKindCode = MakeOsType("USER");
constexpr double kUserModeWaitTicks = 10;
// Menu 1800's items and their commands, those user mode runs.
constexpr OsType kNewRecordCode = MakeOsType("NREC");
constexpr OsType kNewRecordInPageCode = MakeOsType("NRIP");
constexpr OsType kDeleteRecordsCode = MakeOsType("DRiS");
constexpr OsType kCurrentTableCode = MakeOsType("CuTb");
constexpr OsType kShowAllCode = MakeOsType("SALL");
constexpr OsType kShowSubsetCode = MakeOsType("SUBT");
constexpr OsType kModifyRecordCode = MakeOsType("RCMR");
constexpr OsType kQueryCode = MakeOsType("QURY");
constexpr OsType kQueryInFormCode = MakeOsType("QYMD");
constexpr OsType kQueryByFormulaCode = MakeOsType("QYBF");
constexpr OsType kApplyFormulaCode = MakeOsType("AFOR");
constexpr OsType kDesignModeCode = MakeOsType("DSMD");
constexpr OsType kOrderCode = MakeOsType("ORDR");
constexpr OsType kExecuteMethodCode = MakeOsType("EXEM");
constexpr OsType kExportRecordsCode = MakeOsType("ExDA");
constexpr OsType kImportRecordsCode = MakeOsType("ImDA");
constexpr OsType kExportODBCCode = MakeOsType("ExOD");
constexpr OsType kImportODBCCode = MakeOsType("ImOD");
// Menu 1400's backup now and the journal reader.
constexpr OsType kBackupCode = MakeOsType("bckp");
constexpr OsType kJournalReaderCode = MakeOsType("rlbk");
constexpr OsType kRestoreCode = MakeOsType("rsbk");
// The Tools menu's plug-in commands.
constexpr OsType kOpenPluginWindowCode = MakeOsType("OpTl");
constexpr sLONG kPlainWindowType = 8;
// The application menu's About item.
constexpr sLONG kApplicationMenuID = 1;
constexpr sLONG kAboutItem = 1;
constexpr OsType kTestApplicationCode = MakeOsType("TSAP");

struct UserModeState {
	bool fRunning = false;
	bool fLeave = false;
	bool fSwitchToApplication = false;
	sWORD fTable = 0;
	saisierec_list* fList = nullptr; // owned by its modeless run
	sLONG fTotal = -1; // the table's records as the title shows them
	sWORD fAfterRecord = 0; // the table chosen while a record was open
	bool fNewAfterRecord = false; // a new record asked for while a record was open
	sLONG fEntering = 0; // the list's record inputs under way
	VString fTitle;
	// The last formulas of the apply and query-by-formula commands, offered again.
	MemHandle fApplyFormula = nullptr;
	MemHandle fQueryFormula = nullptr;
	// The settings of the last export from the menu, the next one's start.
	VRefPtr<VValueBag> fExportSettings;
};

UserModeState& State()
{
	static UserModeState sState;
	return sState;
}

VQzDatabase* Database()
{
	auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get());
	return application ? application->GetOpenDatabase() : nullptr;
}

VDBLanguageContext* LanguageContext()
{
	VQzTask* process = GetCurrentProcessContext();
	return process ? process->GetLanguageContext() : nullptr;
}

VString TableName(sWORD inTable)
{
	VString name;
	GetTableName(GetTableProxyOfDatabase(Database(), inTable), name);
	return name;
}

// The table context of the current process, retained; null for none.
VDBTableContext* RetainTableContext(sWORD inTable)
{
	VDBLanguageContext* context = LanguageContext();
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(Database(), inTable);
	return base && proxy ? base->RetainTableContext(proxy) : nullptr;
}

// The list of the current table, when it is still on display.
saisierec_list* CurrentList()
{
	UserModeState& state = State();
	if (state.fList && !IsModelessContextOpen(state.fList))
		state.fList = nullptr;
	return state.fList;
}

// The record open in the input form over the list; null for none.
saisierec* OpenRecordEntry()
{
	saisierec* entry = GetModalEntry(LanguageContext());
	saisierec_list* list = CurrentList();
	return entry && (!list || entry != static_cast<saisierec*>(list)) ? entry : nullptr;
}

EUserModeState CurrentState()
{
	if (!State().fRunning)
		return EUserModeState::kOutside;
	if (!CurrentList())
		return EUserModeState::kNoContext;
	return State().fEntering > 0 || OpenRecordEntry() ? EUserModeState::kRecord : EUserModeState::kList;
}

// The database's own text, else the program's.
VString LocalizedUserModeText(sLONG inList, sLONG inIndex)
{
	VString text;
	VQzDatabase* database = Database();
	if (!database || !database->GetLocalizedString(inList, inIndex, text))
		if (const VQzLocalizationManager* program = GetApplicationLocalizationManager())
			(void)program->GetListString(inList, inIndex, text);
	return text;
}

void UpdateTitle(bool inForce)
{
	UserModeState& state = State();
	VWindow* window = GetApplicationWindow();
	VQzDatabase* database = Database();
	if (!window || !database)
		return;
	UserModeTitleInput input;
	input.fState = CurrentState();
	input.fHasTable = state.fTable > 0;
	input.fTableName = TableName(state.fTable);
	input.fLocalized = LocalizedUserModeText;
	VDBTableContext* table = RetainTableContext(state.fTable);
	if (table) {
		input.fListCount = table->CountRecordsInSelection();
		state.fTotal = RefreshUserModeTotal(state.fTotal, input.fListCount, inForce, false, [table]() { return table->CountRecordsInTable(); });
		input.fTotal = state.fTotal;
	}
	ReleaseRefCountable(&table);
	VString title;
	if (BuildUserModeTitle(LanguageContext(), input, title) && title != state.fTitle) {
		state.fTitle = title;
		window->SetTitle(title);
	}
}

// While the list's record input runs: the window is titled for the record's entry, and for the
// list again once it ends.
class StRecordEntryTitle {
public:
	StRecordEntryTitle()
	{
		++State().fEntering;
		UpdateTitle(true);
	}
	~StRecordEntryTitle()
	{
		--State().fEntering;
		UpdateTitle(true);
	}
	StRecordEntryTitle(const StRecordEntryTitle&) = delete;
	StRecordEntryTitle& operator=(const StRecordEntryTitle&) = delete;
};

// The current table's output form as a list: its rows are the table's highlighted records, a
// double click opens the row's record in the input form and one in the empty area adds a
// record; the window is titled for a record's entry while it runs.
class VUserModeFormContext : public saisierec_list {
public:
	VUserModeFormContext(VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
		: VFormContext(inContext->GetDatabase(), inContext, inTable, true)
		, saisierec_list(inContext->GetDatabase(), inContext, inTable)
	{
		SetHighlightMode(2);
		SetDoubleClickActions(VString("editSubrecord"), VString("addSubrecord"));
		SetModify(true);
		SetOpenEditable(true);
		SetScrollBars(true);
		SetSkipRecordChecks(true);
	}
	bool OpenRowRecord(int32_t inRow, int32_t inExtra) override
	{
		StRecordEntryTitle title;
		return saisierec_list::OpenRowRecord(inRow, inExtra);
	}
	bool OpenNewRecord(int32_t inExtra) override
	{
		StRecordEntryTitle title;
		return saisierec_list::OpenNewRecord(inExtra);
	}
};

// The data-entry commands user mode runs; the items of the others are disabled.
bool IsUserModeCommand(OsType inCode)
{
	for (OsType code : { kNewRecordCode, kNewRecordInPageCode, kDeleteRecordsCode, kCurrentTableCode, kShowAllCode, kShowSubsetCode, kModifyRecordCode, kQueryCode, kQueryInFormCode, kQueryByFormulaCode, kApplyFormulaCode, kOrderCode, kExecuteMethodCode, kDesignModeCode, kExportRecordsCode, kImportRecordsCode, kExportODBCCode, kImportODBCCode, kBackupCode, kJournalReaderCode, kRestoreCode, kOpenPluginWindowCode })
		if (code == inCode)
			return true;
	return false;
}

// The design menus' items of data-entry commands user mode does not run are disabled.
void DisableCommandsNotRun()
{
	for (sLONG id : { 1400, 1502, 1800, 181, 1801 }) {
		MenuHandle menu = GetDesignMenu(id);
		for (sLONG item = 1; menu && item <= sLONG(CountMenuItems(menu)); ++item) {
			const OsType code = GetDesignCommandCode(MakeMenuCommand(int16_t(id), int16_t(item))).fCode;
			if (IsDataEntryCommand(code) && !IsUserModeCommand(code))
				DisableMenuItem(menu, int16_t(item));
		}
	}
}

// The recently used tables menu and the show-current-table item, as the list is now.
void FillTableMenus(const VQzRecentTables& inRecent)
{
	VDatabaseRecentTablesStructure structure(Database());
	const TableMenuTexts texts{ VString("No Table"), VString("Show Current Table") };
	(void)FillRecentTablesMenuItems(GetDesignMenu(kRecentTablesMenuID), inRecent, structure, TableName, false, texts);
	(void)UpdateShowCurrentTableItemIn(GetDesignMenu(kShowCurrentTableMenuID), State().fTable, structure, TableName, false, texts);
}

// The table's records all selected when it has none selected yet.
void SetUserModeTable(sWORD inTable)
{
	UserModeState& state = State();
	if (inTable != state.fTable)
		state.fTotal = -1;
	state.fTable = inTable;
	VDBTableContext* table = RetainTableContext(inTable);
	if (table && table->CountRecordsInSelection() == 0)
		table->SelectAllRecords(16);
	ReleaseRefCountable(&table);
}

void CloseUserModeList()
{
	if (saisierec_list* list = CurrentList())
		CloseModelessContext(list);
	State().fList = nullptr;
}

// The current table's output form as the list in the application window.
void OpenUserModeForm()
{
	UserModeState& state = State();
	CloseUserModeList();
	CloseNoLayoutDialog(GetApplicationWindow());
	VDBLanguageContext* context = LanguageContext();
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(Database(), state.fTable);
	if (context && proxy) {
		state.fList = OpenListFormInFrontWindow(context, NewUserModeList(context, proxy));
	}
	UpdateTitle(true);
	// A table without an output form to list: "NO_LAYOUT" in the application window says so.
	if (!state.fList && state.fTable > 0 && context)
		(void)ShowNoLayoutDialog(context->GetWindowStack(), TableName(state.fTable));
}

// Takes the table menu's choices while a record is open in the input form: the record is left
// through the save dialog (cancel keeps it open), then the table is shown.
class VUserModeRecordCommands : public IModalRunCommands {
public:
	explicit VUserModeRecordCommands(IModalRunCommands& inOuter)
		: fOuter(inOuter)
	{}
	bool ExecuteProcessCommand(const VQzEvent& inEvent) override;

private:
	IModalRunCommands& fOuter;
};

// The table a menu choice names: an item of the recently used tables.
sWORD TableOfMenuChoice(sLONG inChoice)
{
	VQzRecentTables* recent = GetRecentTables();
	if (!recent || MenuCommandID(inChoice) != kRecentTablesMenuID)
		return 0;
	VDatabaseRecentTablesStructure structure(Database());
	return GetRecentTableOfMenuItem(*recent, structure, sWORD(MenuCommandItem(inChoice)));
}

bool LeaveOpenRecord(saisierec& ioEntry)
{
	if (!ioEntry.CommitCurrentObject(0))
		return false;
	ESaveRecordAnswer answer = ESaveRecordAnswer::kDontSave;
	if (ioEntry.RecordHasChanges())
		answer = AskSaveRecord(ioEntry.GetWindow());
	if (answer == ESaveRecordAnswer::kSave)
		return ioEntry.HandleAction(VString("accept"));
	if (answer == ESaveRecordAnswer::kDontSave)
		return ioEntry.HandleAction(VString("cancel"));
	return false;
}

bool VUserModeRecordCommands::ExecuteProcessCommand(const VQzEvent& inEvent)
{
	if (inEvent.fKind == sLONG(kCommandEventKind) && inEvent.fCommand == kMenuCommandCode) {
		const sWORD table = TableOfMenuChoice(inEvent.fMessage);
		const bool newRecord = !table && TranslateMenuCommand(inEvent.fMessage).fCode == kNewRecordInPageCode;
		if (table || newRecord) {
			// The record is left as when another table is chosen; a new one follows it.
			saisierec* entry = OpenRecordEntry();
			if (entry && LeaveOpenRecord(*entry->GetInnermostContext())) {
				State().fAfterRecord = table;
				State().fNewAfterRecord = newRecord;
			}
			return true;
		}
	}
	return fOuter.ExecuteProcessCommand(inEvent);
}

// The hidden application window shown again, fitted to the screens.
void ShowApplicationWindow()
{
	VWindow* window = GetApplicationWindow();
	if (window && !window->IsVisible()) {
		FitWindowToScreen(window, true, true);
		ShowWindow(window);
	}
}

// The application window shown, enlarged first to 110 x 70 when it is smaller.
void ShowUserModeWindow()
{
	VWindow* window = GetApplicationWindow();
	if (!window)
		return;
	const VRect content = GetWindowContentRectLocal(window);
	if (content.GetWidth() < 110 || content.GetHeight() < 70)
		ResizeWindow(window, 110, 70, true);
	ShowApplicationWindow();
}

void ShowTable(sWORD inTable)
{
	SetUserModeTable(inTable);
	OpenUserModeForm();
}

// A new record entered in the input form over the list; once saved it joins the selection.
// The list's own add-record action when it enters records in its rows.
void NewRecord(bool inListAction)
{
	saisierec_list* list = CurrentList();
	if (!list || OpenRecordEntry())
		return;
	ShowApplicationWindow();
	if (VWindow* window = GetApplicationWindow())
		BringWindowToFront(window);
	if (inListAction)
		(void)list->HandleListAction(VString("addSubrecord"));
	else
		(void)list->OpenNewRecord(1);
}

// The row of the table's current record, else the list's first highlighted one, opened in the
// input form.
void ModifyRecord()
{
	saisierec_list* list = CurrentList();
	VDBTableContext* table = list ? list->VFormListContext::GetTableContext() : nullptr;
	if (!table || OpenRecordEntry())
		return;
	const sLONG current = table->HasCurrentRecord() ? table->GetPositionInSelection() : -1;
	const int32_t row = current >= 0 && current < list->GetRecordCount() ? int32_t(current) : list->GetFirstHighlightedRow();
	if (row < 0)
		return;
	ShowApplicationWindow();
	if (VWindow* window = GetApplicationWindow())
		BringWindowToFront(window);
	(void)list->OpenRowRecord(row, 0);
}

// The table chosen while a record was open, or the new record asked for, once the record is
// left.
void RunChosenMeanwhile()
{
	UserModeState& state = State();
	if (OpenRecordEntry())
		return;
	const sWORD table = state.fAfterRecord;
	state.fAfterRecord = 0;
	if (table > 0)
		ShowTable(table);
	if (std::exchange(state.fNewAfterRecord, false))
		NewRecord(true);
}

// The list shows the table's selection as it is now.
void RefreshList()
{
	if (saisierec_list* list = CurrentList()) {
		(void)list->Refresh(true);
		list->saisierec::Invalidate();
	}
}

// The query editor over the application window; accepted, its formula queries the table into
// the destination chosen there.
void QueryCommand()
{
	UserModeState& state = State();
	VDBLanguageContext* context = LanguageContext();
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(Database(), state.fTable);
	VDBTableContext* table = RetainTableContext(state.fTable);
	auto* engine = dynamic_cast<VDBTableContext_dbqz_Table*>(table);
	MemHandle formula = nullptr;
	if (engine && base && RunQueryEditor(proxy, &formula, &base->GetQuerySettings(), false, 0, GetApplicationWindow()) && formula)
		(void)engine->QueryByFormula(context, formula, -1, nullptr, base->GetQuerySettings());
	if (formula)
		(void)DisposeMemHandle(formula);
	ReleaseRefCountable(&table);
	RefreshList();
}

// The input form in query mode over the list, the window titled for it; the records found
// become the selection, the first one opened in the input form.
void QueryInFormCommand()
{
	UserModeState& state = State();
	VDBLanguageContext* context = LanguageContext();
	VDBTableContext* table = RetainTableContext(state.fTable);
	auto* engine = dynamic_cast<VDBTableContext_dbqz_Table*>(table);
	if (VWindow* window = GetApplicationWindow(); window && engine) {
		VString title = LocalizedUserModeText(33, 1);
		title += TableName(state.fTable);
		window->SetTitle(title);
		state.fTitle = title;
	}
	bool ran = false;
	if (engine) {
		VQueryLines& lines = table->GetPendingQueryLines();
		lines.Clear();
		if (RunQueryByForm(context, state.fTable, lines, 0) && !lines.IsEmpty())
			ran = engine->QueryWithLines(context, lines, VQuerySettings());
		lines.Clear();
	}
	RefreshList();
	UpdateTitle(true);
	if (saisierec_list* list = CurrentList(); ran && list && !OpenRecordEntry() && table->CountRecordsInSelection() > 0)
		(void)list->OpenRowRecord(0, 0);
	ReleaseRefCountable(&table);
}

// The records highlighted in the list become the selection, the first one current.
void ShowSubsetCommand()
{
	if (!CurrentList())
		return;
	VDBTableContext* table = RetainTableContext(State().fTable);
	auto* engine = dynamic_cast<VDBTableContext_dbqz_Table*>(table);
	const VUserSet* highlighted = engine ? engine->GetUserSet() : nullptr;
	sLONG position = 0;
	VRefPtr<CDBQzSelection> selection(highlighted ? highlighted->MakeSelection(engine->GetEngineContext(), &position) : nullptr, false);
	if (selection) {
		engine->SetCurrentSelection(selection.Get());
		(void)engine->FirstRecord(0x03);
	}
	ReleaseRefCountable(&table);
	RefreshList();
}

// The formula editor over the application window on the command's last formula; accepted,
// the formula is applied to each record of the selection, or queries the table.
void FormulaCommand(bool inApply)
{
	UserModeState& state = State();
	VDBLanguageContext* context = LanguageContext();
	VDBTableContext* table = RetainTableContext(state.fTable);
	auto* engine = dynamic_cast<VDBTableContext_dbqz_Table*>(table);
	MemHandle& formula = inApply ? state.fApplyFormula : state.fQueryFormula;
	if (engine && EditFormula(table->GetTableProxy(), &formula, inApply ? kFormulaPurposeApply : kFormulaPurposeQuery, 0, GetApplicationWindow()) && formula) {
		if (inApply)
			(void)engine->ApplyFormulaToSelection(context, formula);
		else
			(void)engine->QueryByFormula(context, formula, -1, nullptr, VQuerySettings());
	}
	ReleaseRefCountable(&table);
	RefreshList();
}

// The sort editor over the application window on the table's sort lines; accepted, the
// selection is sorted by them.
void OrderCommand()
{
	VDBTableContext* table = RetainTableContext(State().fTable);
	if (table) {
		VSortLines& lines = table->GetPendingSortLines();
		if (EditSortOrder(table->GetTableProxy(), lines, kEditorVirtualStructure, GetApplicationWindow()) && lines.CountLines() > 0 && table->SortSelection(lines))
			(void)table->FirstRecord(0x03);
	}
	ReleaseRefCountable(&table);
	RefreshList();
}

// The export editor over the table's selection, from the settings of the last export of the
// menu, which keeps what it ends with.
void ExportRecordsCommand()
{
	UserModeState& state = State();
	if (!state.fExportSettings)
		state.fExportSettings = VRefPtr<VValueBag>(new VValueBag, false);
	VString path;
	(void)ExportToFile(LanguageContext(), nullptr, state.fTable, state.fExportSettings.Get(), true, path);
	RefreshList();
}

// The import editor over a file the user chooses.
void ImportRecordsCommand()
{
	VString path;
	(void)ImportFromFile(LanguageContext(), nullptr, nullptr, true, path);
	RefreshList();
	UpdateTitle(true);
}

// The export editor over a table of a data source the user chooses (the menu's export
// settings kept as for a file), and the import editor over one.
void ExportODBCCommand()
{
	UserModeState& state = State();
	if (!state.fExportSettings)
		state.fExportSettings = VRefPtr<VValueBag>(new VValueBag, false);
	// The rows come from the menus' current table until the settings name one.
	sLONG table = 0;
	if (!state.fExportSettings->GetLong("table_no", table) || table <= 0)
		state.fExportSettings->SetLong("table_no", state.fTable);
	VString connection;
	(void)ExportToODBC(LanguageContext(), VString(), state.fExportSettings.Get(), true, connection);
}

void ImportODBCCommand()
{
	VString connection;
	(void)ImportFromODBC(LanguageContext(), VString(), nullptr, true, connection);
	RefreshList();
	UpdateTitle(true);
}

// The commands on the current table, run while no record is open in the input form.
struct TableCommand {
	OsType fCode;
	void (*fRun)();
};
const TableCommand kTableCommands[] = {
	{ kQueryCode, QueryCommand },
	{ kQueryInFormCode, QueryInFormCommand },
	{ kQueryByFormulaCode, [] { FormulaCommand(false); } },
	{ kApplyFormulaCode, [] { FormulaCommand(true); } },
	{ kOrderCode, OrderCommand },
	{ kShowSubsetCode, ShowSubsetCommand },
	{ kExportRecordsCode, ExportRecordsCommand },
	{ kImportRecordsCode, ImportRecordsCommand },
};

// Plug-in windows opened from the Tools menu, each placed 20 further down and right.
std::atomic<int16_t> sPluginWindowCount{ 0 };

} // namespace

void OpenPluginWindowCommand(sLONG inCommand)
{
	VString name;
	PluginCommandDeclaration declaration;
	if (!PluginHostSlot().Get().GetPluginCommand(inCommand, name, declaration))
		return;
	const int16_t count = sPluginWindowCount.load();
	double width = 350, height = 220;
	// A 'WNDX' resource of the plug-in's own, of its window resource id: width and height first.
	PluginOfCommand plugin;
	std::vector<uBYTE> size;
	if (PluginHostSlot().Get().GetPluginOfCommand(inCommand, plugin) && plugin.fResourceFile != -1 && plugin.fResources
		&& plugin.fResources->GetResourceData(MakeOsType("WNDX"), plugin.fWindowResourceId, size) && size.size() >= 4) {
		const auto word = [&size](size_t inAt) { return int16_t(uint16_t(size[inAt] << 8 | size[inAt + 1])); };
		if (word(0) > 0 && word(2) > 0) {
			width = word(0);
			height = word(2);
		}
	}
	double x = 20.0 * count + 10, y = 20.0 * count + 10;
	int horizontal = 0, vertical = 0;
	if (VRect area; GetWorkingAreaRect(0, area)) {
		if (x + width > area.GetWidth()) {
			x = 0;
			horizontal = 2;
		}
		if (y + height > area.GetHeight()) {
			y = 0;
			vertical = 2;
		}
	}
	VQzWindowPlacement placement;
	placement.Set(horizontal, vertical, float(x), float(y));
	const float w = float(width), h = float(height);
	placement.SetWidth(&w);
	placement.SetHeight(&h);
	VString title;
	(void)GetListStringOrId(163, 2, title);
	title.AppendLong(count + 1);
	if (OpenPluginAreaWindow(LanguageContext(), name, VRect(), title, kPlainWindowType, kPluginAreaWindowFitFlag, &placement, 1))
		sPluginWindowCount.store(int16_t(count + 1));
}

namespace {

// A command of the Records menu or of the user-mode bar; false for one user mode does not
// run itself.
bool DispatchUserModeCommand(const VQzCommand& inCommand)
{
	UserModeState& state = State();
	for (const TableCommand& command : kTableCommands) {
		if (command.fCode == inCommand.fCode) {
			if (state.fTable > 0 && !OpenRecordEntry())
				command.fRun();
			return true;
		}
	}
	if (inCommand.fCode == kNewRecordCode || inCommand.fCode == kNewRecordInPageCode) {
		NewRecord(inCommand.fCode == kNewRecordInPageCode);
	} else if (inCommand.fCode == kDeleteRecordsCode) {
		// The list's clear: its highlighted records deleted once the user confirms.
		if (saisierec_list* list = CurrentList(); list && !OpenRecordEntry()) {
			(void)list->HandleListAction(VString("clear"));
			RefreshList();
			UpdateTitle(true); // the table's total is counted again
		}
	} else if (inCommand.fCode == kCloseWindowCommand) {
		// The application window's close box hides it; another window's close is not ours.
		VWindow* window = GetApplicationWindow();
		if (!window || GetWindowByReference(inCommand.fWindowReference) != window)
			return false;
		if (!OpenRecordEntry())
			HideWindowAndUpdate(window);
	} else if (inCommand.fCode == kLeaveForUserModeCode) {
		ShowUserModeWindow();
	} else if (inCommand.fCode == kModifyRecordCode) {
		ModifyRecord();
	} else if (inCommand.fCode == kCurrentTableCode) {
		VWindow* window = GetApplicationWindow();
		if (window && !window->IsVisible()) {
			FitWindowToScreen(window, true, true);
			ShowAndSelectWindow(window);
		} else if (window) {
			BringWindowToFront(window);
		}
		ShowTable(state.fTable);
	} else if (inCommand.fCode == kExecuteMethodCode) {
		// Without a method reference the execute-method dialog chooses one.
		if (!OpenRecordEntry())
			RunExecuteMethodDialog();
	} else if (inCommand.fCode == kShowAllCode) {
		VDBTableContext* table = RetainTableContext(state.fTable);
		if (table && CurrentList())
			table->SelectAllRecords(16);
		ReleaseRefCountable(&table);
		RefreshList();
	} else if (inCommand.fCode == kTestApplicationCode) {
		// Without menu bars of its own the application has nothing to run: user mode stays.
		if (HasApplicationMenuBars()) {
			state.fLeave = true;
			state.fSwitchToApplication = true;
		}
	} else if (inCommand.fCode == kLeaveForDesignCode || inCommand.fCode == kDesignModeCode) {
		// Already in the design environment's user mode.
	} else if (inCommand.fCode == kQuitCommandCode) {
		if (VQzCoreApplication* application = VQzCoreApplication::Get())
			application->RequestQuit();
	} else if (inCommand.fCode == kOpenPluginWindowCode) {
		OpenPluginWindowCommand(inCommand.fLongParameter);
	} else if (inCommand.fCode == kExportODBCCode) {
		ExportODBCCommand();
	} else if (inCommand.fCode == kImportODBCCode) {
		ImportODBCCommand();
	} else if (inCommand.fCode == kBackupCode) {
		OpenBackupDialog();
	} else if (inCommand.fCode == kRestoreCode) {
		VFilePath restored;
		(void)OpenRestoreDialog(restored, nullptr, nullptr);
	} else if (inCommand.fCode == kJournalReaderCode) {
		// The reader only over a journal the host database writes.
		VQzDatabase* host = VQzDatabase::GetHostDatabase();
		CDBQzDatabase* base = host ? host->GetEngineDatabase() : nullptr;
		if (base && base->IsJournalOn() && !base->GetJournalPath().empty())
			RunBackupLogReaderPausingScheduler(base->GetJournalPath(), base);
	} else {
		return false;
	}
	return true;
}

void HandleCommandEvent(const VQzEvent& inEvent)
{
	VQzCommand command = GetEventCommand(inEvent);
	if (inEvent.fCommand == kMenuCommandCode) {
		HiliteProcessMenu(0);
		RedrawProcessMenuBar();
		if (const sWORD table = TableOfMenuChoice(inEvent.fMessage)) {
			ShowTable(table);
			return;
		}
		if (MenuCommandID(inEvent.fMessage) == kApplicationMenuID && MenuCommandItem(inEvent.fMessage) == kAboutItem) {
			DoAboutCommand();
			return;
		}
		const DesignCommandCode design = TranslateMenuCommand(inEvent.fMessage);
		if (design.fCode == 0)
			return;
		command.fCode = design.fCode;
		command.fLongParameter = design.fParameter;
	}
	if (DispatchUserModeCommand(command) || DispatchEventToDialogDelegate(inEvent) || DispatchEventToEntryContext(inEvent))
		return;
	// The application would hand a data-entry command back to this process: one user mode
	// does not run stays undone (its items are disabled).
	if (IsDataEntryCommand(command.fCode))
		return;
	if (VQzCoreApplication* application = VQzCoreApplication::Get())
		(void)application->ExecuteCommand(command);
}

// The first table to show: the most recent one, else the first usable one of the database.
sWORD ChooseFirstTable(const VQzRecentTables& inRecent)
{
	VDatabaseRecentTablesStructure structure(Database());
	const sWORD recent = inRecent.GetNthRecentTable(1);
	if (structure.IsUsableTable(recent, false))
		return recent;
	for (sWORD table = 1; table <= structure.CountTables(); ++table)
		if (structure.IsUsableTable(table, false))
			return table;
	return 0;
}

// The idle pass: the list's own idle work, the menus and the recent tables after the current
// table.
void Idle(VQzRecentTables& ioRecent, EUserModeState& ioShown)
{
	IdleModelessWindows();
	(void)CloseEndedNoLayoutDialog(GetApplicationWindow());
	RefreshProcessWindows();
	VDatabaseRecentTablesStructure structure(Database());
	if (ioRecent.UpdateRecentTables(structure, State().fTable))
		FillTableMenus(ioRecent);
	if (const EUserModeState now = CurrentState(); now != ioShown) {
		ioShown = now;
		UpdateTitle(true);
	}
}

} // namespace

bool IsInUserMode() { return State().fRunning; }

sWORD GetUserModeTable() { return State().fTable; }

std::unique_ptr<saisierec_list> NewUserModeList(VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
{
	return std::make_unique<VUserModeFormContext>(inContext, inTable);
}

bool HasApplicationMenuBars()
{
	VQzDatabase_application_impl* database = GetDatabaseApplicationImpl();
	if (!database || database->GetMenuList().CountMenuBars() == 0)
		return false;
	const sLONG shown = TaskMenuSelection::Get().GetCurrentMenuBarNumber();
	const sLONG number = shown != 0 ? shown : 1;
	for (const VMenuBarRecord& bar : database->GetMenuList().GetMenuBars())
		if (bar.fIdentity == number)
			return !bar.fName.empty();
	return false;
}

namespace {

// "SaveRecord": "bSave" and "bCancel" end it by their actions, "bDontSave" by its click.
class VSaveRecordDelegate : public IQzDialogDelegate {
public:
	ESaveRecordAnswer GetAnswer() const { return fAnswer; }

	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent) override
	{
		if (inObject && inEvent.fType == kMouseUpEvent && inObject->GetName() == VString("bDontSave")) {
			fAnswer = ESaveRecordAnswer::kDontSave;
			inDialog->Accept();
		}
	}
	void OnDialogAccepted(VQzDialog*) override
	{
		if (fAnswer == ESaveRecordAnswer::kNone)
			fAnswer = ESaveRecordAnswer::kSave;
	}
	void OnDialogCancelled(VQzDialog*) override { fAnswer = ESaveRecordAnswer::kCancel; }

private:
	ESaveRecordAnswer fAnswer = ESaveRecordAnswer::kNone;
};

} // namespace

ESaveRecordAnswer AskSaveRecord(VWindow* inWindow)
{
	VSaveRecordDelegate delegate;
	if (!RunInternalDialog(VString("SaveRecord"), delegate, inWindow))
		return ESaveRecordAnswer::kNone;
	return delegate.GetAnswer();
}

bool RunUserMode()
{
	UserModeState& state = State();
	VDBLanguageContext* context = LanguageContext();
	VWindow* window = GetApplicationWindow();
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (!context || !window || !scheduler)
		return false;
	state = UserModeState();
	state.fRunning = true;
	SetWindowKindCode(window, kUserModeKindCode);
	VWindowStack* stack = context->GetWindowStack();
	const bool pushed = stack && !stack->Contains(window);
	if (pushed)
		stack->Push(window, VString(), false, nullptr);
	SetCurrentProcessMenuBar(GetDesignMenuBar(1));
	(void)SelectDesignMenuBar(1);
	SetMenuEventFilter(scheduler, CurrentProcessNumber.load());

	// The table menus' choices made while a record is open in the input form.
	VUserModeRecordCommands commands(ModalRunCommandsSlot().Get());
	StServiceInstaller<IModalRunCommands> installed(ModalRunCommandsSlot(), &commands);
	VQzRecentTables recent;
	VDatabaseRecentTablesStructure structure(Database());
	recent.LoadRecentTables(Database()->GetResourceContainer(), GetCurrentUserNumber(), structure);
	(void)recent.UpdateRecentTables(structure, 0);
	ShowTable(ChooseFirstTable(recent));
	FillTableMenus(recent);
	DisableCommandsNotRun();
	EUserModeState shown = CurrentState();
	int64_t drawn = -1;
	VTask* task = VTask::GetCurrent();
	while (!state.fLeave && !task->IsDying() && !VQzCoreApplication::IsQuitRequested()) {
		if (EmuGetMenuBarDrawCount() != drawn) {
			drawn = EmuGetMenuBarDrawCount();
			VMenuBarView::Draw();
		}
		VQzEvent event;
		if (!scheduler->GetNextProcessEvent(kUserModeWaitTicks, event)) {
			task->ExecuteMessages(false);
			Idle(recent, shown);
			continue;
		}
		if (event.fKind == sLONG(kCommandEventKind))
			HandleCommandEvent(event);
		else if (!DispatchEventToDialogDelegate(event))
			(void)DispatchEventToEntryContext(event);
		RunChosenMeanwhile();
		UpdateTitle(false);
	}
	CloseUserModeList();
	CloseNoLayoutDialog(window);
	SetWindowKindCode(window, kSplashKindCode);
	SetMenuEventFilter(nullptr, 0);
	SaveMainWindowBounds(window);
	// The table shown last counts, whether or not an idle pass came after it.
	(void)recent.UpdateRecentTables(structure, state.fTable);
	FillTableMenus(recent);
	recent.SaveRecentTables(Database()->GetResourceContainer(), GetCurrentUserNumber());
	if (pushed && stack->GetFrontWindow() == window)
		stack->PopEntry();
	ClearProcessMenuBar();
	const bool switchToApplication = state.fSwitchToApplication;
	for (MemHandle formula : { state.fApplyFormula, state.fQueryFormula })
		if (formula)
			(void)DisposeMemHandle(formula);
	state = UserModeState();
	return switchToApplication;
}
