#pragma once

// Tasks: units of execution with their own message queue, data slots and state.
// A preemptive task is a thread of its own. A cooperative task is a fiber on the main
// thread with a stack of its own; it runs only when the fiber scheduler switches to it
// (VTask::YieldToFiber), so cooperative tasks never run at the same time as each other or
// as the main task. The main task is the main thread's own context.

#include "platform/base/VRefCountable.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"
#include "platform/base/VWaitPoint.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ulmo {

class VErrorBase;
class VErrorTaskContext;
class VIntlMgr;
class VMessage;
class VTask;

// The installed scheduler's own way of giving the main task the processor from a fiber, which
// VTask::YieldNow of a fiber takes in place of the scheduler's YieldToOthers: no count of calls
// under way. It must not use the scheduler's object after the switch back. Installed and read on
// the main thread; replacing the scheduler (VTaskMgr) takes it out. Without one a fiber yields
// through the scheduler.
class IFiberYieldShortcut {
public:
	virtual void YieldFiberNow() = 0;

protected:
	~IFiberYieldShortcut() = default;
};

VServiceSlot<IFiberYieldShortcut>& FiberYieldShortcutSlot();

// Spaces out the yield points of a loop that offers one at every step, in one of two ways
// the installed fiber scheduler chooses (IFiberScheduler::TakesYieldsByTheClock):
// - by the budget: Due() is true at the first call, then once every kStepsPerYield calls, and
//   sooner when the coarse monotonic clock has moved on since it was last read, so that a loop
//   of slow steps still yields every few milliseconds. The clock is read every
//   kStepsPerClockRead calls while it shows the steps may be slow (it moved between two reads);
//   while it stands still the reads space out, up to kMostStepsPerClockRead calls apart.
// - by the clock, for a scheduler that gives the processor away only once a slice of a tick or
//   more is over: Due() is true at the first call and then only when the coarse clock has moved
//   on since its last read. The reads space out in the same way while it stands still, up to
//   kMostStepsPerClockReadByClock calls apart, and come every kStepsPerClockRead calls again
//   once it moves: quick steps pay for one read in a thousand and a yield a clock tick, slow
//   ones are seen soon after the tick.
class VYieldPacer {
public:
	static constexpr sLONG kStepsPerClockRead = 8;
	static constexpr sLONG kMostStepsPerClockRead = 32;
	static constexpr sLONG kMostStepsPerClockReadByClock = 1024;
	static constexpr sLONG kStepsPerYield = 64;

	bool Due()
	{
		// Armed, the countdown is never below 1 (Arm, Count): one decrement in memory and its
		// test the usual step.
		if (--fCountdown != 0) [[likely]]
			return false;
		return DueAtCheck();
	}
	// Steps taken where no yield may come: a yield they make due comes at the next check.
	void Count(sLONG inSteps)
	{
		fCountdown -= inSteps;
		if (fCountdown <= 0) [[unlikely]] {
			if (PacedByClock()) {
				Arm(1);
				return;
			}
			CountRuns();
			if (fSteps >= kStepsPerYield)
				Arm(1);
			else
				ArmWithinBudget();
		}
	}
	// One step counted where no yield may come, when the step's own check would find none due:
	// false, nothing counted, when the step is to take its check (Due).
	bool CountIfNotDue()
	{
		if (fCountdown > 1) [[likely]] {
			--fCountdown;
			return true;
		}
		return false;
	}
	// Due() for inSteps steps at once known to be short, which need no clock by the budget: true
	// when a yield comes among them, once every kStepsPerYield steps. By the clock they are
	// paced as Due paces its steps.
	bool DueByCount(sLONG inSteps = 1)
	{
		fCountdown -= inSteps;
		if (fCountdown > 0)
			return false;
		if (PacedByClock())
			return DueAtCheck();
		CountRuns();
		if (fSteps < kStepsPerYield) {
			// Short steps read no clock: the next check at the budget.
			Arm(kStepsPerYield - fSteps);
			return false;
		}
		fSteps = 0;
		++fYields;
		Arm(fReadEvery);
		return true;
	}
	// How many times Due or DueByCount told a yield to come: unchanged over a run that checks
	// only through them, nothing else ran in between.
	uint32_t GetYields() const { return fYields; }
	// How many times Due read the clock.
	uint32_t GetClockReads() const { return fClockReads; }

