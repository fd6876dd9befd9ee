// The HTTP server project over Boost.Beast. Sections:
//   - the jobs and the handlers' patterns (VHTTPJob, VHandlerPattern, VHandlerEntry);
//   - the project's state (VHTTPServerProject::Impl);
//   - the connections, plain and TLS: reading a request, refusing one it cannot read, writing
//     the answer, closing (VHTTPConnection, VHTTPConnectionOn);
//   - the warnings of the event log, the TLS files and the acceptors (ReadDHParamsFile,
//     OpenAcceptor);
//   - accepting and dispatching: the answers of the server itself, those at once on the I/O
//     thread, the queue and its workers (Dispatch, AnswerForTheServer, AnswerAtOnce, WorkerLoop);
//   - handling and sending a request (Process, Send);
//   - the project's interface: handlers, authentication, start and stop.

#include "platform/wire/http/VHTTPServerProject.h"

#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VRegexMatcher.h"
#include "platform/base/VTask.h"
#include "platform/win/EventLog.h"
#include "platform/wire/SslFramework.h"
#include "platform/wire/http/HTTPCompression.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/HTTPWorkerWait.h"
#include "platform/wire/http/IHTTPRequestHandler.h"
#include "platform/wire/http/VHTTPCacheManager.h"
#include "platform/wire/http/VHTTPRequestLog.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "platform/wire/http/VHTTPServerComponent.h"
#include "platform/wire/http/VStaticRequestHandler.h"
#include "platform/wire/http/VVirtualHost.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <sstream>
#include <thread>
#include <type_traits>

namespace ulmo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The wait for a first request on a new connection.
constexpr int kFirstRequestTimeout = 30;
constexpr size_t kHeaderLimit = 64 * 1024;
// How long a closing connection reads what the client still sends.
constexpr int kLingerTimeout = 5;

using BeastRequest = http::request<http::string_body>;
using BeastResponse = http::response<http::string_body>;
using TLSStream = beast::ssl_stream<beast::tcp_stream>;

VString ConnectionText(std::string_view inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

class VHTTPConnection;

// Each project's host has an identifier of its own: the page cache keeps pages by URL and host,
// and two projects' web folders may hold different files under one URL.
VString NewHostID()
{
	static std::atomic<sLONG> sCounter{ 0 };
	return VString::Printf("host%d", int(++sCounter));
}

struct VHTTPJob {
	std::shared_ptr<VHTTPConnection> fConnection;
	BeastRequest fRequest;
	// Made on the I/O thread, which tried to answer at once first.
	VRefPtr<VHTTPResponse> fResponse;
	std::chrono::steady_clock::time_point fBegan;
};

// A pattern with the literal text any match must begin with, so that most paths are told
// apart without running the expression.
struct VHandlerPattern {
	VRefPtr<VRegexMatcher> fMatcher;
	std::string fPrefix;
	// Literal text a match must hold somewhere (a pattern "(?i).*.shtm(|l)$" holds "shtm").
	std::string fContains;
	bool fPrefixIgnoresCase = false;
};

bool HasLiteral(std::string_view inPath, const VHandlerPattern& inPattern)
{
	if (!inPattern.fPrefix.empty() && !(inPattern.fPrefixIgnoresCase ? BeginsWithNoCase(inPath, inPattern.fPrefix) : inPath.substr(0, inPattern.fPrefix.size()) == inPattern.fPrefix))
		return false;
	if (inPattern.fContains.empty())
		return true;
	if (!inPattern.fPrefixIgnoresCase)
		return inPath.find(inPattern.fContains) != std::string_view::npos;
	const std::string_view needle = inPattern.fContains;
	for (size_t at = 0; at + needle.size() <= inPath.size(); ++at)
		if (BeginsWithNoCase(inPath.substr(at), needle))
			return true;
	return false;
}

struct VHandlerEntry {
	VRefPtr<IHTTPRequestHandler> fHandler;
	std::vector<VHandlerPattern> fPatterns;
};

// The literal start of an anchored pattern ("^/qz(..." or "(?i)^/qz(..." give "/qz"): letters,
// digits, "/", "_" and "-" up to the first other character, less the last one when a
// quantifier follows it. Empty when the pattern is not anchored or has an alternative at its
// top level, where a match need not begin with it.
void FindLiteralPrefix(const std::string& inPattern, VHandlerPattern& ioPattern)
{
	size_t at = 0;
	ioPattern.fPrefixIgnoresCase = inPattern.rfind("(?i)", 0) == 0;
	if (ioPattern.fPrefixIgnoresCase)
		at = 4;
	const bool anchored = inPattern.compare(at, 1, "^") == 0;
	const bool anyStart = inPattern.compare(at, 2, ".*") == 0;
	if (!anchored && !anyStart)
		return;
	int depth = 0;
	bool inClass = false;
	for (size_t i = 0; i < inPattern.size(); ++i) {
		char c = inPattern[i];
		if (c == '\\') {
			++i;
		} else if (inClass) {
			inClass = c != ']';
		} else if (c == '[') {
			inClass = true;
		} else if (c == '(') {
			++depth;
		} else if (c == ')') {
			--depth;
		} else if (c == '|' && depth == 0) {
			return;
		}
	}
	std::string literal;
	// After ".*" an any-character "." may come before the literal text.
	size_t i = anchored ? at + 1 : at + 2;
	if (anyStart && i < inPattern.size() && inPattern[i] == '.')
		++i;
	for (; i < inPattern.size(); ++i) {
		char c = inPattern[i];
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' || c == '-'))
			break;
		literal += c;
	}
	if (i < inPattern.size() && !literal.empty() && (inPattern[i] == '?' || inPattern[i] == '*' || inPattern[i] == '{'))
		literal.pop_back();
	(anchored ? ioPattern.fPrefix : ioPattern.fContains) = literal;
}

} // namespace

