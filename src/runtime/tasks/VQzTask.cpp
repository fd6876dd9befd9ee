#include "runtime/tasks/VQzTask.h"

#include "runtime/RuntimeHooks.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/tasks/ProcessNotices.h"
#include "runtime/tasks/VQzSemaphore.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorker.h"

#include "platform/emulation/MacPorts.h"
#include "platform/emulation/MacResources.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

VQzTask* CurrentCooperativeProcess = nullptr;

namespace {

std::atomic<sLONG> sLastUniqueID{ 0 };

// Only the scheduler writes it, on the main thread; threads read null.

} // namespace

// --- Options

VTaskStartupOptions::VTaskStartupOptions(sLONG inFlags, VQzDatabase* inDatabase)
	: VTaskStartupOptions(inFlags, inDatabase, VUUID(), VUUID())
{}

VTaskStartupOptions::VTaskStartupOptions(sLONG inFlags, VQzDatabase* inDatabase, const VUUID& inEngineContextID, const VUUID& inLogID)
	: fFlags(inFlags)
	, fDatabase(inDatabase)
	, fEngineContextID(inEngineContextID)
	, fLogID(inLogID)
	, fCreator(VTask::GetCurrent())
{
}

// --- The process object

VQzTask::VQzTask(sLONG inNumber, VTask* inTask, ProcessEntryRoutine inEntry, sLONG inType, VSecurityToken* inToken, VTaskStartupOptions* inOptions, IRefCountable* inParameters)
	: fNumber(inNumber)
	, fUniqueID(++sLastUniqueID)
	, fType(inType)
	, fTask(inTask)
	, fOptions(inOptions)
	, fParameters(inParameters)
	, fEntry(std::move(inEntry))
	, fToken(inToken)
	, fWebFlag(ProcessWebSettingsSlot().Get().GetNewProcessWebFlag())
{
}

VQzTask::~VQzTask()
{
	// A process whose task never ran still holds what its creator handed it.
	if (fLanguageContext || fBaseContext)
		ProcessContextsSlot().Get().CloseContexts(this);
}

VDBLanguageContext* VQzTask::GetLanguageContext() const
{
	if (IsPreemptive())
		return nullptr;
	VTask* current = VTask::GetCurrent();
	if (!current->IsCooperative())
		return nullptr;
	return fLanguageContext;
}

VSecurityToken* VQzTask::GetSecurityToken() const
{
	StLocker<VCriticalSection> lock(fLock);
	return RetainRefCountable(fToken.Get());
}

void VQzTask::SetSecurityToken(VSecurityToken* inToken)
{
	VRefPtr<VSecurityToken> old; // released outside the lock
	StLocker<VCriticalSection> lock(fLock);
	old = std::move(fToken);
	fToken.Set(inToken);
}

VQzWorker* VQzTask::RetainWorker() const
{
	StLocker<VCriticalSection> lock(fLock);
	return RetainRefCountable(fWorker.Get());
}

void VQzTask::SetWorker(VQzWorker* inWorker)
{
	VRefPtr<VQzWorker> old; // released outside the lock
	StLocker<VCriticalSection> lock(fLock);
	old = std::move(fWorker);
	fWorker.Set(inWorker);
}

void VQzTask::SetStartState(sLONG inState)
{
	fStartState.store(inState);
	// Only a creator that waits for the start is woken: the wake would end any other wait of
	// its, a process_delay under way included.
	if (VTask* creator = fOptions->GetCreator(); creator && fOptions->Has(kProcessWaitForStart) && (inState == kProcessStartFailed || inState == kProcessRunning))
		creator->SetMessageQueueEvent();
}

