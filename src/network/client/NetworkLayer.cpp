#include "network/client/NetworkLayer.h"

#include "network/client/NetworkLog.h"
#include "network/client/VQzClientProcessManager.h"
#include "network/client/VQzConnection.h"
#include "network/oldtransport/CQzConn.h"
#include "network/oldtransport/CommAddress.h"
#include "network/oldtransport/CommDispatch.h"
#include "network/oldtransport/CommManager.h"
#include "network/oldtransport/CommSecurity.h"
#include "platform/base/VString.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "runtime/dialogs/Notifications.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VNetAddress.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <openssl/ssl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

using namespace ulmo;

namespace {

std::atomic<bool> sLegacyLayer{ false };
std::atomic<uint16_t> sPort{ kDefaultServerPort };
std::atomic<sLONG> sConnectionTimeoutMs{ 0 };
std::atomic<sLONG> sLegacyTimeSeconds{ 0 };
std::atomic<uint64_t> sBytesSent{ 0 };
std::atomic<uint64_t> sBytesReceived{ 0 };

// A wait without a limit looks at the task between rounds of this length.
constexpr sLONG kMessageRoundMs = 10000;
// The first read of what came.
constexpr sLONG kFirstReadTimeoutMs = 10000;

// The toolkit's error for a missing connection.
constexpr VError kToolkitNoConnection = VE_INDEX_OUT_OF_RANGE;

using oldtransport::CommPB;
using oldtransport::CommDispatch;

// One waiter's wake, on a futex of its own: set once, by the thread that ended the wait,
// which enters the kernel only when the waiter sleeps there.
class WakeEvent {
public:
	void Set()
	{
		if (fState.exchange(kSet, std::memory_order_acq_rel) == kSleeping)
			(void)::syscall(SYS_futex, &fState, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
	}
	bool IsSet() const { return fState.load(std::memory_order_acquire) == kSet; }
	// False when the time ran out first.
	bool WaitFor(std::chrono::milliseconds inTime)
	{
		const auto deadline = std::chrono::steady_clock::now() + inTime;
		for (;;) {
			if (!Prepare())
				return true;
			const auto left = deadline - std::chrono::steady_clock::now();
			if (left <= std::chrono::nanoseconds(0))
				return IsSet();
			const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
			timespec timeout{ time_t(seconds.count()), long((left - seconds).count()) };
			(void)::syscall(SYS_futex, &fState, FUTEX_WAIT_PRIVATE, kSleeping, &timeout, nullptr, 0);
		}
	}
	void Wait()
	{
		while (Prepare())
			(void)::syscall(SYS_futex, &fState, FUTEX_WAIT_PRIVATE, kSleeping, nullptr, nullptr, 0);
	}

private:
	static constexpr uint32_t kClear = 0;
	static constexpr uint32_t kSet = 1;
	static constexpr uint32_t kSleeping = 2;

	// Marks the waiter asleep; false when it was set meanwhile.
	bool Prepare()
	{
		uint32_t state = fState.load(std::memory_order_acquire);
		if (state == kSet)
			return false;
		if (state == kClear && !fState.compare_exchange_strong(state, kSleeping, std::memory_order_acq_rel))
			return state != kSet;
		return true;
	}

	std::atomic<uint32_t> fState{ kClear };
};

// The older transport runs one command at a time: every block goes through this lock, and
// its thread's idle steps too.
struct LegacyLayer {
	std::mutex fLock;
	// Idle steps counted for WaitForNetworkActivity, apart from the layer's lock.
	std::mutex fMovedLock;
	std::condition_variable fMoved;
	int fNesting = 0;
	bool fStarted = false;
	std::atomic<bool> fRunning{ false };
	// The watchdog: it gives the reading role to a new thread when its reader serves one
	// message for longer than a look.
	std::thread fThread;
	// The reading role: the thread with this number reads the sockets (RunReader); 0 none.
	std::atomic<uint32_t> fReader{ 0 };
	uint32_t fLastReader = 0;
	// The serve the reader is in (its number and a count), 0 none; and every serve counted.
	std::atomic<uint64_t> fServing{ 0 };
	std::atomic<uint64_t> fServes{ 0 };
	// The watchdog sleeps on the bell while the reader has not served for a while; the
	// reader's next serve rings it.
	std::atomic<uint32_t> fWatchdogBell{ 0 };
	std::atomic<bool> fWatchdogQuiet{ false };
	std::mutex fReadersLock;
	std::condition_variable fReadersEnded;
	int fLiveReaders = 0;
	int fWake[2] = { -1, -1 };
	oldtransport::Security fSecurity;
	std::atomic<uint64_t> fSteps{ 0 };
	// A task waiting on a pending block, or on a session until a message is there to read.
	// The command or idle step that ends the wait completes the block (command 38) and, once
	// the lock is released, wakes that waiter alone.
	struct Waiter {
		// Submitted, a small write run (and completed) before the block.
		CommPB* fHead = nullptr;
		CommPB* fBlock = nullptr;
		oldtransport::CommSession* fSession = nullptr;
		// A wait without a block on any of these sessions, in place of fSession.
		const std::vector<oldtransport::CommSession*>* fAnyOf = nullptr;
		// The message on fSession that is there as the wait ends (a read's: the one after the
		// read's), read for the waiter; none leaves it null.
		std::vector<uint8_t>* fTaken = nullptr;
		std::atomic<bool> fEnded{ false };
		WakeEvent fWoken;
		// The reader may serve the session's messages in the waiter's place (fTaken given):
		// while it does, fServing (under the lock) keeps the waiter waiting, unlisted.
		ILegacyServer* fServer = nullptr;
		bool fServing = false;
		std::atomic<uint32_t> fServed{ 0 };
	};
	std::vector<Waiter*> fWaiters;
	// Ended under the lock, woken once it is released.
	std::vector<Waiter*> fEnded;
	// Taken by the reader, their first message read, to be served on its thread.
	std::vector<Waiter*> fToServe;
	// Reads, writes and waits for a message handed in without the lock: whoever holds it
	// next runs them, together, before it lets go.
	std::mutex fSubmitLock;
	std::vector<Waiter*> fSubmitted;
	std::atomic<bool> fHasSubmitted{ false };
	// The transport's own copy of the allow/deny entries, passed again when it starts.
	std::vector<std::string> fAccessRules;
};

// What the transport's callbacks queue (on whichever thread runs a command) for NetworkIdle.
struct DisconnectRecord {
	int32_t fKind;
	int32_t fError;
	uint32_t fPeer;
};
struct AssertionRecord {
	std::string fFile;
	std::string fMessage;
	int32_t fLine;
};
struct LegacyQueues {
	std::mutex fLock;
	std::vector<DisconnectRecord> fDisconnects;
	std::vector<AssertionRecord> fAssertions;
};

LegacyQueues& Queues()
{
	static LegacyQueues* sQueues = new LegacyQueues;
	return *sQueues;
}

void QueueDisconnect(oldtransport::CQzConn*, void*, int32_t inEvent, int32_t inSocketError, uint32_t inPeerAddress)
{
	std::lock_guard<std::mutex> lock(Queues().fLock);
	Queues().fDisconnects.push_back({ inEvent, inSocketError, inPeerAddress });
}

void QueueAssertion(const char* inMessage, const char* inSource, int32_t inLine)
{
	std::lock_guard<std::mutex> lock(Queues().fLock);
	Queues().fAssertions.push_back({ inSource ? inSource : "", inMessage ? inMessage : "", inLine });
}

LegacyLayer& Legacy()
{
	static LegacyLayer* sLayer = new LegacyLayer;
	return *sLayer;
}

void WakeTransportThread()
{
	LegacyLayer& layer = Legacy();
	if (layer.fWake[1] >= 0) {
		const char byte = 1;
		(void)!::write(layer.fWake[1], &byte, 1);
	}
}

// The layer's lock; releasing it wakes the waiters whose wait ended while it was held.
class LayerLock {
public:
	LayerLock()
		: fLayer(Legacy())
	{
		fLayer.fLock.lock();
	}
	// Over the lock the caller took.
	explicit LayerLock(std::adopt_lock_t)
		: fLayer(Legacy())
	{}
	explicit LayerLock(std::defer_lock_t)
		: fLayer(Legacy())
		, fLocked(false)
	{}
	~LayerLock() { Unlock(); }
	LayerLock(const LayerLock&) = delete;
	LayerLock& operator=(const LayerLock&) = delete;

