// Index of this file (sections marked "// ---"):
//  - Records
//  - Installation
//  - Clock
//  - Registration
//  - Running processes
//  - IFiberScheduler
//  - Suspending process switching
//  - Gate and hold-off
//  - Waits and counts of processes
//  - The main task's idle pass
//  - Server activity
//  - Accounting

#include "app/scheduler/VQzScheduler.h"
#include "app/application/VQzCoreApplication.h"
#include "app/server/VQzControllerTask.h"
#include "forms/menus/ProcessMenuBars.h"
#include "language/commands/BackupProcess.h"
#include "app/scheduler/SchedulerSeams.h"
#include "app/scheduler/VSchedulerProcessEvents.h"
#include "app/win32/ShellSettings.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTaskMgr.h"
#include "platform/emulation/MacResources.h"
#include "platform/panes/VWindow.h"
#include "resources/CPseudoResManager.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/progress/VQzProgressManager.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

using namespace ulmo;

namespace {

VQzScheduler* sScheduler = nullptr;

constexpr double kClockPerTick = 1e9 / 60.0;
constexpr sLONG kEventWaitUserState = 3;
// The nearest deadline looked at, in ticks ahead.
constexpr double kReadinessHorizon = 100;
// A main task waiting for a variable looks again at least this often, for changes made
// without a wake.
constexpr double kMainWaitPoll = 1;

// Accounting categories of the main task's time.
enum : sLONG {
	kMainWork = 0,
	kProcessSlice = 1,
	kSystemWait = 2,
	kServerIdle = 3,
	kPreDispatch = 5
};

// The statistics window, in microseconds: it closes once more than this has passed.
constexpr sLONG8 kStatisticsWindow = 3000000;

// The fibers' yield while a scheduler is installed: static, so that nothing of a scheduler
// removed while a fiber waited is touched.
class VQzFiberYield final : public IFiberYieldShortcut {
public:
	void YieldFiberNow() override { VQzScheduler::YieldFiberNow(); }
};

VQzFiberYield sQzFiberYield;

} // namespace

inline VQzProcessInfo* VQzScheduler::ResumedRecord()
{
	VQzScheduler* scheduler = sScheduler;
	if (!scheduler)
		return nullptr;
	// A process is resumed by its slice, whose record the scheduler keeps meanwhile; only a
	// fiber resumed otherwise (by another fiber's end) looks its record up.
	VQzProcessInfo* record = scheduler->fRunningRecord;
	if (record && record->fTask.Get() == tCurrentTask)
		return record;
	return scheduler->GetCurrentProcessRecord();
}

// --- Records

VQzProcessInfo::VQzProcessInfo(sLONG inNumber, VTask* inTask, sLONG inSliceTicks, int16_t inResourceFile)
	: fTask(inTask)
	, fSlice(inSliceTicks)
	, fSavedResFile(inResourceFile)
	, fNumber(inNumber)
	, fMenuBar(VRefPtr<VQzMenuBar>::Make(0)) // every process owns a bar, empty at first
{}

VQzProcessInfo::~VQzProcessInfo()
{
	if (fMessageToExecute)
		fMessageToExecute->Release();
	// A fiber still alive is handed back to the toolkit, which runs it to its end.
	if (fTask && fTask->IsFiber() && fTask->GetState() != TS_DEAD)
		VTaskMgr::Get()->FiberStoppedBeingScheduled(fTask.Get());
}

// --- Installation

VQzScheduler* VQzScheduler::Get() { return sScheduler; }

VQzScheduler::VQzScheduler(ISystemEventSource* inEvents)
	: fMainTask(VTask::GetMain())
	, fEvents(inEvents)
{
	if (!fEvents)
		fEvents.Adopt(new VHeadlessEventSource);
	fTiming = ReadShellTimingSettings(GetShellSettingsPath(), fTiming);
	fTable.push_back(std::make_unique<VQzProcessInfo>(0, fMainTask, 1, CurResFile()));
}

VQzScheduler::~VQzScheduler() = default;

bool VQzScheduler::InstallMainTaskScheduler(ISystemEventSource* inEvents)
{
	if (sScheduler || !VTask::IsCurrentMain())
		return false;
	VQzScheduler* scheduler = new VQzScheduler(inEvents);
	scheduler->fPreviousScheduler.Adopt(VTaskMgr::Get()->RetainFiberScheduler());
	sScheduler = scheduler;
	CurrentProcessNumber.store(0);
	ShellTrapsSlot().Get().InstallShellTraps();
	scheduler->fTrapsInstalled = true;
	sLONG suspended = scheduler->fSwitchingSuspension.load();
	while (suspended != 0 && !scheduler->fSwitchingSuspension.compare_exchange_weak(suspended, suspended - 1)) {
	}
	VTaskMgr::Get()->SetFiberScheduler(scheduler);
	FiberYieldShortcutSlot().Install(&sQzFiberYield);
	scheduler->fPreviousProcessScheduler = ProcessSchedulerSlot().Install(scheduler);
	scheduler->InstallProcessEvents(true);
	CreateProgressManager();
	return true;
}

