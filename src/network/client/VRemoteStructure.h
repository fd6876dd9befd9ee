#pragma once

// A client's opening of its server's structure: the session (connection, login, service
// connection), the database's cache folder, and the server's resources brought into the copy
// the folder keeps, which the actions the server pushes keep current.

#include "network/client/ServerLogin.h"
#include "network/client/ResourceFolderNotifications.h"
#include "network/client/ServerMessages.h"
#include "network/client/VQzNetworkManager.h"
#include "network/client/VResourceFolderNotificationManager.h"
#include "network/client/VSpecialFolderSync.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/ResourceRequests.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CPseudoResClientServer;
class CPseudoResManager;
class VQzDatabase;

// The database's cache folder, "<cache>/qz/ClientLocal/<name>_<address>", made when missing
// ("<cache>": XDG_CACHE_HOME, else ~/.cache) and emptied when asked. Every character of the
// name and address other than a letter, a digit, '-', '_' and '.' becomes '_', and a name of
// dots only is refused: the folder is always one new step below "ClientLocal". Empty on failure.
std::filesystem::path RetainClientCacheFolder(const std::string& inDatabaseName, const std::string& inServerAddress, bool inClear);

// The resource requests on a session's connection.
class VSessionResourceServer final : public IResourceServer {
public:
	// Each request takes the manager's turn when one is given.
	explicit VSessionResourceServer(VQzServerSession& inSession, VQzNetworkManager* inNetwork = nullptr)
		: fSession(inSession)
		, fNetwork(inNetwork)
	{}
	std::unique_ptr<IResourceRequest> MakeResourceRequest(int16_t inCode) override;

private:
	VQzServerSession& fSession;
	VQzNetworkManager* const fNetwork;
};

struct VRemoteStructureOptions {
	VServerLogin fLogin;
	// The name the cache folder and the copy are made for (the link's database name).
	std::string fDatabaseName;
	bool fClearCache = false;
};

class VRemoteStructure final : private IServerMessageExecutor, private IServerMessageContext, public IResourceFolderServer {
public:
	~VRemoteStructure();

	// 0 and the structure, or the failing step's error: the connection's and login's, -1 for
	// the cache folder, the resource container's, the Resources folder's synchronisation.
	// outFailedFolder, when given, names the copied folder that failed ("Plugins"), else empty.
	static int16_t Open(const VRemoteStructureOptions& inOptions, CPseudoResManager& inManager, std::unique_ptr<VRemoteStructure>& outStructure, std::string* outFailedFolder = nullptr);

	VQzServerSession& GetSession() { return *fSession; }
	const ulmo::VValueBag& GetServerAnswer() const { return fAnswer; }
	// The server's time less this machine's when the server answered the opening, in ms.
	ulmo::sLONG8 GetServerTimeDifference() const { return fServerTimeDifference; }
	const std::filesystem::path& GetCacheFolder() const { return fCacheFolder; }
	const std::filesystem::path& GetStructureFile() const { return fStructureFile; }
	CPseudoResClientServer* GetContainer() const { return fContainer; }
	// The local copy of the server's Resources folder, and what its synchronisation did.
	const std::filesystem::path& GetResourcesFolder() const { return fResourcesFolder; }
	const VFolderSyncResult& GetResourcesSync() const { return fResourcesSync; }
	// The other folders copied at the opening (GetClientSyncedFolderKinds), by kind, and the
	// local folder of each.
	const std::map<int32_t, VFolderSyncResult>& GetFolderSyncs() const { return fFolderSyncs; }
	std::filesystem::path GetLocalFolder(int32_t inKind) const;
	// The pushed actions applied so far.
	uint64_t GetAppliedActionCount() const { return fApplied.load(); }

