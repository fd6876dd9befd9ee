/*
 * Lets processes pause, delay, resume, abort, hide and wait for one another, and answers queries
 * about processes and tasks. A request is a flag on the target, with fDelayAmount beside it for
 * delays and pauses; the target takes it in HandlePendingRequests or, when it already waits, in
 * the loop of DelaySelf. The sign of the amount tells the two waits apart: above 0 it is a delay
 * in milliseconds, otherwise a pause with no end time.
 */
#include "runtime/tasks/ProcessControl.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTaskMgr.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/tasks/VQzWorker.h"

#include <algorithm>
#include <chrono>

using namespace ulmo;

namespace {

// GetTaskTypeCode answers these two for tasks whose kind has no row in its table.
constexpr sLONG kMainTaskListType = -39;
constexpr sLONG kOtherTaskListType = -40;
// Milliseconds past which a delay is long.
constexpr sLONG kLongDelay = 1000;
// Process types that run for the system, not the user.
constexpr sLONG kUncountedTypes[] = { -31, -25, -15 };

VQzTask* CallingProcess() { return GetCurrentProcessContext(); }

bool IsCalling(sLONG inNumber)
{
	VQzTask* current = CallingProcess();
	return current && current->GetNumber() == inNumber;
}

} // namespace

// --- Requests

void VQzTask::Abort()
{
	if (VRefPtr<VQzWorker> worker(RetainWorker(), false); worker)
		KillWorker(worker.Get());
	// Only a language context can be made to abort, so without one the request is not left; the
	// kill below applies either way.
	if (fLanguageContext)
		SetRequest(kProcessAbortRequest);
	fTask->Kill();
	fTask->SetMessageQueueEvent();
	// A killed process left in a status wait would never see its kill: the wait ends
	// whatever the process's type.
	ProcessSchedulerSlot().Get().AbortProcessStatusWait(fNumber);
}

void VQzTask::HandlePendingRequests()
{
	if (fPendingRequests.load() == 0)
		return;
	// One call serves at most one request, a delay before an abort before messages; the others
	// stay pending for a later call.
	if (TakeRequest(kProcessDelayRequest)) {
		sLONG amount = fDelayAmount.exchange(0);
		DelaySelf(amount);
	} else if (TakeRequest(kProcessAbortRequest)) {
		if (fLanguageContext)
			ProcessLanguageControlSlot().Get().StartAborting(fLanguageContext);
	} else if (TakeRequest(kProcessMessagesRequest))
		fTask->ExecuteMessages(true);
}

void VQzTask::DelaySelf(sLONG inAmount)
{
	VTask* task = fTask.Get();
	// The wait blocks the current task, so it is entered only when that is the process's own task.
	if (VTask::GetCurrent() != task)
		return;
	// A resume asked before this wait is not its end.
	fResumed.store(false);
	sLONG amount = inAmount;
	// Each outer turn is one delay or pause, each inner turn one wake-up. If a delay of 300
	// arrives 2000 ms into one of 5000, the inner loop breaks with waiting still true, and the
	// process goes on after about 2300 ms in all.
	for (bool waiting = true; waiting;) {
		const bool paused = amount <= 0;
		// Before a long delay the engine context of the process's database context lets go
		// of what it keeps.
		if (amount > kLongDelay && fBaseContext)
			ProcessContextsSlot().Get().FlushEngineContext(this);
		// A fixed end time keeps wake-ups for messages from lengthening the delay: woken 200 ms
		// into a delay of 500, the process waits only the 300 left.
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(paused ? 0 : amount);
		sLONG state = task->PushUserState(paused ? kPausedUserState : kDelayedUserState);
		for (;;) {
			// A pause keeps -1 here and skips the time test, so only death, an abort, a resume or
			// a new delay gets it out.
			sLONG left = -1;
			if (!paused) {
				left = sLONG(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
				if (left <= 0) {
					waiting = false;
					break;
				}
			}
			(void)task->WaitAndExecuteMessages(left);
			// The abort request is only looked at, not taken, so that HandlePendingRequests still
			// finds it afterwards. The resume mark is cleared as it is read, since it ends one
			// wait only.
			if (task->IsDying() || HasRequest(kProcessAbortRequest) || fResumed.exchange(false)) {
				waiting = false;
				break;
			}
			if (TakeRequest(kProcessDelayRequest)) {
				amount = fDelayAmount.exchange(0);
				break;
			}
		}
		// Popped before the next outer turn pushes again, because a new amount may change the
		// state from delayed to paused or back.
		task->PopUserState(state);
	}
}

void PauseProcess(sLONG inNumber)
{
	if (IsCalling(inNumber)) {
		CallingProcess()->DelaySelf(-1);
		return;
	}
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process)
		return;
	process->SetDelayAmount(-1);
	process->SetRequest(kProcessDelayRequest);
}

