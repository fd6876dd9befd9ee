/*
 * Carries a TCP connection, plain or TLS, on an Asio context of its own. RunTimed starts one
 * operation and runs the context on the calling thread until it ends or times out; OnStream picks
 * the TLS stream once a promotion has made one, else the socket. Impl holds the connection and is
 * swapped whole when a postponed one resumes, while Idle holds the use count and flags under a
 * mutex. Use resumes and counts a caller in, Unuse counts it out, and PostponeIfIdle drops an
 * unused socket after its deadline. Further functions load, hash and create certificates.
 */
#include "platform/wire/net/VTCPEndPoint.h"

#include "platform/base/VTask.h"
#include "platform/wire/SslFramework.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VNetAddress.h"
#include "platform/wire/net/VTCPSessionManager.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ulmo {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// TLS 1.2 at least, whatever the process-wide minimum says below it.
void SetSecureMinimum(SSL_CTX* inContext)
{
	// Protocol numbers grow with the version, so a setting of TLS 1.0 is raised to 1.2 and one of
	// 1.3 stays.
	int minimum = std::max(SslFramework::GetSettings().GetMinProtocolVersion(), int(TLS1_2_VERSION));
	SSL_CTX_set_min_proto_version(inContext, minimum);
}

std::string HexOf(const unsigned char* inBytes, unsigned inLength)
{
	static const char kDigits[] = "0123456789abcdef";
	std::string text;
	for (unsigned i = 0; i < inLength; ++i) {
		// High half first: the byte 0xA5 becomes "a5".
		text += kDigits[inBytes[i] >> 4];
		text += kDigits[inBytes[i] & 15];
	}
	return text;
}

std::string CertificateSHA256(X509* inCertificate)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned length = 0;
	// A null certificate gives an empty digest, so callers may pass on a failed read or an absent
	// peer certificate.
	if (!inCertificate || X509_digest(inCertificate, EVP_sha256(), digest, &length) != 1)
		return {};
	return HexOf(digest, length);
}

// "AB:cd:..." as "abcd...".
std::string NormalizedPin(const std::string& inPin)
{
	// The result takes the form HexOf writes, lower case without separators, so the two can be
	// compared directly.
	std::string pin;
	for (char c : inPin)
		if (c != ':' && c != ' ')
			pin += char(std::tolower(static_cast<unsigned char>(c)));
	return pin;
}

VError ErrorOf(const error_code& inError, bool inTimedOut)
{
	// Tested first, because a timed-out operation was cancelled and carries operation_aborted,
	// which would read as a broken connection below.
	if (inTimedOut)
		return VE_SRVR_TIMED_OUT;
	if (!inError)
		return VE_OK;
	// stream_truncated is a TLS peer that ended the TCP connection without its closing message.
	if (inError == asio::error::eof || inError == asio::error::connection_reset || inError == asio::error::broken_pipe
		|| inError == asio::error::operation_aborted || inError == asio::error::bad_descriptor || inError == asio::error::not_connected
		|| inError == asio::error::shut_down || inError == asio::ssl::error::stream_truncated)
		return VE_SRVR_CONNECTION_BROKEN;
	return VE_SRVR_SOCKET_ERROR;
}

} // namespace

struct VTLSServerIdentity::Impl {
	asio::ssl::context fContext{ asio::ssl::context::tls_server };
};

VTLSServerIdentity::VTLSServerIdentity()
	: fImpl(std::make_unique<Impl>())
{}

VTLSServerIdentity::~VTLSServerIdentity() = default;

void* VTLSServerIdentity::GetNativeContext() const
{
	return fImpl->fContext.native_handle();
}

VError VTLSServerIdentity::Load(const std::string& inCertificateFile, const std::string& inKeyFile, VRefPtr<VTLSServerIdentity>& outIdentity)
{
	// Cleared first and set after the last check, so a failed load leaves the caller with null.
	outIdentity = nullptr;
	VRefPtr<VTLSServerIdentity> identity(new VTLSServerIdentity, false);
	SSL_CTX* context = identity->fImpl->fContext.native_handle();
	SetSecureMinimum(context);
	// The chain file holds the server's certificate first, then its intermediates. The last call
	// proves that the key belongs to that certificate.
	if (SSL_CTX_use_certificate_chain_file(context, inCertificateFile.c_str()) != 1
		|| SSL_CTX_use_PrivateKey_file(context, inKeyFile.c_str(), SSL_FILETYPE_PEM) != 1
		|| SSL_CTX_check_private_key(context) != 1)
		return VE_SRVR_CERTIFICATE_FAILED;
	outIdentity = identity;
	return VE_OK;
}