	// Called from the owner's own task when it has nothing else to do: an administrator's
	// message received shows, then the Resources folder's manager takes its turn. 0.
	int16_t Idle();
	// The manager of the server's notices about its Resources folder, from StartListening to
	// StopListening; null outside.
	VResourceFolderNotificationManager_Remote* GetResourceFolderNotificationManager() const { return fNotifications.get(); }
	// Request 90 on the session.
	ulmo::VError SendFolderChange(const VResourceFolderChangeNotification& inChange) override;
	// The copy of the Resources folder brought up to date once (the update task's attempt).
	int16_t UpdateResourcesFolder(bool& outBusy) override;
	// The pushed bags of kinds this structure does not handle itself go to the database's
	// named signals from now on, the ones received before first, in order (until then they
	// are kept, at most kMaxEarlyBags); the database's Resources folder manager listens.
	void StartListening(VQzDatabase* inDatabase);
	// Before the database goes: nothing is dispatched on it any more and the manager goes
	// (an update in progress ends first).
	void StopListening();
	static constexpr size_t kMaxEarlyBags = 64;
	// Request 91 with the bag, "last_user_uuid" this client's UUID when inAddUser: the
	// server shuts down or restarts as the bag asks. The request's error.
	ulmo::VError SendSessionBag(ulmo::VValueBag& ioBag, bool inAddUser);
	// A file of the server's Resources folder by its path there (requests 42 and 43).
	ulmo::VError ReadResourcesFile(const std::string& inName, std::string& outBytes);
	ulmo::VError WriteResourcesFile(const std::string& inName, const std::string& inBytes);

	// The server's records as a remote database over a copy of the server's catalog in the
	// cache folder ("<name>.QzCatalog", no data file beside it), made at the first call; each
	// base context of it works in a twin of its own on the server. Null with the error.
	CDBQzDatabase* OpenEngineBase(ulmo::VError& outError);
	const std::filesystem::path& GetCatalogFile() const { return fCatalogFile; }
	// The manager of the session's requests, which every request of the application shares.
	VQzNetworkManager* GetNetworkManager() const { return fNetwork.get(); }

private:
	VRemoteStructure() = default;
	void ExecuteBox(const VServerMessageBox& inBox) override;
	// One pushed bag, by its "kind"; the kinds not handled here go to the database's signals.
	void ExecuteServerMessage(ulmo::VValueBag& ioBag) override;
	void ApplyResourceAction(const VResourceAction& inAction) override;
	// "monitor_DoOnRemote" of kind 1: the administration window closes and the server is
	// asked to go on (request 91) with the data file the bag names.
	void DoMonitorActionOnRemote(const ulmo::VValueBag& inBag);
	// With inWaitWhileBusy, asked again a while when the server is building its cache.
	int16_t SyncResourcesFolder(bool inWaitWhileBusy);
	// The folders of GetClientSyncedFolderKinds in their order, up to the first failure.
	int16_t SyncFolders();

	std::unique_ptr<VQzServerSession> fSession;
	std::unique_ptr<VSessionResourceServer> fResourceServer;
	ulmo::VValueBag fAnswer;
	CPseudoResManager* fManager = nullptr;
	CPseudoResClientServer* fContainer = nullptr;
	std::filesystem::path fCacheFolder;
	std::filesystem::path fStructureFile;
	std::filesystem::path fCatalogFile;
	std::string fDatabaseName;
	std::unique_ptr<VQzNetworkManager> fNetwork;
	ulmo::VRefPtr<CDBQzDatabase> fEngineBase;
	std::filesystem::path fResourcesFolder;
	VFolderSyncResult fResourcesSync;
	std::map<int32_t, VFolderSyncResult> fFolderSyncs;
	std::atomic<uint64_t> fApplied{ 0 };
	// One synchronisation of the Resources folder's copy at a time.
	std::mutex fSyncMutex;
	// The administrators' messages received and not shown yet: each Idle shows one.
	std::mutex fMessagesMutex;
	std::vector<ulmo::VString> fServerMessages;
	// The errors of methods the server ran for this client: method identifier and error.
	std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>> fMethodErrors;
	std::atomic<bool> fShowingMessage{ false };
	std::string fFailedFolder;
	ulmo::sLONG8 fServerTimeDifference = 0;
	// The database the bags are dispatched on (from StartListening to StopListening), and
	// the bags that came before it.
	std::mutex fDispatchMutex;
	VQzDatabase* fDatabase = nullptr;
	std::vector<ulmo::VRefPtr<ulmo::VValueBag>> fEarlyBags;
	std::unique_ptr<VResourceFolderNotificationManager_Remote> fNotifications;
};
