/*
 * Runs the administration monitor: its shared instance, update cycle, clients and actions.
 * RunMonitorStep drives it: Step executes posted messages, starts the monitor in the calling task,
 * updates it while the state is running and stops it when asked. A local monitor gathers values
 * and compacts them with the lowest client stamp as bound; a remote one polls its server and
 * forwards settings as service requests. Actions pass through ExecuteAction, which checks them and
 * posts them to the monitor task when called elsewhere. MonitorLock guards the instance, clients
 * and watch lists; the stop and end signals are triggered outside it.
 */
#include "monitor/model/VQzMonitor.h"

#include "backup/run/VBackupModule.h"
#include "database/application/ApplicationEvents.h"
#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/ApplicationDatabaseSignals.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VServiceInfoControllers.h"
#include "monitor/data/VValueController.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/delegates/VQzMonitorLocalDelegate.h"
#include "monitor/delegates/VQzMonitorRemoteDelegate.h"
#include "database/opening/MaintenanceLogNames.h"
#include "monitor/model/MonitorActions.h"
#include "monitor/model/MonitorRequests.h"
#include "network/requestlog/VRequestLogger.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VSecurityToken.h"
#include "security/VSecurityManager.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <filesystem>

using namespace ulmo;

namespace {

// The section must let the same task lock it again: StartMonitorForDatabase calls GetMonitor while
// holding it, and RemoveClient calls StopWatching. It is allocated once and never deleted, so it
// can still be locked while static objects are being destroyed at exit.
VCriticalSection& MonitorLock()
{
	static auto* sLock = new VCriticalSection;
	return *sLock;
}

using Lock = StLocker<VCriticalSection>;

VQzMonitor* sMonitor = nullptr; // holds one reference

// Whether a tick count has passed inDue, across the count's wrap.
bool IsReached(uLONG inDue)
{
	// The unsigned difference is read as signed, which holds while the two are less than 2^31 ms
	// apart. With a due time of 4294967290 and a count that has wrapped to 4, the difference is 10
	// and the time is reached; with the two exchanged it is -10 and it is not.
	return sLONG(VSystem::GetTickCount() - inDue) >= 0;
}

} // namespace

VQzMonitor::VQzMonitor() = default;

VQzMonitor::~VQzMonitor()
{
	DisconnectDatabaseSignal();
	fEndSignal.Disconnect(this);
	fActionRequestSignal.Disconnect(this);
	GetDatabaseOpenedSignal().Disconnect(this);
	GetDatabaseClosingSignal().Disconnect(this);
	DisconnectProgress();
	// A monitor that goes still started breaks its data's links as a stop does, or they
	// keep each other alive.
	if (fDataController)
		fDataController->Reset();
}

bool VQzMonitor::IsRemote() const
{
	return fDatabase && !fDatabase->IsLocal();
}

void VQzMonitor::GetDatabaseFiles(std::string& outStructure, std::string& outData) const
{
	outStructure.clear();
	outData.clear();
	CDBQzDatabase* engine = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
	if (!engine || !engine->IsOpen())
		return;
	outStructure = engine->GetStructurePath();
	if (engine->HasDataFile())
		outData = engine->GetDataPath();
}

bool VQzMonitor::IsMonitorTask() const
{
	return fMonitorTask && fMonitorTask.Get() == VTask::GetCurrent();
}

VQzServerDataController* VQzMonitor::GetDataController() const
{
	// Hides the controller until Start has set fStarted and again once Stop has cleared it, even
	// while fDataController itself still exists.
	return fStarted ? fDataController.Get() : nullptr;
}

// --- Life

bool VQzMonitor::Start()
{
	// Runs in the task that is to be the monitor task, since it records the current one and
	// connects the signals to it. A second call finds fStarted set and changes nothing.
	Lock lock(MonitorLock());
	if (fStarted)
		return true;
	fHasUpdated = false;
	RequestGathering();
	fClientID = VUUID::Generate();
	fMonitorTask = VRefPtr<VTask>(VTask::GetCurrent());
	fDataController = VRefPtr<VQzServerDataController>(new VQzServerDataController, false);
	(void)fDataController->Init(IsRemote(), fServerUsers);
	// Must come before UpdateWantedFlags: GetDataController returns null until this is set, and
	// watch lists filled before the start would not reach the controller.
	fStarted = true;
	fProgress = nullptr;
	UpdateWantedFlags();
	VTask* task = fMonitorTask.Get();
	// With a database at hand, UpdateAvailability also connects its maintenance signal when it is
	// local, which needs the monitor task set above. Without one, the rights and the delegate wait
	// for OnDatabaseOpened.
	if (fDatabase) {
		GetDatabaseClosingSignal().Connect(this, task, [this](const VRefPtr<VValueBag>&, const VRefPtr<VDatabaseStartupParameters>&, bool*) { OnDatabaseClosing(); });
		UpdateAvailability(nullptr);
		CreateDelegate();
	} else {
		GetDatabaseOpenedSignal().Connect(this, task, [this] { OnDatabaseOpened(); });
	}
	if (fDatabase && !IsRemote())
		fEndSignal.Connect(this, task, [this] { OnEndRequested(); });
	fActionRequestSignal.Connect(this, fMonitorTask.Get(), [this](sLONG inAction, sLONG inParameter, const VRefPtr<VValueBag>& inOptions) {
		OnActionRequested(inAction, inParameter, inOptions.Get());
	});
	return true;
}

void VQzMonitor::SetDelegate(IQzMonitorDelegate* inDelegate)
{
	VRefPtr<IQzMonitorDelegate> previous = fDelegate;
	fDelegate = VRefPtr<IQzMonitorDelegate>(inDelegate);
	if (previous && previous != fDelegate)
		previous->SetMonitor(nullptr);
}

void VQzMonitor::CreateDelegate()
{
	// Step calls this on its update passes, so a delegate that could not be made while
	// administration was not available is made once it is. An existing one, also one given through
	// SetDelegate, is kept.
	if (fDelegate || !IsAvailable())
		return;
	// A remote database's actions go to its server as monitor requests.
	if (IsRemote()) {
		fDelegate = VRefPtr<IQzMonitorDelegate>(new VQzMonitorRemoteDelegate(this, fLogDownloads), false);
		if (fPollInterval.load() == 0)
			fPollInterval = 1000;
		fSavedPollInterval = fPollInterval.load();
		fLocalDelegate = false;
	} else {
		fDelegate = VRefPtr<IQzMonitorDelegate>(new VQzMonitorLocalDelegate(this), false);
		fLocalDelegate = true;
	}
}

