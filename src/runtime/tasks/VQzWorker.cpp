#include "runtime/tasks/VQzWorker.h"

#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorkerRegistry.h"

using namespace ulmo;

namespace {

// User states of a task that waits for its events: a post wakes it.
constexpr sLONG kWaitingForEventsState = 3;
constexpr sLONG kWaitingForEventsState2 = 4;
// How long a worker's process waits for work before it looks at its state again.
constexpr sLONG kWorkerWaitMilliseconds = 1000;
// Options of a worker's process: engine context, own window, database and language
// contexts, the creator waits for the start, worker.
constexpr sLONG kWorkerProcessOptions = kProcessEngineContextOption | kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart | kProcessWorker;

VQzWorkerRegistry* GetRegistry()
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	return manager ? &manager->GetWorkers() : nullptr;
}

bool IsWaitingForEvents(VTask* inTask)
{
	sLONG state = inTask->GetUserState();
	return state == kWaitingForEventsState || state == kWaitingForEventsState2;
}

} // namespace

// --- The worker

VQzWorker::VQzWorker(const VString& inName, IRefCountable* inStartupMethod, bool inNamed)
	: fName(inName)
	, fNamed(inNamed)
	, fRegistered(inNamed)
	, fStartupMethod(inStartupMethod)
	, fStarting(!inNamed)
{
}

VQzWorker::VQzWorker(VQzTask* inProcess)
	: fName(inProcess->GetTask()->GetName())
	, fNamed(false)
	, fRegistered(true)
	, fRunningProcess(inProcess)
	, fStarting(false)
{
}

VQzWorker::~VQzWorker() = default;

void VQzWorker::WakeRunningProcess()
{
	// Under the lock: the running process stays while it is set.
	VQzTask* running = fRunningProcess.load();
	if (running && IsWaitingForEvents(running->GetTask()))
		running->GetTask()->SetMessageQueueEvent();
}

bool VQzWorker::Post(VQzWorkerMessage* inMessage, VRefPtr<VQzWorkerMessage>* outSpare, bool* outGiveWay)
{
	return Post(VRefPtr<VQzWorkerMessage>(inMessage), outSpare, outGiveWay);
}

bool VQzWorker::PosterShouldGiveWay() const
{
	// Under the lock: the running process stays while it is set.
	VQzTask* running = fRunningProcess.load();
	return running && running->GetTask()->IsFiber() && VTask::GetCurrent()->IsFiber() && VTask::GetCurrent() != running->GetTask();
}

void VQzWorker::SignalFirstMessage()
{
	fMessageEvent.Unlock();
	WakeRunningProcess();
}

void VQzWorker::StartIfNeeded()
{
	auto needsStart = [this] { return fNamed && !fKilled && !fRunningProcess && !fMessages.empty() && !fStarting; };
	// A running worker, the common case, is told apart without the registry's lock.
	{
		QueueGuard lock(fLock);
		if (!needsStart())
			return;
	}
	if (IsWorkerNameDying(fName))
		return; // the successor starts when the dying process has ended
	{
		QueueGuard lock(fLock);
		if (!needsStart())
			return;
		fStarting = true;
	}
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kWorkerProcessOptions, GetRuntimeDatabases().GetContextDatabase(nullptr)), false);
	VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false);
	sLONG number = NewProcessWithOptions(&VQzWorker::RunWorkerProcess, 0, fName, kWorkerProcessType, options.Get(), token.Get(), this);
	if (number < 0) {
		QueueGuard lock(fLock);
		fStarting = false; // the calls wait for the next start
	}
}

void VQzWorker::RunWorkerProcess(VQzTask* inProcess, IRefCountable* inParameters)
{
	VRefPtr<VQzWorker> worker(dynamic_cast<VQzWorker*>(inParameters));
	if (!worker)
		return;
	inProcess->SetWorker(worker.Get());
	(void)worker->Run(inProcess);
}

bool VQzWorker::IsStopped(VQzTask* inProcess, VDBLanguageContext* inContext, IProcessLanguageControl& inControl) const
{
	if (fKilled.load(std::memory_order_acquire))
		return true;
	if (inProcess && inProcess->GetTask()->IsDying())
		return true;
	return inContext && inControl.IsAborting(inContext);
}

