#pragma once

// The administration monitor: one per process, made on first use by GetMonitor and kept by a
// process-wide singleton reference. It watches one database, locally (this program opened it:
// it measures itself into its data controller) or remotely (a client connection to a server).
// Its work runs in the task that started it, the monitor task, whose loop runs
// RunMonitorStep; other tasks reach it through its signals.
//
// A local monitor updates only while some client is registered (a window, a remote
// administrator); each client's stamp is the version it last received, and the history the
// data controller keeps for them is trimmed to what every client has seen.

#include "monitor/delegates/IQzMonitorDelegate.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"
#include "platform/link/VSignal.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace ulmo {
class VStream;
class VTask;
class VTime;
class VValueBag;
}
class IMonitorLogDownloads;
class IMonitorServer;
class VQzDatabase;
class VQzServerDataController;
class VQzServerUserManager;

class VQzMonitor : public ulmo::IRefCountable {
public:
	enum EState : ulmo::sLONG { kStateOff = 1, kStateRunning = 2, kStateStopped = 3, kStateStopping = 4 };
	enum EWatch : ulmo::sLONG { kWatchBoth = -1, kWatchUsers = 1, kWatchProcesses = 2 };
	// Every so many timed updates end with a compaction (continuous updating: every 300).
	static constexpr ulmo::sLONG kDefaultCompactPeriod = 30;
	static constexpr ulmo::sLONG kContinuousCompactPeriod = 300;
	// A remote monitor whose polls fail this many times in a row (no connection, no answer)
	// stops.
	static constexpr ulmo::sLONG kMaxFailedPolls = 3;

	VQzMonitor();

	// --- Life (monitor task)
	bool Start();
	bool Stop();
	void Step();
	// Marks the monitor stopping; from outside its task, waits up to 5 s for a remote
	// monitor's poll under way.
	void RequestStop();
	// Returns once no update exchange with the server is under way, or after inMilliseconds
	// (0: no limit); at once in the monitor task or with a local delegate.
	void WaitWhileBusy(ulmo::uLONG inMilliseconds);
	ulmo::sLONG GetState() const { return fState.load(); }
	// A local gathering owed to what the clients see: the next step gathers, whatever the
	// interval.
	void RequestGathering() { ++fGatheringsOwed; }
	// A monitor set running owes a gathering: what it holds, if anything, is of before.
	void SetState(ulmo::sLONG inState)
	{
		if (fState.exchange(inState) != kStateRunning && inState == kStateRunning)
			RequestGathering();
	}
	void SetStopped() { fState.store(kStateStopped); }
	bool IsStarted() const { return fStarted; }
	bool IsMonitorTask() const;
	VQzDatabase* GetDatabase() const { return fDatabase; }
	// A database replaces the watched one only once it is completely open (null clears it); a
	// local one started on tells its maintenance to the monitor task.
	void SetDatabase(VQzDatabase* inDatabase);
	// Watches a client connection's database.
	bool IsRemote() const;
	// The paths of the watched database's open files; empty when it has none (the data path
	// also when it has no data file).
	void GetDatabaseFiles(std::string& outStructure, std::string& outData) const;
	// Null unless started.
	VQzServerDataController* GetDataController() const;
	// The users of the server this program runs (borrowed: the server outlives the monitor's
	// run), listed from the next start on.
	void SetServerUsers(VQzServerUserManager* inUsers) { fServerUsers = inUsers; }
	// The server this program runs (borrowed likewise), which the local delegate acts on.
	void SetServer(IMonitorServer* inServer) { fServer = inServer; }
	IMonitorServer* GetServer() const { return fServer; }
	// How a client's monitor brings the server's logs home (borrowed), for the remote delegate
	// made at the next start.
	void SetLogDownloads(IMonitorLogDownloads* inDownloads) { fLogDownloads = inDownloads; }
	// The delegate made at the start: local on the program that serves the database, remote
	// on a client. Null before the start.
	IQzMonitorDelegate* GetDelegate() const { return fDelegate.Get(); }
	// Replaces the delegate (the tests' own); retained.
	void SetDelegate(IQzMonitorDelegate* inDelegate);
	// Unless one was set, and only while IsAvailable: the remote delegate for a client's
	// database, else the local one.
	void CreateDelegate();

