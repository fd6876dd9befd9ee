/*
 * Runs TLS over non-blocking descriptors. Security keeps the server identities and the client's
 * trust, picks the matching SSL_CTX in WrapSocket and returns a TlsSocket that owns the
 * descriptor. Reads and writes on a TlsSocket drive the handshake themselves until it is done, and
 * failed OpenSSL calls go through Fail, which turns them into 0 or -1 and an errno value. The
 * thread's OpenSSL error queue is shared by all its connections, so it is cleared before the calls
 * whose outcome Fail judges.
 */
#include "network/oldtransport/CommSecurity.h"

#include "platform/wire/SslFramework.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace oldtransport {

namespace {

std::atomic<uint32_t> sRefusedServerCertificates{ 0 };

// "AB:CD 01" becomes "abcd01", the form PeerCertificateSHA256 gives, so the two compare as plain
// strings. An empty result means that no pin is set.
std::string NormalizedPin(const std::string& inPin)
{
	std::string pin;
	for (char c : inPin)
		if (c != ':' && !std::isspace(static_cast<unsigned char>(c)))
			pin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return pin;
}

// Without a certificate, or when the digest fails, the text stays empty; it then equals no pin
// that is set, and the handshake is refused.
std::string PeerCertificateSHA256(SSL* inSSL)
{
	X509* certificate = SSL_get1_peer_certificate(inSSL);
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned length = 0;
	std::string text;
	if (certificate && X509_digest(certificate, EVP_sha256(), digest, &length) == 1) {
		static const char kDigits[] = "0123456789abcdef";
		for (unsigned i = 0; i < length; ++i) {
			text += kDigits[digest[i] >> 4];
			text += kDigits[digest[i] & 15];
		}
	}
	X509_free(certificate);
	return text;
}

} // namespace

TlsSocket::TlsSocket(SSL* inSSL, int inSocket, bool inServer, std::string inPin)
	: fSSL(inSSL)
	, fSocket(inSocket)
	, fServer(inServer)
	, fPin(std::move(inPin))
{}

TlsSocket::~TlsSocket()
{
	// One call sends the close record without waiting for the peer's. Before the handshake is done
	// there is no session to close.
	if (fReady)
		SSL_shutdown(fSSL);
	// A shutdown towards a peer that went leaves its errors on the thread's queue, where the
	// next call on another connection of the thread would take them for its own.
	ERR_clear_error();
	// SSL_set_fd leaves the descriptor open when the SSL is freed, so it is closed separately, and
	// last, because the shutdown still writes to it.
	SSL_free(fSSL);
	::close(fSocket);
}

// Must directly follow the SSL call that failed, since it reads both the error queue and errno.
// Gives 0 only for the peer's close record.
int TlsSocket::Fail(int inSSLResult)
{
	int kind = SSL_get_error(fSSL, inSSLResult);
	if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) {
		fLastError = EWOULDBLOCK;
		return -1;
	}
	// The end of the stream before a close record (OpenSSL 3 tells it as an error of its own,
	// older versions as a system error without errno).
	const bool unclosed = (kind == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) || (kind == SSL_ERROR_SYSCALL && errno == 0);
	ERR_clear_error();
	if (kind == SSL_ERROR_ZERO_RETURN) {
		fLastError = 0;
		return 0;
	}
	fEndedUnclosed = fEndedUnclosed || unclosed;
	fLastError = (kind == SSL_ERROR_SYSCALL && errno != 0) ? errno : ECONNRESET;
	return -1;
}

int TlsSocket::Handshake()
{
	if (fReady)
		return 1;
	ERR_clear_error();
	int result = fServer ? SSL_accept(fSSL) : SSL_connect(fSSL);
	if (result == 1) {
		// With a pin the context verifies nothing itself, so this comparison is the whole check.
		// On a mismatch fReady stays false, and Read and Write pass no data.
		if (!fServer && !fPin.empty() && PeerCertificateSHA256(fSSL) != fPin) {
			sRefusedServerCertificates.fetch_add(1);
			fLastError = ECONNREFUSED;
			return -1;
		}
		fReady = true;
		fLastError = 0;
		return 1;
	}
	if (Fail(result) == -1 && fLastError == EWOULDBLOCK)
		return 0;
	// Without a pin OpenSSL checks the chain and the name during the handshake; the verify result
	// tells a refused certificate from other failures.
	if (!fServer && fPin.empty() && SSL_get_verify_result(fSSL) != X509_V_OK)
		sRefusedServerCertificates.fetch_add(1);
	// A close record in the middle of the handshake is a failure too, and must not leave 0 as the
	// error.
	if (fLastError == 0)
		fLastError = ECONNRESET;
	return -1;
}

int TlsSocket::Read(void* outBuffer, int inSize)
{
	if (!fReady) {
		int step = Handshake();
		if (step <= 0) {
			if (step == 0)
				fLastError = EWOULDBLOCK;
			return -1;
		}
	}
	// SSL_get_error reads the thread's queue: it must hold this call's errors only.
	ERR_clear_error();
	int result = SSL_read(fSSL, outBuffer, inSize);
	if (result > 0) {
		fStarved = false;
		return result;
	}
	result = Fail(result);
	// Set only when the read ran out of bytes; Pending then ignores what is buffered, which would
	// otherwise report a partial record as readable again and again.
	fStarved = result == -1 && fLastError == EWOULDBLOCK;
	return result;
}

