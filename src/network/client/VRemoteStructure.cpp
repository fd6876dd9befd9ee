/*
 * Opens a server's application on a client and keeps the local copy current. Open logs in,
 * prepares the cache folder, starts the service connection, opens the structure's container and
 * synchronises the folders, in that order, because each stage uses what the earlier ones set up.
 * Pushed messages are then acted on at once, queued for Idle, or passed to the database given to
 * StartListening; those that come before it are held back. Three mutexes split the shared state:
 * one for the database and held bags, one for queued texts, one for Resources updates.
 */
#include "network/client/VRemoteStructure.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VSettingsLevels.h"
#include "forms/dialogs/AlertDialogs.h"
#include "language/context/VClientToClientRemote.h"
#include "monitor/window/VQzMonitorDialogTask.h"
#include "network/server/VClientToClientCalls.h"
#include "network/client/NetworkLog.h"
#include "network/client/ResourceFolderNotifications.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/VQzNetworkManager.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/base/VFile.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResManager.h"
#include "resources/SpecialFolders.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <system_error>

using namespace ulmo;

namespace {

// Limits the waiting in SyncResourcesFolder: 200 pauses of 50 ms make about 10 seconds, with 201
// tries in all, besides the time the tries themselves take.
constexpr int kBusyAttempts = 200;

class VSessionResourceRequest final : public IResourceRequest {
public:
	VSessionResourceRequest(VQzConnection* inConnection, int16_t inCode, VQzNetworkManager* inNetwork)
		: fRequest(inConnection, inCode, false, false)
		, fNetwork(inNetwork)
	{}
	VStream& GetOutputStream() override { return *fRequest.GetOutputStream(); }
	int16_t Send() override
	{
		// The turn covers the sending alone: the caller fills the output stream before it and
		// reads the reply stream after it. With a null manager no turn is taken.
		StNetworkExchange turn(fNetwork);
		(void)fRequest.SendRequest();
		return fRequest.GetErrorCode();
	}
	VStream& GetReplyStream() override { return *fRequest.GetReplyStream(); }
	// Every server this connection reaches sends the store's marker with request 8.
	bool CarriesServerMarker() const override { return true; }

private:
	VQzClientRequest fRequest;
	VQzNetworkManager* const fNetwork;
};

// Turns a text into one path step by replacing each byte outside the kept set. "My Base:1" becomes
// "My_Base_1", and a character that UTF-8 writes in two bytes becomes two underscores. Slashes are
// replaced too, so the result cannot add a folder level.
std::string SafeStep(const std::string& inText)
{
	std::string step;
	for (char c : inText) {
		bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
		step += kept ? c : '_';
	}
	return step;
}

std::filesystem::path CacheRoot()
{
	// Only an absolute path is accepted from either variable, since a relative one would move the
	// cache with the working directory. When neither serves, the empty path makes
	// RetainClientCacheFolder fail.
	const char* xdg = std::getenv("XDG_CACHE_HOME");
	if (xdg && *xdg == '/')
		return std::filesystem::path(xdg);
	const char* home = std::getenv("HOME");
	if (home && *home == '/')
		return std::filesystem::path(home) / ".cache";
	return {};
}

// The remote application's side of the special folders while it opens: its structure is the
// copy in the cache folder, so the folders a client keeps lie beside that copy.
class VRemoteFolderDatabase final : public ISpecialFolderDatabase {
public:
	VRemoteFolderDatabase(const std::filesystem::path& inStructureFile, const std::string& inName)
		: fStructureFile(inStructureFile)
		, fName(inName)
	{}
	VFile* RetainStructureFile() const override { return new VFile(VString(fStructureFile.string().c_str())); }
	VFile* RetainDataFile() const override { return nullptr; }
	void GetName(VString& outName) const override { outName.FromUTF8(fName); }
	// Answers with itself, so a lookup that goes through the application's database finds the same
	// cached structure file.
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return this; }
	bool IsApplicationRemote() const override { return true; }
	bool IsInternalDialogs() const override { return false; }
	bool HasOwnResourceBundle() const override { return false; }
	VFolder* RetainOwnResourcesFolder() const override { return nullptr; }
	VFolder* RetainSelectorFolder() const override { return nullptr; }
	VQzPictureManager* GetPictureManager() const override { return nullptr; }
	VFileSystemNamespace* GetFileSystemNamespace() const override { return nullptr; }

private:
	std::filesystem::path fStructureFile;
	std::string fName;
};

} // namespace

