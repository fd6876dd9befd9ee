// The HTTP client's transfers over libcurl: one multi handle driven by one thread; each
// client keeps an easy handle, so its next request finds the connection the multi handle
// keeps. Requests are posted to the thread and their end is signalled through the waiter's
// event; nothing here calls back into the caller's code.

#include "platform/wire/client/IHTTPTransport.h"
#include "platform/wire/client/VHTTPClient.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>

namespace ulmo {

namespace {

// An easy handle, freed by whoever lets it go last: the client, or the transfer thread when the
// client went away while its request was in flight.
struct CurlEasy {
	CURL* fHandle = curl_easy_init();
	~CurlEasy()
	{
		if (fHandle)
			curl_easy_cleanup(fHandle);
	}
};

// One request on the transfer thread, deleted there when it ends.
struct CurlJob {
	std::shared_ptr<CurlEasy> fEasyHolder;
	CURL* fEasy = nullptr;
	curl_slist* fHeaders = nullptr;
	std::shared_ptr<VHTTPTransferJob> fShared;
	const VHTTPTransferRequest* fRequest = nullptr;
	VHTTPTransferResult* fResult = nullptr;
	bool fBodyTooLarge = false;
	char fErrorBuffer[CURL_ERROR_SIZE] = {};
};

bool StartsWithHTTP(const char* inLine, size_t inLength) { return inLength >= 5 && std::string_view(inLine, 5) == "HTTP/"; }

std::string_view TrimLine(std::string_view inText)
{
	while (!inText.empty() && (inText.back() == '\r' || inText.back() == '\n' || inText.back() == ' ' || inText.back() == '\t'))
		inText.remove_suffix(1);
	while (!inText.empty() && (inText.front() == ' ' || inText.front() == '\t'))
		inText.remove_prefix(1);
	return inText;
}

// Each response of the exchange (a 401 before its retry, a redirect, a 100) starts over: the
// result keeps the last one's status line and headers.
size_t HeaderCallback(char* inData, size_t inSize, size_t inCount, void* inJob)
{
	auto* job = static_cast<CurlJob*>(inJob);
	size_t length = inSize * inCount;
	VHTTPTransferResult& result = *job->fResult;
	if (StartsWithHTTP(inData, length)) {
		result.fStatusLine.assign(TrimLine(std::string_view(inData, length)));
		result.fHeaders.clear();
		return length;
	}
	std::string_view line = std::string_view(inData, length);
	if (TrimLine(line).empty())
		return length;
	if ((line.front() == ' ' || line.front() == '\t') && !result.fHeaders.empty()) {
		result.fHeaders.back().second += ' ';
		result.fHeaders.back().second += TrimLine(line);
		return length;
	}
	size_t colon = line.find(':');
	if (colon == std::string_view::npos)
		return length;
	result.fHeaders.emplace_back(std::string(TrimLine(line.substr(0, colon))), std::string(TrimLine(line.substr(colon + 1))));
	return length;
}

size_t WriteCallback(char* inData, size_t inSize, size_t inCount, void* inJob)
{
	auto* job = static_cast<CurlJob*>(inJob);
	size_t length = inSize * inCount;
	std::string& body = job->fResult->fBody;
	// Room for the announced length at once, within the limit, rather than growing by steps.
	if (body.empty()) {
		curl_off_t announced = -1;
		if (curl_easy_getinfo(job->fEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0 && uint64_t(announced) <= job->fRequest->fMaxBodySize)
			body.reserve(size_t(announced));
	}
	const uint64_t limit = job->fRequest->fMaxBodySize;
	const uint64_t needed = uint64_t(body.size()) + length;
	if (needed > limit) {
		job->fBodyTooLarge = true;
		return 0;
	}
	// The body grows by doubling, never past the limit: a string left to grow by itself
	// could take twice the limit for a body just under it. A fresh string is reserved, as a
	// reserve of less than twice the capacity would double it anyway.
	if (needed > body.capacity()) {
		std::string grown;
		grown.reserve(size_t(std::min(limit, std::max(needed, uint64_t(body.capacity()) * 2))));
		grown.append(body);
		body.swap(grown);
	}
	body.append(inData, length);
	return length;
}

int ProgressCallback(void* inJob, curl_off_t inDownTotal, curl_off_t inDownNow, curl_off_t, curl_off_t)
{
	auto* job = static_cast<CurlJob*>(inJob);
	job->fResult->fBytesExpected.store(int64_t(inDownTotal));
	job->fResult->fBytesReceived.store(int64_t(inDownNow));
	return 0;
}

// The system's store stays; the extra certificate of the TLS settings is added beside it.
CURLcode AddExtraCertificates(CURL*, void* inContext, void* inJob)
{
	auto* job = static_cast<CurlJob*>(inJob);
	const std::string& pem = job->fRequest->fTLS.fExtraCert;
	if (pem.empty())
		return CURLE_OK;
	X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(inContext));
	BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
	if (!bio || !store)
		return CURLE_OK;
	while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
		X509_STORE_add_cert(store, certificate);
		X509_free(certificate);
	}
	BIO_free(bio);
	ERR_clear_error();
	return CURLE_OK;
}

long AuthMask(EHTTPAuthMode inMode)
{
	switch (inMode) {
		case kHTTPAuthBasicFirst:
			return long(CURLAUTH_BASIC);
		case kHTTPAuthBasicOnChallenge:
			return long(CURLAUTH_BASIC | CURLAUTH_ONLY);
		case kHTTPAuthDigest:
			return long(CURLAUTH_DIGEST);
		case kHTTPAuthAnyOnChallenge:
			return long(CURLAUTH_BASIC | CURLAUTH_DIGEST);
		case kHTTPAuthNTLM:
			return long(CURLAUTH_NTLM);
		default:
			return long(CURLAUTH_NONE);
	}
}

long MinTLSVersion(int32_t inVersion)
{
	switch (inVersion) {
		case 1:
			return CURL_SSLVERSION_TLSv1_0;
		case 2:
			return CURL_SSLVERSION_TLSv1_1;
		case 4:
			return CURL_SSLVERSION_TLSv1_3;
		default:
			return CURL_SSLVERSION_TLSv1_2;
	}
}

sLONG ClientError(CURLcode inCode, bool inBodyTooLarge)
{
	switch (inCode) {
		case CURLE_OK:
			return 0;
		case CURLE_OPERATION_TIMEDOUT:
			return kHTTPClientErrorTimeout;
		case CURLE_COULDNT_RESOLVE_HOST:
		case CURLE_COULDNT_RESOLVE_PROXY:
			return kHTTPClientErrorHostNotFound;
		case CURLE_COULDNT_CONNECT:
			return kHTTPClientErrorCannotConnect;
		case CURLE_PEER_FAILED_VERIFICATION:
		case CURLE_SSL_CONNECT_ERROR:
		case CURLE_SSL_CERTPROBLEM:
		case CURLE_SSL_CIPHER:
		case CURLE_SSL_CACERT_BADFILE:
		case CURLE_SSL_ISSUER_ERROR:
			return kHTTPClientErrorSecureConnection;
		case CURLE_FILESIZE_EXCEEDED:
			return kHTTPClientErrorBodyTooLarge;
		case CURLE_WRITE_ERROR:
			return inBodyTooLarge ? kHTTPClientErrorBodyTooLarge : kHTTPClientErrorFailed;
		case CURLE_UNSUPPORTED_PROTOCOL:
		case CURLE_URL_MALFORMAT:
			return kHTTPClientErrorBadURL;
		case CURLE_TOO_MANY_REDIRECTS:
			return kHTTPClientErrorTooManyRedirects;
		default:
			return kHTTPClientErrorFailed;
	}
}

void SetupEasy(CurlJob& ioJob)
{
	CURL* easy = ioJob.fEasy;
	const VHTTPTransferRequest& r = *ioJob.fRequest;
	// A reset keeps the handle's connection and caches.
	curl_easy_reset(easy);
	curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ioJob.fErrorBuffer);
	curl_easy_setopt(easy, CURLOPT_URL, r.fURL.c_str());
	curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.fFollowRedirects ? 1L : 0L);
	curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(r.fMaxRedirects));
	// Credentials never follow a redirect to another host, port or scheme.
	curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
	curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(r.fConnectTimeoutMs));
	curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
	curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(r.fReadWriteTimeoutMs > 1000 ? r.fReadWriteTimeoutMs / 1000 : 1));
	curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, r.fKeepAlive ? 0L : 1L);
	curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, r.fFreshConnection ? 1L : 0L);
	if (r.fCompression)
		curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
	if (!r.fProxy.empty())
		curl_easy_setopt(easy, CURLOPT_PROXY, r.fProxy.c_str());

	if (r.fMethod == "GET" && !r.fHasBody)
		curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
	else if (r.fMethod == "HEAD")
		curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
	else if (r.fMethod != "POST" || !r.fHasBody)
		curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.fMethod.c_str());
	if (r.fHasBody && r.fMethod != "HEAD") {
		curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.fBody.size()));
		curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.fBody.data());
	}

	// The request's own headers; no "Expect: 100-continue" wait before a body.
	bool hasContentType = false;
	for (const auto& [name, value] : r.fHeaders) {
		std::string line = value.empty() ? name + ";" : name + ": " + value;
		ioJob.fHeaders = curl_slist_append(ioJob.fHeaders, line.c_str());
		if (EqualsNoCase(name, "Content-Type"))
			hasContentType = true;
	}
	ioJob.fHeaders = curl_slist_append(ioJob.fHeaders, "Expect:");
	if (r.fHasBody && !hasContentType)
		ioJob.fHeaders = curl_slist_append(ioJob.fHeaders, "Content-Type:");
	curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ioJob.fHeaders);

	if (r.fServerAuth != kHTTPAuthNone) {
		curl_easy_setopt(easy, CURLOPT_HTTPAUTH, AuthMask(r.fServerAuth));
		curl_easy_setopt(easy, CURLOPT_USERNAME, r.fUser.c_str());
		curl_easy_setopt(easy, CURLOPT_PASSWORD, r.fPassword.c_str());
	}
	if (r.fProxyAuth != kHTTPAuthNone) {
		curl_easy_setopt(easy, CURLOPT_PROXYAUTH, AuthMask(r.fProxyAuth));
		curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, r.fProxyUser.c_str());
		curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, r.fProxyPassword.c_str());
	}

	curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(easy, CURLOPT_SSLVERSION, MinTLSVersion(r.fTLS.fMinTLSVersion));
	if (!r.fTLS.fCipherList.empty())
		curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, r.fTLS.fCipherList.c_str());
	// A cached store, or a session resumed without verification, would keep trusting an extra
	// certificate that was removed since.
	curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
	curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
	if (!r.fClientCertificateChain.empty() && !r.fClientKey.empty()) {
		// Copied by the library; the key text is not kept past the transfer's options.
		curl_blob certificate{ const_cast<char*>(r.fClientCertificateChain.data()), r.fClientCertificateChain.size(), CURL_BLOB_COPY };
		curl_blob key{ const_cast<char*>(r.fClientKey.data()), r.fClientKey.size(), CURL_BLOB_COPY };
		curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM");
		curl_easy_setopt(easy, CURLOPT_SSLCERT_BLOB, &certificate);
		curl_easy_setopt(easy, CURLOPT_SSLKEYTYPE, "PEM");
		curl_easy_setopt(easy, CURLOPT_SSLKEY_BLOB, &key);
	}
	curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, AddExtraCertificates);
	curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &ioJob);

	curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
	curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ioJob);
	curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
	curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ioJob);
	curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
	curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &ioJob);
	curl_easy_setopt(easy, CURLOPT_PRIVATE, &ioJob);
}