sWORD VQzWorker::Run(VQzTask* inProcess)
{
	{
		QueueGuard lock(fLock);
		fRunningProcess = inProcess;
		fStarting = false;
	}
	VDBLanguageContext* context = inProcess->GetLanguageContext();
	sWORD result = 0;
	if (!fNamed) {
		VRefPtr<VQzWorkerMessage> message(PopMessage(), false);
		if (message)
			result = message->Execute(context, nullptr);
	} else {
		VTask* task = inProcess->GetTask();
		IProcessLanguageControl& control = ProcessLanguageControlSlot().Get();
		while (!IsStopped(inProcess, context, control)) {
			// The wait is stated before the queue is looked at (see Post).
			sLONG state = task->PushUserState(kWaitingForEventsState);
			if (!HasMessages()) {
				(void)task->WaitAndExecuteMessages(kWorkerWaitMilliseconds);
				DropSparesIfIdle();
			}
			task->PopUserState(state);
			inProcess->HandlePendingRequests();
			result = ProcessMessages(context);
			if (result != 0) {
				// A failing call ends the process; the calls left start a new one.
				task->Kill();
				break;
			}
		}
	}
	QueueGuard lock(fLock);
	if (fRunningProcess == inProcess)
		fRunningProcess = nullptr;
	return result;
}

sWORD VQzWorker::ProcessMessages(VDBLanguageContext* inContext)
{
	VQzTask* process = GetRunningProcess();
	if (!inContext && process)
		inContext = process->GetLanguageContext();
	// The calls queued so far are taken at once, under one lock; calls posted meanwhile queue
	// after them. A clear or kill drops what is left of the batch.
	MessageList batch;
	size_t next = 0; // the batch's next call
	// Messages that ran, held by this loop alone, go back as spares with the next take: the
	// first recycledCount slots of recycled.
	SpareList recycled;
	size_t recycledCount = 0, recycledBytes = 0;
	uLONG clears = 0;
	sWORD result = 0;
	IProcessLanguageControl& control = ProcessLanguageControlSlot().Get();
	// The calls' runs find the context the task's as the one before left it; the task loses
	// it once the loop ends, before the process waits.
	struct Serving {
		IProcessLanguageControl& fControl;
		VDBLanguageContext* fContext;
		Serving(IProcessLanguageControl& inControl, VDBLanguageContext* inContext)
			: fControl(inControl)
			, fContext(inContext)
		{
			if (fContext)
				fControl.BeginServingCalls(fContext);
		}
		~Serving()
		{
			if (fContext)
				fControl.EndServingCalls(fContext);
		}
		Serving(const Serving&) = delete;
		Serving& operator=(const Serving&) = delete;
	} serving(control, inContext);
	// Read at each call: a kill, the process's end or an abort stops the batch before the next.
	const bool* const aborting = control.GetAbortFlag(inContext);
	VTask* const task = process ? process->GetTask() : nullptr;
	const VQzWorkerStopCheck stopCheck{ &fKilled, task, inContext ? aborting : nullptr };
	auto stopped = [&] { return stopCheck(); };
	// What consecutive calls of one method share: set up by the first, checked by each.
	std::unique_ptr<VQzWorkerBatchState> kept;
	while (!stopped()) {
		if (next != batch.size() && fClears.load() != clears)
			next = batch.size();
		if (next == batch.size()) {
			// The calls taken are gone: the batch's block goes to the queue at the next take.
			batch.clear();
			next = 0;
			recycled.resize(recycledCount);
			const bool taken = TakeMessages(batch, clears, recycled, recycledBytes);
			recycledCount = recycledBytes = 0;
			if (!taken)
				return 0;
			// A slot for each of the batch's messages as they come back, made once: filling
			// one costs a fraction of a push.
			recycled.resize(batch.size());
		}
		VRefPtr<VQzWorkerMessage> message(std::move(batch[next++]));
		// A row's calls one after the other, each stopped as a message of its own would be.
		result = message->ExecuteInBatch(inContext, kept, stopCheck);
		if (message->CountCallsLeft() != 0) [[unlikely]] {
			// Its calls not run stay before the batch's rest.
			batch[--next] = std::move(message);
			if (result != 0)
				break;
			continue;
		}
		if (result != 0)
			break;
		// No more than the spares can take: the others go at once, while their memory is warm.
		if (message->GetRefCount() == 1) {
			const size_t bytes = message->Recycle();
			if (bytes != 0 && recycledBytes + bytes <= kMaxSpareBytes) {
				Spare& slot = recycled[recycledCount++];
				slot.fMessage = std::move(message);
				slot.fBytes = bytes;
				recycledBytes += bytes;
			}
		}
	}
	// Stopped or failed: the calls not run go back to the queue's front.
	ReturnMessages(batch, next, clears);
	return result;
}

