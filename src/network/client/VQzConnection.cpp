#include "network/client/VQzConnection.h"

#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/VQzClientPostponeDelegate.h"
#include "network/oldtransport/CommPB.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

using namespace ulmo;

namespace {

// The TLS handshake's own time-out.
constexpr sLONG kSecureTimeoutMs = 30000;
// The longest body joined to its held header in one write.
constexpr size_t kJoinedWriteLimit = 64 * 1024;
// The longest message that leaves in the frame of the one after it (the older transport's
// small write).
constexpr size_t kLegacyHeadMaximum = 127;

// A cooperative task's wait runs on a worker thread while its fiber yields.
template <class Work>
VError RunWait(Work&& inWork)
{
	VError result = VE_OK;
	if (VTask::GetCurrent()->IsCooperative())
		RunBesideTask([&] { result = inWork(); });
	else
		result = inWork();
	return result;
}

// A data operation's use of the end point: a postponed one resumes first.
class StEndPointUse {
public:
	explicit StEndPointUse(VTCPEndPoint* inEndPoint)
		: fEndPoint(inEndPoint)
		, fError(inEndPoint ? inEndPoint->Use(true) : VE_OK)
	{}
	~StEndPointUse()
	{
		if (fEndPoint && fError == VE_OK)
			fEndPoint->Unuse();
	}
	StEndPointUse(const StEndPointUse&) = delete;
	StEndPointUse& operator=(const StEndPointUse&) = delete;
	VError GetError() const { return fError; }

private:
	VTCPEndPoint* fEndPoint;
	VError fError;
};

// How long the connection's thread waits for input before it looks again whether it is still
// wanted.
constexpr sLONG kReadableSliceMs = 100;
// How long a task waiting for its work beside sleeps between looks at its messages.
constexpr sLONG kBesideWaitMs = 1000;

// Executed by the waiting task: its wait for messages ends, and it looks at what it waits for.
class VReadNotificationMessage final : public VMessage {
protected:
	void DoExecute() override { VTask::GetCurrent()->SetMessageQueueEvent(); }
};

} // namespace

// The connection's own thread: it waits for input for the armed task and runs the work of a
// task that must not wait itself. It holds the end point, never the connection.
struct VQzConnection::Beside {
	// A session of the older transport has no end point: it runs work, and is never armed.
	explicit Beside(VTCPEndPoint* inEndPoint)
		: fEndPoint(inEndPoint)
	{}

	// A job's course, as its waiter reads it.
	enum EJobState : int { kJobWaiting, kJobDone, kJobRefused };
	struct Job {
		const std::function<void()>* fWork;
		std::shared_ptr<std::atomic<int>> fState;
		VRefPtr<VTask> fTask;
	};

	void Serve()
	{
		std::unique_lock<std::mutex> lock(fMutex);
		while (!fStop) {
			if (!fJobs.empty()) {
				Job job = fJobs.front();
				fJobs.pop_front();
				fRunning = true;
				lock.unlock();
				(*job.fWork)();
				job.fState->store(kJobDone);
				Tell(job.fTask.Get());
				lock.lock();
				fRunning = false;
				continue;
			}
			if (!fArmed) {
				fWake.wait(lock);
				continue;
			}
			const uint64_t arm = fArm;
			lock.unlock();
			const bool ready = fEndPoint->WaitReadable(kReadableSliceMs);
			lock.lock();
			if (ready && fArmed && fArm == arm) {
				VRefPtr<VTask> task = fArmed;
				fArmed = nullptr;
				fNotified.store(true);
				lock.unlock();
				Tell(task.Get());
				lock.lock();
			}
		}
		// The connection ended (or handed its end point on): the work still queued would read
		// and write what is no longer its own. It is refused, and each waiter told.
		std::deque<Job> refused;
		refused.swap(fJobs);
		lock.unlock();
		for (Job& job : refused) {
			job.fState->store(kJobRefused);
			Tell(job.fTask.Get());
		}
	}

	static void Tell(VTask* inTask)
	{
		if (!inTask)
			return;
		VRefPtr<VMessage> message(new VReadNotificationMessage, false);
		(void)message->PostTo(inTask);
	}

	VRefPtr<VTCPEndPoint> fEndPoint;
	std::mutex fMutex;
	std::condition_variable fWake;
	std::deque<Job> fJobs;
	VRefPtr<VTask> fArmed;
	uint64_t fArm = 0;
	bool fStop = false;
	// A job runs: it may outlive the connection (a postponed process waits for its resume).
	bool fRunning = false;
	std::atomic<bool> fNotified{ false };
	std::atomic<bool> fHasPending{ false };
	std::atomic<sLONG> fPending{ 0 };
	std::thread fThread;
};