struct VHTTPServerProject::Impl {
	explicit Impl(VHTTPServerProject* inOwner, VHTTPServerComponent* inComponent)
		: fOwner(inOwner)
		, fComponent(inComponent)
		, fDefaultHandler(new VStaticRequestHandler, false)
		, fHost(new VVirtualHost(inOwner, NewHostID()), false)
	{}

	void Accept();
	void AcceptSecure();
	// On the connection's I/O thread: answers there what needs no worker, queues the rest.
	void Dispatch(std::shared_ptr<VHTTPConnection> inConnection, BeastRequest&& inRequest);
	void Enqueue(VHTTPJob&& ioJob);
	// Under the queue lock: one worker more, available.
	void StartWorkerLocked();
	void WorkerLoop(std::list<std::thread>::iterator inSelf);
	// A worker's wait for something else than its client begins or ends (StHTTPWorkerWait).
	void BeginWorkerWait();
	void EndWorkerWait();
	void MakeResponse(VHTTPJob& ioJob);
	bool AnswerAtOnce(VHTTPJob& ioJob);
	bool AnswerForTheServer(VHTTPJob& ioJob);
	void Process(VHTTPJob& ioJob);
	void Send(VHTTPJob& ioJob, VError inError);
	IHTTPRequestHandler* FindHandler(const VString& inPath);

	VHTTPServerProject* fOwner;
	VHTTPServerComponent* fComponent;
	VRefPtr<IHTTPRequestHandler> fDefaultHandler;
	VRefPtr<VVirtualHost> fHost;

	std::mutex fHandlersLock;
	std::vector<VHandlerEntry> fHandlers;
	VRefPtr<IAuthenticationManager> fAuthentication;
	VRefPtr<IErrorProcessingHandler> fErrorHandler;

	std::unique_ptr<asio::io_context> fIO;
	std::unique_ptr<tcp::acceptor> fAcceptor;
	std::unique_ptr<asio::ssl::context> fTLSContext;
	std::unique_ptr<tcp::acceptor> fSecureAcceptor;
	std::vector<std::thread> fIOThreads;
	std::atomic<bool> fProcessing{ false };
	std::atomic<sLONG> fPort{ 0 };
	std::atomic<sLONG> fSecurePort{ 0 };

	std::mutex fQueueLock;
	std::condition_variable fQueueWake;
	std::deque<VHTTPJob> fQueue;
	bool fStopping = false;
	// The settings' count of workers, and those not in a wait: while fewer are available,
	// workers are started; a worker more than wanted leaves once idle for a while (under the
	// queue lock).
	sLONG fWantedWorkers = 0;
	sLONG fAvailableWorkers = 0;
	std::list<std::thread> fWorkers;
	std::vector<std::thread> fLeftWorkers; // ended, to be joined
	std::atomic<sLONG> fBusy{ 0 };
	std::atomic<sLONG8> fRequestCount{ 0 };
	VHTTPRequestLog fLog;
};

namespace {

// What the server's side asks of a connection, plain or over TLS.
class VHTTPConnection : public std::enable_shared_from_this<VHTTPConnection> {
public:
	virtual ~VHTTPConnection() = default;
	// From any thread: writes on the connection's strand, then reads the next request or closes.
	virtual void Write(std::shared_ptr<BeastResponse> inResponse, bool inKeepAlive) = 0;
	virtual bool IsSecure() const = 0;

	sLONG CountRequests() const { return fRequests; }
	const VString& GetLocalIP() const { return fLocalIP; }
	const VString& GetPeerIP() const { return fPeerIP; }
	const VUUID& GetClientUUID() const { return fClientUUID; }

protected:
	explicit VHTTPConnection(VHTTPServerProject::Impl* inServer)
		: fServer(inServer)
		, fClientUUID(true)
	{}

	VHTTPServerProject::Impl* fServer;
	const VUUID fClientUUID;
	VString fLocalIP;
	VString fPeerIP;
	sLONG fRequests = 0;
};

template <class Stream>
class VHTTPConnectionOn final : public VHTTPConnection {
public:
	static constexpr bool kSecure = !std::is_same_v<Stream, beast::tcp_stream>;

	VHTTPConnectionOn(tcp::socket&& inSocket, VHTTPServerProject::Impl* inServer)
		requires(!kSecure)
		: VHTTPConnection(inServer)
		, fStream(std::move(inSocket))
	{}
	VHTTPConnectionOn(tcp::socket&& inSocket, asio::ssl::context& inContext, VHTTPServerProject::Impl* inServer)
		requires(kSecure)
		: VHTTPConnection(inServer)
		, fStream(std::move(inSocket), inContext)
	{}

	bool IsSecure() const override { return kSecure; }

	void Start()
	{
		beast::error_code ec;
		auto local = Socket().local_endpoint(ec);
		if (!ec)
			fLocalIP = ConnectionText(local.address().to_string());
		auto peer = Socket().remote_endpoint(ec);
		if (!ec)
			fPeerIP = ConnectionText(peer.address().to_string());
		if constexpr (kSecure) {
			Lowest().expires_after(std::chrono::seconds(kFirstRequestTimeout));
			fStream.async_handshake(asio::ssl::stream_base::server, [self = Self()](beast::error_code inError) {
				if (inError) {
					beast::error_code ignored;
					self->Socket().close(ignored);
					return;
				}
				self->Read();
			});
		} else {
			Read();
		}
	}