// Gives the folder for one pair of database and server, or an empty path on failure. With "Sales"
// and "host:80" the last step is "Sales_host_80", so the same database name on another port has
// its own copy.
std::filesystem::path RetainClientCacheFolder(const std::string& inDatabaseName, const std::string& inServerAddress, bool inClear)
{
	std::filesystem::path root = CacheRoot();
	std::string step = SafeStep(inDatabaseName) + "_" + SafeStep(inServerAddress);
	if (root.empty() || inDatabaseName.empty() || step.find_first_not_of('.') == std::string::npos)
		return {};
	std::filesystem::path folder = root / "qz" / "ClientLocal" / step;
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	// symlink_status does not follow a link, so a link in the folder's place is refused even when
	// it leads to a directory. Otherwise the clearing below would empty whatever directory the
	// link names.
	if (error || !std::filesystem::is_directory(std::filesystem::symlink_status(folder)))
		return {};
	if (inClear) {
		for (const auto& entry : std::filesystem::directory_iterator(folder, error))
			std::filesystem::remove_all(entry.path(), error);
		if (error)
			return {};
	}
	return folder;
}

std::unique_ptr<IResourceRequest> VSessionResourceServer::MakeResourceRequest(int16_t inCode)
{
	if (!fSession.GetConnection())
		return nullptr;
	return std::make_unique<VSessionResourceRequest>(fSession.GetConnection(), inCode, fNetwork);
}

namespace {

constexpr const char* kServerMessageKind = "server_message";
constexpr const char* kMonitorActionKind = "monitor_DoOnRemote";
constexpr const char* kKeepAliveKind = "ulmo_wire_to_qz_client_keepalive_message";
// A bag the server acts on: a shutdown or restart (an administrator's only).
constexpr int16_t kRequestSessionBag = 91;
constexpr size_t kMaxPendingServerMessages = 64;

// "attention2" with the title ("ServerMessageTitle", else "Message from Qz Server") and the
// administrator's text; with no one to see it, on standard error.
void ShowServerMessage(const VString& inText)
{
	VString title("Message from Qz Server");
	if (VString localized; LocalizeXliffKeyC("ServerMessageTitle", localized) && !localized.IsEmpty())
		title = localized;
	// Without installed dialogs the title and text are joined into one line, because the dialog
	// that shows them apart cannot run.
	if (!StandardDialogsSlot().IsInstalled()) {
		VString line(title);
		line += VString(": ");
		line += inText;
		StandardDialogsSlot().Get().ShowAlertWithButtonTitle(line, VString());
		return;
	}
	VAlertDelegate delegate(title, inText, VString(), false);
	(void)RunInternalDialog(VString("attention2"), delegate, nullptr);
}

} // namespace

// Also runs for a structure given up part way through Open, when later members are still null;
// hence the checks before each close.
VRemoteStructure::~VRemoteStructure()
{
	// An update of the Resources folder's copy in progress ends first.
	StopListening();
	// The twins close while the connection is there.
	if (fEngineBase)
		fEngineBase->Close();
	fEngineBase = nullptr;
	// The service connection stops first: no action is applied to a container being closed.
	if (fSession)
		fSession->Close();
	if (fContainer)
		fContainer->CloseAndDelete(true);
}

