#pragma once

// The open database as the structure-access layer sees it: the table proxies indexed by
// table number, their structure lock, the engine database and the two virtual
// structures. This is the least the access layer needs; the application database
// (opening, settings, methods, components) grows here with its own code.

#include "database/application/FormServices.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzTypes.h"
#include "platform/link/VSignal.h"
#include "resources/CodeSourcesEpoch.h"
#include "resources/ISpecialFolderDatabase.h"
#include "resources/VQzPictureManager.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ulmo {
class VJSONObject;
class VFileSystemNamespace;
class VTime;
class VUUID;
}
class CDBQzDatabase;
class CDBQzField;
struct CommandCallBlock;
class CPseudoResContainer;
class VPictureLibraryAccess;
class VMethodList_resource;
class ObjectQzGroupManager;
class VEnumManager;
class VFilterManager_resource;
class VStyleSheetManager_resource;
class VQzUserLockManager;
class VSecurityManager;
class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
class VDBQzTableProxy;
class VMethodInfo_resource;
class VOnEventCallBackController;
class VVirtualStructure;
class VMethodCodeCache;
class VQzLocalizationManager;
class VQzTokens;
struct LanguageValue;
struct VQzDatabaseCode;
struct VQzEvent;

// The code cache a database starts with (VMethodCodeCache.h).
std::shared_ptr<VMethodCodeCache> NewMethodCodeCache();

class VQzDatabase : public ISpecialFolderDatabase {
public:
	explicit VQzDatabase(CDBQzDatabase* inEngineDatabase);
	virtual ~VQzDatabase();
	VQzDatabase(const VQzDatabase&) = delete;
	VQzDatabase& operator=(const VQzDatabase&) = delete;

	// Builds a proxy for every existing table, then links the subtables; false (and no
	// proxies) when a link fails.
	bool BuildTableProxies();

	CDBQzDatabase* GetEngineDatabase() const { return fEngineDatabase.Get(); }
	// The host application's opening sets it once the structure is open (null when it closes).
	void SetEngineDatabase(CDBQzDatabase* inDatabase);

	// Proxy of a 1-based slot; null below 1, beyond the vector, or for an empty slot.
	VDBQzTableProxy* GetTableProxy(ulmo::sWORD inNumber) const;
	ulmo::sWORD CountTableSlots() const;
	// Next number after inNumber whose slot holds a proxy, 0 when none (0 gives the first).
	ulmo::sWORD GetNextTableNumber(ulmo::sWORD inNumber) const;

	// Brings every proxy in step with the engine's structure (also proxies of tables made
	// since the build); the engine fields the proxies drop are released after the lock.
	// Answers the number of field changes counted.
	ulmo::sLONG SyncStructure(bool inForce);
	// A table was deleted in the engine: its proxy is emptied, and stays in its slot.
	void TableDeleted(const ulmo::VUUID& inTableUUID);

	// Kind 1 (true) for code, kind 0 (false) for dialogs and lists.
	VVirtualStructure* GetVirtualStructure(bool inForCode) const;

	// The structure lock of all proxies of this database.
	ulmo::VCriticalSection& GetStructureLock() const { return fStructureLock; }