bool VQzWorker::TakeMessages(MessageList& ioBatch, uLONG& outClears, SpareList& ioRecycled, size_t inRecycledBytes)
{
	SpareList extra; // past the cap, released outside the lock
	QueueGuard lock(fLock);
	if (!ioRecycled.empty()) {
		if (fKilled)
			extra.swap(ioRecycled);
		else if (fSpareBytes + inRecycledBytes <= kMaxSpareBytes) {
			// All of them fit (the loop kept no more than the cap): the shorter list joins the
			// longer one in one move, the spares' order being of no account.
			if (fSpares.size() < ioRecycled.size())
				fSpares.swap(ioRecycled);
			fSpares.insert(fSpares.end(), std::make_move_iterator(ioRecycled.begin()), std::make_move_iterator(ioRecycled.end()));
			fSpareBytes += inRecycledBytes;
			ioRecycled.clear();
		}
		for (Spare& spare : ioRecycled) {
			if (fSpareBytes + spare.fBytes <= kMaxSpareBytes) {
				fSpareBytes += spare.fBytes;
				fSpares.push_back(std::move(spare));
			} else
				extra.push_back(std::move(spare));
		}
		ioRecycled.clear();
	}
	// A loop's first take finds the block its last batch left.
	if (ioBatch.capacity() == 0)
		ioBatch.swap(fIdleBatch);
	if (fMessages.empty()) {
		ioBatch.swap(fIdleBatch);
		return false;
	}
	ioBatch.swap(fMessages);
	fQueued = fQueuedCalls = fMessages.size();
	fOpenRow = nullptr;
	fMessageEvent.Reset();
	outClears = fClears.load();
	return true;
}

void VQzWorker::ReturnMessages(MessageList& ioBatch, size_t inNext, uLONG inClears)
{
	if (inNext >= ioBatch.size()) {
		ioBatch.clear();
		return;
	}
	MessageList dropped; // released outside the lock
	QueueGuard lock(fLock);
	if (fKilled || fClears.load() != inClears) {
		dropped.swap(ioBatch);
		return;
	}
	const auto rest = ioBatch.begin() + std::ptrdiff_t(inNext);
	fMessages.insert(fMessages.begin(), std::make_move_iterator(rest), std::make_move_iterator(ioBatch.end()));
	fQueued = fMessages.size();
	fQueuedCalls += size_t(ioBatch.end() - rest);
	ioBatch.clear();
	fMessageEvent.Unlock();
}

VQzWorkerMessage* VQzWorker::PopMessage()
{
	QueueGuard lock(fLock);
	if (fMessages.empty())
		return nullptr;
	VQzWorkerMessage* message = fMessages.front().Forget();
	fMessages.erase(fMessages.begin());
	--fQueued;
	fQueuedCalls = fQueued;
	fOpenRow = nullptr;
	if (fMessages.empty())
		fMessageEvent.Reset();
	return message;
}

bool VQzWorker::HasMessages() const
{
	QueueGuard lock(fLock);
	return !fMessages.empty();
}

size_t VQzWorker::CountMessages() const
{
	QueueGuard lock(fLock);
	return fMessages.size();
}

bool VQzWorker::IsIdle() const
{
	QueueGuard lock(fLock);
	return !fRunningProcess.load() && !fStarting && !(fNamed && !fMessages.empty());
}

void VQzWorker::DropSparesIfIdle()
{
	SpareList dropped; // released outside the lock
	MessageList queueBlock, batchBlock;
	QueueGuard lock(fLock);
	if (fMessages.empty()) {
		dropped.swap(fSpares);
		fSpareBytes = 0;
		// A burst's blocks go with its spares.
		queueBlock.swap(fMessages);
		batchBlock.swap(fIdleBatch);
	}
}

size_t VQzWorker::CountSpareMessages() const
{
	QueueGuard lock(fLock);
	return fSpares.size();
}

size_t VQzWorker::CountSpareBytes() const
{
	QueueGuard lock(fLock);
	return fSpareBytes;
}

bool VQzWorker::IsKilled() const
{
	QueueGuard lock(fLock);
	return fKilled;
}

bool VQzWorker::IsStarting() const
{
	QueueGuard lock(fLock);
	return fStarting;
}

