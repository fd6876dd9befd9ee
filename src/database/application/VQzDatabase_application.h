#pragma once

// The host application database: the one database object of the application the program
// runs. It owns what exists once per running application: the engine base, its files, the
// resource container of the structure, the start-up parameters, the levels of settings and
// the state of the opening; it keeps the table proxies in step with the engine and closes
// everything in order when it goes.

#include "database/opening/RemoteStructureOpening.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_component.h"
#include "database/opening/OpenSequenceStandIns.h"
#include "database/opening/VSettingsLevels.h"
#include "platform/base/VFile.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "resources/SpecialFolders.h"

#include <memory>
#include <string>
#include <vector>

class CPseudoResDBQz;
class CPseudoResManager;
class VDatabaseStartupParameters;
class VResourceChain;
class VQzUserLock;

class VQzDatabase_application_impl : public VQzDatabase, public IComponentHost {
public:
	// The name is the server database's for a remote opening; else the structure's folder
	// name without its ".qzbase" ending when it has one, else the structure file's name.
	VQzDatabase_application_impl(VDatabaseStartupParameters* inParameters, bool inConversion, bool inRemote);
	// Closes in order: settings, proxies, resource container, parameters, then the engine
	// base after a flush. Clears the process-wide host database when it is this one.
	~VQzDatabase_application_impl() override;

	// With inStrip, without a final ".QzB" or ".QzC".
	void GetName(ulmo::VString& outName, bool inStrip) const;
	VDatabaseStartupParameters* GetStartupParameters() const { return fParameters.Get(); }
	bool IsOpenedForConversion() const { return fConversion; }

	// --- Files and the engine base
	ulmo::VFile* GetStructureFile() const { return fStructureFile.Get(); }
	void SetStructureFile(ulmo::VFile* inFile) { fStructureFile = ulmo::VRefPtr<ulmo::VFile>(inFile); }
	ulmo::VFile* GetDataFile() const { return fDataFile.Get(); }
	void SetDataFile(ulmo::VFile* inFile) { fDataFile = ulmo::VRefPtr<ulmo::VFile>(inFile); }
	bool IsStructureWritable() const { return fStructureWritable; }
	void SetStructureWritable(bool inWritable) { fStructureWritable = inWritable; }
	bool IsDataWritable() const { return fDataWritable; }
	void SetDataWritable(bool inWritable) { fDataWritable = inWritable; }
	// True when both files lie in one folder; without both, whether the opening is remote.
	bool IsDataFileBesideStructure() const;

	// The structure's resource container (borrowed): the application object closes it.
	void SetStructureContainer(CPseudoResManager* inManager, CPseudoResDBQz* inContainer);
	CPseudoResDBQz* GetStructureContainer() const { return fContainer; }
	CPseudoResManager* GetResourceManager() const { return fResourceManager; }
	// Closes the container and the engine base now (a refused opening).
	void CloseStructure();
	// An application opened from a server: what the client/server layer keeps for it (its
	// session, cache and container), and the server's answer to the opening (null locally).
	void AdoptRemoteSession(std::unique_ptr<IRemoteStructureSession> inSession, const ulmo::VValueBag* inAnswer);
	const ulmo::VValueBag* GetServerAnswer() const { return fServerAnswer; }
	// What the client/server layer keeps for a remote application (borrowed), null locally.
	IRemoteStructureSession* GetRemoteSession() const { return fRemoteSession.get(); }
	// Sends the bag to the server as request 91, with this client's UUID as "last_user_uuid"
	// when inAddUser; the request's error (('ulmo', 3) for no bag, an invalid parameter locally).
	[[nodiscard]] ulmo::VError SendSessionBag(ulmo::VValueBag* inBag, bool inAddUser);

	// --- Settings levels
	VSettingsLevels& GetSettingsLevels() { return fSettings; }
	// The structure's settings, the structure's user settings and the data file's user
	// settings for editing (one reference): only under a design lock that holds
	// "database_settings"; null otherwise or when the level does not exist.
	ulmo::VValueBag* GetStructureSettingsForEdit(const VQzUserLock* inLock) const;
	ulmo::VValueBag* GetUserSettingsForEdit(const VQzUserLock* inLock) const;
	ulmo::VValueBag* GetDataUserSettingsForEdit(const VQzUserLock* inLock) const;
	const VSettingsLevels& GetSettingsLevels() const { return fSettings; }
	// The base's current settings become the levels' merged view (the most specific level
	// first, then its parents).
	void RefreshCurrentSettings();
	// Applies the settings to the running program, holding every level's lock throughout:
	// the areas that read them get their values (VSettingsReceivers), the database keeps
	// its own, the scheduler its priorities, the program's preferences the settings (after
	// the locks). Runs at the end of the open and on every change of a level.
	void ApplyDatabaseSettings();
	// A level changed: the current settings are merged again, then applied.
	void SettingsHaveChanged();
	bool ExecutesHostDatabaseEvent() const { return fExecuteHostDatabaseEvent; }
	void SetExecutesHostDatabaseEvent(bool inOn) { fExecuteHostDatabaseEvent = inOn; }

	// --- Table proxies in step with the engine: proxies of new tables are added, those of
	// deleted tables emptied. A proxy stays with an empty form list when the structure keeps
	// none (a read-only structure cannot make one), so no table is lost. *outChanged tells
	// whether anything changed.
	void SynchronizeTableProxies(bool inForce, bool* outChanged);
	// For table numbers 1..count, the proxy's table number, 0 for none.
	void GetTableIDs(std::vector<ulmo::sLONG>& outIDs) const;
	// Whether some table has a field.
	bool HasAnyField() const;