	// --- Language
	// The root installed for the database's code (borrowed; the opening code owns it).
	VDBLanguageRoot* GetLanguageRoot() const { return fLanguageRoot; }
	void SetLanguageRoot(VDBLanguageRoot* inRoot) { fLanguageRoot = inRoot; }
	// A process's context for this database's code, with the process's base context and,
	// for a component, the host application's context of the process. One reference, or null.
	VDBLanguageContext* CreateLanguageContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext);
	// Runs the application's error method for a failing command of the context's process.
	// Sets "Error", "Error line", "Error method" and "Error formula", then runs the method;
	// its failure becomes error -10532.
	virtual void RunErrorMethod(VDBLanguageContext* inContext, ulmo::sWORD inCode);
	// Runs database method n (1..16) with the parameter cells (a handle of inCount + 1 cells,
	// the result first) in the context's process: the context's error word in the high 16
	// bits, the run's result in the low 16; 0 when the slot is out of range or empty.
	ulmo::sLONG ExecuteDatabaseMethod(VDBLanguageContext* inContext, ulmo::sLONG inNumber, ulmo::sLONG inCount, LanguageValue** inCells);
	// Runs the form or object method of that id in the context's process, with the form's
	// table as default table; its result as a long in *outResult (0 when it gives none). The
	// run's error code; -1 when the method is not one of this database's.
	ulmo::sWORD ExecuteFormMethod(VDBLanguageContext* inContext, ulmo::sLONG inMethodID, VDBQzTableProxy* inTable, ulmo::sLONG* outResult);
	// Runs a project method of this database or of a component in the context's process.
	virtual ulmo::sWORD ExecuteProjectMethodByName(VDBLanguageContext* inContext, const ulmo::VString& inName);
	// The tokenized code of a project method by method id (one reference); null, and the
	// error code, when there is none. Here: RetainMethodTokens.
	virtual VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError);
	// Whether inCode is still what RetainMethodCode answers for the id, told without reading
	// it again (false when that cannot be told cheaply); while it is, the database holds it.
	// Here: the code cache's remembered hits. An override of RetainMethodCode that answers
	// other code than the cache overrides this too. A true answer holds while the code
	// sources' epoch is the same (GetCodeSourcesEpoch): an override moves the epoch whenever
	// the code it answers changes.
	virtual bool IsMethodCodeCurrent(ulmo::sLONG inMethodID, const VQzTokens* inCode) const;
	// The code resource "CCQz" of the id parsed into tokens (one reference): error -5 when it
	// cannot be read, -1 when it is in the other byte order and cannot be swapped or does
	// not parse.
	VQzTokens* RetainMethodTokens(ulmo::sLONG inMethodID, ulmo::sWORD* outError);
	// Stores the tokens as the code resource of the id (a version 13 stream); 0 or the
	// container's error. The source code stamp moves.
	ulmo::sWORD StoreMethodTokens(ulmo::sLONG inMethodID, const VQzTokens* inTokens);
	// Removes "CCQz" and "CCHE" of the id: true when the code is gone (absent counts), true
	// at once for id 0.
	bool DeleteMethodResources(ulmo::sLONG inMethodID);

	// The choice lists (borrowed; made by the open sequence, null before).
	VEnumManager* GetChoiceListManager() const { return fChoiceLists.Get(); }
	void SetChoiceListManager(VEnumManager* inManager);

	// The named entry filters and formats, retained, under the database lock (null before the
	// open sequence makes them). Reload builds a manager from storage and swaps it in.
	ulmo::VRefPtr<VFilterManager_resource> RetainFilterManager() const;
	void SetFilterManager(VFilterManager_resource* inManager);
	void ReloadFilterManager();

	// The manager of the design locks of this database (borrowed; made with the database).
	VQzUserLockManager* GetUserLockManager() const { return fUserLocks.Get(); }
	// The users and groups of the structure (borrowed); null until the open sequence loads them.
	VSecurityManager* GetSecurityManager() const { return fSecurity; }
	// Retains the manager; the previous one drops its tokens and goes.
	void SetSecurityManager(VSecurityManager* inManager);

	// The style sheets of the structure; empty until LoadStyleSheets.
	VStyleSheetManager_resource* GetStyleSheetManager() const { return fStyleSheets.get(); }
	// Reads them from the database's resources (the default one made and saved when none).
	bool LoadStyleSheets();
	// Removes a project method: its entry, then its code, under the locks of the method, its
	// comment and the method list. False when there is no such method, a lock is refused or
	// the code cannot be removed.
	bool DeleteProjectMethod(ulmo::sLONG inMethodID);

	// --- Design resources
	// The database's own pseudo-resource container (borrowed; the opening code owns it).
	CPseudoResContainer* GetResourceContainer() const { return fResources; }
	// Code read from the container before is not current after (the code sources' epoch moves).
	void SetResourceContainer(CPseudoResContainer* inContainer)
	{
		fResources = inContainer;
		NoteCodeSourcesChanged();
	}
	// Loads the project method list "TPQz" 0 of the container, made when absent from a
	// writable container; false when it cannot be read (a damaged list) or made.
	bool InitMethodList();
	// Null until InitMethodList succeeded.
	VMethodList_resource* GetMethodList() const { return fMethodList.get(); }
	// The database-method table "DBPR" 0: one 32-bit code id a slot from slot 1, 0 for an
	// empty slot. Absent: no slot. False on another read error (the table unchanged).
	bool LoadDatabaseMethodTable();
	// The code id of slot 1..16 within the table; 0 otherwise.
	ulmo::sLONG GetDatabaseMethod(ulmo::sLONG inNumber) const;
	// Stores the tokens as the code of the slot (a new code id for an empty slot) and the
	// table with it; 0 or an error.
	ulmo::sWORD SetDatabaseMethodCode(ulmo::sLONG inNumber, const VQzTokens* inTokens);

	// --- The structure resource "PRQz": id 0, its previous version at id 1. A header of 94
	// bytes (signature 4444, table count, format version ...), then 24 bytes a table.
	// Reads id 0 and checks it; false when it is absent or damaged and not repaired.
	bool LoadStructureResource();
	// Reads id 0 again (LoadStructureResource) when the structure is writable; false otherwise.
	bool ReloadStructureResource();
	// True for bytes of more than 93 with the signature. Otherwise the previous version is
	// offered (a yes/no question; headless: no) and, when taken, copied into the bytes and
	// written as id 0. The alert says why it fails.
	bool CheckStructureResource(std::vector<ulmo::uBYTE>& ioBytes);
	// Writes the bytes held as id 0, the stored id 0 first becoming id 1. Nothing is written
	// (an alert says so) unless the bytes are signed, their size fits their table count and
	// that count is the engine's.
	bool SaveStructureResource();
	// True when the bytes held are those stored as id 0.
	bool IsStructureResourceStored() const;
	// The bytes held (empty until loaded); a caller changes them, then saves them.
	std::vector<ulmo::uBYTE>& GetStructureResource() { return fStructureResource; }
	// The format version at offset 4; 0 without a structure resource.
	ulmo::sLONG GetStructureFormatVersion() const;

	// --- Settings read by the database ("com.qz/database/misc"): false without settings.
	bool GetStoreUnicodeTokens() const;
	bool GetUnicodeModeSetting() const;

	// "source_code_stamp" of the engine's extra properties: moves on every change of code,
	// never 0 once set, wrapping past the largest value.
	void IncrementSourceCodeStamp();
	ulmo::sLONG GetSourceCodeStamp() const;

	// --- Triggers
	// Whether the table runs a trigger for the event (1 insert, 2 update, 3 delete, 4 load):
	// its flag for the event is set and it has a trigger method.
	bool TableHasTrigger(VDBQzTableProxy* inTable, ulmo::sLONG inEvent) const;
	// Whether the table has a trigger method among the database's methods.
	virtual bool HasTriggerMethod(VDBQzTableProxy* inTable) const;
	// Runs the table's trigger method for the event in the context's process; the method's
	// result is left in the cell. 0, or the language error the run ended with.
	virtual ulmo::sWORD ExecuteTrigger(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, ulmo::sLONG inEvent, LanguageValue& ioResult);
	// The application's trigger switch: when off no trigger is reported or run.
	bool AreTriggersEnabled() const { return fTriggersEnabled; }
	void SetTriggersEnabled(bool inOn) { fTriggersEnabled = inOn; }

	// Project methods: those of the method list, then those added in memory (methods made
	// outside a structure). The memory list keeps a reference to each method.
	void AddMethod(VMethodInfo_resource* inMethod);
	// By name: this database's methods, then each component's. One reference, or null.
	VMethodInfo_resource* FindMethodByName(const ulmo::VString& inName) const;
	// By name in this database's methods only. One reference, or null.
	VMethodInfo_resource* FindOwnMethodByName(const ulmo::VString& inName) const;
	// By method id (code resource id) in this database. One reference, or null.
	VMethodInfo_resource* GetMethodInfo(ulmo::sLONG inMethodID) const;
	// This database's methods, in the order they were added.
	void GetMethods(std::vector<ulmo::VRefPtr<VMethodInfo_resource>>& outMethods) const;
	// The name of a component; empty for the host application.
	void GetComponentName(ulmo::VString& outName) const;
	void SetComponentName(const ulmo::VString& inName);

	// Component databases loaded beside the application, numbered from 1 (borrowed).
	ulmo::sLONG CountComponents() const { return ulmo::sLONG(fComponents.size()); }
	VQzDatabase* GetComponent(ulmo::sLONG inNumber) const;
	void AddComponent(VQzDatabase* inComponent);
	// The open component of the host with that name (any case), or null.
	static VQzDatabase* FindDatabaseInListByName(const VQzDatabase* inHost, const ulmo::VString& inName);
	// The application a component was loaded into; the database itself for an application.
	VQzDatabase* GetApplication() { return fApplication ? fApplication : this; }
	bool IsComponent() const { return fApplication != nullptr; }
	// Whether a component may run the commands that are closed to components.
	bool IsOpenToStructureCommands() const { return fComponentCommandFlag; }
	void SetOpenToStructureCommands(bool inAllowed) { fComponentCommandFlag = inAllowed; }

	bool IsUnicodeMode() const { return fUnicodeMode; }
	void SetUnicodeMode(bool inUnicode) { fUnicodeMode = inUnicode; }
	bool IsCompiled() const { return fCompiled; }
	void SetCompiled(bool inCompiled) { fCompiled = inCompiled; }
	// The application was opened from a server (the special folders ask the application
	// database of a component).
	bool IsApplicationRemote() const override { return fRemote; }
	// False for a database opened as a remote one.
	bool IsLocal() const { return !fRemote; }
	// 1 once made, 2 while the open sequence runs, 0 once the database is completely open.
	ulmo::sLONG GetOpenState() const { return fOpenState.load(); }
	void SetOpenState(ulmo::sLONG inState) { fOpenState.store(inState); }

	// --- Maintenance run on the open database: the signal tells the database, the result
	// code and when.
	using MaintenanceSignal = ulmo::VSignalT_3<VQzDatabase*, ulmo::sLONG, ulmo::VTime>;
	MaintenanceSignal& GetMaintenanceSignal() { return fMaintenanceSignal; }
	// A verification of the open database ended with inCode (0 when it found nothing): it
	// becomes the last verification, kept in the data file, and the signal is emitted.
	void NotifyMaintenance(ulmo::sLONG inCode, const ulmo::VTime& inTime);
	// The status and time of the last verification, read from the data file once and then
	// kept; false (status -1, a cleared time) when none is recorded.
	bool GetLastVerification(ulmo::sLONG& outStatus, ulmo::VTime& outTime);
	// Made at construction: the design locks' manager follows (a client's asks the server).
	void SetApplicationRemote(bool inRemote);
	// The name this client is registered under for client-to-client calls, empty when it is
	// not (set and read by its cooperative processes).
	void SetRegisteredClientName(const ulmo::VString& inName) { fRegisteredClientName = inName; }
	void GetRegisteredClientName(ulmo::VString& outName) const { outName = fRegisteredClientName; }
	// Values go to data sources in the database's legacy form (adds to the mode flags).
	bool UsesLegacyValueForms() const { return fLegacyValueForms; }
	void SetLegacyValueForms(bool inLegacy) { fLegacyValueForms = inLegacy; }
	// The database's settings (borrowed), null when it has none.
	const ulmo::VValueBag* GetSettings() const { return fSettings.Get(); }
	void SetSettings(ulmo::VValueBag* inSettings);

	// Whether methods of the database may use object notation: with settings and a structure
	// resource, "accept_dot_syntax", by default true above format version 22; otherwise
	// what was set (false at first).
	bool AcceptsDotSyntax() const;
	void SetAcceptsDotSyntax(bool inOn) { fDotSyntax = inOn; }
	// The "allow_json_dates" setting (true when the database has no such setting).
	bool AllowsJSONDates() const;
	// The "allow_nested_transactions" setting of the host application (of this database when
	// there is no host); true when absent.
	bool AllowsNestedTransactions() const;

	// Text rendering: the override when set (only 1 means modern), else modern for structures
	// created by format 22 or later (the 32-bit creation version at offset 8 of the structure
	// resource).
	bool UsesModernTextRendering() const;
	void SetTextRenderingOverride(ulmo::sLONG inOverride) { fTextRenderingOverride = inOverride; }

	// --- Database methods, project methods and localized strings.
	// The 1-based slot whose entry equals inValue; 0 when none does.
	ulmo::sLONG FindDatabaseMethodIndex(ulmo::sLONG inValue) const;
	// The entries of the method list; 0 without one.
	ulmo::sLONG CountProjectMethods() const;
	// The code id kept in the method list's entry of that name; 0 when no entry has it, -1
	// without a method list.
	ulmo::sLONG GetMethodHandleByName(const ulmo::VString& inName) const;
	// The name of the project method of code id inMethodID into outValue; false (outValue
	// emptied) when no entry has the id or there is no method list.
	bool GetMethodSourceValue(ulmo::sLONG inMethodID, ulmo::VString& outValue) const;
	// String inIndex of list inList from the database's localization; false (outString
	// emptied) when it has none.
	bool GetLocalizedString(ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outString) const;
	// The database's shared storage object, made with the database (borrowed): a shared
	// object whose group is a root storage.
	ulmo::VJSONObject* GetSharedStorage() const { return fSharedStorage.Get(); }

	// --- Localization
	// The manager of the database's localized resources (borrowed), null when it has none.
	// Setting it takes the manager's dialect as the database's own localization language.
	VQzLocalizationManager* GetLocalizationManager() const { return fLocalization.Get(); }
	void SetLocalizationManager(VQzLocalizationManager* inManager);
	ulmo::uLONG GetOwnLocalizationDialect() const { return fOwnDialect; }
	// The current localization language: the database's own drops an earlier choice, another
	// loads that language's localization folders. False (the choice unchanged) when they
	// cannot be loaded or the database has no manager.
	bool SetLocalizationDialect(ulmo::uLONG inDialect); // a DialectCode
	// The structure file's full path; empty when the database has no file.
	const ulmo::VString& GetStructureFilePath() const { return fStructurePath; }
	void SetStructureFilePath(const ulmo::VString& inPath) { fStructurePath = inPath; }
	// The roots of the application's file-system paths (borrowed): "PROJECT" is the structure
	// file's folder. Null when the database has no structure file.
	ulmo::VFileSystemNamespace* GetFileSystemNamespace() const override;
	// The picture manager the opening makes (borrowed); null before.
	VQzPictureManager* GetPictureManager() const override { return fPictureManager.Get(); }
	// The structure's picture library over the resource container, made at the first call
	// (again when the container changed); null without a container.
	VPictureLibraryAccess* GetPictureLibrary() const;
	VQzPictureProxy* NewLibraryPictureProxy(const ulmo::VString& inReference) const override;
	void SetPictureManager(VQzPictureManager* inManager);

	// The process-wide host database (the open application's), null when none is open. It is
	// also the application database the special folders fall back on.
	static VQzDatabase* GetHostDatabase();
	static void SetHostDatabase(VQzDatabase* inDatabase);

	// --- What the special folders ask of the database (ISpecialFolderDatabase). Here: the
	// structure file of the structure path, no data file, "unknown" as the name, the
	// component's application (null for any other database), its "Resources" beside the
	// structure file, and the application's selector folder.
	ulmo::VFile* RetainStructureFile() const override;
	ulmo::VFile* RetainDataFile() const override;
	void GetName(ulmo::VString& outName) const override;
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return fApplication; }
	bool IsInternalDialogs() const override { return false; }
	bool HasOwnResourceBundle() const override { return false; }
	ulmo::VFolder* RetainOwnResourcesFolder() const override;
	ulmo::VFolder* RetainSelectorFolder() const override;