	void Read()
	{
		std::shared_ptr<const VHTTPServerProjectSettings::Values> settings = fServer->fOwner->GetSettings().GetShared();
		fParser.emplace();
		fParser->header_limit(kHeaderLimit);
		fParser->body_limit(settings->fMaxRequestSize > 0 ? std::uint64_t(settings->fMaxRequestSize) : std::uint64_t(0));
		int timeout = fRequests == 0 ? kFirstRequestTimeout : std::max<int>(1, int(settings->fKeepAliveTimeout));
		Lowest().expires_after(std::chrono::seconds(timeout));
		http::async_read(fStream, fBuffer, *fParser, beast::bind_front_handler(&VHTTPConnectionOn::OnRead, Self()));
	}

	void OnRead(beast::error_code inError, std::size_t)
	{
		// A request the server cannot read is answered before the connection closes; a
		// connection closed or timed out is closed without answer.
		http::status status = inError ? StatusOfUnreadRequest(inError) : http::status::unknown;
		// HTTP/1.1 names its host once (RFC 9112 3.2): which host is meant is not guessed.
		const size_t hosts = inError ? 0 : fParser->get().count(http::field::host);
		if (!inError && (hosts > 1 || (hosts == 0 && fParser->get().version() >= 11)))
			status = http::status::bad_request;
		if (!inError) {
			const auto method = fParser->get().method_string();
			const auto target = fParser->get().target();
			if (!IsWellFormedRequestTarget(std::string_view(method.data(), method.size()), std::string_view(target.data(), target.size())))
				status = http::status::bad_request;
		}
		if (inError || status != http::status::unknown) {
			if (status != http::status::unknown) {
				auto response = std::make_shared<BeastResponse>(status, 11);
				response->set(http::field::connection, "close");
				response->prepare_payload();
				Write(response, false);
			} else {
				Close();
			}
			return;
		}
		++fRequests;
		Lowest().expires_never();
		fServer->Dispatch(shared_from_this(), fParser->release());
	}

	void Write(std::shared_ptr<BeastResponse> inResponse, bool inKeepAlive) override
	{
		// At once on the connection's own thread (an answer made there), else posted to it.
		asio::dispatch(fStream.get_executor(), [self = Self(), inResponse, inKeepAlive] {
			self->Lowest().expires_after(std::chrono::seconds(kFirstRequestTimeout));
			http::async_write(self->fStream, *inResponse, [self, inResponse, inKeepAlive](beast::error_code inError, std::size_t) {
				if (inError || !inKeepAlive)
					self->Close();
				else
					self->Read();
			});
		});
	}

private:
	// The status of a request the parser refused, read from what it left in the buffer;
	// unknown for an error that is not the request's (the client went, the wait timed out).
	http::status StatusOfUnreadRequest(const beast::error_code& inError) const
	{
		if (inError.category() != http::make_error_code(http::error::bad_method).category())
			return http::status::unknown;
		const auto pending = fBuffer.data();
		const std::string_view bytes(static_cast<const char*>(pending.data()), pending.size());
		switch (http::error(inError.value())) {
		case http::error::end_of_stream:
		case http::error::partial_message:
		case http::error::need_more:
		case http::error::need_buffer:
		case http::error::short_read:
		case http::error::stale_parser:
			return http::status::unknown;
		case http::error::header_limit:
			// The request line alone over the limit leaves the parser without a method (the
			// buffer no longer holds the lines it took).
			return !fParser || fParser->get().method_string().empty() ? http::status::uri_too_long : http::status::request_header_fields_too_large;
		case http::error::body_limit:
			return fParser && fParser->is_header_done() && fParser->get().chunked() && !IsChunkSizeWithinBounds(bytes) ? http::status::bad_request : http::status::payload_too_large;
		default:
			return http::status::bad_request;
		}
	}

	// The chunk size at the start of the unread bytes (after the line end of the chunk before)
	// is one a body could have: at most the largest signed 64-bit size.
	static bool IsChunkSizeWithinBounds(std::string_view inBytes)
	{
		size_t at = inBytes.rfind("\r\n", 0) == 0 ? 2 : 0;
		while (at < inBytes.size() && inBytes[at] == '0')
			++at;
		size_t digits = 0;
		for (; at + digits < inBytes.size() && std::isxdigit(uint8_t(inBytes[at + digits])); ++digits) {}
		// Leading zeros skipped: sixteen digits fit when the first is at most 7.
		return digits < 16 || (digits == 16 && inBytes[at] <= '7');
	}

	std::shared_ptr<VHTTPConnectionOn> Self() { return std::static_pointer_cast<VHTTPConnectionOn>(shared_from_this()); }
	beast::tcp_stream& Lowest() { return beast::get_lowest_layer(fStream); }
	tcp::socket& Socket() { return Lowest().socket(); }

	// The answer is sent: the sending side closes, and what the client still sends is read and
	// dropped for a while, so that the client reads the answer instead of a reset (a body
	// refused as too large is still on its way). Over TLS the close is announced first.
	void Close()
	{
		if constexpr (kSecure) {
			Lowest().expires_after(std::chrono::seconds(kLingerTimeout));
			fStream.async_shutdown([self = Self()](beast::error_code) {
				beast::error_code ec;
				self->Socket().shutdown(tcp::socket::shutdown_both, ec);
				self->Socket().close(ec);
			});
		} else {
			beast::error_code ec;
			Socket().shutdown(tcp::socket::shutdown_send, ec);
			Lowest().expires_after(std::chrono::seconds(kLingerTimeout));
			Drain();
		}
	}

