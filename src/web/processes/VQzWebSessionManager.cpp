/*
 * Keeps a pool of web processes, each a task that runs messages for requests. An Acquire method
 * takes an idle process or has the main task create one, and begins its use; Execute sends it
 * work, and ReleaseWebProcess queues it for reuse or lets it go. On its own task, RunLoop runs the
 * messages and ends once the process has been idle too long. fProcesses is what the limit counts,
 * fIdleProcesses what can be reused, and fLiveTasks keeps a process from attaching its task until
 * its loop has ended. Locks nest in the order sessions, processes, idle queue, single process.
 */
#include "web/processes/VQzWebSessionManager.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VMessage.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/HTTPWorkerWait.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "web/processes/VWebUsers.h"
#include "web/server/VWebSettings.h"

#include <algorithm>
#include <chrono>

using namespace ulmo;

namespace {

constexpr sLONG kCreateTimeout = 15000;
// RunLoop wakes at least this often while no message comes, so it notices an expiry about half a
// second late at most.
constexpr sLONG kMessageWait = 500;
constexpr sLONG kWebProcessOptions = kProcessDatabaseContext | kProcessLanguageContext;

// The parameter object of a web process's task: it keeps the process alive while the task runs.
class VQzWebProcess_TaskParameters : public IRefCountable {
public:
	explicit VQzWebProcess_TaskParameters(VQzWebProcess* inProcess)
		: fProcess(inProcess)
	{}
	const VRefPtr<VQzWebProcess> fProcess;
};

void RunWebProcess(VQzTask* inTask, IRefCountable* inParameters)
{
	auto* parameters = dynamic_cast<VQzWebProcess_TaskParameters*>(inParameters);
	if (!parameters || !inTask)
		return;
	VQzWebProcess* process = parameters->fProcess.Get();
	// Attached before the loop runs, since the end of the loop takes the task off the live list
	// again.
	process->AttachTask(inTask->GetTask(), inTask->GetNumber());
	process->RunLoop(inTask->GetLanguageContext());
}

// The process is made on the main task, which owns the creation of processes.
class VCreateWebProcessMessage : public VMessage {
public:
	VCreateWebProcessMessage(VQzWebProcess* inProcess, VQzDatabase* inDatabase)
		: fProcess(inProcess)
		, fDatabase(inDatabase)
	{}
	// Stays -1 until the main task has run DoExecute; StartTask takes a value below 1 as a
	// failure.
	std::atomic<sLONG> fNumber{ -1 };

protected:
	void DoExecute() override
	{
		// The replacement for a null context goes into the task's options only. The process's own
		// context stays null, and OnTaskEnded therefore runs no suspend method for it.
		VUUID context = fProcess->GetContextUUID().IsNullUUID() ? VUUID(true) : fProcess->GetContextUUID();
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kWebProcessOptions, fDatabase, context, fProcess->GetUserUUID()), false);
		VRefPtr<VSecurityToken> token(VWebUsers::Get().RetainWebUserToken(), false);
		VRefPtr<VQzWebProcess_TaskParameters> parameters(new VQzWebProcess_TaskParameters(fProcess.Get()), false);
		fNumber.store(NewProcessWithOptions(&RunWebProcess, 0, fProcess->GetName(), kWebProcessType, options.Get(), token.Get(), parameters.Get()));
	}

private:
	// Keeps the process for as long as the message exists, even when StartTask has given up
	// waiting after its 15 s.
	const VRefPtr<VQzWebProcess> fProcess;
	VQzDatabase* const fDatabase;
};

} // namespace

// Milliseconds of a steady clock, good for comparing expiries but unrelated to the time of day;
// the List methods convert before they hand a value out.
sLONG8 GetWebProcessClock()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// --- VQzWebProcess

VQzWebProcess::VQzWebProcess(sLONG inTimeout, const VString& inName, const VUUID& inContextUUID, const VUUID& inIdentifier, const VUUID& inUserUUID, bool inCooperative)
	: fName(inName)
	, fTimeout(inTimeout)
	, fContextUUID(inContextUUID)
	, fUserUUID(inUserUUID)
	, fCooperative(inCooperative)
{
	VUUID identifier = inIdentifier.IsNullUUID() ? VUUID(true) : inIdentifier;
	identifier.GetString(fIdentifier);
	// Widened before the multiplication, so a long timeout in seconds does not overflow: 300 gives
	// now + 300000. A negative timeout leaves the expiry alone.
	if (inTimeout >= 0)
		fExpiry.store(GetWebProcessClock() + sLONG8(inTimeout) * 1000);
}