VError VTLSServerIdentity::LoadFromText(const std::string& inCertificate, const std::string& inKey, VRefPtr<VTLSServerIdentity>& outIdentity)
{
	outIdentity = nullptr;
	VRefPtr<VTLSServerIdentity> identity(new VTLSServerIdentity, false);
	asio::ssl::context& context = identity->fImpl->fContext;
	SetSecureMinimum(context.native_handle());
	error_code error;
	context.use_certificate_chain(asio::buffer(inCertificate), error);
	// The key is read just when the chain was accepted; error then tells of either step.
	if (!error)
		context.use_private_key(asio::buffer(inKey), asio::ssl::context::pem, error);
	if (error || SSL_CTX_check_private_key(context.native_handle()) != 1)
		return VE_SRVR_CERTIFICATE_FAILED;
	outIdentity = identity;
	return VE_OK;
}

// The connection itself. The order of the members matters: fStream refers to fSocket, and fSocket
// to fContext, so destruction in reverse order removes each user before what it uses.
struct VTCPEndPoint::Impl {
	asio::io_context fContext;
	tcp::socket fSocket{ fContext };
	std::unique_ptr<asio::ssl::context> fClientContext;
	std::unique_ptr<asio::ssl::stream<tcp::socket&>> fStream;
	// Set by Abort, possibly from another thread, and read by RunTimed before and after each
	// operation.
	std::atomic<bool> fClosed{ false };
	// Peer and ports are noted once while connected, so they can still be asked for after the
	// socket is gone.
	std::string fPeerIP;
	uint16_t fPeerPort = 0;
	uint16_t fLocalPort = 0;

	void NotePeer()
	{
		error_code error;
		tcp::endpoint remote = fSocket.remote_endpoint(error);
		if (!error) {
			// Stored in canonical form, as the certificate check may use it in place of a host
			// name.
			fPeerIP = VNetAddress(remote.address().to_string(), -1).GetIP();
			fPeerPort = remote.port();
		}
		tcp::endpoint local = fSocket.local_endpoint(error);
		if (!error)
			fLocalPort = local.port();
	}

	// Starts one asynchronous operation and runs it to its end or the time-out; a timed-out
	// operation is cancelled and its handler run before this returns.
	template <class Start>
	VError RunTimed(sLONG inTimeoutMs, Start&& inStart, size_t* outCount = nullptr)
	{
		if (fClosed.load())
			return VE_SRVR_CONNECTION_BROKEN;
		bool done = false;
		error_code result;
		size_t count = 0;
		// A context that has run out of work stays stopped; without the restart the next run would
		// return at once.
		fContext.restart();
		// The handler writes to locals of this call by reference, so it must have run before
		// RunTimed returns.
		inStart([&](const error_code& inError, size_t inCount) {
			done = true;
			result = inError;
			count = inCount;
		});
		// A time-out of 0 or less waits without limit.
		if (inTimeoutMs > 0)
			fContext.run_for(std::chrono::milliseconds(inTimeoutMs));
		else
			fContext.run();
		bool timedOut = false;
		// Still not done means that the time ran out. The cancel completes the operation with
		// operation_aborted, and the second run delivers that to the handler.
		if (!done) {
			timedOut = true;
			error_code ignored;
			fSocket.cancel(ignored);
			fContext.restart();
			fContext.run();
		}
		// Set on failure too: it tells how much was transferred before the error.
		if (outCount)
			*outCount = count;
		// An abort during the operation can look like an ordinary end of stream; the flag gives
		// one answer for it.
		if (fClosed.load())
			return VE_SRVR_CONNECTION_BROKEN;
		return ErrorOf(result, timedOut);
	}

	// inWork is compiled for both stream types, so it takes its argument as auto&.
	template <class Work>
	VError OnStream(Work&& inWork)
	{
		if (fStream)
			return inWork(*fStream);
		return inWork(fSocket);
	}
};

// The idle postponement's state. The use count and the flags change under the mutex; the
// socket is swapped under it too, so that an abort from another thread meets one socket.
struct VTCPEndPoint::Idle {
	mutable std::mutex fMutex;
	std::condition_variable fChanged;
	IPostponeDelegate* fDelegate = nullptr;
	// Set with the delegate, never cleared: an end point without one (a server's) skips the
	// accounting.
	std::atomic<bool> fAccounted{ false };
	// Milliseconds; 0 turns postponement off.
	sLONG fTimeoutMs = 0;
	// Uses in progress; above 0 the end point is not postponed.
	int fUses = 0;
	// On the GetIdleClock scale, renewed when a use begins and when it ends.
	uint64_t fLastUse = 0;
	// The socket has been given up and the next restoring Use has to resume it.
	bool fPostponed = false;
	// A postpone or a resume runs outside the lock: uses wait for it.
	bool fBusy = false;
	// The task running the postpone or resume. Its own Use and Unuse calls pass through; otherwise
	// it would wait for itself.
	VTask* fBusyTask = nullptr;
	// Set by Abort and not cleared again, so an aborted end point is neither postponed nor
	// resumed.
	bool fAborted = false;
	// Tells Abort and SetIdleTimeout whether there is a watch to remove.
	bool fWatched = false;
};