	// --- Availability: whether this process may administer the server of its database.
	// The answer once known (until the next stop), else tested now.
	bool IsAvailable();
	// Tests it for inDatabase (null: the watched database, else the current one): not while
	// the application quits, and only when administration is allowed; not known while there
	// is no database.
	void UpdateAvailability(VQzDatabase* inDatabase);
	void UpdateAvailabilityOnce(VQzDatabase* inDatabase);
	bool IsAvailabilityKnown() const { return fAvailabilityKnown.load(); }

	// --- The progress display of a running action, made when the progress value begins and
	// ended with it.
	void ConnectProgress();
	void DisconnectProgress();
	void OnProgressBegin(ulmo::sLONG inNumber, const ulmo::VString& inMessage);
	void OnProgressValue(ulmo::sLONG inNumber, ulmo::Real inFraction, const ulmo::VString& inMessage);
	void OnProgressEnd(ulmo::sLONG inNumber);
	// The display's user abort, and whether it was asked.
	void AbortProgress();
	bool IsProgressInterrupted() const;
	// The display while it runs (not retained); null otherwise.
	ulmo::VProgressIndicator* GetProgress() const { return fProgress.Get(); }

	// --- Actions (EMonitorAction). Any task may call; an action other than the log answers
	// runs in the monitor task: from another task it is posted there and answered 0 at once.
	// The result is 0 or a refusal (MonitorActions.h). inOptions and outAnswer may be null.
	ulmo::sLONG8 ExecuteAction(ulmo::sLONG inAction, ulmo::sLONG inParameter, ulmo::VValueBag* inOptions, ulmo::VValueBag* outAnswer);
	// Refuses an exclusive maintenance action while one runs or a backup runs; outResult gets
	// the refusal, or 0.
	bool CheckActionAllowed(ulmo::sLONG inAction, ulmo::sLONG8* outResult);
	void PostActionRequest(ulmo::sLONG inAction, ulmo::sLONG inParameter, ulmo::VValueBag* inOptions);

	// --- The update cycle
	void Update();
	void RequestRefresh(bool inWait);
	ulmo::uLONG8 GetUpdateCount() const { return fUpdateCount; }
	// A remote monitor asks its server and keeps the answer.
	ulmo::sLONG GetUpdateInterval();
	void SetUpdateInterval(ulmo::sLONG inMilliseconds);
	ulmo::sLONG GetPollInterval() const { return fPollInterval.load(); }
	void SetPollInterval(ulmo::sLONG inMilliseconds);
	ulmo::sLONG GetCompactPeriod() const { return fCompactPeriod.load(); }
	void SetCompactPeriod(ulmo::sLONG inCount);
	// inDuration -1: the automatic history levels.
	void SetValueHistory(ulmo::sLONG inKind, ulmo::sLONG inDuration, ulmo::sLONG inPeriod);

	// --- Clients and watch lists; the null UUID names the monitor's own client. A remote
	// monitor tells its server instead, which registers the client as its server user.
	void AddClient(const ulmo::VUUID& inClient);
	void RemoveClient(const ulmo::VUUID& inClient);
	bool IsClient(const ulmo::VUUID& inClient);
	void SetClientStamp(const ulmo::VUUID& inClient, ulmo::sLONG8 inStamp);
	ulmo::sLONG8 GetMinimumClientStamp();
	void StartWatching(const ulmo::VUUID& inClient, ulmo::sLONG inKind);
	void StopWatching(const ulmo::VUUID& inClient, ulmo::sLONG inKind);
	const ulmo::VUUID& GetClientID() const { return fClientID; }

