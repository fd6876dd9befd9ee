/*
 * Runs connects, accepts, reads and writes in small steps that a caller repeats until each is
 * finished, over either a raw descriptor or a TLS object. A handle holds whichever of the two has
 * the descriptor now, and Receive and Send choose their path by it. Stream reads go through one
 * buffer, from which ReadExact, ReadLine and ReadAvailable take their bytes. A half-done ReadExact
 * or WritePartial keeps its position in the object, so the call must be repeated with the same
 * data and count. Failure codes stay in fLastError, while stream reads and writes clear a
 * would-block from it.
 */
#include "network/oldtransport/SockGen.h"

#include "network/oldtransport/CommSecurity.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace oldtransport {

namespace {

// Shared by all sockets of the process and not owned here. While it is null, CreateHandle refuses
// protocols 25 and 26.
Security* gSecurity = nullptr;

constexpr int32_t kNoBufferRetry = 1000000;

// Returns the code it stores, so a caller can save and test it in one expression. It must come
// before any other call that may change errno.
int32_t Record(int32_t& ioSocketError)
{
	ioSocketError = errno;
	return errno;
}

// The two names may stand for different values on some systems, so both are tested.
bool IsWouldBlock(int32_t inError)
{
	return inError == EWOULDBLOCK || inError == EAGAIN;
}

bool SetNonBlocking(int inSocket)
{
	// The present flags are read first so that O_NONBLOCK is added to them instead of replacing
	// them.
	int flags = ::fcntl(inSocket, F_GETFL, 0);
	return flags >= 0 && ::fcntl(inSocket, F_SETFL, flags | O_NONBLOCK) == 0;
}

PlainSocket* NewPlain(int inSocket, int32_t inProtocol, int32_t inFamily, int32_t inType)
{
	return new PlainSocket{ inSocket, inProtocol, inFamily, inType, 0 };
}

// Shuts the sending side, drains what the peer still sends, then closes.
void GracefulClose(PlainSocket* inPlain)
{
	if (!inPlain)
		return;
	// Closing a TCP socket with unread input can reset the connection and lose data still on its
	// way to the peer, hence the drain. On a non-blocking socket an empty queue ends the loop as
	// well, so it does not wait for the peer to finish.
	if (inPlain->fType == SOCK_STREAM) {
		::shutdown(inPlain->fSocket, SHUT_WR);
		char scrap[512];
		while (::recv(inPlain->fSocket, scrap, sizeof scrap, 0) > 0) {
		}
	}
	::close(inPlain->fSocket);
	delete inPlain;
}

SockHandle* CreateHandle(int32_t inFamily, int32_t inType, int32_t inProtocol)
{
	// Type 3 is taken as a stream; Open applies the same mapping when it calls SetOptions.
	if (inType == 3)
		inType = SOCK_STREAM;
	// The kernel does not know 25 and 26 as TLS, so such a request opens a TCP socket (6) and
	// keeps the asked number in fVariant for the later wrap. Without a security object it fails
	// before any socket is made.
	bool tls = (inProtocol == kProtocolTlsRaw || inProtocol == kProtocolTlsSession) && gSecurity;
	if (!tls && (inProtocol == kProtocolTlsRaw || inProtocol == kProtocolTlsSession))
		return nullptr;
	int protocol = tls ? kProtocolTCP : inProtocol;
	int socketNumber = ::socket(inFamily, inType, protocol);
	if (socketNumber < 0)
		return nullptr;
	auto* handle = new SockHandle;
	handle->fPlain = NewPlain(socketNumber, inProtocol, inFamily, inType);
	handle->fTls = tls ? 1 : 0;
	handle->fVariant = tls ? inProtocol : 0;
	return handle;
}

void FreeHandle(SockHandle* inHandle)
{
	if (!inHandle)
		return;
	if (inHandle->fTlsSocket)
		gSecurity ? gSecurity->ReleaseTlsSocket(inHandle->fTlsSocket) : delete inHandle->fTlsSocket;
	// Null here once a TLS object has taken the descriptor over; GracefulClose then does nothing.
	GracefulClose(inHandle->fPlain);
	delete inHandle;
}

} // namespace