VQzConnection::VQzConnection(VTCPEndPoint& inEndPoint)
	: fEndPoint(&inEndPoint)
	, fClientUUID(false)
	, fConnectionUUID(false)
{}

VQzConnection::VQzConnection(void* inLegacySession, const VUUID& inPeer, std::string inPeerIP)
	: fIsLegacy(true)
	, fLegacySession(inLegacySession)
	, fLegacyPeerIP(std::move(inPeerIP))
	, fLegacyAcceptTick(VSystem::GetCurrentTicks())
	, fClientUUID(inPeer)
	, fConnectionUUID(inPeer.IsNullUUID() ? VUUID(false) : VUUID::Generate())
{}

namespace {

std::atomic<size_t> sActiveConnections{ 0 };

} // namespace

void VQzConnection::CountAsActive()
{
	if (!fActive.exchange(true))
		sActiveConnections.fetch_add(1);
}

size_t VQzConnection::GetActiveConnectionCount()
{
	return sActiveConnections.load();
}

void VQzConnection::EndActive()
{
	if (fActive.exchange(false))
		sActiveConnections.fetch_sub(1);
}

VQzConnection::~VQzConnection()
{
	EndActive();
	if (fIsLegacy) {
		Close();
		StopBeside();
		return;
	}
	if (!fEndPoint) {
		StopBeside();
		return;
	}
	// The connection may go on another thread than the one serving its end point (a user
	// dropped while its service connection is served): the end is only aborted here, and the
	// end point is closed by whoever holds it last, on one thread. The abort ends its idle
	// watch before the delegate goes.
	Abort();
	fEndPoint->SetPostponeDelegate(nullptr);
	StopBeside();
}

void VQzConnection::SetIdleTimeout(sLONG inMilliseconds)
{
	if (fIsLegacy || !fEndPoint)
		return;
	sLONG timeout = inMilliseconds > 0 ? inMilliseconds : 0;
	if (fForController && timeout == 0)
		timeout = GetDefaultClientIdleTimeOut();
	fIdleTimeoutMs = timeout;
	LogNetworkEvent(4, "Qz connection idle timeout is set to " + std::to_string(timeout), VE_OK, this);
	fEndPoint->SetIdleTimeout(timeout);
}

void VQzConnection::DisableIdleTimeout()
{
	if (fIsLegacy || !fEndPoint)
		return;
	fIdleTimeoutMs = 0;
	fEndPoint->SetIdleTimeout(0);
}

sLONG VQzConnection::GetClientIdleTimeout()
{
	return UsesLegacyNetworkLayer() ? 0 : GetDefaultClientIdleTimeOut();
}

void VQzConnection::SetForControllerTask(bool inController)
{
	fForController = inController;
	if (!inController)
		return;
	LogNetworkEvent(4, "Qz connection for controller task", VE_OK, this);
	if (fIdleTimeoutMs == 0)
		SetIdleTimeout(0);
}

VError VQzConnection::AttachPostponeDelegate(std::unique_ptr<VQzClientPostponeDelegate> inDelegate)
{
	if (fIsLegacy || !fEndPoint)
		return VE_UNKNOWN_ERROR;
	fEndPoint->SetPostponeDelegate(nullptr);
	fPostponeDelegate = std::move(inDelegate);
	fEndPoint->SetPostponeDelegate(fPostponeDelegate.get());
	return VE_OK;
}

void VQzConnection::Postpone()
{
	if (fPostponed.exchange(true))
		return;
	EndActive();
	LogNetworkEvent(4, "Qz active connection count " + std::to_string(GetActiveConnectionCount()) + ", type is postpone", VE_OK, this);
}

bool VQzConnection::ForcePostponeIfIdle(VError* outError)
{
	if (fIsLegacy || !fEndPoint)
		return false;
	// The delegate's own exchange counts as no use only on the task that postpones: a
	// cooperative task, whose reads run beside it, has a thread of its own do it.
	bool postponed = false;
	auto postpone = [&] { postponed = fEndPoint->PostponeIfIdle(std::numeric_limits<uint64_t>::max()); };
	if (VTask::GetCurrent()->IsCooperative())
		std::thread(postpone).join();
	else
		postpone();
	if (outError)
		*outError = postponed ? VE_OK : VE_UNKNOWN_ERROR;
	return postponed;
}