void VQzMonitor::ReleaseDelegate()
{
	// The delegate holds the monitor: the cycle is cut here.
	if (VRefPtr<IQzMonitorDelegate> delegate = std::exchange(fDelegate, VRefPtr<IQzMonitorDelegate>()))
		delegate->SetMonitor(nullptr);
}

void VQzMonitor::OnDatabaseOpened()
{
	// One connection whatever the number of openings told.
	GetDatabaseClosingSignal().Disconnect(this);
	GetDatabaseClosingSignal().Connect(this, fMonitorTask.Get(), [this](const VRefPtr<VValueBag>&, const VRefPtr<VDatabaseStartupParameters>&, bool*) { OnDatabaseClosing(); });
	// The order matters: UpdateAvailability sets fDatabase, which CreateDelegate needs to choose
	// between the remote and the local delegate.
	UpdateAvailability(nullptr);
	CreateDelegate();
}

void VQzMonitor::OnDatabaseClosing()
{
	(void)ReleaseMonitor();
}

void VQzMonitor::SetDatabase(VQzDatabase* inDatabase)
{
	// Disconnected first, while fDatabase still names the database the signal belongs to. The
	// connection is then made anew even when the database did not change, so a call before Start,
	// when no monitor task exists, is made good by the one Start causes.
	DisconnectDatabaseSignal();
	// A database whose open state is not 0 is passed over, and the previous one stays.
	if (inDatabase != fDatabase) {
		if (!inDatabase)
			fDatabase = nullptr;
		else if (inDatabase->GetOpenState() == 0)
			fDatabase = inDatabase;
	}
	if (fDatabase && fDatabase->IsLocal() && fMonitorTask) {
		fDatabase->GetMaintenanceSignal().Connect(this, fMonitorTask.Get(), [this](VQzDatabase* inDatabase, sLONG inCode, const VTime& inTime) {
			OnDatabaseMaintenance(inDatabase, inCode, inTime);
		});
		fDatabaseSignalConnected = true;
	}
}

void VQzMonitor::DisconnectDatabaseSignal()
{
	if (fDatabaseSignalConnected && fDatabase)
		fDatabase->GetMaintenanceSignal().Disconnect(this);
	fDatabaseSignalConnected = false;
}

void VQzMonitor::OnDatabaseMaintenance(VQzDatabase* inDatabase, sLONG, const VTime&)
{
	if (inDatabase != fDatabase || !fDataController)
		return;
	fDataController->RequestValuesRefresh({ VValueController_MaintenanceInfoProxy::kKindLastVerification, VValueController_MaintenanceInfoProxy::kKindLastVerificationStatus });
}

// --- Availability

bool IsAdministrationAllowed(VQzDatabase* inDatabase)
{
	// Answers from the first source that can tell. A current process with a security token settles
	// it, whatever the database; otherwise a remote database's server is asked, and a local one is
	// judged by its first user's password and then by the token of process 1.
	if (VQzTask* process = GetCurrentProcessContext()) {
		VRefPtr<VSecurityToken> token(process->GetSecurityToken(), false);
		if (token)
			return token->IsBuiltInUser();
	}
	if (inDatabase && !inDatabase->IsLocal()) {
		// The settings services answer an administrator with status 0 and anyone else -9991.
		VRefPtr<VQzRequest> request(MakeServerRequest(GetRuntimeLanguage().GetCurrentDatabaseContext(), 85), false);
		if (!request)
			return false;
		// Asks for the update interval, a service that changes nothing, just to read the status;
		// the interval itself stays unread. The fields are service, argument and 0 for no bag.
		VStream& out = *request->GetOutputStream();
		out.PutLong(kMonitorServiceGetUpdateInterval);
		out.PutLong(2147483647);
		out.PutLong(0);
		request->Send();
		if (request->GetErrorCode() != 0)
			return false;
		VStream& reply = *request->GetReplyStream();
		const sLONG8 status = reply.GetLong8();
		return reply.GetLastError() == VE_OK && status == 0;
	}
	VSecurityManager* manager = inDatabase ? inDatabase->GetSecurityManager() : nullptr;
	if (!inDatabase || !manager || manager->IsFirstUserPasswordEmpty())
		return true;
	VRefPtr<VQzTask> application(FindProcessByNumber(1), false);
	VRefPtr<VSecurityToken> token(application ? application->GetSecurityToken() : nullptr, false);
	return token && token->IsBuiltInUser();
}

bool VQzMonitor::IsAvailable()
{
	if (!fAvailabilityKnown.load())
		UpdateAvailability(nullptr);
	return fAvailable.load();
}

void VQzMonitor::UpdateAvailability(VQzDatabase* inDatabase)
{
	fAvailable = false;
	// Preference goes to the database passed, then to the one already set, then to the host
	// database. SetDatabase may still keep the old one, hence the test of fDatabase below rather
	// than of this.
	VQzDatabase* database = inDatabase ? inDatabase : fDatabase ? fDatabase : VQzDatabase::GetHostDatabase();
	SetDatabase(database);
	// Returns before fAvailabilityKnown is set, so IsAvailable looks again at its next call
	// instead of keeping a false found without a database.
	if (!fDatabase)
		return;
	// The operator of the program that serves the database administers it; its remote
	// administrators are checked at each request.
	const bool served = fServer && !IsRemote();
	// During a quit IsAdministrationAllowed is not reached, so no request goes to a remote server
	// and the answer stays false.
	if (!ApplicationEventsSlot().Get().IsApplicationQuitting() && (served || IsAdministrationAllowed(fDatabase)))
		fAvailable = true;
	fAvailabilityKnown = true;
}

void VQzMonitor::UpdateAvailabilityOnce(VQzDatabase* inDatabase)
{
	if (!fAvailabilityKnown.load())
		UpdateAvailability(inDatabase);
}

