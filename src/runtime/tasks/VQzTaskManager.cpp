#include "runtime/tasks/VQzTaskManager.h"

#include "platform/base/VAssert.h"
#include "platform/emulation/MacResources.h"
#include "runtime/tasks/VQzWorkerRegistry.h"

#include <algorithm>
#include <atomic>

using namespace ulmo;

namespace {

std::atomic<VQzTaskManager*> sManager{ nullptr };

bool IsDead(const VQzTask* inProcess) { return inProcess->GetTask()->GetState() == TS_DEAD; }

} // namespace

VQzTaskManager::VQzTaskManager()
	: fProcesses(1)
	, fDataKey(VTask::CreateDataKey())
	, fWorkers(std::make_unique<VQzWorkerRegistry>())
{}

VQzTaskManager::~VQzTaskManager()
{
	if (sManager.load() == this)
		sManager.store(nullptr);
}

VQzTaskManager* VQzTaskManager::Get() { return sManager.load(); }

void VQzTaskManager::Set(VQzTaskManager* inManager) { sManager.store(inManager); }

VQzTask* VQzTaskManager::NewProcess(ProcessEntryRoutine inEntry, VSize inStackSize, const VString& inName, sLONG inType, VTaskStartupOptions* inOptions, VSecurityToken* inToken, IRefCountable* inParameters, sLONG* outUniqueID)
{
	if (outUniqueID)
		*outUniqueID = 0;
	if (!inOptions)
		return nullptr;
	VSize stack = (inStackSize == 0 ? GetStackSizeForType(inType) : std::min(inStackSize, kMaxProcessStack)) + kProcessExtraStack;
	bool preemptive = inOptions->Has(kProcessPreemptive);
	// The resource file the scheduler makes current at each of the process's slices (-1: none
	// of its own). The databases' layer lists do not exist yet: the shell's current layer is
	// the emulation's current resource file.
	sLONG layer = inOptions->Has(kProcessNoLayer) && !preemptive ? -1 : sLONG(CurResFile());

	VRefPtr<VQzTask> process;
	sLONG number = 0;
	{
		StLocker<VCriticalSection> lock(fLock);
		PurgeEndedProcesses();
		number = 1;
		while (number < sLONG(fProcesses.size()) && fProcesses[size_t(number)])
			++number;
		VRefPtr<VTask> task;
		try {
			task.Adopt(new VTask(stack, preemptive ? eTaskStylePreemptive : eTaskStyleFiber, &VQzTask::RunProcessTask));
			task->SetKind(kProcessTaskKind);
			task->SetKindData(number);
			task->SetName(inName);
			process.Adopt(new VQzTask(number, task.Get(), std::move(inEntry), inType, inToken, inOptions, inParameters));
			if (number == sLONG(fProcesses.size()))
				fProcesses.emplace_back();
			fProcesses[size_t(number)] = process;
		} catch (const std::bad_alloc&) {
			return nullptr;
		}
	}

	bool started = preemptive ? process->GetTask()->Run() : ProcessSchedulerSlot().Get().AddProcess(number, process->GetTask(), 1, layer) == number;
	if (!started) {
		FreeNumber(number, process.Get());
		return nullptr;
	}

	if (inOptions->Has(kProcessWaitForStart)) {
		VTask* creator = VTask::GetCurrent();
		// The process tells the start through the message-queue event, which stays set until
		// taken: a start that comes between the test and the wait is not missed. A task that
		// dies before its routine runs (killed, never scheduled) never leaves 0.
		while (process->GetStartState() == kProcessStarting && process->GetTask()->GetState() != TS_DEAD) {
			// A dying creator's waits end at once: it lets the new process run instead.
			if (creator->IsDying())
				VTask::YieldNow();
			else
				creator->WaitAndExecuteMessages(500);
		}
		if (process->GetStartState() != kProcessRunning && process->GetStartState() != kProcessEntryReturned) {
			FreeNumber(number, process.Get());
			return nullptr;
		}
	}
	if (outUniqueID)
		*outUniqueID = process->GetUniqueID();
	return process.Forget();
}

