#pragma once

// The HTTP client of a language process: one request at a time over http or https, with
// credentials for the server and a proxy, time-outs, redirects and compression. The transfer
// runs on the transport's thread (IHTTPTransport.h) while the calling task waits on an event,
// so a cooperative process lets the others run; the progress callback is called in the waiting
// task between waits, never from the transfer thread.
//
// Certificates and host names are always verified, against the system's store plus the extra
// certificate of SslFramework. Custom methods and header names must be tokens, header values
// hold no CR, LF or NUL: what would change the request's framing is refused, not sent.

#include "platform/wire/client/VAuthInfos.h"
#include "platform/wire/http/VHTTPHeader.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ulmo {

class IHTTPTransfer;
struct VHTTPTransferJob;
struct VHTTPTransferRequest;

// The method numbers of Send.
enum EHTTPMethod : sLONG {
	HTTP_CUSTOM = -1,
	HTTP_GET = 0,
	HTTP_HEAD = 1,
	HTTP_POST = 2,
	HTTP_PUT = 3,
	HTTP_DELETE = 4,
	HTTP_TRACE = 5,
	HTTP_OPTIONS = 6
};

// What Send answers besides 0. -10021 is the time-out the language reports apart.
enum EHTTPClientError : sLONG {
	kHTTPClientErrorTimeout = -10021,
	kHTTPClientErrorFailed = -10001, // the exchange broke off
	kHTTPClientErrorHostNotFound = -10002,
	kHTTPClientErrorCannotConnect = -10003,
	kHTTPClientErrorSecureConnection = -10004, // TLS failed or the peer's certificate was refused
	kHTTPClientErrorBodyTooLarge = -10005,
	kHTTPClientErrorBadURL = -10006, // no http or https URL
	kHTTPClientErrorTooManyRedirects = -10007,
	kHTTPClientErrorNoTransport = -10008
};

class VHTTPClient {
public:
	// Called in the waiting task while a transfer runs: bytes received and expected (0 unknown).
	using ProgressCallBack = void (*)(void* inData, int64_t inReceived, int64_t inExpected);
	// Asked for credentials after a refusal; true when it filled the infos.
	using AuthenticationDialogCallBack = bool (*)(VAuthInfos& ioInfos, void* inParent);

	static constexpr sLONG kDefaultConnectionTimeout = 30; // seconds
	static constexpr sLONG kDefaultMaxRedirections = 10;

	VHTTPClient();
	~VHTTPClient();
	VHTTPClient(const VHTTPClient&) = delete;
	VHTTPClient& operator=(const VHTTPClient&) = delete;

	// Forgets the request and the response; options, credentials handed over and the kept
	// connection stay.
	void Clear();
	// A new request to the URL; an empty proxy text uses the system's proxy settings.
	void Init(const VString& inURL, const VString& inProxy, bool inKeepAlive, bool inUseAuthentication);
	void SetMayUsePreAuthentication(bool inMay) { fMayUsePreAuthentication = inMay; }
	// Credentials for the server, or for the proxy with inProxy.
	void SetAuthenticationValues(const VString& inUser, const VString& inPassword, sLONG inMethod, bool inProxy);
	// The credentials of the last exchange that the server (or the proxy) did not refuse, those
	// the dialog gave among them; invalid when none were used.
	const VAuthInfos& GetSavedHTTPAuthenticationInfos() const { return fSavedServerInfos; }
	const VAuthInfos& GetSavedProxyAuthenticationInfos() const { return fSavedProxyInfos; }
	// Credentials an earlier client saved, used for the request (credentials set after them
	// replace them).
	void SetSavedHTTPAuthenticationInfos(const VAuthInfos& inInfos);
	void SetSavedProxyAuthenticationInfos(const VAuthInfos& inInfos);

	// False, nothing added, for a name that is no token or a value holding CR, LF or NUL.
	bool AddHeader(const VString& inName, const VString& inValue);
	VHTTPHeader& GetRequestHTTPHeaders() { return fRequestHeaders; }
	// The Content-Type of the request: media type and the charset parameter (empty when none).
	bool GetContentType(VString& outMediaType, VString& outCharSet) const;
	void SetContentType(const VString& inContentType);
	void SetRequestBody(const void* inBytes, VSize inLength);
	void AppendToRequestBody(const void* inBytes, VSize inLength);
	const std::string& GetRequestBody() const { return fRequestBody; }
	// The request body deflated (the zlib format) at the level (-1 zlib's default, 1 to 9):
	// false, the body unchanged, when zlib fails. The caller names the coding.
	bool CompressRequestBody(sLONG inLevel);
	// An Authorization (or, with inProxy, Proxy-Authorization) header of the credentials sent
	// with the request, ahead of any challenge: inMethodCode 2 is Basic, the only one that can
	// be sent ahead. False, nothing added, for another code, invalid credentials or a user
	// name holding ":" (Basic cannot carry it).
	bool AddAuthorizationHeader(const VAuthInfos& inInfos, sLONG inMethodCode, bool inProxy);
	void SetConnectionKeepAlive(bool inKeepAlive) { fKeepAlive = inKeepAlive; }
	bool GetConnectionKeepAlive() const { return fKeepAlive; }
	// False for a name that is no token (RFC 9110); the name goes out as written.
	bool SetCustomRequestMethod(const VString& inMethod);

