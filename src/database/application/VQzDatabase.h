#pragma once

// The open database as the structure-access layer sees it: the table proxies indexed by
// table number, their structure lock, the engine database and the two virtual
// structures. This is the least the access layer needs; the application database
// (opening, settings, methods, components) grows here with its own code.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzTypes.h"

#include <memory>
#include <vector>

namespace ulmo {
class VJSONObject;
}
class CDBQzDatabase;
class CDBQzField;
class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
class VDBQzTableProxy;
class VMethodInfo_resource;
class VVirtualStructure;
class VQzLocalizationManager;
class VQzTokens;
struct LanguageValue;
struct VQzDatabaseCode;

class VQzDatabase {
public:
	explicit VQzDatabase(CDBQzDatabase* inEngineDatabase);
	virtual ~VQzDatabase();
	VQzDatabase(const VQzDatabase&) = delete;
	VQzDatabase& operator=(const VQzDatabase&) = delete;

	// Builds a proxy for every existing table, then links the subtables; false (and no
	// proxies) when a link fails.
	bool BuildTableProxies();

	CDBQzDatabase* GetEngineDatabase() const { return fEngineDatabase.Get(); }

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
	// Runs a project method of this database or of a component in the context's process.
	virtual ulmo::sWORD ExecuteProjectMethodByName(VDBLanguageContext* inContext, const ulmo::VString& inName);
	// The tokenized code of a project method by method id (one reference); null, and the
	// error code, when there is none.
	virtual VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError);

	// --- Triggers
	// Whether the table runs a trigger for the event (1 insert, 2 update, 3 delete, 4 load):
	// its flag for the event is set and it has a trigger method.
	bool TableHasTrigger(VDBQzTableProxy* inTable, ulmo::sLONG inEvent) const;
	// Whether the table has a trigger method (none until the structure's methods are read).
	virtual bool HasTriggerMethod(VDBQzTableProxy* /*inTable*/) const { return false; }
	// Runs the table's trigger method for the event in the context's process; the method's
	// result is left in the cell. 0, or the language error the run ended with.
	virtual ulmo::sWORD ExecuteTrigger(VDBLanguageContext* /*inContext*/, VDBQzTableProxy* /*inTable*/, ulmo::sLONG /*inEvent*/, LanguageValue& /*ioResult*/) { return 0; }
	// The application's trigger switch: when off no trigger is reported or run.
	bool AreTriggersEnabled() const { return fTriggersEnabled; }
	void SetTriggersEnabled(bool inOn) { fTriggersEnabled = inOn; }

	// Project methods (a list kept in memory until methods are read from the structure).
	// The list keeps a reference to each method.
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
	// The application a component was loaded into; the database itself for an application.
	VQzDatabase* GetApplication() { return fApplication ? fApplication : this; }
	bool IsComponent() const { return fApplication != nullptr; }
	// Whether a component may run the commands that are closed to components.
	bool GetComponentCommandFlag() const { return fComponentCommandFlag; }
	void SetComponentCommandFlag(bool inAllowed) { fComponentCommandFlag = inAllowed; }

	bool IsUnicodeMode() const { return fUnicodeMode; }
	void SetUnicodeMode(bool inUnicode) { fUnicodeMode = inUnicode; }
	bool IsCompiled() const { return fCompiled; }
	void SetCompiled(bool inCompiled) { fCompiled = inCompiled; }
	// The application was opened from a server.
	bool IsApplicationRemote() const { return fRemote; }
	void SetApplicationRemote(bool inRemote) { fRemote = inRemote; }
	// Values go to data sources in the database's legacy form (adds to the mode flags).
	bool UsesLegacyValueForms() const { return fLegacyValueForms; }
	void SetLegacyValueForms(bool inLegacy) { fLegacyValueForms = inLegacy; }
	// The database's settings (borrowed), null when it has none.
	const ulmo::VValueBag* GetSettings() const { return fSettings.Get(); }
	void SetSettings(ulmo::VValueBag* inSettings);

	// Whether methods of the database may use object notation.
	bool AcceptsDotSyntax() const { return fDotSyntax; }
	void SetAcceptsDotSyntax(bool inOn) { fDotSyntax = inOn; }
	// The "allow_json_dates" setting (true when the database has no such setting).
	bool AllowsJSONDates() const;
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
	bool SetLocalizationDialect(ulmo::uLONG inDialect);	// a DialectCode
	// The structure file's full path; empty when the database has no file.
	const ulmo::VString& GetStructureFilePath() const { return fStructurePath; }
	void SetStructureFilePath(const ulmo::VString& inPath) { fStructurePath = inPath; }

	// The process-wide host database (the open application's), null when none is open.
	static VQzDatabase* GetHostDatabase();
	static void SetHostDatabase(VQzDatabase* inDatabase);

private:
	ulmo::VRefPtr<CDBQzDatabase> fEngineDatabase;
	std::vector<std::unique_ptr<VDBQzTableProxy>> fProxies;	// slot i-1 holds table i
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
	bool fLegacyValueForms = false;
	bool fDotSyntax = false;
	bool fTriggersEnabled = true;
	ulmo::VRefPtr<ulmo::VJSONObject> fSharedStorage;
	ulmo::VRefPtr<VQzLocalizationManager> fLocalization;
	ulmo::uLONG fOwnDialect = ulmo::uLONG(-2);	// none
	ulmo::VString fStructurePath;
};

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
