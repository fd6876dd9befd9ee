#pragma once

// The transport operations every client/server exchange goes through, over VQzConnection.
// Results are 16-bit network errors (0 for success); the 64-bit error that caused one stays
// on the task's error context.

#include "platform/base/VMessage.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VQzConnection;
namespace ulmo {
class VNetAddress;
struct VTLSTrust;
class VTLSServerIdentity;
}
namespace oldtransport {
class CommPB;
class CQzConn;
}

// No connection, connection closed or refused.
constexpr int16_t kNetErrorNoConnection = -10001;
// Any other failure.
constexpr int16_t kNetErrorFailed = -10002;
constexpr int16_t kNetErrorAddressNotFound = -10021;
constexpr int16_t kNetErrorTimedOut = -10052;
constexpr int16_t kNetErrorMemory = -108;
constexpr uint16_t kDefaultServerPort = 19813;

// The layer new connections use, process-wide: the older transport ("use_legacy_network_layer")
// or the network library's. A connection keeps the layer it was made on.
void SetLegacyNetworkLayer(bool inLegacy);
bool UsesLegacyNetworkLayer();

int16_t ToNetworkError(ulmo::VError inError);

// inTimeoutMs 0: the network time-out. With inPeek, what is there now (success when nothing
// was: the buffer is then as it was).
int16_t ReadExactly(VQzConnection* inConnection, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs, bool inPeek);
// One read of what comes within the time: -10052 when nothing came, -10002 for less than
// the length or a failure.
int16_t ReadTimed(VQzConnection* inConnection, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs);
// The read of a task that keeps executing the messages sent to it while it waits (inTimeoutMs
// -1: no limit): -10002 when the task dies first; the result a VServerMessagePending brought;
// -10001 when the time ran out.
int16_t ReadWithMessages(VQzConnection* inConnection, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs);

// Sent to the task that waits in ReadWithMessages on the connection: its read ends with the
// result (not 0).
class VServerMessagePending final : public ulmo::VMessage {
public:
	VServerMessagePending(VQzConnection& inConnection, ulmo::sLONG inResult);

protected:
	void DoExecute() override;

private:
	ulmo::VRefPtr<VQzConnection> fConnection;
	const ulmo::sLONG fResult;
};

// Holds the bytes to leave with the next WriteExactly.
int16_t Write(VQzConnection* inConnection, const void* inData, size_t inLength);
int16_t WriteExactly(VQzConnection* inConnection, const void* inData, size_t inLength, ulmo::sLONG inTimeoutMs);

// Connects (no handshake): the new connection, one reference, or null with the error. The
// default layer's; with the older transport it does nothing (OpenLegacyConnection opens).
// A connection that is not the process's first nor a reconnection restores the postponed
// service connections first (RestoreControllerConnection). A reconnection (inReconnect) waits
// 2000 ms first when other connections are active, tries within 3000 ms each (a try refused
// sooner waits out the rest), and tries again: three more times when no other connection is
// active, else until 60 s have passed since the first retry, the task's errors flushed before
// each. When it fails for good, "Client connection, create" is logged and the critical error
// (kCriticalNetError) reported to the application (CriticalErrorSlot).
int16_t CreateClientConnection(const ulmo::VNetAddress* inAddress, VQzConnection** outConnection, ulmo::sLONG inTimeoutMs, bool inReconnect = false);

// The pacing of a reconnection's tries: a test gives a clock of its own.
class IConnectionClock {
public:
	virtual ~IConnectionClock() = default;
	virtual ulmo::uLONG GetMilliseconds() = 0;
	// A cooperative task yields meanwhile.
	virtual void Wait(ulmo::sLONG inMilliseconds) = 0;
};
// Null: the system's.
void SetConnectionClock(IConnectionClock* inClock);
constexpr ulmo::sLONG kReconnectWaitMs = 2000;
constexpr ulmo::sLONG kReconnectTryTimeoutMs = 3000;
constexpr int kReconnectTriesAlone = 3;
constexpr ulmo::sLONG kReconnectRetryMs = 60000;

// The toolkit's critical error 1: a reconnection failed.
constexpr ulmo::VError kCriticalNetError = ulmo::VE_UNKNOWN_ERROR;

// The application's receiver of critical network errors; its controller shows the lost
// connection (the fatal-error dialog). Without one the error is only logged.
class ICriticalError {
public:
	virtual ~ICriticalError() = default;
	// The receivers that took the error.
	virtual ulmo::sLONG ReportCriticalError(ulmo::VError inError) = 0;
};

class VNoCriticalErrorReceiver : public ICriticalError {
public:
	ulmo::sLONG ReportCriticalError(ulmo::VError inError) override;
};

ulmo::VServiceSlot<ICriticalError>& CriticalErrorSlot();
// A new session to the server the text names ("^" marks a secure one: sessions are always
// TLS here), over the process's one older-transport connection to that server, which the
// first session opens: the server is checked against inTrust. One reference, or null with
// the error (outCertificateRefused, when given, says whether the server's certificate was
// what failed).
int16_t OpenLegacyConnection(const std::string& inAddressText, const ulmo::VTLSTrust& inTrust, VQzConnection** outConnection, bool* outCertificateRefused = nullptr);
void CloseConnection(VQzConnection* inConnection);
int16_t AbortConnection(VQzConnection* inConnection);

// "host", "host:port", "host,port", "[v6]:port", "^host" (the secure mark is dropped): a new
// address (port 19813 when none), or -10021.
int16_t ResolveServerAddress(const std::string& inText, ulmo::VNetAddress** outAddress);

void GetPeerAddress(VQzConnection* inConnection, std::string& outText);
ulmo::VUUID GetConnectionUUID(VQzConnection* inConnection);
int16_t PromoteToSecure(VQzConnection* inConnection, const ulmo::VTLSTrust& inTrust);

