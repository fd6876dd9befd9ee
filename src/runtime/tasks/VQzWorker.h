#pragma once

// Workers: named queues of method calls, each served in order by a language process of its
// own (type 5), by the process a worker is named after (a process's own worker), or, for the
// single call of a new-process command, by a one-shot worker. Posting may come from any
// task; the serving process is woken through its task's message-queue event.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"
#include "platform/base/VYieldingSpinLock.h"
#include "runtime/tasks/VQzWorkerStopCheck.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

class IProcessLanguageControl;
class VDBLanguageContext;
class VQzTask;

// What a worker's serving loop keeps from one call of a batch to the next, made by a message
// for the calls after it that run alike; the kind (an address of the maker's own) tells the
// next message whether it can use it. Gone once the loop stops serving, before it waits.
class VQzWorkerBatchState {
public:
	explicit VQzWorkerBatchState(const void* inKind)
		: fKind(inKind)
	{}
	virtual ~VQzWorkerBatchState() = default;
	VQzWorkerBatchState(const VQzWorkerBatchState&) = delete;
	VQzWorkerBatchState& operator=(const VQzWorkerBatchState&) = delete;
	const void* GetKind() const { return fKind; }

private:
	const void* fKind;
};

// One call queued to a worker. The language side makes the calls (a method by reference or
// a database-method slot, with its parameters); the worker only runs them in order.
class VQzWorkerMessage : public ulmo::IRefCountable {
public:
	explicit VQzWorkerMessage(bool inDebug = false)
		: fDebug(inDebug)
	{}
	// Stop in the debugger before the call's first statement.
	bool IsDebug() const { return fDebug; }
	// Runs the call in the context (null in a process without one) and an optional form
	// context; answers the context's pending error code once an error method had its turn.
	[[nodiscard]] virtual ulmo::sWORD Execute(VDBLanguageContext* inContext, void* inFormContext) = 0;
	// Execute for a call of a batch, given what the calls before it in the batch kept
	// (ioKept, may be null): a message that runs like them uses it, else it drops it and may
	// leave its own for the next. A message of a row of calls runs the next of them, then
	// the others while inStop says the loop goes on and none fails (CountCallsLeft tells
	// those not run).
	[[nodiscard]] virtual ulmo::sWORD ExecuteInBatch(VDBLanguageContext* inContext, std::unique_ptr<VQzWorkerBatchState>& ioKept, const VQzWorkerStopCheck& inStop)
	{
		ioKept.reset();
		ulmo::sWORD code = 0;
		do
			code = Execute(inContext, nullptr);
		while (code == 0 && CountCallsLeft() != 0 && !inStop());
		return code;
	}
	// Called once the call ran, by the worker holding its last reference: drops what the call
	// held and answers the memory the message keeps while it waits as a spare to carry
	// another call to the same worker, 0 when it may not.
	virtual size_t Recycle() { return 0; }
	// Messages that recycle answer an address of their class's own, telling their kind to the
	// poster that gets them back; null for the others. A field: each post looks at it.
	const void* GetReuseKind() const { return fReuseKind; }
	// A message carrying a row of calls (see VQzWorker::AppendToOpenRow): the calls of it not
	// run yet.
	uint32_t CountCallsLeft() const { return fCallsLeft; }

protected:
	void SetDebug(bool inDebug) { fDebug = inDebug; }
	void SetReuseKind(const void* inKind) { fReuseKind = inKind; }
	void SetCallsLeft(uint32_t inCalls) { fCallsLeft = inCalls; }

private:
	bool fDebug;
	uint32_t fCallsLeft = 0;
	const void* fReuseKind = nullptr;
};

class VQzWorker : public ulmo::IRefCountable {
public:
	// A named worker (inNamed) or a one-shot worker (the call of a new process). The startup
	// method (retained, may be null) is the method of calls posted without one.
	VQzWorker(const ulmo::VString& inName, ulmo::IRefCountable* inStartupMethod, bool inNamed);
	// The process's own worker, named after the process, which serves it in its event loop.
	explicit VQzWorker(VQzTask* inProcess);
	VQzWorker(const VQzWorker&) = delete;
	VQzWorker& operator=(const VQzWorker&) = delete;

	const ulmo::VString& GetName() const { return fName; }
	bool IsNamed() const { return fNamed; }
	bool IsRegistered() const { return fRegistered; }
	ulmo::IRefCountable* GetStartupMethod() const { return fStartupMethod.Get(); }