uint64_t VTCPEndPoint::GetIdleClock()
{
	// The steady clock keeps deadlines unmoved when the system time is set.
	return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

VTCPEndPoint::VTCPEndPoint()
	: fImpl(std::make_unique<Impl>())
	, fIdle(std::make_unique<Idle>())
{
	fIdle->fLastUse = GetIdleClock();
}

VTCPEndPoint::~VTCPEndPoint()
{
	Close();
}

void VTCPEndPoint::SetPostponeDelegate(IPostponeDelegate* inDelegate)
{
	// Decided under the lock but acted on after it: SetWatched and GetIdleDeadline take the same
	// mutex, which is not recursive.
	bool watch = false;
	{
		std::lock_guard<std::mutex> lock(fIdle->fMutex);
		fIdle->fDelegate = inDelegate;
		if (inDelegate)
			fIdle->fAccounted.store(true);
		watch = inDelegate && fIdle->fTimeoutMs > 0 && !fIdle->fAborted;
	}
	if (watch)
		VTCPSessionManager::Get().WatchIdle(*this);
	else
		VTCPSessionManager::Get().UnwatchIdle(*this);
}

void VTCPEndPoint::SetIdleTimeout(sLONG inMilliseconds)
{
	bool watch = false;
	{
		std::lock_guard<std::mutex> lock(fIdle->fMutex);
		fIdle->fTimeoutMs = inMilliseconds > 0 ? inMilliseconds : 0;
		watch = fIdle->fDelegate && fIdle->fTimeoutMs > 0 && !fIdle->fAborted;
		// Neither watched nor to be watched: the session manager need not be called.
		if (!watch && !fIdle->fWatched)
			return;
	}
	if (watch)
		VTCPSessionManager::Get().WatchIdle(*this);
	else
		VTCPSessionManager::Get().UnwatchIdle(*this);
}

sLONG VTCPEndPoint::GetIdleTimeout() const
{
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	return fIdle->fTimeoutMs;
}

bool VTCPEndPoint::IsPostponed() const
{
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	return fIdle->fPostponed;
}

// Waits for a running postpone or resume, resumes the connection if asked to, then counts the
// caller in. Each VE_OK is to be matched by one Unuse; an error has counted nothing.
VError VTCPEndPoint::Use(bool inRestore)
{
	if (!fIdle->fAccounted.load(std::memory_order_acquire))
		return VE_OK;
	std::unique_lock<std::mutex> lock(fIdle->fMutex);
	// The delegate's own traffic during its postpone or resume is no use.
	if (fIdle->fBusy && fIdle->fBusyTask == VTask::GetCurrent())
		return VE_OK;
	// A cooperative task yields meanwhile: the one that resumes may share its thread.
	while (fIdle->fBusy) {
		if (VTask::GetCurrent()->IsCooperative()) {
			lock.unlock();
			VTask::YieldNow();
			lock.lock();
		} else {
			fIdle->fChanged.wait(lock);
		}
	}
	// Without inRestore a postponed end point is counted as used but stays without a socket.
	if (inRestore && fIdle->fPostponed) {
		if (fIdle->fAborted || !fIdle->fDelegate)
			return VE_SRVR_CONNECTION_BROKEN;
		// Copied under the lock and called outside it. fBusy keeps other uses waiting meanwhile,
		// and keeps PostponeIfIdle out.
		IPostponeDelegate* delegate = fIdle->fDelegate;
		fIdle->fBusy = true;
		fIdle->fBusyTask = VTask::GetCurrent();
		lock.unlock();
		VError error = VE_OK;
		VRefPtr<VTCPEndPoint> resumed = delegate->Resume(*this, error);
		if (resumed && error == VE_OK)
			TakeSocketOf(*resumed);
		lock.lock();
		fIdle->fBusy = false;
		// The woken threads cannot look before the lock is released, and by then fPostponed is up
		// to date.
		fIdle->fChanged.notify_all();
		// fPostponed stays set after a failure, so the next use tries to resume again.
		if (!resumed || error != VE_OK)
			return error != VE_OK ? error : VE_SRVR_CONNECT_FAILED;
		fIdle->fPostponed = false;
		// An abort while it resumed ends the new socket too.
		if (fIdle->fAborted) {
			// Abort takes the same mutex, so it has to be released first.
			lock.unlock();
			Abort();
			return VE_SRVR_CONNECTION_BROKEN;
		}
	}
	++fIdle->fUses;
	fIdle->fLastUse = GetIdleClock();
	return VE_OK;
}

void VTCPEndPoint::Unuse()
{
	// A use moves the deadline later only: the watch reads it again when it wakes.
	if (!fIdle->fAccounted.load(std::memory_order_acquire))
		return;
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	// Mirrors the early return in Use: this call was not counted there, so it must not be taken
	// off here.
	if (fIdle->fBusy && fIdle->fBusyTask == VTask::GetCurrent())
		return;
	if (fIdle->fUses > 0)
		--fIdle->fUses;
	// The idle time runs from the end of the last use, not from its start.
	fIdle->fLastUse = GetIdleClock();
}

// Returns 0 when there is nothing to wait for. With a last use at 5000 and a time-out of 600000
// the deadline is 605000.
uint64_t VTCPEndPoint::GetIdleDeadline() const
{
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	if (!fIdle->fDelegate || fIdle->fTimeoutMs <= 0 || fIdle->fPostponed || fIdle->fAborted || fIdle->fUses > 0)
		return 0;
	return fIdle->fLastUse + uint64_t(fIdle->fTimeoutMs);
}

bool VTCPEndPoint::PostponeIfIdle(uint64_t inNowMs)
{
	IPostponeDelegate* delegate = nullptr;
	{
		std::unique_lock<std::mutex> lock(fIdle->fMutex);
		// All conditions are tested again under the lock, since a use may have begun after the
		// caller read the deadline.
		if (fIdle->fBusy || !fIdle->fDelegate || fIdle->fTimeoutMs <= 0 || fIdle->fPostponed || fIdle->fAborted || fIdle->fUses > 0)
			return false;
		if (inNowMs < fIdle->fLastUse + uint64_t(fIdle->fTimeoutMs))
			return false;
		delegate = fIdle->fDelegate;
		fIdle->fBusy = true;
		fIdle->fBusyTask = VTask::GetCurrent();
	}
	// The delegate may send traffic of its own through Use, which locks, so the mutex is not held
	// here. While fBusy is set IsClosed reports just an abort, and an abort during the postpone
	// makes it fail.
	const bool postponed = delegate->Postpone(*this) == VE_OK && !IsClosed();
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	if (postponed) {
		// The socket goes; the end point waits for its next use.
		error_code ignored;
		// A read or write that comes without a restoring Use now fails as a broken connection.
		// Resuming replaces the whole Impl and this flag with it.
		fImpl->fClosed.store(true);
		if (fImpl->fSocket.is_open())
			::shutdown(fImpl->fSocket.native_handle(), SHUT_RDWR);
		// The stream refers to the socket, so it goes first.
		fImpl->fStream.reset();
		fImpl->fSocket.close(ignored);
		fIdle->fPostponed = true;
	}
	fIdle->fBusy = false;
	fIdle->fChanged.notify_all();
	return postponed;
}

void VTCPEndPoint::SetWatched(bool inWatched)
{
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	fIdle->fWatched = inWatched;
}

// Swaps the whole Impl, so socket, TLS state, peer and closed flag move together with the context
// they run on. The other end point is left with the old one and closes it.
void VTCPEndPoint::TakeSocketOf(VTCPEndPoint& ioOther)
{
	{
		std::lock_guard<std::mutex> lock(fIdle->fMutex);
		std::swap(fImpl, ioOther.fImpl);
	}
	ioOther.Close();
}

VError VTCPEndPoint::Connect(const std::string& inIP, uint16_t inPort, sLONG inTimeoutMs, VRefPtr<VTCPEndPoint>& outEndPoint)
{
	outEndPoint = nullptr;
	error_code error;
	// A text that is no numeric address gives an empty GetIP, which make_address refuses; names
	// are resolved in CreateClientConnection.
	asio::ip::address address = asio::ip::make_address(VNetAddress(inIP, -1).GetIP(), error);
	if (error)
		return VE_SRVR_INVALID_PARAMETER;
	VRefPtr<VTCPEndPoint> endPoint(new VTCPEndPoint, false);
	Impl& impl = *endPoint->fImpl;
	// A connect reports no byte count, so the inner handler passes 0 to the one RunTimed supplies.
	VError result = impl.RunTimed(inTimeoutMs, [&](auto inHandler) {
		impl.fSocket.async_connect(tcp::endpoint(address, inPort), [inHandler](const error_code& inError) { inHandler(inError, 0); });
	});
	// A time-out keeps its own code; other failures at this stage mean that no connection was
	// made.
	if (result == VE_SRVR_SOCKET_ERROR || result == VE_SRVR_CONNECTION_BROKEN)
		result = VE_SRVR_CONNECT_FAILED;
	if (result != VE_OK)
		return result;
	// Small messages are sent at once instead of being gathered. A failure to set these options is
	// ignored.
	impl.fSocket.set_option(tcp::no_delay(true), error);
	impl.fSocket.set_option(asio::socket_base::keep_alive(true), error);
	impl.NotePeer();
	outEndPoint = endPoint;
	return VE_OK;
}

// Takes over the descriptor: from here on the end point closes it, or this function does when it
// returns null.
VRefPtr<VTCPEndPoint> VTCPEndPoint::AdoptSocket(int inSocket)
{
	VRefPtr<VTCPEndPoint> endPoint(new VTCPEndPoint, false);
	sockaddr_storage local{};
	socklen_t length = sizeof local;
	// Asio has to be told the protocol of a socket it did not open, so the family is read from the
	// socket.
	getsockname(inSocket, reinterpret_cast<sockaddr*>(&local), &length);
	error_code error;
	endPoint->fImpl->fSocket.assign(local.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), inSocket, error);
	if (error) {
		::close(inSocket);
		return nullptr;
	}
	endPoint->fImpl->fSocket.set_option(tcp::no_delay(true), error);
	endPoint->fImpl->NotePeer();
	return endPoint;
}