	void Lock()
	{
		if (!fLocked) {
			fLayer.fLock.lock();
			fLocked = true;
		}
	}
	void Unlock();

private:
	LegacyLayer& fLayer;
	bool fLocked = true;
	std::vector<LegacyLayer::Waiter*> fWoken;
};

// Opens, reads and writes are completed (command 38) whatever their result; a closed
// session may be gone already.
void CompleteLocked(CommPB& ioBlock)
{
	const bool completes = ioBlock.selector == oldtransport::kCommOpen || ioBlock.selector == oldtransport::kCommRead || ioBlock.selector == oldtransport::kCommWrite || ioBlock.selector == oldtransport::kCommWriteSmall;
	if (!completes || !ioBlock.session)
		return;
	CommPB complete;
	complete.selector = oldtransport::kCommRelease;
	complete.session = ioBlock.session;
	complete.data = &ioBlock;
	complete.result = ioBlock.result;
	CommDispatch(complete);
}

// A message whole and unread, or a session that will give none (its read then fails).
bool IsReadable(const oldtransport::CommSession& inSession)
{
	if (!inSession.connection || inSession.opState == 7 || inSession.opState == 9 || inSession.receiveState == 8)
		return true;
	const oldtransport::ReceiveNode* node = inSession.firstNode;
	return node && (node != inSession.lastNode || inSession.receiveState == 0);
}

// The first whole message of the session into outMessage (read and completed); false when
// there is none.
bool TakeMessageLocked(oldtransport::CommSession& ioSession, std::vector<uint8_t>& outMessage)
{
	const oldtransport::ReceiveNode* node = ioSession.firstNode;
	if (!node || (node == ioSession.lastNode && ioSession.receiveState != 0) || ioSession.opState != 0 || node->dropped)
		return false;
	outMessage.resize(size_t(node->size));
	CommPB read;
	read.selector = oldtransport::kCommRead;
	read.session = &ioSession;
	read.data = outMessage.data();
	read.length = node->size;
	CommDispatch(read);
	CompleteLocked(read);
	return read.result == 0;
}

// Whether a wait for a message (no block) is over.
bool IsReadable(const LegacyLayer::Waiter& inWaiter)
{
	if (!inWaiter.fAnyOf)
		return IsReadable(*inWaiter.fSession);
	return std::any_of(inWaiter.fAnyOf->begin(), inWaiter.fAnyOf->end(), [](const oldtransport::CommSession* inSession) { return IsReadable(*inSession); });
}

bool WaitsOn(const LegacyLayer::Waiter& inWaiter, const void* inSession)
{
	if (!inWaiter.fAnyOf)
		return inWaiter.fSession == inSession;
	return std::find(inWaiter.fAnyOf->begin(), inWaiter.fAnyOf->end(), inSession) != inWaiter.fAnyOf->end();
}

// The thread's number as a reader of the transport, 0 for any other thread.
thread_local uint32_t tReader = 0;

// Whether the session's first message and as many whole ones after it as the server says it
// needs are there.
bool HasServableLocked(const oldtransport::CommSession& inSession, ILegacyServer& inServer)
{
	const oldtransport::ReceiveNode* node = inSession.firstNode;
	auto whole = [&](const oldtransport::ReceiveNode* inNode) { return inNode && !inNode->dropped && inNode->data && (inNode != inSession.lastNode || inSession.receiveState == 0); };
	if (inSession.opState != 0 || !whole(node))
		return false;
	size_t following = inServer.CountFollowingMessages(node->data, size_t(node->size));
	for (; following > 0; --following) {
		node = node->next;
		if (!whole(node))
			return false;
	}
	return true;
}

// A waiter the reader may serve is ended by the reader alone while its session is open: the
// reader serves its messages once they are whole, and leaves it waiting for the rest.
bool IsLeftToReaderLocked(const LegacyLayer& inLayer, const LegacyLayer::Waiter& inWaiter)
{
	if (!inWaiter.fServer || !inWaiter.fTaken || inWaiter.fBlock || inWaiter.fAnyOf)
		return false;
	const oldtransport::CommSession& session = *inWaiter.fSession;
	if (!session.connection || session.opState == 7 || session.opState == 9 || session.receiveState == 8)
		return false;
	const bool reader = tReader != 0 && tReader == inLayer.fReader.load();
	return !reader || !HasServableLocked(session, *inWaiter.fServer);
}

// A waiter the reader serves: its first message taken, it waits on the serve list.
bool TakeToServeLocked(LegacyLayer& ioLayer, LegacyLayer::Waiter& ioWaiter)
{
	if (!ioWaiter.fServer || !ioWaiter.fTaken || tReader == 0 || tReader != ioLayer.fReader.load() || !HasServableLocked(*ioWaiter.fSession, *ioWaiter.fServer))
		return false;
	if (!TakeMessageLocked(*ioWaiter.fSession, *ioWaiter.fTaken))
		return false;
	ioWaiter.fServing = true;
	ioLayer.fToServe.push_back(&ioWaiter);
	return true;
}

void EndWaiterLocked(LegacyLayer& ioLayer, LegacyLayer::Waiter& ioWaiter)
{
	if (!ioWaiter.fBlock && TakeToServeLocked(ioLayer, ioWaiter))
		return;
	if (ioWaiter.fBlock)
		CompleteLocked(*ioWaiter.fBlock);
	const bool failed = ioWaiter.fBlock && ioWaiter.fBlock->result != 0;
	if (ioWaiter.fTaken && (failed || !TakeMessageLocked(*ioWaiter.fSession, *ioWaiter.fTaken)))
		ioWaiter.fTaken = nullptr;
	ioWaiter.fEnded.store(true);
	ioLayer.fEnded.push_back(&ioWaiter);
}

// The transport is gone: each wait ends, a block's with -10001, nothing completed.
void AbandonLocked(LegacyLayer& ioLayer, LegacyLayer::Waiter& ioWaiter)
{
	if (ioWaiter.fBlock && ioWaiter.fBlock->result > 0)
		ioWaiter.fBlock->result = oldtransport::kCommNoConnection;
	ioWaiter.fTaken = nullptr;
	ioWaiter.fEnded.store(true);
	ioLayer.fEnded.push_back(&ioWaiter);
}

void EndWaitersLocked(LegacyLayer& ioLayer)
{
	auto& waiters = ioLayer.fWaiters;
	for (size_t i = 0; i < waiters.size();) {
		LegacyLayer::Waiter* waiter = waiters[i];
		const bool over = waiter->fBlock ? waiter->fBlock->result <= 0 : IsReadable(*waiter) && !IsLeftToReaderLocked(ioLayer, *waiter);
		if (!over) {
			++i;
			continue;
		}
		waiters[i] = waiters.back();
		waiters.pop_back();
		EndWaiterLocked(ioLayer, *waiter);
	}
}

int32_t ExecuteLocked(CommPB& ioBlock)
{
	LegacyLayer& layer = Legacy();
	++layer.fNesting;
	int32_t result = CommDispatch(ioBlock);
	--layer.fNesting;
	if (!layer.fWaiters.empty())
		EndWaitersLocked(layer);
	return result;
}

// Runs what was submitted: each block dispatched, the waits already over ended, the others
// listed; then what the writes queued is sent, all in one go.
void RunSubmittedLocked(LegacyLayer& ioLayer)
{
	std::vector<LegacyLayer::Waiter*> batch;
	for (;;) {
		{
			std::lock_guard<std::mutex> submitted(ioLayer.fSubmitLock);
			batch.swap(ioLayer.fSubmitted);
			ioLayer.fHasSubmitted.store(false);
		}
		if (batch.empty())
			return;
		bool send = false;
		for (LegacyLayer::Waiter* waiter : batch) {
			if (!ioLayer.fStarted) {
				AbandonLocked(ioLayer, *waiter);
				continue;
			}
			if (CommPB* head = waiter->fHead) {
				ExecuteLocked(*head);
				CompleteLocked(*head);
				if (head->result != 0) {
					waiter->fBlock->result = head->result;
					EndWaiterLocked(ioLayer, *waiter);
					continue;
				}
			}
			if (CommPB* block = waiter->fBlock) {
				ExecuteLocked(*block);
				if (block->result <= 0) {
					EndWaiterLocked(ioLayer, *waiter);
					continue;
				}
				send = send || block->selector != oldtransport::kCommRead;
			} else if (IsReadable(*waiter)) {
				EndWaiterLocked(ioLayer, *waiter);
				continue;
			}
			ioLayer.fWaiters.push_back(waiter);
		}
		if (send) {
			// Reading is the transport thread's: it wakes when something comes.
			if (oldtransport::CommManager* manager = oldtransport::GetCommManager())
				manager->FlushOutput();
			EndWaitersLocked(ioLayer);
			// Output the socket did not take is the transport thread's to send.
			for (LegacyLayer::Waiter* waiter : batch)
				if (!waiter->fEnded && waiter->fBlock && waiter->fBlock->selector != oldtransport::kCommRead) {
					WakeTransportThread();
					break;
				}
		}
		batch.clear();
	}
}

void LayerLock::Unlock()
{
	while (fLocked) {
		RunSubmittedLocked(fLayer);
		fWoken.clear();
		fWoken.swap(fLayer.fEnded);
		fLayer.fLock.unlock();
		fLocked = false;
		for (LegacyLayer::Waiter* waiter : fWoken)
			waiter->fWoken.Set();
		// Handed in while it was held, after its last look: run now, unless another holder
		// will.
		if (fLayer.fHasSubmitted.load() && fLayer.fLock.try_lock())
			fLocked = true;
	}
}

// Hands the waiter's work in and runs it at once when the lock is free.
void Submit(LegacyLayer& ioLayer, LegacyLayer::Waiter& ioWaiter)
{
	{
		std::lock_guard<std::mutex> submitted(ioLayer.fSubmitLock);
		ioLayer.fSubmitted.push_back(&ioWaiter);
		ioLayer.fHasSubmitted.store(true);
	}
	if (ioLayer.fLock.try_lock()) {
		LayerLock lock(std::adopt_lock);
	}
}

// Waits for the waiter's end, at most until the deadline when there is one (then false,
// locked and still listed). True once ended, unlocked.
bool Sleep(LayerLock& ioLock, LegacyLayer::Waiter& ioWaiter, std::chrono::steady_clock::time_point* inDeadline, std::chrono::milliseconds inTimeout)
{
	uint32_t served = ioWaiter.fServed.load();
	for (;;) {
		auto slice = std::chrono::milliseconds(kMessageRoundMs);
		if (inDeadline)
			slice = std::min(slice, std::chrono::duration_cast<std::chrono::milliseconds>(*inDeadline - std::chrono::steady_clock::now()) + std::chrono::milliseconds(1));
		if (slice.count() > 0 && ioWaiter.fWoken.WaitFor(slice))
			return true;
		ioLock.Lock();
		RunSubmittedLocked(Legacy());
		if (ioWaiter.fEnded.load()) {
			// Its waker releases the lock before it wakes it.
			ioLock.Unlock();
			ioWaiter.fWoken.Wait();
			return true;
		}
		if (inDeadline && std::chrono::steady_clock::now() >= *inDeadline) {
			// Served in its place meanwhile: the time runs from the last serve.
			if (!ioWaiter.fServing && ioWaiter.fServed.load() == served)
				return false;
			served = ioWaiter.fServed.load();
			*inDeadline = std::chrono::steady_clock::now() + inTimeout;
		}
		ioLock.Unlock();
	}
}

void Unlist(LegacyLayer& ioLayer, LegacyLayer::Waiter& inWaiter)
{
	auto& waiters = ioLayer.fWaiters;
	waiters.erase(std::remove(waiters.begin(), waiters.end(), &inWaiter), waiters.end());
}

// Sleep with the lock released; a block still pending at the deadline is aborted (-10052), a
// wait for a message ends without one.
void SleepOrAbort(LayerLock& ioLock, LegacyLayer::Waiter& ioWaiter, sLONG inTimeoutMs)
{
	const std::chrono::milliseconds timeout(inTimeoutMs > 0 ? inTimeoutMs : 0);
	auto deadline = std::chrono::steady_clock::now() + timeout;
	if (Sleep(ioLock, ioWaiter, inTimeoutMs > 0 ? &deadline : nullptr, timeout))
		return;
	LegacyLayer& layer = Legacy();
	if (CommPB* block = ioWaiter.fBlock) {
		CommPB abort;
		abort.selector = oldtransport::kCommAbort;
		abort.session = block->session;
		ExecuteLocked(abort);
		if (ioWaiter.fEnded.load()) {
			ioLock.Unlock();
			ioWaiter.fWoken.Wait();
			return;
		}
		if (block->result > 0)
			block->result = oldtransport::kCommAborted;
		CompleteLocked(*block);
	}
	Unlist(layer, ioWaiter);
}

// What only the transport's thread moves on: a command that made a socket or left output
// its caller could not send.
bool NeedsTransportThread(const CommPB& inBlock)
{
	switch (inBlock.selector) {
		case oldtransport::kCommRead:
		case oldtransport::kCommWriteSmall:
		case oldtransport::kCommRelease:
		case oldtransport::kCommAbort:
		case oldtransport::kCommGetParam:
			return false;
		case oldtransport::kCommWrite:
		case oldtransport::kCommClose:
			return inBlock.result > 0;
		default:
			return true;
	}
}

void PassAccessRulesLocked(LegacyLayer& ioLayer)
{
	if (!ioLayer.fStarted || ioLayer.fAccessRules.empty())
		return;
	std::vector<const char*> texts;
	for (const std::string& rule : ioLayer.fAccessRules)
		texts.push_back(rule.c_str());
	CommPB block;
	block.selector = oldtransport::kCommSetParam;
	block.code = oldtransport::CommCode("IPTa");
	block.data = texts.data();
	block.length = int32_t(texts.size());
	ExecuteLocked(block);
}

int IdleStep(bool* outFlag, std::vector<pollfd>* outWaits, bool* outNow, size_t* outListening = nullptr, bool* outIncoming = nullptr);

void RingWatchdog(LegacyLayer& ioLayer)
{
	if (ioLayer.fWatchdogQuiet.load() && ioLayer.fWatchdogQuiet.exchange(false)) {
		ioLayer.fWatchdogBell.store(1);
		(void)::syscall(SYS_futex, &ioLayer.fWatchdogBell, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
	}
}

// Serves, on the reader's thread, the messages its idle step took for waiters that let it
// (ILegacyServer), one after the other while it keeps the reading role; true when it served.
bool ServeTaken(LegacyLayer& ioLayer, uint32_t inReader)
{
	bool served = false;
	bool corked = false;
	uint32_t count = 0;
	for (;;) {
		LegacyLayer::Waiter* waiter = nullptr;
		{
			LayerLock lock;
			oldtransport::CommManager* manager = oldtransport::GetCommManager();
			if (ioLayer.fToServe.empty() || ioLayer.fReader.load() != inReader) {
				// The replies of the burst leave together.
				if (corked && manager)
					manager->CorkConnections(false);
				return served;
			}
			if (!corked && manager && ioLayer.fToServe.size() > 1) {
				manager->CorkConnections(true);
				corked = true;
			}
			waiter = ioLayer.fToServe.front();
			ioLayer.fToServe.erase(ioLayer.fToServe.begin());
		}
		uint64_t mark = (uint64_t(inReader) << 32) | ++count;
		ioLayer.fServing.store(mark);
		RingWatchdog(ioLayer);
		const bool goOn = waiter->fServer->Serve(*waiter->fTaken);
		(void)ioLayer.fServing.compare_exchange_strong(mark, 0);
		ioLayer.fServes.fetch_add(1, std::memory_order_relaxed);
		served = true;
		LayerLock lock;
		waiter->fServing = false;
		waiter->fServed.fetch_add(1);
		if (!goOn || !ioLayer.fStarted) {
			// The server ended the wait: nothing is left taken for the waiter.
			waiter->fTaken = nullptr;
			waiter->fEnded.store(true);
			ioLayer.fEnded.push_back(waiter);
		} else if (IsReadable(*waiter) && !IsLeftToReaderLocked(ioLayer, *waiter)) {
			EndWaiterLocked(ioLayer, *waiter);
		} else {
			ioLayer.fWaiters.push_back(waiter);
		}
	}
}

// A reader of the transport: an idle step, the messages it took served, then a wait on the
// sockets (and on the wake pipe a new socket or unsent output rings) until one is ready or
// 50 ms passed; until the role is another thread's or the transport stops.
void RunReader(uint32_t inReader)
{
	tReader = inReader;
	LegacyLayer& layer = Legacy();
	std::vector<pollfd> waits;
	// A listening socket was ready at the last wait.
	bool listenerReady = true;
	while (layer.fRunning.load() && layer.fReader.load() == inReader) {
		waits.clear();
		waits.push_back({ layer.fWake[0], POLLIN, 0 });
		bool now = false;
		bool flag = false;
		size_t listening = 0;
		bool incoming = false;
		bool busy = IdleStep(&flag, &waits, &now, &listening, &incoming) == 2 || flag;
		// Who waits for something to accept is told only when there may be something.
		if (incoming || listenerReady) {
			{
				std::lock_guard<std::mutex> moved(layer.fMovedLock);
				++layer.fSteps;
			}
			layer.fMoved.notify_all();
		}
		if (ServeTaken(layer, inReader)) {
			// What came while serving is read at once.
			now = true;
			busy = true;
		}
		if (layer.fReader.load() != inReader)
			break;
		// Bytes waiting that the last step did not move are left to the next ready socket.
		int timeout = now ? (busy ? 0 : 1) : 50;
		listenerReady = false;
		if (::poll(waits.data(), nfds_t(waits.size()), timeout) > 0) {
			if (waits[0].revents & POLLIN) {
				char drain[64];
				while (::read(layer.fWake[0], drain, sizeof drain) > 0) {
				}
			}
			for (size_t i = 1; i <= listening && i < waits.size(); ++i)
				listenerReady = listenerReady || waits[i].revents != 0;
		}
	}
	tReader = 0;
	// The thread is detached: what OpenSSL keeps for it (its error queue) goes now, not after
	// the count below lets the program end.
	OPENSSL_thread_stop();
	std::lock_guard<std::mutex> lock(layer.fReadersLock);
	--layer.fLiveReaders;
	layer.fReadersEnded.notify_all();
}

// Starts a thread with the reading role (the layer's lock held, or the watchdog's own).
void StartReader(LegacyLayer& ioLayer)
{
	const uint32_t reader = ++ioLayer.fLastReader;
	{
		std::lock_guard<std::mutex> lock(ioLayer.fReadersLock);
		++ioLayer.fLiveReaders;
	}
	ioLayer.fReader.store(reader);
	std::thread(RunReader, reader).detach();
}

// A look this often while the reader serves; once it has not for a while, the watchdog
// sleeps until its next serve (or the longer look).
constexpr auto kServeLook = std::chrono::milliseconds(2);
constexpr auto kQuietLook = std::chrono::milliseconds(100);
constexpr int kLooksBeforeQuiet = 50;

// A reader that serves the same message at two looks running is held by it (a request that
// waits): the reading role goes to a new thread, so that the other sessions go on; the old
// reader ends once its serve does.
void RunWatchdog()
{
	LegacyLayer& layer = Legacy();
	uint64_t seenServing = 0;
	uint64_t seenServes = 0;
	int quiet = kLooksBeforeQuiet;
	while (layer.fRunning.load()) {
		if (quiet < kLooksBeforeQuiet) {
			std::this_thread::sleep_for(kServeLook);
		} else {
			layer.fWatchdogBell.store(0);
			layer.fWatchdogQuiet.store(true);
			if (layer.fServing.load() == 0 && layer.fRunning.load()) {
				const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kQuietLook);
				timespec timeout{ time_t(seconds.count()), long(std::chrono::duration_cast<std::chrono::nanoseconds>(kQuietLook - seconds).count()) };
				(void)::syscall(SYS_futex, &layer.fWatchdogBell, FUTEX_WAIT_PRIVATE, 0, &timeout, nullptr, 0);
			}
			layer.fWatchdogQuiet.store(false);
		}
		uint64_t serving = layer.fServing.load();
		const uint64_t serves = layer.fServes.load(std::memory_order_relaxed);
		quiet = serving != 0 || serves != seenServes ? 0 : std::min(quiet + 1, kLooksBeforeQuiet);
		seenServes = serves;
		if (serving != 0 && serving == seenServing && layer.fServing.compare_exchange_strong(serving, 0)) {
			LayerLock lock;
			// What the held reader corked leaves now.
			if (oldtransport::CommManager* manager = oldtransport::GetCommManager())
				manager->CorkConnections(false);
			if (layer.fRunning.load())
				StartReader(layer);
			WakeTransportThread();
			serving = 0;
		}
		seenServing = serving;
	}
}

VError ToLegacyVError(int32_t inResult)
{
	switch (inResult) {
		case 0:
			return VE_OK;
		case oldtransport::kCommAborted:
			return VE_SRVR_TIMED_OUT;
		case oldtransport::kCommNoConnection:
			return VE_SRVR_CONNECTION_BROKEN;
		default:
			return VE_SRVR_SOCKET_ERROR;
	}
}

int16_t ToLegacyNetworkError(int32_t inResult)
{
	if (inResult == 0)
		return 0;
	return inResult == oldtransport::kCommNoConnection || inResult == oldtransport::kCommAddressNotFound ? int16_t(inResult) : kNetErrorFailed;
}

} // namespace

int32_t ExecuteCommand(CommPB& ioBlock)
{
	int32_t result = 0;
	{
		LayerLock lock;
		result = ExecuteLocked(ioBlock);
	}
	if (NeedsTransportThread(ioBlock))
		WakeTransportThread();
	return result;
}

namespace {

// The wait of WaitForCommand, on the calling thread.
void WaitHere(CommPB& ioBlock, sLONG inTimeoutMs)
{
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	// What the block left to send leaves from here at once, with whatever else is queued,
	// rather than from the transport's thread.
	if (ioBlock.result > 0 && layer.fStarted && ioBlock.selector != oldtransport::kCommRead) {
		CommPB idle;
		idle.selector = oldtransport::kCommIdle;
		ExecuteLocked(idle);
	}
	if (ioBlock.result <= 0) {
		CompleteLocked(ioBlock);
		return;
	}
	LegacyLayer::Waiter waiter;
	waiter.fBlock = &ioBlock;
	layer.fWaiters.push_back(&waiter);
	const bool wake = NeedsTransportThread(ioBlock);
	lock.Unlock();
	if (wake)
		WakeTransportThread();
	SleepOrAbort(lock, waiter, inTimeoutMs);
}

// Runs the waiter's work and waits for it as WaitForCommand does.
void SubmitAndWait(LegacyLayer::Waiter& ioWaiter, sLONG inTimeoutMs)
{
	Submit(Legacy(), ioWaiter);
	if (ioWaiter.fEnded.load()) {
		ioWaiter.fWoken.Wait();
		return;
	}
	auto wait = [&] {
		LayerLock lock(std::defer_lock);
		SleepOrAbort(lock, ioWaiter, inTimeoutMs);
	};
	if (VTask::GetCurrent()->IsCooperative())
		RunBesideTask(wait);
	else
		wait();
}

} // namespace

int32_t WaitForCommand(CommPB& ioBlock, sLONG inTimeoutMs)
{
	if (ioBlock.result > 0 && VTask::GetCurrent()->IsCooperative())
		RunBesideTask([&] { WaitHere(ioBlock, inTimeoutMs); });
	else
		WaitHere(ioBlock, inTimeoutMs);
	return ioBlock.result;
}

bool StartNetwork()
{
	if (!UsesLegacyNetworkLayer())
		return true;
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	if (layer.fStarted)
		return true;
	CommPB start;
	start.selector = oldtransport::kCommInit;
	start.security = &layer.fSecurity;
	if (ExecuteLocked(start) != 0)
		return false;
	CommPB port;
	port.selector = oldtransport::kCommSetParam;
	port.code = oldtransport::CommCode("port");
	port.value = sPort.load();
	ExecuteLocked(port);
	// The time-out given before the layer started: its connections' keep-alive period.
	CommPB time;
	time.selector = oldtransport::kCommSetParam;
	time.code = oldtransport::CommCode("time");
	time.value = sLegacyTimeSeconds.load();
	ExecuteLocked(time);
	if (::pipe2(layer.fWake, O_NONBLOCK | O_CLOEXEC) != 0)
		return false;
	CommPB events;
	events.selector = oldtransport::kCommSetEventCallback;
	events.data = reinterpret_cast<void*>(&QueueDisconnect);
	ExecuteLocked(events);
	CommPB assertions;
	assertions.selector = oldtransport::kCommSetDiagnosticHandler;
	assertions.data = reinterpret_cast<void*>(&QueueAssertion);
	ExecuteLocked(assertions);
	layer.fStarted = true;
	PassAccessRulesLocked(layer);
	layer.fRunning.store(true);
	// OpenSSL sets up its own end at its first use: set up here first, it comes after the
	// thread's, which still ends its sessions through it.
	(void)OPENSSL_init_ssl(0, nullptr);
	StartReader(layer);
	layer.fThread = std::thread(RunWatchdog);
	// The thread ends before the process's statics do.
	static const bool sAtExit = std::atexit([] { StopNetwork(); }) == 0;
	(void)sAtExit;
	return true;
}

void StopNetwork()
{
	LegacyLayer& layer = Legacy();
	{
		LayerLock lock;
		if (!layer.fStarted)
			return;
		layer.fRunning.store(false);
	}
	WakeTransportThread();
	layer.fWatchdogQuiet.store(true);
	RingWatchdog(layer);
	if (layer.fThread.joinable())
		layer.fThread.join();
	{
		std::unique_lock<std::mutex> readers(layer.fReadersLock);
		layer.fReadersEnded.wait(readers, [&] { return layer.fLiveReaders == 0; });
	}
	LayerLock lock;
	layer.fReader.store(0);
	layer.fServing.store(0);
	for (LegacyLayer::Waiter* waiter : std::exchange(layer.fWaiters, {}))
		AbandonLocked(layer, *waiter);
	for (LegacyLayer::Waiter* waiter : std::exchange(layer.fToServe, {})) {
		waiter->fServing = false;
		AbandonLocked(layer, *waiter);
	}
	CommPB stop;
	stop.selector = oldtransport::kCommShutdown;
	ExecuteLocked(stop);
	for (int& end : layer.fWake)
		::close(std::exchange(end, -1));
	layer.fStarted = false;
	layer.fMoved.notify_all();
}

void SetLegacyAccessRules(const std::vector<std::string>& inTexts)
{
	if (inTexts.empty())
		return;
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	layer.fAccessRules = inTexts;
	PassAccessRulesLocked(layer);
}

void SetLegacyServerIdentity(VTLSServerIdentity* inIdentity)
{
	std::lock_guard<std::mutex> lock(Legacy().fLock);
	Legacy().fSecurity.SetServerIdentity(oldtransport::kProtocolTlsSession, VRefPtr<VTLSServerIdentity>(inIdentity));
}

namespace {

// One idle step of the transport (NetworkIdle); outWaits, when given, gains what the next
// step waits on (its first outListening after those it had the listening sockets), outNow
// whether it has work without waiting, outIncoming whether a session waits to be accepted.
int IdleStep(bool* outFlag, std::vector<pollfd>* outWaits, bool* outNow, size_t* outListening, bool* outIncoming)
{
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	if (!layer.fStarted)
		return 1;
	if (layer.fNesting != 0)
		return 2;
	std::vector<DisconnectRecord> disconnects;
	std::vector<AssertionRecord> assertions;
	{
		std::lock_guard<std::mutex> queued(Queues().fLock);
		if (!Queues().fDisconnects.empty() || !Queues().fAssertions.empty()) {
			disconnects.swap(Queues().fDisconnects);
			assertions.swap(Queues().fAssertions);
		}
	}
	CommPB idle;
	idle.selector = oldtransport::kCommIdle;
	ExecuteLocked(idle);
	if (outWaits)
		if (oldtransport::CommManager* manager = oldtransport::GetCommManager()) {
			*outNow = manager->CollectWaits(*outWaits, outListening);
			if (outIncoming)
				*outIncoming = manager->HasPendingIncoming();
		}
	lock.Unlock();
	for (const DisconnectRecord& record : disconnects)
		ShowDisconnectNotice(record.fKind, record.fError, record.fPeer);
	for (const AssertionRecord& record : assertions)
		LogNetworkEvent(6, "Older transport, assertion failed: " + record.fMessage + " (" + record.fFile + ", line " + std::to_string(record.fLine) + ")");
	if (outFlag)
		*outFlag = idle.sessionsWaiting != 0;
	// Length 33: a connection was re-established since the last step.
	if (idle.length == oldtransport::kCommReconnectedIdleLength)
		LogNetworkEvent(5, "Older transport, a connection to the server was re-established");
	if (idle.activity == 1)
		return 2;
	return idle.result == 0 ? 1 : 0;
}

} // namespace

int NetworkIdle(bool* outFlag)
{
	return IdleStep(outFlag, nullptr, nullptr);
}

std::string GetDisconnectNoticeText(int32_t inKind, int32_t inError, uint32_t inPeerAddress)
{
	const std::string peer = oldtransport::FormatDottedAddress(inPeerAddress);
	const std::string error = std::to_string(inError);
	switch (inKind) {
		case 1:
			return "Disconnecting because peer " + peer + " is not responding.";
		case 2:
			return "Disconnecting because peer " + peer + " has disconnected.";
		case 3:
			return "Disconnecting because got error " + error + " while accepting a new connection.";
		case 4:
			return "Disconnecting because got error " + error + " while initiating a connection.";
		case 5:
			return "Disconnecting because got error " + error + " while initiating a connecting (step 2).";
		case 6:
			if (inError == 0)
				return "Disconnecting because the connection has been detected as closed by peer while reading from " + peer + ".";
			return "Disconnecting because got error " + error + " while reading from the network from " + peer + ".";
		case 7:
			return "Disconnecting because got error " + error + " while initiating a connecting (step 3)";
		case 8:
			return "Disconnecting because got error " + error + " while writing to the network to " + peer + ".";
		case 9:
			return "Disconnecting because got error " + error + " while writing to check if peer " + peer + " is responding.";
		case 10:
			return "Disconnecting because of an internal network state mismatch with " + peer + ".";
		default:
			return {};
	}
}

void ShowDisconnectNotice(int32_t inKind, int32_t inError, uint32_t inPeerAddress)
{
	std::string text = GetDisconnectNoticeText(inKind, inError, inPeerAddress);
	if (text.empty())
		return;
	LogNetworkEvent(5, text);
	// A connection that could not be opened is its opener's error, which says so: the opening's
	// try of this transport before the default one would otherwise show a notice each time.
	if (inKind == 4 || inKind == 5 || inKind == 7)
		return;
	ShowNotification(VString(text), true);
}

int16_t PublishServerName(const std::string& inName)
{
	if (!UsesLegacyNetworkLayer())
		return 0;
	uint8_t name[256] = {};
	name[0] = uint8_t(std::min<size_t>(inName.size(), 255));
	std::memcpy(name + 1, inName.data(), name[0]);
	CommPB block;
	block.selector = oldtransport::kCommStartServer;
	block.lengthName = name;
	return ToLegacyNetworkError(ExecuteCommand(block));
}

int32_t LegacyCommand4()
{
	if (!UsesLegacyNetworkLayer())
		return 0;
	CommPB block;
	block.selector = oldtransport::kCommStopServer;
	return ExecuteCommand(block);
}

namespace {

// Whether the transport's new connection is a client's link back after a break (asked with
// the layer's lock held).
bool LegacyConnectionQuery(oldtransport::CQzConn* inConnection, int32_t inValue)
{
	CommPB query;
	query.selector = oldtransport::kCommAccept;
	query.connection = inConnection;
	query.value = inValue;
	query.length = oldtransport::kCommResumeMatchLength;
	return ExecuteLocked(query) == 1;
}

} // namespace

int16_t AcceptNextConnection(VQzConnection** outConnection)
{
	*outConnection = nullptr;
	CommPB block;
	block.selector = oldtransport::kCommAccept;
	LayerLock lock;
	if (!Legacy().fStarted)
		return kNetErrorNoConnection;
	int32_t result = ExecuteLocked(block);
	if (result == 0 && block.session && block.connection) {
		// A client's link back after a break: its sessions go on over it, and this one, left
		// by the new connection, is closed. Asked before the next step reads what the link
		// brings.
		if (LegacyConnectionQuery(block.connection, 0)) {
			CommPB close;
			close.selector = oldtransport::kCommClose;
			close.session = block.session;
			ExecuteLocked(close);
			return 0;
		}
		VUUID::Bytes peer{};
		std::memcpy(peer.data(), block.connection->identity, std::min(peer.size(), sizeof block.connection->identity));
		*outConnection = new VQzConnection(block.session, VUUID(peer), oldtransport::FormatDottedAddress(block.connection->peerIP));
		return 0;
	}
	return result == oldtransport::kCommPending ? 0 : ToLegacyNetworkError(result);
}

void WaitForNetworkActivity(sLONG inMilliseconds)
{
	LegacyLayer& layer = Legacy();
	std::unique_lock<std::mutex> lock(layer.fMovedLock);
	uint64_t steps = layer.fSteps.load();
	layer.fMoved.wait_for(lock, std::chrono::milliseconds(inMilliseconds), [&] { return layer.fSteps.load() != steps || !layer.fRunning.load(); });
}

bool LegacyQueryFlag()
{
	if (!UsesLegacyNetworkLayer())
		return false;
	LayerLock lock;
	if (!Legacy().fStarted)
		return false;
	CommPB query;
	query.selector = oldtransport::kCommGetEventCallback;
	ExecuteLocked(query);
	return query.data != nullptr;
}

void SetLogCallback(bool inOn)
{
	if (!UsesLegacyNetworkLayer())
		return;
	LayerLock lock;
	if (!Legacy().fStarted)
		return;
	CommPB events;
	events.selector = oldtransport::kCommSetEventCallback;
	events.data = inOn ? reinterpret_cast<void*>(&QueueDisconnect) : nullptr;
	ExecuteLocked(events);
}

int16_t OpenLegacyConnection(const std::string& inAddressText, const VTLSTrust& inTrust, VQzConnection** outConnection, bool* outCertificateRefused)
{
	*outConnection = nullptr;
	if (outCertificateRefused)
		*outCertificateRefused = false;
	std::string text = inAddressText;
	if (!text.empty() && text.front() == '^')
		text.erase(0, 1);
	if (text.empty())
		return kNetErrorAddressNotFound;
	if (!StartNetwork())
		return kNetErrorNoConnection;
	CommPB resolve;
	resolve.selector = oldtransport::kCommAddress;
	text.resize(std::min<size_t>(text.size(), 255));
	resolve.name = text.c_str();
	// A name that does not resolve is looked for on the network for at most two seconds.
	if (ExecuteCommand(resolve) > 0)
		WaitForCommand(resolve);
	if (!resolve.address)
		return resolve.result != 0 ? ToLegacyNetworkError(resolve.result) : kNetErrorAddressNotFound;
	std::unique_ptr<oldtransport::CommAddress, void (*)(oldtransport::CommAddress*)> address(static_cast<oldtransport::CommAddress*>(resolve.address), oldtransport::DeleteCommAddress);
	CommPB open;
	open.selector = oldtransport::kCommOpen;
	open.address = address.get();
	const uint32_t refusedBefore = oldtransport::CountRefusedServerCertificates();
	{
		LayerLock lock;
		Legacy().fSecurity.SetTrust(inTrust);
		ExecuteLocked(open);
	}
	WakeTransportThread();
	int32_t result = WaitForCommand(open, GetConnectionTimeoutMs());
	if (result != 0 || !open.session) {
		if (outCertificateRefused)
			*outCertificateRefused = oldtransport::CountRefusedServerCertificates() != refusedBefore;
		if (open.session) {
			CommPB close;
			close.selector = oldtransport::kCommClose;
			close.session = open.session;
			if (ExecuteCommand(close) > 0)
				WaitForCommand(close, 2000);
		}
		return result == oldtransport::kCommAborted ? kNetErrorNoConnection : ToLegacyNetworkError(result);
	}
	std::string peer = oldtransport::FormatDottedAddress(address->fAddress);
	*outConnection = new VQzConnection(open.session, VUUID(false), peer);
	return 0;
}

int32_t LegacyRead(void* inSession, void* outBuffer, size_t inLength, sLONG inTimeoutMs, std::vector<uint8_t>* outNext, bool* outTaken)
{
	if (outTaken)
		*outTaken = false;
	if (inLength > size_t(INT32_MAX))
		return oldtransport::kCommNoConnection;
	CommPB block;
	block.selector = oldtransport::kCommRead;
	block.session = inSession;
	block.data = outBuffer;
	block.length = int32_t(inLength);
	LegacyLayer::Waiter waiter;
	waiter.fBlock = &block;
	waiter.fSession = static_cast<oldtransport::CommSession*>(inSession);
	waiter.fTaken = outNext;
	SubmitAndWait(waiter, inTimeoutMs);
	if (outTaken)
		*outTaken = waiter.fTaken != nullptr;
	return block.result;
}

int32_t LegacyWrite(void* inSession, const void* inHead, size_t inHeadLength, const void* inData, size_t inLength, sLONG inTimeoutMs)
{
	if (inLength > size_t(INT32_MAX) || inHeadLength > size_t(oldtransport::kWriteSmallMaximum))
		return oldtransport::kCommNoConnection;
	CommPB head;
	head.selector = oldtransport::kCommWriteSmall;
	head.session = inSession;
	head.data = const_cast<void*>(inHead);
	head.length = int32_t(inHeadLength);
	CommPB block;
	block.selector = oldtransport::kCommWrite;
	block.session = inSession;
	block.data = const_cast<void*>(inData);
	block.length = int32_t(inLength);
	// The head, its completion and the message in one turn.
	LegacyLayer::Waiter waiter;
	waiter.fHead = inHead ? &head : nullptr;
	waiter.fBlock = &block;
	SubmitAndWait(waiter, inTimeoutMs);
	return block.result;
}

bool LegacyHasMessage(void* inSession)
{
	if (!inSession)
		return false;
	// Not while another thread runs the transport: the wait for a message then asks.
	LegacyLayer& layer = Legacy();
	if (!layer.fLock.try_lock())
		return false;
	LayerLock lock(std::adopt_lock);
	return layer.fStarted && IsReadable(*static_cast<oldtransport::CommSession*>(inSession));
}

bool LegacyWaitReadable(void* inSession, sLONG inTimeoutMs, std::vector<uint8_t>* outMessage, bool* outTaken)
{
	if (outTaken)
		*outTaken = false;
	if (!inSession)
		return false;
	LegacyLayer::Waiter waiter;
	waiter.fSession = static_cast<oldtransport::CommSession*>(inSession);
	waiter.fTaken = outMessage;
	SubmitAndWait(waiter, inTimeoutMs > 0 ? inTimeoutMs : 1);
	if (outTaken)
		*outTaken = waiter.fEnded.load() && waiter.fTaken != nullptr;
	return waiter.fEnded.load();
}

bool LegacyWaitServed(void* inSession, sLONG inTimeoutMs, std::vector<uint8_t>* outMessage, bool* outTaken, ILegacyServer& inServer)
{
	*outTaken = false;
	if (!inSession)
		return false;
	LegacyLayer::Waiter waiter;
	waiter.fSession = static_cast<oldtransport::CommSession*>(inSession);
	waiter.fTaken = outMessage;
	waiter.fServer = &inServer;
	SubmitAndWait(waiter, inTimeoutMs > 0 ? inTimeoutMs : 1);
	*outTaken = waiter.fEnded.load() && waiter.fTaken != nullptr;
	return waiter.fEnded.load();
}

bool LegacyWaitAny(const std::vector<void*>& inSessions, sLONG inTimeoutMs)
{
	std::vector<oldtransport::CommSession*> sessions;
	for (void* session : inSessions)
		if (session)
			sessions.push_back(static_cast<oldtransport::CommSession*>(session));
	if (sessions.empty())
		return false;
	LegacyLayer::Waiter waiter;
	waiter.fSession = sessions.front();
	waiter.fAnyOf = &sessions;
	SubmitAndWait(waiter, inTimeoutMs > 0 ? inTimeoutMs : 1);
	return waiter.fEnded.load();
}

void LegacyAbort(void* inSession)
{
	CommPB block;
	block.selector = oldtransport::kCommAbort;
	block.session = inSession;
	LayerLock lock;
	ExecuteLocked(block);
	CommPB complete;
	complete.selector = oldtransport::kCommRelease;
	complete.session = inSession;
	complete.data = &block;
	ExecuteLocked(complete);
	// Who waits for a message on it waits no more.
	LegacyLayer& layer = Legacy();
	auto& waiters = layer.fWaiters;
	for (size_t i = 0; i < waiters.size();) {
		if (waiters[i]->fBlock || !WaitsOn(*waiters[i], inSession)) {
			++i;
			continue;
		}
		LegacyLayer::Waiter* waiter = waiters[i];
		waiters[i] = waiters.back();
		waiters.pop_back();
		// Aborted: nothing more is served on it.
		waiter->fServer = nullptr;
		EndWaiterLocked(layer, *waiter);
	}
}

void LegacyClose(void* inSession)
{
	CommPB block;
	block.selector = oldtransport::kCommClose;
	block.session = inSession;
	if (ExecuteCommand(block) > 0)
		WaitForCommand(block, 5000);
}

VError LegacyResultToError(int32_t inResult)
{
	return ToLegacyVError(inResult);
}

void SetLegacyNetworkLayer(bool inLegacy)
{
	sLegacyLayer.store(inLegacy);
}

bool UsesLegacyNetworkLayer()
{
	return sLegacyLayer.load();
}

int16_t ToNetworkError(VError inError)
{
	if (inError == VE_OK)
		return 0;
	if (inError == VE_SRVR_CONNECTION_BROKEN || inError == VE_SRVR_CONNECT_FAILED || inError == kToolkitNoConnection)
		return kNetErrorNoConnection;
	return kNetErrorFailed;
}

int16_t ReadExactly(VQzConnection* inConnection, void* outBuffer, size_t inLength, sLONG inTimeoutMs, bool inPeek)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	if (inPeek) {
		inConnection->PeekExactly(outBuffer, inLength);
		return 0;
	}
	int16_t result = ToNetworkError(inConnection->ReadExactly(outBuffer, inLength, inTimeoutMs < 0 ? 0 : inTimeoutMs));
	if (result == 0)
		sBytesReceived.fetch_add(inLength);
	return result;
}