VQzWebProcess::~VQzWebProcess() = default;

// Moves the expiry to a full timeout from now. It is called when a use begins and after messages
// have run, so the timeout measures idle time and not age.
void VQzWebProcess::TouchExpiry()
{
	sLONG timeout = fTimeout.load();
	if (timeout >= 0)
		fExpiry.store(GetWebProcessClock() + sLONG8(timeout) * 1000);
}

// A negative value becomes 1, so a process cannot be made endless this way. The new timeout is
// stored before TouchExpiry, which reads it, and fCutShort lets RunLoop end a process that never
// got a message.
void VQzWebProcess::SetTimeout(sLONG inSeconds)
{
	fTimeout.store(inSeconds < 0 ? 1 : inSeconds);
	fCutShort.store(true);
	TouchExpiry();
}

bool VQzWebProcess::IsExpired() const
{
	// A timeout of -1 means the process never expires, whatever fExpiry holds.
	return fTimeout.load() != -1 && fExpiry.load() < GetWebProcessClock();
}

// Also false while no task has been set.
bool VQzWebProcess::IsAlive() const
{
	StLocker<VCriticalSection> lock(fProcessLock);
	return fTask && !fTask->IsDying() && fTask->GetState() != TS_DEAD;
}

bool VQzWebProcess::HasPendingMessage() const
{
	StLocker<VCriticalSection> lock(fProcessLock);
	return fTask && fTask->IsAnyMessagePending();
}

VUUID VQzWebProcess::GetUserUUID() const
{
	StLocker<VCriticalSection> lock(fProcessLock);
	return fUserUUID;
}

void VQzWebProcess::SetUserUUID(const VUUID& inUUID)
{
	StLocker<VCriticalSection> lock(fProcessLock);
	fUserUUID = inUUID;
}

// The reference is added under the lock, as AttachTask may set another task at the same time. The
// caller releases it; null when there is no task.
VTask* VQzWebProcess::RetainTask() const
{
	StLocker<VCriticalSection> lock(fProcessLock);
	if (fTask)
		fTask->Retain();
	return fTask.Get();
}

// Begins an exclusive use, which EndUse must end. The lock is first tried without waiting, so the
// worker wait is entered only when another use really is under way.
void VQzWebProcess::BeginUse()
{
	if (!fUseLock.TryToLock()) {
		// Another request of the session runs: a request worker waits for it apart.
		StHTTPWorkerWait wait;
		fUseLock.Lock();
	}
	fInUse.store(true);
	// Time of day, unlike fExpiry, so the two cannot be compared.
	fLastUse.store(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
	TouchExpiry();
}

// Like BeginUse, but returns false at once when another use is under way, with nothing changed.
bool VQzWebProcess::TryBeginUse()
{
	if (!fUseLock.TryToLock())
		return false;
	fInUse.store(true);
	fLastUse.store(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
	TouchExpiry();
	return true;
}

void VQzWebProcess::EndUse()
{
	// Cleared while the lock is still held: after the unlock it could wipe out the true that the
	// next user has just set.
	fInUse.store(false);
	fUseLock.Unlock();
	// Balances the IncrementUseCount made by the Acquire methods, which BeginUse itself does not
	// do.
	--fUseCount;
}

VError VQzWebProcess::StartTask()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// The main task makes the process as other processes let it: a request worker waits for
	// it apart.
	StHTTPWorkerWait wait;
	VRefPtr<VCreateWebProcessMessage> create(new VCreateWebProcessMessage(this, database), false);
	// Two things must hold: the main task handled the message within 15 s, and the process it made
	// has a number of 1 or more.
	if (create->SendTo(VTask::GetMain(), kCreateTimeout) != VE_OK || create->fNumber.load() < 1)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED); // 100 'ulmo': the object could not be made
	// The task takes messages from now on: the first one waits in its queue until the task
	// runs and attaches itself, so the request goes on without a wait for that.
	const sLONG number = create->fNumber.load();
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	VTask* task = process ? process->GetTask() : nullptr;
	if (!task || process->GetStartState() == kProcessStartFailed)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	StLocker<VCriticalSection> lock(fProcessLock);
	// The new task may have run AttachTask already; what it set then stays.
	if (!fTask) {
		fTask.Set(task);
		fProcessNumber.store(number);
	}
	return VE_OK;
}