void SetCommSecurity(Security* inSecurity)
{
	gSecurity = inSecurity;
}

Security* GetCommSecurity()
{
	return gSecurity;
}

uint32_t CommSeconds()
{
	using namespace std::chrono;
	// The added 1 keeps 0 free, which ConnectStep reads as "no start time yet".
	return uint32_t(duration_cast<seconds>(steady_clock::now().time_since_epoch()).count()) + 1;
}

bool SockStartup()
{
	// TLS writes go through the library's own send: a peer's end must be an error, not the
	// end of the process.
	struct sigaction current {};
	// Only the default action is replaced, so a handler the host program has installed stays in
	// force.
	if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
		std::signal(SIGPIPE, SIG_IGN);
	return true;
}

SockGen* SockGen::Make(int32_t inFamily)
{
	if (inFamily != AF_INET)
		return nullptr;
	return new SockGen;
}

SockGen::~SockGen()
{
	delete[] fBuffer;
	ReleaseHandle();
}

void SockGen::ReleaseHandle()
{
	FreeHandle(fHandle);
	fHandle = nullptr;
}

// The descriptor moves from the plain record to the TLS object when the socket is wrapped, so the
// TLS object is asked first.
int32_t SockGen::GetSocket() const
{
	if (!fHandle)
		return -1;
	return fHandle->fTlsSocket ? fHandle->fTlsSocket->GetSocket() : fHandle->fPlain ? fHandle->fPlain->fSocket
																					: -1;
}

// These bytes have already left the kernel, so polling the descriptor would not report them; a
// caller that relied on Select alone could leave them lying.
bool SockGen::HasInputWaiting() const
{
	return fBuffered > 0 || (fHandle && fHandle->fTlsSocket && fHandle->fTlsSocket->Pending() > 0);
}

// Replaces any handle held before. An existing plain socket is adopted, not copied: releasing the
// handle closes its descriptor and deletes the record, which must therefore come from new.
int32_t SockGen::Open(const SockOpenSpec& inSpec)
{
	ReleaseHandle();
	if (inSpec.fExisting) {
		fHandle = new SockHandle;
		fHandle->fPlain = inSpec.fExisting;
	} else {
		fHandle = CreateHandle(inSpec.fFamily, inSpec.fType, inSpec.fProtocol);
	}
	// The connect clock starts at the first ConnectStep, not here. The limit goes back to 20
	// seconds, so SetConnectTimeout has to be called after Open.
	fConnectStart = 0;
	fConnectTimeout = kSockConnectTimeout;
	if (!fHandle)
		return -10001;
	if (!inSpec.fExisting)
		SetOptions(inSpec.fType == 3 ? SOCK_STREAM : inSpec.fType);
	if (!SetNonBlocking(GetSocket())) {
		Record(fLastError);
		return -10002;
	}
	return 0;
}

