#pragma once

// The maintenance centre's model: its eight pages and their forms, the page asked for and the
// page reopened after a restart, the toolbar's states, and the information every page shares
// (the files, the tables with their record counts, fields and indexes) gathered once for an
// opening, the record counts by a task of their own beside the page.

#include "database/maintenance/DataToolsInterface.h"
#include "database/maintenance/centre/MSC_Backup.h"
#include "database/maintenance/centre/MSC_Restore.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ulmo {
class VValueBag;
}

enum EMaintenancePage : ulmo::sLONG {
	kMaintenanceInformation = 1,
	kMaintenanceVerify = 2,
	kMaintenanceBackup = 3,
	kMaintenanceCompact = 4,
	kMaintenanceActivityAnalysis = 5,
	kMaintenanceRestore = 6,
	kMaintenanceRollback = 7,
	kMaintenanceRepair = 8
};
constexpr ulmo::sLONG kMaintenancePageCount = 8;

// "SecureCenter_0" and the page's number: its form and its toolbar button; empty outside 1 to 8.
ulmo::VString GetMaintenancePageFormName(ulmo::sLONG inPage);
// The page a toolbar object's name asks for; 0 when the name is no page's.
ulmo::sLONG GetMaintenancePageOfObjectName(const ulmo::VString& inName);
// The page's controller class ("MSC_Information" ...); null outside 1 to 8.
const char* GetMaintenancePageClassName(ulmo::sLONG inPage);

// The page a restart for maintenance reopens (1 until one asks).
void SetMaintenancePageToReopen(ulmo::sLONG inPage);
// The page an opening shows: inPage, or the page to reopen when inPage is 0 or less; the page
// to reopen is 1 again afterwards.
ulmo::sLONG TakeMaintenancePageToOpen(ulmo::sLONG inPage);
// Page 7 when the options' "which_operation" is "rollback" in any case (and the operation is
// cleared); inPage otherwise.
ulmo::sLONG ApplyMaintenanceOperation(ulmo::sLONG inPage, ulmo::VValueBag* ioOptions);

// What the toolbar's idle state depends on.
struct MaintenanceToolbarContext {
	bool fRemote = false; // the open database is a server's
	bool fDatabaseOpen = false; // a local database has completed its open sequence
	bool fHasJournal = false; // the open database writes a current journal
	bool fHasDataFile = false; // the centre on files has a data file
};

// The toolbar's buttons, element N for page N (element 0 unused).
using MaintenanceToolbarButtons = std::array<bool, kMaintenancePageCount + 1>;

class VMaintenanceToolbar {
public:
	// States: 0 idle, 1 verify, 2 compact, 3 rollback, 4 backup, 5 restore, 6 repair, 7 journal
	// analysis running; 8 the state last set. False (nothing changed) for any other state.
	bool SetState(ulmo::sLONG inState, const MaintenanceToolbarContext& inContext);
	ulmo::sLONG GetState() const { return fState; }
	const MaintenanceToolbarButtons& GetEnabled() const { return fEnabled; }
	// The selection variables "SecureCenter_01" to "SecureCenter_08": 1 for the page, else 0.
	static MaintenanceToolbarButtons Selection(ulmo::sLONG inPage);

private:
	ulmo::sLONG fState = 0;
	MaintenanceToolbarButtons fEnabled{};
};

// The engine's callback answering nothing and stopping nothing: the count's feedback.
class VMSCDataToolsIntf final : public IDBQz_DataToolsIntf {
public:
	ulmo::VError AddProblem(const ulmo::VValueBag&) override { return ulmo::VE_OK; }
	ulmo::VError OpenProgression(const ulmo::VString&, ulmo::sLONG8) override { return ulmo::VE_OK; }
	ulmo::VError CloseProgression() override { return ulmo::VE_OK; }
	ulmo::VError Progress(ulmo::sLONG8, ulmo::sLONG8) override { return ulmo::VE_OK; }
	ulmo::VError SetProgressionTitle(const ulmo::VString&) override { return ulmo::VE_OK; }
};

// The record counts of a structure's data file, taken by a thread of their own. A file the
// engine cannot open ends the task with no counts.
class VCountEntriesTask {
public:
	// Record count and entry maximum, by table number.
	using Counts = std::map<ulmo::sLONG, std::pair<ulmo::sLONG, ulmo::sLONG>>;

	VCountEntriesTask(std::string inStructurePath, std::string inDataPath, IDBQzComponent* inComponent = nullptr);
	~VCountEntriesTask();
	VCountEntriesTask(const VCountEntriesTask&) = delete;
	VCountEntriesTask& operator=(const VCountEntriesTask&) = delete;

	void Start();
	bool HasEnded() const { return fEnded.load(std::memory_order_acquire); }
	// Waits for the task's end (a task never started has ended).
	void Wait();
	// A copy of the counts once the task has ended (empty before).
	Counts CopyCounts() const;
	bool AreResultsTaken() const { return fTaken; }
	void MarkResultsTaken() { fTaken = true; }

private:
	void Run();

	std::string fStructurePath;
	std::string fDataPath;
	IDBQzComponent* fComponent;
	Counts fCounts;
	std::thread fThread;
	std::atomic<bool> fEnded{ true };
	bool fTaken = false;
};

