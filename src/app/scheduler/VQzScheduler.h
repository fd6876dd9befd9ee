#pragma once

// The main task's scheduler of cooperative language processes. Each process is a fiber of
// the main thread with a record in the process table (index = process number, 0 the main
// task). A process runs for a slice of one tick (1/60 s) and gives the processor back; the
// main task then runs every other ready process once, in number order, and sleeps in the
// system event wait when nothing is ready, for as long as the timing settings allow. Only
// RunProcessSlice and YieldToMainTask switch fibers.

#include "app/scheduler/VSystemEventSource.h"
#include "platform/base/IFiberScheduler.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"
#include "platform/emulation/MacPorts.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VWindow;
class VRegion;
}

class VQzTask;
class VQzFormRecord;
class VQzMenuBar;
class VSchedulerProcessEvents;

// The three timing settings: ticks between two system event waits while processes are
// ready, and the shortest and longest waits in 1/256 tick.
struct VSchedulerTiming {
	ulmo::sWORD fTicksBetween = 0;
	ulmo::sWORD fMinTime = 0;
	ulmo::sWORD fMaxTime = 2048;
	bool operator==(const VSchedulerTiming&) const = default;
};

// The scheduler's record of one process.
class alignas(64) VQzProcessInfo {
public:
	// inResourceFile: the resource file made current at each of the process's slices (-1:
	// none of its own, the one current at its first slice is kept).
	VQzProcessInfo(ulmo::sLONG inNumber, ulmo::VTask* inTask, ulmo::sLONG inSliceTicks, int16_t inResourceFile = -1);
	~VQzProcessInfo();
	VQzProcessInfo(const VQzProcessInfo&) = delete;
	VQzProcessInfo& operator=(const VQzProcessInfo&) = delete;

	// The first cache line holds what the pass over the processes reads of each record and
	// what a switch swaps; the second what a resumption reads.
	const ulmo::VRefPtr<ulmo::VTask> fTask;
	double fWaitLength = 0; // ticks; 0 without a time limit or without a wait
	std::atomic<ulmo::sLONG>* fStatus = nullptr; // waits while *fStatus > 0
	const std::atomic<ulmo::sLONG>* fWatched = nullptr;
	VQzTask* fSavedProcess = nullptr;
	GrafPtr fSavedPort = nullptr;
	ulmo::sLONG fSuspendCount = 0;
	const ulmo::sLONG fSlice; // ticks
	int16_t fSavedMemError = 0;
	int16_t fSavedResFile = -1; // the emulation's resource file number
	bool fHeld = false; // not run until quitting is requested
	bool fWaitingForEvent = false;
	bool fMessageWaiting = false; // fMessageToExecute is set: read by every resumption

	ulmo::VMessage* fMessageToExecute = nullptr; // retained; executed at the next resumption
	const ulmo::sLONG fNumber;
	ulmo::sLONG8 fWaitDeadline = 0; // clock time
	ulmo::uLONG fQueueStamp = 0;
	ulmo::sLONG fWatchedValue = 0;
	bool fWaitWhileEqual = true; // the sense of the watched-variable wait
	ulmo::sLONG fNoInterruptCount = 0;
	ulmo::sLONG fLowestFreeStack = -1;
	std::atomic<ulmo::sLONG> fBusyCount{ 0 };
	ulmo::sLONG fMessageLoopCount = 0;
	bool fExecutingMessage = false;
	std::deque<VSystemEvent> fEvents;
	// The event GetNextProcessEvent answered last, which the language's commands read.
	VSystemEvent fCurrentEvent;
	bool fHasCurrentEvent = false;
	ulmo::VRefPtr<VQzMenuBar> fMenuBar;
	ulmo::uLONG fSeenFrontStamp = 0;
};