void DelayProcess(sLONG inNumber, sLONG inAmount)
{
	if (inAmount < 1)
		return;
	if (IsCalling(inNumber)) {
		CallingProcess()->DelaySelf(inAmount);
		return;
	}
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process)
		return;
	// The amount goes in before the request: a target that took the request first would find 0 and
	// pause instead of delaying.
	process->SetDelayAmount(inAmount);
	process->SetRequest(kProcessDelayRequest);
	sLONG state = process->GetTask()->GetUserState();
	if (state == kDelayedUserState || state == kPausedUserState)
		process->GetTask()->SetMessageQueueEvent(); // it takes the new delay at once
}

void ResumeProcess(sLONG inNumber)
{
	if (IsCalling(inNumber))
		return;
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process)
		return;
	// A delay or pause not yet taken is withdrawn too; left pending, it would send the process
	// into a wait after it was resumed. The resume mark then ends a wait already begun, once the
	// event wakes it.
	process->SetDelayAmount(-1);
	(void)process->TakeRequest(kProcessDelayRequest);
	process->SetResumed();
	process->GetTask()->SetMessageQueueEvent();
}

sLONG HideProcess(sLONG inNumber)
{
	if (inNumber < 2)
		return 0;
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (process) {
		ProcessShellSlot().Get().SetProcessWindowsVisible(process.Get(), false);
		process->SetHidden(true);
	}
	return 0;
}

void ShowProcess(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process)
		return;
	process->SetHidden(false);
	ProcessShellSlot().Get().SetProcessWindowsVisible(process.Get(), true);
}

void BringProcessToFront(sLONG inNumber, VQzDatabase* /*inDatabase*/)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process || process->IsHidden())
		return;
	BringProcessWindowsToFront(inNumber);
}

void WaitForProcessEnd(sLONG inNumber, sLONG inUniqueID)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	// A number can pass to a later process, so the unique ID must match too; otherwise the process
	// meant is taken as ended.
	if (!process || process->GetUniqueID() != inUniqueID)
		return;
	VTask* task = process->GetTask();
	VTask* current = VTask::GetCurrent();
	while (task->GetState() != TS_DEAD) {
		// The waiting task goes on serving its own messages, so that a task which needs an answer
		// from it is not held up.
		current->ExecuteMessages(true);
		// A cooperative task has to yield, since blocking its thread could keep the awaited fiber
		// from ever running. Others block in short steps and return to their messages between
		// them.
		if (current->IsCooperative())
			VTask::YieldNow();
		else
			(void)task->WaitForDeath(10);
	}
}

// --- Queries

sWORD CountUserProcesses()
{
	sWORD count = 0;
	for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
		sLONG type = it.GetCurrentTask()->GetType();
		if (std::find(std::begin(kUncountedTypes), std::end(kUncountedTypes), type) == std::end(kUncountedTypes))
			++count;
	}
	return count;
}

sLONG FindProcessByName(const VString& inPattern)
{
	for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
		VString name;
		it.GetCurrentTask()->GetName(name);
		if (name.EqualToString_Like(inPattern, false))
			return it.GetCurrentNumber();
	}
	return 0;
}

void GetTaskSystemID(VTask* inTask, VString& outText)
{
	outText.Clear();
	if (!inTask)
		return;
	if (sLONG id = inTask->GetSystemID(); id != 0)
		outText.FromLong(id);
	else
		outText.FromHexLong(inTask->GetID(), true);
}