	// The coarse monotonic clock in its own ticks (a few milliseconds), cheap to read.
	static sLONG8 GetCoarseClockTicks();
	// Whether the pacers pace by the clock: set with the fiber scheduler (VTaskMgr), read by
	// every thread.
	static void SetPacedByClock(bool inByClock) { sPacedByClock.store(inByClock, std::memory_order_relaxed); }
	static bool PacedByClock() { return sPacedByClock.load(std::memory_order_relaxed); }

private:
	// Due() once the countdown has run out: the clock read.
	bool DueAtCheck();
	bool DueAtCheckByClock();
	// The steps the countdown has passed since it was armed (several steps at once may pass
	// it) added to the steps.
	void CountRuns() { fSteps += fArmed - fCountdown; }
	void Arm(sLONG inSteps)
	{
		fArmed = inSteps;
		fCountdown = inSteps;
	}
	// The next check at the clock's spacing, and at the latest when the steps reach the budget.
	void ArmWithinBudget() { Arm(std::min(fReadEvery, kStepsPerYield - fSteps)); }

	static std::atomic<bool> sPacedByClock;

	sLONG fCountdown = 1;
	sLONG fArmed = 1; // what the countdown started from
	sLONG fSteps = kStepsPerYield;
	sLONG fReadEvery = kStepsPerClockRead;
	sLONG8 fLastTicks = -1;
	uint32_t fYields = 0;
	uint32_t fClockReads = 0;
};

enum ETaskStyle : sLONG {
	eTaskStylePreemptive = 1, // a thread of its own
	eTaskStyleMain = 2, // the main thread's own context (the main task)
	eTaskStyleFiber = 3 // a fiber on the main thread
};

enum TaskState : sLONG {
	TS_CREATING = 0, // made, not yet run
	TS_RUN_PENDING = 1, // Run called, its routine has not started
	TS_RUNNING = 2,
	TS_DYING = 3, // killed: its waits end and it should return from its routine
	TS_DEAD = 4
};

using VTaskID = sLONG;
using VTaskDataKey = sLONG;
using TaskDataDestructor = void (*)(void* inData);
using TaskRunProc = std::function<sLONG(VTask* inTask)>;

constexpr OsType kTASK_KIND_MAIN = MakeOsType("main");
constexpr OsType kTASK_KIND_ADOPTED = MakeOsType("thrd"); // a thread made outside the toolkit

// The thread's current task once known (VTask::GetCurrent finds it the first time). The library
// is loaded with the program, never opened later: initial-exec, read at a fixed offset from the
// thread pointer by an inline GetCurrent.
extern __thread VTask* tCurrentTask __attribute__((tls_model("initial-exec")));

class VTask : public IRefCountable {
public:
	// A stack size of 0 takes the default of the style.
	VTask(VSize inStackSize, ETaskStyle inStyle, TaskRunProc inRunProc);
	VTask(const VTask&) = delete;
	VTask& operator=(const VTask&) = delete;

	// --- Life
	// Starts the thread, or makes the fiber ready for the scheduler. False when the task
	// was run before, was killed before it ran, or no thread or stack could be had.
	bool Run();
	// Asks the task to end: its state becomes dying, its message waits and sleeps end with
	// the abort answer. The routine itself decides when to return.
	void Kill();
	// Ends the calling task now, unwinding its stack; a fiber then switches to inNextFiber
	// (the main task when null). Must be called by the task itself; the main task cannot exit.
	[[noreturn]] void Exit(VTask* inNextFiber = nullptr);
	// True once the task is dead; false when the time ran out (negative: no limit).
	// A cooperative caller lets the fibers run meanwhile.
	bool WaitForDeath(sLONG inMilliseconds);
	TaskState GetState() const { return TaskState(fState.load()); }
	bool IsDying() const { return fDying.load() != 0; }
	// The routine's answer, once dead.
	sLONG GetExitCode() const { return fExitCode; }