void VQzScheduler::RemoveMainTaskScheduler()
{
	VQzScheduler* scheduler = sScheduler;
	if (!scheduler || !VTask::IsCurrentMain())
		return;
	ResetProgressManager();
	DeleteProgressManager();
	if (scheduler->fTrapsInstalled) {
		ShellTrapsSlot().Get().RemoveShellTraps();
		scheduler->fTrapsInstalled = false;
	}
	scheduler->fSwitchingSuspension.fetch_add(1);
	scheduler->fServerQueue = nullptr;
	ProcessSchedulerSlot().Install(scheduler->fPreviousProcessScheduler);
	scheduler->InstallProcessEvents(false);
	VTaskMgr::Get()->SetFiberScheduler(scheduler->fPreviousScheduler.Get());
	scheduler->fPreviousScheduler = nullptr;
	sScheduler = nullptr;
	CurrentProcessNumber.store(0);
	SetCurrentCooperativeProcess(nullptr);
	// Fibers still waiting inside it hold references; their records go now, and each of
	// their waits finds none when it is resumed.
	auto table = std::move(scheduler->fTable);
	decltype(scheduler->fPending) pending;
	{
		StLocker<VCriticalSection> lock(scheduler->fPendingLock);
		pending.swap(scheduler->fPending);
	}
	table.clear();
	pending.clear();
	scheduler->Release();
}

// --- Clock

sLONG8 VQzScheduler::Now()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// Now()'s clock at its last tick: cheaper to read, behind Now() by less than CoarseLag().
sLONG8 CoarseNow()
{
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
	return sLONG8(now.tv_sec) * 1000000000 + now.tv_nsec;
}

sLONG8 CoarseLag()
{
	static const sLONG8 lag = [] {
		timespec resolution{};
		if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0)
			return sLONG8(1000000000);
		return std::max<sLONG8>(sLONG8(resolution.tv_sec) * 1000000000 + resolution.tv_nsec, 1000000);
	}();
	return lag;
}

} // namespace

sLONG8 VQzScheduler::TicksToClock(double inTicks) { return sLONG8(inTicks * kClockPerTick); }

double VQzScheduler::ClockToTicks(sLONG8 inDifference) { return double(inDifference) / kClockPerTick; }

// --- Registration

sLONG VQzScheduler::AddProcess(sLONG inNumber, VTask* inTask, sLONG inSliceTicks, sLONG inResourceFile)
{
	if (!inTask)
		return -1;
	auto record = std::make_unique<VQzProcessInfo>(inNumber, inTask, std::max<sLONG>(inSliceTicks, 1), int16_t(inResourceFile));
	if (IsCurrentMainTask())
		return RegisterProcess(std::move(record));
	{
		StLocker<VCriticalSection> lock(fPendingLock);
		fPending.push_back(std::move(record));
	}
	fEvents->Wake();
	return inNumber;
}

sLONG VQzScheduler::RegisterProcess(std::unique_ptr<VQzProcessInfo> inRecord)
{
	// A failed registration deletes the record, which hands the task back to be killed:
	// whoever waits for the process sees it end.
	sLONG number = inRecord->fNumber;
	if (number < 1)
		return -1;
	if (number >= sLONG(fTable.size()))
		fTable.resize(size_t(number) + 1);
	else if (fTable[size_t(number)])
		return -1;
	VTask* task = inRecord->fTask.Get();
	fTable[size_t(number)] = std::move(inRecord);
	if (!task->Run()) {
		fTable[size_t(number)].reset();
		return -1;
	}
	return number;
}

void VQzScheduler::RegisterPendingProcesses()
{
	decltype(fPending) pending;
	{
		StLocker<VCriticalSection> lock(fPendingLock);
		if (fPending.empty())
			return;
		pending.swap(fPending);
	}
	for (auto& record : pending)
		RegisterProcess(std::move(record));
}

void VQzScheduler::RemoveProcessRecord(sLONG inNumber)
{
	// A process that is gone neither owns the events nor shows the menu bar.
	sLONG owner = inNumber;
	EventOwnerProcess.compare_exchange_strong(owner, -1);
	if (fFrontProcess == inNumber)
		fFrontProcess = -1;
	// Its windows go with it: the bottom one of its stack outlives its last top-level run.
	if (inNumber >= 1)
		CloseProcessWindows(inNumber);
	if (inNumber >= 1 && inNumber < sLONG(fTable.size()))
		fTable[size_t(inNumber)].reset();
}

// --- Running processes