bool VQzWorker::Kill()
{
	MessageList dropped; // released outside the lock
	SpareList spares;
	std::array<CachedMethod, kCachedMethods> methods;
	QueueGuard lock(fLock);
	dropped.swap(fMessages);
	fQueued = fQueuedCalls = 0;
	fOpenRow = nullptr;
	spares.swap(fSpares);
	fSpareBytes = 0;
	methods.swap(fCachedMethods);
	++fClears;
	fKilled = true;
	fMessageEvent.Unlock();
	WakeRunningProcess();
	VQzTask* running = fRunningProcess.load();
	return running && running->GetTask()->GetState() < TS_DEAD;
}

void VQzWorker::ClearMessages()
{
	MessageList dropped;
	QueueGuard lock(fLock);
	dropped.swap(fMessages);
	fQueued = fQueuedCalls = 0;
	fOpenRow = nullptr;
	++fClears;
	fMessageEvent.Reset();
}

void VQzWorker::ClearRunningProcess(VQzTask* inProcess)
{
	QueueGuard lock(fLock);
	if (fRunningProcess == inProcess)
		fRunningProcess = nullptr;
}

VQzTask* VQzWorker::GetRunningProcess() const
{
	return fRunningProcess.load(std::memory_order_acquire);
}

void VQzWorker::SetSuccessor(VQzWorker* inSuccessor)
{
	QueueGuard lock(fLock);
	fSuccessor.Set(inSuccessor);
}

VQzWorker* VQzWorker::RetainSuccessor() const
{
	QueueGuard lock(fLock);
	return RetainRefCountable(fSuccessor.Get());
}

IRefCountable* VQzWorker::RetainCachedMethod(const VString& inName, const void* inDatabase, uLONG inStamp, VRefPtr<IRefCountable>* outDescriptor) const
{
	QueueGuard lock(fLock);
	for (const CachedMethod& cached : fCachedMethods) {
		if (!cached.fMethod || cached.fDatabase != inDatabase || cached.fStamp != inStamp || !cached.fName.EqualToStringRaw(inName))
			continue;
		if (outDescriptor)
			*outDescriptor = cached.fDescriptor;
		return RetainRefCountable(cached.fMethod.Get());
	}
	return nullptr;
}

void VQzWorker::CacheMethod(const VString& inName, const void* inDatabase, uLONG inStamp, IRefCountable* inMethod, IRefCountable* inDescriptor)
{
	CachedMethod previous; // released outside the lock
	QueueGuard lock(fLock);
	if (fKilled)
		return;
	// A name already kept (under another stamp or database) takes its own slot again.
	CachedMethod* slot = nullptr;
	for (CachedMethod& cached : fCachedMethods)
		if (cached.fMethod && cached.fName.EqualToStringRaw(inName)) {
			slot = &cached;
			break;
		}
	// The slot filled now is the newest: the next new name takes the one after it.
	if (!slot || slot == &fCachedMethods[fNextCachedMethod]) {
		slot = &fCachedMethods[fNextCachedMethod];
		fNextCachedMethod = (fNextCachedMethod + 1) % kCachedMethods;
	}
	previous = std::move(*slot);
	slot->fMethod.Set(inMethod);
	slot->fDescriptor.Set(inDescriptor);
	slot->fName = inName;
	slot->fDatabase = inDatabase;
	slot->fStamp = inStamp;
}

// --- The manager's workers

std::atomic<uLONG> gWorkersGeneration{ 1 };

VQzWorker* GetOrCreateWorker(const VString& inName, IRefCountable* inMethod, uLONG* outGeneration)
{
	VQzWorkerRegistry* registry = GetRegistry();
	if (!registry)
		return nullptr;
	std::lock_guard<std::mutex> lock(registry->fLock);
	// Read under the lock, after the make: any later change moves it on.
	auto answer = [&](VQzWorker* inWorker) {
		if (outGeneration)
			*outGeneration = gWorkersGeneration.load(std::memory_order_relaxed);
		return inWorker;
	};
	if (auto found = registry->fLive.find(inName); found != registry->fLive.end())
		return answer(RetainRefCountable(found->second.Get()));
	if (!inMethod || inName.IsEmpty())
		return answer(nullptr);
	VRefPtr<VQzWorker> worker(new VQzWorker(inName, inMethod, true), false);
	registry->fLive[inName] = worker;
	registry->Changed();
	if (auto dying = registry->fDying.find(inName); dying != registry->fDying.end())
		dying->second->SetSuccessor(worker.Get());
	return answer(worker.Forget());
}