// Streams send small writes without delay, and datagram sockets may broadcast. A refused option is
// not reported: the result is -1 only when there is no descriptor.
int32_t SockGen::SetOptions(int32_t inType)
{
	int socketNumber = GetSocket();
	if (socketNumber < 0)
		return -1;
	int on = 1;
	if (inType != SOCK_DGRAM) {
		::setsockopt(socketNumber, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
		int readBack = 0;
		socklen_t length = sizeof readBack;
		::getsockopt(socketNumber, IPPROTO_TCP, TCP_NODELAY, &readBack, &length);
	} else {
		::setsockopt(socketNumber, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
	}
	return 0;
}

int32_t SockGen::Bind(uint16_t inPort)
{
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(inPort);
	address.sin_addr.s_addr = htonl(INADDR_ANY);
	if (::bind(GetSocket(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
		Record(fLastError);
		return -10002;
	}
	return 0;
}

int32_t SockGen::Listen(uint16_t inPort, int32_t inFamily, const char*, const char*, uint32_t inAddress, bool inBind)
{
	fPort = inPort;
	int socketNumber = GetSocket();
	if (socketNumber < 0)
		return -10002;
	// Set before bind, which is where it counts: it lets a restarted listener take its port again
	// while old connections are still winding down.
	int on = 1;
	::setsockopt(socketNumber, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
	// With inBind false the socket listens on the address it already has, for instance from an
	// earlier Bind.
	if (inBind) {
		sockaddr_in address{};
		address.sin_family = sa_family_t(inFamily);
		address.sin_port = htons(inPort);
		address.sin_addr.s_addr = htonl(inAddress);
		if (::bind(socketNumber, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
			Record(fLastError);
			return -10002;
		}
	}
	if (::listen(socketNumber, 5) != 0) {
		Record(fLastError);
		return -10002;
	}
	return 0;
}

uint32_t SockGen::LocalAddress()
{
	sockaddr_in address{};
	socklen_t length = sizeof address;
	if (GetSocket() < 0 || ::getsockname(GetSocket(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
		return 0;
	return address.sin_addr.s_addr;
}

// Takes at most one pending connection. A TLS listener accepts through its plain socket too, and
// only the new descriptor is wrapped.
int32_t SockGen::Accept(SockGen** outSocket, sockaddr_in* outPeer, socklen_t* ioPeerLength, sockaddr_in* outLocal, socklen_t* ioLocalLength, bool inKeepMode)
{
	*outSocket = nullptr;
	if (!fHandle || !fHandle->fPlain)
		return -10001;
	sockaddr_in peer{};
	socklen_t peerLength = sizeof peer;
	int accepted = ::accept(fHandle->fPlain->fSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength);
	if (accepted < 0) {
		int32_t error = Record(fLastError);
		// These codes mean an empty queue, a passing shortage, an interrupted call or a peer that
		// gave up early. The listener still works, so the result is 0 with no socket and the
		// caller simply tries again.
		if (error == 0 || IsWouldBlock(error) || error == ENOBUFS || error == EINTR || error == ECONNABORTED) {
			fLastError = 0;
			return 0;
		}
		return -10001;
	}
	// The connection is taken off the queue and closed, so the peer sees an end instead of waiting
	// in the backlog.
	if (fDrop) {
		::close(accepted);
		return 0;
	}
	// Copies no more than the caller has room for and reports the copied length.
	if (outPeer && ioPeerLength) {
		*ioPeerLength = std::min<socklen_t>(*ioPeerLength, peerLength);
		std::memcpy(outPeer, &peer, *ioPeerLength);
	}
	if (outLocal && ioLocalLength)
		::getsockname(accepted, reinterpret_cast<sockaddr*>(outLocal), ioLocalLength);
	if (!inKeepMode && !SetNonBlocking(accepted)) {
		::close(accepted);
		return 0;
	}
	auto* socket = new SockGen;
	socket->fHandle = new SockHandle;
	socket->fHandle->fPlain = NewPlain(accepted, fHandle->fPlain->fProtocol, fHandle->fPlain->fFamily, fHandle->fPlain->fType);
	if (fHandle->fTls) {
		// The listener's variant: the accepted socket runs the server's handshake as it is read.
		char peerText[INET_ADDRSTRLEN] = "";
		inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
		TlsSocket* tls = gSecurity ? gSecurity->WrapSocket(accepted, fHandle->fVariant, true, peerText) : nullptr;
		// The handle still holds the plain socket, so deleting the new object closes the
		// descriptor as well.
		if (!tls) {
			delete socket;
			return 0;
		}
		// Only the record goes; the descriptor stays open for the TLS object. Clearing fPlain
		// keeps FreeHandle from closing the same descriptor a second time.
		delete socket->fHandle->fPlain;
		socket->fHandle->fPlain = nullptr;
		socket->fHandle->fTlsSocket = tls;
		socket->fHandle->fTls = 1;
		socket->fHandle->fVariant = fHandle->fVariant;
	}
	*outSocket = socket;
	return 0;
}

// Wraps the connected socket in place as the server side. Handshake is not called here;
// DriveHandshake moves it on afterwards.
int32_t SockGen::SecureAccepted()
{
	if (!gSecurity || !fHandle || !fHandle->fPlain || fHandle->fTlsSocket)
		return -1;
	sockaddr_in peer{};
	socklen_t length = sizeof peer;
	::getpeername(fHandle->fPlain->fSocket, reinterpret_cast<sockaddr*>(&peer), &length);
	char peerText[INET_ADDRSTRLEN] = "";
	inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
	TlsSocket* tls = gSecurity->WrapSocket(fHandle->fPlain->fSocket, kProtocolTlsRaw, true, peerText);
	if (!tls)
		return -1;
	delete fHandle->fPlain;
	fHandle->fPlain = nullptr;
	fHandle->fTlsSocket = tls;
	fHandle->fTls = 1;
	fHandle->fVariant = kProtocolTlsRaw;
	// Bytes read ahead in the clear belong to the handshake no longer: none are kept.
	fBuffered = 0;
	return 0;
}

// Returns 0 for a plain socket, a finished handshake and one still under way alike; fReady becomes
// 1 only at the end.
int32_t SockGen::DriveHandshake()
{
	if (!fHandle || !fHandle->fTlsSocket || fHandle->fTlsSocket->IsReady())
		return 0;
	int step = fHandle->fTlsSocket->Handshake();
	if (step < 0) {
		fLastError = fHandle->fTlsSocket->LastError();
		return -1;
	}
	fHandle->fReady = step == 1 ? 1 : 0;
	return 0;
}

// Call it repeatedly with the same address while it returns 1. The first call starts the connect
// and later ones poll for its outcome; a TLS handle is then wrapped and goes on to its handshake.
// Once fPlain is gone, each call goes straight to the handshake.
int32_t SockGen::ConnectStep(const sockaddr_in& inAddress)
{
	if (!fHandle)
		return -1;
	uint32_t now = CommSeconds();
	// The unsigned difference stays right when the counter wraps. With a start at 100 and a limit
	// of 20, second 120 still goes on and second 121 gives up.
	if (fConnectStart == 0)
		fConnectStart = now;
	else if (now - fConnectStart > uint32_t(fConnectTimeout)) {
		ReleaseHandle();
		fAttempts = 0;
		return 2;
	}
	bool connected = false;
	if (fHandle->fPlain) {
		int socketNumber = fHandle->fPlain->fSocket;
		if (++fAttempts == 1) {
			if (::connect(socketNumber, reinterpret_cast<const sockaddr*>(&inAddress), sizeof inAddress) == 0)
				connected = true;
			else {
				int32_t error = Record(fLastError);
				if (error == EISCONN)
					connected = true;
				else if (IsWouldBlock(error) || error == EINPROGRESS || error == EALREADY) {
					// The usual answer of a non-blocking connect, so it is not left behind as an
					// error.
					fLastError = 0;
					return 1;
				} else {
					return -1;
				}
			}
		} else if (Select(1)) {
			// A failed connect also makes the socket writable; SO_ERROR tells success (0) from
			// failure.
			int value = 0;
			socklen_t length = sizeof value;
			if (::getsockopt(socketNumber, SOL_SOCKET, SO_ERROR, &value, &length) != 0 || value != 0) {
				fLastError = value;
				return -1;
			}
			connected = true;
		} else {
			// Looking for an error even when the socket is not writable reports a failure now
			// instead of at the time-out.
			int value = 0;
			socklen_t length = sizeof value;
			if (::getsockopt(socketNumber, SOL_SOCKET, SO_ERROR, &value, &length) != 0 || value != 0) {
				fLastError = value;
				return -1;
			}
			return 1;
		}
	}
	if (connected && fHandle->fTls && !fHandle->fTlsSocket) {
		char peerText[INET_ADDRSTRLEN] = "";
		inet_ntop(AF_INET, &inAddress.sin_addr, peerText, sizeof peerText);
		TlsSocket* tls = gSecurity ? gSecurity->WrapSocket(fHandle->fPlain->fSocket, fHandle->fVariant, false, peerText) : nullptr;
		if (!tls)
			return -1;
		delete fHandle->fPlain;
		fHandle->fPlain = nullptr;
		fHandle->fTlsSocket = tls;
	}
	if (fHandle->fTlsSocket) {
		// The connected notice: the handshake runs to its end within the same time-out.
		int step = fHandle->fTlsSocket->Handshake();
		if (step < 0) {
			fLastError = fHandle->fTlsSocket->LastError();
			return -1;
		}
		if (step == 0)
			return 1;
		fHandle->fReady = 1;
	}
	// The next connect on this object must begin with a real connect call again.
	fAttempts = 0;
	return 0;
}

int32_t SockGen::Select(int32_t inKind)
{
	if (!fHandle)
		return 0;
	if (fHandle->fTlsSocket)
		return fHandle->fTlsSocket->Wait(inKind);
	pollfd entry{ GetSocket(), short(inKind == 0 ? POLLIN : inKind == 1 ? POLLOUT
																		: POLLERR),
		0 };
	// A hang-up counts as readable, so that the reader is called and learns of the end from recv.
	return ::poll(&entry, 1, 0) > 0 && (entry.revents & (inKind == 1 ? POLLOUT : inKind == 0 ? POLLIN | POLLHUP
																							 : POLLERR))
		? 1
		: 0;
}

int32_t SockGen::Receive(void* outData, int32_t inSize)
{
	if (!fHandle)
		return -1;
	if (fHandle->fTlsSocket) {
		int result = fHandle->fTlsSocket->Read(outData, inSize);
		if (result < 0)
			fLastError = fHandle->fTlsSocket->LastError();
		return result;
	}
	if (fHandle->fTls) {
		// Not yet connected.
		fLastError = EWOULDBLOCK;
		return -1;
	}
	ssize_t result = ::recv(fHandle->fPlain->fSocket, outData, size_t(inSize), 0);
	if (result < 0)
		Record(fLastError);
	return int32_t(result);
}

int32_t SockGen::Send(const void* inData, int32_t inSize)
{
	if (!fHandle)
		return -1;
	if (fHandle->fTlsSocket) {
		int result = fHandle->fTlsSocket->Write(inData, inSize);
		if (result < 0)
			fLastError = fHandle->fTlsSocket->LastError();
		return result;
	}
	// A TLS socket that is not wrapped yet must not send in the clear. Posing as would-block makes
	// WritePartial return 1, and the caller tries again.
	if (fHandle->fTls) {
		fLastError = EWOULDBLOCK;
		return -1;
	}
	ssize_t result = ::send(fHandle->fPlain->fSocket, inData, size_t(inSize), MSG_NOSIGNAL);
	// A large block can fail for want of kernel buffers, so its first 1000000 bytes are tried
	// once. Of 3000000 bytes at most 1000000 then go out, and WritePartial continues from the
	// count returned.
	if (result < 0 && Record(fLastError) == ENOBUFS && inSize > kNoBufferRetry)
		result = ::send(fHandle->fPlain->fSocket, inData, size_t(kNoBufferRetry), MSG_NOSIGNAL);
	if (result < 0)
		Record(fLastError);
	return int32_t(result);
}

// Returns 0 when bytes arrived, 1 when none are there yet and -1 at the end or on failure;
// fLastError is 0 for an orderly end. Its callers come here with the buffer empty. With a full
// one, the request for 0 bytes would look like a close.
int32_t SockGen::FillBuffer()
{
	if (!fBuffer)
		fBuffer = new uint8_t[kSockReceiveBufferSize];
	int32_t received = Receive(fBuffer + fBuffered, kSockReceiveBufferSize - fBuffered);
	if (received > 0) {
		fBuffered += received;
		return 0;
	}
	if (received < 0 && IsWouldBlock(fLastError)) {
		fLastError = 0;
		if (fTracking)
			fWouldBlock = true;
		return 1;
	}
	if (received == 0)
		fLastError = 0;
	return -1;
}

// inCount must not exceed fBuffered. The rest moves to the front, so unread bytes always begin at
// fBuffer[0].
void SockGen::Take(void* outData, int32_t inCount)
{
	std::memcpy(outData, fBuffer, size_t(inCount));
	std::memmove(fBuffer, fBuffer + inCount, size_t(fBuffered - inCount));
	fBuffered -= inCount;
}

int32_t SockGen::ReadExact(void* outData, int32_t inCount)
{
	auto* destination = static_cast<uint8_t*>(outData);
	// The first pass uses what is buffered, the second what one receive brings. For 10 bytes with
	// 4 buffered and 3 arriving, it delivers 4, then 3, and returns 1 with fReadPosition at 7; the
	// next call needs only 3 more.
	for (int pass = 0; pass < 2; ++pass) {
		if (fBuffered > 0) {
			int32_t count = std::min(fBuffered, inCount - fReadPosition);
			Take(destination + fReadPosition, count);
			fReadPosition += count;
			if (fReadPosition == inCount) {
				fReadPosition = 0;
				return 0;
			}
			if (pass == 1)
				return 1;
		}
		if (inCount == 0)
			return 0;
		int32_t filled = FillBuffer();
		if (filled == 1)
			return 1;
		if (filled < 0) {
			fReadPosition = 0;
			return -1;
		}
	}
	return 1;
}

// With "ab\r\ncd" buffered it hands out 4 bytes and keeps 2. Without a CR LF it hands out all it
// has, up to inMaximum, so a long line comes in pieces and the caller must look for the ending
// itself, even across two pieces.
int32_t SockGen::ReadLine(void* outData, int32_t inMaximum, int32_t* outCount)
{
	*outCount = 0;
	if (fBuffered == 0) {
		int32_t filled = FillBuffer();
		if (filled != 0)
			return filled;
	}
	int32_t count = fBuffered;
	for (int32_t i = 0; i + 1 < fBuffered; ++i)
		if (fBuffer[i] == '\r' && fBuffer[i + 1] == '\n') {
			count = i + 2;
			break;
		}
	count = std::min(count, inMaximum);
	Take(outData, count);
	*outCount = count;
	return 0;
}

// Unlike ReadLine, it returns 0 with a count of 0 when nothing has arrived yet; the end of the
// stream is -1.
int32_t SockGen::ReadAvailable(void* outData, int32_t inMaximum, int32_t* outCount)
{
	*outCount = 0;
	if (fBuffered == 0) {
		int32_t filled = FillBuffer();
		if (filled == 1)
			return 0;
		if (filled < 0)
			return -1;
	}
	int32_t count = std::min(fBuffered, inMaximum);
	Take(outData, count);
	*outCount = count;
	return 0;
}

int32_t SockGen::WritePartial(const void* inData, int32_t inCount)
{
	// Also finishes an empty write without calling Send.
	if (fSendProgress >= inCount) {
		fSendProgress = 0;
		return 0;
	}
	int32_t sent = Send(static_cast<const uint8_t*>(inData) + fSendProgress, inCount - fSendProgress);
	if (sent < 0) {
		if (IsWouldBlock(fLastError)) {
			fLastError = 0;
			if (fTracking)
				fWouldBlock = true;
			return 1;
		}
		fSendProgress = 0;
		return -1;
	}
	// A short send returns 1 instead of looping, so each call makes one Send at most.
	fSendProgress += sent;
	if (fSendProgress == inCount) {
		fSendProgress = 0;
		return 0;
	}
	return 1;
}

bool SockGen::EndedUnclosed() const
{
	return fHandle && fHandle->fTlsSocket && fHandle->fTlsSocket->EndedUnclosed();
}

int32_t SockGen::ReceiveDatagram(void* outData, int32_t inSize, sockaddr_in* outFrom, socklen_t* ioFromLength)
{
	if (!fHandle || !fHandle->fPlain)
		return 0;
	ssize_t result = ::recvfrom(fHandle->fPlain->fSocket, outData, size_t(inSize), 0, reinterpret_cast<sockaddr*>(outFrom), ioFromLength);
	if (result >= 0)
		return int32_t(result);
	// Here the code stays in fLastError even for would-block, unlike in the stream calls.
	return IsWouldBlock(Record(fLastError)) ? 1 : -1;
}

int32_t SockGen::SendDatagram(const void* inData, int32_t inLength, const sockaddr_in* inTo, socklen_t inToLength)
{
	// In drop mode the datagram is discarded and 0 is returned.
	if (fDrop || !fHandle || !fHandle->fPlain)
		return 0;
	ssize_t result = ::sendto(fHandle->fPlain->fSocket, inData, size_t(inLength), 0, reinterpret_cast<const sockaddr*>(inTo), inToLength);
	if (result >= 0)
		return int32_t(result);
	return IsWouldBlock(Record(fLastError)) ? 1 : -1;
}

} // namespace oldtransport