// --- The progress display

void VQzMonitor::ConnectProgress()
{
	// Called for every action a delegate is given. The flag keeps a single connection when an
	// earlier action showed no progress and so never reached OnProgressEnd.
	VRefPtr<VValueController_ProgressIndicator> value(fDataController ? fDataController->GetProgressIndicator() : nullptr, false);
	if (!value || !fMonitorTask || fProgressConnected)
		return;
	VTask* task = fMonitorTask.Get();
	value->GetStartedSignal().Connect(this, task, [this](sLONG inNumber, const VString& inMessage) { OnProgressBegin(inNumber, inMessage); });
	value->GetProgressSignal().Connect(this, task, [this](sLONG inNumber, Real inFraction, const VString& inMessage) { OnProgressValue(inNumber, inFraction, inMessage); });
	value->GetEndedSignal().Connect(this, task, [this](sLONG inNumber) { OnProgressEnd(inNumber); });
	fProgressConnected = true;
}

void VQzMonitor::DisconnectProgress()
{
	// While the monitor has a task, only that task disconnects; elsewhere the call returns with
	// the flag still set. Stop therefore calls this before it clears fMonitorTask and drops the
	// controller that holds the value.
	if (!fProgressConnected || (fMonitorTask && !IsMonitorTask()))
		return;
	if (VRefPtr<VValueController_ProgressIndicator> value(fDataController ? fDataController->GetProgressIndicator() : nullptr, false); value) {
		value->GetStartedSignal().Disconnect(this);
		value->GetProgressSignal().Disconnect(this);
		value->GetEndedSignal().Disconnect(this);
	}
	fProgressConnected = false;
}

void VQzMonitor::OnProgressBegin(sLONG, const VString& inMessage)
{
	VRefPtr<IQzMonitorDelegate> delegate = fDelegate;
	if (fProgress || !delegate)
		return;
	sLONG running = 0;
	(void)delegate->GetRunningAction(&running);
	sLONG options = 16;
	if (running == kActionVerifyRecords || running == kActionVerifyApplication) {
		// A local verification shows its own progress.
		if (!delegate->IsRemote())
			return;
		options = 20;
	} else if (running == kActionBackupRecords) {
		options = delegate->IsRemote() ? 16 : 272;
	}
	fProgress = VRefPtr<VProgressIndicator>(new VQzProgressIndicator(VString(), VString(), kProgressThermometers, options), false);
	fProgress->BeginSession(-1, inMessage);
	// A remote monitor polls faster while the display runs.
	fSavedPollInterval = fPollInterval.load();
	fPollInterval = 300;
}

void VQzMonitor::OnProgressValue(sLONG, Real inFraction, const VString& inMessage)
{
	if (!fProgress)
		return;
	VProgressSessionInfo info;
	const VProgressIndicatorInfo* level = fProgress->GetProgressInfo(info) ? info.GetInfo(info.GetInfoCount() - 1) : nullptr;
	// The last level's maximum is made 100 if it is not yet, and the fraction is scaled to it and
	// cut to a whole number: 0.256 gives 25.
	if (level && level->fMax != 100)
		fProgress->SetMaxValue(100);
	(void)fProgress->SetMessageAndValue(inMessage, sLONG8(inFraction * 100));
}

void VQzMonitor::OnProgressEnd(sLONG)
{
	// Disconnects even without a display, as after a local verification, for which OnProgressBegin
	// returned before making one. The next action connects again.
	DisconnectProgress();
	if (!fProgress)
		return;
	const sLONG restored = fSavedPollInterval < 0 ? 1000 : fSavedPollInterval;
	fPollInterval = restored;
	fSavedPollInterval = restored;
	fProgress->EndSession();
	fProgress = nullptr;
}

void VQzMonitor::AbortProgress()
{
	if (VRefPtr<VProgressIndicator> progress = fProgress)
		progress->UserAbort();
}

bool VQzMonitor::IsProgressInterrupted() const
{
	VRefPtr<VProgressIndicator> progress = fProgress;
	return progress && progress->IsInterrupted();
}

void VQzMonitor::OnEndRequested()
{
	// Released by the singleton meanwhile: kept alive until the stop is over.
	VRefPtr<VQzMonitor> keep(this);
	// Moves the state to stopping, which the Step that follows turns into Stop, so the monitor is
	// stopped before this handler returns.
	RequestStop();
	Step();
}

bool VQzMonitor::Stop()
{
	if (!IsMonitorTask())
		return false;
	// Told outside the lock: a window closing on it may ask the monitor for something.
	fStopSignal.Trigger();
	Lock lock(MonitorLock());
	fStarted = false;
	DisconnectProgress();
	fMonitorTask = nullptr;
	if (fProgress) {
		fProgress->EndSession();
		fProgress = nullptr;
	}
	if (fDataController) {
		fDataController->Reset();
		fDataController = nullptr;
	}
	fClients.clear();
	fEndSignal.Disconnect(this);
	fActionRequestSignal.Disconnect(this);
	GetDatabaseOpenedSignal().Disconnect(this);
	GetDatabaseClosingSignal().Disconnect(this);
	// Drops the delegate's reference to the monitor. The ones OnEndRequested and RunMonitorStep
	// hold during their calls matter here: without them the object could go while Stop is still
	// running.
	ReleaseDelegate();
	DisconnectDatabaseSignal();
	fAvailable = false;
	fAvailabilityKnown = false;
	SetDatabase(nullptr);
	fServerUsers = nullptr;
	return true;
}

void VQzMonitor::RequestStop()
{
	// The exchange lets only the first request wait; one that finds the state already stopping
	// returns at once.
	if (fState.exchange(kStateStopping) != kStateStopping)
		WaitWhileBusy(5000);
}

void VQzMonitor::WaitWhileBusy(uLONG inMilliseconds)
{
	// The monitor task must not wait here: RequestUpdate calls RequestStop while its own StBusy is
	// counted, and would sit out the full 5000 ms for itself. A limit of 0 waits without a
	// deadline.
	if (fLocalDelegate.load() || IsMonitorTask())
		return;
	const uLONG deadline = VSystem::GetTickCount() + inMilliseconds;
	while (fBusyCount.load() > 0 && (inMilliseconds == 0 || !IsReached(deadline)))
		VTask::Sleep(17);
}