VQzWorker* FindWorker(const VString& inName, uLONG* outGeneration)
{
	return GetOrCreateWorker(inName, nullptr, outGeneration);
}

VQzWorker* NewOneShotWorker(const VString& inName, IRefCountable* inMethod) { return new VQzWorker(inName, inMethod, false); }

VQzWorker* NewProcessWorker(VQzTask* inProcess)
{
	if (!inProcess)
		return nullptr;
	if (VQzWorker* existing = inProcess->RetainWorker())
		return existing;
	VRefPtr<VQzWorker> worker(new VQzWorker(inProcess), false);
	inProcess->SetWorker(worker.Get());
	RegisterProcessWorker(worker.Get());
	return worker.Forget();
}

void RegisterProcessWorker(VQzWorker* inWorker)
{
	VQzWorkerRegistry* registry = GetRegistry();
	if (!registry || !inWorker || !inWorker->IsRegistered())
		return;
	std::lock_guard<std::mutex> lock(registry->fLock);
	auto found = registry->fLive.find(inWorker->GetName());
	if (found == registry->fLive.end())
		registry->fLive.emplace(inWorker->GetName(), VRefPtr<VQzWorker>(inWorker));
	else if (found->second->IsIdle())
		found->second.Set(inWorker);
	else
		return;
	registry->Changed();
}

void KillWorker(VQzWorker* inWorker)
{
	if (!inWorker || !inWorker->IsRegistered())
		return;
	if (!inWorker->IsNamed()) {
		inWorker->ClearMessages();
		return;
	}
	VQzWorkerRegistry* registry = GetRegistry();
	VRefPtr<VQzWorker> removed; // released outside the lock
	if (!registry) {
		(void)inWorker->Kill();
		return;
	}
	std::lock_guard<std::mutex> lock(registry->fLock);
	bool running = inWorker->Kill();
	registry->Changed();
	auto found = registry->fLive.find(inWorker->GetName());
	if (found != registry->fLive.end() && found->second.Get() == inWorker) {
		removed = std::move(found->second);
		registry->fLive.erase(found);
		if (running)
			registry->fDying[inWorker->GetName()] = removed;
	}
}

bool IsWorkerNameDying(const VString& inName)
{
	VQzWorkerRegistry* registry = GetRegistry();
	if (!registry)
		return false;
	std::lock_guard<std::mutex> lock(registry->fLock);
	return registry->fDying.find(inName) != registry->fDying.end();
}

void DetachWorker(VQzTask* inProcess)
{
	VRefPtr<VQzWorker> worker(inProcess->RetainWorker(), false);
	if (!worker)
		return;
	inProcess->SetWorker(nullptr);
	worker->ClearRunningProcess(inProcess);
	VRefPtr<VQzWorker> successor;
	VRefPtr<VQzWorker> removedLive, removedDying; // released outside the lock
	if (worker->IsRegistered()) {
		if (VQzWorkerRegistry* registry = GetRegistry()) {
			std::lock_guard<std::mutex> lock(registry->fLock);
			registry->Changed();
			const VString& name = worker->GetName();
			if (!worker->IsNamed() || worker->IsKilled()) {
				if (auto found = registry->fLive.find(name); found != registry->fLive.end() && found->second == worker) {
					removedLive = std::move(found->second);
					registry->fLive.erase(found);
				}
			}
			if (auto found = registry->fDying.find(name); found != registry->fDying.end() && found->second == worker) {
				removedDying = std::move(found->second);
				registry->fDying.erase(found);
			}
			successor.Adopt(worker->RetainSuccessor());
		}
	}
	if (successor)
		successor->StartIfNeeded();
	else
		worker->StartIfNeeded();
}

void DropIdleWorkers()
{
	VQzWorkerRegistry* registry = GetRegistry();
	if (!registry)
		return;
	VQzWorkerRegistry::Map dropped;
	std::lock_guard<std::mutex> lock(registry->fLock);
	registry->Changed();
	for (auto it = registry->fLive.begin(); it != registry->fLive.end();) {
		if (it->second->IsIdle()) {
			dropped.insert(registry->fLive.extract(it++));
		} else
			++it;
	}
}

void ClearAllWorkers()
{
	VQzWorkerRegistry* registry = GetRegistry();
	if (!registry)
		return;
	VQzWorkerRegistry::Map dropped;
	std::lock_guard<std::mutex> lock(registry->fLock);
	registry->Changed();
	dropped.swap(registry->fLive);
}