	// --- Identity
	ETaskStyle GetTaskStyle() const { return fStyle; }
	bool IsCooperative() const { return fStyle != eTaskStylePreemptive; }
	bool IsFiber() const { return fStyle == eTaskStyleFiber; }
	bool IsMain() const { return fStyle == eTaskStyleMain; }
	VTaskID GetID() const { return fID; }
	// The thread's kernel id; fibers answer the main thread's.
	sLONG GetSystemID() const { return fSystemID.load(); }
	void SetName(const VString& inName);
	void GetName(VString& outName) const;
	VString GetName() const;
	void SetKind(OsType inKind) { fKind.store(inKind); }
	OsType GetKind() const { return fKind.load(); }
	void SetKindData(intptr_t inData) { fKindData.store(inData); }
	intptr_t GetKindData() const { return fKindData.load(); }
	VSize GetStackSize() const { return fStackSize; }
	// The main thread's stack, from its top to the soft limit below it, without reading the
	// process's memory map; false on another thread or when that limit is unlimited (or huge).
	static bool GetMainThreadStack(char*& outBottom, VSize& outBytes);

	// --- The current task. Threads made outside the toolkit get a preemptive task of kind
	// kTASK_KIND_ADOPTED on first use.
	static VTask* GetCurrent()
	{
		if (VTask* task = tCurrentTask)
			return task;
		return FindCurrent();
	}
	static VTaskID GetCurrentID() { return GetCurrent()->GetID(); }
	static VTask* GetMain();
	static bool IsCurrentMain() { return GetCurrent()->IsMain(); }

	// --- Giving the processor away
	// Lets other tasks run when the current slice is over (the scheduler decides).
	static void Yield();
	// The same, calling inBefore(inArgument) first when the processor is given away.
	static void Yield(void (*inBefore)(void*), void* inArgument);
	// Lets other tasks run now.
	static void YieldNow();
	// Switches from the current cooperative task to this one (a fiber or the main task).
	// For fiber schedulers; does nothing off the main thread or on a dead fiber.
	void YieldToFiber();
	// YieldToFiber without its checks, for a scheduler that made them once for both
	// switches of a slice: called on the main thread by a cooperative task other than this
	// one, which waits in a switch (a fiber that was started and has not ended, or the main
	// task while one of its fibers runs).
	void SwitchToWaitingTask();
	// The same for a slice of this task: when the caller has the processor back, the time
	// since the last account is this task's (AccountSlice).
	void RunWaitingTaskSlice();
	// The calling task sleeps; cooperative tasks let the fibers run meanwhile. A kill ends it.
	static void Sleep(sLONG inMilliseconds);
	// Bytes left between the caller's frame and the end of the current task's stack.
	static sLONG GetCurrentFreeStackSize();

	// While polling is off (a count), the event loop of the main task does not look for
	// system events. Counted per task.
	static void SetSystemEventPolling(bool inOn);
	static bool IsSystemEventPollingOn();

	// --- Data of the task under keys made once per process
	static VTaskDataKey CreateDataKey(TaskDataDestructor inDestructor = nullptr);
	// The first keys are read and, when they have no destructor, written here without a call:
	// running code swaps some on every call.
	void* GetData(VTaskDataKey inKey) const
	{
		if (inKey >= 1 && size_t(inKey) <= kLockFreeDataKeys)
			return fLockFreeData[size_t(inKey - 1)].load(std::memory_order_acquire);
		return GetDataLocked(inKey);
	}
	// The destructor of the key runs on the replaced value, and on the value left at death.
	void SetData(VTaskDataKey inKey, void* inData)
	{
		if (inKey >= 1 && size_t(inKey) <= kLockFreeDataKeys && (sLockFreeKeysWithDestructor.load(std::memory_order_acquire) & (uint32_t(1) << (inKey - 1))) == 0) {
			fLockFreeData[size_t(inKey - 1)].store(inData, std::memory_order_release);
			return;
		}
		SetDataOwned(inKey, inData);
	}
	static void* GetCurrentData(VTaskDataKey inKey) { return GetCurrent()->GetData(inKey); }
	static void SetCurrentData(VTaskDataKey inKey, void* inData) { GetCurrent()->SetData(inKey, inData); }