// Fills the whole buffer or fails; how much had arrived before a failure is not reported.
VError VTCPEndPoint::ReadExactly(void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	if (inLength == 0)
		return VE_OK;
	Impl& impl = *fImpl;
	return impl.OnStream([&](auto& ioStream) {
		return impl.RunTimed(inTimeoutMs, [&](auto inHandler) { asio::async_read(ioStream, asio::buffer(outBuffer, inLength), inHandler); });
	});
}

// Returns with the first bytes to arrive, from 1 up to the wanted length. ioLength is the buffer's
// size going in and the bytes read coming out, 0 if none came.
VError VTCPEndPoint::ReadWithTimeout(void* outBuffer, size_t* ioLength, sLONG inTimeoutMs)
{
	size_t wanted = *ioLength;
	*ioLength = 0;
	if (wanted == 0)
		return VE_OK;
	Impl& impl = *fImpl;
	return impl.OnStream([&](auto& ioStream) {
		return impl.RunTimed(inTimeoutMs, [&](auto inHandler) { ioStream.async_read_some(asio::buffer(outBuffer, wanted), inHandler); }, ioLength);
	});
}

size_t VTCPEndPoint::PeekAvailable(void* outBuffer, size_t inLength)
{
	if (!HasUnreadData())
		return 0;
	// The bytes are taken by an ordinary read, so a later read does not see them again. The
	// time-out must not be 0, which RunTimed takes as no limit.
	size_t count = inLength;
	// A TLS record may have come only in part: the rest is not waited for long.
	if (ReadWithTimeout(outBuffer, &count, 1) != VE_OK)
		return 0;
	return count;
}