	void Drain()
	{
		Lowest().async_read_some(asio::buffer(fDiscard), [self = Self()](beast::error_code inError, std::size_t) {
			if (inError) {
				beast::error_code ec;
				self->Socket().close(ec);
				return;
			}
			self->Drain();
		});
	}

	Stream fStream;
	beast::flat_buffer fBuffer;
	std::optional<http::request_parser<http::string_body>> fParser;
	std::array<char, 4096> fDiscard;
};

using VPlainConnection = VHTTPConnectionOn<beast::tcp_stream>;
using VSecureConnection = VHTTPConnectionOn<TLSStream>;

// The event log's warning of the HTTP server (the two top bits 10).
constexpr uint32_t kHTTPServerWarningEvent = 0x80000000u | 1010;

// To the process's logger when it takes warnings, else to the application event log.
void LogServerWarning(const std::string& inText)
{
	VProcess* process = VProcess::Get();
	VRefPtr<ILogger> logger = process ? process->GetLogger() : VRefPtr<ILogger>();
	if (logger && logger->ShouldLog(EML_Warning)) {
		VString text;
		text.FromUTF8(inText);
		logger->LogMessage(EML_Warning, text, kCOMPONENT_HTTP);
		return;
	}
	LogEventEx(eEventLogWarning, kHTTPServerWarningEvent, 0, nullptr, { inText });
}

std::string ReadDHParamsFile(const std::filesystem::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	return in ? out.str() : std::string();
}

// The server's TLS context from the certificates folder: "cert.pem" (the chain), "key.pem",
// and the DH parameters of "dhparams.pem" when valid, else the framework's default ones,
// else the library's built-in groups. The key's text never leaves the library.
VError MakeTLSContext(const VHTTPServerProjectSettings::Values& inSettings, std::unique_ptr<asio::ssl::context>& outContext)
{
	namespace fs = std::filesystem;
	const fs::path folder(inSettings.fCertificatesFolder);
	const fs::path cert = folder / "cert.pem", key = folder / "key.pem", dh = folder / "dhparams.pem";
	std::error_code ec;
	if (inSettings.fCertificatesFolder.empty() || !fs::is_regular_file(cert, ec) || !fs::is_regular_file(key, ec))
		return VE_HTTP_TLS_FILES_MISSING;
	struct stat info {};
	if (::stat(key.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
		LogServerWarning("the private key " + key.string() + " can be read by others than its owner (chmod 600)");

	auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
	SSL_CTX* native = context->native_handle();
	const VTLSSettings tls = SslFramework::GetSettings();
	// Never below TLS 1.2, whatever the settings ask for.
	const int minimum = std::max<int>(TLS1_2_VERSION, tls.GetMinProtocolVersion());
	if (SSL_CTX_set_min_proto_version(native, minimum) != 1)
		return VE_HTTP_TLS_ERROR;
	SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
	if (SSL_CTX_set_cipher_list(native, tls.GetEffectiveCipherList().c_str()) != 1)
		return VE_HTTP_TLS_ERROR;
	if (SSL_CTX_use_certificate_chain_file(native, cert.c_str()) != 1 || SSL_CTX_use_PrivateKey_file(native, key.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(native) != 1)
		return VE_HTTP_TLS_ERROR;
	std::string parameters;
	if (fs::is_regular_file(dh, ec))
		parameters = ReadDHParamsFile(dh);
	if (!SslFramework::CheckDHparams(parameters))
		parameters = SslFramework::GetDefaultDHparams();
	bool dhSet = false;
	if (!parameters.empty()) {
		BIO* bio = BIO_new_mem_buf(parameters.data(), int(parameters.size()));
		EVP_PKEY* pkey = bio ? PEM_read_bio_Parameters(bio, nullptr) : nullptr;
		BIO_free(bio);
		// The context takes the parameters; ones below its security level are refused.
		dhSet = pkey && SSL_CTX_set0_tmp_dh_pkey(native, pkey) == 1;
		if (!dhSet)
			EVP_PKEY_free(pkey);
	}
	if (!dhSet)
		SSL_CTX_set_dh_auto(native, 1);
	ERR_clear_error();
	outContext = std::move(context);
	return VE_OK;
}

bool OpenAcceptor(asio::io_context& ioIO, const asio::ip::address& inAddress, sLONG inPort, std::unique_ptr<tcp::acceptor>& outAcceptor)
{
	beast::error_code ec;
	auto acceptor = std::make_unique<tcp::acceptor>(ioIO);
	tcp::endpoint endpoint(inAddress, uint16_t(inPort));
	acceptor->open(endpoint.protocol(), ec);
	if (!ec)
		acceptor->set_option(asio::socket_base::reuse_address(true), ec);
	if (!ec)
		acceptor->bind(endpoint, ec);
	if (!ec)
		acceptor->listen(asio::socket_base::max_listen_connections, ec);
	if (ec)
		return false;
	outAcceptor = std::move(acceptor);
	return true;
}

} // namespace

void VHTTPServerProject::Impl::Accept()
{
	fAcceptor->async_accept(asio::make_strand(*fIO), [this](beast::error_code inError, tcp::socket inSocket) {
		if (inError)
			return; // closed: the project stops
		std::make_shared<VPlainConnection>(std::move(inSocket), this)->Start();
		Accept();
	});
}

void VHTTPServerProject::Impl::AcceptSecure()
{
	fSecureAcceptor->async_accept(asio::make_strand(*fIO), [this](beast::error_code inError, tcp::socket inSocket) {
		if (inError)
			return;
		std::make_shared<VSecureConnection>(std::move(inSocket), *fTLSContext, this)->Start();
		AcceptSecure();
	});
}

void VHTTPServerProject::Impl::Dispatch(std::shared_ptr<VHTTPConnection> inConnection, BeastRequest&& inRequest)
{
	VHTTPJob job{ std::move(inConnection), std::move(inRequest), VRefPtr<VHTTPResponse>(), std::chrono::steady_clock::now() };
	++fRequestCount;
	if (!AnswerForTheServer(job) && !AnswerAtOnce(job))
		Enqueue(std::move(job));
}

void VHTTPServerProject::Impl::Enqueue(VHTTPJob&& ioJob)
{
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		if (fStopping)
			return;
		fQueue.push_back(std::move(ioJob));
	}
	fQueueWake.notify_one();
}

namespace {

// The pool of the request worker that runs on this thread (null elsewhere), and how deep its
// waits are nested.
thread_local VHTTPServerProject::Impl* tWorkerPool = nullptr;
thread_local int tWorkerWaitDepth = 0;
// Workers started beyond the settings' count while others wait, at most.
constexpr size_t kMostExtraWorkers = 256;
// How long a worker beyond the settings' count stays idle before it leaves: the waits of a
// busy server begin and end at every request, and would otherwise start a thread each time.
constexpr std::chrono::seconds kSpareWorkerLinger{ 10 };

} // namespace

void VHTTPServerProject::Impl::StartWorkerLocked()
{
	auto self = fWorkers.emplace(fWorkers.end());
	*self = std::thread([this, self] { WorkerLoop(self); });
	++fAvailableWorkers;
}

void VHTTPServerProject::Impl::BeginWorkerWait()
{
	std::vector<std::thread> left;
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		--fAvailableWorkers;
		if (!fStopping && fAvailableWorkers < fWantedWorkers && fWorkers.size() < size_t(fWantedWorkers) + kMostExtraWorkers)
			StartWorkerLocked();
		left.swap(fLeftWorkers);
	}
	for (std::thread& thread : left)
		thread.join();
}

void VHTTPServerProject::Impl::EndWorkerWait()
{
	std::lock_guard<std::mutex> lock(fQueueLock);
	++fAvailableWorkers;
}

StHTTPWorkerWait::StHTTPWorkerWait()
{
	if (tWorkerPool && tWorkerWaitDepth++ == 0) {
		fCounted = true;
		tWorkerPool->BeginWorkerWait();
	}
}

StHTTPWorkerWait::~StHTTPWorkerWait()
{
	if (!tWorkerPool || !fCounted)
		return;
	--tWorkerWaitDepth;
	tWorkerPool->EndWorkerWait();
}

void VHTTPServerProject::Impl::WorkerLoop(std::list<std::thread>::iterator inSelf)
{
	(void)VTask::GetCurrent(); // the thread becomes a toolkit task: its own errors and data
	tWorkerPool = this;
	for (;;) {
		VHTTPJob job;
		{
			std::unique_lock<std::mutex> lock(fQueueLock);
			if (!fQueueWake.wait_for(lock, kSpareWorkerLinger, [this] { return fStopping || !fQueue.empty(); })) {
				// Idle for the whole linger: a worker too many leaves, the others wait on.
				if (fAvailableWorkers > fWantedWorkers) {
					--fAvailableWorkers;
					fLeftWorkers.push_back(std::move(*inSelf));
					fWorkers.erase(inSelf);
					return;
				}
				continue;
			}
			if (fQueue.empty())
				return;
			job = std::move(fQueue.front());
			fQueue.pop_front();
			++fBusy;
		}
		Process(job);
		VTask::GetCurrent()->FlushErrors();
		--fBusy;
	}
}

IHTTPRequestHandler* VHTTPServerProject::Impl::FindHandler(const VString& inPath)
{
	const std::string path = inPath.ToUTF8();
	std::lock_guard<std::mutex> lock(fHandlersLock);
	std::vector<std::pair<VIndex, VIndex>> groups;
	for (VHandlerEntry& entry : fHandlers) {
		if (!entry.fHandler->IsEnabled())
			continue;
		for (VHandlerPattern& pattern : entry.fPatterns) {
			if (!HasLiteral(path, pattern))
				continue;
			if (pattern.fMatcher->Match(inPath, 1, VRegexMatcher::Anchor::kAnywhere, groups))
				return entry.fHandler.Get();
		}
	}
	return fDefaultHandler.Get();
}

void VHTTPServerProject::Impl::MakeResponse(VHTTPJob& ioJob)
{
	BeastRequest& in = ioJob.fRequest;
	VHTTPHeader headers;
	for (const auto& field : in)
		(void)headers.SetHeaderValue(std::string_view(field.name_string().data(), field.name_string().size()), std::string_view(field.value().data(), field.value().size()), false);
	auto request = std::make_unique<VHTTPRequest>(std::string(in.method_string()), std::string(in.target()), sLONG(in.version()), std::move(headers), std::move(in.body()));
	request->SetEndPoints(ioJob.fConnection->GetLocalIP(), ioJob.fConnection->GetPeerIP(), ioJob.fConnection->GetClientUUID());
	ioJob.fResponse.Adopt(new VHTTPResponse(std::move(request), fHost.Get()));
	ioJob.fResponse->SetSecure(ioJob.fConnection->IsSecure());
}

// What the server answers about itself, before any handler (RFC 9110 9.3.6, 9.3.7): OPTIONS
// of "*" with the methods its own handlers serve (the application's may take others); CONNECT
// with 501, as a server that tunnels for nobody.
bool VHTTPServerProject::Impl::AnswerForTheServer(VHTTPJob& ioJob)
{
	const BeastRequest& in = ioJob.fRequest;
	const bool options = in.method() == http::verb::options && in.target() == "*";
	if (!options && in.method() != http::verb::connect)
		return false;
	MakeResponse(ioJob);
	VHTTPResponse* response = ioJob.fResponse.Get();
	if (options) {
		response->SetResponseStatus(200);
		(void)response->GetResponseHeaders().SetHeaderValue("Allow", "GET, HEAD, POST, OPTIONS", true);
	} else {
		response->SetResponseStatus(501);
	}
	Send(ioJob, VE_OK);
	return true;
}

// A request no authentication looks at, whose handler has its answer at hand (a page of the
// page cache): answered on the I/O thread, without a worker's round trip. The job keeps its
// response for the worker otherwise.
bool VHTTPServerProject::Impl::AnswerAtOnce(VHTTPJob& ioJob)
{
	MakeResponse(ioJob);
	VHTTPResponse* response = ioJob.fResponse.Get();
	const VString& path = response->GetRequest().GetURLPath();
	VRefPtr<IAuthenticationManager> authentication;
	{
		std::lock_guard<std::mutex> lock(fHandlersLock);
		authentication = fAuthentication;
	}
	if (authentication && authentication->ChecksURLPath(path))
		return false;
	VRefPtr<IHTTPRequestHandler> handler(FindHandler(path));
	VError err = VE_OK;
	if (!handler->HandleRequestAtOnce(response, err))
		return false;
	Send(ioJob, err);
	VTask::GetCurrent()->FlushErrors();
	return true;
}

void VHTTPServerProject::Impl::Process(VHTTPJob& ioJob)
{
	if (!ioJob.fResponse)
		MakeResponse(ioJob);
	VHTTPResponse* response = ioJob.fResponse.Get();

	VError err = VE_OK;
	VRefPtr<IAuthenticationManager> authentication;
	VRefPtr<IErrorProcessingHandler> errorHandler;
	{
		std::lock_guard<std::mutex> lock(fHandlersLock);
		authentication = fAuthentication;
		errorHandler = fErrorHandler;
	}
	if (authentication) {
		err = authentication->CheckRequestAuthentication(response);
		if (err == VE_HTTP_UNAUTHORIZED)
			(void)authentication->AddAuthenticationChallenge(response);
	}
	if (err == VE_OK) {
		VRefPtr<IHTTPRequestHandler> handler(FindHandler(response->GetRequest().GetURLPath()));
		err = handler->HandleRequest(response);
		if (err != VE_OK && errorHandler)
			err = errorHandler->HandleHTTPError(err, response);
	}
	Send(ioJob, err);
}

// The answer of the exchange, an error's when inError is not 0, framed, logged and written.
void VHTTPServerProject::Impl::Send(VHTTPJob& ioJob, VError inError)
{
	BeastRequest& in = ioJob.fRequest;
	VHTTPResponse* response = ioJob.fResponse.Get();
	const IHTTPRequest& req = response->GetRequest();
	if (inError != VE_OK)
		response->ReplyWithError(inError);

	std::shared_ptr<const VHTTPServerProjectSettings::Values> shared = fOwner->GetSettings().GetShared();
	const VHTTPServerProjectSettings::Values& settings = *shared;
	sLONG status = response->GetResponseStatus() == 0 ? 200 : response->GetResponseStatus();
	sLONG version = response->GetHTTPVersion() == 1 ? 10 : response->GetHTTPVersion() == 2 ? 11 : sLONG(in.version());
	auto out = std::make_shared<BeastResponse>();
	out->version(unsigned(version));
	out->result(unsigned(status));
	std::string& body = response->GetResponseBody();

	// Compression within the project's bounds, or the bounds the response gave.
	std::string accept;
	if (response->IsCompressionAllowed() && status == 200 && settings.fCompressionLevel != 0 && !response->IsResponseHeaderSet("Content-Encoding") && req.GetHTTPHeaders().GetHeaderValue("Accept-Encoding", accept)) {
		sLONG8 minSize = response->GetCompressionMinSize() >= 0 ? response->GetCompressionMinSize() : settings.fCompressionThreshold;
		sLONG8 maxSize = response->GetCompressionMaxSize() >= 0 ? response->GetCompressionMaxSize() : settings.fCompressionMaxSize;
		EHTTPCompression kind = ChooseHTTPCompression(accept);
		std::string compressed;
		if (kind != EHTTPCompression::kNone && sLONG8(body.size()) >= minSize && sLONG8(body.size()) <= maxSize && CompressHTTPBody(body, kind, settings.fCompressionLevel, compressed)) {
			body.swap(compressed);
			(void)response->GetResponseHeaders().SetHeaderValue("Content-Encoding", kind == EHTTPCompression::kGzip ? "gzip" : "deflate", true);
			(void)response->GetResponseHeaders().SetHeaderValue("Vary", "Accept-Encoding", true);
		}
	}

	// Browsers keep to HTTPS for the time given; the field means nothing over plain HTTP.
	if (response->IsSecure() && settings.fHSTSEnabled && !response->IsResponseHeaderSet("Strict-Transport-Security"))
		(void)response->GetResponseHeaders().SetHeaderValue("Strict-Transport-Security", "max-age=" + std::to_string(settings.fHSTSMaxAge), true);

	VString date, server;
	fComponent->GetDateText(date);
	fComponent->GetServerText(server);
	out->set(http::field::date, date.ToUTF8());
	out->set(http::field::server, server.ToUTF8());
	for (const VHTTPHeader::Field& field : response->GetResponseHeaders().GetFields()) {
		// The framing fields are the server's own.
		if (EqualsNoCase(field.first, "Content-Length") || EqualsNoCase(field.first, "Transfer-Encoding") || EqualsNoCase(field.first, "Connection") || EqualsNoCase(field.first, "Date") || EqualsNoCase(field.first, "Server"))
			continue;
		if (VHTTPHeader::IsValidName(field.first) && VHTTPHeader::IsValidValue(field.second))
			out->insert(field.first, field.second);
	}
	bool keepAlive = in.keep_alive() && settings.fKeepAlive && !response->WantsToCloseConnection() && ioJob.fConnection->CountRequests() < std::max<sLONG>(1, settings.fKeepAliveMaxRequests);
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		keepAlive = keepAlive && !fStopping;
	}
	out->keep_alive(keepAlive);
	if (settings.fLogFormat >= 1 && settings.fLogFormat <= 4) {
		VHTTPRequestLogEntry entry;
		entry.fTime = std::time(nullptr);
		entry.fMilliseconds = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ioJob.fBegan).count());
		entry.fClientIP = req.GetPeerIP().ToUTF8();
		entry.fServerIP = req.GetLocalIP().ToUTF8();
		entry.fMethod = req.GetRequestMethodName().ToUTF8();
		entry.fTarget = req.GetURL().ToUTF8();
		entry.fPath = req.GetURLPath().ToUTF8();
		entry.fQuery = req.GetURLQuery().ToUTF8();
		entry.fVersion = req.GetHTTPVersionText().ToUTF8();
		entry.fUser = req.GetAuthenticationInfos().GetUserName().ToUTF8();
		VString connection;
		req.GetClientUUID().GetString(connection);
		entry.fConnection = connection.ToUTF8();
		(void)req.GetHTTPHeaders().GetHeaderValue("Host", entry.fHost);
		(void)req.GetHTTPHeaders().GetHeaderValue("Referer", entry.fReferer);
		(void)req.GetHTTPHeaders().GetHeaderValue("User-Agent", entry.fUserAgent);
		(void)req.GetHTTPHeaders().GetHeaderValue("Cookie", entry.fCookie);
		entry.fStatus = int(status);
		entry.fBytesSent = body.size();
		entry.fBytesReceived = req.GetBody().size();
		VHTTPLogBackup backup;
		backup.fMode = settings.fLogBackupMode;
		backup.fSizeLimit = settings.fLogBackupSize;
		backup.fEvery = settings.fLogBackupEvery;
		backup.fAt = settings.fLogBackupAt;
		backup.fDays = settings.fLogBackupDays;
		backup.fFilesToKeep = settings.fMaxLogFilesToKeep;
		(void)fLog.Write(settings.fLogFolder, settings.fLogFileName, int(settings.fLogFormat), settings.fLogTokens, backup, entry);
	}
	out->body() = std::move(body);
	out->prepare_payload();
	if (in.method() == http::verb::head)
		out->body().clear(); // the length of what GET would send stays
	ioJob.fConnection->Write(out, keepAlive);
}