VError VQzWebProcess::StartTaskWithDefaultName()
{
	if (fName.IsEmpty())
		fName = VQzWebSessionManager::Get().GetDefaultProcessName();
	return StartTask();
}

void VQzWebProcess::SetProcessKind(sLONG inKind)
{
	StLocker<VCriticalSection> lock(fProcessLock);
	// Without a positive number there is no process to mark yet, and the call does nothing.
	if (sLONG number = fProcessNumber.load(); number > 0)
		SetProcessType(number, inKind);
}

void VQzWebProcess::AttachTask(VTask* inTask, sLONG inProcessNumber)
{
	{
		// The inner block releases this lock before AddLiveTask takes the one of the live list, so
		// the two are not held together.
		StLocker<VCriticalSection> lock(fProcessLock);
		fTask.Set(inTask);
		fProcessNumber.store(inProcessNumber);
	}
	VQzWebSessionManager::Get().AddLiveTask(inTask, this);
}

// Runs on the process's own task until that is dying or idle past its expiry. With a timeout of
// 300 s and a last message at 1000 s, the expiry is 1300 s, and the loop leaves at its first wake
// from then on. A message still pending keeps it going, so an expiry does not drop work already
// queued.
void VQzWebProcess::RunLoop(VDBLanguageContext* inContext)
{
	VTask* task = VTask::GetCurrent();
	VQzTask* process = GetCurrentProcessContext();
	bool served = false;
	while (!task->IsDying()) {
		// Looked at on each pass, so that a process without a token gets the web user's before it
		// runs its next messages.
		if (process && !VRefPtr<VSecurityToken>(process->GetSecurityToken(), false)) {
			VRefPtr<VSecurityToken> token(VWebUsers::Get().RetainWebUserToken(), false);
			SetProcessSecurityToken(process, token.Get());
		}
		if (task->ExecuteMessagesWithTimeout(kMessageWait) > 0) {
			// Touched after the messages have run, so that the time a long one takes does not
			// count as idle.
			TouchExpiry();
			served = true;
		}
		// Until its first message a process waits, unless its time was cut short (the pool
		// stopped, or it was expired or evicted): a process never sent a message ends too.
		// Afterwards it ends once idle past its expiry.
		if ((served || fCutShort.load()) && fTimeout.load() != -1 && GetWebProcessClock() >= fExpiry.load() && !task->IsAnyMessagePending())
			break;
	}
	// Comes before RemoveLiveTask, so the process still counts as live while the suspend method
	// runs.
	OnTaskEnded(inContext);
	VQzWebSessionManager::Get().RemoveLiveTask(task);
}

// Does nothing without a language context, a host database or the method itself, for which 0 means
// there is none.
void VQzWebProcess::RunSessionSuspendMethod(VDBLanguageContext* inContext)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!inContext || !database || database->GetDatabaseMethod(kOnWebSessionSuspendMethod) == 0)
		return;
	(void)database->ExecuteDatabaseMethod(inContext, kOnWebSessionSuspendMethod, 0, nullptr);
	inContext->EndTopLevelExecution(1);
}

void VQzWebProcess::OnTaskEnded(VDBLanguageContext* inContext)
{
	// Skipped for a task that is being killed, for a process without a context and when sessions
	// are not managed automatically.
	if (!VTask::GetCurrent()->IsDying() && !fContextUUID.IsNullUUID() && VWebSettings::Get().GetAutomaticSessionManagement())
		RunSessionSuspendMethod(inContext);
	VQzWebSessionManager::Get().RemoveProcess(this);
}

