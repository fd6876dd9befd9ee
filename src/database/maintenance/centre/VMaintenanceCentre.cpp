/*
 * Runs the maintenance window: it works out which page to open, holds the toolbar's buttons and
 * fills the variables about files, tables and indexes. OpenPage has that information gathered
 * once, through a raw database opened and closed again for the purpose. Entries are counted by
 * VCountEntriesTask on its own thread with its own raw database, and OnTimer later moves the
 * counts into the variables. The page to reopen is shared by the whole process, while the pages,
 * variables and count task belong to one centre.
 */
#include "database/maintenance/centre/VMaintenanceCentre.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>

using namespace ulmo;

namespace {

// The trailing 0 leaves room for one digit, so page 3 is SecureCenter_03; the lookup by name
// relies on single-digit pages too.
constexpr const char* kPagePrefix = "SecureCenter_0";
constexpr const char* kPageClasses[kMaintenancePageCount] = { "MSC_Information", "MSC_Verify", "MSC_Backup", "MSC_Compact", "MSC_ActivityAnalysis", "MSC_Restore", "MSC_Rollback", "MSC_Repair" };

// The page to reopen, as the process keeps it through a restart for maintenance.
std::atomic<sLONG> sPageToReopen{ 1 };

// The toolbar's buttons of each running state (1 to 7): only the running operation's page.
constexpr sLONG kRunningStatePage[8] = { 0, kMaintenanceVerify, kMaintenanceCompact, kMaintenanceRollback, kMaintenanceBackup, kMaintenanceRestore, kMaintenanceRepair, kMaintenanceActivityAnalysis };

VString FromPath(const std::string& inPath)
{
	VString text;
	text.FromUTF8(inPath);
	return text;
}

Real FileSize(const std::string& inPath)
{
	// An empty path, a missing file and a folder all give 0, and so does a file that vanishes
	// between this test and the size query.
	std::error_code error;
	if (inPath.empty() || !std::filesystem::is_regular_file(inPath, error))
		return 0;
	const auto size = std::filesystem::file_size(inPath, error);
	return error ? 0 : Real(size);
}

std::string WithExtension(const std::string& inPath, const char* inExtension)
{
	// Without the guard an empty path would come out as the bare extension. /db/Shop.x with
	// .QzIndx gives /db/Shop.QzIndx.
	return inPath.empty() ? std::string() : std::filesystem::path(inPath).replace_extension(inExtension).string();
}

sLONG ClampToLong(sLONG8 inValue)
{
	// A plain cast could turn a large count negative. With a 32-bit sLONG, 3,000,000,000 becomes
	// 2,147,483,647.
	return sLONG(std::clamp<sLONG8>(inValue, std::numeric_limits<sLONG>::min(), std::numeric_limits<sLONG>::max()));
}

} // namespace

VString GetMaintenancePageFormName(sLONG inPage)
{
	if (inPage < 1 || inPage > kMaintenancePageCount)
		return VString();
	return VString(kPagePrefix) + VString(std::to_string(inPage).c_str());
}

sLONG GetMaintenancePageOfObjectName(const VString& inName)
{
	const std::string name = inName.ToUTF8();
	const std::string prefix = kPagePrefix;
	// The length is tested as well, so SecureCenter_012 is no page, while SecureCenter_06 gives 6.
	if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0)
		return 0;
	const char digit = name.back();
	return digit >= '1' && digit <= '0' + kMaintenancePageCount ? sLONG(digit - '0') : 0;
}

const char* GetMaintenancePageClassName(sLONG inPage)
{
	return inPage >= 1 && inPage <= kMaintenancePageCount ? kPageClasses[inPage - 1] : nullptr;
}

void SetMaintenancePageToReopen(sLONG inPage)
{
	sPageToReopen.store(inPage);
}

sLONG TakeMaintenancePageToOpen(sLONG inPage)
{
	// Reading and resetting are one atomic step, so a stored page serves once. It is spent even
	// when inPage wins: after storing 5, a call with 3 returns 3 and a following call with 0
	// returns 1.
	const sLONG reopen = sPageToReopen.exchange(1);
	return inPage <= 0 ? reopen : inPage;
}