// Looks the task's kind up in the table, so that "HTTP" gives -55. A kind without a row gives -39
// for the main task and -40 for others; a null task gives -40 too.
sLONG GetTaskTypeCode(VTask* inTask)
{
	static constexpr struct {
		OsType fKind;
		sLONG fType;
	} kTypes[] = { { MakeOsType("WKPL"), -41 }, { MakeOsType("WKPS"), -42 }, { MakeOsType("SNET"), -43 }, { MakeOsType("SNSM"), -44 }, { MakeOsType("DBQI"), -45 }, { MakeOsType("DBQF"), -46 }, { MakeOsType("DBQG"), -47 }, { MakeOsType("DBQU"), -48 }, { MakeOsType("DBQC"), -49 }, { MakeOsType("DBQM"), -50 }, { MakeOsType("DBQL"), -51 }, { MakeOsType("SQLS"), -52 }, { MakeOsType("SQLN"), -53 }, { MakeOsType("SQLL"), -54 }, { MakeOsType("HTTP"), -55 }, { MakeOsType("HTLS"), -56 }, { MakeOsType("LOGG"), -57 }, { MakeOsType("HTLF"), -58 } };
	if (!inTask)
		return kOtherTaskListType;
	OsType kind = inTask->GetKind();
	for (const auto& entry : kTypes) {
		if (entry.fKind == kind)
			return entry.fType;
	}
	return inTask->IsMain() ? kMainTaskListType : kOtherTaskListType;
}

// Several user states share one answer: 3 and 4 both give 2. The states DelaySelf pushes,
// kDelayedUserState and kPausedUserState, come out as 1 and 5, and unlisted values as 0.
sLONG MapTaskStateToProcessState(sLONG inUserState)
{
	switch (inUserState) {
		case 1:
			return 1;
		case 2:
			return 5;
		case 3:
		case 4:
			return 2;
		case 5:
		case 7:
		case 8:
			return 4;
		case 6:
			return 3;
		case 9:
			return 7;
		default:
			return 0;
	}
}

VJSONArray* GetProcessesAsJSON()
{
	// The list holds a reference to each task, so one that ends during the loop can still be read.
	std::vector<VRefPtr<VTask>> tasks;
	VTaskMgr::Get()->GetTasks(tasks);
	VRefPtr<VJSONArray> list(new VJSONArray, false);
	for (const VRefPtr<VTask>& task : tasks) {
		VRefPtr<VQzTask> process;
		// For tasks of another kind process stays null, and the entry gets number and ID 0,
		// visible false and a type from GetTaskTypeCode.
		if (task->GetKind() == kProcessTaskKind)
			process.Adopt(FindProcessOfTask(task.Get()));
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		VString name;
		task->GetName(name);
		if (name.IsEmpty() && task->IsMain())
			name = VString("Main");
		VString systemID;
		GetTaskSystemID(task.Get(), systemID);
		Real user = 0, system = 0;
		task->GetCPUTimes(user, system);
		entry->SetPropertyAsString(VString("name"), name);
		entry->SetPropertyAsString(VString("sessionID"), VString());
		entry->SetPropertyAsLong(VString("number"), process ? process->GetNumber() : 0);
		entry->SetPropertyAsLong(VString("ID"), process ? process->GetUniqueID() : 0);
		entry->SetPropertyAsBool(VString("visible"), process ? !process->IsHidden() : false);
		entry->SetPropertyAsString(VString("systemID"), systemID);
		entry->SetPropertyAsLong(VString("type"), process ? process->GetType() : GetTaskTypeCode(task.Get()));
		entry->SetPropertyAsLong(VString("state"), MapTaskStateToProcessState(task->GetUserState()));
		entry->SetPropertyFromDouble(VString("cpuUsage"), task->GetCPUUsage());
		entry->SetPropertyFromDouble(VString("cpuTime"), user + system);
		entry->SetPropertyAsBool(VString("preemptive"), task->GetTaskStyle() == eTaskStylePreemptive);
		list->Push(VJSONValue(entry.Get()));
	}
	// Gives up the local reference without releasing it, so the caller owns the array and must
	// release it.
	return list.Forget();
}

std::atomic<bool> gStepIntoProcessRequest { false };