void VQzConnection::Resume()
{
	if (!fPostponed.exchange(false))
		return;
	CountAsActive();
	LogNetworkEvent(4, "Qz active connection count " + std::to_string(GetActiveConnectionCount()) + ", type is resume", VE_OK, this);
}

VRefPtr<VTCPEndPoint> VQzConnection::Detach()
{
	EndActive();
	StopBeside();
	VRefPtr<VTCPEndPoint> endPoint = fEndPoint;
	fEndPoint = nullptr;
	return endPoint;
}

void VQzConnection::BeginRequest()
{
	++fRequests;
	if (!fIsLegacy && fEndPoint)
		(void)fEndPoint->Use(false);
}

void VQzConnection::EndRequest()
{
	if (fRequests <= 0)
		return;
	--fRequests;
	if (!fIsLegacy && fEndPoint)
		fEndPoint->Unuse();
}

VQzConnection::Beside& VQzConnection::GetBeside()
{
	return *GetBesideShared();
}

std::shared_ptr<VQzConnection::Beside> VQzConnection::GetBesideShared()
{
	if (!fBeside) {
		fBeside = std::make_shared<Beside>(fEndPoint.Get());
		fBeside->fThread = std::thread([beside = fBeside] { beside->Serve(); });
	}
	return fBeside;
}

void VQzConnection::StopBeside()
{
	if (!fBeside)
		return;
	bool running = false;
	{
		std::lock_guard<std::mutex> lock(fBeside->fMutex);
		fBeside->fStop = true;
		fBeside->fArmed = nullptr;
		running = fBeside->fRunning;
	}
	fBeside->fWake.notify_all();
	// A job still running (the process it serves waits for its next connection) ends on its
	// own, and the thread with it: it holds its state, not the connection's.
	if (running || fBeside->fThread.get_id() == std::this_thread::get_id())
		fBeside->fThread.detach();
	else if (fBeside->fThread.joinable())
		fBeside->fThread.join();
	fBeside = nullptr;
}

void VQzConnection::ArmReadNotification(VTask* inTask)
{
	if (fIsLegacy)
		return;
	Beside& beside = GetBeside();
	{
		std::lock_guard<std::mutex> lock(beside.fMutex);
		beside.fArmed = VRefPtr<VTask>(inTask);
		++beside.fArm;
	}
	beside.fWake.notify_all();
}

void VQzConnection::DisarmReadNotification()
{
	if (!fBeside)
		return;
	std::lock_guard<std::mutex> lock(fBeside->fMutex);
	fBeside->fArmed = nullptr;
	++fBeside->fArm;
}

bool VQzConnection::TakeReadNotification()
{
	return fBeside && fBeside->fNotified.exchange(false);
}

void VQzConnection::SetPendingResult(sLONG inResult)
{
	Beside& beside = GetBeside();
	beside.fPending.store(inResult);
	beside.fHasPending.store(true);
}

bool VQzConnection::TakePendingResult(sLONG& outResult)
{
	if (!fBeside || !fBeside->fHasPending.exchange(false))
		return false;
	outResult = fBeside->fPending.load();
	return true;
}

bool VQzConnection::RunBeside(const std::function<void()>& inWork)
{
	VTask* task = VTask::GetCurrent();
	if (!task->IsCooperative()) {
		inWork();
		return true;
	}
	auto state = std::make_shared<std::atomic<int>>(Beside::kJobWaiting);
	// The thread is held here: the connection may stop it (and let it go) from another task.
	std::shared_ptr<Beside> beside = GetBesideShared();
	{
		std::lock_guard<std::mutex> lock(beside->fMutex);
		if (beside->fStop)
			return false;
		beside->fJobs.push_back({ &inWork, state, VRefPtr<VTask>(task) });
	}
	beside->fWake.notify_all();
	// The work holds the caller's frame: the wait ends only with it, a kill included.
	while (state->load() == Beside::kJobWaiting) {
		(void)task->WaitAndExecuteMessages(kBesideWaitMs);
		// A dying task's wait returns at once: the others run meanwhile.
		if (task->IsDying() && state->load() == Beside::kJobWaiting)
			VTask::YieldNow();
	}
	return state->load() == Beside::kJobDone;
}