VError VQzWebProcess::Execute(VMessage* inMessage)
{
	if (!inMessage)
		return vThrowError(VE_INDEX_OUT_OF_RANGE);
	// Retained for the whole wait, so the task stays valid even if the process gives up its own
	// reference.
	VRefPtr<VTask> task(RetainTask(), false);
	if (!task)
		return vThrowError(VE_HTTP_INTERNAL_ERROR, VString("Process Task is NULL !!!"));
	if (task->IsDying() || task->GetState() == TS_DEAD)
		return vThrowError(VE_HTTP_INTERNAL_ERROR, VString("Task is Dying !!!"));
	// At least five minutes: a setting of 60 still waits 300 s, one of 900 waits 900 s.
	const sLONG seconds = std::max<sLONG>(300, VWebSettings::Get().GetInactiveProcessTimeout());
	// The sending thread waits for the answer; a request worker waits apart, so that the
	// server's other requests do not wait with it.
	StHTTPWorkerWait wait;
	VError err = inMessage->SendTo(task.Get(), seconds * 1000);
	// Delivery alone is not success: a message left unanswered or aborted fails too. That failure
	// is only returned, not thrown like those above.
	if (err == VE_OK && inMessage->IsAnswered() && !inMessage->IsAborted())
		return VE_OK;
	return VE_HTTP_SERVICE_UNAVAILABLE;
}

// --- The pool

VQzWebSessionManager& VQzWebSessionManager::Get()
{
	static VQzWebSessionManager manager;
	return manager;
}

VQzWebSessionManager::~VQzWebSessionManager() { ClearAll(); }

const VString& VQzWebSessionManager::GetDefaultProcessName()
{
	// Looked up once; later callers get a reference to a string that no longer changes.
	std::call_once(fNameOnce, [this] {
		if (!GetListStringOrId(401, 26, fDefaultName) || fDefaultName.IsEmpty())
			fDefaultName = VString("Web Process");
	});
	return fDefaultName;
}

// Returns a process in use with a reference for the caller, both given back by ReleaseWebProcess;
// null when the pool is stopped or full or the start fails. Only a positive timeout looks for an
// idle process, which then keeps its own timeout; a negative one stands for the setting.
VQzWebProcess* VQzWebSessionManager::AcquireWebProcess(sLONG inTimeout, const VString& inName, const VUUID& inUserUUID, bool inCooperative)
{
	// A stopped pool starts no process: the quit waits for the ones it has.
	if (!IsStarted())
		return nullptr;
	VWebSettings& settings = VWebSettings::Get();
	VRefPtr<VQzWebProcess> process;
	{
		StLocker<VCriticalSection> lock(fProcessesLock);
		if (inTimeout > 0) {
			StLocker<VCriticalSection> queueLock(fIdleProcesses.GetLock());
			for (auto it = fIdleProcesses.begin(); it != fIdleProcesses.end(); ++it) {
				VQzWebProcess* idle = *it;
				if (idle->IsAlive() && !idle->HasPendingMessage() && !idle->IsExpired() && !idle->IsInUse() && idle->IsCooperative() == inCooperative) {
					// Referenced and counted before it leaves the queue. The search must stop
					// after the erase, which ends the iterator's validity.
					process.Set(idle);
					process->IncrementUseCount();
					fIdleProcesses.erase(it);
					break;
				}
			}
		}
		// Idle processes count toward the limit as well, also those that did not fit this request.
		if (!process && sLONG(fProcesses.size()) >= settings.GetMaxConcurrentProcesses())
			return nullptr;
	}
	if (!process) {
		// Made without the lock: the start can wait up to 15 s for the main task, and other
		// requests must be able to acquire and release meanwhile.
		process.Adopt(new VQzWebProcess(inTimeout < 0 ? settings.GetInactiveProcessTimeout() : inTimeout, inName, VUUID(), VUUID(), inUserUUID, inCooperative));
		if (process->StartTaskWithDefaultName() != VE_OK)
			return nullptr;
		StLocker<VCriticalSection> lock(fProcessesLock);
		fProcesses.push_back(process);
		process->IncrementUseCount();
	}
	// Called outside the pool's locks, since it may wait for another use of the process to end.
	process->BeginUse();
	process->SetProcessKind(kWebProcessType);
	if (process->GetUserUUID() != inUserUUID)
		process->SetUserUUID(inUserUUID);
	return process.Forget();
}