// Fills the result, signals the waiter and deletes the job.
void FinishJob(CurlJob* inJob, CURLcode inCode)
{
	VHTTPTransferResult& result = *inJob->fResult;
	long status = 0;
	if (inJob->fEasy)
		curl_easy_getinfo(inJob->fEasy, CURLINFO_RESPONSE_CODE, &status);
	result.fStatus = sLONG(status);
	result.fError = ClientError(inCode, inJob->fBodyTooLarge);
	if (inJob->fBodyTooLarge)
		result.fErrorText = "the response body is larger than the client accepts";
	else if (inCode != CURLE_OK)
		result.fErrorText = inJob->fErrorBuffer[0] ? inJob->fErrorBuffer : curl_easy_strerror(inCode);
	if (result.fError != 0)
		result.fBody.clear();
	curl_slist_free_all(inJob->fHeaders);
	std::shared_ptr<VHTTPTransferJob> shared = std::move(inJob->fShared);
	delete inJob;
	shared->fDone.Unlock();
}

class CurlWire {
public:
	CurlWire()
		: fMulti(curl_multi_init())
	{
		fThread = std::thread([this] { Run(); });
		fThread.detach();
	}

	bool IsReady() const { return fMulti != nullptr; }

	void Post(CurlJob* inJob)
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fPending.push_back(inJob);
		}
		curl_multi_wakeup(fMulti);
	}