VError VQzConnection::ReadExactly(void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	sLONG timeout = inTimeoutMs > 0 ? inTimeoutMs : (inTimeoutMs < 0 ? 0 : fNetworkTimeoutMs);
	if (fIsLegacy) {
		if (fLegacyClosed.load())
			return VE_SRVR_CONNECTION_BROKEN;
		if (fHasLegacyTaken) {
			// Read as the transport reads: a message of another length is lost.
			fHasLegacyTaken = false;
			if (fLegacyTaken.size() != inLength) {
				fLegacyClosed.store(true);
				return LegacyResultToError(oldtransport::kCommSizeMismatch);
			}
			std::memcpy(outBuffer, fLegacyTaken.data(), inLength);
			return VE_OK;
		}
		VError error = LegacyResultToError(LegacyRead(fLegacySession, outBuffer, inLength, timeout, &fLegacyTaken, &fHasLegacyTaken));
		// An abort from another thread ends the read as a broken connection.
		if (error != VE_OK && fLegacyClosed.load())
			return VE_SRVR_CONNECTION_BROKEN;
		if (error != VE_OK && error != VE_SRVR_TIMED_OUT)
			fLegacyClosed.store(true);
		return error;
	}
	StEndPointUse use(fEndPoint.Get());
	if (use.GetError() != VE_OK)
		return use.GetError();
	return RunWait([&] { return fEndPoint->ReadExactly(outBuffer, inLength, timeout); });
}

VError VQzConnection::ReadWithTimeout(void* outBuffer, size_t* ioLength, sLONG inTimeoutMs)
{
	// A session's messages are read whole: this one is of the length asked for.
	if (fIsLegacy) {
		VError error = ReadExactly(outBuffer, *ioLength, inTimeoutMs > 0 ? inTimeoutMs : -1);
		if (error != VE_OK)
			*ioLength = 0;
		return error;
	}
	StEndPointUse use(fEndPoint.Get());
	if (use.GetError() != VE_OK) {
		*ioLength = 0;
		return use.GetError();
	}
	return RunWait([&] { return fEndPoint->ReadWithTimeout(outBuffer, ioLength, inTimeoutMs); });
}

bool VQzConnection::WaitReadable(sLONG inTimeoutMs)
{
	if (fIsLegacy) {
		if (fHasLegacyTaken)
			return true;
		return !fLegacyClosed.load() && LegacyWaitReadable(fLegacySession, inTimeoutMs, &fLegacyTaken, &fHasLegacyTaken);
	}
	StEndPointUse use(fEndPoint.Get());
	// A connection that could not resume has input: the read that follows fails.
	if (use.GetError() != VE_OK)
		return true;
	return fEndPoint->WaitReadable(inTimeoutMs);
}

bool VQzConnection::WaitReadableServed(sLONG inTimeoutMs, ILegacyServer& inServer)
{
	if (!fIsLegacy)
		return WaitReadable(inTimeoutMs);
	if (fHasLegacyTaken)
		return true;
	return !fLegacyClosed.load() && LegacyWaitServed(fLegacySession, inTimeoutMs, &fLegacyTaken, &fHasLegacyTaken, inServer);
}

bool VQzConnection::WaitAnyLegacyReadable(const std::vector<VQzConnection*>& inConnections, sLONG inTimeoutMs)
{
	std::vector<void*> sessions;
	for (VQzConnection* connection : inConnections) {
		if (!connection->fIsLegacy)
			continue;
		if (connection->fHasLegacyTaken || connection->fLegacyClosed.load())
			return true;
		sessions.push_back(connection->fLegacySession);
	}
	return LegacyWaitAny(sessions, inTimeoutMs);
}

size_t VQzConnection::PeekExactly(void* outBuffer, size_t inLength)
{
	// A postponed connection has nothing unread: a look does not resume it.
	if (fIsLegacy || fEndPoint->IsPostponed())
		return 0;
	StEndPointUse use(fEndPoint.Get());
	return use.GetError() == VE_OK ? fEndPoint->PeekAvailable(outBuffer, inLength) : 0;
}

void VQzConnection::HoldOutput(const void* inBuffer, size_t inLength)
{
	const auto* bytes = static_cast<const uBYTE*>(inBuffer);
	fHeldOutput.assign(bytes, bytes + inLength);
}