private:
	ulmo::VRefPtr<CDBQzDatabase> fEngineDatabase;
	std::vector<std::unique_ptr<VDBQzTableProxy>> fProxies; // slot i-1 holds table i
	std::unique_ptr<VVirtualStructure> fVirtualStructures[2];
	mutable ulmo::VCriticalSection fStructureLock;
	VDBLanguageRoot* fLanguageRoot = nullptr;
	std::vector<VQzDatabase*> fComponents;
	std::shared_ptr<VQzDatabaseCode> fCode;
	VQzDatabase* fApplication = nullptr;
	bool fComponentCommandFlag = false;
	ulmo::VRefPtr<ulmo::VValueBag> fSettings;
	bool fUnicodeMode = true;
	bool fCompiled = false;
	bool fRemote = false;
	ulmo::VString fRegisteredClientName;
	ulmo::sLONG fTextRenderingOverride = 0; // 0 automatic, 1 modern, else legacy
	bool fLegacyValueForms = false;
	bool fDotSyntax = false;
	bool fTriggersEnabled = true;
	ulmo::VRefPtr<ulmo::VJSONObject> fSharedStorage;
	ulmo::VRefPtr<VQzLocalizationManager> fLocalization;
	ulmo::uLONG fOwnDialect = ulmo::uLONG(-2); // none
	ulmo::VString fStructurePath;
	// Made for the structure path it was last asked with.
	mutable ulmo::VRefPtr<ulmo::VFileSystemNamespace> fFileSystemNamespace;
	ulmo::VRefPtr<VQzPictureManager> fPictureManager;
	mutable ulmo::VString fNamespaceStructurePath;
	CPseudoResContainer* fResources = nullptr;
	mutable std::shared_ptr<VPictureLibraryAccess> fPictureLibrary;
	std::unique_ptr<VMethodList_resource> fMethodList;
	ulmo::sLONG fSourceCodeStamp = 0; // without an engine
	std::vector<ulmo::sLONG> fDatabaseMethods; // slot n at n - 1
	std::vector<ulmo::uBYTE> fStructureResource;
	ulmo::VRefPtr<VQzUserLockManager> fUserLocks;
	VSecurityManager* fSecurity = nullptr; // one reference
	ulmo::VRefPtr<VEnumManager> fChoiceLists;
	mutable ulmo::VCriticalSection fDatabaseLock; // guards the filter manager's exchange
	ulmo::VRefPtr<VFilterManager_resource> fFilters;
	class StyleSheetOwner;
	std::unique_ptr<StyleSheetOwner> fStyleSheetOwner;
	std::unique_ptr<VStyleSheetManager_resource> fStyleSheets;
	std::atomic<ulmo::sLONG> fOpenState{ 1 };
	MaintenanceSignal fMaintenanceSignal{ ulmo::VSignal::ESM_Asynchronous };
	struct LastVerification {
		bool fRead = false;
		ulmo::sLONG fStatus = -1;
		ulmo::VTime fTime;
	};
	LastVerification fLastVerification; // under fDatabaseLock