int16_t ReadTimed(VQzConnection* inConnection, void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	size_t count = inLength;
	VError error = inConnection->ReadWithTimeout(outBuffer, &count, inTimeoutMs);
	if (error == VE_SRVR_TIMED_OUT || (error == VE_OK && count == 0))
		return kNetErrorTimedOut;
	if (error != VE_OK || count < inLength)
		return kNetErrorFailed;
	sBytesReceived.fetch_add(inLength);
	return 0;
}

int16_t ReadWithMessages(VQzConnection* inConnection, void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	// A session of the older transport gives no wait for input alone: it is read on the
	// connection's own thread while the task serves its messages.
	if (inConnection->IsLegacy()) {
		VError error = VE_OK;
		if (!inConnection->RunBeside([&] { error = inConnection->ReadExactly(outBuffer, inLength, inTimeoutMs > 0 ? inTimeoutMs : -1); }))
			error = VE_SRVR_CONNECTION_BROKEN;
		return ToNetworkError(error);
	}
	VTask* task = VTask::GetCurrent();
	const sLONG8 start = (VSystem::GetCurrentMicroseconds() / 1000);
	auto left = [&]() -> sLONG {
		return inTimeoutMs < 0 ? kMessageRoundMs : sLONG(std::max<sLONG8>(0, sLONG8(inTimeoutMs) - ((VSystem::GetCurrentMicroseconds() / 1000) - start)));
	};
	int16_t result = kNetErrorNoConnection;
	bool resultSet = false;
	bool read = false;
	VError error = VE_OK;
	auto* bytes = static_cast<uBYTE*>(outBuffer);
	while (!task->IsDying() && !(inTimeoutMs >= 0 && left() == 0)) {
		if (!inConnection->HasUnreadData()) {
			inConnection->ArmReadNotification(task);
			bool notified = false;
			while (!notified && !resultSet && !task->IsDying()) {
				const sLONG wait = left();
				if (wait == 0) {
					LogNetworkEvent(6, "Qz comm, read with message, operation timed out", VE_OK, inConnection);
					break;
				}
				(void)task->WaitAndExecuteMessages(wait);
				notified = inConnection->TakeReadNotification();
				sLONG pending = 0;
				if (inConnection->TakePendingResult(pending) && pending != 0) {
					result = int16_t(pending);
					resultSet = true;
				}
			}
			inConnection->DisarmReadNotification();
			if (resultSet)
				break;
			if (!notified)
				continue;
		}
		size_t count = inLength;
		error = inConnection->ReadWithTimeout(bytes, &count, kFirstReadTimeoutMs);
		if (error == VE_SRVR_TIMED_OUT || (error == VE_OK && count == 0)) {
			error = VE_OK;
			continue;
		}
		if (error == VE_OK && count < inLength)
			error = inConnection->ReadExactly(bytes + count, inLength - count, 0);
		read = error == VE_OK;
		break;
	}
	if (task->IsDying() && !read)
		return kNetErrorFailed;
	if (read) {
		sBytesReceived.fetch_add(inLength);
		return 0;
	}
	if (error != VE_OK && !resultSet)
		return ToNetworkError(error);
	return result;
}

