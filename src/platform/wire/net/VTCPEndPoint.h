#pragma once

// A connected TCP socket that can turn TLS. Every read and write has a time-out in
// milliseconds (0 or less waits without one). The calls block the thread they run on; on a
// cooperative task they run on a worker thread (RunBesideTask) while the task's fiber yields.
// One thread uses an endpoint at a time; Abort may be called from any thread.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ulmo {

// What a TLS client trusts: a certificate pinned by the SHA-256 of its DER form (hexadecimal,
// colons allowed), else the chain checked against a CA file (the system's when empty) and the
// host name against the certificate.
struct VTLSTrust {
	std::string fPinSHA256;
	std::string fCAFile;
	std::string fHostName;
};

// A server's TLS identity, loaded once and shared by its connections.
class VTLSServerIdentity : public IRefCountable {
public:
	// Certificate chain and private key, both PEM files. VE_SRVR_CERTIFICATE_FAILED when
	// either does not load or they do not match.
	[[nodiscard]] static VError Load(const std::string& inCertificateFile, const std::string& inKeyFile, VRefPtr<VTLSServerIdentity>& outIdentity);
	// The same from the PEM texts themselves.
	[[nodiscard]] static VError LoadFromText(const std::string& inCertificate, const std::string& inKey, VRefPtr<VTLSServerIdentity>& outIdentity);
	void* GetNativeContext() const;

	struct Impl;
	~VTLSServerIdentity() override;

private:
	VTLSServerIdentity();
	std::unique_ptr<Impl> fImpl;
};

class VTCPEndPoint;

// What an end point with an idle time-out calls when it has been idle that long, and when it
// is needed again after.
class IPostponeDelegate {
public:
	virtual ~IPostponeDelegate() = default;
	// Tells the peer the connection sleeps: VE_OK lets the end point give up its socket. The
	// delegate's own traffic on the end point makes no use of it.
	[[nodiscard]] virtual VError Postpone(VTCPEndPoint& inEndPoint) = 0;
	// A new end point connected to the same peer and resumed there, or null with the error.
	virtual VRefPtr<VTCPEndPoint> Resume(VTCPEndPoint& inEndPoint, VError& outError) = 0;
};

class VTCPEndPoint : public IRefCountable {
public:
	struct Impl;
	struct Idle;

	// Connects to inIP (numeric) and inPort within the time-out.
	[[nodiscard]] static VError Connect(const std::string& inIP, uint16_t inPort, sLONG inTimeoutMs, VRefPtr<VTCPEndPoint>& outEndPoint);

	// Exactly inLength bytes: VE_SRVR_TIMED_OUT when they did not all come in time,
	// VE_SRVR_CONNECTION_BROKEN when the peer closed first.
	[[nodiscard]] VError ReadExactly(void* outBuffer, size_t inLength, sLONG inTimeoutMs);
	// Whatever comes first, at least one byte and at most *ioLength: *ioLength is the count;
	// VE_SRVR_TIMED_OUT with 0 when nothing came in time.
	[[nodiscard]] VError ReadWithTimeout(void* outBuffer, size_t* ioLength, sLONG inTimeoutMs);
	// What is already there, up to inLength, without waiting: the count.
	size_t PeekAvailable(void* outBuffer, size_t inLength);
	[[nodiscard]] VError WriteExactly(const void* inBuffer, size_t inLength, sLONG inTimeoutMs);
	// Whether the socket's send buffer takes inLength bytes (with their TLS records) now, so
	// that WriteExactly of them returns without waiting for the peer.
	bool CanWriteWithoutWaiting(size_t inLength);