	// The server side of the update request: reads the client's version, history bound and
	// stamp, records the stamp of inClient (when given) and writes the update packet. While a
	// local monitor runs with a gathering owed (since it started, a client came or a list
	// became watched) the answer waits for it, at most kGatheringWait.
	static constexpr ulmo::uLONG kGatheringWait = 10000;
	void AnswerUpdateRequest(ulmo::VStream& inRequest, ulmo::VStream& outReply, const ulmo::VUUID* inClient);

	ulmo::VSignalT_0& GetStartedSignal() { return fStartedSignal; }
	ulmo::VSignalT_0& GetStopSignal() { return fStopSignal; }
	ulmo::VSignalT_0& GetEndSignal() { return fEndSignal; }
	// An action, its parameter and a copy of its options, for the monitor task.
	ulmo::VSignalT_3<ulmo::sLONG, ulmo::sLONG, ulmo::VRefPtr<ulmo::VValueBag>>& GetActionRequestSignal() { return fActionRequestSignal; }
	// The full path of a maintenance log a delegate brought (23, 25).
	ulmo::VSignalT_1<ulmo::VString>& GetMaintenanceLogPathSignal() { return fMaintenanceLogPathSignal; }
	// The request logs were fetched (27).
	ulmo::VSignalT_0& GetRequestLogSignal() { return fRequestLogSignal; }

private:
	~VQzMonitor() override;

	const ulmo::VUUID& ClientOrOwn(const ulmo::VUUID& inClient) const;
	void UpdateWantedFlags();
	void AdjustUpdateInterval();
	void UpdateLocal();
	// Returns once the gatherings owed when it was called are done, once the monitor no
	// longer runs, or after inMilliseconds; at once in the monitor task or for a remote one.
	void WaitForGathering(ulmo::uLONG inMilliseconds);
	void UpdateRemote();
	// The update request (84), its packet read into the data controller.
	void RequestUpdate();
	// A monitor request service to the server; inReadAnswer reads the reply after its status
	// when the request went.
	bool SendService(ulmo::sLONG inService, std::initializer_list<ulmo::sLONG> inFields, const std::function<void(ulmo::VStream&)>& inReadAnswer = {});
	void CompactionStep();
	void OnEndRequested();
	void OnDatabaseOpened();
	void OnDatabaseClosing();
	// A maintenance tool ran on the watched database: its values are read again.
	void OnDatabaseMaintenance(VQzDatabase* inDatabase, ulmo::sLONG inCode, const ulmo::VTime& inTime);
	void DisconnectDatabaseSignal();
	void OnActionRequested(ulmo::sLONG inAction, ulmo::sLONG inParameter, ulmo::VValueBag* inOptions);
	// 22, 24 and 28, answered in the caller's task.
	ulmo::sLONG8 DescribeLatestLog(ulmo::sLONG inKind, ulmo::VValueBag* outAnswer);
	ulmo::sLONG8 ListRequestLogs(ulmo::VValueBag* outAnswer);
	void RunDelegateAction(ulmo::sLONG inAction, ulmo::sLONG inParameter, ulmo::VValueBag* inOptions);
	void ReleaseDelegate();