	// Queues the call (retained); a killed worker drops it. Answers whether the worker is a
	// named one with no process serving it nor being made (StartIfNeeded's case). With
	// outSpare, a message its calls left for reuse comes back in it (null when none). With
	// outGiveWay, whether a fiber poster should yield to the fiber serving the worker now: each
	// time kPosterYieldBacklog calls wait, so that a burst is served while its messages are
	// warm and comes back as spares for the rest of the burst. Calls of one method join rows of
	// a message each: the backlog is a few rows, each serving loop's take (which sets up its
	// first call the general way) serving them all.
	bool Post(VQzWorkerMessage* inMessage, ulmo::VRefPtr<VQzWorkerMessage>* outSpare = nullptr, bool* outGiveWay = nullptr);
	// The same, the poster's reference moving to the queue (ioMessage is null after). Inline:
	// a process's worker calls post this way.
	// With inOpensRow the message, last in the queue, takes the calls AppendToOpenRow brings
	// after it until the row closes.
	inline bool Post(ulmo::VRefPtr<VQzWorkerMessage>&& ioMessage, ulmo::VRefPtr<VQzWorkerMessage>* outSpare = nullptr, bool* outGiveWay = nullptr, bool inOpensRow = false);
	static constexpr size_t kPosterYieldBacklog = 1024;
	// A call joining the row the queue's last message holds, which is the same as posting it
	// next: inJoin(message), under the queue's lock (it must neither wait nor yield), answers
	// whether the message took the call. False when no row is open, the worker is killed or
	// the message refused it: the caller posts a message of its own. A row closes when any
	// other message is posted, when the serving loop takes the queue, on a kill or a clear.
	// outGiveWay as Post's, counting the calls queued.
	template <class Join>
	bool AppendToOpenRow(Join&& inJoin, bool* outGiveWay);
	// Makes the process of a named worker that has calls and none serving them.
	void StartIfNeeded();
	// The serving loop of the worker's process; answers the failing call's code, else 0.
	ulmo::sWORD Run(VQzTask* inProcess);
	// Runs the queued calls in the context (null: the current process's); stops at the first
	// failing call and answers its code.
	ulmo::sWORD ProcessMessages(VDBLanguageContext* inContext);
	// Retained, or null when the queue is empty.
	VQzWorkerMessage* PopMessage();
	bool HasMessages() const;
	size_t CountMessages() const;
	// No process serves it, none is being made, and no named call waits.
	bool IsIdle() const;
	bool IsKilled() const;
	bool IsStarting() const;
	// Empties the queue and marks the worker killed; answers whether a live process serves it.
	bool Kill();
	void ClearMessages();
	void ClearRunningProcess(VQzTask* inProcess);
	// Not retained; null when none serves the worker.
	VQzTask* GetRunningProcess() const;
	// Whether the process serves the worker now; without the lock.
	bool IsServedBy(const VQzTask* inProcess) const { return inProcess && fRunningProcess.load(std::memory_order_acquire) == inProcess; }
	size_t CountSpareMessages() const;
	size_t CountSpareBytes() const;
	// What a worker's spares may keep: a burst's messages serve the next burst up to this,
	// and go once the worker waited a whole wait with nothing queued.
	static constexpr size_t kMaxSpareBytes = size_t(4) << 20;
	void SetSuccessor(VQzWorker* inSuccessor);
	// Retained, or null.
	VQzWorker* RetainSuccessor() const;
	// Set while calls wait.
	ulmo::VSyncEvent& GetMessageEvent() { return fMessageEvent; }

	// A method its calls named (retained), kept for the name, the calling database and the
	// project methods' stamp it was found under; null when none of the last few matches. With
	// it the code descriptor its runs share (outDescriptor, may be null), made once for the
	// method: calls alternating between a few methods keep finding theirs.
	ulmo::IRefCountable* RetainCachedMethod(const ulmo::VString& inName, const void* inDatabase, ulmo::uLONG inStamp, ulmo::VRefPtr<ulmo::IRefCountable>* outDescriptor = nullptr) const;
	void CacheMethod(const ulmo::VString& inName, const void* inDatabase, ulmo::uLONG inStamp, ulmo::IRefCountable* inMethod, ulmo::IRefCountable* inDescriptor = nullptr);

	// The routine of every worker process: the parameters are its worker.
	static void RunWorkerProcess(VQzTask* inProcess, ulmo::IRefCountable* inParameters);

protected:
	~VQzWorker() override;

private:
	// A message kept for reuse and the memory it keeps.
	struct Spare {
		ulmo::VRefPtr<VQzWorkerMessage> fMessage;
		size_t fBytes = 0;
	};
	using SpareList = std::vector<Spare>;

	// The queue and a batch taken from it: vectors that swap their blocks, so that a queue
	// emptied by its serving loop fills again the block of the batch before, allocating nothing.
	using MessageList = std::vector<ulmo::VRefPtr<VQzWorkerMessage>>;