// Gives a context its idle process back, or makes one for it. Only the idle queue is searched, so
// a busy process of the same context is not waited for; a further one is made if there is room.
VQzWebProcess* VQzWebSessionManager::AcquireContextProcess(const VUUID& inContextUUID, sLONG inTimeout, const VString& inName, const VUUID& inIdentifier)
{
	VWebSettings& settings = VWebSettings::Get();
	VRefPtr<VQzWebProcess> process;
	bool create = false;
	{
		StLocker<VCriticalSection> lock(fProcessesLock);
		{
			StLocker<VCriticalSection> queueLock(fIdleProcesses.GetLock());
			for (auto it = fIdleProcesses.begin(); it != fIdleProcesses.end(); ++it) {
				if ((*it)->GetContextUUID() == inContextUUID) {
					// Holds the process across the erase. A match whose task is dead leaves the
					// queue as well, and a new process may take its place.
					VRefPtr<VQzWebProcess> found(*it);
					fIdleProcesses.erase(it);
					if (found->IsAlive()) {
						process.Set(found.Get());
						process->IncrementUseCount();
					}
					break;
				}
			}
		}
		// Reuse needs no free place: with 10 processes listed and 10 allowed, a match is still
		// returned, but nothing new is made.
		create = !process && sLONG(fProcesses.size()) < settings.GetMaxConcurrentProcesses();
	}
	if (create) {
		process.Adopt(new VQzWebProcess(inTimeout < 0 ? settings.GetInactiveProcessTimeout() : inTimeout, inName, inContextUUID, inIdentifier, VUUID(), false));
		if (process->StartTaskWithDefaultName() != VE_OK)
			return nullptr;
		StLocker<VCriticalSection> lock(fProcessesLock);
		fProcesses.push_back(process);
		process->IncrementUseCount();
	}
	if (!process)
		return nullptr;
	process->BeginUse();
	process->SetProcessKind(kWebProcessType);
	return process.Forget();
}

// Ends the use and drops the caller's reference, so the caller must not touch the process
// afterwards. The lock is held to the end, so nobody takes the process from the idle queue before
// its user is cleared and its use has ended.
void VQzWebSessionManager::ReleaseWebProcess(VQzWebProcess* inProcess)
{
	if (!inProcess)
		return;
	StLocker<VCriticalSection> lock(fProcessesLock);
	const sLONG timeout = inProcess->GetTimeout();
	const bool listed = std::any_of(fProcesses.begin(), fProcesses.end(), [inProcess](const VRefPtr<VQzWebProcess>& p) { return p.Get() == inProcess; });
	// Queued again only if it has time left or never expires, so a timeout of 0 serves a single
	// use. ClearAll may have emptied the list during the use; such a process is neither queued nor
	// erased here.
	if ((timeout > 0 || timeout == -1) && !inProcess->IsExpired() && listed) {
		fIdleProcesses.Push(inProcess);
		inProcess->SetProcessKind(kPooledWebProcessType);
	} else if (listed) {
		// A process that serves no one again is ending: it leaves the count of processes now,
		// not when its task gets round to ending (the live tasks keep it until then).
		fProcesses.erase(std::find_if(fProcesses.begin(), fProcesses.end(), [inProcess](const VRefPtr<VQzWebProcess>& p) { return p.Get() == inProcess; }));
	}
	inProcess->SetUserUUID(VUUID());
	inProcess->EndUse();
	inProcess->Release();
}

// Returns the first match with a reference for the caller, added under the lock so that the
// process cannot vanish in between.
VQzWebProcess* VQzWebSessionManager::FindProcessByID(const VString& inIdentifier)
{
	if (inIdentifier.IsEmpty())
		return nullptr;
	StLocker<VCriticalSection> lock(fProcessesLock);
	for (VRefPtr<VQzWebProcess>& process : fProcesses)
		if (process->GetIdentifier() == inIdentifier) {
			process->Retain();
			return process.Get();
		}
	return nullptr;
}

// Can exceed 1, as AcquireContextProcess gives the caller's identifier to each process it makes.
sLONG VQzWebSessionManager::CountProcessesByID(const VString& inIdentifier)
{
	if (inIdentifier.IsEmpty())
		return 0;
	StLocker<VCriticalSection> lock(fProcessesLock);
	return sLONG(std::count_if(fProcesses.begin(), fProcesses.end(), [&](const VRefPtr<VQzWebProcess>& p) { return p->GetIdentifier() == inIdentifier; }));
}