sLONG VQzTask::RunProcessTask(VTask* inTask)
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	if (!manager)
		return 0;
	VRefPtr<VQzTask> process(manager->FindProcess(sLONG(inTask->GetKindData())), false);
	if (!process || process->GetTask() != inTask)
		return 0;
	inTask->SetData(manager->GetDataKey(), process.Get());
	if (inTask->IsCooperative()) {
		SetCurrentCooperativeProcess(process.Get());
		// The emulation's values the scheduler keeps for each process start empty.
		SetPort(nullptr);
		LastMemError = 0;
	}
	process->StartProcess();
	process->EndProcess();
	DetachWorker(process.Get());
	inTask->SetData(manager->GetDataKey(), nullptr);
	return 0;
}

void VQzTask::StartProcess()
{
	VQzDatabase* database = fOptions->GetDatabase();
	IProcessContexts& contexts = ProcessContextsSlot().Get();
	bool started = true;
	if (database && fOptions->Has(kProcessDatabaseContext))
		started = contexts.NewBaseContext(database, this);
	if (started && database && fOptions->Has(kProcessLanguageContext)) {
		started = contexts.AttachToMainProcess(database, this);
		if (started) {
			ProcessDebugLogSlot().Get().LogProcessStart(this);
			if (fOptions->Has(kProcessDebugFirstStatement))
				ProcessDebuggerSlot().Get().StopBeforeFirstStatement(this);
		}
	}
	if (started && database && fOptions->Has(kProcessOwnWindow))
		started = fLanguageContext && OpenProcessWindow();
	if (!started) {
		SetStartState(kProcessStartFailed);
		return;
	}
	ProcessPluginHostSlot().Get().ProcessStarted(fNumber);
	SetStartState(kProcessRunning);
	if (fEntry)
		fEntry(this, fParameters.Get());
	ProcessEndServicesSlot().Get().CloseMaintenanceDialog(this);
	fStartState.store(kProcessEntryReturned);
	if (fLanguageContext) {
		contexts.CleanUpTopLevel(this);
		ProcessDebuggerSlot().Get().ProcessStopped(this);
	}
	ProcessDebugLogSlot().Get().LogProcessEnd(this);
}

void VQzTask::EndProcess()
{
	// The worker, method and message the last call kept go before the contexts do.
	fWorkerCallCache.reset();
	ProcessPluginHostSlot().Get().ProcessEnded(fNumber);
	ProcessEndServicesSlot().Get().EndPrintJob(this);
	ProcessShellSlot().Get().CloseProcessWindows(this);
	fProcessWindow = 0;
	ProcessDebuggerSlot().Get().ProcessEnded(this);
	ProcessContextsSlot().Get().CloseContexts(this);
	// What the process held is free for its waiters.
	ReleaseProcessSemaphores(fNumber);
	SetSecurityToken(nullptr);
	fParameters = nullptr;
	{
		StLocker<VCriticalSection> locker(fLock);
		fResourceMessages.clear();
	}
	ProcessEndListenersSlot().Get().ProcessEnded(fNumber);
	ProcessEndServicesSlot().Get().EndClientConnection(this);
	// The process's own connection ends with it.
	SetActiveConnection(nullptr);
}

IRefCountable* VQzTask::GetActiveConnection() const
{
	StLocker<VCriticalSection> locker(fLock);
	return fActiveConnection.Get();
}

void VQzTask::SetActiveConnection(IRefCountable* inConnection)
{
	VRefPtr<IRefCountable> old;
	{
		StLocker<VCriticalSection> locker(fLock);
		old = std::move(fActiveConnection);
		fActiveConnection = VRefPtr<IRefCountable>(inConnection);
	}
	// The last reference may close it: not under the lock.
}

VQzWorkerCallCache& VQzTask::GetWorkerCallCache()
{
	if (!fWorkerCallCache)
		fWorkerCallCache = std::make_unique<VQzWorkerCallCache>();
	return *fWorkerCallCache;
}

void VQzTask::QueueResourceMessage(ResourceMessageProc inCallback, uLONG inType, sLONG inID, int16_t inAction)
{
	StLocker<VCriticalSection> locker(fLock);
	fResourceMessages.push_back({ inCallback, inType, inID, inAction });
}