private:
	void Run()
	{
		for (;;) {
			std::deque<CurlJob*> added;
			{
				std::lock_guard<std::mutex> lock(fMutex);
				added.swap(fPending);
			}
			for (CurlJob* job : added) {
				if (curl_multi_add_handle(fMulti, job->fEasy) != CURLM_OK)
					FinishJob(job, CURLE_FAILED_INIT);
			}
			int running = 0;
			curl_multi_perform(fMulti, &running);
			int queued = 0;
			while (CURLMsg* message = curl_multi_info_read(fMulti, &queued)) {
				if (message->msg != CURLMSG_DONE)
					continue;
				CURL* easy = message->easy_handle;
				CURLcode code = message->data.result;
				CurlJob* job = nullptr;
				curl_easy_getinfo(easy, CURLINFO_PRIVATE, &job);
				curl_multi_remove_handle(fMulti, easy);
				if (job)
					FinishJob(job, code);
			}
			curl_multi_poll(fMulti, nullptr, 0, 1000, nullptr);
		}
	}

	CURLM* fMulti;
	std::mutex fMutex;
	std::deque<CurlJob*> fPending;
	std::thread fThread;
};

class CurlTransfer : public IHTTPTransfer {
public:
	explicit CurlTransfer(CurlWire& inWire)
		: fWire(inWire)
		, fEasy(std::make_shared<CurlEasy>())
	{}