	bool IsStopped(VQzTask* inProcess, VDBLanguageContext* inContext, IProcessLanguageControl& inControl) const;
	// The whole queue into ioBatch (empty, its block handed to the queue), with the clear
	// count it was taken at; false when the queue is empty, ioBatch's block then kept for the
	// serving loop's next take. The messages of ioRecycled become spares on the way.
	// inRecycledBytes is the sum of ioRecycled's bytes.
	bool TakeMessages(MessageList& ioBatch, ulmo::uLONG& outClears, SpareList& ioRecycled, size_t inRecycledBytes);
	// The batch's calls from inNext on, not run, back to the queue's front, unless it was
	// cleared since; the batch is left empty.
	void ReturnMessages(MessageList& ioBatch, size_t inNext, ulmo::uLONG inClears);
	void WakeRunningProcess();
	// Post's rarer steps, under the lock: whether the poster should give way to the fiber
	// serving the worker; the first call queued signalling the queue's event and waking the
	// process.
	bool PosterShouldGiveWay() const;
	void SignalFirstMessage();
	// After a wait for work: with none queued, the spares go.
	void DropSparesIfIdle();

	const ulmo::VString fName;
	const bool fNamed;
	const bool fRegistered;
	// In order; the front is taken one call at a time only by a one-shot worker, of one call.
	MessageList fMessages;
	size_t fQueued = 0; // fMessages.size(), kept beside it: each post reads it
	size_t fQueuedCalls = 0; // the calls they carry, rows counted call by call
	// fMessages.back() while it takes calls appended, else null.
	VQzWorkerMessage* fOpenRow = nullptr;
	// The block of the serving loop's last batch, kept for its next take while it waits.
	MessageList fIdleBatch;
	ulmo::VSyncEvent fMessageEvent;
	// Held only for short steps that neither wait nor yield nor take it again, by any thread,
	// never across a fiber switch: a flag spun on (yielding the thread while another holds
	// it) costs a fraction of a mutex, and each post takes it.
	using QueueLock = ulmo::VYieldingSpinLock;
	// std::lock_guard's work, inline in the posts that take it.
	class QueueGuard {
	public:
		[[gnu::always_inline]] explicit QueueGuard(QueueLock& ioLock)
			: fHeld(ioLock)
		{
			fHeld.lock();
		}
		[[gnu::always_inline]] ~QueueGuard() { fHeld.unlock(); }
		QueueGuard(const QueueGuard&) = delete;
		QueueGuard& operator=(const QueueGuard&) = delete;

	private:
		QueueLock& fHeld;
	};
	// Every field but the constants.
	mutable QueueLock fLock;
	ulmo::VRefPtr<ulmo::IRefCountable> fStartupMethod;
	// Written under the lock; IsServedBy reads it without.
	std::atomic<VQzTask*> fRunningProcess{ nullptr };
	ulmo::VRefPtr<VQzWorker> fSuccessor;
	struct CachedMethod {
		ulmo::VString fName;
		const void* fDatabase = nullptr;
		ulmo::uLONG fStamp = 0;
		ulmo::VRefPtr<ulmo::IRefCountable> fMethod;
		ulmo::VRefPtr<ulmo::IRefCountable> fDescriptor;
	};
	static constexpr size_t kCachedMethods = 4;
	std::array<CachedMethod, kCachedMethods> fCachedMethods;
	size_t fNextCachedMethod = 0; // the slot a new name takes
	// Messages of calls that ran, handed back to posters for their next calls, and the
	// memory they keep (as Recycle answered), at most kMaxSpareBytes.
	SpareList fSpares;
	size_t fSpareBytes = 0;
	bool fStarting;
	std::atomic<bool> fKilled{ false }; // read without the lock by the serving loop
	std::atomic<ulmo::uLONG> fClears{ 0 }; // kills and clears, changed under the lock
};

[[gnu::always_inline]] inline bool VQzWorker::Post(ulmo::VRefPtr<VQzWorkerMessage>&& ioMessage, ulmo::VRefPtr<VQzWorkerMessage>* outSpare, bool* outGiveWay, bool inOpensRow)
{
	if (outSpare && *outSpare)
		*outSpare = nullptr;
	if (outGiveWay)
		*outGiveWay = false;
	if (!ioMessage)
		return false;
	QueueGuard lock(fLock);
	if (fKilled.load(std::memory_order_relaxed))
		return false;
	if (outSpare && !fSpares.empty()) {
		Spare& spare = fSpares.back();
		*outSpare = std::move(spare.fMessage);
		fSpareBytes -= spare.fBytes;
		fSpares.pop_back();
	}
	const bool wasEmpty = fQueued == 0;
	fOpenRow = inOpensRow ? ioMessage.Get() : nullptr;
	fMessages.emplace_back(std::move(ioMessage));
	++fQueued;
	++fQueuedCalls;
	if (outGiveWay && fQueuedCalls % kPosterYieldBacklog == 0)
		*outGiveWay = PosterShouldGiveWay();
	// The process states its wait before it looks at the queue: either it sees the call, or
	// the call sees it waiting. Calls already queued mean it was told, or will look again
	// before it waits: only the first call of a run wakes it.
	if (wasEmpty)
		SignalFirstMessage();
	return fNamed && !fRunningProcess.load(std::memory_order_relaxed) && !fStarting;
}