inline __attribute__((always_inline)) TaskState VQzScheduler::RunRecordSlice(VQzProcessInfo& ioRecord, sLONG inNumber, bool inFromMainTask)
{
	// Only the main task deletes records, and it waits here meanwhile: the record, which
	// holds the task, is still in its entry when the slice comes back.
	VQzProcessInfo* record = &ioRecord;
	const sLONG number = inNumber;
	VTask* task = record->fTask.Get();
	SetCurrentCooperativeProcess(record->fSavedProcess);
	LastMemError = record->fSavedMemError;
	// The process's resource file and port become current; -1 is no file of its own (the
	// emulation refuses it as a file number and leaves the current one).
	if (record->fSavedResFile != -1 && record->fSavedResFile != CurResFile())
		UseResFile(record->fSavedResFile);
	SetPort(record->fSavedPort);
	fCurrentNumber = number;
	CurrentProcessNumber.store(number, std::memory_order_release);
	// The slice's clock starts at its first slice check (YieldIfSliceOver): a process that
	// yields before it reads no clock.
	fSliceDeadline = 0;
	fSliceTicks = record->fSlice;

	VQzProcessInfo* outer = std::exchange(fRunningRecord, record);

	LeaveMainAccounting(kProcessSlice);
	// From the main task the switch's checks hold for both of its switches: the process's
	// fiber was started when it was registered and waits in a switch until it ends. The
	// slice is counted without a clock read; the next pass's first account shares it out.
	if (inFromMainTask && task->GetState() != TS_DEAD) {
		task->RunWaitingTaskSlice();
	} else {
		task->YieldToFiber();
		VTask::AccountSlice(task);
	}
	EnterMainAccounting();

	fRunningRecord = outer;

	record->fSavedProcess = CurrentCooperativeProcess; // read on the main task
	record->fSavedMemError = LastMemError;
	record->fSavedResFile = CurResFile();
	GetPort(&record->fSavedPort);
	fCurrentNumber = 0;
	CurrentProcessNumber.store(0, std::memory_order_release);
	TaskState state = task->GetState();
	if (state == TS_DEAD)
		RemoveProcessRecord(number);
	SetCurrentCooperativeProcess(nullptr);
	return state;
}

inline void VQzScheduler::SwitchToMainTask()
{
	// Kept before the switch: a resumption may find this scheduler gone.
	VTask* main = fMainTask;
	// From a fiber (every caller makes sure): the main task waits in its switch.
	main->SwitchToWaitingTask();
	VQzProcessInfo* record = ResumedRecord();
	if (record && record->fMessageWaiting && !record->fExecutingMessage)
		ServeResumedMessages(main, record);
}

void VQzScheduler::ServeResumedMessages(VTask* inMainTask, VQzProcessInfo* inRecord)
{
	VQzProcessInfo* record = inRecord;
	for (;;) {
		// A message left for the process is served first, and the main task gets the
		// processor back before the process's own code runs.
		record->fExecutingMessage = true;
		VRefPtr<VMessage> message(record->fMessageToExecute, false);
		message->Execute();
		if ((record = ResumedRecord()) != nullptr) {
			record->fMessageToExecute = nullptr;
			record->fMessageWaiting = false;
			record->fExecutingMessage = false;
		}
		inMainTask->SwitchToWaitingTask();
		record = ResumedRecord();
		if (!record || !record->fMessageWaiting || record->fExecutingMessage)
			return;
	}
}

inline bool VQzScheduler::IsReadyToRun(VQzProcessInfo& ioRecord, bool inTimedOnly)
{
	if (ioRecord.fSuspendCount != 0 || (ioRecord.fHeld && !IsQuitRequested()))
		return false;
	// The common case first: a process that only yielded.
	if (!ioRecord.fWatched && !ioRecord.fStatus && ioRecord.fWaitLength == 0)
		return true;
	return IsWaitOver(ioRecord, inTimedOnly);
}

bool VQzScheduler::IsWaitOver(VQzProcessInfo& ioRecord, bool inTimedOnly)
{
	VQzProcessInfo* record = &ioRecord;
	auto clear = [&] {
		record->fWaitLength = 0;
		return true;
	};
	auto deadlineReached = [&] { return Now() >= record->fWaitDeadline; };

	if (record->fWatched) {
		bool differs = record->fWatched->load() != record->fWatchedValue;
		if (record->fWaitWhileEqual == differs)
			return clear();
	}
	if (record->fWatched || record->fStatus) {
		if (record->fStatus && record->fStatus->load() <= 0)
			return clear();
		if (record->fWaitLength != 0 && deadlineReached())
			return clear();
		return false;
	}
	if (record->fWaitLength == 0)
		return true;
	if (inTimedOnly)
		return !record->fWaitingForEvent && deadlineReached();
	if (deadlineReached())
		return clear();
	if (record->fWaitingForEvent && (record->fTask->GetMessageQueueStamp() != record->fQueueStamp || !record->fEvents.empty() || record->fMessageToExecute))
		return clear();
	return false;
}

bool VQzScheduler::TryRunProcess(sLONG inNumber, bool inTimedOnly)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record || inNumber == 0 || IsHeldAway(inNumber) || !IsReadyToRun(*record, inTimedOnly))
		return false;
	RunRecordSlice(*record, inNumber, VTask::GetCurrent() == fMainTask);
	return true;
}