	ulmo::VRefPtr<VQzServerDataController> fDataController;
	std::atomic<ulmo::sLONG> fState{ kStateOff };
	bool fHasUpdated = false;
	std::atomic<ulmo::sLONG> fUpdateInterval{ 1000 };
	ulmo::uLONG fNextUpdateTime = 0;
	ulmo::uLONG fLastUpdateTime = 0;
	ulmo::uLONG fNextPollTime = 0;
	bool fAutoInterval = true;
	ulmo::uLONG8 fUpdateCount = 0;
	ulmo::sLONG fFailedPolls = 0;
	std::atomic<ulmo::sLONG> fCompactPeriod{ kDefaultCompactPeriod };
	std::atomic<ulmo::sLONG> fPollInterval{ 1000 };
	ulmo::sLONG fSavedPollInterval = 1000;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fProgress;
	bool fProgressConnected = false;
	std::atomic<bool> fAvailable{ false };
	std::atomic<bool> fAvailabilityKnown{ false };
	bool fStarted = false;
	ulmo::VRefPtr<ulmo::VTask> fMonitorTask;
	ulmo::VUUID fClientID;
	std::atomic<bool> fRefreshRequested{ false };
	std::atomic<bool> fUpdating{ false };
	// Gatherings owed and the count of those owed that the last local update covered.
	std::atomic<ulmo::uLONG8> fGatheringsOwed{ 0 };
	std::atomic<ulmo::uLONG8> fGatheringsDone{ 0 };
	std::atomic<ulmo::sLONG> fBusyCount{ 0 };
	std::atomic<bool> fLocalDelegate{ false };
	std::map<ulmo::VUUID, ulmo::sLONG8> fClients;
	std::map<ulmo::sLONG, std::vector<ulmo::VUUID>> fWatchers;
	VQzDatabase* fDatabase = nullptr;
	bool fDatabaseSignalConnected = false;
	VQzServerUserManager* fServerUsers = nullptr;
	IMonitorServer* fServer = nullptr;
	IMonitorLogDownloads* fLogDownloads = nullptr;
	ulmo::VRefPtr<IQzMonitorDelegate> fDelegate;
	// Held through an exclusive maintenance action's check and start.
	ulmo::VCriticalSection fActionLock;
	ulmo::VSignalT_0 fStartedSignal{ ulmo::VSignal::ESM_Asynchronous };
	ulmo::VSignalT_0 fStopSignal{ ulmo::VSignal::ESM_Synchronous };
	ulmo::VSignalT_0 fEndSignal{ ulmo::VSignal::ESM_Synchronous };
	ulmo::VSignalT_3<ulmo::sLONG, ulmo::sLONG, ulmo::VRefPtr<ulmo::VValueBag>> fActionRequestSignal{ ulmo::VSignal::ESM_Asynchronous };
	ulmo::VSignalT_1<ulmo::VString> fMaintenanceLogPathSignal{ ulmo::VSignal::ESM_Asynchronous };
	ulmo::VSignalT_0 fRequestLogSignal{ ulmo::VSignal::ESM_Asynchronous };
};

// The singleton, made under the monitor lock when missing (not retained for the caller).
VQzMonitor* GetMonitor();
// Without state: whether the singleton exists; with it: whether it also runs.
bool IsMonitorRunning(bool inWithState);
// The local monitor samples its value of inKind again at its next update; nothing while it is
// not started or watches a remote database.
void RequestMonitorValueRefresh(ulmo::sLONG inKind);
// Sets the database and asks for a start; nothing for a null database.
void StartMonitorForDatabase(VQzDatabase* inDatabase);
// Drops the singleton; a local database's monitor is told to end first, a remote one is
// marked stopping.
bool ReleaseMonitor();
// Drops the singleton without any stop.
void DiscardMonitor();
// The singleton's step, from the monitor task's loop.
void RunMonitorStep();
// Whether this process may administer the server of inDatabase (the host database when null):
// a client's database whose monitor exists and is available. The open-monitor command
// ("OpMo") follows it.
bool IsAdministrationAvailable(VQzDatabase* inDatabase);
// Whether the current user may administer the server of inDatabase: the current process's
// token must be a built-in user's. Without one, on a client (whose processes hold a token
// only once its user changed) the server decides, serving administrators only; elsewhere
// there must be no security to pass (no manager, or the designer without password), or
// process 1's token decides.
bool IsAdministrationAllowed(VQzDatabase* inDatabase);

// The identifiers of the monitor's objects and values: a server counts up from 1, a client
// down from -1; a program that counted up and then works on a remote database goes on below
// every number it drew.
class VMonitorIDCounter {
public:
	enum class ESide { kNone, kLocal, kRemote };
	ulmo::sLONG Next(ESide inCurrentDatabase);

private:
	ulmo::sLONG fCounter = 0;
	enum class EMode { kUndecided, kUp, kDown } fMode = EMode::kUndecided;
};

// The next identifier of the process-wide counter, for the host database's side.
ulmo::sLONG NextMonitorObjectID();
