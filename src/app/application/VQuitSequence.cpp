#include "app/application/VQuitSequence.h"

#include "app/scheduler/VQzScheduler.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/base/VValueBag.h"
#include "platform/base/VTask.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

namespace {

constexpr sLONG kApplicationProcess = 1;
// The language's process state of a process running its code.
constexpr sLONG kProcessStateExecuting = 0;

constexpr sLONG kKillWaitMilliseconds = 20000;

std::atomic<sLONG> sProcessesWaitStart{ 0 };
std::atomic<sLONG> sApplicationWaitStart{ 0 };

// The longest sleep of a wait's turn: the wait's limits are looked at this often at least.
constexpr double kWaitTurnTicks = 6;
constexpr sLONG kProcessWaitTurnMilliseconds = 20;

// One turn of a wait: on the main task its messages and every ready process, then a sleep
// while nothing is ready, so that a wait never spins; in a process, its messages and a sleep
// that lets the others run.
void IdlePass()
{
	VTask* task = VTask::GetCurrent();
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (task->IsMain() && scheduler) {
		scheduler->IdlePassOrSleep(kWaitTurnTicks);
		return;
	}
	task->ExecuteMessages(true);
	if (!task->IsMain())
		VTask::Sleep(kProcessWaitTurnMilliseconds);
}

// Turns while the predicate holds, looking at it right after each pass: a wait the pass
// ended does not sleep a turn more.
void WaitWhile(const std::function<bool()>& inPredicate)
{
	VTask* task = VTask::GetCurrent();
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (task->IsMain() && scheduler) {
		scheduler->RunWhile(inPredicate);
		return;
	}
	while (inPredicate())
		IdlePass();
}

// Running its method, neither waiting nor paused: the stop cuts its work short. A process
// whose entry has returned is closing its contexts, which may wait for a server's reply.
bool IsAtItsOwnCode(VQzTask* inProcess)
{
	VTask* task = inProcess->GetTask();
	return !task->IsDying() && inProcess->GetStartState() != kProcessEntryReturned && MapTaskStateToProcessState(task->GetUserState()) == kProcessStateExecuting;
}

void SetAbortRequest(VQzTask* inProcess)
{
	inProcess->SetRequest(kProcessAbortRequest);
	inProcess->GetTask()->SetMessageQueueEvent();
}

} // namespace

sLONG TicksSince(sLONG inTicks)
{
	// In 64 bits: the difference of two 32-bit counts may not fit in 32.
	sLONG8 difference = sLONG8(sLONG(VSystem::GetCurrentTicks())) - sLONG8(inTicks);
	difference = difference < 0 ? -difference : difference;
	return difference > 0x7FFFFFFF ? sLONG(0x7FFFFFFF) : sLONG(difference);
}

void SetActivityTimes(sLONG inTicks)
{
	sProcessesWaitStart.store(inTicks);
	sApplicationWaitStart.store(inTicks);
}

void GetActivityTimes(sLONG& outProcesses, sLONG& outApplication)
{
	outProcesses = sProcessesWaitStart.load();
	outApplication = sApplicationWaitStart.load();
}

bool KillProcessByNumber(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process)
		return false;
	KillProcess(inNumber);
	return true;
}

bool KillProcessAndWait(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process)
		return false;
	KillProcess(inNumber);
	VTask* task = process->GetTask();
	if (!VTask::GetCurrent()->IsMain())
		return task->WaitForDeath(kKillWaitMilliseconds);
	// The main task cannot block: the process ends in a pass of the scheduler.
	auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKillWaitMilliseconds);
	while (task->GetState() < TS_DEAD && std::chrono::steady_clock::now() < end)
		IdlePass();
	return task->GetState() >= TS_DEAD;
}

void SwapBytes64(void* ioValue)
{
	uint8_t* bytes = static_cast<uint8_t*>(ioValue);
	for (int i = 0; i < 4; ++i) {
		uint8_t low = bytes[i];
		bytes[i] = bytes[7 - i];
		bytes[7 - i] = low;
	}
}

bool GetLong8Value(const VValueBag& inBag, const VValueBag::StKey& inKey, sLONG8& outValue)
{
	outValue = 0;
	return inBag.GetLong8(inKey, outValue);
}

VError ReadInt64(VStream& ioStream, sLONG8& outValue)
{
	uint8_t bytes[8] = {};
	VError err = ioStream.GetData(bytes, 8);
	if (err == VE_OK && ioStream.NeedSwap())
		SwapBytes64(bytes);
	std::memcpy(&outValue, bytes, 8);
	if (err != VE_OK)
		outValue = 0;
	return err;
}

VError WriteInt64(VStream& ioStream, sLONG8 inValue)
{
	uint8_t bytes[8];
	std::memcpy(bytes, &inValue, 8);
	if (ioStream.NeedSwap())
		SwapBytes64(bytes);
	return ioStream.PutData(bytes, 8);
}

bool IsSparedByQuit(sLONG inType)
{
	return inType == -15 || inType == -25 || inType == -31;
}