sLONG ApplyMaintenanceOperation(sLONG inPage, VValueBag* ioOptions)
{
	VString operation;
	if (!ioOptions || !ioOptions->GetString("which_operation", operation))
		return inPage;
	std::string lowered = operation.ToUTF8();
	// tolower is defined only for unsigned char values and EOF, hence the lambda's parameter type;
	// a UTF-8 byte above 127 can be negative as a char.
	std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	if (lowered != "rollback")
		return inPage;
	// Cleared once obeyed, or every later OpenPage would be turned into the rollback page.
	// OpenPage calls this before InitFileInformation, so the action read there is already cleared
	// too.
	ioOptions->SetString("which_operation", VString());
	return kMaintenanceRollback;
}

bool VMaintenanceToolbar::SetState(sLONG inState, const MaintenanceToolbarContext& inContext)
{
	// State 8 keeps the present state and works the buttons out again for the given context. A
	// number outside 0 to 7 returns false and leaves state and buttons as they were.
	const sLONG state = inState == 8 ? fState : inState;
	if (state < 0 || state > 7)
		return false;
	fState = state;
	fEnabled.fill(false);
	if (state != 0) {
		// While an operation runs the context does not matter: state 4 enables the backup page's
		// button and no other.
		fEnabled[size_t(kRunningStatePage[state])] = true;
		return true;
	}
	fEnabled[kMaintenanceInformation] = true;
	if (inContext.fRemote)
		return true;
	for (sLONG page : { kMaintenanceVerify, kMaintenanceCompact, kMaintenanceRestore, kMaintenanceRepair })
		fEnabled[size_t(page)] = true;
	// Backup needs an open database. With one open, activity analysis and rollback depend on its
	// journal; otherwise analysis is offered anyway and rollback asks for a data file.
	if (inContext.fDatabaseOpen) {
		fEnabled[kMaintenanceBackup] = true;
		fEnabled[kMaintenanceActivityAnalysis] = inContext.fHasJournal;
		fEnabled[kMaintenanceRollback] = inContext.fHasJournal;
	} else {
		fEnabled[kMaintenanceActivityAnalysis] = true;
		fEnabled[kMaintenanceRollback] = inContext.fHasDataFile;
	}
	return true;
}

MaintenanceToolbarButtons VMaintenanceToolbar::Selection(sLONG inPage)
{
	MaintenanceToolbarButtons selection{};
	if (inPage >= 1 && inPage <= kMaintenancePageCount)
		selection[size_t(inPage)] = true;
	return selection;
}

VCountEntriesTask::VCountEntriesTask(std::string inStructurePath, std::string inDataPath, IDBQzComponent* inComponent)
	: fStructurePath(std::move(inStructurePath))
	, fDataPath(std::move(inDataPath))
	, fComponent(inComponent ? inComponent : &GetDBQzComponent())
{}

VCountEntriesTask::~VCountEntriesTask()
{
	// Destroying a std::thread that is still joinable terminates the process, so deleting a task
	// waits here until its count is over.
	Wait();
}

void VCountEntriesTask::Start()
{
	// A thread not yet joined, whether running or finished, makes a second Start do nothing.
	if (fThread.joinable())
		return;
	fEnded.store(false, std::memory_order_release);
	fThread = std::thread([this] { Run(); });
}

void VCountEntriesTask::Wait()
{
	if (fThread.joinable())
		fThread.join();
}

VCountEntriesTask::Counts VCountEntriesTask::CopyCounts() const
{
	// fCounts has no lock: the thread fills it, and it is copied only once the end is seen. Before
	// that the answer is empty.
	return HasEnded() ? fCounts : Counts();
}