void VQzTaskManager::FreeNumber(sLONG inNumber, VQzTask* inProcess)
{
	VRefPtr<VQzTask> freed; // released outside the lock
	StLocker<VCriticalSection> lock(fLock);
	if (inNumber < sLONG(fProcesses.size()) && fProcesses[size_t(inNumber)].Get() == inProcess)
		freed = std::move(fProcesses[size_t(inNumber)]);
}

VQzTask* VQzTaskManager::FindProcess(sLONG inNumber)
{
	VRefPtr<VQzTask> dead;
	StLocker<VCriticalSection> lock(fLock);
	if (inNumber < 0 || inNumber >= sLONG(fProcesses.size()))
		return nullptr;
	VRefPtr<VQzTask>& entry = fProcesses[size_t(inNumber)];
	if (!entry)
		return nullptr;
	if (IsDead(entry.Get())) {
		RememberEndedProcessName(inNumber, entry.Get());
		dead = std::move(entry);
		return nullptr;
	}
	return RetainRefCountable(entry.Get());
}

void VQzTaskManager::RememberEndedProcessName(sLONG inNumber, const VQzTask* inProcess)
{
	QZ_ASSERT(fLock.GetUseCount() > 0);
	if (fEndedNames.size() <= size_t(inNumber))
		fEndedNames.resize(size_t(inNumber) + 1);
	inProcess->GetName(fEndedNames[size_t(inNumber)]);
}

void VQzTaskManager::PurgeEndedProcesses()
{
	QZ_ASSERT(fLock.GetUseCount() > 0);
	// Every dead process leaves its name, those trimmed from the end too: a number freed by
	// the trim must not answer the name of an older process.
	for (size_t number = fProcesses.size() - 1; number >= 1; --number) {
		VRefPtr<VQzTask>& entry = fProcesses[number];
		if (entry && IsDead(entry.Get())) {
			RememberEndedProcessName(sLONG(number), entry.Get());
			entry = nullptr;
		}
	}
	while (fProcesses.size() > 1 && !fProcesses.back())
		fProcesses.pop_back();
}

void VQzTaskManager::GetProcessName(sLONG inNumber, VString& outName)
{
	outName.Clear();
	StLocker<VCriticalSection> lock(fLock);
	if (inNumber < 0)
		return;
	if (inNumber < sLONG(fProcesses.size()) && fProcesses[size_t(inNumber)])
		fProcesses[size_t(inNumber)]->GetName(outName);
	else if (inNumber < sLONG(fEndedNames.size()))
		outName = fEndedNames[size_t(inNumber)];
}

bool VQzTaskManager::ProcessExists(sLONG inNumber)
{
	StLocker<VCriticalSection> lock(fLock);
	return inNumber >= 0 && inNumber < sLONG(fProcesses.size()) && fProcesses[size_t(inNumber)];
}

sLONG VQzTaskManager::CountProcesses()
{
	StLocker<VCriticalSection> lock(fLock);
	return sLONG(fProcesses.size()) - 1;
}

sLONG VQzTaskManager::CountAliveProcesses()
{
	StLocker<VCriticalSection> lock(fLock);
	sLONG count = 0;
	for (const auto& entry : fProcesses) {
		if (entry && !IsDead(entry.Get()))
			++count;
	}
	return count;
}

bool VQzTaskManager::IsAnyProcessAlive() { return CountAliveProcesses() > 0; }

sLONG VQzTaskManager::GetTaskProcessNumber(VTask* inTask)
{
	if (!inTask)
		return -1;
	if (inTask->IsMain())
		return 0;
	return inTask->GetKind() == kProcessTaskKind ? sLONG(inTask->GetKindData()) : -1;
}

// --- Iteration

VQzTaskIterator::VQzTaskIterator() { Next(); }

sLONG VQzTaskIterator::Next()
{
	fCurrent = nullptr;
	VQzTaskManager* manager = VQzTaskManager::Get();
	sLONG count = manager ? manager->CountProcesses() : 0;
	while (fNumber >= 0 && fNumber < count) {
		++fNumber;
		fCurrent.Adopt(manager->FindProcess(fNumber));
		if (fCurrent)
			return count;
	}
	fNumber = -1;
	return count;
}