void VQzMonitor::Step()
{
	// The actions and the tools' ends posted to the monitor task.
	if (IsMonitorTask())
		(void)VTask::GetCurrent()->ExecuteMessages();
	// Running starts the monitor at one step and updates it from the next on; stopping ends in
	// off. Stopped is a pause: no update is made, but the controller and the connections stay, so
	// a later AddClient resumes from there.
	switch (fState.load()) {
	case kStateRunning:
		if (!fStarted) {
			fStarted = Start();
			if (fStarted)
				fStartedSignal.Trigger();
			// A remote monitor polls while it is asked to run; a local one while it has clients.
			Lock lock(MonitorLock());
			// The start may have been asked without clients, as StartMonitorForDatabase does; a
			// local monitor then goes straight to the pause until AddClient.
			if (!IsRemote())
				fState.store(fClients.empty() ? kStateStopped : kStateRunning);
		} else if (IsMonitorTask()) {
			UpdateAvailabilityOnce(nullptr);
			CreateDelegate();
			Update();
		}
		break;
	case kStateStopping:
		(void)Stop();
		fState.store(kStateOff);
		break;
	default:
		break;
	}
}

// --- The update cycle

void VQzMonitor::Update()
{
	if (!fStarted || !fDataController)
		return;
	// Set before the update takes fRefreshRequested, so that RequestRefresh, which waits for both
	// to be false, cannot mistake a refresh under way for one that is done.
	fUpdating = true;
	if (IsRemote())
		UpdateRemote();
	else
		UpdateLocal();
	fUpdating = false;
}

void VQzMonitor::UpdateRemote()
{
	// The user stopped the display: the server's operation is asked to stop.
	if (IsProgressInterrupted()) {
		if (auto* remote = dynamic_cast<VQzMonitorRemoteDelegate*>(fDelegate.Get()))
			remote->SendAbortProgress();
	}
	if (fRefreshRequested.exchange(false))
		fHasUpdated = false;
	// An interval of 0 or less ends regular polling: after the first exchange, another comes only
	// on a refresh request.
	if (fHasUpdated && (fPollInterval.load() <= 0 || !IsReached(fNextPollTime)))
		return;
	RequestUpdate();
	fNextPollTime = VSystem::GetTickCount() + uLONG(std::max<sLONG>(0, fPollInterval.load()));
	fHasUpdated = true;
	// The maximum keeps the divisor from being 0. With a period of 10, the counts 10, 20 and 30
	// compact.
	if (++fUpdateCount % uLONG8(std::max<sLONG>(1, fCompactPeriod.load())) == 0)
		fDataController->Compact();
}

namespace {

constexpr int32_t kMonitorUpdateRequestCode = 84;
constexpr int32_t kMonitorRequestCode = 85;
// The argument of the settings services.
constexpr sLONG kSettingsRequestTag = 2147483647;

VQzRequest* MakeMonitorRequest(int32_t inCode)
{
	return MakeServerRequest(GetRuntimeLanguage().GetCurrentDatabaseContext(), inCode);
}

} // namespace

void VQzMonitor::RequestUpdate()
{
	// A stop asked from another task waits for the exchange.
	struct StBusy {
		std::atomic<sLONG>& fCount;
		explicit StBusy(std::atomic<sLONG>& ioCount) : fCount(ioCount) { ++fCount; }
		~StBusy() { --fCount; }
	} busy(fBusyCount);
	VRefPtr<VQzRequest> request(MakeMonitorRequest(kMonitorUpdateRequestCode), false);
	if (request) {
		VStream& out = *request->GetOutputStream();
		// The version tells the server what this client has applied; AnswerUpdateRequest stores it
		// as the client's stamp and writes the update from it.
		const sLONG8 version = fDataController->GetVersion();
		out.PutLong8(version);
		out.PutLong(sLONG(fDataController->GetLastChangeElapsed()));
		out.PutLong8(version);
		request->Send();
	}
	// A packet that cannot be read keeps what was applied; the next poll asks again.
	if (request && request->GetErrorCode() == 0) {
		// Failures must follow one another to count: one exchange that works starts the count
		// again at 0.
		fFailedPolls = 0;
		(void)fDataController->ReadUpdate(request->GetReplyStream());
	} else if (++fFailedPolls >= kMaxFailedPolls) {
		// The server is gone: the monitor stops, and its windows close on the stop.
		RequestStop();
	}
}

bool VQzMonitor::SendService(sLONG inService, std::initializer_list<sLONG> inFields, const std::function<void(VStream&)>& inReadAnswer)
{
	VRefPtr<VQzRequest> request(MakeMonitorRequest(kMonitorRequestCode), false);
	if (!request)
		return false;
	VStream& out = *request->GetOutputStream();
	out.PutLong(inService);
	// Services 18 to 21 carry the settings tag as argument, the lower ones 0. HandleMonitorRequest
	// reads these three longs for every code, then the service's own fields, so the added fields
	// must keep its order.
	out.PutLong(inService >= kMonitorServiceGetUpdateInterval ? kSettingsRequestTag : 0);
	out.PutLong(0);
	for (sLONG field : inFields)
		out.PutLong(field);
	request->Send();
	if (request->GetErrorCode() != 0)
		return false;
	if (inReadAnswer)
		inReadAnswer(*request->GetReplyStream());
	// True tells that the exchange worked, not that the server agreed; the status is left to
	// inReadAnswer.
	return true;
}

sLONG VQzMonitor::GetUpdateInterval()
{
	// A remote monitor asks the server each time and keeps the last good answer, so a failed or
	// refused request returns the interval known before.
	if (IsRemote()) {
		(void)SendService(kMonitorServiceGetUpdateInterval, {}, [this](VStream& ioReply) {
			sLONG8 status = ioReply.GetLong8();
			sLONG interval = ioReply.GetLong();
			if (ioReply.GetLastError() == VE_OK && status == 0)
				fUpdateInterval = interval;
		});
	}
	return fUpdateInterval.load();
}