	// Turns TLS 1.2 or later over the open socket: as the client, checking the server against
	// the trust (VE_SRVR_PEER_NOT_TRUSTED when it fails), or as the server with its identity.
	[[nodiscard]] VError PromoteToSecure(const VTLSTrust& inTrust, sLONG inTimeoutMs);
	[[nodiscard]] VError PromoteToSecureWithIdentity(const VTLSServerIdentity& inIdentity, sLONG inTimeoutMs);
	bool IsSecure() const;
	// The negotiated protocol ("TLSv1.3"), empty before TLS.
	std::string GetTLSVersion() const;
	// SHA-256 of the peer's certificate, lower-case hexadecimal; empty when it has none.
	std::string GetPeerCertificateSHA256() const;

	// Bytes received and not yet read (TLS records already decoded included).
	bool HasUnreadData();
	// Waits up to the time (0 or less: not at all) until a read would not wait, or the peer
	// closed, or the connection was aborted; nothing is read. False when the time ran out.
	bool WaitReadable(sLONG inTimeoutMs);
	std::string GetPeerIP() const;
	uint16_t GetPeerPort() const;
	uint16_t GetLocalPort() const;
	// The tick (VSystem::GetCurrentTicks, 1/60 s) at which the listener accepted it; 0 for a
	// client connection.
	uLONG GetAcceptTick() const { return fAcceptTick; }
	void SetAcceptTick(uLONG inTick) { fAcceptTick = inTick; }
	bool IsClosed() const;
	// Ends the connection; a read or write waiting in another thread returns broken.
	void Abort();
	void Close();

	// Idle postponement: with a delegate and an idle time-out above 0, an end point that nobody
	// has used for that long is postponed by the session manager's idle watch (the delegate
	// tells the peer, then the socket goes); the next use resumes it on a new socket through
	// the delegate, the end point staying the same object. An end point in use (between Use
	// and Unuse) is never postponed.
	void SetPostponeDelegate(IPostponeDelegate* inDelegate);
	// 0 or less: none.
	void SetIdleTimeout(sLONG inMilliseconds);
	sLONG GetIdleTimeout() const;
	bool IsPostponed() const;
	// inRestore: a postponed end point is resumed first (the delegate's error when that fails:
	// it stays postponed); without, the use only keeps it from being postponed.
	[[nodiscard]] VError Use(bool inRestore = true);
	void Unuse();
	// Postpones it when nobody uses it and it has been idle past its time-out at inNowMs
	// (GetIdleClock): true when it did.
	bool PostponeIfIdle(uint64_t inNowMs);
	// When it becomes idle past its time-out on GetIdleClock; 0 when it cannot.
	uint64_t GetIdleDeadline() const;
	static uint64_t GetIdleClock();

	// Adopts a connected socket (the listener's).
	static VRefPtr<VTCPEndPoint> AdoptSocket(int inSocket);
	~VTCPEndPoint() override;

private:
	VTCPEndPoint();
	friend class VTCPSessionManager;
	void TakeSocketOf(VTCPEndPoint& ioOther);
	void SetWatched(bool inWatched);

	std::unique_ptr<Impl> fImpl;
	std::unique_ptr<Idle> fIdle;
	uLONG fAcceptTick = 0;
};

// SHA-256 of the DER form of the PEM certificate file, lower-case hexadecimal; empty when it
// does not load.
std::string GetCertificateFileSHA256(const std::string& inCertificateFile);

// Makes a key and a self-signed certificate for this host (localhost, 127.0.0.1, ::1 and the
// host name) when inKeyFile does not exist yet; the key file is the owner's only.
[[nodiscard]] VError EnsureServerIdentityFiles(const std::string& inCertificateFile, const std::string& inKeyFile);

class VTCPEndPointFactory {
public:
	// Resolves inHost (a name or a numeric address) and connects to its first address within
	// the time-out: VE_SRVR_RESOLVE_FAILED when it resolves to none.
	[[nodiscard]] static VError CreateClientConnection(const std::string& inHost, uint16_t inPort, sLONG inTimeoutMs, VRefPtr<VTCPEndPoint>& outEndPoint);
};

} // namespace ulmo
