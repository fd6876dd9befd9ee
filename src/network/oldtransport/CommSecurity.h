#pragma once

// The TLS services the older transport is handed at Init: OpenSSL over the transport's own
// non-blocking descriptors. Servers present their identity; clients check the server as the
// default layer does (a pinned certificate, else the chain and the name).

#include "platform/base/VRefCountable.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <cstdint>
#include <string>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;

namespace oldtransport {

// One TLS connection over a non-blocking descriptor it owns. Every call does what the socket
// allows now; LastError is EWOULDBLOCK while the handshake or a record waits for the peer.
class TlsSocket {
public:
	TlsSocket(SSL* inSSL, int inSocket, bool inServer, std::string inPin);
	~TlsSocket();
	TlsSocket(const TlsSocket&) = delete;
	TlsSocket& operator=(const TlsSocket&) = delete;

	// 1 done, 0 not yet, -1 failed (an untrusted peer included).
	int Handshake();
	bool IsReady() const { return fReady; }
	// Byte count; 0 when the peer closed; -1 with LastError.
	int Read(void* outBuffer, int inSize);
	int Write(const void* inData, int inSize);
	// 1 when a read would give bytes without the socket: decoded bytes, or whole records read
	// ahead (not the start of a record that waits for the rest of it); else 0.
	int Pending() const;
	// 1 when the descriptor is ready for kind (0 read, 1 write, 2 error), else 0.
	int Wait(int inKind) const;
	int LastError() const { return fLastError; }
	// The stream ended without the peer's TLS close: its process ended (killed, crashed or
	// gone without closing), which a link that broke does not tell.
	bool EndedUnclosed() const { return fEndedUnclosed; }
	int GetSocket() const { return fSocket; }

private:
	int Fail(int inSSLResult);

	SSL* fSSL;
	int fSocket;
	bool fServer;
	bool fReady = false;
	std::string fPin;
	int fLastError = 0;
	// The last read wanted more from the socket: what the buffer holds is not a whole record.
	bool fStarved = false;
	bool fEndedUnclosed = false;
};

// How many clients' handshakes refused the server's certificate (its pin not the one given,
// or its chain not trusted) since the process started: the transport's opening tells only
// that it failed.
uint32_t CountRefusedServerCertificates();

class Security {
public:
	Security();
	~Security();
	Security(const Security&) = delete;
	Security& operator=(const Security&) = delete;

	// The identity sessions (variant 26) and raw secure connections (variant 25) present.
	void SetServerIdentity(int32_t inVariant, ulmo::VRefPtr<ulmo::VTLSServerIdentity> inIdentity);
	bool HasServerIdentity(int32_t inVariant) const;
	// What a client trusts; the host name empty checks the server against its address.
	void SetTrust(const ulmo::VTLSTrust& inTrust);

	// Takes over the descriptor (closed with the object). Null when no context can be made
	// (a server without its identity, a trust whose CA file does not load).
	TlsSocket* WrapSocket(int inSocket, int32_t inVariant, bool inServer, const std::string& inPeerIP);
	void ReleaseTlsSocket(TlsSocket* inSocket);

private:
	SSL_CTX* ClientContext();

	ulmo::VRefPtr<ulmo::VTLSServerIdentity> fSessionIdentity;
	ulmo::VRefPtr<ulmo::VTLSServerIdentity> fRawIdentity;
	ulmo::VTLSTrust fTrust;
	SSL_CTX* fClientContext = nullptr;
};

} // namespace oldtransport