void VQzTask::DispatchResourceMessages()
{
	std::vector<ResourceMessage> taken;
	{
		StLocker<VCriticalSection> locker(fLock);
		taken.swap(fResourceMessages);
	}
	for (const ResourceMessage& message : taken)
		message.fCallback(message.fType, message.fID, message.fAction);
}

sLONG VQzTask::CountResourceMessages() const
{
	StLocker<VCriticalSection> locker(fLock);
	return sLONG(fResourceMessages.size());
}

VProcessWindowRect VQzTask::ComputeProcessWindowRect(sLONG inNumber, sLONG inToolBarHeight, const VProcessWindowRect& inScreen)
{
	VProcessWindowRect rect{ 50, 50, 540, 310 };
	rect.fTop += inToolBarHeight;
	rect.fBottom += inToolBarHeight;
	sLONG dx = 10 * inNumber - 30;
	sLONG dy = 20 * inNumber - 60;
	rect.fLeft += dx;
	rect.fRight += dx;
	rect.fTop += dy;
	rect.fBottom += dy;
	rect.fRight = std::min(rect.fRight, inScreen.fRight - 5);
	rect.fBottom = std::min(rect.fBottom, inScreen.fBottom - 5);
	if (rect.fBottom - rect.fTop < 200)
		rect.fTop = rect.fBottom - 200;
	if (rect.fRight - rect.fLeft < 350)
		rect.fLeft = rect.fRight - 350;
	return rect;
}

bool VQzTask::OpenProcessWindow()
{
	IProcessShell& shell = ProcessShellSlot().Get();
	VProcessWindowRect rect = ComputeProcessWindowRect(fNumber, shell.GetToolBarHeight(), shell.GetMainScreenRect());
	fProcessWindow = shell.NewProcessWindow(this, rect);
	return fProcessWindow != 0;
}

// --- Access

VQzTask* GetCurrentProcessContext()
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager ? static_cast<VQzTask*>(VTask::GetCurrentData(manager->GetDataKey())) : nullptr;
}

VQzTask* FindProcessByNumber(sLONG inNumber)
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager ? manager->FindProcess(inNumber) : nullptr;
}

VQzTask* FindProcessOfTask(VTask* inTask) { return FindProcessByNumber(VQzTaskManager::GetTaskProcessNumber(inTask)); }

VQzTask* FindRunningProcess(sLONG inNumber, sLONG inUniqueID)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (!process || process->GetUniqueID() != inUniqueID || process->GetStartState() != kProcessRunning)
		return nullptr;
	return process.Forget();
}

void GetProcessName(sLONG inNumber, VString& outName)
{
	outName.Clear();
	if (VQzTaskManager* manager = VQzTaskManager::Get())
		manager->GetProcessName(inNumber, outName);
}

bool ProcessExists(sLONG inNumber)
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager && manager->ProcessExists(inNumber);
}

sLONG CountProcesses()
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager ? manager->CountProcesses() : 0;
}

sLONG CountAliveProcesses()
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager ? manager->CountAliveProcesses() : 0;
}

bool IsAnyProcessAlive()
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager && manager->IsAnyProcessAlive();
}

sLONG GetProcessType(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	return process ? process->GetType() : 0;
}

void SetProcessType(sLONG inNumber, sLONG inType)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (process)
		process->SetType(inType);
}

VSecurityToken* GetCurrentSecurityToken()
{
	VQzTask* current = GetCurrentProcessContext();
	return current ? current->GetSecurityToken() : nullptr;
}

void SetProcessSecurityToken(VQzTask* inProcess, VSecurityToken* inToken)
{
	if (inProcess)
		inProcess->SetSecurityToken(inToken);
}