	// --- State of the opening
	bool IsOpenedForMaintenance() const { return fMaintenance; }
	void SetOpenedForMaintenance(bool inOn) { fMaintenance = inOn; }
	void ChangeBusyCount(bool inUp) { fBusyCount += inUp ? 1 : -1; }
	bool IsBusy() const { return fBusyCount > 0; }
	// Seconds; never below 60.
	void SetDelay(ulmo::sLONG inSeconds) { fDelay = inSeconds < 60 ? 60 : inSeconds; }
	ulmo::sLONG GetDelay() const { return fDelay; }
	bool GetStateFlag() const { return fStateFlag; }
	void SetStateFlag(bool inOn) { fStateFlag = inOn; }
	void MarkOpened();
	// The time of the end of a successful opening and the time since; false (both cleared)
	// before.
	bool GetOpeningTime(ulmo::VTime& outTime, ulmo::VDuration& outSince) const;
	const ulmo::VUUID& GetInstanceUUID() const { return fInstanceUUID; }

	// What the opening decided, a line each, for the tools that report it.
	void AddOpeningNote(const std::string& inNote) { fNotes.push_back(inNote); }
	const std::vector<std::string>& GetOpeningNotes() const { return fNotes; }

	// ISpecialFolderDatabase: the selector folder is the folder of the user's preferences of
	// the application (null before they were read, or when they have no file).
	ulmo::VFile* RetainStructureFile() const override;
	ulmo::VFile* RetainDataFile() const override;
	void GetName(ulmo::VString& outName) const override { GetName(outName, false); }
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return this; }
	ulmo::VFolder* RetainSelectorFolder() const override;

	// --- What the open sequence builds; the database keeps it until it closes
	// The resource manager of the structure's container, owned from now on.
	void AdoptResourceManager(std::unique_ptr<CPseudoResManager> inManager);
	// Takes the root's reference and makes it the database's root.
	void AdoptLanguageRoot(VDBLanguageRoot* inRoot);
	// The database's resource chain (retained); with inShared, the internal-dialog database's.
	void SetResourceChain(VResourceChain* inChain, bool inShared);
	VResourceChain* GetResourceChain() const;
	bool SharesDialogResources() const { return fSharesDialogResources; }
	// Resource ids of the triggers and table form lists of deleted tables, kept during the open.
	std::vector<ulmo::sLONG>& GetOrphanTriggers() { return fOrphanTriggers; }
	std::vector<ulmo::sLONG>& GetOrphanFormLists() { return fOrphanFormLists; }
	// The menu list of the menus area (made with the database).
	IMenuList& GetMenuList() { return *fMenuList; }
	// The client/server access rules the open applied ("+" or "-" and an address).
	void SetAccessRules(std::vector<std::string> inRules) { fAccessRules = std::move(inRules); }
	const std::vector<std::string>& GetAccessRules() const { return fAccessRules; }
	const ulmo::VString& GetWindowTitle() const { return fWindowTitle; }
	void SetWindowTitle(const ulmo::VString& inTitle) { fWindowTitle = inTitle; }

	// IComponentHost
	VQzDatabase& GetLoadingDatabase() override { return *this; }
	ulmo::sLONG CountLoadedComponents() const override { return ulmo::sLONG(fLoadedComponents.size()); }
	VQzDatabase_component* GetLoadedComponent(ulmo::sLONG inIndex) const override;
	void AdoptComponent(std::unique_ptr<VQzDatabase_component> inComponent) override;
	ulmo::VFilePath GetOwnStructureFile() const override;
	ulmo::VFilePath GetComponentsFolder(ulmo::sLONG inKind) const override;

private:
	ulmo::VString fName;
	ulmo::VRefPtr<VDatabaseStartupParameters> fParameters;
	bool fConversion;
	ulmo::VRefPtr<ulmo::VFile> fStructureFile;
	ulmo::VRefPtr<ulmo::VFile> fDataFile;
	bool fStructureWritable = false;
	bool fDataWritable = false;
	CPseudoResManager* fResourceManager = nullptr;
	CPseudoResDBQz* fContainer = nullptr;
	VSettingsLevels fSettings;
	bool fExecuteHostDatabaseEvent = false;
	bool fProxiesBuilt = false;
	bool fMaintenance = false;
	ulmo::sLONG fBusyCount = 0;
	ulmo::sLONG fDelay = 120;
	bool fStateFlag = true;
	ulmo::VTime fOpenedAt;
	bool fOpened = false;
	ulmo::VUUID fInstanceUUID;
	std::vector<std::string> fNotes;
	std::unique_ptr<CPseudoResManager> fOwnedResources;
	std::unique_ptr<IRemoteStructureSession> fRemoteSession;
	const ulmo::VValueBag* fServerAnswer = nullptr; // the remote session's
	VOwnedLanguageRoot fOwnedRoot;
	ulmo::VRefPtr<VResourceChain> fChain;
	bool fSharesDialogResources = false;
	std::vector<ulmo::sLONG> fOrphanTriggers;
	std::vector<ulmo::sLONG> fOrphanFormLists;
	std::unique_ptr<IMenuList> fMenuList;
	std::vector<std::string> fAccessRules;
	ulmo::VString fWindowTitle;
	std::vector<std::unique_ptr<VQzDatabase_component>> fLoadedComponents;
};

// The open host database's application object; null when no application database is open.
VQzDatabase_application_impl* GetDatabaseApplicationImpl();