// The processes stay listed until their loops end, about a second after their last activity.
void VQzWebSessionManager::ExpireProcessesByID(const VString& inIdentifier)
{
	StLocker<VCriticalSection> lock(fProcessesLock);
	for (VRefPtr<VQzWebProcess>& process : fProcesses)
		if (process->GetIdentifier() == inIdentifier)
			process->SetTimeout(1);
}

// Expires the process instead of killing it, so its loop ends in the normal way and can still run
// the suspend method. False when the number is unknown or belongs to neither a session nor a
// pooled process.
bool VQzWebSessionManager::AbortProcessByNumber(sLONG inNumber)
{
	VRefPtr<VQzTask> target(FindProcessByNumber(inNumber), false);
	if (!target)
		return false;
	auto expire = [&](VQzWebProcess* inProcess) {
		VRefPtr<VTask> task(inProcess->RetainTask(), false);
		if (task.Get() != target->GetTask())
			return false;
		inProcess->SetTimeout(1);
		task->SetMessageQueueEvent(); // a waiting process sees the change at once
		return true;
	};
	// Sessions are locked before processes, and both stay locked during the second search; code
	// that took them in the reverse order could deadlock with this.
	StLocker<VCriticalSection> sessions(fSessionsLock);
	for (VRefPtr<VQzWebSession>& session : fSessions)
		if (expire(session.Get()))
			return true;
	StLocker<VCriticalSection> processes(fProcessesLock);
	for (VRefPtr<VQzWebProcess>& process : fProcesses)
		if (expire(process.Get()))
			return true;
	return false;
}

// Adds one entry per live task to each vector, so equal indexes belong together when the vectors
// start out equally long; they are not cleared first.
void VQzWebSessionManager::ListWebProcesses(std::vector<VTaskID>& outTaskIDs, std::vector<VString>& outIdentifiers, std::vector<sLONG8>& outExpiries)
{
	const sLONG8 wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
	const sLONG8 now = GetWebProcessClock();
	std::lock_guard<std::mutex> lock(fLiveTasksLock);
	for (auto& [task, process] : fLiveTasks) {
		if (!task || task->GetState() == TS_DEAD || task->IsDying())
			continue;
		outTaskIDs.push_back(task->GetID());
		outIdentifiers.push_back(process ? process->GetIdentifier() : VString());
		// Turns the steady clock into time of day by the time left: an expiry of 90000 at a clock
		// of 60000 gives wall + 30000.
		outExpiries.push_back(process ? wall + (process->GetExpiry() - now) : wall);
	}
}

// Covers only the processes waiting in the idle queue, unlike ListWebProcesses, which also lists
// those in use.
void VQzWebSessionManager::ListPooledProcesses(std::vector<VTaskID>& outTaskIDs, std::vector<VString>& outIdentifiers, std::vector<sLONG8>& outExpiries)
{
	const sLONG8 wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
	const sLONG8 now = GetWebProcessClock();
	StLocker<VCriticalSection> lock(fProcessesLock);
	StLocker<VCriticalSection> queueLock(fIdleProcesses.GetLock());
	for (VQzWebProcess* process : fIdleProcesses) {
		VRefPtr<VTask> task(process->RetainTask(), false);
		if (!task || !process->IsAlive())
			continue;
		outTaskIDs.push_back(task->GetID());
		outIdentifiers.push_back(process->GetIdentifier());
		outExpiries.push_back(wall + (process->GetExpiry() - now));
	}
}

void VQzWebSessionManager::RemoveProcess(VQzWebProcess* inProcess)
{
	VRefPtr<VQzWebProcess> keep(inProcess); // the list's reference may be the last but one
	StLocker<VCriticalSection> lock(fProcessesLock);
	auto it = std::find_if(fProcesses.begin(), fProcesses.end(), [inProcess](const VRefPtr<VQzWebProcess>& p) { return p.Get() == inProcess; });
	// ReleaseWebProcess or ClearAll may have taken it off already. The idle queue needs no look
	// then, as ReleaseWebProcess queues listed processes only.
	if (it == fProcesses.end())
		return;
	fIdleProcesses.Remove(inProcess);
	fProcesses.erase(it);
}