void VCountEntriesTask::Run()
{
	VMSCDataToolsIntf silent;
	VError err = VE_OK;
	VRefPtr<IDBQzRawDataBase> base(fComponent->OpenRawDataBase(fStructurePath, fDataPath, &silent, &err, EDataToolsOpenMode::kVerify), false);
	if (base) {
		std::vector<DataToolsEntryCount> counts;
		if (base->CountEntries(counts, &silent) == VE_OK)
			for (const DataToolsEntryCount& count : counts)
				fCounts[count.fTable] = { ClampToLong(count.fCountRecords), ClampToLong(count.fMaxEntries) };
		base->CloseBase();
	}
	// Set last and with release ordering, so that a reader who sees the flag with acquire ordering
	// sees the complete counts too. It is also set when the base could not be opened, as OnTimer
	// would otherwise wait for an end that never comes.
	fEnded.store(true, std::memory_order_release);
}

std::vector<MaintenanceFileRow> CollectMaintenanceFileRows(const std::string& inStructurePath, const std::string& inDataPath)
{
	// Index files are looked for beside their files under another extension, and the Logs folder
	// beside the structure. Five rows come back even without a data path; the data rows then have
	// an empty path and size 0.
	const std::string structureIndex = WithExtension(inStructurePath, ".QzIndy");
	const std::string dataIndex = WithExtension(inDataPath, ".QzIndx");
	const std::string logs = (std::filesystem::path(inStructurePath).parent_path() / "Logs").string();
	return {
		{ FromPath(inStructurePath), 2, FileSize(inStructurePath) },
		{ FromPath(inDataPath), 1, FileSize(inDataPath) },
		{ FromPath(structureIndex), 4, FileSize(structureIndex) },
		{ FromPath(dataIndex), 3, FileSize(dataIndex) },
		{ FromPath(logs), 5, 0 },
	};
}

VMaintenanceCentre::VMaintenanceCentre(std::string inStructurePath, std::string inDataPath, sLONG inOpenMode, VValueBag* inOptions, IDBQzComponent* inComponent)
	: fStructurePath(std::move(inStructurePath))
	, fDataPath(std::move(inDataPath))
	, fOpenMode(inOpenMode)
	, fOptions(inOptions)
	, fComponent(inComponent ? inComponent : &GetDBQzComponent())
{}

VMaintenanceCentre::~VMaintenanceCentre() = default;

bool VMaintenanceCentre::OpenPage(sLONG inPage)
{
	// Both calls use up their request, the stored page and the rollback option, even when the page
	// turns out to be the current one and false is returned.
	sLONG page = TakeMaintenancePageToOpen(inPage);
	page = ApplyMaintenanceOperation(page, fOptions.Get());
	if (page == fPage || !GetMaintenancePageClassName(page))
		return false;
	// Set before OnPageCreated, which takes the toolbar's selection from it. The page objects are
	// dropped next, so each exists only while its page is the current one.
	fPage = page;
	fRestorePage.reset();
	fBackupPage.reset();
	OnPageCreated();
	if (!fEngineAccess) {
		// No engine access on the first opening: no page opens.
		fPage = 0;
		// Back to the defaults, fStuffInited included, so that the next OpenPage asks the engine
		// anew.
		fVariables = MaintenanceCentreVariables();
		return false;
	}
	if (page == kMaintenanceBackup) {
		fBackupPage = std::make_unique<MSC_Backup>(fStructurePath, fDataPath);
		fBackupPage->OnDialogOpened();
	}
	if (page == kMaintenanceRestore) {
		fRestorePage = std::make_unique<MSC_Restore>(fStructurePath, fDataPath);
		fRestorePage->OnDialogOpened();
	}
	if (page == kMaintenanceInformation) {
		MaintenanceToolbarContext context;
		context.fDatabaseOpen = fOpenMode == 1;
		context.fHasDataFile = !fDataPath.empty();
		(void)fToolbar.SetState(0, context);
	}
	return true;
}

bool VMaintenanceCentre::OnObjectCommand(const VString& inObjectName)
{
	// An open restore page sees the name first, but claims only its list and its two check
	// buttons, so toolbar names still reach the page lookup.
	if (fRestorePage && fRestorePage->OnObjectCommand(inObjectName))
		return true;
	const sLONG page = GetMaintenancePageOfObjectName(inObjectName);
	if (page == 0)
		return false;
	if (page == fPage) {
		// A click on the current page's button opens nothing, but the selection is set again so
		// that the button stays marked.
		fSelection = VMaintenanceToolbar::Selection(page);
		return false;
	}
	return OpenPage(page);
}