int16_t VRemoteStructure::Open(const VRemoteStructureOptions& inOptions, CPseudoResManager& inManager, std::unique_ptr<VRemoteStructure>& outStructure, std::string* outFailedFolder)
{
	// The structure is built in a local pointer and handed over only at the very end. An early
	// return destroys it, which closes the session and whatever else was opened, and leaves the
	// caller with null.
	outStructure.reset();
	if (outFailedFolder)
		outFailedFolder->clear();
	std::unique_ptr<VRemoteStructure> structure(new VRemoteStructure);
	// Must be set before the service connection starts, because ApplyResourceAction drops an
	// action when there is no manager.
	structure->fManager = &inManager;
	if (int16_t error = VQzServerSession::ConnectToServerOnEitherLayer(inOptions.fLogin, structure->fSession, structure->fAnswer); error != 0)
		return error;
	structure->fNetwork = std::make_unique<VQzNetworkManager>(*structure->fSession);
	VTime serverTime;
	// Positive when the server's clock is ahead: a server at 5,000 ms against a client at 2,000 ms
	// gives 3,000. If the answer carries no time, the difference keeps its initial value.
	if (structure->fAnswer.GetTime("time", serverTime))
		structure->fServerTimeDifference = serverTime.GetMillisecondsSince1970() - VTime::Now().GetMillisecondsSince1970();
	structure->fCacheFolder = RetainClientCacheFolder(inOptions.fDatabaseName, inOptions.fLogin.fAddress, inOptions.fClearCache);
	if (structure->fCacheFolder.empty())
		return kPseudoResFailed;
	structure->fDatabaseName = inOptions.fDatabaseName;
	structure->fStructureFile = structure->fCacheFolder / (SafeStep(inOptions.fDatabaseName) + ".QzB");
	// The pushed actions flow before the copy is brought up to date: none is missed between.
	if (int16_t error = structure->fSession->CreateServiceConnection(*structure); error != 0)
		return error;
	structure->fResourceServer = std::make_unique<VSessionResourceServer>(*structure->fSession, structure->fNetwork.get());
	VString uuidText;
	VUUID databaseUUID(false);
	if (structure->fAnswer.GetString("database_uuid", uuidText))
		databaseUUID.FromString(uuidText);
	VRefPtr<VFile> file(new VFile(VString(structure->fStructureFile.string().c_str())), false);
	CPseudoResContainer* container = nullptr;
	if (int16_t error = inManager.OpenClientServerContainer(file.Get(), databaseUUID, *structure->fResourceServer, &container); error != 0)
		return error;
	structure->fContainer = dynamic_cast<CPseudoResClientServer*>(container);
	if (!structure->fContainer)
		return kPseudoResFailed;
	structure->fResourcesFolder = structure->fCacheFolder / "Resources";
	int16_t error = structure->SyncFolders();
	if (error == 0)
		error = structure->SyncResourcesFolder(true);
	if (error != 0) {
		// Only a failed folder synchronisation names a folder; after an earlier error the caller's
		// text stays empty.
		if (outFailedFolder)
			*outFailedFolder = structure->fFailedFolder;
		return error;
	}
	outStructure = std::move(structure);
	return 0;
}

CDBQzDatabase* VRemoteStructure::OpenEngineBase(VError& outError)
{
	outError = VE_OK;
	// Later calls return the base already opened. The pointer is borrowed: fEngineBase keeps the
	// reference, and the destructor closes the base. If opening yields no base, the next call
	// tries again.
	if (fEngineBase)
		return fEngineBase.Get();
	fCatalogFile = fCacheFolder / (SafeStep(fDatabaseName) + ".QzCatalog");
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* opened = nullptr;
	outError = manager->OpenRemoteDatabase(*fNetwork, fCatalogFile.string(), &opened);
	fEngineBase = VRefPtr<CDBQzDatabase>(opened, false);
	return fEngineBase.Get();
}

std::filesystem::path VRemoteStructure::GetLocalFolder(int32_t inKind) const
{
	if (inKind == kFolderKindForms)
		return fCacheFolder / "Forms";
	if (inKind == kFolderKindResources)
		return fResourcesFolder;
	// Made when missing, beside the structure's copy.
	VRemoteFolderDatabase database(fStructureFile, fDatabaseName);
	VString path;
	GetSpecialFolderPath(&database, path, inKind, true, FPS_POSIX);
	std::string text = path.ToUTF8();
	// Drops trailing slashes, so "/a/b/" becomes "/a/b", while a lone "/" is kept. An empty text
	// stays empty, which SyncFolders reports as a failure.
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	return std::filesystem::path(text);
}

int16_t VRemoteStructure::SyncFolders()
{
	for (int32_t kind : GetClientSyncedFolderKinds()) {
		std::filesystem::path local = GetLocalFolder(kind);
		if (local.empty()) {
			fFailedFolder = GetSpecialFolderName(kind);
			return kPseudoResFailed;
		}
		// The folder's place under the cache folder is repeated under "Cache": the local folder
		// "Forms" is paired with "Cache/Forms".
		std::filesystem::path relative = std::filesystem::relative(local, fCacheFolder);
		// The map entry is made before the call, so a failed kind has a result too. The first
		// failure ends the loop, and the kinds after it are not tried.
		VFolderSyncResult& result = fFolderSyncs[kind];
		if (int16_t error = SyncSpecialFolder(*fSession, kind, local.string(), (fCacheFolder / "Cache" / relative).string(), result); error != 0) {
			fFailedFolder = GetSpecialFolderName(kind);
			return error;
		}
	}
	return 0;
}