TaskState VQzScheduler::RunProcessSlice(sLONG inNumber)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record || inNumber == 0)
		return TS_DEAD;
	// Outside a pass: the caller's time up to the slice is its own.
	VTask::AccountRun(VTask::GetCurrent());
	return RunRecordSlice(*record, inNumber, VTask::GetCurrent() == fMainTask);
}

void VQzScheduler::YieldToMainTask()
{
	if (VTask::GetCurrent()->IsFiber())
		SwitchToMainTask();
}

void VQzScheduler::YieldFiberNow()
{
	// SwitchToMainTask reads nothing of the scheduler after the switch: one removed while
	// the fiber waited is not touched.
	if (VQzScheduler* scheduler = sScheduler)
		scheduler->SwitchToMainTask();
}

void VQzScheduler::RunProcessesFrom(sLONG inFirst, bool inTimedOnly)
{
	// The main task's time up to the pass is its own; each slice is its process's.
	VTask::AccountRun(VTask::GetMain());
	// The table may grow while processes run. The pass runs its slices inline: no call
	// between two slices but the switches.
	const bool fromMainTask = VTask::GetCurrent() == fMainTask;
	for (sLONG number = std::max<sLONG>(inFirst, 1); number < sLONG(fTable.size()); ++number) {
		VQzProcessInfo* record = fTable[size_t(number)].get();
		if (record && !IsHeldAway(number) && IsReadyToRun(*record, inTimedOnly))
			RunRecordSlice(*record, number, fromMainTask);
	}
}

void VQzScheduler::RunAllProcessesOnce()
{
	VTask::SetSystemEventPolling(false);
	RunProcessesFrom(1, true);
	ServerIdleWork();
	VTask::SetSystemEventPolling(true);
}

void VQzScheduler::RunUntilProcessMessageDone(sLONG inNumber)
{
	auto done = [&] {
		VQzProcessInfo* record = GetProcessRecord(inNumber);
		return !record || !record->fMessageToExecute;
	};
	VTask::SetSystemEventPolling(false);
	bool finished = false;
	while (!finished) {
		VTask::AccountRun(VTask::GetMain());
		// The table may grow while processes run: its size is read at each step.
		for (sLONG number = inNumber, steps = 0; !finished && steps < sLONG(fTable.size()) - 1; ++steps) {
			TryRunProcess(number, number != inNumber);
			finished = done();
			if (++number >= sLONG(fTable.size()))
				number = 1;
		}
		if (finished)
			break;
		ServerIdleWork();
		VTask::GetCurrent()->ExecuteMessages(true);
		RegisterPendingProcesses();
		finished = done();
	}
	VTask::SetSystemEventPolling(true);
}

// --- IFiberScheduler

void VQzScheduler::YieldIfSliceOver()
{
	if (IsSliceOver())
		GiveSliceAway();
}

void VQzScheduler::YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument)
{
	if (!IsSliceOver())
		return;
	inBefore(inArgument);
	GiveSliceAway();
}

bool VQzScheduler::IsSliceOver()
{
	// Far from the deadline the coarse clock tells it (a process asks at every few lines it
	// runs): the precise one is read near the deadline only.
	if (fSliceDeadline != 0 && CoarseNow() + CoarseLag() < fSliceDeadline)
		return false;
	sLONG8 now = Now();
	if (fSliceDeadline == 0) {
		fSliceDeadline = now + TicksToClock(fSliceTicks);
		return false;
	}
	return now >= fSliceDeadline;
}

void VQzScheduler::GiveSliceAway()
{
	YieldToOthers();
	if (IsCurrentMainTask()) {
		fSliceDeadline = Now() + TicksToClock(1);
		fSliceTicks = 1;
	}
}

void VQzScheduler::YieldToOthers()
{
	VTask* current = VTask::GetCurrent();
	if (!current->IsMain()) {
		if (current->IsFiber())
			SwitchToMainTask();
		return;
	}
	if (fAccountingDepth == 0) {
		sLONG category = EnterMainAccounting();
		RunAllProcessesOnce();
		LeaveMainAccounting(category);
		return;
	}
	ServerIdleWork();
	if (fGateClosed.load())
		VTask::GetCurrent()->ExecuteMessages(false);
	RunProcessesFrom(1, false);
}

void VQzScheduler::WaitWhileEqual(const std::atomic<sLONG>* inVariable, sLONG inValue)
{
	if (inVariable->load() != inValue)
		return;
	if (IsCurrentMainTask()) {
		MainTaskWait(inVariable, inValue, -1);
		return;
	}
	VQzProcessInfo* record = GetCurrentProcessRecord();
	if (!record) {
		VTask::GetMain()->YieldToFiber(); // a fiber of no process: this scheduler never resumes it
		return;
	}
	record->fWatched = inVariable;
	record->fWatchedValue = inValue;
	record->fWaitWhileEqual = true;
	VTask::GetMain()->YieldToFiber();
	if ((record = ResumedRecord()) != nullptr)
		record->fWatched = nullptr;
}