sLONG NotifyProcessesOfQuit()
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (!scheduler || !VQzTaskManager::Get())
		return 0;
	VQzTask* current = GetCurrentProcessContext();
	sLONG count = 0;
	for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
		VQzTask* process = it.GetCurrentTask();
		if (process == current || process->GetTask()->GetState() >= TS_DEAD)
			continue;
		VSystemEvent notice;
		notice.fKind = sLONG(kCommandEventKind);
		notice.fCommand = kQuitNoticeCommand;
		notice.fProcess = process->GetNumber();
		scheduler->PostEventToProcess(process->GetNumber(), notice);
		++count;
	}
	return count;
}

void WaitForQuitNotices(sLONG inMostTicks)
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (!scheduler || !VQzTaskManager::Get())
		return;
	VQzTask* current = GetCurrentProcessContext();
	auto taking = [scheduler, current] {
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
			VQzTask* process = it.GetCurrentTask();
			const sLONG type = process->GetType();
			VTask* task = process->GetTask();
			// Process 1 is waited for on its own; the spared ones are not stopped.
			if (process == current || type == kApplicationProcessType || IsSparedByQuit(type) || task->GetState() >= TS_DEAD || task->IsDying())
				continue;
			const sLONG number = process->GetNumber();
			// A process busy with its own code takes no events: the notice stays queued.
			if (scheduler->IsCommandQueued(number, kQuitNoticeCommand)) {
				const VQzProcessInfo* record = scheduler->GetProcessRecord(number);
				if (record && record->fWaitingForEvent && !scheduler->IsProcessSuspended(number))
					return true;
			} else if (task->GetUserState() == 0) {
				return true;
			}
		}
		return false;
	};
	const sLONG start = sLONG(VSystem::GetCurrentTicks());
	WaitWhile([&] { return taking() && TicksSince(start) <= inMostTicks; });
}

bool WaitForDatabaseIdle(const std::function<bool()>& inBusy, sLONG inMaxMilliseconds)
{
	auto start = std::chrono::steady_clock::now();
	while (inBusy()) {
		auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		if (waited >= inMaxMilliseconds) {
			std::fprintf(stderr, "qz: the database is still busy after %d s; quitting without waiting for it\n", int(inMaxMilliseconds / 1000));
			std::fflush(stderr);
			return false;
		}
		VTask::Sleep(100);
	}
	return true;
}

bool StopLanguageProcesses(const VQuitLimits& inLimits, const std::function<sLONG()>& inFormsHoldingUp, std::vector<VString>* outInterrupted)
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	if (!manager)
		return true;
	VQzTask* current = GetCurrentProcessContext();
	SetActivityTimes(sLONG(VSystem::GetCurrentTicks()));
	bool done = true;
	bool first = true;
	// One look kills whatever is left (again); the wait ends, without sleeping a turn more,
	// once nothing is left to wait for or no time is.
	auto look = [&] {
		done = true;
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
			VQzTask* process = it.GetCurrentTask();
			if (process == current || IsSparedByQuit(process->GetType()))
				continue;
			if (process->GetTask()->GetState() >= TS_DEAD)
				continue;
			if (first && outInterrupted && process->GetType() != kApplicationProcessType && IsAtItsOwnCode(process)) {
				VString name;
				process->GetName(name);
				outInterrupted->push_back(name);
			}
			KillProcess(process->GetNumber());
			if (process->GetType() != kApplicationProcessType)
				done = false;
		}
		first = false;
		return inFormsHoldingUp() > 0 || (!done && TicksSince(sProcessesWaitStart.load()) <= inLimits.fProcessesTicks);
	};
	WaitWhile(look);
	if (done)
		return true;
	for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
		VQzTask* process = it.GetCurrentTask();
		sLONG type = process->GetType();
		if (process != current && !IsSparedByQuit(type) && type != kApplicationProcessType && process->GetTask()->GetState() < TS_DEAD)
			SetAbortRequest(process);
	}
	return false;
}

bool WaitForApplicationProcess(const VQuitLimits& inLimits)
{
	if (!VQzTaskManager::Get())
		return true;
	VQzTask* current = GetCurrentProcessContext();
	if (current && current->GetNumber() == kApplicationProcess)
		return true;
	SetActivityTimes(sLONG(VSystem::GetCurrentTicks()));
	bool killed = false;
	bool ended = true;
	WaitWhile([&] {
		VRefPtr<VQzTask> process(FindProcessByNumber(kApplicationProcess), false);
		if (!process || process->GetTask()->GetState() >= TS_DEAD)
			return false;
		sLONG waited = TicksSince(sApplicationWaitStart.load());
		if (waited > inLimits.fAbandonApplicationTicks) {
			SetAbortRequest(process.Get());
			ended = false;
			return false;
		}
		if (waited > inLimits.fKillApplicationTicks && !killed) {
			KillProcess(kApplicationProcess);
			killed = true;
		}
		return true;
	});
	return ended;
}