void VQzMonitor::UpdateLocal()
{
	// Read before gathering: one owed while it runs is left for the next update.
	const uLONG8 owed = fGatheringsOwed.load();
	if (fRefreshRequested.exchange(false)) {
		fDataController->RequestAllValuesRefresh();
		fNextUpdateTime = 0;
		fHasUpdated = false;
	}
	if (fUpdateInterval.load() == 0) {
		fDataController->Update();
		// Published after the values are gathered, since WaitForGathering lets its callers go on
		// as soon as this reaches the number they read.
		fGatheringsDone = owed;
		if (++fUpdateCount % kContinuousCompactPeriod == 0)
			CompactionStep();
		return;
	}
	// The interval in force decides, also when it changed since the last update: a long one
	// set and then a short one does not wait out the long one.
	fNextUpdateTime = fLastUpdateTime + uLONG(fUpdateInterval.load());
	// Skipped only when all three hold: something was gathered before, the interval has not passed
	// and no gathering is owed. With a last update at 10000 and the interval cut from 5000 to
	// 1000, the due time moves from 15000 to 11000.
	if (fHasUpdated && !IsReached(fNextUpdateTime) && fGatheringsDone.load() >= owed)
		return;
	fDataController->Update();
	fGatheringsDone = owed;
	AdjustUpdateInterval();
	fLastUpdateTime = VSystem::GetTickCount();
	fNextUpdateTime = fLastUpdateTime + uLONG(fUpdateInterval.load());
	fHasUpdated = true;
	if (++fUpdateCount % uLONG8(std::max<sLONG>(1, fCompactPeriod.load())) == 0)
		CompactionStep();
}

void VQzMonitor::WaitForGathering(uLONG inMilliseconds)
{
	if (IsMonitorTask() || IsRemote())
		return;
	// The monitor task starts the monitor at one step and gathers at the next; the server's
	// loop may not step at all for a while after it listens.
	const uLONG8 owed = fGatheringsOwed.load();
	const uLONG deadline = VSystem::GetTickCount() + inMilliseconds;
	while (fGatheringsDone.load() < owed && fState.load() == kStateRunning && !IsReached(deadline))
		VTask::Sleep(20);
}

void VQzMonitor::CompactionStep()
{
	// The own window has seen everything it was shown: its stamp is the current version.
	SetClientStamp(fClientID, fDataController->GetVersion());
	// The lowest stamp is the bound: with clients at 120, 95 and 130 it is 95, so the client
	// furthest behind decides. A client just added has 0 and holds the bound there until it
	// reports a higher version.
	fDataController->SetCompactionBound(GetMinimumClientStamp());
	fDataController->Compact();
}

void VQzMonitor::AdjustUpdateInterval()
{
	if (!fAutoInterval || !fDataController)
		return;
	sLONG count = fDataController->GetValueCount();
	// One millisecond per value between the limits: 900 values give 1000, 2500 give 2500, and from
	// 4500 on it is 5000. The maximum covers 901 to 999, which also give 1000.
	fUpdateInterval = count <= 900 ? 1000 : count >= 4500 ? 5000 : std::max<sLONG>(count, 1000);
}

void VQzMonitor::RequestRefresh(bool inWait)
{
	fRefreshRequested = true;
	if (!inWait || fState.load() != kStateRunning)
		return;
	if (IsMonitorTask()) {
		Update();
		return;
	}
	uLONG deadline = VSystem::GetTickCount() + 10000;
	while ((fRefreshRequested.load() || fUpdating.load()) && fState.load() == kStateRunning && !IsReached(deadline))
		VTask::Sleep(250);
}

void VQzMonitor::SetUpdateInterval(sLONG inMilliseconds)
{
	inMilliseconds = std::max<sLONG>(0, inMilliseconds);
	if (IsRemote()) {
		(void)SendService(kMonitorServiceSetUpdateInterval, { inMilliseconds });
		return;
	}
	fUpdateInterval = inMilliseconds;
	fAutoInterval = inMilliseconds == 0;
}

void VQzMonitor::SetPollInterval(sLONG inMilliseconds)
{
	if (inMilliseconds < 0)
		inMilliseconds = 1000;
	fPollInterval = inMilliseconds;
	// Set as well, so that a change made while a progress display runs is what OnProgressEnd
	// restores.
	fSavedPollInterval = inMilliseconds;
}

void VQzMonitor::SetCompactPeriod(sLONG inCount)
{
	const sLONG period = inCount < 1 ? kDefaultCompactPeriod : inCount;
	if (IsRemote())
		(void)SendService(kMonitorServiceSetCompactPeriod, { period });
	else
		fCompactPeriod = period;
}

void VQzMonitor::SetValueHistory(sLONG inKind, sLONG inDuration, sLONG inPeriod)
{
	if (IsRemote()) {
		(void)SendService(kMonitorServiceSetValueHistory, { inKind, inPeriod, inDuration });
		return;
	}
	VQzServerDataController* controller = GetDataController();
	if (!controller)
		return;
	VRefPtr<VValueController> value(controller->FindValueByKind(inKind), false);
	if (!value)
		return;
	// -1 turns the automatic levels on and ignores the period; any other negative duration counts
	// as 0.
	if (inDuration == -1) {
		value->SetAutoHistoryLevels(true);
	} else {
		// The point counts travel on 16 bits: a period keeps the points below that.
		uLONG duration = uLONG(std::max<sLONG>(0, inDuration));
		// The division rounds down, and the added 1 keeps the number of points below the limit
		// even when the duration divides evenly. A longer period asked for is kept.
		sLONG period = std::max<sLONG>(inPeriod, sLONG(duration / VValueController::kMaxHistoryPoints) + 1);
		value->SetAutoHistoryLevels(false);
		value->SetHistoryDuration(duration);
		value->SetSamplePeriod(period);
	}
	value->RequestRefresh(false);
}

// --- Clients and watch lists

const VUUID& VQzMonitor::ClientOrOwn(const VUUID& inClient) const
{
	// A null UUID stands for this monitor's own client, so a caller in the same program need not
	// know the UUID Start generated.
	return inClient.IsNullUUID() ? fClientID : inClient;
}