void VQzScheduler::WaitWhileEqualFor(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG inMilliseconds)
{
	if (inVariable->load() != inValue)
		return;
	double ticks = double(sLONG8(inMilliseconds) * 60 / 1000);
	if (IsCurrentMainTask()) {
		MainTaskWait(inVariable, inValue, Now() + TicksToClock(std::max(ticks, 0.0)));
		return;
	}
	VQzProcessInfo* record = GetCurrentProcessRecord();
	if (!record) {
		VTask::GetMain()->YieldToFiber();
		return;
	}
	// A wait shorter than a tick still lasts one: the process gives up its slice.
	record->fWaitLength = ticks > 0 ? ticks : 1;
	record->fWatched = inVariable;
	record->fWatchedValue = inValue;
	record->fWaitWhileEqual = true;
	record->fWaitDeadline = Now() + TicksToClock(record->fWaitLength);
	VTask::GetMain()->YieldToFiber();
	if ((record = ResumedRecord()) != nullptr)
		record->fWatched = nullptr;
}

void VQzScheduler::MainTaskWait(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG8 inEnd)
{
	bool account = fAccountingDepth == 0;
	sLONG category = account ? EnterMainAccounting() : 0;
	do {
		ServerIdleWork();
		if (fGateClosed.load())
			VTask::GetCurrent()->ExecuteMessages(false);
		RunProcessesFrom(1, false);
		RegisterPendingProcesses();
		if (inVariable->load() != inValue)
			break;
		sLONG8 now = Now();
		if (inEnd >= 0 && now >= inEnd)
			break;
		// Nothing ready: sleep until a wake, an event, the nearest deadline or the next poll.
		double ticks = 0;
		if (MayWaitForSystemEvents() && GetProcessesReadiness(now, ticks, false) == 0) {
			ticks = std::min(ticks, kMainWaitPoll);
			if (inEnd >= 0)
				ticks = std::min(ticks, ClockToTicks(inEnd - now));
			WaitAndRouteSystemEvent(ticks);
		}
	} while (inVariable->load() == inValue && (inEnd < 0 || Now() < inEnd));
	if (account)
		LeaveMainAccounting(category);
}

void VQzScheduler::AdjustBusyCount(bool inLeave)
{
	PassGate();
	sLONG delta = inLeave ? -1 : 1;
	if (VQzProcessInfo* record = GetCurrentProcessRecord())
		record->fBusyCount.fetch_add(delta);
	fBusyCount.fetch_add(delta);
}

sLONG VQzScheduler::GetBusyCount() const
{
	VQzProcessInfo* record = GetCurrentProcessRecord();
	return record ? record->fBusyCount.load() : 0;
}

void VQzScheduler::SetBusyCount(sLONG inCount)
{
	PassGate();
	if (VQzProcessInfo* record = GetCurrentProcessRecord())
		fBusyCount.fetch_add(inCount - record->fBusyCount.exchange(inCount));
}

bool VQzScheduler::MayWaitForSystemEvents()
{
	if (fHoldOff && Now() < fHoldOffEnd)
		return false;
	fHoldOff = false;
	return fBusyCount.load() == 0;
}

void VQzScheduler::AdjustNoInterruptCount(bool inDecrement) { AdjustProcessNoInterruptCount(fCurrentNumber, inDecrement); }

void VQzScheduler::WakeMainTask()
{
	// Fibers run on the main thread: the main task looks at what they changed before it
	// sleeps. A wake from a thread is kept even when the main task does not wait yet.
	if (!VTask::GetCurrent()->IsCooperative())
		fEvents->Wake();
}

void VQzScheduler::AdjustMessageLoopCount(bool inIncrement)
{
	if (VQzProcessInfo* record = GetCurrentProcessRecord())
		record->fMessageLoopCount += inIncrement ? 1 : -1;
}

// --- Suspending process switching

void VQzScheduler::SuspendProcessSwitching()
{
	if (fTrapsInstalled) {
		ShellTrapsSlot().Get().RemoveShellTraps();
		fTrapsInstalled = false;
	}
	fSwitchingSuspension.fetch_add(1);
}

void VQzScheduler::ResumeProcessSwitching()
{
	ShellTrapsSlot().Get().InstallShellTraps();
	fTrapsInstalled = true;
	sLONG suspended = fSwitchingSuspension.load();
	while (suspended != 0 && !fSwitchingSuspension.compare_exchange_weak(suspended, suspended - 1)) {
	}
}

void VQzScheduler::HoldProcessSwitching(sLONG inIndex, bool inRelease)
{
	if (inIndex != -1)
		return;
	if (inRelease) {
		sLONG holds = fSwitchingHolds.load();
		while (holds != 0 && !fSwitchingHolds.compare_exchange_weak(holds, holds - 1)) {
		}
		return;
	}
	if (fSwitchingHolds.fetch_add(1) == 0)
		fHoldingProcess = CurrentProcessNumber.load();
}

// --- Gate and hold-off

void VQzScheduler::CloseGate()
{
	fGate.Reset();
	fGateClosed.store(true);
}