public:
	// --- Trigger methods: a table's trigger is the method the database holds under the
	// table's method path, "[trigger]/" followed by the table's name.
	static void GetTriggerMethodName(const VDBQzTableProxy* inTable, ulmo::VString& outName);
	// The table's trigger method (one reference), null when it has none.
	VMethodInfo_resource* RetainTriggerMethod(const VDBQzTableProxy* inTable) const;

	// The table slots the structure resource describes: the engine's, deleted ones included,
	// but its own-records tables (the resource store's). 0 without an engine.
	ulmo::sWORD CountStructureTables() const;

public:
	// --- Event processes: the application's event-call controller, and the database's side
	// of the event-call and background event processes.
	// The controller of the application this database belongs to (borrowed), made on first
	// use; its process is stopped when the application database goes.
	VOnEventCallBackController* GetEventCallController();
	// Installs the database's side of the event processes. The application layer tells
	// whether it is quitting and takes the application commands no one else took
	// (ApplicationEventsSlot).
	static void InstallEventProcessHost();

	// --- The Explorer's folders of the database's structure, read on first use (borrowed);
	// null for a component.
	ObjectQzGroupManager* GetGroupManager();

private:
	struct GroupManagerDeleter {
		void operator()(ObjectQzGroupManager* inManager) const;
	};
	std::unique_ptr<ObjectQzGroupManager, GroupManagerDeleter> fGroupManager;