VServerMessagePending::VServerMessagePending(VQzConnection& inConnection, sLONG inResult)
	: fConnection(&inConnection)
	, fResult(inResult)
{}

void VServerMessagePending::DoExecute()
{
	fConnection->SetPendingResult(fResult);
	VTask::GetCurrent()->SetMessageQueueEvent();
}

int16_t Write(VQzConnection* inConnection, const void* inData, size_t inLength)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	inConnection->HoldOutput(inData, inLength);
	sBytesSent.fetch_add(inLength);
	return 0;
}

int16_t WriteExactly(VQzConnection* inConnection, const void* inData, size_t inLength, sLONG inTimeoutMs)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	int16_t result = ToNetworkError(inConnection->WriteExactly(inData, inLength, inTimeoutMs));
	if (result == 0)
		sBytesSent.fetch_add(inLength);
	return result;
}

namespace {

class VSystemConnectionClock final : public IConnectionClock {
public:
	uLONG GetMilliseconds() override { return VSystem::GetTickCount(); }
	void Wait(sLONG inMilliseconds) override
	{
		if (inMilliseconds > 0)
			VTask::Sleep(inMilliseconds);
	}
};

std::atomic<IConnectionClock*> sConnectionClock{ nullptr };
// Cleared by the process's first client connection.
std::atomic<bool> sFirstClientConnection{ true };

IConnectionClock& GetConnectionClock()
{
	static VSystemConnectionClock sSystemClock;
	IConnectionClock* clock = sConnectionClock.load();
	return clock ? *clock : sSystemClock;
}

} // namespace