// After EWOULDBLOCK the caller repeats the call with the same data and size, as OpenSSL may hold a
// record that is partly sent.
int TlsSocket::Write(const void* inData, int inSize)
{
	if (!fReady) {
		int step = Handshake();
		if (step <= 0) {
			if (step == 0)
				fLastError = EWOULDBLOCK;
			return -1;
		}
	}
	ERR_clear_error();
	int result = SSL_write(fSSL, inData, inSize);
	if (result > 0)
		return result;
	int failed = Fail(result);
	return failed == 0 ? -1 : failed;
}

int TlsSocket::Pending() const
{
	// Read ahead, whole records wait undecoded in a buffer that poll does not see.
	return SSL_pending(fSSL) > 0 || (!fStarved && SSL_has_pending(fSSL)) ? 1 : 0;
}

int TlsSocket::Wait(int inKind) const
{
	// Bytes already taken off the socket do not wake poll, so they are asked for first.
	if (inKind == 0 && Pending() > 0)
		return 1;
	pollfd entry{ fSocket, short(inKind == 0 ? POLLIN : inKind == 1 ? POLLOUT
																	: POLLERR),
		0 };
	return ::poll(&entry, 1, 0) > 0 ? 1 : 0;
}

uint32_t CountRefusedServerCertificates()
{
	return sRefusedServerCertificates.load();
}

Security::Security() = default;

Security::~Security()
{
	SSL_CTX_free(fClientContext);
}

// Variant 25 selects the raw identity and any other value the session one, as in HasServerIdentity
// and WrapSocket.
void Security::SetServerIdentity(int32_t inVariant, ulmo::VRefPtr<ulmo::VTLSServerIdentity> inIdentity)
{
	(inVariant == 25 ? fRawIdentity : fSessionIdentity) = std::move(inIdentity);
}

bool Security::HasServerIdentity(int32_t inVariant) const
{
	return (inVariant == 25 ? fRawIdentity : fSessionIdentity) != nullptr;
}

void Security::SetTrust(const ulmo::VTLSTrust& inTrust)
{
	// The next client socket builds a new context from this trust. Sockets already wrapped hold
	// their own reference to the old one and go on with it.
	fTrust = inTrust;
	SSL_CTX_free(fClientContext);
	fClientContext = nullptr;
}

SSL_CTX* Security::ClientContext()
{
	if (fClientContext)
		return fClientContext;
	SSL_CTX* context = SSL_CTX_new(TLS_client_method());
	if (!context)
		return nullptr;
	// The settings can raise the minimum above TLS 1.2 but not lower it.
	int minimum = std::max(ulmo::SslFramework::GetSettings().GetMinProtocolVersion(), int(TLS1_2_VERSION));
	SSL_CTX_set_min_proto_version(context, minimum);
	if (NormalizedPin(fTrust.fPinSHA256).empty()) {
		SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
		int loaded = fTrust.fCAFile.empty() ? SSL_CTX_set_default_verify_paths(context) : SSL_CTX_load_verify_locations(context, fTrust.fCAFile.c_str(), nullptr);
		// A failed context is not kept, so the next client socket tries the load again.
		if (loaded != 1) {
			SSL_CTX_free(context);
			ERR_clear_error();
			return nullptr;
		}
	} else {
		// The pin is compared once the handshake is done, before anything is sent.
		SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
	}
	fClientContext = context;
	return context;
}

// On null the descriptor still belongs to the caller; otherwise the TlsSocket closes it.
TlsSocket* Security::WrapSocket(int inSocket, int32_t inVariant, bool inServer, const std::string& inPeerIP)
{
	SSL_CTX* context = nullptr;
	if (inServer) {
		const auto& identity = inVariant == 25 ? fRawIdentity : fSessionIdentity;
		context = identity ? static_cast<SSL_CTX*>(identity->GetNativeContext()) : nullptr;
	} else {
		context = ClientContext();
	}
	if (!context)
		return nullptr;
	SSL* ssl = SSL_new(context);
	if (!ssl)
		return nullptr;
	SSL_set_fd(ssl, inSocket);
	// Each read takes what the socket holds, not one record's header and then its body.
	SSL_set_read_ahead(ssl, 1);
	std::string pin = inServer ? std::string() : NormalizedPin(fTrust.fPinSHA256);
	if (!inServer && pin.empty()) {
		std::string host = fTrust.fHostName.empty() ? inPeerIP : fTrust.fHostName;
		X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl);
		in_addr numeric{};
		if (inet_pton(AF_INET, host.c_str(), &numeric) == 1)
			X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str());
		else {
			X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size());
			SSL_set_tlsext_host_name(ssl, host.c_str());
		}
	}
	return new TlsSocket(ssl, inSocket, inServer, pin);
}

void Security::ReleaseTlsSocket(TlsSocket* inSocket)
{
	delete inSocket;
}

} // namespace oldtransport