private:
	struct EventCallsStopper {
		void operator()(VOnEventCallBackController* inController) const;
	};
	std::unique_ptr<VOnEventCallBackController, EventCallsStopper> fEventCalls;

public:
	// --- Structure properties: the structure property bag and the extra property bag the
	// engine keeps with the structure. A bag is never changed in place: a write edits a clone
	// and hands it back whole. Without an engine the reads answer the keys' defaults and the
	// writes do nothing.
	// A deep copy of the engine's bag (one reference), an empty bag when it has none.
	ulmo::VValueBag* CloneExtraProperties() const;
	ulmo::VValueBag* CloneStructureProperties() const;
	// The engine's bag (one reference); null without an engine or a bag.
	ulmo::VValueBag* RetainExtraProperties() const;
	ulmo::VValueBag* RetainStructureProperties() const;
	// Hands the bag to the engine; nothing for null. The engine's error, VE_OK without engine.
	[[nodiscard]] ulmo::VError SetExtraProperties(const ulmo::VValueBag* inBag);
	[[nodiscard]] ulmo::VError SetStructureProperties(const ulmo::VValueBag* inBag);
	// "source_code_available" (true when absent), "last_opening_mode" (0), "journal_file_enabled"
	// of the element "journal_file" (false), "structure_opener" (false).
	bool IsSourceCodeAvailable() const;
	ulmo::sLONG GetLastOpeningMode() const;
	bool IsJournalFileEnabled() const;
	bool IsStructureOpener() const;
	// Sets "intel_code_stamp" (in32) and/or "intel64_code_stamp" (in64) to the stamp.
	void SetCompiledCodeStamps(ulmo::sLONG inStamp, bool in32, bool in64);
	// Platform 0 (32-bit) or 1 (64-bit): its compiled stamp is set and equals the source
	// stamp. False for any other platform.
	bool IsCompiledCodeCurrent(ulmo::sLONG inPlatform) const;
	// 0 interpreted only, 1 compiled only, 2 both (GetCodeAvailabilityOfBag).
	ulmo::sLONG GetCodeAvailability(ulmo::sLONG* outMode) const;
	// Written only when it differs from the stored mode.
	void SetLastOpeningMode(ulmo::sLONG inMode);
	// Makes the element "journal_file" when the bag has none.
	void SetJournalFileEnabled(bool inOn);