// Dropping the references does not end a process whose task still runs, as the task's parameters
// hold it. The timeout of 1 set beforehand makes its loop end by itself about a second later.
void VQzWebSessionManager::ClearAll()
{
	{
		StLocker<VCriticalSection> lock(fSessionsLock);
		for (VRefPtr<VQzWebSession>& session : fSessions)
			session->SetTimeout(1);
		fSessions.clear();
		while (fReusableSessions.PopFront()) {}
	}
	StLocker<VCriticalSection> lock(fProcessesLock);
	for (VRefPtr<VQzWebProcess>& process : fProcesses)
		process->SetTimeout(1);
	fProcesses.clear();
	while (fIdleProcesses.PopFront()) {}
}

void VQzWebSessionManager::Start()
{
	ClearAll();
	(void)GetDefaultProcessName();
	// Set last, so AcquireWebProcess hands out nothing before the old pool is cleared.
	fStarted.store(true);
}

void VQzWebSessionManager::Stop()
{
	// Set first, so calls to AcquireWebProcess from now on get null and do not refill the lists
	// being cleared.
	fStarted.store(false);
	ClearAll();
}

bool VQzWebSessionManager::HasSessions()
{
	StLocker<VCriticalSection> lock(fSessionsLock);
	return !fSessions.empty();
}

sLONG VQzWebSessionManager::CountSessions()
{
	StLocker<VCriticalSection> lock(fSessionsLock);
	return sLONG(fSessions.size());
}

// Null when the task is not that of a live web process. The reference is added under the lock,
// because RemoveLiveTask may drop the list's own right after.
VQzWebProcess* VQzWebSessionManager::RetainProcessOfTask(VTask* inTask)
{
	std::lock_guard<std::mutex> lock(fLiveTasksLock);
	for (auto& [task, process] : fLiveTasks)
		if (task == inTask) {
			process->Retain();
			return process.Get();
		}
	return nullptr;
}

// Can be higher than the size of fProcesses: a process released for good leaves that list at once,
// but stays here until its loop has ended.
sLONG VQzWebSessionManager::CountLiveTasks()
{
	std::lock_guard<std::mutex> lock(fLiveTasksLock);
	return sLONG(fLiveTasks.size());
}

sLONG VQzWebSessionManager::CountIdleLiveTasks()
{
	std::lock_guard<std::mutex> lock(fLiveTasksLock);
	return sLONG(std::count_if(fLiveTasks.begin(), fLiveTasks.end(), [](const auto& inLive) { return !inLive.second->IsInUse(); }));
}

// Kills the process behind each live task and returns the names of those that were in use at that
// moment.
std::vector<VString> VQzWebSessionManager::KillLiveTasks()
{
	std::vector<sLONG> numbers;
	std::vector<VString> serving;
	{
		std::lock_guard<std::mutex> lock(fLiveTasksLock);
		for (auto& [task, process] : fLiveTasks) {
			if (sLONG number = process->GetProcessNumber(); number > 0)
				numbers.push_back(number);
			if (process->IsInUse())
				serving.push_back(process->GetName());
		}
	}
	// Killed after the lock is released, since an ending task needs the same mutex in
	// RemoveLiveTask.
	for (sLONG number : numbers)
		KillProcess(number);
	return serving;
}

// The reference taken here keeps the process alive after it has left fProcesses, until
// RemoveLiveTask.
void VQzWebSessionManager::AddLiveTask(VTask* inTask, VQzWebProcess* inProcess)
{
	std::lock_guard<std::mutex> lock(fLiveTasksLock);
	fLiveTasks.emplace_back(inTask, VRefPtr<VQzWebProcess>(inProcess));
}

void VQzWebSessionManager::RemoveLiveTask(VTask* inTask)
{
	VRefPtr<VQzWebProcess> last; // released after the lock
	std::lock_guard<std::mutex> lock(fLiveTasksLock);
	for (auto it = fLiveTasks.begin(); it != fLiveTasks.end(); ++it)
		if (it->first == inTask) {
			last = std::move(it->second);
			fLiveTasks.erase(it);
			return;
		}
}