VError VTCPEndPoint::WriteExactly(const void* inBuffer, size_t inLength, sLONG inTimeoutMs)
{
	// Nothing is sent for an empty write, but a closed connection is still reported.
	if (inLength == 0)
		return fImpl->fClosed.load() ? VE_SRVR_CONNECTION_BROKEN : VE_OK;
	Impl& impl = *fImpl;
	return impl.OnStream([&](auto& ioStream) {
		return impl.RunTimed(inTimeoutMs, [&](auto inHandler) { asio::async_write(ioStream, asio::buffer(inBuffer, inLength), inHandler); });
	});
}

bool VTCPEndPoint::CanWriteWithoutWaiting(size_t inLength)
{
	Impl& impl = *fImpl;
	if (impl.fClosed.load() || !impl.fSocket.is_open())
		return false;
	// A TLS record carries at most 16 KB of data and adds its header, padding and tag.
	constexpr size_t kRecordData = 16384;
	constexpr size_t kRecordOverhead = 64;
	// Over TLS 20000 bytes need 20000 / 16384 + 1 = 2 records, so 20128 bytes are counted.
	size_t needed = impl.fStream ? inLength + (inLength / kRecordData + 1) * kRecordOverhead : inLength;
	int fd = impl.fSocket.native_handle();
	// Bytes in the send queue, counted against half the buffer: with 80000 reported and 10000
	// queued, up to 30000 more fit. If either query fails the answer is false.
	int queued = 0;
	int buffer = 0;
	socklen_t length = sizeof buffer;
	if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, &length) != 0 || queued < 0 || buffer <= 0)
		return false;
	// The kernel counts its own overhead against the buffer (the size it reports is twice the
	// one asked for): half of it is what data may take.
	return size_t(queued) + needed <= size_t(buffer) / 2;
}