	// Sends the request with the method (HTTP_CUSTOM: the custom method) and waits for the
	// answer; 0 or an EHTTPClientError.
	[[nodiscard]] sLONG Send(sLONG inMethod);

	sLONG GetHTTPStatusCode() const { return fStatus; }
	const std::vector<VHTTPHeader::Field>& GetResponseHeaders() const { return fResponseHeaders; }
	// The first value of the response header; false when none.
	bool GetResponseHeaderValue(const VString& inName, VString& outValue) const;
	const std::string& GetResponseBody() const { return fResponseBody; }
	// "HTTP/1.1 404 Not Found" of the last response; empty when none came.
	VString GetStatusLineString() const;
	// The host of the request's URL.
	VString GetDomain() const;
	// The host and port of an http or https URL (the scheme's port when none is written);
	// false for another URL or a port that is no number from 1 to 65535.
	static bool ParseURL(const VString& inURL, VString& outHost, sLONG& outPort);
	// What the transport said of the last failure; empty after a success.
	const std::string& GetErrorText() const { return fErrorText; }
	void CloseConnection();

	// In seconds; 0 or less restores the default.
	sLONG GetConnectionTimeout() const { return fConnectionTimeout; }
	void SetConnectionTimeout(sLONG inSeconds);
	sLONG GetReadWriteTimeout() const { return fReadWriteTimeout; }
	void SetReadWriteTimeout(sLONG inSeconds);
	bool GetFollowRedirect() const { return fFollowRedirect; }
	void SetFollowRedirect(bool inFollow) { fFollowRedirect = inFollow; }
	sLONG GetMaxRedirections() const { return fMaxRedirections; }
	void SetMaxRedirections(sLONG inCount) { fMaxRedirections = inCount < 0 ? 0 : inCount; }
	bool GetShowAuthenticationDialog() const { return fShowAuthenticationDialog; }
	void SetShowAuthenticationDialog(bool inShow) { fShowAuthenticationDialog = inShow; }
	bool GetUseAuthentication() const { return fUseAuthentication; }
	void SetUseAuthentication(bool inUse) { fUseAuthentication = inUse; }
	bool GetResetAuthenticationInfos() const { return fResetAuthenticationInfos; }
	void SetResetAuthenticationInfos(bool inReset) { fResetAuthenticationInfos = inReset; }
	bool GetUseHTTPCompression() const { return fUseHTTPCompression; }
	void SetUseHTTPCompression(bool inUse) { fUseHTTPCompression = inUse; }
	// The largest decoded body accepted (64 MiB unless set), checked as the body decodes; a
	// larger one ends the exchange with kHTTPClientErrorBodyTooLarge.
	uint64_t GetMaxResponseBodySize() const { return fMaxResponseBodySize; }
	void SetMaxResponseBodySize(uint64_t inBytes) { fMaxResponseBodySize = inBytes; }

	void SetProgressCallBack(ProgressCallBack inCallBack, void* inData);
	void SetAuthenticationDialogCallBack(AuthenticationDialogCallBack inCallBack, void* inParent);
	bool HasAuthenticationDialogCallBack() const { return fDialogCallBack != nullptr; }

	// An RFC 9110 token: one or more of the letters, digits and !#$%&'*+-.^_`|~.
	static bool IsToken(std::string_view inText);
	// The method's name; empty for HTTP_CUSTOM or an unknown number.
	static const char* GetMethodName(sLONG inMethod);

private:
	void FillTransferRequest(VHTTPTransferRequest& outRequest, const std::string& inMethod) const;
	// Runs the job and waits for it; 0 or its error.
	sLONG RunTransfer(const std::shared_ptr<VHTTPTransferJob>& inJob);

	std::string fURL;
	std::string fProxy;
	bool fKeepAlive = false;
	bool fUseAuthentication = false;
	bool fMayUsePreAuthentication = false;
	VAuthInfos fServerInfos;
	VAuthInfos fProxyInfos;
	VAuthInfos fSavedServerInfos;
	VAuthInfos fSavedProxyInfos;
	VHTTPHeader fRequestHeaders;
	std::string fRequestBody;
	bool fHasRequestBody = false;
	std::string fCustomMethod;

	sLONG fStatus = 0;
	std::string fStatusLine;
	std::vector<VHTTPHeader::Field> fResponseHeaders;
	std::string fResponseBody;
	std::string fErrorText;

	sLONG fConnectionTimeout = kDefaultConnectionTimeout;
	sLONG fReadWriteTimeout = kDefaultConnectionTimeout;
	bool fFollowRedirect = true;
	sLONG fMaxRedirections = kDefaultMaxRedirections;
	bool fShowAuthenticationDialog = false;
	bool fResetAuthenticationInfos = false;
	bool fUseHTTPCompression = false;
	bool fFreshConnection = false;
	uint64_t fMaxResponseBodySize;

	ProgressCallBack fProgressCallBack = nullptr;
	void* fProgressData = nullptr;
	AuthenticationDialogCallBack fDialogCallBack = nullptr;
	void* fDialogParent = nullptr;

	std::unique_ptr<IHTTPTransfer> fTransfer;
};

} // namespace ulmo