	// --- User states: a stack of numbers telling what the task is waiting for
	// Answers a token for PopUserState, which removes this state and any pushed after it.
	sLONG PushUserState(sLONG inState);
	void PopUserState(sLONG inToken);
	// The state on top, 0 when none.
	sLONG GetUserState() const;

	// --- Messages. The execution calls act only when called by the task itself.
	// Executes the queued messages (all, or only the first); answers whether any ran.
	bool ExecuteMessages(bool inAll = true);
	// Executes the queued messages; when there were none, waits up to the time for one and
	// executes what came. Answers the number executed.
	sLONG ExecuteMessagesWithTimeout(sLONG inMilliseconds);
	// Waits, executing messages as they come, until the message-queue event is set (which it
	// resets), the task is killed, or the time runs out (negative: no limit). False on a
	// time-out.
	bool WaitAndExecuteMessages(sLONG inMilliseconds);
	// Takes the next message out of the queue without executing it, waiting up to the time.
	// Null on a time-out or a kill. The caller executes and releases it.
	VMessage* RetainMessageWithTimeout(sLONG inMilliseconds);
	bool IsAnyMessagePending() const;
	// Changes whenever a message is queued or the message-queue event is set.
	uLONG GetMessageQueueStamp() const { return fQueueStamp.load(); }
	// Wakes the task out of WaitAndExecuteMessages (any task may call it).
	void SetMessageQueueEvent();
	void ResetMessageQueueEvent() { fQueueEvent.store(0); }
	// Alive, and no message has waited in its queue for more than 5 seconds.
	bool IsResponding() const;

	// --- Accounting
	// Seconds of processor time. A fiber's time is measured at each switch; its split
	// between user and system follows the main thread's.
	void GetCPUTimes(Real& outUser, Real& outSystem) const;
	// Their sum, without the split a fiber's times need.
	Real GetCPUTime() const;
	// Percentage of one processor used since the previous call (since the start at first).
	Real GetCPUUsage();
	// Shares out the main thread's processor time among its cooperative tasks up to now.
	// Schedulers call it before and after the main thread sleeps, so that the sleep does
	// not blur the shares. Main thread only.
	static void FlushCPUAccounting();
	// Credits the main thread's time since the last account to inTask, which ran meanwhile,
	// and shares out the window of time when it is over. A switch accounts nothing:
	// schedulers account at their boundaries, for a fiber when its slice comes back and for
	// the main task before a pass over the fibers. Main thread only.
	static void AccountRun(VTask* inTask);
	// The same without looking whether the window is over: a counter read, for the slices of
	// a pass, which the AccountRun before the next pass or the flush before a sleep shares
	// out. Main thread only.
	static void AccountSlice(VTask* inTask);

	// --- Regional settings of the task (the process default unless set; not owned)
	void SetIntlManager(VIntlMgr* inMgr) { fIntlMgr.store(inMgr); }
	static VIntlMgr* GetCurrentIntlManager();

	// --- Errors. Each task has its own error contexts (made on first use), so that errors
	// follow the task across fiber switches; VErrorTaskContext::GetCurrent answers the
	// current task's. Called by the task itself.
	VErrorTaskContext* GetErrorContext();
	// Pushes the error (retained) on the current context; answers its code.
	VError PushError(VErrorBase* inError);
	// The same, taking over the caller's reference.
	VError PushRetainedError(VErrorBase* inError);
	VError GetLastError();
	void FlushErrors();
	// Points VErrorTaskContext::GetCurrent at the current task's contexts. Done when the
	// library loads; again after someone installed another provider.
	static void InstallErrorContextProvider();