VHTTPServerProject::VHTTPServerProject(VHTTPServerComponent* inComponent)
	: fImpl(std::make_unique<Impl>(this, inComponent))
{}

VHTTPServerProject::~VHTTPServerProject()
{
	StopProcessing();
	WaitForStop();
}

void VHTTPServerProject::AddRequestHandler(IHTTPRequestHandler* inHandler)
{
	if (!inHandler)
		return;
	VHandlerEntry entry;
	entry.fHandler.Set(inHandler);
	std::vector<VString> patterns;
	if (inHandler->GetPatterns(&patterns) == VE_OK) {
		for (const VString& text : patterns) {
			VHandlerPattern pattern;
			pattern.fMatcher.Adopt(VRegexMatcher::Create(text));
			if (!pattern.fMatcher)
				continue;
			FindLiteralPrefix(text.ToUTF8(), pattern);
			entry.fPatterns.push_back(std::move(pattern));
		}
	}
	std::lock_guard<std::mutex> lock(fImpl->fHandlersLock);
	fImpl->fHandlers.push_back(std::move(entry));
}

void VHTTPServerProject::SetAuthenticationManager(IAuthenticationManager* inManager)
{
	std::lock_guard<std::mutex> lock(fImpl->fHandlersLock);
	fImpl->fAuthentication.Set(inManager);
}

