#pragma once

// What a database does with the changes of its server's Resources folder: the manager counts
// the server's notices ("res_folder_change") and, in the owner's idle turns, has the update
// task bring the local copy up to date in a process of its own, after asking the user when
// the update mode says so; each finished update tells "res_folder_updated".

#include "forms/dialogs/IQzDialogDelegate.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"

#include <atomic>
#include <cstdint>
#include <thread>

class VQzDatabase;
class VQzDialog;
class VResourceFolderChangeNotification;

// What the manager and its task need of the client's server session (the client's remote
// structure): request 90, and one synchronisation of the Resources folder's copy.
class IResourceFolderServer {
public:
	virtual ~IResourceFolderServer() = default;
	virtual ulmo::VError SendFolderChange(const VResourceFolderChangeNotification& inChange) = 0;
	// 0, or the synchronisation's error with outBusy telling that the server is building its
	// cache.
	virtual int16_t UpdateResourcesFolder(bool& outBusy) = 0;
};

class VResourceFolderNotificationManager {
public:
	// Update modes.
	static constexpr ulmo::sLONG kUpdateNever = 0;
	static constexpr ulmo::sLONG kUpdateWithoutAsking = 1;
	static constexpr ulmo::sLONG kUpdateAsking = 2;

	explicit VResourceFolderNotificationManager(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}
	virtual ~VResourceFolderNotificationManager() = default;
	VResourceFolderNotificationManager(const VResourceFolderNotificationManager&) = delete;
	VResourceFolderNotificationManager& operator=(const VResourceFolderNotificationManager&) = delete;

	// A database that is no server's client has nothing to listen to, tell or update.
	virtual void StartListening() {}
	virtual void StopListening() {}
	virtual ulmo::VError NotifyServer(bool /*inNow*/) { return ulmo::VE_OK; }
	virtual void Idle() {}
	// -1 gives the database's setting back.
	virtual void SetUpdateMode(ulmo::sLONG inMode) { fUpdateModeOverride.store(inMode); }
	// The override, else the database's "update_resources_folder" of
	// "com.qz/server/network/client_server" (1 when absent), read at each call.
	virtual ulmo::sLONG GetUpdateMode() const;

	VQzDatabase* GetDatabase() const { return fDatabase; }

protected:
	VQzDatabase* const fDatabase;
	std::atomic<ulmo::sLONG> fUpdateModeOverride{ -1 };
};

// The update of a client's copy of its server's Resources folder, run once a start in a
// language process of its own (a thread where the program runs no processes). The server
// outlives it: its owner stops it first (Stop).
class VResourceFolderUpdateTask final : public ulmo::IRefCountable {
public:
	enum State : int32_t { kIdle = 0, kStarted = 1, kSynchronising = 2, kWaitingForServer = 3, kFinished = 4 };
	// The longest wait for a server building its cache before trying again.
	static constexpr ulmo::sLONG kServerWaitMs = 10000;
	// The pause before another attempt after a failure.
	static constexpr ulmo::sLONG kRetryWaitMs = 1000;

	VResourceFolderUpdateTask(VQzDatabase* inDatabase, IResourceFolderServer& inServer)
		: fDatabase(inDatabase)
		, fServer(inServer)
	{}
	~VResourceFolderUpdateTask() override;

	State GetState() const { return State(fState.load()); }
	// After a finished update has been taken: ready for the next start.
	void Reset();
	// State 1 and the update process started; false (state 0 again) when none could start.
	bool Start();
	// The process body: the copy synchronised until it succeeds, waiting quietly while the
	// server builds its cache, then the texts and pictures that depend on it refreshed;
	// state 4 at the end, or at once when stopped.
	void Run();
	// A task waiting for the server tries again at once.
	void WakeUp();
	// Before the server goes: a task not yet running never runs, a running one ends after
	// its attempt in progress and is waited for.
	void Stop();
	// The updates that succeeded.
	uint64_t GetUpdateCount() const { return fUpdates.load(); }

private:
	// Whether the update must end: stopped, or its process is being killed.
	bool ShouldEnd() const;

	VQzDatabase* const fDatabase;
	IResourceFolderServer& fServer;
	std::atomic<int32_t> fState{ kIdle };
	ulmo::VSyncEvent fWakeUpEvent;
	// Signalled when Run returns.
	ulmo::VSyncEvent fEndEvent;
	std::atomic<bool> fStopping{ false };
	std::atomic<uint64_t> fUpdates{ 0 };
	std::thread fThread;
};

// A client database's manager: the notices come from its server through the database's
// named signals, on whichever thread reads them; Idle runs in the owner's task.
class VResourceFolderNotificationManager_Remote final : public VResourceFolderNotificationManager, public IQzDialogDelegate {
public:
	VResourceFolderNotificationManager_Remote(VQzDatabase* inDatabase, IResourceFolderServer& inServer);
	~VResourceFolderNotificationManager_Remote() override;

	// "res_folder_change", "res_folder_updated" and "res_folder_forcesync" on the database
	// (each added when absent); the first and the last lead here.
	void StartListening() override;
	void StopListening() override;
	// Request 90 for the Resources folder: this client changed it.
	ulmo::VError NotifyServer(bool inNow) override;
	// An approved update is started, or taken once finished ("res_folder_updated"); then
	// pending changes are dropped, approved or asked about as the update mode says, or wake
	// a task waiting for the server.
	void Idle() override;

	// One more pending change when the notice is the Resources folder's.
	void OnFolderChange(ulmo::VValueBag* inBag);
	// The next Idle starts the update whatever the mode.
	void OnForceSync() { fApproved.store(true); }
	// "doconfirm" opened with this manager as its controller, unless one is open.
	void AskForUpdate();
	// "res_folder_updated" dispatched on the database for the client's own listeners.
	void NotifyFolderUpdated();

	void OnDialogClosed(VQzDialog* inDialog) override;
	void OnDialogCancelled(VQzDialog* inDialog) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;

	uint32_t GetPendingChangeCount() const { return fPendingChanges.load(); }
	bool IsApproved() const { return fApproved.load(); }
	bool IsAsking() const { return fDialog != nullptr; }
	VResourceFolderUpdateTask& GetUpdateTask() const { return *fUpdateTask; }

private:
	// The dialog still open ends as a cancel nobody hears.
	void CloseHeldDialog();

	IResourceFolderServer& fServer;
	std::atomic<bool> fApproved{ false };
	std::atomic<uint32_t> fPendingChanges{ 0 };
	VQzDialog* fDialog = nullptr;
	ulmo::VRefPtr<VResourceFolderUpdateTask> fUpdateTask;
	bool fListening = false;
};