VError VQzConnection::WriteExactly(const void* inBuffer, size_t inLength, sLONG inTimeoutMs)
{
	sLONG timeout = inTimeoutMs > 0 ? inTimeoutMs : fNetworkTimeoutMs;
	if (fIsLegacy)
		return WriteLegacy(inBuffer, inLength, timeout);
	const auto* bytes = static_cast<const uBYTE*>(inBuffer);
	// A held header and a body that fit a few TLS records leave as one message, joined in the
	// held buffer (its capacity kept for the next); a longer body is not copied.
	StEndPointUse use(fEndPoint.Get());
	if (use.GetError() != VE_OK) {
		fHeldOutput.clear();
		return use.GetError();
	}
	const bool join = !fHeldOutput.empty() && inLength <= kJoinedWriteLimit;
	if (join)
		fHeldOutput.insert(fHeldOutput.end(), bytes, bytes + inLength);
	auto write = [&] {
		if (join)
			return fEndPoint->WriteExactly(fHeldOutput.data(), fHeldOutput.size(), timeout);
		if (!fHeldOutput.empty())
			if (VError error = fEndPoint->WriteExactly(fHeldOutput.data(), fHeldOutput.size(), timeout); error != VE_OK)
				return error;
		return fEndPoint->WriteExactly(bytes, inLength, timeout);
	};
	// What the socket takes at once does not wait: a cooperative task writes it itself rather
	// than through another thread.
	const size_t total = join ? fHeldOutput.size() : fHeldOutput.size() + inLength;
	VError result = VTask::GetCurrent()->IsCooperative() && !fEndPoint->CanWriteWithoutWaiting(total) ? RunWait(write) : write();
	fHeldOutput.clear();
	return result;
}

bool VQzConnection::HasUnreadData()
{
	if (fIsLegacy)
		return fHasLegacyTaken || (!fLegacyClosed.load() && LegacyHasMessage(fLegacySession));
	return !fEndPoint->IsPostponed() && fEndPoint->HasUnreadData();
}

VError VQzConnection::PromoteToSecure(const VTLSTrust& inTrust)
{
	if (fIsLegacy)
		return VE_OK;
	return RunWait([&] { return fEndPoint->PromoteToSecure(inTrust, kSecureTimeoutMs); });
}

VError VQzConnection::PromoteToSecureWithCertificate(const VTLSServerIdentity& inIdentity)
{
	if (fIsLegacy)
		return VE_OK;
	return RunWait([&] { return fEndPoint->PromoteToSecureWithIdentity(inIdentity, kSecureTimeoutMs); });
}

bool VQzConnection::IsSecure() const
{
	return fIsLegacy || fEndPoint->IsSecure();
}

void VQzConnection::SetIDs(const VUUID& inClientUUID, const VUUID& inConnectionUUID)
{
	fClientUUID = inClientUUID;
	fConnectionUUID = inConnectionUUID;
}

std::string VQzConnection::GetPeerIP() const
{
	return fIsLegacy ? fLegacyPeerIP : fEndPoint->GetPeerIP();
}

uLONG VQzConnection::GetAcceptTick() const
{
	return fIsLegacy ? fLegacyAcceptTick : fEndPoint->GetAcceptTick();
}

bool VQzConnection::IsClosed() const
{
	return fIsLegacy ? fLegacyClosed.load() : fEndPoint->IsClosed();
}

void VQzConnection::Abort()
{
	EndActive();
	if (!fIsLegacy) {
		fEndPoint->Abort();
		return;
	}
	if (!fLegacyClosed.exchange(true) && fLegacySession)
		LegacyAbort(fLegacySession);
}

void VQzConnection::Close()
{
	EndActive();
	if (!fIsLegacy) {
		fEndPoint->Close();
		return;
	}
	fLegacyClosed.store(true);
	if (void* session = std::exchange(fLegacySession, nullptr))
		LegacyClose(session);
}

VError VQzConnection::WriteLegacy(const void* inBuffer, size_t inLength, sLONG inTimeoutMs)
{
	if (fLegacyClosed.load()) {
		fHeldOutput.clear();
		return VE_SRVR_CONNECTION_BROKEN;
	}
	// The held bytes are a message of their own: a short one leaves in the same frame as the
	// next.
	int32_t result = 0;
	if (!fHeldOutput.empty() && fHeldOutput.size() <= kLegacyHeadMaximum) {
		result = LegacyWrite(fLegacySession, fHeldOutput.data(), fHeldOutput.size(), inBuffer, inLength, inTimeoutMs);
	} else {
		if (!fHeldOutput.empty())
			result = LegacyWrite(fLegacySession, nullptr, 0, fHeldOutput.data(), fHeldOutput.size(), inTimeoutMs);
		if (result == 0)
			result = LegacyWrite(fLegacySession, nullptr, 0, inBuffer, inLength, inTimeoutMs);
	}
	fHeldOutput.clear();
	VError error = LegacyResultToError(result);
	if (error != VE_OK)
		fLegacyClosed.store(true);
	return error;
}