uint16_t GetPortOption();
void SetPortOption(uint16_t inPort);
// The older transport's option 'time': the period after which its new connections probe a
// silent peer (and end it after three); kept for the layer's start. 0: no probes.
void SetNetworkTimeout(ulmo::sLONG inSeconds);
// The default layer's connection time-out (0: 30000 ms where used) and 'time'.
void SetConnectionTimeout(ulmo::sLONG inSeconds);
ulmo::sLONG GetConnectionTimeoutMs();

// The older transport. Every operation is a command block run by ExecuteCommand under one
// lock; a block left pending is completed by whichever command or idle step ends it (the
// transport's own thread watches the sockets), which wakes its waiter alone; WaitForCommand
// waits (a cooperative task: beside it) until then.
int32_t ExecuteCommand(oldtransport::CommPB& ioBlock);
// The block's result once no longer pending, then the block completed (command 38). With
// inTimeoutMs above 0 a command still pending then is aborted: -10052.
int32_t WaitForCommand(oldtransport::CommPB& ioBlock, ulmo::sLONG inTimeoutMs = -1);
// Starts the older transport and its thread when the layer is the older one; true when it
// runs (or the default layer is in use). The server's identity (its sessions' TLS) is set
// before a server listens; a client's trust is given with each opening.
bool StartNetwork();
void StopNetwork();
void SetLegacyServerIdentity(ulmo::VTLSServerIdentity* inIdentity);
// The allow/deny entries ("+10.99.0.*", "-*") the transport checks each new client against
// (its own copy; none given keeps the last).
void SetLegacyAccessRules(const std::vector<std::string>& inTexts);
// One idle step of the transport: 1 nothing to do, 2 inside another command or activity,
// else 0; outFlag the sessions-waiting flag.
int NetworkIdle(bool* outFlag);
// The notice each of the transport's disconnection events (queued for NetworkIdle from the
// start) becomes: the network log, and a desktop notification for a connection that was up.
// Kinds 1 to 10; another kind has no text and shows nothing.
void ShowDisconnectNotice(int32_t inKind, int32_t inError, uint32_t inPeerAddress);
std::string GetDisconnectNoticeText(int32_t inKind, int32_t inError, uint32_t inPeerAddress);
// Listening of the older transport: the published name (the discovery answer's) on the port.
int16_t PublishServerName(const std::string& inName);
// Stops the older transport's listening; 0 with the default layer.
int32_t LegacyCommand4();
// The next session a client opened on the listening older transport, one reference (its
// client UUID names the peer's connection, shared by all its sessions), or null when none
// is waiting.
int16_t AcceptNextConnection(VQzConnection** outConnection);
// Waits at most inMilliseconds for the transport's thread to find something to accept (a new
// connection, a session a peer opened, a datagram).
void WaitForNetworkActivity(ulmo::sLONG inMilliseconds);

// Whether the transport's disconnection events are queued for NetworkIdle (command 34: the
// event callback is installed); false with the default layer.
bool LegacyQueryFlag();
// Installs the event callback (command 33), or removes it: events then go unreported.
void SetLogCallback(bool inOn);

// The operations on one session of the older transport that VQzConnection runs: the
// transport's results (0, or a negative error); a time-out above 0 aborts a read or write
// still pending then (-10052). A head (at most 127 bytes) leaves as a message of its own in
// front of the data's, in the same frame.
// With outNext, a whole message that follows the one read is read into it too (outTaken
// true): the next read takes it, as the transport would.
int32_t LegacyRead(void* inSession, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs, std::vector<uint8_t>* outNext = nullptr, bool* outTaken = nullptr);
int32_t LegacyWrite(void* inSession, const void* inHead, size_t inHeadLength, const void* inData, size_t inLength, ulmo::sLONG inTimeoutMs);
// A whole message waits to be read (or a read would fail at once).
bool LegacyHasMessage(void* inSession);
// Waits at most inTimeoutMs for LegacyHasMessage. With outMessage, the message is read into
// it as the wait ends (outTaken true), unless a read would fail.
bool LegacyWaitReadable(void* inSession, ulmo::sLONG inTimeoutMs, std::vector<uint8_t>* outMessage = nullptr, bool* outTaken = nullptr);
// A session's server that lets the transport's reader serve its requests in its place while
// it waits (LegacyWaitServed): the reader runs Serve on its own thread, outside the
// transport's lock, with the session's first message read into ioMessage once the whole
// messages CountFollowingMessages asks for after it are there. The waiter's thread stays
// waiting meanwhile; a serve that waits long costs the reader its role, not the other
// sessions their turn.
class ILegacyServer {
public:
	virtual ~ILegacyServer() = default;
	// How many whole messages the one beginning with these bytes needs after it.
	virtual size_t CountFollowingMessages(const uint8_t* inFirst, size_t inLength) = 0;
	// False ends the wait (nothing taken).
	virtual bool Serve(std::vector<uint8_t>& ioMessage) = 0;
};
// LegacyWaitReadable, served meanwhile by inServer; the time-out runs from the last serve.
bool LegacyWaitServed(void* inSession, ulmo::sLONG inTimeoutMs, std::vector<uint8_t>* outMessage, bool* outTaken, ILegacyServer& inServer);
// Waits at most inTimeoutMs for LegacyHasMessage on any of the sessions: one caller serving
// several sessions waits once for them all.
bool LegacyWaitAny(const std::vector<void*>& inSessions, ulmo::sLONG inTimeoutMs);
void LegacyAbort(void* inSession);
void LegacyClose(void* inSession);
ulmo::VError LegacyResultToError(int32_t inResult);

// Totals of what the successful reads and writes moved.
uint64_t GetBytesSent();
uint64_t GetBytesReceived();