	// For the message layer: queues a retained message (coalescing it when it can). False
	// when the task is dead; the message is then not kept.
	bool EnqueueMessage(VMessage* inMessage);
	// For the message layer: wakes the task when it waits for messages or answers.
	void Wake();
	// For the message layer: waits until Wake, or until the time is over. False on time-out.
	bool WaitForWake(sLONG inMilliseconds);
	// Clears the wake flag before looking at what the task waits for.
	void ClearWake() { fWake.store(0); }

protected:
	~VTask() override;

private:
	friend class VTaskMgr;
	struct FiberContext;
	struct ThreadStart;

	// The main task and adopted threads.
	VTask(ETaskStyle inStyle, OsType inKind);
	static VTask* FindCurrent(); // GetCurrent the first time on a thread
	static VTask* AdoptCurrentThread();

	void RunRoutine();
	sLONG ExecuteQueued(bool inAll);
	void Die();
	void AbortPendingMessages();
	void RecordThreadStack();
	static void* ThreadEntry(void* inTask);
	bool StartFiber();
	static void SwitchFiber(VTask* inFrom, VTask* inTo);
	inline void CountSlice(); // AccountSlice of this task
	[[gnu::noinline]] static void AccountFirstSlice(VTask* inTask);
	[[gnu::noinline]] static void YieldNowWithoutShortcut(VTask* inCurrent);
	friend class VSchedulerFiberYield;

	// The first cache line holds what a switch and a scheduler's slice read.
	const VTaskID fID;
	const ETaskStyle fStyle;
	const VSize fStackSize;
	std::atomic<sLONG> fState{ TS_CREATING };
	std::atomic<sLONG> fDying{ 0 };
	std::atomic<sLONG> fDead{ 0 };
	sLONG fExitCode = 0;
	std::unique_ptr<FiberContext> fFiber;
	sLONG fShareIndex = -1; // main thread only: the task's entry in the main thread's window
	TaskRunProc fRunProc;
	VWaitPoint fDeathPoint;
	std::atomic<sLONG> fSystemID{ 0 };
	std::atomic<sLONG8> fCPUMicros{ 0 }; // cooperative tasks: their share of the main thread's
	std::atomic<OsType> fKind{ 0 };
	std::atomic<intptr_t> fKindData{ 0 };
	std::atomic<VIntlMgr*> fIntlMgr{ nullptr };
	std::unique_ptr<VErrorTaskContext> fErrorContext;
	VTask* fExitTarget = nullptr;

	// Stack bounds (lowest usable address and size), for the free stack size.
	char* fStackBottom = nullptr;
	VSize fStackBytes = 0;

	mutable std::mutex fLock; // name, data past the first keys, user states, CPU samples
	VString fName;
	// The first keys' data, read and written without the lock: running code swaps some on
	// every call. The other keys' data is in fData.
	static constexpr size_t kLockFreeDataKeys = 8;
	std::array<std::atomic<void*>, kLockFreeDataKeys> fLockFreeData{};
	// Bit k - 1 set: lock-free key k has a destructor. Set before the key is handed out.
	static inline std::atomic<uint32_t> sLockFreeKeysWithDestructor{ 0 };
	void* GetDataLocked(VTaskDataKey inKey) const;
	// Keys past the first, and keys with a destructor.
	void SetDataOwned(VTaskDataKey inKey, void* inData);
	std::unordered_map<VTaskDataKey, void*> fData;
	std::vector<sLONG> fUserStates;
	sLONG fPollingOffCount = 0;
	sLONG8 fLastUsageWall = 0;
	sLONG8 fLastUsageCPU = 0;

	mutable std::mutex fQueueMutex;
	std::deque<VMessage*> fQueue; // retained
	bool fQueueClosed = false; // dead: nothing more is queued
	std::atomic<uLONG> fQueueStamp{ 0 };
	std::atomic<sLONG> fQueueEvent{ 0 };
	std::atomic<sLONG> fWake{ 0 };
	VWaitPoint fWakePoint;
};

} // namespace ulmo