void VQzMonitor::AddClient(const VUUID& inClient)
{
	if (IsRemote()) {
		(void)SendService(kMonitorServiceAddClient, {});
		return;
	}
	Lock lock(MonitorLock());
	fClients[ClientOrOwn(inClient)] = 0;
	SetState(kStateRunning);
}

void VQzMonitor::RemoveClient(const VUUID& inClient)
{
	if (!fDatabase)
		return;
	if (IsRemote()) {
		(void)SendService(kMonitorServiceRemoveClient, {});
		return;
	}
	Lock lock(MonitorLock());
	const VUUID client = ClientOrOwn(inClient);
	if (fClients.count(client)) {
		StopWatching(client, kWatchBoth);
		fClients.erase(client);
		fState.store(fClients.empty() ? kStateStopped : kStateRunning);
	}
	// StartWatching does not check for a registered client, so lists can outlast the last one.
	// They are cleared here, and the flags must follow, or the controller would still be told that
	// somebody wants them.
	if (fClients.empty() && !fWatchers.empty()) {
		fWatchers.clear();
		UpdateWantedFlags();
	}
}

bool VQzMonitor::IsClient(const VUUID& inClient)
{
	Lock lock(MonitorLock());
	return fClients.count(ClientOrOwn(inClient)) != 0;
}

void VQzMonitor::SetClientStamp(const VUUID& inClient, sLONG8 inStamp)
{
	Lock lock(MonitorLock());
	auto found = fClients.find(ClientOrOwn(inClient));
	if (found != fClients.end())
		found->second = inStamp;
}

sLONG8 VQzMonitor::GetMinimumClientStamp()
{
	Lock lock(MonitorLock());
	if (fClients.empty())
		return 0;
	sLONG8 minimum = fClients.begin()->second;
	for (const auto& client : fClients)
		minimum = std::min(minimum, client.second);
	return minimum;
}

void VQzMonitor::StartWatching(const VUUID& inClient, sLONG inKind)
{
	if (IsRemote()) {
		(void)SendService(kMonitorServiceStartWatching, { inKind });
		return;
	}
	Lock lock(MonitorLock());
	if (inKind == kWatchBoth) {
		StartWatching(inClient, kWatchUsers);
		StartWatching(inClient, kWatchProcesses);
		return;
	}
	std::vector<VUUID>& watchers = fWatchers[inKind];
	const VUUID& client = ClientOrOwn(inClient);
	// A list nobody watched was not gathered.
	if (watchers.empty())
		RequestGathering();
	if (std::find(watchers.begin(), watchers.end(), client) == watchers.end())
		watchers.push_back(client);
	UpdateWantedFlags();
}

void VQzMonitor::StopWatching(const VUUID& inClient, sLONG inKind)
{
	if (IsRemote()) {
		(void)SendService(kMonitorServiceStopWatching, { inKind });
		return;
	}
	Lock lock(MonitorLock());
	if (!fWatchers.empty()) {
		if (inKind == kWatchBoth) {
			StopWatching(inClient, kWatchUsers);
			StopWatching(inClient, kWatchProcesses);
			return;
		}
		auto list = fWatchers.find(inKind);
		if (list != fWatchers.end()) {
			auto& watchers = list->second;
			watchers.erase(std::remove(watchers.begin(), watchers.end(), ClientOrOwn(inClient)), watchers.end());
			if (watchers.empty())
				fWatchers.erase(list);
		}
	}
	UpdateWantedFlags();
}

void VQzMonitor::UpdateWantedFlags()
{
	VQzServerDataController* controller = GetDataController();
	if (!controller)
		return;
	auto watched = [this](sLONG inKind) {
		auto list = fWatchers.find(inKind);
		return list != fWatchers.end() && !list->second.empty();
	};
	controller->SetUsersWanted(watched(kWatchUsers));
	controller->SetProcessesWanted(watched(kWatchProcesses));
}

void VQzMonitor::AnswerUpdateRequest(VStream& inRequest, VStream& outReply, const VUUID* inClient)
{
	// Waited for before the exchange counts as busy: a stop waits for the busy ones.
	WaitForGathering(kGatheringWait);
	++fBusyCount;
	sLONG8 version = inRequest.GetLong8();
	sLONG historyBound = inRequest.GetLong();
	(void)inRequest.GetLong8(); // the client's own bound, which no client sets
	// Taken under the lock a stop releases it under: the polls whose wait the stop ended come
	// as it runs.
	VRefPtr<VQzServerDataController> controller;
	{
		Lock lock(MonitorLock());
		controller = VRefPtr<VQzServerDataController>(GetDataController());
	}
	if (inRequest.GetLastError() != VE_OK || !controller || IsRemote()) {
		// Not started, or nothing readable asked: the client keeps what it has.
		outReply.PutLong8(VQzServerDataController::kNoUpdateMark);
	} else {
		// What the client received last is what it has seen.
		if (inClient)
			SetClientStamp(*inClient, version);
		(void)controller->WriteUpdate(&outReply, version, historyBound);
	}
	--fBusyCount;
}

// --- Actions

bool VQzMonitor::CheckActionAllowed(sLONG inAction, sLONG8* outResult)
{
	sLONG8 refusal = 0;
	VRefPtr<IQzMonitorDelegate> delegate = fDelegate;
	// Only an exclusive action can be refused, and a running action that is not exclusive refuses
	// nothing, as RefusalOfRunningAction gives 0 for it. A compaction asked for during a
	// verification gets kMonitorErrVerifyRunning.
	if (IsExclusiveMonitorAction(inAction) && delegate) {
		sLONG running = 0;
		if (delegate->GetRunningAction(&running))
			refusal = RefusalOfRunningAction(running);
		else if (ulmo::IsBackupRunning())
			refusal = kMonitorErrBackupRunning;
	}
	if (outResult)
		*outResult = refusal;
	return refusal == 0;
}

void VQzMonitor::PostActionRequest(sLONG inAction, sLONG inParameter, VValueBag* inOptions)
{
	// The caller's bag may be gone before the monitor task runs the action, as AnswerAction's
	// lives on its stack; hence the copy.
	VRefPtr<VValueBag> copy(inOptions ? inOptions->Clone() : nullptr, false);
	fActionRequestSignal.Trigger(inAction, inParameter, copy);
}