void SetActiveConnection(IRefCountable* inConnection)
{
	if (VQzTask* process = GetCurrentProcessContext())
		process->SetActiveConnection(inConnection);
}

sLONG GetStackResourceIDForType(sLONG inType)
{
	switch (inType) {
		case -8: return 1;
		case -17:
		case -14:
		case -1:
		case 3: return 3;
		case 2: return 4;
		case -18: return 5;
		case -21:
		case -20:
		case -19: return 6;
		case -32:
		case -12:
		case -3: return 8;
		case -31:
		case -15:
		case -4: return 9;
		case -7: return 10;
		default: return 0;
	}
}

VSize GetStackSizeForType(sLONG inType)
{
	// The resources are read through the current resource files, which only the main thread's
	// processes share; a thread takes the default.
	sLONG id = GetStackResourceIDForType(inType);
	if (id == 0 || !VTask::GetCurrent()->IsCooperative())
		return kDefaultProcessStack;
	Handle resource = GetResource(kStackSizeResourceType, int16_t(id));
	if (!resource || !*resource || GetHandleSize(resource) < Size(sizeof(sLONG)))
		return kDefaultProcessStack;
	sLONG size = 0;
	std::memcpy(&size, *resource, sizeof(size));
	// A size of 0 or less names no stack: the default serves.
	return size > 0 ? VSize(size) : kDefaultProcessStack;
}

void KillProcess(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	if (process)
		process->Abort();
}

void EndOtherProcesses()
{
	VQzTask* current = GetCurrentProcessContext();
	for (;;) {
		bool others = false;
		// The iterator lists only the processes whose task has not ended.
		for (VQzTaskIterator it; VQzTask* process = it.GetCurrentTask(); it.Next()) {
			if (process == current)
				continue;
			others = true;
			if (!process->GetTask()->IsDying())
				process->Abort();
		}
		if (!others)
			return;
		// A dying caller's waits end at once: it only yields to the others.
		VTask* task = VTask::GetCurrent();
		if (task->IsDying())
			VTask::YieldNow();
		else
			(void)task->WaitAndExecuteMessages(16);
	}
}

// --- Creation

sLONG NewProcessWithOptions(ProcessEntryRoutine inEntry, VSize inStackSize, const VString& inName, sLONG inType, VTaskStartupOptions* inOptions, VSecurityToken* inToken, IRefCountable* inParameters, sLONG* outUniqueID)
{
	if (outUniqueID)
		*outUniqueID = 0;
	VQzTaskManager* manager = VQzTaskManager::Get();
	if (!manager)
		return -1;
	VRefPtr<VQzTask> process(manager->NewProcess(std::move(inEntry), inStackSize, inName, inType, inOptions, inToken, inParameters, outUniqueID), false);
	return process ? process->GetNumber() : -1;
}

sLONG NewLanguageProcess(ProcessEntryRoutine inEntry, VSize inStackSize, const VString& inName, sLONG inType, sLONG inOptionFlags, IRefCountable* inParameters, sLONG* outUniqueID)
{
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(inOptionFlags, GetRuntimeDatabases().GetContextDatabase(nullptr)), false);
	VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false);
	return NewProcessWithOptions(std::move(inEntry), inStackSize, inName, inType, options.Get(), token.Get(), inParameters, outUniqueID);
}

// --- Messages off

StMessageOffSetter::StMessageOffSetter(uint8_t inValue)
{
	if (!VTask::GetCurrent()->IsCooperative())
		return;
	if (VQzTask* process = GetCurrentCooperativeProcess()) {
		fNumber = process->GetNumber();
		fOldValue = process->GetMessagesOff();
		process->SetMessagesOff(inValue);
	}
}

StMessageOffSetter::~StMessageOffSetter()
{
	if (fNumber < 0)
		return;
	VQzTask* process = GetCurrentCooperativeProcess();
	if (process && process->GetNumber() == fNumber)
		process->SetMessagesOff(fOldValue);
}