	void Start(std::shared_ptr<VHTTPTransferJob> inJob) override
	{
		inJob->fResult.Reset();
		auto* job = new CurlJob;
		job->fEasyHolder = fEasy;
		job->fEasy = fEasy->fHandle;
		job->fRequest = &inJob->fRequest;
		job->fResult = &inJob->fResult;
		job->fShared = std::move(inJob);
		if (!job->fEasy) {
			FinishJob(job, CURLE_FAILED_INIT);
			return;
		}
		SetupEasy(*job);
		fWire.Post(job);
	}

	// A request without keep-alive closes its connection when it ends, and the client asks
	// for a fresh one after a failure: the pooled connections are the multi handle's, so
	// nothing is left to close here.
	void CloseConnection() override {}

private:
	CurlWire& fWire;
	std::shared_ptr<CurlEasy> fEasy;
};

class CurlTransport : public IHTTPTransport {
public:
	IHTTPTransfer* NewTransfer() override { return new CurlTransfer(fWire); }
	bool IsReady() const { return fWire.IsReady(); }

private:
	CurlWire fWire;
};

} // namespace

} // namespace ulmo

// The transport lives as long as the process: its thread never stops.
extern "C" __attribute__((visibility("default"))) ulmo::IHTTPTransport* QzHTTPTransport()
{
	if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
		return nullptr;
	static auto* sTransport = new ulmo::CurlTransport;
	return sTransport->IsReady() ? sTransport : nullptr;
}