void VQzScheduler::OpenGate()
{
	fGateClosed.store(false);
	fGate.Unlock();
}

void VQzScheduler::PassGate()
{
	if (fGateClosed.load() && !IsCurrentMainTask())
		fGate.Lock();
}

void VQzScheduler::HoldOffSystemEventWait()
{
	fHoldOffEnd = Now() + TicksToClock(12);
	fHoldOff = true;
}

// --- Waits and counts of processes

void VQzScheduler::AbortProcessStatusWait(sLONG inNumber)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (record && record->fStatus)
		record->fStatus->store(kAbortedStatusWait);
}

VQzProcessInfo* VQzScheduler::SetCurrentProcessStatusWait(std::atomic<sLONG>* inStatus)
{
	VQzProcessInfo* record = GetCurrentProcessRecord();
	if (record)
		record->fStatus = inStatus;
	return record;
}

sLONG VQzScheduler::WaitForStatus(std::atomic<sLONG>* inStatus)
{
	while (inStatus->load() > 0) {
		if (IsCurrentMainTask()) {
			sLONG value = inStatus->load();
			MainTaskWait(inStatus, value, Now() + TicksToClock(kMainWaitPoll));
			continue;
		}
		if (!SetCurrentProcessStatusWait(inStatus)) {
			VTask::GetMain()->YieldToFiber();
			continue;
		}
		YieldToMainTask();
		if (VQzProcessInfo* record = ResumedRecord())
			record->fStatus = nullptr;
		if (!sScheduler)
			break;
	}
	return inStatus->load();
}

void VQzScheduler::WaitForProcessEvent(double inTicks)
{
	VQzProcessInfo* record = GetCurrentProcessRecord();
	if (!record)
		return;
	VTask* task = record->fTask.Get();
	++fEventWaiters;
	record->fWaitingForEvent = true;
	record->fWaitLength = inTicks;
	record->fQueueStamp = task->GetMessageQueueStamp();
	sLONG userState = task->PushUserState(kEventWaitUserState);
	record->fWaitDeadline = Now() + TicksToClock(inTicks);
	if (!IsCurrentMainTask()) {
		YieldToMainTask();
	} else if (fAccountingDepth == 0) {
		sLONG category = EnterMainAccounting();
		MainIdlePass(true, true);
		LeaveMainAccounting(category);
	} else if (fTable.size() == 1) {
		WaitAndRouteSystemEvent(inTicks);
	} else {
		MainIdlePass(true, true);
	}
	if (sScheduler == this) {
		if ((record = GetCurrentProcessRecord()) != nullptr) {
			record->fWaitingForEvent = false;
			record->fWaitLength = 0;
		}
		--fEventWaiters;
	}
	task->PopUserState(userState);
}

bool VQzScheduler::GetNextProcessEvent(double inTicks, VSystemEvent& outEvent)
{
	for (;;) {
		VQzProcessInfo* record = GetCurrentProcessRecord();
		if (!record)
			return false;
		sLONG number = record->fNumber;
		if (VQzTask* process = GetCurrentProcessContext())
			process->HandlePendingRequests();
		VTask::GetCurrent()->ExecuteMessages(true);
		if ((record = GetCurrentProcessRecord()) == nullptr)
			return false;
		record->fHasCurrentEvent = false;
		VSystemEvent event;
		bool got = TakeProcessEvent(number, true, event);
		if (got) {
			VTask::YieldNow();
		} else {
			WaitForProcessEvent(inTicks);
			got = sScheduler == this && TakeProcessEvent(number, true, event);
		}
		if (!got) {
			// Nothing came: the process does its idle work before its code goes on.
			if (VQzCoreApplication* application = VQzCoreApplication::Get())
				application->DoProcessIdle();
			return false;
		}
		if (DispatchEvent(event))
			continue;
		if ((record = GetCurrentProcessRecord()) != nullptr) {
			record->fCurrentEvent = event;
			record->fHasCurrentEvent = true;
		}
		outEvent = event;
		return true;
	}
}

void VQzScheduler::AdjustProcessSuspendCount(sLONG inNumber, bool inIncrement)
{
	if (VQzProcessInfo* record = GetProcessRecord(inNumber))
		record->fSuspendCount += inIncrement ? 1 : -1;
}

bool VQzScheduler::IsProcessSuspended(sLONG inNumber) const
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	return record && record->fSuspendCount > 0;
}

void VQzScheduler::AdjustProcessNoInterruptCount(sLONG inNumber, bool inDecrement)
{
	if (inNumber == -1) {
		fSwitchingSuspension.fetch_add(inDecrement ? -1 : 1);
		return;
	}
	if (VQzProcessInfo* record = GetProcessRecord(inNumber))
		record->fNoInterruptCount += inDecrement ? -1 : 1;
}

void VQzScheduler::ExpireProcessEventWait(sLONG inNumber)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (record && record->fWaitingForEvent)
		record->fWaitDeadline = Now();
}

