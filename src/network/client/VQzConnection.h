#pragma once

// The program's connection to the server (or, on the server, to one client): an endpoint of
// the network library with the two identifiers the handshake gave it, and the output held to
// leave with the next write. Waits of a cooperative task run beside it: its fiber yields.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "network/client/WireFrames.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VQzClientPostponeDelegate;

namespace ulmo {
class VTask;
class VTCPEndPoint;
struct VTLSTrust;
class VTLSServerIdentity;
}

// Reads without a time-out of their own wait at most this long.
constexpr ulmo::sLONG kDefaultNetworkTimeoutMs = 60000;

class ILegacyServer;

class VQzConnection : public ulmo::IRefCountable, public IByteSource {
public:
	explicit VQzConnection(ulmo::VTCPEndPoint& inEndPoint);
	// A session of the older transport (TLS always, at its connection): its reads take whole
	// messages of the length the peer wrote. inPeer names the peer's connection on a server.
	VQzConnection(void* inLegacySession, const ulmo::VUUID& inPeer, std::string inPeerIP);
	~VQzConnection() override;

	// inTimeoutMs 0: the network time-out; below 0: none.
	[[nodiscard]] ulmo::VError ReadExactly(void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs) override;
	// At least one byte and at most *ioLength; VE_SRVR_TIMED_OUT with 0 when none came.
	[[nodiscard]] ulmo::VError ReadWithTimeout(void* outBuffer, size_t* ioLength, ulmo::sLONG inTimeoutMs) override;
	// What is there now, up to inLength: the count; nothing waited for.
	// Input came within the time (a session of the older transport answers false).
	bool WaitReadable(ulmo::sLONG inTimeoutMs);
	size_t PeekExactly(void* outBuffer, size_t inLength);
	// The held output, then the bytes, in one write (two for a long body, never copied); the
	// held output is dropped. A cooperative task waits beside it only when the socket cannot
	// take them at once.
	[[nodiscard]] ulmo::VError WriteExactly(const void* inBuffer, size_t inLength, ulmo::sLONG inTimeoutMs);
	// Replaces the held output.
	void HoldOutput(const void* inBuffer, size_t inLength);
	bool HasUnreadData();

	[[nodiscard]] ulmo::VError PromoteToSecure(const ulmo::VTLSTrust& inTrust);
	[[nodiscard]] ulmo::VError PromoteToSecureWithCertificate(const ulmo::VTLSServerIdentity& inIdentity);
	bool IsSecure() const;

	void SetIDs(const ulmo::VUUID& inClientUUID, const ulmo::VUUID& inConnectionUUID);
	const ulmo::VUUID& GetClientUUID() const { return fClientUUID; }
	const ulmo::VUUID& GetConnectionUUID() const { return fConnectionUUID; }
	std::string GetPeerIP() const;
	ulmo::uLONG GetAcceptTick() const;
	// After that long without use the connection gives up its socket (once it has a postpone
	// delegate) and takes a new one at its next use; 0: never. The controller's connection
	// takes the default client idle time-out for 0.
	void SetIdleTimeout(ulmo::sLONG inMilliseconds);
	ulmo::sLONG GetIdleTimeout() const { return fIdleTimeoutMs; }
	void DisableIdleTimeout();
	// The idle time-out of a process's new connections: 0 with the older transport, else the
	// network library's default.
	static ulmo::sLONG GetClientIdleTimeout();
	// The connection on which the server's boxes arrive: its idle time-out is the default one
	// when it has none.
	void SetForControllerTask(bool inController);
	bool IsForControllerTask() const { return fForController; }
	// The delegate that postpones the idle connection and resumes it (the connection owns it).
	[[nodiscard]] ulmo::VError AttachPostponeDelegate(std::unique_ptr<VQzClientPostponeDelegate> inDelegate);
	// The delegate's marks: the connection gave up its socket (it counts no more as active),
	// or took a new one.
	void Postpone();
	void Resume();
	bool IsPostponed() const { return fPostponed.load(); }
	// Puts the connection to sleep now unless a request or a wait uses it (its delegate tells
	// the server): whether it did. outError: the toolkit's error 1 when it did not.
	bool ForcePostponeIfIdle(ulmo::VError* outError);
	// The end point leaves the connection, which is then only released.
	ulmo::VRefPtr<ulmo::VTCPEndPoint> Detach();
	void SetNetworkTimeout(ulmo::sLONG inMilliseconds) { fNetworkTimeoutMs = inMilliseconds > 0 ? inMilliseconds : kDefaultNetworkTimeoutMs; }
	ulmo::sLONG GetNetworkTimeout() const { return fNetworkTimeoutMs; }