VError VTCPEndPoint::PromoteToSecure(const VTLSTrust& inTrust, sLONG inTimeoutMs)
{
	Impl& impl = *fImpl;
	// A connection is promoted once; a second stream over the same socket would mix two TLS
	// sessions.
	if (impl.fStream)
		return VE_SRVR_INVALID_PARAMETER;
	impl.fClientContext = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
	SSL_CTX* context = impl.fClientContext->native_handle();
	SetSecureMinimum(context);
	// The pin decides how the peer is checked: with one, its certificate's digest alone counts;
	// without one, the chain and the name do.
	std::string pin = NormalizedPin(inTrust.fPinSHA256);
	if (pin.empty()) {
		// The chain against the CA file (or the system's) and the name against the certificate.
		SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
		int loaded = inTrust.fCAFile.empty() ? SSL_CTX_set_default_verify_paths(context) : SSL_CTX_load_verify_locations(context, inTrust.fCAFile.c_str(), nullptr);
		if (loaded != 1)
			return VE_SRVR_PEER_NOT_TRUSTED;
	} else {
		// The pin is checked after the handshake, before anything is sent.
		SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
	}
	// The stream holds a reference to the socket, which stays in Impl, so closing, polling and
	// time-outs work as for a plain connection.
	impl.fStream = std::make_unique<asio::ssl::stream<tcp::socket&>>(impl.fSocket, *impl.fClientContext);
	SSL* ssl = impl.fStream->native_handle();
	if (pin.empty()) {
		// Without a host name the certificate has to name the address connected to.
		std::string host = inTrust.fHostName.empty() ? impl.fPeerIP : inTrust.fHostName;
		X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl);
		// An address is matched against the certificate's IP entries, a name against its DNS
		// names. The name is also sent to the server in the handshake, where the protocol allows
		// no addresses.
		VNetAddress numeric(host, -1);
		if (numeric.IsValid())
			X509_VERIFY_PARAM_set1_ip_asc(parameters, numeric.GetIP().c_str());
		else {
			X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size());
			SSL_set_tlsext_host_name(ssl, host.c_str());
		}
	}
	VError result = impl.RunTimed(inTimeoutMs, [&](auto inHandler) {
		impl.fStream->async_handshake(asio::ssl::stream_base::client, [inHandler](const error_code& inError) { inHandler(inError, 0); });
	});
	// With a pin the handshake accepts whatever certificate is shown, so this comparison is the
	// peer's whole check and must stay ahead of any traffic.
	if (result == VE_OK && !pin.empty() && GetPeerCertificateSHA256() != pin)
		result = VE_SRVR_PEER_NOT_TRUSTED;
	// OpenSSL's verify result separates a refused certificate from other handshake failures.
	if (result == VE_SRVR_SOCKET_ERROR)
		result = SSL_get_verify_result(ssl) != X509_V_OK ? VE_SRVR_PEER_NOT_TRUSTED : VE_SRVR_TLS_HANDSHAKE_FAILED;
	// After a failed handshake the byte stream is at an unknown point and cannot go on as plain
	// traffic.
	if (result != VE_OK)
		Close();
	return result;
}

VError VTCPEndPoint::PromoteToSecureWithIdentity(const VTLSServerIdentity& inIdentity, sLONG inTimeoutMs)
{
	Impl& impl = *fImpl;
	if (impl.fStream)
		return VE_SRVR_INVALID_PARAMETER;
	// The stream takes the identity's context by its native handle: a context shared by
	// every connection of the server.
	impl.fClientContext = std::make_unique<asio::ssl::context>(static_cast<SSL_CTX*>(inIdentity.GetNativeContext()));
	// Asio's context frees the native handle when destroyed. The extra reference makes up for that
	// and keeps the identity's context alive for other connections.
	SSL_CTX_up_ref(static_cast<SSL_CTX*>(inIdentity.GetNativeContext()));
	impl.fStream = std::make_unique<asio::ssl::stream<tcp::socket&>>(impl.fSocket, *impl.fClientContext);
	VError result = impl.RunTimed(inTimeoutMs, [&](auto inHandler) {
		impl.fStream->async_handshake(asio::ssl::stream_base::server, [inHandler](const error_code& inError) { inHandler(inError, 0); });
	});
	if (result == VE_SRVR_SOCKET_ERROR)
		result = VE_SRVR_TLS_HANDSHAKE_FAILED;
	if (result != VE_OK)
		Close();
	return result;
}

bool VTCPEndPoint::IsSecure() const
{
	return fImpl->fStream != nullptr;
}

std::string VTCPEndPoint::GetTLSVersion() const
{
	return fImpl->fStream ? SSL_get_version(fImpl->fStream->native_handle()) : std::string();
}