void VQzMonitor::OnActionRequested(sLONG inAction, sLONG inParameter, VValueBag* inOptions)
{
	(void)ExecuteAction(inAction, inParameter, inOptions, nullptr);
}

sLONG8 VQzMonitor::ExecuteAction(sLONG inAction, sLONG inParameter, VValueBag* inOptions, VValueBag* outAnswer)
{
	// Only the exclusive maintenance actions are checked and started under the lock.
	const bool exclusive = IsExclusiveMonitorAction(inAction);
	if (exclusive)
		fActionLock.Lock();
	// For a posted action 0 means accepted, not done. OnActionRequested brings it back through
	// here in the monitor task, where an exclusive one is checked a second time, so of two posted
	// together the later is refused if the first is still running.
	sLONG8 result = 0;
	if (!CheckActionAllowed(inAction, &result)) {
	} else if (inAction == kActionDescribeVerifyLog || inAction == kActionDescribeCompactLog) {
		// The describing actions are answered in the caller's task because they fill outAnswer; a
		// posted action does not carry it along.
		result = DescribeLatestLog(inAction == kActionDescribeVerifyLog ? kVerifyLog : kCompactLog, outAnswer);
	} else if (inAction == kActionListRequestLogs) {
		result = ListRequestLogs(outAnswer);
	} else if (inAction < 1 || inAction > kLastMonitorAction) {
		// Refused in every task: a posted one would be answered as done.
		result = kMonitorErrInvalidRequest;
	} else if (!IsMonitorTask()) {
		PostActionRequest(inAction, inParameter, inOptions);
	} else if (fDelegate) {
		RunDelegateAction(inAction, inParameter, inOptions);
	}
	if (exclusive)
		fActionLock.Unlock();
	return result;
}

void VQzMonitor::RunDelegateAction(sLONG inAction, sLONG inParameter, VValueBag* inOptions)
{
	VRefPtr<IQzMonitorDelegate> delegate = fDelegate;
	VTask* task = fMonitorTask.Get();
	VRefPtr<VValueController_ProgressIndicator> progress(fDataController ? fDataController->GetProgressIndicator() : nullptr, false);
	switch (inAction) {
	case kActionPublishStartStop:
	case kActionHTTPStartStop:
	case kActionWebStartStop:
	case kActionSOAPStartStop:
	case kActionHTTPClearCache:
	case kActionSQLStartStop:
	case kActionBackupRecords:
	case kActionRequestLogStartStop:
	case kActionGetRequestLog:
	case kActionGetVerifyLog:
	case kActionGetCompactLog:
		// The action's progress names the display of whoever asked.
		if (progress)
			progress->SetIndicatorID(inParameter);
		break;
	default:
		break;
	}
	VValueController_ProgressIndicator* indicator = progress.Get();
	// Whoever runs the action sees its progress.
	ConnectProgress();
	// The progress is connected before the action is called, so that a start of the progress
	// during the call is heard.
	switch (inAction) {
	case kActionPublishStartStop: delegate->DoPublishStartStop(true, indicator, task); break;
	case kActionHTTPStartStop: delegate->DoHTTPStartStop(true, indicator, task); break;
	case kActionWebStartStop: delegate->DoWebStartStop(true, indicator, task); break;
	case kActionSOAPStartStop: delegate->DoSOAPStartStop(true, indicator, task); break;
	case kActionHTTPClearCache: delegate->DoHTTPClearCache(true, indicator, task); break;
	case kActionSQLStartStop: delegate->DoSQLStartStop(true, indicator, task); break;
	case kActionBackupRecords: delegate->DoBackupRecords(true, indicator, task); break;
	case kActionRequestLogStartStop: delegate->DoRequestLogStartStop(true, indicator, task); break;
	case kActionGetRequestLog:
		delegate->GetRequestLog(true, indicator, task);
		fRequestLogSignal.Trigger();
		break;
	case kActionGetVerifyLog:
	case kActionGetCompactLog: {
		VFile* log = nullptr;
		if (inAction == kActionGetVerifyLog)
			delegate->GetVerifyLog(true, indicator, task, &log);
		else
			delegate->GetCompactLog(true, indicator, task, &log);
		if (log) {
			VString path;
			log->GetPath(path);
			fMaintenanceLogPathSignal.Trigger(path);
			// The delegate hands over a reference with the file; this gives it back once the path
			// has been read.
			log->Release();
		}
		break;
	}
	case kActionVerifyRecords: delegate->DoVerifyRecords(task); break;
	case kActionVerifyApplication: delegate->DoVerifyApplication(task); break;
	case kActionCompactRecords: delegate->DoCompactRecords(task, inOptions); break;
	case kActionRestartServer: delegate->DoRestartServer(fServer, inOptions); break;
	case kActionUsersMessage: delegate->DoUsersMessage(fServer, inOptions); break;
	case kActionUsersDisconnect: delegate->DoUsersDisconnect(fServer, inOptions); break;
	case kActionProcessKill: delegate->DoProcessKill(fServer, inOptions); break;
	case kActionProcessPause: delegate->DoProcessPause(fServer, inOptions); break;
	case kActionProcessRun: delegate->DoProcessRun(fServer, inOptions); break;
	case kActionProcessDebug: delegate->DoProcessDebug(fServer, inOptions); break;
	default:
		// 12 to 21 are the request's services, 22, 24, 28 answered above, 29 unused.
		break;
	}
}

sLONG8 VQzMonitor::DescribeLatestLog(sLONG inKind, VValueBag* outAnswer)
{
	std::string structure;
	std::string data;
	GetDatabaseFiles(structure, data);
	if (structure.empty())
		return kMonitorErrFileNotFound;
	const VFilePath structurePath(VString(structure.c_str()), FPS_POSIX);
	VString base;
	structurePath.GetFileName(base, false);
	VFilePath latest = FindLatestLogFile(GetLogsFolderBeside(structurePath, false), inKind, base);
	std::vector<VMonitorLogFile> files = latest.IsFile() ? DescribeLogFiles({ latest.GetNativePath() }) : std::vector<VMonitorLogFile>();
	if (files.empty())
		return kMonitorErrFileNotFound;
	if (!outAnswer)
		return kMonitorErrInvalidRequest;
	VString name;
	latest.GetFileName(name, true);
	// GetLog on the client reads fileName and modTime back under these names, so a change has to
	// be made at both ends.
	outAnswer->SetString("fileName", name);
	outAnswer->SetLong8("dataFork", files[0].fSize);
	outAnswer->SetLong8("resourceFork", 0);
	outAnswer->SetTime("modTime", files[0].fModified);
	return 0;
}