	// Requests in progress on the connection: one in progress keeps it from being postponed.
	void BeginRequest();
	void EndRequest();
	ulmo::sLONG GetRequestCount() const { return fRequests; }

	// The read notification of a task that executes its messages while it waits for the
	// connection: once a read would not wait (or the connection ended), the connection's own
	// thread posts the task a message that sets the notification. One arm at a time; a new arm
	// replaces the last.
	void ArmReadNotification(ulmo::VTask* inTask);
	void DisarmReadNotification();
	// Whether the notification came since the last call (which clears it).
	bool TakeReadNotification();
	// A result handed to the task that waits on the connection (VServerMessagePending): true
	// with it once.
	void SetPendingResult(ulmo::sLONG inResult);
	bool TakePendingResult(ulmo::sLONG& outResult);
	// Runs the work on the connection's own thread while the calling task executes its
	// messages; a task that is not cooperative runs it itself. False when the connection
	// ended (or gave up its end point) before the work ran: it never runs then.
	[[nodiscard]] bool RunBeside(const std::function<void()>& inWork);

	bool IsClosed() const;
	// A connection CreateClientConnection opened is one of the process's active connections
	// until it is aborted, closed or released.
	void CountAsActive();
	static size_t GetActiveConnectionCount();
	// Ends the connection's traffic from any thread: a wait in another thread ends broken.
	void Abort();
	// Ends the connection and frees its stream; no other thread may be using it.
	void Close();
	ulmo::VTCPEndPoint& GetEndPoint() { return *fEndPoint; }
	bool IsLegacy() const { return fIsLegacy; }
	// WaitReadable on a session of the older transport whose requests the transport's reader
	// may serve meanwhile in the caller's place (LegacyWaitServed).
	bool WaitReadableServed(ulmo::sLONG inTimeoutMs, ILegacyServer& inServer);
	// Waits at most inTimeoutMs until one of these connections of the older transport has a
	// message to read (or would fail a read at once): one waiter for them all.
	static bool WaitAnyLegacyReadable(const std::vector<VQzConnection*>& inConnections, ulmo::sLONG inTimeoutMs);

	struct Beside;

private:
	Beside& GetBeside();
	std::shared_ptr<Beside> GetBesideShared();
	void StopBeside();
	void EndActive();
	ulmo::VError WriteLegacy(const void* inBuffer, size_t inLength, ulmo::sLONG inTimeoutMs);

	ulmo::VRefPtr<ulmo::VTCPEndPoint> fEndPoint;
	std::shared_ptr<Beside> fBeside;
	const bool fIsLegacy = false;
	void* fLegacySession = nullptr;
	std::atomic<bool> fLegacyClosed{ false };
	std::string fLegacyPeerIP;
	ulmo::uLONG fLegacyAcceptTick = 0;
	// A message the wait for input read already, for the next read.
	std::vector<ulmo::uBYTE> fLegacyTaken;
	bool fHasLegacyTaken = false;
	std::vector<ulmo::uBYTE> fHeldOutput;
	ulmo::VUUID fClientUUID;
	ulmo::VUUID fConnectionUUID;
	ulmo::sLONG fIdleTimeoutMs = 0;
	ulmo::sLONG fNetworkTimeoutMs = kDefaultNetworkTimeoutMs;
	ulmo::sLONG fRequests = 0;
	std::atomic<bool> fActive{ false };
	std::atomic<bool> fPostponed{ false };
	bool fForController = false;
	std::unique_ptr<VQzClientPostponeDelegate> fPostponeDelegate;
};