void VMaintenanceCentre::OnPageCreated()
{
	fSelection = VMaintenanceToolbar::Selection(fPage);
	if (!fVariables.fStuffInited)
		InitFileInformation();
	if (fVariables.fResetEntries) {
		fVariables.fResetEntries = false;
		// A task whose results OnTimer has not taken yet is left alone, as its counts are still to
		// come; only a used one is replaced.
		if (!fCountTask || fCountTask->AreResultsTaken()) {
			fCountTask.reset();
			StartCountTask();
		}
	}
}

void VMaintenanceCentre::InitFileInformation()
{
	MaintenanceCentreVariables& vars = fVariables;
	vars.fStuffInited = true;
	vars.fSaveValues.clear();
	if (fOptions) {
		const VIndex saved = fOptions->GetElementsCount("extra_array");
		for (VIndex i = 1; i <= saved; ++i) {
			// An element that is missing still adds a blank text, which keeps the later ones at
			// their positions.
			VString text;
			if (const VValueBag* element = fOptions->GetNthElement("extra_array", i))
				(void)element->GetString("extra_array_elem", text);
			vars.fSaveValues.push_back(text);
		}
		(void)fOptions->GetString("which_operation", vars.fAction);
	}
	vars.fPath = FromPath(fStructurePath);
	vars.fFiles = CollectMaintenanceFileRows(fStructurePath, fDataPath);
	vars.fFileSizeUsed.fill(0);
	vars.fStart = fOpenMode;

	// The engine's answers are gathered, never shown: its problems go to a silent feedback.
	VMSCDataToolsIntf silent;
	VError err = VE_OK;
	const EDataToolsOpenMode mode = fOpenMode == 1 ? EDataToolsOpenMode::kOpenDatabase : EDataToolsOpenMode::kVerify;
	VRefPtr<IDBQzRawDataBase> base(fComponent->OpenRawDataBase(fStructurePath, fDataPath, &silent, &err, mode), false);
	// Whether a base came back decides engine access, and OpenPage reads this flag right after.
	fEngineAccess = base != nullptr;
	if (base) {
		FillStructureInformation(*base);
		base->CloseBase();
	}
	vars.fBetaVersion = 1;
}

void VMaintenanceCentre::StartCountTask()
{
	fCountTask = std::make_unique<VCountEntriesTask>(fStructurePath, fDataPath, fComponent);
	fCountTask->Start();
}