// Takes no turn itself. Open calls it directly with waiting allowed, while UpdateResourcesFolder
// wraps it in a turn and forbids waiting, so the shared connection is not held through the pauses.
int16_t VRemoteStructure::SyncResourcesFolder(bool inWaitWhileBusy)
{
	// The server may be packing its Resources folder for another client.
	std::string localCache = (fCacheFolder / "Cache" / "Resources").string();
	for (int attempt = 0;; ++attempt) {
		int16_t error = SyncSpecialFolder(*fSession, kFolderKindResources, fResourcesFolder.string(), localCache, fResourcesSync);
		if (error == 0)
			return 0;
		// Set on a busy try as well, and not cleared if a later try succeeds, so the name means
		// something only together with a returned error.
		fFailedFolder = GetSpecialFolderName(kFolderKindResources);
		if (!fResourcesSync.fBusy || !inWaitWhileBusy || attempt >= kBusyAttempts)
			return error;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
}

VError VRemoteStructure::SendFolderChange(const VResourceFolderChangeNotification& inChange)
{
	StNetworkExchange turn(fNetwork.get());
	return inChange.Send(*fSession);
}

int16_t VRemoteStructure::UpdateResourcesFolder(bool& outBusy)
{
	// Taken before the turn and kept until outBusy is worked out, because fResourcesSync is shared
	// and another update would overwrite its busy flag. outBusy tells the caller that the server
	// was occupied, as opposed to a real failure.
	std::lock_guard<std::mutex> lock(fSyncMutex);
	int16_t error = 0;
	{
		StNetworkExchange turn(fNetwork.get());
		error = SyncResourcesFolder(false);
	}
	outBusy = error != 0 && fResourcesSync.fBusy;
	return error;
}

int16_t VRemoteStructure::Idle()
{
	// One message shows at a time, whichever process's idle comes first.
	if (!fShowingMessage.exchange(true)) {
		VString text;
		bool shown = false;
		{
			std::lock_guard<std::mutex> lock(fMessagesMutex);
			if (!fServerMessages.empty()) {
				// The text is taken out under the lock and shown after it is released, so
				// ExecuteServerMessage can go on queuing while the dialog waits for its user.
				text = fServerMessages.front();
				fServerMessages.erase(fServerMessages.begin());
				shown = true;
			}
		}
		if (shown)
			ShowServerMessage(text);
		fShowingMessage.store(false);
	}
	if (fNotifications)
		fNotifications->Idle();
	return 0;
}

void VRemoteStructure::StartListening(VQzDatabase* inDatabase)
{
	std::lock_guard<std::mutex> lock(fDispatchMutex);
	// A second call while already listening changes nothing; StopListening must come first.
	if (!inDatabase || fDatabase)
		return;
	fNotifications = std::make_unique<VResourceFolderNotificationManager_Remote>(inDatabase, *this);
	fNotifications->StartListening();
	fDatabase = inDatabase;
	// Held bags are dispatched in order of arrival with the lock still held, so a bag arriving now
	// waits in ExecuteServerMessage and cannot overtake them.
	for (VRefPtr<VValueBag>& bag : fEarlyBags)
		fDatabase->DispatchNotificationBag(bag.Get());
	fEarlyBags.clear();
}

void VRemoteStructure::StopListening()
{
	std::unique_lock<std::mutex> lock(fDispatchMutex);
	if (!fDatabase)
		return;
	// From here new bags go to fEarlyBags, up to its limit, and no longer to the database.
	fDatabase = nullptr;
	// Outside the lock: an update ending may dispatch its notice.
	std::unique_ptr<VResourceFolderNotificationManager_Remote> notifications = std::move(fNotifications);
	// The explicit unlock matters: locals are destroyed in reverse order, so without it the
	// notifications would be destroyed while the lock was still held.
	lock.unlock();
	notifications.reset();
}

VError VRemoteStructure::SendSessionBag(VValueBag& ioBag, bool inAddUser)
{
	if (!fSession || !fSession->GetConnection())
		return VE_INVALID_PARAMETER;
	// Writes into the caller's own bag, which keeps the added value after the call.
	if (inAddUser) {
		VString client;
		fSession->GetClientUUID().GetString(client);
		ioBag.SetString("last_user_uuid", client);
	}
	// Declared before the request, so the turn outlasts it: the request is made, filled, sent and
	// destroyed within one turn.
	StNetworkExchange turn(fNetwork.get());
	std::unique_ptr<VQzClientRequest> request = fSession->MakeRequest(kRequestSessionBag);
	if (VError error = ioBag.WriteToStream(request->GetOutputStream()); error != VE_OK)
		return error;
	return request->SendRequest();
}

VError VRemoteStructure::ReadResourcesFile(const std::string& inName, std::string& outBytes)
{
	// One turn spans the whole read, because ReadRemoteFile works on the session directly and
	// takes no part in the manager's turns here.
	StNetworkExchange turn(fNetwork.get());
	return ReadRemoteFile(*fSession, kFolderKindResources, inName, outBytes);
}

VError VRemoteStructure::WriteResourcesFile(const std::string& inName, const std::string& inBytes)
{
	StNetworkExchange turn(fNetwork.get());
	return WriteRemoteFile(*fSession, kFolderKindResources, inName, inBytes);
}

void VRemoteStructure::ExecuteBox(const VServerMessageBox& inBox)
{
	inBox.ExecuteMessages(*this);
}

void VRemoteStructure::ApplyResourceAction(const VResourceAction& inAction)
{
	// Counts only the actions that were really applied; one that is refused, or comes without a
	// manager, leaves the counter alone.
	if (fManager && ApplyPushedResourceAction(*fManager, inAction))
		fApplied.fetch_add(1);
}

void VRemoteStructure::ExecuteServerMessage(VValueBag& ioBag)
{
	// The kind picks one branch, and only kinds not named here reach the database. The empty
	// keep-alive branch is needed: without it those messages would be dispatched, or would fill
	// the places for early bags.
	const VString kind = ioBag.GetStringOrDefault("kind", VString());
	if (kind == VString(kClientCallPendingKind)) {
		VClientToClientRemote::Get().NotifyMethodToExecute();
	} else if (kind == VString(kMonitorActionKind)) {
		// Other values of monitor_MessageKind are ignored here and are not passed on to the
		// database either.
		if (ioBag.GetLongOrDefault("monitor_MessageKind", 0) == 1)
			DoMonitorActionOnRemote(ioBag);
	} else if (kind == VString("method_execution_error")) {
		// A desktop notification, which needs no window of the owner's.
		ShowMethodExecutionError(ioBag.GetLongOrDefault("method_id", 0), ioBag.GetLongOrDefault("error_code", 0));
	} else if (kind == VString(kServerMessageKind)) {
		// An administrator's text, shown in the owner's task, never on this one.
		std::lock_guard<std::mutex> lock(fMessagesMutex);
		// While 64 texts wait to be shown, a further one is dropped, which bounds the queue when
		// nobody calls Idle.
		if (fServerMessages.size() < kMaxPendingServerMessages)
			fServerMessages.push_back(ioBag.GetStringOrDefault("message", VString()));
	} else if (kind == VString(kKeepAliveKind)) {
	} else {
		// "server_shutdown", "res_folder_change" and any other: to whoever registered for it.
		std::lock_guard<std::mutex> lock(fDispatchMutex);
		// Before StartListening the bag is kept for later, and once kMaxEarlyBags are held,
		// further ones are dropped.
		if (fDatabase)
			fDatabase->DispatchNotificationBag(&ioBag);
		else if (fEarlyBags.size() < kMaxEarlyBags)
			fEarlyBags.emplace_back(&ioBag);
	}
}

void VRemoteStructure::DoMonitorActionOnRemote(const VValueBag& inBag)
{
	VQzDatabase_application_impl* application = nullptr;
	{
		std::lock_guard<std::mutex> lock(fDispatchMutex);
		// Null both when no database is listening and when it is of another type; either way the
		// action is skipped. The lock ends here, so closing the window and sending do not hold up
		// the dispatch of other bags.
		application = dynamic_cast<VQzDatabase_application_impl*>(fDatabase);
	}
	if (!application)
		return;
	// The answer is a new bag that takes over the data file path alone, and only when there is
	// one; the other values received are not sent back.
	VRefPtr<VValueBag> request(new VValueBag, false);
	VString path;
	if (inBag.GetString("new_data_file_path", path))
		request->SetString("new_data_file_path", path);
	CloseAdministrationWindow(true);
	// There is no caller to give the error to, so a failed send is just logged; the window has
	// already been closed by then.
	if (VError error = application->SendSessionBag(request.Get(), true); error != VE_OK)
		LogNetworkEvent(5, "Qz client, the administrator's request to go on after the remote action failed", error);
}