bool VQzScheduler::HasPendingProcessMessage(sLONG inNumber) const
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	return record && record->fMessageToExecute;
}

void VQzScheduler::SetProcessMessage(sLONG inNumber, VMessage* inMessage)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record || record->fExecutingMessage)
		return;
	if (inMessage)
		inMessage->Retain();
	if (record->fMessageToExecute)
		record->fMessageToExecute->Release();
	record->fMessageToExecute = inMessage;
	record->fMessageWaiting = inMessage != nullptr;
}

void VQzScheduler::RecordLowestFreeStack(sLONG inNumber, sLONG inFree)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (record && (record->fLowestFreeStack < 0 || inFree < record->fLowestFreeStack))
		record->fLowestFreeStack = inFree;
}

sLONG VQzScheduler::GetProcessLowestFreeStack(sLONG inNumber) const
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	return record ? record->fLowestFreeStack : VTask::GetCurrentFreeStackSize();
}

// --- The main task's idle pass

void VQzScheduler::MainIdlePass(bool inWait, bool inFull)
{
	if (!inWait) {
		ServerIdleWork();
	} else {
		bool waiting = true;
		while (waiting) {
			sLONG activity = ServerIdleWork();
			double ticks = 0;
			if (!MayWaitForSystemEvents() || fEventWaiters <= 0 || !ComputeSystemEventWait(activity, ticks))
				break;
			if (!WaitAndRouteSystemEvent(ticks))
				break;
			// Events came: take the others at once while someone waits for them.
			for (;;) {
				if (!MayWaitForSystemEvents() || fEventWaiters <= 0)
					break;
				ServerIdleWork();
				if (!WaitAndRouteSystemEvent(0)) {
					waiting = false;
					break;
				}
			}
		}
	}
	if (inFull || fGateClosed.load())
		VTask::GetCurrent()->ExecuteMessages(true);
	// The main task's own resource notices (its listeners), between its other messages.
	if (inFull)
		DispatchPendingResourceMessages();
	RunProcessesFrom(1, false);
	if (inFull) {
		RegisterPendingProcesses();
		// The main task stands for the controller task of the dialogs and of the automatic
		// backups while there is none (qzserver runs one, whose turns check the backups).
		ProgressManagerIdle();
		if (VQzControllerTask::GetControllerProcessNumber() < 0)
			RunBackupCheckTurn();
	}
}

void VQzScheduler::RunWhile(const std::function<bool()>& inPredicate)
{
	while (inPredicate()) {
		MainIdlePass(true, true);
		if (!inPredicate())
			break;
		SleepUntilReady(double(fTiming.fMaxTime / 256));
	}
}

void VQzScheduler::IdlePassOrSleep(double inMostTicks)
{
	MainIdlePass(true, true);
	SleepUntilReady(inMostTicks);
}

void VQzScheduler::SleepUntilReady(double inMostTicks)
{
	double ticks = 0;
	sLONG8 now = Now();
	if (MayWaitForSystemEvents() && !VTask::GetMain()->IsAnyMessagePending() && GetProcessesReadiness(now, ticks, false) == 0)
		WaitAndRouteSystemEvent(std::min(ticks, inMostTicks));
}

sLONG VQzScheduler::GetProcessesReadiness(sLONG8 inNow, double& outTicks, bool inWithMainTask) const
{
	outTicks = 0;
	sLONG8 nearest = inNow + TicksToClock(kReadinessHorizon);
	if (inWithMainTask && VTask::GetMain()->IsAnyMessagePending())
		return 2;
	size_t first = inWithMainTask && fTable.size() == 1 ? 0 : 1;
	for (size_t number = first; number < fTable.size(); ++number) {
		const VQzProcessInfo* record = fTable[number].get();
		// A suspended process cannot run: it keeps nobody awake.
		if (!record || record->fHeld || record->fSuspendCount != 0)
			continue;
		bool ready = false;
		if (record->fWatched)
			ready = (record->fWatched->load() != record->fWatchedValue) == record->fWaitWhileEqual;
		if (record->fStatus && record->fStatus->load() <= 0)
			ready = true;
		if (!record->fWatched && !record->fStatus && record->fWaitLength <= 0)
			ready = true;
		if (record->fWaitingForEvent && (record->fTask->GetMessageQueueStamp() != record->fQueueStamp || !record->fEvents.empty()))
			ready = true;
		if (ready)
			return 2;
		if (record->fWaitLength != 0) {
			if (inNow >= record->fWaitDeadline)
				return 2;
			nearest = std::min(nearest, record->fWaitDeadline);
		}
	}
	outTicks = std::fabs(ClockToTicks(nearest - inNow));
	return 0;
}

bool VQzScheduler::ComputeSystemEventWait(sLONG inActivity, double& outTicks) const
{
	double nearest = 0;
	sLONG8 now = Now();
	bool busy = inActivity == 2 || GetProcessesReadiness(now, nearest) == 2;
	if (busy) {
		outTicks = fTiming.fMinTime / 256;
		return ClockToTicks(now - fLastSystemWait) >= std::max<sLONG>(fTiming.fTicksBetween, 1);
	}
	outTicks = fTiming.fMaxTime / 256;
	if (nearest < outTicks)
		outTicks = nearest;
	return true;
}