public:
	// --- Named internal commands: handlers other areas enter under a name, which the language
	// runs by name. A null handler removes the name.
	using InternalCommandHandler = void (*)(CommandCallBlock& ioBlock);
	void RegisterInternalCommand(const ulmo::VString& inName, InternalCommandHandler inHandler);
	InternalCommandHandler FindInternalCommand(const ulmo::VString& inName) const;
	// Enters "$GENERATE STRUCTURE FROM DATA" when the database, or its application, is a
	// structure opener ("structure_opener" of the extra properties). Always true.
	bool RegisterStructureGenerator();
	// Adds the parts of the structure's description the flags ask for to the bag: any of bits
	// 0 to 2 adds the engine's description of tables, fields, indexes and relations as the
	// element "base" (in the exchange form of StructureDescriptions.h) when the database has
	// an engine base. False when a part was asked for and could not be made.
	bool ExportStructureDescription(ulmo::VValueBag& ioBag, ulmo::uLONG inFlags) const;

	// --- Named signals: notices other areas tell each other through the database, each a
	// value bag whose "kind" is the signal's name (the server's pushed bags among them).
	using NotificationSignal = ulmo::VSignalT_2<VQzDatabase*, ulmo::VRefPtr<ulmo::VValueBag>>;
	// Makes the signal of that name when there is none.
	void AddNamedSignal(const ulmo::VString& inName);
	// Null when none was added under the name; a signal lives as long as the database.
	NotificationSignal* FindNamedSignal(const ulmo::VString& inName) const;
	// Fires the signal named by the bag's "kind" with this database and the bag (retained
	// for its delegates); nothing, the bag untouched, when there is none. Any task may call it.
	void DispatchNotificationBag(ulmo::VValueBag* inBag);

