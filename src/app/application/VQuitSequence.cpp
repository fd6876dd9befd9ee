#include "app/application/VQuitSequence.h"

#include "app/scheduler/VQzScheduler.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace ulmo;

namespace {

constexpr sLONG kApplicationProcess = 1;

sLONG TicksSince(sLONG inStart)
{
	return std::abs(sLONG(VSystem::GetCurrentTicks()) - inStart);
}

// One turn of the main task: its messages, then every ready process.
void IdlePass()
{
	if (VQzScheduler* scheduler = VQzScheduler::Get())
		scheduler->MainIdlePass(true, true);
	else
		VTask::GetCurrent()->ExecuteMessages(true);
}

void SetAbortRequest(VQzTask* inProcess)
{
	inProcess->SetRequest(kProcessAbortRequest);
	inProcess->GetTask()->SetMessageQueueEvent();
}

} // namespace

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

bool StopLanguageProcesses(const VQuitLimits& inLimits, const std::function<sLONG()>& inFormsHoldingUp)
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	if (!manager)
		return true;
	VQzTask* current = GetCurrentProcessContext();
	sLONG start = sLONG(VSystem::GetCurrentTicks());
	bool done = true;
	do {
		done = true;
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
			VQzTask* process = it.GetCurrentTask();
			if (process == current || IsSparedByQuit(process->GetType()))
				continue;
			if (process->GetTask()->GetState() >= TS_DEAD)
				continue;
			KillProcess(process->GetNumber());
			if (process->GetType() != kApplicationProcessType)
				done = false;
		}
		IdlePass();
	} while ((!done && TicksSince(start) <= inLimits.fProcessesTicks) || inFormsHoldingUp() > 0);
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
	sLONG start = sLONG(VSystem::GetCurrentTicks());
	bool killed = false;
	for (;;) {
		VRefPtr<VQzTask> process(FindProcessByNumber(kApplicationProcess), false);
		if (!process || process->GetTask()->GetState() >= TS_DEAD)
			return true;
		sLONG waited = TicksSince(start);
		if (waited > inLimits.fAbandonApplicationTicks) {
			SetAbortRequest(process.Get());
			return false;
		}
		if (waited > inLimits.fKillApplicationTicks && !killed) {
			KillProcess(kApplicationProcess);
			killed = true;
		}
		process = nullptr;
		IdlePass();
	}
}