QZ_DEFINE_SERVICE_SLOT(ICriticalError, VNoCriticalErrorReceiver, CriticalErrorSlot);

sLONG VNoCriticalErrorReceiver::ReportCriticalError(VError inError)
{
	LogNetworkEvent(6, "Qz client, critical net error with no one to tell", inError);
	return 0;
}

void SetConnectionClock(IConnectionClock* inClock)
{
	sConnectionClock.store(inClock);
}

int16_t CreateClientConnection(const VNetAddress* inAddress, VQzConnection** outConnection, sLONG inTimeoutMs, bool inReconnect)
{
	if (!outConnection || !inAddress || !inAddress->IsValid())
		return ToNetworkError(kToolkitNoConnection);
	*outConnection = nullptr;
	// The older transport's sessions are opened by OpenLegacyConnection.
	if (UsesLegacyNetworkLayer())
		return 0;
	if (!sFirstClientConnection.exchange(false) && !inReconnect)
		RestoreControllerConnection();
	IConnectionClock& clock = GetConnectionClock();
	const bool othersActive = VQzConnection::GetActiveConnectionCount() > 0;
	sLONG timeout = inTimeoutMs > 0 ? inTimeoutMs : GetConnectionTimeoutMs();
	if (inReconnect) {
		if (othersActive)
			clock.Wait(kReconnectWaitMs);
		timeout = kReconnectTryTimeoutMs;
	}
	const std::string ip = inAddress->GetIP();
	const auto port = uint16_t(inAddress->GetPort() < 0 ? GetPortOption() : inAddress->GetPort());
	VRefPtr<VTCPEndPoint> endPoint;
	auto tryOnce = [&] {
		const uLONG start = clock.GetMilliseconds();
		VError error = VTCPEndPoint::Connect(ip, port, timeout, endPoint);
		// A link that is down refuses at once: the next try waits for the time a try may take.
		if (error != VE_OK && inReconnect)
			clock.Wait(timeout - sLONG(clock.GetMilliseconds() - start));
		return error;
	};
	VError error = tryOnce();
	if (error != VE_OK && inReconnect) {
		const uLONG firstRetry = clock.GetMilliseconds();
		for (int retry = 0; error != VE_OK; ++retry) {
			if (othersActive ? sLONG(clock.GetMilliseconds() - firstRetry) >= kReconnectRetryMs : retry >= kReconnectTriesAlone)
				break;
			vFlushErrors();
			error = tryOnce();
		}
	}
	if (error != VE_OK || !endPoint) {
		if (error == VE_OK)
			error = VE_SRVR_CONNECT_FAILED;
		if (inReconnect) {
			LogNetworkEvent(6, "Client connection, create", error);
			(void)CriticalErrorSlot().Get().ReportCriticalError(kCriticalNetError);
		}
		return ToNetworkError(error);
	}
	*outConnection = new VQzConnection(*endPoint);
	(*outConnection)->CountAsActive();
	return 0;
}