private:
	std::map<std::string, InternalCommandHandler> fInternalCommands; // by the name's UTF-8
	mutable std::mutex fNamedSignalsLock;
	std::map<std::string, std::unique_ptr<NotificationSignal>> fNamedSignals; // by the name's UTF-8

public:
	// --- The code RetainMethodCode answers, read once and kept while nothing changed.
	VMethodCodeCache& GetMethodCodeCache() const { return *fCodeCache; }

private:
	std::shared_ptr<VMethodCodeCache> fCodeCache = NewMethodCodeCache();

public:
	// --- Settings kept at hand, taken from the settings each time they are applied
	// (ApplyDatabaseSettings), for the areas that read them often.
	struct FormShortcut {
		ulmo::uWORD fKeyCode = 0;
		ulmo::uWORD fModifiers = 0; // 0x100 command, 0x200 shift, 0x800 alt, 0x1000 control
		bool operator==(const FormShortcut&) const = default;
	};
	enum EFormShortcut {
		kAddSubform = 0,
		kAcceptInputForm = 1,
		kCancelInputForm = 2
	};
	struct CachedSettings {
		bool fAutoRegisterClients = false;
		bool fPreventForeignDrop = false;
		bool fPeriodAndCommasInNumerics = true;
		bool fFieldsEnterableInDialogs = true;
		bool fRadioButtonsNotGroupedByName = true; // the setting, negated
		bool operator==(const CachedSettings&) const = default;
	};
	const FormShortcut& GetFormShortcut(EFormShortcut inWhich) const { return fFormShortcuts[inWhich]; }
	void SetFormShortcut(EFormShortcut inWhich, const FormShortcut& inShortcut) { fFormShortcuts[inWhich] = inShortcut; }
	const CachedSettings& GetCachedSettings() const { return fCachedSettings; }
	void SetCachedSettings(const CachedSettings& inSettings) { fCachedSettings = inSettings; }
	ulmo::sLONG GetObjectInversion() const { return fObjectInversion; }
	void SetObjectInversion(ulmo::sLONG inInversion) { fObjectInversion = inInversion; }

	// Set by the client request layer after a critical network failure: design locks then
	// fail and unlocks succeed without asking the server.
	bool IsConnectionLost() const { return fConnectionLost.load(); }
	void SetConnectionLost(bool inLost) { fConnectionLost.store(inLost); }

private:
	std::atomic<bool> fConnectionLost{ false };
	FormShortcut fFormShortcuts[3];
	CachedSettings fCachedSettings;
	ulmo::sLONG fObjectInversion = 0;

public:
	// --- Forms: the project form list and each table's (null until the open sequence gave
	// them), and the design edits of forms.
	IFormList* GetProjectFormList() const { return fProjectForms.get(); }
	void SetProjectFormList(std::unique_ptr<IFormList> inList) { fProjectForms = std::move(inList); }
	// The list of table n; null when it has none.
	IFormList* GetTableFormList(ulmo::sWORD inTable) const;
	void SetTableFormList(ulmo::sWORD inTable, std::unique_ptr<IFormList> inList);
	// Lets every list go (before the structure's container closes).
	void ReleaseFormLists();
	// The form of that id among the project forms, then each table's; *outTable is 0 for a
	// project form. outTable may be null.
	bool GetFormInfoByID(ulmo::sLONG inFormID, VFormInfo& outForm, ulmo::sWORD* outTable) const;
	// A form by name: in the table's form list (a table form), then the project's list, then a
	// project form described in a file under that path; false when none is found.
	bool FindFormInfo(VDBQzTableProxy* inTable, const ulmo::VString& inName, VFormInfo& outForm);
	// The layout of a stored form as a new form record (the caller disposes of it): its "FOQz",
	// or, for a variant id other than 0, the variant's "FOQz" in the companion of the design
	// container. 0; or -5 with no record when the resource is missing, does not begin with
	// "FORM" (in either byte order) or does not compile.
	ulmo::sLONG LoadFormLayout(ulmo::sWORD inTable, ulmo::sLONG inFormID, ulmo::sLONG inVariantID, MemHandle& outLayout);
	// Deletes a form (table 0: a project form) with its stored parts, under the locks of the
	// form, its comment, its list, its form method and comment and its object methods. False
	// when there is no such form, a lock is refused (the form stays untouched) or the list
	// keeps it.
	bool DeleteForm(ulmo::sWORD inTable, ulmo::sLONG inFormID);
	// Loads and re-saves in the current format each form "FOV5" 1 lists that the database
	// has, in order, then removes the list whatever happened. False at the first form that
	// fails (the later ones are not tried); true without a container or a list.
	bool UpgradeListedForms();
	// Told of deleted forms (borrowed), null when no one listens.
	IDesignNotifier* GetDesignNotifier() const { return fDesignNotifier; }
	void SetDesignNotifier(IDesignNotifier* inNotifier) { fDesignNotifier = inNotifier; }