std::string VTCPEndPoint::GetPeerCertificateSHA256() const
{
	if (!fImpl->fStream)
		return {};
	// This call returns a reference of its own, hence the free below; X509_free accepts the null
	// of a peer without a certificate.
	X509* certificate = SSL_get1_peer_certificate(fImpl->fStream->native_handle());
	std::string digest = CertificateSHA256(certificate);
	X509_free(certificate);
	return digest;
}

bool VTCPEndPoint::HasUnreadData()
{
	Impl& impl = *fImpl;
	if (impl.fClosed.load())
		return false;
	// Decrypted bytes waiting inside OpenSSL have left the socket, so its count does not show
	// them.
	if (impl.fStream && SSL_pending(impl.fStream->native_handle()) > 0)
		return true;
	error_code error;
	// Under TLS these are encrypted bytes, perhaps just part of a record, so a read may still have
	// to wait.
	return impl.fSocket.available(error) > 0 && !error;
}

bool VTCPEndPoint::WaitReadable(sLONG inTimeoutMs)
{
	Impl& impl = *fImpl;
	// A closed connection counts as readable, so that the caller goes on to read and gets the
	// error there.
	if (impl.fClosed.load() || !impl.fSocket.is_open() || HasUnreadData())
		return true;
	pollfd entry{ impl.fSocket.native_handle(), POLLIN, 0 };
	// Here 0 or less looks once without waiting, unlike the time-outs given to RunTimed.
	int ready = ::poll(&entry, 1, inTimeoutMs > 0 ? inTimeoutMs : 0);
	// An error or a hang-up is for the read to report.
	return ready != 0 || impl.fClosed.load();
}

std::string VTCPEndPoint::GetPeerIP() const
{
	return fImpl->fPeerIP;
}

uint16_t VTCPEndPoint::GetPeerPort() const
{
	return fImpl->fPeerPort;
}

uint16_t VTCPEndPoint::GetLocalPort() const
{
	return fImpl->fLocalPort;
}

bool VTCPEndPoint::IsClosed() const
{
	// An end point that has had no delegate cannot be postponed, so its flag alone answers,
	// without the lock.
	if (!fIdle->fAccounted.load(std::memory_order_acquire))
		return fImpl->fClosed.load();
	// PostponeIfIdle sets fClosed as well, so the idle state has to be looked at before that flag.
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	// A postponed end point has no socket and is not closed.
	if (fIdle->fPostponed || (fIdle->fBusy && !fIdle->fAborted))
		return fIdle->fAborted;
	return fImpl->fClosed.load();
}

void VTCPEndPoint::Abort()
{
	bool watched = false;
	{
		// The lock keeps TakeSocketOf from swapping the socket between the flag and the shutdown.
		std::lock_guard<std::mutex> lock(fIdle->fMutex);
		fIdle->fAborted = true;
		// Copied for use after the lock, since the session manager is called without it.
		watched = fIdle->fWatched;
		// Thread-safe: the descriptor stays open until Close, so a waiting read sees the end.
		if (!fImpl->fClosed.exchange(true) && fImpl->fSocket.is_open())
			::shutdown(fImpl->fSocket.native_handle(), SHUT_RDWR);
	}
	if (watched)
		VTCPSessionManager::Get().UnwatchIdle(*this);
}

// The shutdown in Abort comes first and ends a pending operation; then the stream and the socket
// it refers to are released. Closing again does nothing more.
void VTCPEndPoint::Close()
{
	Abort();
	std::lock_guard<std::mutex> lock(fIdle->fMutex);
	error_code ignored;
	fImpl->fStream.reset();
	fImpl->fSocket.close(ignored);
}

std::string GetCertificateFileSHA256(const std::string& inCertificateFile)
{
	FILE* file = std::fopen(inCertificateFile.c_str(), "r");
	if (!file)
		return {};
	// Reads the first certificate of the file; in a chain file that is the one the server
	// presents.
	X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
	std::fclose(file);
	std::string digest = CertificateSHA256(certificate);
	X509_free(certificate);
	return digest;
}

namespace {

bool WriteFileWithMode(const std::string& inPath, const std::string& inText, mode_t inMode)
{
	int descriptor = ::open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, inMode);
	if (descriptor < 0)
		return false;
	// An older file keeps its mode through O_CREAT: the key is made the owner's again.
	bool written = ::fchmod(descriptor, inMode) == 0 && ::write(descriptor, inText.data(), inText.size()) == ssize_t(inText.size());
	// close stands first so that the descriptor is released even when the write failed; its own
	// failure counts too.
	return ::close(descriptor) == 0 && written;
}