bool VQzScheduler::WaitForSystemEvent(double inTicks, VSystemEvent& outEvent)
{
	fLastSystemWait = Now();
	VTask::FlushCPUAccounting();
	bool came = fEvents->WaitForEvent(std::max(inTicks, 0.0), outEvent);
	VTask::FlushCPUAccounting();
	return came;
}

bool VQzScheduler::WaitAndRouteSystemEvent(double inTicks)
{
	LeaveMainAccounting(kSystemWait);
	VSystemEvent event;
	bool came = WaitForSystemEvent(inTicks, event);
	EnterMainAccounting();
	LeaveMainAccounting(kPreDispatch);
	// Every event that came first brings the front window's menu bar up to date, so that the
	// routing below (keys and menus go to the front process) sees the process in front now.
	if (came)
		CheckFrontWindow();
	EnterMainAccounting();
	if (!came)
		return false;
	sLONG target = event.fProcess;
	if (event.fRouteByWindow)
		target = GetEventProcess(event);
	if (target > 0) {
		if (VQzProcessInfo* record = GetProcessRecord(target))
			return QueueAndWakeProcess(*record, event);
	}
	if (event.IsKey() && event.fCode == kTextInputCode) {
		(void)VWindowMgr::Get().DeliverInputMethodEvent(event.fInput);
		return true;
	}
	LeaveMainAccounting(kSystemWait);
	if (fMainEventHandler)
		fMainEventHandler(event);
	EnterMainAccounting();
	return true;
}

// --- Server activity

void VQzScheduler::NoteClientRequest()
{
	sLONG8 tick = sLONG8(ClockToTicks(Now()));
	fActivity[size_t(tick % 60)].fetch_add(1);
}

sLONG VQzScheduler::ServerIdleWork()
{
	ISchedulerServer& server = SchedulerServerSlot().Get();
	if (server.IsRemoteClient())
		return 1;
	if (fInServerIdle)
		return 2;
	fInServerIdle = true;
	sLONG8 tick = sLONG8(ClockToTicks(Now()));
	LeaveMainAccounting(kServerIdle);
	if (server.RunIdleStep() && fServerQueue)
		fServerQueue->SetMessageQueueEvent();
	sLONG slot = sLONG(tick % 60);
	if (slot != fLastClearedSlot) {
		fLastClearedSlot = slot;
		for (sLONG8 k = 30; k >= 1; --k)
			fActivity[size_t((tick + k) % 60)].store(0);
	}
	sLONG lookBack = fTiming.fMinTime != 0 ? 2 : 20;
	sLONG answer = 1;
	for (sLONG8 k = 0; k < lookBack && answer == 1; ++k) {
		if (fActivity[size_t((tick - k + 60 * 60) % 60)].load() > 0)
			answer = 2;
	}
	EnterMainAccounting();
	fInServerIdle = false;
	return answer;
}

// --- Accounting

void VQzScheduler::CountEntry(sLONG inPrevious)
{
	sLONG8 now = StatisticsNow();
	fEntryTime = now;
	if (inPrevious >= 0 && size_t(inPrevious) < kAccountingCategories) {
		fTotals[inPrevious] += now - fLeaveTime;
		++fCounts[inPrevious];
	}
}

void VQzScheduler::CountLeave()
{
	sLONG8 now = StatisticsNow();
	fLeaveTime = now;
	fTotals[kMainWork] += now - fEntryTime;
	++fCounts[kMainWork];
	if (now - fWindowStart > kStatisticsWindow) {
		fWindowStart = now;
		for (size_t c = 0; c < kAccountingCategories; ++c) {
			fShownTotals[c] = std::exchange(fTotals[c], 0);
			fShownCounts[c] = std::exchange(fCounts[c], 0);
		}
	}
}

sLONG8 VQzScheduler::StatisticsNow() const
{
	return fStatisticsClock ? fStatisticsClock() : Now() / 1000;
}

void VQzScheduler::SetStatisticsOn(bool inOn)
{
	if (inOn && !fStatisticsOn) {
		// Measured from now: what came before the statistics were on is not counted.
		sLONG8 now = StatisticsNow();
		fEntryTime = fLeaveTime = fWindowStart = now;
		for (size_t c = 0; c < kAccountingCategories; ++c) {
			fTotals[c] = fShownTotals[c] = 0;
			fCounts[c] = fShownCounts[c] = 0;
		}
	}
	fStatisticsOn = inOn;
}

VQzScheduler::VMainStatistics VQzScheduler::GetStatistics() const
{
	VMainStatistics statistics;
	for (size_t c = 0; c < kAccountingCategories; ++c) {
		statistics.fMillisecondsPerSecond[c] = double(fShownTotals[c]) / 3000.0;
		statistics.fCounts[c] = fShownCounts[c];
	}
	return statistics;
}