void CloseConnection(VQzConnection* inConnection)
{
	if (!inConnection)
		return;
	AbortConnection(inConnection);
	inConnection->Release();
}

int16_t AbortConnection(VQzConnection* inConnection)
{
	if (!inConnection)
		return 0;
	// A postponed connection is woken first (its next use resumes it), so that the server's
	// process that waits for it learns its end from the connection itself.
	if (!inConnection->IsLegacy() && inConnection->IsPostponed()) {
		if (VError error = inConnection->WriteExactly(nullptr, 0, 0); error != VE_OK)
			LogNetworkEvent(5, "Qz comm, close, failed to wake the postponed connection", error, inConnection);
	}
	// Another thread may be reading it: the stream is freed with the connection.
	inConnection->Abort();
	return 0;
}

int16_t ResolveServerAddress(const std::string& inText, VNetAddress** outAddress)
{
	*outAddress = nullptr;
	std::string text = inText;
	if (!text.empty() && text.front() == '^')
		text.erase(0, 1);
	if (text.empty())
		return kNetErrorAddressNotFound;
	if (text.front() != '[')
		std::replace(text.begin(), text.end(), ',', ':');
	std::string host;
	int32_t port = -1;
	if (!ParseTransportAddress(text, host, port))
		return kNetErrorAddressNotFound;
	std::string ip = GetFirstResolvedAddress(host);
	if (ip.empty())
		return kNetErrorAddressNotFound;
	*outAddress = new VNetAddress(ip, port < 0 ? kDefaultServerPort : port);
	return 0;
}