// One row of "DT_W_Path": a file of the database, its kind and size in bytes (0 when missing).
struct MaintenanceFileRow {
	ulmo::VString fPath;
	ulmo::sLONG fKind = 0;
	ulmo::Real fSize = 0;
};

// The five file rows: the structure (2), the data file (1), the structure's index "QzIndy" (4),
// the data file's index "QzIndx" (3), the "Logs" folder beside the structure (5, size 0).
std::vector<MaintenanceFileRow> CollectMaintenanceFileRows(const std::string& inStructurePath, const std::string& inDataPath);

// The variables the centre's pages share ("DT_" ...), gathered by the first page shown.
struct MaintenanceCentreVariables {
	bool fStuffInited = false;
	bool fResetEntries = false;
	std::vector<ulmo::VString> fSaveValues;
	ulmo::VString fAction;
	ulmo::VString fPath;
	std::vector<MaintenanceFileRow> fFiles;
	std::array<ulmo::Real, 4> fFileSizeUsed{};
	ulmo::sLONG fStart = 0;
	ulmo::sLONG fBetaVersion = 0;
	std::vector<ulmo::sLONG> fTableIDs;
	std::vector<ulmo::VString> fTableNames;
	std::vector<ulmo::sLONG> fTableRecords;
	std::vector<ulmo::sLONG> fAdressTableSize;
	std::vector<ulmo::sLONG> fTableIndexes;
	std::vector<ulmo::sLONG> fTableFields;
	std::vector<ulmo::sLONG> fIndexIDs;
	std::vector<ulmo::VString> fIndexNames;
	std::vector<ulmo::sLONG> fIndexTableRef;
	std::vector<std::vector<ulmo::sLONG>> fIndexFieldsRef; // a row per index of the engine's order
	std::vector<std::vector<ulmo::sLONG>> fMapIndexIDs; // a row per table position
	std::vector<std::vector<ulmo::sLONG>> fMapIndexCheck;
	std::vector<std::vector<ulmo::VString>> fMapFieldNames;
	std::vector<ulmo::sLONG> fFieldTableIDs; // "DT_R_TableIDs"
	std::vector<ulmo::sLONG> fFieldIDs; // "DT_R_FieldIDs"
};

// The centre over one structure and data file: the page shown, the shared variables, the count
// task and the toolbar, as its pages' dialogs drive them.
class VMaintenanceCentre {
public:
	// inOpenMode: 1 on the open database, 0 on files. The options (retained) are the start-up
	// parameters' bag ("which_operation", "extra_array"); none allowed.
	VMaintenanceCentre(std::string inStructurePath, std::string inDataPath, ulmo::sLONG inOpenMode, ulmo::VValueBag* inOptions, IDBQzComponent* inComponent = nullptr);
	~VMaintenanceCentre();
	VMaintenanceCentre(const VMaintenanceCentre&) = delete;
	VMaintenanceCentre& operator=(const VMaintenanceCentre&) = delete;

	// Shows a page (0 or less: the page to reopen): false, and nothing changes, when it is the
	// page shown or no page of the centre, or when the engine cannot open the files. The first
	// page shown gathers the information.
	bool OpenPage(ulmo::sLONG inPage);
	ulmo::sLONG GetPageNumber() const { return fPage; }
	// A form object of the page ran its method: a toolbar button switches to its page.
	bool OnObjectCommand(const ulmo::VString& inObjectName);
	// The page's timer: the record counts once the count task has ended; true when they came.
	bool OnTimer();
	// The count task's end (none running: at once).
	void WaitForCounts();
	// Has the counts taken again at the next page shown (after a compaction or repair).
	void SetResetEntries(bool inReset) { fVariables.fResetEntries = inReset; }

	const MaintenanceCentreVariables& GetVariables() const { return fVariables; }
	VMaintenanceToolbar& GetToolbar() { return fToolbar; }
	const MaintenanceToolbarButtons& GetSelection() const { return fSelection; }
	ulmo::sLONG GetOpenMode() const { return fOpenMode; }
	// The start-up parameters' options (null for none).
	ulmo::VValueBag* GetOptions() const { return fOptions.Get(); }
	const std::string& GetStructurePath() const { return fStructurePath; }
	const std::string& GetDataPath() const { return fDataPath; }
	// False when the engine could not open the files for the information.
	bool HasEngineAccess() const { return fEngineAccess; }
	// The restore page while it is the page shown (else null).
	MSC_Restore* GetRestorePage() const { return fRestorePage.get(); }
	// The backup page while it is the page shown (else null).
	MSC_Backup* GetBackupPage() const { return fBackupPage.get(); }

private:
	void OnPageCreated();
	void InitFileInformation();
	void FillStructureInformation(IDBQzRawDataBase& inBase);
	void StartCountTask();

	std::string fStructurePath;
	std::string fDataPath;
	ulmo::sLONG fOpenMode;
	ulmo::VRefPtr<ulmo::VValueBag> fOptions;
	IDBQzComponent* fComponent;
	ulmo::sLONG fPage = 0;
	bool fEngineAccess = false;
	MaintenanceCentreVariables fVariables;
	MaintenanceToolbarButtons fSelection{};
	VMaintenanceToolbar fToolbar;
	std::unique_ptr<VCountEntriesTask> fCountTask;
	std::unique_ptr<MSC_Restore> fRestorePage;
	std::unique_ptr<MSC_Backup> fBackupPage;
};