void VHTTPServerProject::SetErrorProcessingHandler(IErrorProcessingHandler* inHandler)
{
	std::lock_guard<std::mutex> lock(fImpl->fHandlersLock);
	fImpl->fErrorHandler.Set(inHandler);
}

VError VHTTPServerProject::StartProcessing()
{
	if (fImpl->fProcessing.load())
		return VE_OK;
	VHTTPServerProjectSettings::Values settings = fSettings.Get();
	if (!settings.fHTTPEnabled && !settings.fHTTPSEnabled)
		return VE_HTTP_CANNOT_LISTEN;
	auto* cache = dynamic_cast<VHTTPCacheManager*>(fImpl->fComponent->GetCacheManager());
	if (cache) {
		cache->SetEnabled(settings.fUseCache);
		cache->SetSizes(settings.fCacheMaxSize, settings.fCachedObjectMaxSize);
	}
	beast::error_code ec;
	std::string addressText = settings.fListeningAddress.empty() ? "0.0.0.0" : settings.fListeningAddress;
	auto address = asio::ip::make_address(addressText, ec);
	if (ec || settings.fPort < 0 || settings.fPort > 65535 || settings.fHTTPSPort < 0 || settings.fHTTPSPort > 65535)
		return VE_HTTP_CANNOT_LISTEN;
	std::unique_ptr<asio::ssl::context> tls;
	if (settings.fHTTPSEnabled) {
		VError error = MakeTLSContext(settings, tls);
		if (error != VE_OK) {
			// HTTPS is on by default: without its files HTTP is served alone.
			if (!settings.fHTTPEnabled)
				return error;
			if (error != VE_HTTP_TLS_FILES_MISSING)
				LogServerWarning("HTTPS is not served: the certificate or key of " + settings.fCertificatesFolder + " was refused");
			tls.reset();
		}
	}
	fImpl->fIO = std::make_unique<asio::io_context>(2);
	bool listening = true;
	if (settings.fHTTPEnabled)
		listening = OpenAcceptor(*fImpl->fIO, address, settings.fPort, fImpl->fAcceptor);
	if (listening && tls)
		listening = OpenAcceptor(*fImpl->fIO, address, settings.fHTTPSPort, fImpl->fSecureAcceptor);
	if (!listening) {
		fImpl->fAcceptor.reset();
		fImpl->fSecureAcceptor.reset();
		fImpl->fIO.reset();
		return VE_HTTP_CANNOT_LISTEN;
	}
	fImpl->fTLSContext = std::move(tls);
	fImpl->fPort.store(fImpl->fAcceptor ? sLONG(fImpl->fAcceptor->local_endpoint(ec).port()) : 0);
	fImpl->fSecurePort.store(fImpl->fSecureAcceptor ? sLONG(fImpl->fSecureAcceptor->local_endpoint(ec).port()) : 0);
	{
		std::lock_guard<std::mutex> lock(fImpl->fQueueLock);
		fImpl->fStopping = false;
		fImpl->fWantedWorkers = std::max<sLONG>(1, settings.fRequestWorkers);
		fImpl->fAvailableWorkers = 0;
		for (sLONG i = 0; i < fImpl->fWantedWorkers; ++i)
			fImpl->StartWorkerLocked();
	}
	if (fImpl->fAcceptor)
		fImpl->Accept();
	if (fImpl->fSecureAcceptor)
		fImpl->AcceptSecure();
	for (int i = 0; i < 2; ++i)
		fImpl->fIOThreads.emplace_back([io = fImpl->fIO.get()] {
			(void)VTask::GetCurrent(); // answers made at once report errors as a task's
			io->run();
		});
	fImpl->fProcessing.store(true);
	fStartedSignal.Trigger();
	return VE_OK;
}