void GetPeerAddress(VQzConnection* inConnection, std::string& outText)
{
	outText = inConnection && !inConnection->IsClosed() ? inConnection->GetPeerIP() : std::string();
}

VUUID GetConnectionUUID(VQzConnection* inConnection)
{
	return inConnection && !inConnection->IsLegacy() ? inConnection->GetClientUUID() : VUUID(false);
}

int16_t PromoteToSecure(VQzConnection* inConnection, const VTLSTrust& inTrust)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	return ToNetworkError(inConnection->PromoteToSecure(inTrust));
}

uint16_t GetPortOption()
{
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	if (!UsesLegacyNetworkLayer() || !layer.fStarted)
		return sPort.load();
	CommPB block;
	block.selector = oldtransport::kCommGetParam;
	block.code = oldtransport::CommCode("port");
	return ExecuteLocked(block) == 0 ? uint16_t(block.value) : 0;
}

namespace {

void SetLegacyOption(uint32_t inSelector, int32_t inValue)
{
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	if (!layer.fStarted)
		return;
	CommPB block;
	block.selector = oldtransport::kCommSetParam;
	block.code = inSelector;
	block.value = inValue;
	ExecuteLocked(block);
}

} // namespace

void SetPortOption(uint16_t inPort)
{
	sPort.store(inPort);
	SetLegacyOption(oldtransport::CommCode("port"), inPort);
}

void SetNetworkTimeout(sLONG inSeconds)
{
	const sLONG seconds = inSeconds > 0 ? inSeconds : 0;
	sLegacyTimeSeconds.store(seconds);
	SetLegacyOption(oldtransport::CommCode("time"), seconds);
	// The connections already made take it too: a client's first connection is made before
	// the database's settings that it brings can be read.
	LegacyLayer& layer = Legacy();
	LayerLock lock;
	if (!layer.fStarted)
		return;
	if (oldtransport::CommManager* manager = oldtransport::GetCommManager())
		for (oldtransport::CQzConn* connection : manager->connections)
			connection->SetTimeout(seconds);
}

void SetConnectionTimeout(sLONG inSeconds)
{
	sConnectionTimeoutMs.store(inSeconds > 0 ? inSeconds * 1000 : 0);
	SetNetworkTimeout(inSeconds);
}

sLONG GetConnectionTimeoutMs()
{
	sLONG timeout = sConnectionTimeoutMs.load();
	return timeout > 0 ? timeout : 30000;
}

uint64_t GetBytesSent()
{
	return sBytesSent.load();
}

uint64_t GetBytesReceived()
{
	return sBytesReceived.load();
}