class VQzScheduler : public ulmo::IFiberScheduler, public IProcessScheduler {
public:
	// The installed scheduler, null before InstallMainTaskScheduler and after its removal.
	static VQzScheduler* Get();
	// Main task only: makes the scheduler over the event source and installs it as the
	// toolkit's fiber scheduler and the processes' scheduler. False when one is installed.
	static bool InstallMainTaskScheduler(ISystemEventSource* inEvents);
	// Puts the previous schedulers back and deletes this one; fibers still registered are
	// handed back to the toolkit, which runs them to their end.
	static void RemoveMainTaskScheduler();

	// --- IFiberScheduler
	// Slices last a tick or more: a yield point once the coarse clock moves is soon enough.
	bool TakesYieldsByTheClock() const override { return true; }
	void YieldIfSliceOver() override;
	void YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument) override;
	void YieldToOthers() override;
	void WaitWhileEqual(const std::atomic<ulmo::sLONG>* inVariable, ulmo::sLONG inValue) override;
	void WaitWhileEqualFor(const std::atomic<ulmo::sLONG>* inVariable, ulmo::sLONG inValue, ulmo::sLONG inMilliseconds) override;
	void AdjustBusyCount(bool inLeave) override;
	bool MayWaitForSystemEvents() override;
	void UpdateCurrentProcessWindows() override {}
	void AdjustNoInterruptCount(bool inDecrement) override;
	// Threads (or code outside any task) only: ends the main task's system event wait.
	void WakeMainTask() override;
	void RequestSystemEventPoll() override { fLastSystemWait = 0; }
	void AdjustMessageLoopCount(bool inIncrement) override;

	// --- IProcessScheduler
	// On the main task the record is registered at once; from other tasks it waits in the
	// pending records until the main task's next full idle pass.
	ulmo::sLONG AddProcess(ulmo::sLONG inNumber, ulmo::VTask* inTask, ulmo::sLONG inSliceTicks, ulmo::sLONG inLayer) override;
	void AbortProcessStatusWait(ulmo::sLONG inNumber) override;
	void SetCpuPriorities(ulmo::sLONG inPacked) override { SetTimingSettings(DecodeSchedulerSettings(inPacked)); }

	// --- Processes
	void RegisterPendingProcesses();
	void RemoveProcessRecord(ulmo::sLONG inNumber);
	// Inline: every switch reads them.
	VQzProcessInfo* GetProcessRecord(ulmo::sLONG inNumber) const
	{
		if (inNumber < 0 || size_t(inNumber) >= fTable.size())
			return nullptr;
		return fTable[size_t(inNumber)].get();
	}
	VQzProcessInfo* GetCurrentProcessRecord() const
	{
		ulmo::VTask* current = ulmo::VTask::GetCurrent();
		if (current->IsMain())
			return GetProcessRecord(0);
		if (current->IsFiber() && current->GetKind() == kProcessTaskKind)
			return GetProcessRecord(ulmo::sLONG(current->GetKindData()));
		return nullptr;
	}
	bool HasProcessRecord(ulmo::sLONG inNumber) const { return GetProcessRecord(inNumber) != nullptr; }
	ulmo::sLONG GetCurrentProcessNumber() const { return fCurrentNumber; }
	// Runs one slice of the process when it is ready; true when it ran.
	bool TryRunProcess(ulmo::sLONG inNumber, bool inTimedOnly);
	ulmo::TaskState RunProcessSlice(ulmo::sLONG inNumber);
	// In a process: gives the processor to the main task; a resumption first executes the
	// process's pending message.
	void YieldToMainTask();
	// The fibers' YieldNow while installed: the same as YieldToOthers in a fiber.
	static void YieldFiberNow();
	void RunAllProcessesOnce();
	// Main task only: runs the processes, starting at that number and going round, until the
	// process has no message left to execute (or is gone); the main task's own work is done
	// after each round. Other processes run only when their timed waits are over.
	void RunUntilProcessMessageDone(ulmo::sLONG inNumber);
	// One pass of the main task's loop: waits for system events when allowed (inWait),
	// executes the main task's messages (inFull), runs the ready processes, and registers
	// the pending ones (inFull).
	void MainIdlePass(bool inWait, bool inFull);
	// The main task's run loop until the predicate answers false: idle passes, and sleeps in
	// the system event wait while nothing is ready.
	void RunWhile(const std::function<bool()>& inPredicate);
	// Main task only: one idle pass, then, when nothing is ready to run, a sleep in the system
	// event wait of at most inMostTicks (a message to the main task or a process that becomes
	// ready ends it): the turn of a wait loop that must not spin.
	void IdlePassOrSleep(double inMostTicks);

	// --- Waits of the current process
	void WaitForProcessEvent(double inTicks);
	// The next event posted to the current process, waiting up to the ticks; false when none.
	bool GetNextProcessEvent(double inTicks, VSystemEvent& outEvent);
	VQzProcessInfo* SetCurrentProcessStatusWait(std::atomic<ulmo::sLONG>* inStatus);
	// Waits until *inStatus drops to 0 or below (or is aborted); answers the value.
	ulmo::sLONG WaitForStatus(std::atomic<ulmo::sLONG>* inStatus);
	void AdjustProcessSuspendCount(ulmo::sLONG inNumber, bool inIncrement);
	bool IsProcessSuspended(ulmo::sLONG inNumber) const;
	void AdjustProcessNoInterruptCount(ulmo::sLONG inNumber, bool inDecrement);
	void ExpireProcessEventWait(ulmo::sLONG inNumber);
	bool HasPendingProcessMessage(ulmo::sLONG inNumber) const;
	// Queues the message (retained) for the process's next resumption.
	void SetProcessMessage(ulmo::sLONG inNumber, ulmo::VMessage* inMessage);
	void RecordLowestFreeStack(ulmo::sLONG inNumber, ulmo::sLONG inFree) override;
	ulmo::sLONG GetProcessLowestFreeStack(ulmo::sLONG inNumber) const;

	// --- Busy counts, gate and hold-off (any thread)
	ulmo::sLONG GetBusyCount() const;
	void SetBusyCount(ulmo::sLONG inCount);
	ulmo::sLONG GetTotalBusyCount() const { return fBusyCount.load(); }
	void CloseGate();
	void OpenGate();
	void PassGate();
	void HoldOffSystemEventWait();
	void EndHoldOff() { fHoldOff = false; }
	ulmo::sLONG GetSwitchingSuspension() const { return fSwitchingSuspension.load(); }

	// --- Timing
	VSchedulerTiming GetTimingSettings() const { return fTiming; }
	void SetTimingSettings(const VSchedulerTiming& inTiming) { fTiming = inTiming; }
	static ulmo::sLONG EncodeSchedulerSettings(const VSchedulerTiming& inTiming);
	// Keeps the current min time when the decoded one exceeds the decoded max time.
	VSchedulerTiming DecodeSchedulerSettings(ulmo::sLONG inCode) const;
	// 0, 1 or 2; 3 when the values are no preset's.
	static ulmo::sLONG FindSchedulerPreset(const VSchedulerTiming& inTiming);
	// Preset 0, 1 or 2; all zero for any other number.
	static VSchedulerTiming GetSchedulerPreset(ulmo::sLONG inPreset);
	// The timings of the "Qz" section of the shell settings file at inPath ("MAXTIME",
	// "MINTIME", "TICKSBETWEEN"), each missing one kept from inTiming.
	static VSchedulerTiming ReadShellTimingSettings(const std::string& inPath, const VSchedulerTiming& inTiming);

	// --- Server activity: the server side counts each client request received.
	void NoteClientRequest();
	// The task whose message-queue event the idle work sets when the server's idle step did
	// some work (retained; null for none).
	void SetServerActivityQueue(ulmo::VTask* inTask) { fServerQueue = ulmo::VRefPtr<ulmo::VTask>(inTask); }

	// --- Process switching: suspended around calls into plug-ins and printing, which take
	// the window routines back from the shell's replacements meanwhile.
	void SuspendProcessSwitching() override;
	void ResumeProcessSwitching() override;
	// Holds of the main task's switching (index -1): while any is held, only the process that
	// took the first hold runs (a contextual menu's loop). Release undoes one.
	void HoldProcessSwitching(ulmo::sLONG inIndex, bool inRelease);
	ulmo::sLONG GetSwitchingHolds() const { return fSwitchingHolds.load(); }
	bool AreShellTrapsInstalled() const { return fTrapsInstalled; }

	// --- Events the main task takes for no process go to this handler (none: dropped).
	void SetMainEventHandler(std::function<void(const VSystemEvent&)> inHandler) { fMainEventHandler = std::move(inHandler); }
	// The application's filter of input events: true when it takes the event itself.
	void SetEventFilter(std::function<bool(const VSystemEvent&)> inFilter) { fEventFilter = std::move(inFilter); }

	// --- Process event queues (VQzScheduler_events.cpp)
	// Appends with the queue's rules: window updates go to the window manager, a new
	// auto-repeat of a key already repeating and a second wheel event fold into the waiting
	// one, and past kMaxQueuedEvents the oldest expendable input goes.
	static void PostEventToQueue(std::deque<VSystemEvent>& ioQueue, const VSystemEvent& inEvent);
	static constexpr size_t kMaxQueuedEvents = 200;
	void PostEventToProcess(ulmo::sLONG inNumber, const VSystemEvent& inEvent);
	// The next event of the process's queue, an update due for it first; false when none.
	bool TakeProcessEvent(ulmo::sLONG inNumber, bool inRemove, VSystemEvent& outEvent);
	// An update event for the first window of the process waiting to be redrawn.
	bool MakeUpdateEvent(ulmo::sLONG inNumber, bool inCheckWait, VSystemEvent& outEvent);
	bool GetProcessCurrentEvent(ulmo::sLONG inNumber, VSystemEvent& outEvent) const;
	// Whether a command event of that code waits in the process's queue.
	bool IsCommandQueued(ulmo::sLONG inNumber, ulmo::OsType inCommand) const;
	// Takes the mouse, key and window events out of the current process's queue.
	void PurgeInputEvents();
	// An update event is handled here (true) unless its form is busy or disabled.
	bool DispatchEvent(const VSystemEvent& inEvent);

	// --- Routing of system events
	// The process the event goes to, -1 for none; a mouse-up's message becomes its pressed
	// window's handle.
	ulmo::sLONG GetEventProcess(VSystemEvent& ioEvent);
	ulmo::VWindow* GetEventWindow(const VSystemEvent& inEvent, ulmo::sLONG& outPart) const;
	ulmo::sLONG ActivateWindowForMouseDown(ulmo::VWindow* inWindow, ulmo::sLONG inPart);
	void RedirectEventToWindowProcess(const VSystemEvent& inEvent);

	// --- Front window and menu bars
	void CheckFrontWindow();
	void InstallProcessMenuBar(ulmo::sLONG inNumber);
	ulmo::sLONG GetFrontProcess(bool inRefresh);
	bool IsFrontProcessRunning();
	bool HasFrontWindowChanged();
	ulmo::sLONG GetDefaultFrontProcess() const { return fDefaultFrontProcess; }
	void SetDefaultFrontProcess(ulmo::sLONG inNumber) { fDefaultFrontProcess = inNumber; }
	VQzMenuBar* GetProcessMenuBar(ulmo::sLONG inNumber) const;
	// A null bar stands for a new empty one.
	void SetProcessMenuBar(ulmo::sLONG inNumber, VQzMenuBar* inBar);

	// --- Drawing and growing a form in its own process
	// True when the form was drawn (here, or in its process's fiber).
	bool DrawForProcess(VQzFormRecord* inForm, const ulmo::VRegion& inRegion);
	void GrowForProcess(ulmo::VWindow* inWindow);
	bool MayDrawDirectly(ulmo::sLONG inNumber, bool inNeedEmptyQueue) const;
	// Abandons the current process's message to execute.
	void DropCurrentProcessPendingMessage();

	// --- Clock: monotonic, in nanoseconds; a tick is 1/60 s.
	static ulmo::sLONG8 Now();
	static ulmo::sLONG8 TicksToClock(double inTicks);
	static double ClockToTicks(ulmo::sLONG8 inDifference);

	// --- Accounting of the main task's time
	// Inline: each slice enters and leaves; the statistics are kept out of line.
	ulmo::sLONG EnterMainAccounting()
	{
		++fAccountingDepth;
		ulmo::sLONG previous = fCategory;
		if (fStatisticsOn)
			CountEntry(previous);
		fCategory = 0;
		return previous;
	}
	void LeaveMainAccounting(ulmo::sLONG inCategory)
	{
		--fAccountingDepth;
		fCategory = inCategory;
		if (fStatisticsOn)
			CountLeave();
	}
	ulmo::sLONG GetMainAccountingDepth() const { return fAccountingDepth; }
	// The current category: 0 the main task's own work, 1 a process slice, 2 the system event
	// wait and events handled on the main task, 3 the server's idle step, 5 the event
	// pre-dispatch.
	ulmo::sLONG GetMainAccountingCategory() const { return fCategory; }
	// Statistics of the main task's time, kept while on (the runtime explorer turns them on):
	// each category's time and count over windows of 3 s, the last closed window shown.
	static constexpr size_t kAccountingCategories = 6;
	struct VMainStatistics {
		double fMillisecondsPerSecond[kAccountingCategories] = {};
		ulmo::sLONG fCounts[kAccountingCategories] = {};
	};
	void SetStatisticsOn(bool inOn);
	bool AreStatisticsOn() const { return fStatisticsOn; }
	VMainStatistics GetStatistics() const;
	// The statistics' clock in microseconds (tests); null puts the monotonic clock back.
	void SetStatisticsClock(std::function<ulmo::sLONG8()> inClock) { fStatisticsClock = std::move(inClock); }