private:
	std::unique_ptr<IFormList> fProjectForms;
	std::map<ulmo::sWORD, std::unique_ptr<IFormList>> fTableForms;
	IDesignNotifier* fDesignNotifier = nullptr;
};

// Database method numbers 1 ("onStartup") to 16 ("onRESTAuthentication") by name; 0 for
// another name.
constexpr ulmo::sLONG kDatabaseMethodCount = 16;
ulmo::sLONG FindDatabaseMethodNumber(const ulmo::VString& inName);
const char* GetDatabaseMethodSlotName(ulmo::sLONG inNumber);

// One attribute of a bag as a time or a UUID; false, the value cleared, for no bag or no key.
bool ReadBagTime(const ulmo::VValueBag::StKey& inKey, const ulmo::VValueBag* inBag, ulmo::VTime& outTime);
bool ReadBagUUID(const ulmo::VValueBag::StKey& inKey, const ulmo::VValueBag* inBag, ulmo::VUUID& outUUID);

// What code a structure's extra property bag says it carries: 2 (both) with source and a
// 32-bit compiled stamp equal to the source stamp, *outMode the last opening mode; 0 with
// source only (*outMode 0); 1 without source (*outMode 1). outMode may be null; a null bag
// reads as one without attributes.
ulmo::sLONG GetCodeAvailabilityOfBag(const ulmo::VValueBag* inBag, ulmo::sLONG* outMode);

// Structure resource layout.
constexpr ulmo::sWORD kStructureResourceSignature = 4444;
constexpr size_t kStructureResourceHeaderSize = 94;
constexpr size_t kStructureResourceTableEntrySize = 24;
// The 16-bit count of the tables it describes; in a table's entry, its form list's id.
constexpr size_t kStructureResourceTableCountOffset = 2;
constexpr size_t kStructureTableFormListOffset = 20;
// A 32-bit field of the bytes at inOffset, in the processor's order (the caller checked the size).
inline ulmo::sLONG ReadNativeLong(const std::vector<ulmo::uBYTE>& inBytes, size_t inOffset)
{
	ulmo::sLONG value;
	std::memcpy(&value, inBytes.data() + inOffset, sizeof(value));
	return value;
}
inline void WriteNativeLong(std::vector<ulmo::uBYTE>& ioBytes, size_t inOffset, ulmo::sLONG inValue)
{
	std::memcpy(ioBytes.data() + inOffset, &inValue, sizeof(inValue));
}

// Answers whether the cache the engine can have (inAvailable bytes) is enough for what the
// settings want ("adaptative", "size_minimum" or "size_fixed" of "com.qz/database/cache", in
// MiB). Far too small: an alert and false. A shortfall over 1%: what inAskSmaller answers,
// given the wanted and the available size in MiB. Sizes are 64-bit; a negative setting
// counts as 0, 4096 MiB or more as the largest 32-bit size.
bool CheckCacheSize(const VQzDatabase* inDatabase, ulmo::uLONG8 inAvailable, const std::function<bool(ulmo::uLONG8 inWantedMiB, ulmo::uLONG8 inAvailableMiB)>& inAskSmaller);

// Makes a table or form name one safe step of a path: the characters files cannot hold
// (\ / : * ? " < > | %), control characters and a leading dot become '%' and two hexadecimal
// digits, so different names stay different.
void EscapeFileName(ulmo::VString& ioName);

// Scoped hold of a database's structure lock.
class VStructureLocker {
public:
	explicit VStructureLocker(const VQzDatabase* inDatabase);
	~VStructureLocker();
	VStructureLocker(const VStructureLocker&) = delete;
	VStructureLocker& operator=(const VStructureLocker&) = delete;

private:
	const VQzDatabase* fDatabase;
};