// Fills parallel arrays read by position. The table columns get a row only for a table the engine
// can describe, whereas the arrays sized beforehand count every table or index and may keep empty
// rows. The caller closes the base.
void VMaintenanceCentre::FillStructureInformation(IDBQzRawDataBase& inBase)
{
	VMSCDataToolsIntf silent;
	MaintenanceCentreVariables& vars = fVariables;
	std::vector<sLONG> tables;
	bool ok = false;
	if (inBase.CountTables(tables, ok, &silent) != VE_OK || !ok)
		tables.clear();
	if (!fCountTask)
		StartCountTask();

	for (auto* column : { &vars.fIndexIDs, &vars.fIndexTableRef, &vars.fTableIDs, &vars.fTableRecords, &vars.fTableIndexes, &vars.fAdressTableSize, &vars.fTableFields, &vars.fFieldTableIDs, &vars.fFieldIDs })
		column->clear();
	vars.fIndexNames.clear();
	vars.fTableNames.clear();

	// Two-dimensional arrays: a row per table position, a row per index in the engine's order.
	std::vector<std::vector<sLONG>> tableIndexes(tables.size());
	// A first pass gathers the index lists, because fIndexFieldsRef needs the total before the
	// second pass fills it.
	size_t indexCount = 0;
	for (size_t i = 0; i < tables.size(); ++i) {
		bool listed = false;
		if (inBase.GetTableIndexes(tables[i], tableIndexes[i], listed, &silent) != VE_OK || !listed)
			tableIndexes[i].clear();
		indexCount += tableIndexes[i].size();
	}
	vars.fMapIndexIDs.assign(tables.size(), {});
	vars.fMapIndexCheck.assign(tables.size(), {});
	vars.fMapFieldNames.assign(tables.size(), {});
	vars.fIndexFieldsRef.assign(indexCount, {});

	size_t indexRow = 0;
	size_t tableRow = 0;
	for (size_t i = 0; i < tables.size(); ++i) {
		const sLONG table = tables[i];
		VString name;
		std::vector<sLONG> fields;
		bool named = false;
		bool withFields = false;
		if (inBase.GetTableInfo(table, name, named, &silent) != VE_OK || !named || inBase.GetTableFields(table, fields, withFields, &silent) != VE_OK || !withFields) {
			// Steps over the skipped table's index rows but leaves tableRow alone. With 1, 2 and 1
			// indexes in three tables and the second unreadable, the third table's index goes to
			// row 3 of fIndexFieldsRef and the table itself to row 1, both counted from 0.
			indexRow += tableIndexes[i].size();
			continue;
		}
		vars.fTableIDs.push_back(table);
		vars.fTableNames.push_back(name);
		// -1 stands for a count not known yet; OnTimer replaces it once the task has ended.
		vars.fTableRecords.push_back(-1);
		vars.fAdressTableSize.push_back(-1);
		vars.fTableIndexes.push_back(0);

		for (sLONG index : tableIndexes[i]) {
			VString indexName;
			sLONG indexTable = 0;
			std::vector<sLONG> indexFields;
			bool described = false;
			if (inBase.GetIndexInfo(index, indexName, indexTable, indexFields, described, &silent) == VE_OK && described) {
				vars.fIndexFieldsRef[indexRow] = indexFields;
				vars.fIndexIDs.push_back(index);
				vars.fIndexNames.push_back(indexName);
				vars.fIndexTableRef.push_back(table);
			}
			// Moves on for an index that could not be described too; its row stays empty and the
			// later ones keep their places.
			++indexRow;
		}

		sLONG fieldCount = 0;
		sLONG indexedCount = 0;
		for (sLONG field : fields) {
			VString fieldName;
			sLONG number = 0;
			std::vector<sLONG> fieldIndexes;
			bool known = false;
			if (inBase.GetFieldInfo(table, field, fieldName, number, fieldIndexes, known, &silent) != VE_OK || !known)
				continue;
			++fieldCount;
			if (!fieldIndexes.empty()) {
				vars.fMapIndexIDs[tableRow].push_back(field);
				vars.fMapIndexCheck[tableRow].push_back(1);
				vars.fMapFieldNames[tableRow].push_back(fieldName);
				// Counts the table's indexed fields, not its indexes: one field in two indexes
				// adds 1. Without such a field the 0 pushed above stays.
				vars.fTableIndexes.back() = ++indexedCount;
			}
			vars.fFieldTableIDs.push_back(table);
			vars.fFieldIDs.push_back(field);
		}
		vars.fTableFields.push_back(fieldCount);
		++tableRow;
	}
}

bool VMaintenanceCentre::OnTimer()
{
	// Lets the work below run once for a task, after its end; the mark set further down turns
	// later ticks away.
	if (!fCountTask || !fCountTask->HasEnded() || fCountTask->AreResultsTaken())
		return false;
	const VCountEntriesTask::Counts counts = fCountTask->CopyCounts();
	MaintenanceCentreVariables& vars = fVariables;
	for (size_t i = 0; i < vars.fTableIDs.size(); ++i) {
		const auto found = counts.find(vars.fTableIDs[i]);
		// A table without counts goes from -1 to 0. Both columns were filled together with
		// fTableIDs, so i fits all three.
		vars.fTableRecords[i] = found == counts.end() ? 0 : found->second.first;
		vars.fAdressTableSize[i] = found == counts.end() ? 0 : found->second.second;
	}
	fCountTask->MarkResultsTaken();
	return true;
}

void VMaintenanceCentre::WaitForCounts()
{
	// Waits for the thread only; the variables change at the next OnTimer.
	if (fCountTask)
		fCountTask->Wait();
}