sLONG8 VQzMonitor::ListRequestLogs(VValueBag* outAnswer)
{
	VRequestLogger* logger = fServer ? fServer->GetRequestLogger() : nullptr;
	if (!fDatabase || !outAnswer || !logger)
		return kMonitorErrInvalidRequest;
	std::vector<std::string> paths;
	logger->ListLogFiles(paths, 1);
	std::vector<VMonitorLogFile> files = DescribeLogFiles(paths);
	outAnswer->SetLong("fileCount", sLONG(files.size()));
	for (size_t i = 0; i < files.size(); ++i) {
		const std::string n = std::to_string(i + 1);
		VString name(std::filesystem::path(files[i].fPath).filename().string().c_str());
		outAnswer->SetString(("fileName" + n).c_str(), name);
		outAnswer->SetTime(("modTime" + n).c_str(), files[i].fModified);
		outAnswer->SetLong8(("dataForkSize" + n).c_str(), files[i].fSize);
	}
	return 0;
}

// --- The singleton

VQzMonitor* GetMonitor()
{
	Lock lock(MonitorLock());
	// Made at the first call; the reference held is the creation's own, which ReleaseMonitor or
	// DiscardMonitor gives back. The returned pointer carries none, so callers that keep it take
	// their own.
	if (!sMonitor)
		sMonitor = new VQzMonitor;
	return sMonitor;
}

bool IsMonitorRunning(bool inWithState)
{
	VQzMonitor* monitor = sMonitor;
	if (!monitor)
		return false;
	return !inWithState || monitor->GetState() == VQzMonitor::kStateRunning;
}

void RequestMonitorValueRefresh(sLONG inKind)
{
	VRefPtr<VQzServerDataController> data;
	{
		Lock lock(MonitorLock());
		if (sMonitor && !sMonitor->IsRemote())
			data = VRefPtr<VQzServerDataController>(sMonitor->GetDataController());
	}
	// The controller's lock is taken outside the monitor's.
	if (data)
		data->RequestValueRefresh(inKind);
}

void StartMonitorForDatabase(VQzDatabase* inDatabase)
{
	if (!inDatabase)
		return;
	// Only prepares: the start itself comes at a later RunMonitorStep, in the task that calls it.
	Lock lock(MonitorLock());
	GetMonitor()->SetDatabase(inDatabase);
	GetMonitor()->SetState(VQzMonitor::kStateRunning);
}

bool ReleaseMonitor()
{
	VQzMonitor* monitor = nullptr;
	{
		Lock lock(MonitorLock());
		// Because the pointer is taken out under the lock, just one of two callers releases it;
		// the other finds null and returns.
		monitor = std::exchange(sMonitor, nullptr);
	}
	if (!monitor)
		return true;
	// The end is told outside the lock: the stop it runs tells the windows, whose closing
	// asks the monitor (RemoveClient) from their own tasks while this one waits for them.
	if (monitor->GetDatabase()) {
		if (monitor->IsRemote())
			monitor->RequestStop();
		else
			monitor->GetEndSignal().Trigger();
	}
	monitor->Release();
	return true;
}

void DiscardMonitor()
{
	Lock lock(MonitorLock());
	if (VQzMonitor* monitor = std::exchange(sMonitor, nullptr))
		monitor->Release();
}

bool IsAdministrationAvailable(VQzDatabase* inDatabase)
{
	VQzDatabase* database = inDatabase ? inDatabase : VQzDatabase::GetHostDatabase();
	// Concerns remote databases alone and never creates a monitor: without one the answer is
	// false.
	if (!database || database->IsLocal())
		return false;
	VRefPtr<VQzMonitor> monitor;
	{
		Lock lock(MonitorLock());
		monitor = VRefPtr<VQzMonitor>(sMonitor);
	}
	// Asked outside the lock, because IsAvailable may send a request to the server and wait for
	// its answer.
	return monitor && monitor->IsAvailable();
}

void RunMonitorStep()
{
	// The reference taken under the lock keeps the monitor alive through Step, even when the
	// singleton is released from within it.
	VRefPtr<VQzMonitor> monitor;
	{
		Lock lock(MonitorLock());
		monitor = VRefPtr<VQzMonitor>(sMonitor);
	}
	if (monitor)
		monitor->Step();
}

// --- Identifiers

sLONG VMonitorIDCounter::Next(ESide inCurrentDatabase)
{
	// Local numbers go up and a remote client's go down, so that the two do not meet. After 1, 2
	// and 3 drawn without a database, a remote one turns the counter to -3 and the next number is
	// -4.
	if (fMode == EMode::kUndecided) {
		if (inCurrentDatabase == ESide::kNone)
			return ++fCounter;
		fMode = inCurrentDatabase == ESide::kLocal ? EMode::kUp : EMode::kDown;
		// Numbers drawn before the mode was known counted up: a client goes on below them.
		if (fMode == EMode::kDown && fCounter > 0)
			fCounter = -fCounter;
	}
	if (fMode == EMode::kDown)
		return --fCounter;
	// A counter that went up for a local database switches once the current one is remote: from 5
	// it goes to -6. It does not switch back, so later numbers go on down.
	if (inCurrentDatabase == ESide::kRemote && fCounter > 0) {
		fMode = EMode::kDown;
		fCounter = -fCounter - 1;
		return fCounter;
	}
	return ++fCounter;
}

sLONG NextMonitorObjectID()
{
	static VMonitorIDCounter sCounter;
	static std::mutex sLock;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	auto side = !database ? VMonitorIDCounter::ESide::kNone : database->IsLocal() ? VMonitorIDCounter::ESide::kLocal : VMonitorIDCounter::ESide::kRemote;
	std::lock_guard<std::mutex> lock(sLock);
	return sCounter.Next(side);
}