// Takes a plain function pointer and a void pointer, so that one routine serves keys and
// certificates through lambdas without captures. Empty on failure.
std::string PemOf(int (*inWrite)(BIO*, void*), void* inObject)
{
	BIO* bio = BIO_new(BIO_s_mem());
	std::string text;
	if (bio && inWrite(bio, inObject) == 1) {
		char* data = nullptr;
		// The data belongs to the BIO, so it is copied before the BIO is freed.
		long length = BIO_get_mem_data(bio, &data);
		text.assign(data, size_t(length));
	}
	BIO_free(bio);
	return text;
}

} // namespace

// Creates a self-signed P-256 certificate and its key unless both files exist. If one is missing
// both are written anew, because a key and a certificate from different runs would not match.
VError EnsureServerIdentityFiles(const std::string& inCertificateFile, const std::string& inKeyFile)
{
	if (::access(inKeyFile.c_str(), F_OK) == 0 && ::access(inCertificateFile.c_str(), F_OK) == 0)
		return VE_OK;
	EVP_PKEY* key = EVP_EC_gen("P-256");
	X509* certificate = X509_new();
	VError result = VE_SRVR_CERTIFICATE_FAILED;
	char hostName[256] = {};
	// The last byte is left out of the size given, so the zeroed buffer stays terminated even for
	// a cut name.
	gethostname(hostName, sizeof hostName - 1);
	std::string alternatives = "DNS:localhost,IP:127.0.0.1,IP:::1";
	if (hostName[0] && std::string(hostName) != "localhost")
		alternatives += std::string(",DNS:") + hostName;
	unsigned char serial[16];
	FILE* random = std::fopen("/dev/urandom", "rb");
	bool haveSerial = random && std::fread(serial, 1, sizeof serial, random) == sizeof serial;
	if (random)
		std::fclose(random);
	// Clearing the top bit keeps the serial number positive when it is encoded as a signed
	// integer.
	serial[0] &= 0x7F;
	if (key && certificate && haveSerial) {
		BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
		BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
		BN_free(number);
		// Versions count from 0: 2 means X.509 v3, which the extensions below require.
		X509_set_version(certificate, 2);
		// Valid from an hour ago, so a client whose clock runs somewhat behind accepts it.
		X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
		X509_gmtime_adj(X509_getm_notAfter(certificate), 10L * 365 * 24 * 3600);
		X509_set_pubkey(certificate, key);
		X509_NAME* name = X509_get_subject_name(certificate);
		X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(hostName[0] ? hostName : "localhost"), -1, -1, 0);
		// Issuer and subject are the same name, as the certificate is signed with its own key.
		X509_set_issuer_name(certificate, name);
		X509V3_CTX extensions;
		X509V3_set_ctx_nodb(&extensions);
		X509V3_set_ctx(&extensions, certificate, certificate, nullptr, nullptr, 0);
		X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &extensions, NID_subject_alt_name, alternatives.c_str());
		// Marked as an authority, so a client can name this very certificate as its CA file.
		X509_EXTENSION* basic = X509V3_EXT_conf_nid(nullptr, &extensions, NID_basic_constraints, "critical,CA:TRUE");
		// Signing comes last because the signature covers the extensions.
		bool signedOk = san && basic && X509_add_ext(certificate, san, -1) == 1 && X509_add_ext(certificate, basic, -1) == 1 && X509_sign(certificate, key, EVP_sha256()) > 0;
		// X509_add_ext stored copies, so the originals are still to be freed here.
		X509_EXTENSION_free(san);
		X509_EXTENSION_free(basic);
		std::string keyText = PemOf([](BIO* bio, void* object) { return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(object), nullptr, nullptr, 0, nullptr, nullptr); }, key);
		std::string certificateText = PemOf([](BIO* bio, void* object) { return PEM_write_bio_X509(bio, static_cast<X509*>(object)); }, certificate);
		// VE_OK needs each step to succeed; the key is written first, readable by its owner alone.
		if (signedOk && !keyText.empty() && !certificateText.empty() && WriteFileWithMode(inKeyFile, keyText, 0600) && WriteFileWithMode(inCertificateFile, certificateText, 0644))
			result = VE_OK;
	}
	X509_free(certificate);
	EVP_PKEY_free(key);
	return result;
}

VError VTCPEndPointFactory::CreateClientConnection(const std::string& inHost, uint16_t inPort, sLONG inTimeoutMs, VRefPtr<VTCPEndPoint>& outEndPoint)
{
	outEndPoint = nullptr;
	// One address is resolved and tried. The time-out covers the connect, not this lookup, which
	// can block on the resolver.
	std::string ip = GetFirstResolvedAddress(inHost);
	if (ip.empty())
		return VE_SRVR_RESOLVE_FAILED;
	return VTCPEndPoint::Connect(ip, inPort, inTimeoutMs, outEndPoint);
}

} // namespace ulmo