protected:
	~VQzScheduler() override;

private:
	explicit VQzScheduler(ISystemEventSource* inEvents);

	// YieldIfSliceOver's halves: whether the slice is over (its clock starts at the first
	// check), and the yield once it is.
	bool IsSliceOver();
	void GiveSliceAway();

	// Under no lock, main task only; answers n or -1 (the record is then deleted).
	ulmo::sLONG RegisterProcess(std::unique_ptr<VQzProcessInfo> inRecord);
	// Inline in VQzScheduler.cpp, their only users: each runs at every slice.
	// inNumber: the record's (its entry in the table); inFromMainTask: the caller is the main
	// task, which switches without the checks.
	inline ulmo::TaskState RunRecordSlice(VQzProcessInfo& ioRecord, ulmo::sLONG inNumber, bool inFromMainTask);
	inline void SwitchToMainTask();
	// The messages left for a resumed process, each served before its own code goes on.
	static void ServeResumedMessages(ulmo::VTask* inMainTask, VQzProcessInfo* inRecord);
	// The current process's record after a switch back; null when the scheduler was removed
	// while the process waited.
	static inline VQzProcessInfo* ResumedRecord();
	// Whether the process may run now (a wait of it that is over is ended); inTimedOnly: only
	// when it yielded or its timed wait is over.
	inline bool IsReadyToRun(VQzProcessInfo& ioRecord, bool inTimedOnly);
	bool IsWaitOver(VQzProcessInfo& ioRecord, bool inTimedOnly);
	void ResumeRecord(VQzProcessInfo& ioRecord);
	void RunProcessesFrom(ulmo::sLONG inFirst, bool inTimedOnly);
	void MainTaskWait(const std::atomic<ulmo::sLONG>* inVariable, ulmo::sLONG inValue, ulmo::sLONG8 inEnd);
	// 2 when something is ready, else 0; outTicks: until the nearest deadline. The main
	// task's own waits leave it out (inWithMainTask false): it is the one asking.
	ulmo::sLONG GetProcessesReadiness(ulmo::sLONG8 inNow, double& outTicks, bool inWithMainTask = true) const;
	bool ComputeSystemEventWait(ulmo::sLONG inActivity, double& outTicks) const;
	bool WaitAndRouteSystemEvent(double inTicks);
	// The system event wait, at most inMostTicks, when no process and no message of the main
	// task is ready.
	void SleepUntilReady(double inMostTicks);
	// Queues the event for the process and gives a process waiting for it its turn; true
	// when the process ran.
	bool QueueAndWakeProcess(VQzProcessInfo& ioRecord, const VSystemEvent& inEvent);
	void InstallProcessEvents(bool inInstall);
	bool WaitForSystemEvent(double inTicks, VSystemEvent& outEvent);
	ulmo::sLONG ServerIdleWork();
	bool IsQuitRequested() const { return false; }
	bool IsCurrentMainTask() const { return ulmo::VTask::GetCurrent()->IsMain(); }

	ulmo::VTask* const fMainTask; // the toolkit's main task, which never goes
	std::vector<std::unique_ptr<VQzProcessInfo>> fTable;
	std::vector<std::unique_ptr<VQzProcessInfo>> fPending;
	ulmo::VCriticalSection fPendingLock;
	std::atomic<ulmo::sLONG> fBusyCount{ 0 };
	ulmo::sLONG8 fHoldOffEnd = 0;
	bool fHoldOff = false;
	ulmo::sLONG fEventWaiters = 0;
	ulmo::sLONG8 fLastSystemWait = 0;
	VSchedulerTiming fTiming;
	std::atomic<bool> fGateClosed{ false };
	ulmo::VSyncEvent fGate;

	ulmo::sLONG fCurrentNumber = 0;
	VQzProcessInfo* fRunningRecord = nullptr; // the record whose slice runs
	ulmo::sLONG fAccountingDepth = 1;
	ulmo::sLONG fCategory = 0;
	ulmo::sLONG8 fSliceDeadline = 0; // 0: set at the slice's first check
	ulmo::sLONG fSliceTicks = 1;
	std::atomic<ulmo::sLONG> fSwitchingSuspension{ 0 };
	std::atomic<ulmo::sLONG> fSwitchingHolds{ 0 };
	ulmo::sLONG fHoldingProcess = 0;
	bool IsHeldAway(ulmo::sLONG inNumber) const { return fSwitchingHolds.load(std::memory_order_relaxed) != 0 && inNumber != fHoldingProcess; }
	ulmo::VRefPtr<ulmo::IFiberScheduler> fPreviousScheduler;
	IProcessScheduler* fPreviousProcessScheduler = nullptr;
	ulmo::VRefPtr<ISystemEventSource> fEvents;
	std::function<void(const VSystemEvent&)> fMainEventHandler;
	std::function<bool(const VSystemEvent&)> fEventFilter;
	std::unique_ptr<VSchedulerProcessEvents> fProcessEvents;
	ulmo::VRefPtr<ulmo::VWindow> fFrontWindow;
	ulmo::uLONG fFrontStamp = 0;
	bool fBackgroundCopy = false;
	ulmo::sLONG fFrontProcess = -1;
	ulmo::sLONG fDefaultFrontProcess = 1;
	bool fInstallingMenuBar = false;

	std::atomic<ulmo::sLONG> fActivity[60] = {};
	ulmo::sLONG fLastClearedSlot = -1;
	bool fInServerIdle = false;
	ulmo::VRefPtr<ulmo::VTask> fServerQueue;
	bool fTrapsInstalled = false;

	ulmo::sLONG8 StatisticsNow() const;
	void CountEntry(ulmo::sLONG inPrevious);
	void CountLeave();
	bool fStatisticsOn = false;
	std::function<ulmo::sLONG8()> fStatisticsClock;
	ulmo::sLONG8 fEntryTime = 0;
	ulmo::sLONG8 fLeaveTime = 0;
	ulmo::sLONG8 fWindowStart = 0;
	ulmo::sLONG8 fTotals[kAccountingCategories] = {};
	ulmo::sLONG fCounts[kAccountingCategories] = {};
	ulmo::sLONG8 fShownTotals[kAccountingCategories] = {};
	ulmo::sLONG fShownCounts[kAccountingCategories] = {};
};

// CheckFrontWindow of the main task's scheduler, when there is one.
void CheckFrontWindowNow();