template <class Join>
[[gnu::always_inline]] inline bool VQzWorker::AppendToOpenRow(Join&& inJoin, bool* outGiveWay)
{
	*outGiveWay = false;
	QueueGuard lock(fLock);
	if (!fOpenRow || fKilled.load(std::memory_order_relaxed) || !inJoin(*fOpenRow))
		return false;
	++fQueuedCalls;
	if (fQueuedCalls % kPosterYieldBacklog == 0)
		*outGiveWay = PosterShouldGiveWay();
	return true;
}

// What a process's last few worker calls by name found: for each the worker, the method and
// the code descriptor its runs share, holding while the workers' generation, the calling
// database and the project methods' stamp are the ones it was found under; and a message for
// the next call. Only the process itself reads and writes it.
struct VQzWorkerCallCache {
	struct Entry {
		ulmo::uLONG fGeneration = 0;
		ulmo::VString fWorkerName;
		ulmo::VRefPtr<VQzWorker> fWorker;
		ulmo::VString fMethodName;
		const void* fDatabase = nullptr;
		ulmo::uLONG fStamp = 0;
		ulmo::VRefPtr<ulmo::IRefCountable> fMethod;
		ulmo::VRefPtr<ulmo::IRefCountable> fDescriptor;
	};
	// A loop calling a few methods or workers in turn finds each of them.
	static constexpr size_t kEntries = 4;
	std::array<Entry, kEntries> fEntries;
	size_t fLast = 0; // the entry of the last call, looked at first
	size_t fNextFill = 0; // the entry a new call takes: the oldest filled
	ulmo::VRefPtr<VQzWorkerMessage> fSpare;

	// The entry a call not found takes, emptied: the one of the same names (found under
	// what changed since), else the oldest filled. It becomes the last call's.
	Entry& TakeEntry(std::u16string_view inWorkerName, std::u16string_view inMethodName)
	{
		size_t taken = kEntries;
		for (size_t n = 0; n < kEntries && taken == kEntries; ++n)
			if (fEntries[n].fWorker && fEntries[n].fWorkerName.View() == inWorkerName && fEntries[n].fMethodName.View() == inMethodName)
				taken = n;
		// The entry filled now is the newest: the next new call takes the one after it.
		if (taken == kEntries || taken == fNextFill) {
			taken = fNextFill;
			fNextFill = (fNextFill + 1) % kEntries;
		}
		fLast = taken;
		fEntries[taken] = Entry();
		return fEntries[taken];
	}
	void Clear() { *this = VQzWorkerCallCache(); }
};

// --- The workers of the process manager. Names compare as exact code units. Lookups answer
// retained workers.
// Changes whenever a worker is made, killed, dropped or unlinked by name. Inline: every
// worker call a process remembers checks it.
extern std::atomic<ulmo::uLONG> gWorkersGeneration;
inline ulmo::uLONG GetWorkersGeneration() { return gWorkersGeneration.load(std::memory_order_acquire); }
// The live worker of the name, else a new named worker when a method is given and the name
// is not empty (the successor of a dying worker of that name); else null. With
// outGeneration, the workers' generation the answer holds for (the one after the make).
VQzWorker* GetOrCreateWorker(const ulmo::VString& inName, ulmo::IRefCountable* inMethod, ulmo::uLONG* outGeneration = nullptr);
VQzWorker* FindWorker(const ulmo::VString& inName, ulmo::uLONG* outGeneration = nullptr);
// Unregistered: not put in any map.
VQzWorker* NewOneShotWorker(const ulmo::VString& inName, ulmo::IRefCountable* inMethod);
// The process's own worker, made and registered once.
VQzWorker* NewProcessWorker(VQzTask* inProcess);
void RegisterProcessWorker(VQzWorker* inWorker);
// A process's own worker loses its calls only; a named worker is killed and, while its
// process runs, its name stays dying.
void KillWorker(VQzWorker* inWorker);
bool IsWorkerNameDying(const ulmo::VString& inName);
// Run once the process ended: unlinks its worker and starts what waits for the name.
void DetachWorker(VQzTask* inProcess);
// After method code changed: idle workers are made again at their next call.
void DropIdleWorkers();
void ClearAllWorkers();