void VHTTPServerProject::StopProcessing()
{
	if (!fImpl->fProcessing.exchange(false))
		return;
	{
		std::lock_guard<std::mutex> lock(fImpl->fQueueLock);
		fImpl->fStopping = true;
		fImpl->fQueue.clear();
	}
	fImpl->fQueueWake.notify_all();
	asio::post(*fImpl->fIO, [impl = fImpl.get()] {
		beast::error_code ec;
		if (impl->fAcceptor)
			impl->fAcceptor->close(ec);
		if (impl->fSecureAcceptor)
			impl->fSecureAcceptor->close(ec);
	});
	fImpl->fIO->stop();
	fImpl->fPort.store(0);
	fImpl->fSecurePort.store(0);
	fStoppedSignal.Trigger();
}

void VHTTPServerProject::WaitForStop()
{
	for (std::thread& thread : fImpl->fIOThreads)
		if (thread.joinable())
			thread.join();
	fImpl->fIOThreads.clear();
	// Stopping, no worker starts or leaves the list any more.
	std::list<std::thread> workers;
	std::vector<std::thread> left;
	{
		std::lock_guard<std::mutex> lock(fImpl->fQueueLock);
		workers.swap(fImpl->fWorkers);
		left.swap(fImpl->fLeftWorkers);
	}
	for (std::thread& thread : workers)
		if (thread.joinable())
			thread.join();
	for (std::thread& thread : left)
		if (thread.joinable())
			thread.join();
	fImpl->fAcceptor.reset();
	fImpl->fSecureAcceptor.reset();
	// Connections still held by the context go with it, before the TLS context they use.
	fImpl->fIO.reset();
	fImpl->fTLSContext.reset();
}

bool VHTTPServerProject::IsProcessing() const { return fImpl->fProcessing.load(); }
sLONG VHTTPServerProject::CountBusyRequests() const { return fImpl->fBusy.load(); }
sLONG8 VHTTPServerProject::GetRequestCount() const { return fImpl->fRequestCount.load(); }
sLONG VHTTPServerProject::GetListeningPort() const { return fImpl->fPort.load(); }
sLONG VHTTPServerProject::GetListeningSecurePort() const { return fImpl->fSecurePort.load(); }
bool VHTTPServerProject::IsHTTPEnabled() const { return fImpl->fProcessing.load() && fImpl->fPort.load() > 0; }
bool VHTTPServerProject::IsHTTPSEnabled() const { return fImpl->fProcessing.load() && fImpl->fSecurePort.load() > 0; }
IHTTPRequestHandler* VHTTPServerProject::GetDefaultRequestHandler() const { return fImpl->fDefaultHandler.Get(); }
IVirtualHost* VHTTPServerProject::GetVirtualHost() const { return fImpl->fHost.Get(); }

} // namespace ulmo
