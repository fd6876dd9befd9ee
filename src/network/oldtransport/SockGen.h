#pragma once

// The older transport's sockets: non-blocking IPv4 sockets, plain or TLS, behind one object
// whose calls never wait. Each does what the socket allows now and reports done (0), not yet
// (1) or failed (-1); the caller calls again from its idle step.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace oldtransport {

class Security;
class TlsSocket;

constexpr int32_t kProtocolTCP = 6;
constexpr int32_t kProtocolUDP = 17;
// Not IP protocols: a TLS socket, for raw secure connections (25) or sessions (26).
constexpr int32_t kProtocolTlsRaw = 25;
constexpr int32_t kProtocolTlsSession = 26;
constexpr int32_t kSockReceiveBufferSize = 30000;
constexpr int32_t kSockConnectTimeout = 20;

// The security object handed to Init; none means plain sockets only.
void SetCommSecurity(Security* inSecurity);
Security* GetCommSecurity();

// Whole seconds of a monotonic clock, never 0.
uint32_t CommSeconds();

// Readies the process for the transport's sockets (a write to a closed peer must be an error,
// not the end of the process); false when it cannot.
bool SockStartup();

struct PlainSocket {
	int32_t fSocket;
	int32_t fProtocol;
	int32_t fFamily;
	int32_t fType;
	int32_t fReserved;
};

// A TLS handle keeps its plain socket until the TLS object takes the descriptor over (a
// client's once its connect completes, an accepted one at once).
struct SockHandle {
	PlainSocket* fPlain = nullptr;
	TlsSocket* fTlsSocket = nullptr;
	uint8_t fTls = 0;
	uint8_t fReady = 0;
	int32_t fVariant = 0;
};

struct SockOpenSpec {
	int32_t fFamily = AF_INET;
	int32_t fType = SOCK_STREAM;
	int32_t fProtocol = kProtocolTCP;
	PlainSocket* fExisting = nullptr;
};

class Sock {
public:
	virtual ~Sock() = default;
	virtual int32_t Listen(uint16_t inPort, int32_t inFamily, const char* inName, const char* inKind, uint32_t inAddress, bool inBind) = 0;
	virtual int32_t Reserved() = 0;
	virtual int32_t Bind(uint16_t inPort) = 0;
	virtual uint32_t LocalAddress() = 0;
	virtual int32_t SetOptions(int32_t inType) = 0;
};

class SockGen : public Sock {
public:
	// None for a family other than 2 (IPv4).
	static SockGen* Make(int32_t inFamily);
	~SockGen() override;
	SockGen(const SockGen&) = delete;
	SockGen& operator=(const SockGen&) = delete;

	// -10001 when no socket could be made, -10002 when it cannot be made non-blocking.
	int32_t Open(const SockOpenSpec& inSpec);
	// inAddress in host order (0 any); -10002 when binding or listening fails.
	int32_t Listen(uint16_t inPort, int32_t inFamily, const char* inName, const char* inKind, uint32_t inAddress, bool inBind) override;
	int32_t Reserved() override { return 0; }
	int32_t Bind(uint16_t inPort) override;
	// Network order; 0 when unknown.
	uint32_t LocalAddress() override;
	int32_t SetOptions(int32_t inType) override;

	// 0 with or without a new socket (none pending), -10001 when the listener failed.
	int32_t Accept(SockGen** outSocket, sockaddr_in* outPeer, socklen_t* ioPeerLength, sockaddr_in* outLocal, socklen_t* ioLocalLength, bool inKeepMode);
	// 0 connected (TLS: handshake done), 1 in progress, 2 timed out (handle released), -1 failed.
	int32_t ConnectStep(const sockaddr_in& inAddress);
	int32_t ReadExact(void* outData, int32_t inCount);
	// Up to and including the first CR LF, at most inMaximum bytes.
	int32_t ReadLine(void* outData, int32_t inMaximum, int32_t* outCount);
	int32_t ReadAvailable(void* outData, int32_t inMaximum, int32_t* outCount);
	int32_t WritePartial(const void* inData, int32_t inCount);
	// The byte count, 1 would block, -1 failed.
	int32_t ReceiveDatagram(void* outData, int32_t inSize, sockaddr_in* outFrom, socklen_t* ioFromLength);
	int32_t SendDatagram(const void* inData, int32_t inLength, const sockaddr_in* inTo, socklen_t inToLength);
	void SetDrop(bool inDrop) { fDrop = inDrop; }
	bool GetDrop() const { return fDrop; }
	// 1 ready for kind (0 read, 1 write, 2 error).
	int32_t Select(int32_t inKind);
	// Turns TLS on an accepted plain socket (server side, variant 25); -1 without security.
	int32_t SecureAccepted();
	void DiscardInput() { fBuffered = 0; }
	// Moves an accepted TLS socket's handshake on while nothing is read or written: -1 when
	// it failed.
	int32_t DriveHandshake();

	bool HasHandle() const { return fHandle != nullptr; }
	bool IsTls() const { return fHandle && fHandle->fTls; }
	void SetTracking(bool inOn) { fTracking = inOn; }
	bool GetWouldBlock() const { return fWouldBlock; }
	void ClearWouldBlock() { fWouldBlock = false; }
	void SetConnectTimeout(int32_t inSeconds) { fConnectTimeout = inSeconds; }
	int32_t GetLastError() const { return fLastError; }
	// A TLS stream whose peer ended without closing it (TlsSocket::EndedUnclosed).
	bool EndedUnclosed() const;
	int32_t GetSocket() const;
	// Bytes already received (into the buffer, or decoded by TLS) that no read took yet.
	bool HasInputWaiting() const;

private:
	SockGen() = default;
	// >0 bytes, 0 closed, -1 error (would-block: fLastError EWOULDBLOCK).
	int32_t Receive(void* outData, int32_t inSize);
	int32_t Send(const void* inData, int32_t inSize);
	int32_t FillBuffer();
	void Take(void* outData, int32_t inCount);
	void ReleaseHandle();

	uint16_t fPort = 0;
	SockHandle* fHandle = nullptr;
	int32_t fFamily = AF_INET;
	int32_t fAttempts = 0;
	uint8_t* fBuffer = nullptr;
	int32_t fBuffered = 0;
	int32_t fReadPosition = 0;
	int32_t fSendProgress = 0;
	uint32_t fConnectStart = 0;
	int32_t fConnectTimeout = kSockConnectTimeout;
	bool fDrop = false;
	bool fWouldBlock = false;
	bool fTracking = false;
	int32_t fLastError = 0;
};

} // namespace oldtransport
