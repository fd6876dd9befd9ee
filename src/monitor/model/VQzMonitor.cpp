#include "monitor/model/VQzMonitor.h"

#include "database/application/VQzDatabase.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VValueController.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"

#include <algorithm>

using namespace ulmo;

namespace {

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
	return sLONG(VSystem::GetTickCount() - inDue) >= 0;
}

} // namespace

VQzMonitor::VQzMonitor() = default;

VQzMonitor::~VQzMonitor()
{
	fEndSignal.Disconnect(this);
}

bool VQzMonitor::IsRemote() const
{
	return fDatabase && !fDatabase->IsLocal();
}

bool VQzMonitor::IsMonitorTask() const
{
	return fMonitorTask && fMonitorTask.Get() == VTask::GetCurrent();
}

VQzServerDataController* VQzMonitor::GetDataController() const
{
	return fStarted ? fDataController.Get() : nullptr;
}

// --- Life

bool VQzMonitor::Start()
{
	Lock lock(MonitorLock());
	if (fStarted)
		return true;
	fHasUpdated = false;
	fClientID = VUUID::Generate();
	fMonitorTask = VRefPtr<VTask>(VTask::GetCurrent());
	fDataController = VRefPtr<VQzServerDataController>(new VQzServerDataController, false);
	(void)fDataController->Init(IsRemote(), fServerUsers);
	fStarted = true;
	UpdateWantedFlags();
	if (fDatabase && !IsRemote())
		fEndSignal.Connect(this, fMonitorTask.Get(), [this] { OnEndRequested(); });
	return true;
}

void VQzMonitor::OnEndRequested()
{
	// Released by the singleton meanwhile: kept alive until the stop is over.
	VRefPtr<VQzMonitor> keep(this);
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
	fMonitorTask = nullptr;
	if (fDataController) {
		fDataController->Reset();
		fDataController = nullptr;
	}
	fClients.clear();
	fEndSignal.Disconnect(this);
	fDatabase = nullptr;
	fServerUsers = nullptr;
	return true;
}

void VQzMonitor::RequestStop()
{
	if (fState.load() != kStateStopping)
		fState.store(kStateStopping);
}

void VQzMonitor::Step()
{
	switch (fState.load()) {
	case kStateRunning:
		if (!fStarted) {
			fStarted = Start();
			if (fStarted)
				fStartedSignal.Trigger();
			Lock lock(MonitorLock());
			fState.store(fClients.empty() ? kStateStopped : kStateRunning);
		} else if (IsMonitorTask()) {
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
	if (!fStarted || !fDataController || IsRemote())
		return;
	fUpdating = true;
	UpdateLocal();
	fUpdating = false;
}

void VQzMonitor::UpdateLocal()
{
	if (fRefreshRequested.exchange(false)) {
		fDataController->RequestAllValuesRefresh();
		fNextUpdateTime = 0;
		fHasUpdated = false;
	}
	if (fUpdateInterval.load() == 0) {
		fDataController->Update();
		if (++fUpdateCount % kContinuousCompactPeriod == 0)
			CompactionStep();
		return;
	}
	if (fHasUpdated && !IsReached(fNextUpdateTime))
		return;
	fDataController->Update();
	AdjustUpdateInterval();
	fNextUpdateTime = VSystem::GetTickCount() + uLONG(fUpdateInterval.load());
	fHasUpdated = true;
	if (++fUpdateCount % uLONG8(std::max<sLONG>(1, fCompactPeriod.load())) == 0)
		CompactionStep();
}

void VQzMonitor::CompactionStep()
{
	// The own window has seen everything it was shown: its stamp is the current version.
	SetClientStamp(fClientID, fDataController->GetVersion());
	fDataController->SetCompactionBound(GetMinimumClientStamp());
	fDataController->Compact();
}

void VQzMonitor::AdjustUpdateInterval()
{
	if (!fAutoInterval || !fDataController)
		return;
	sLONG count = fDataController->GetValueCount();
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
	fUpdateInterval = inMilliseconds;
	fAutoInterval = inMilliseconds == 0;
}

void VQzMonitor::SetPollInterval(sLONG inMilliseconds)
{
	if (inMilliseconds < 0)
		inMilliseconds = 1000;
	fPollInterval = inMilliseconds;
	fSavedPollInterval = inMilliseconds;
}

void VQzMonitor::SetCompactPeriod(sLONG inCount)
{
	fCompactPeriod = inCount < 1 ? kDefaultCompactPeriod : inCount;
}

void VQzMonitor::SetValueHistory(sLONG inKind, sLONG inDuration, sLONG inPeriod)
{
	VQzServerDataController* controller = GetDataController();
	if (!controller)
		return;
	VRefPtr<VValueController> value(controller->FindValueByKind(inKind), false);
	if (!value)
		return;
	if (inDuration == -1) {
		value->SetAutoHistoryLevels(true);
	} else {
		// The point counts travel on 16 bits: a period keeps the points below that.
		uLONG duration = uLONG(std::max<sLONG>(0, inDuration));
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
	return inClient.IsNullUUID() ? fClientID : inClient;
}

void VQzMonitor::AddClient(const VUUID& inClient)
{
	Lock lock(MonitorLock());
	fClients[ClientOrOwn(inClient)] = 0;
	fState.store(kStateRunning);
}

void VQzMonitor::RemoveClient(const VUUID& inClient)
{
	if (!fDatabase)
		return;
	Lock lock(MonitorLock());
	const VUUID client = ClientOrOwn(inClient);
	if (fClients.count(client)) {
		StopWatching(client, kWatchBoth);
		fClients.erase(client);
		fState.store(fClients.empty() ? kStateStopped : kStateRunning);
	}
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
	Lock lock(MonitorLock());
	if (inKind == kWatchBoth) {
		StartWatching(inClient, kWatchUsers);
		StartWatching(inClient, kWatchProcesses);
		return;
	}
	std::vector<VUUID>& watchers = fWatchers[inKind];
	const VUUID& client = ClientOrOwn(inClient);
	if (std::find(watchers.begin(), watchers.end(), client) == watchers.end())
		watchers.push_back(client);
	UpdateWantedFlags();
}

void VQzMonitor::StopWatching(const VUUID& inClient, sLONG inKind)
{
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
	++fBusyCount;
	sLONG8 version = inRequest.GetLong8();
	sLONG historyBound = inRequest.GetLong();
	(void)inRequest.GetLong8(); // the client's own bound, which no client sets
	VRefPtr<VQzServerDataController> controller(GetDataController());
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

// --- The singleton

VQzMonitor* GetMonitor()
{
	Lock lock(MonitorLock());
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

void StartMonitorForDatabase(VQzDatabase* inDatabase)
{
	if (!inDatabase)
		return;
	Lock lock(MonitorLock());
	GetMonitor()->SetDatabase(inDatabase);
	GetMonitor()->SetState(VQzMonitor::kStateRunning);
}

bool ReleaseMonitor()
{
	Lock lock(MonitorLock());
	VQzMonitor* monitor = std::exchange(sMonitor, nullptr);
	if (!monitor)
		return true;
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

void RunMonitorStep()
{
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
