/*
 * Turns a client's settings, headers, body and credentials into a transfer job, has the transport
 * run it and copies the answer back into the client. Init wipes the last request, the setters fill
 * the new one, and Send takes a snapshot of it through FillTransferRequest before RunTransfer
 * starts the job and waits. Send can run the same job up to three times: the first try, a second
 * after a 401 that refuses Basic sent ahead, and one more with credentials from the dialog. The
 * transfer object is created on first use and kept for later requests.
 */
#include "platform/wire/client/VHTTPClient.h"

#include "platform/wire/client/ClientCertificateSource.h"

#include "platform/wire/client/IHTTPTransport.h"
#include "platform/wire/http/HTTPCompression.h"

#include <cctype>
#include <cstring>

namespace ulmo {

namespace {

// The decoded body read into a text or a BLOB: a compressed answer of a few megabytes can
// expand to gigabytes.
constexpr uint64_t kDefaultMaxBodySize = uint64_t(64) << 20;
// How long the waiting task sleeps between two progress calls.
constexpr sLONG kProgressIntervalMs = 50;

bool IsTokenChar(unsigned char c)
{
	if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
		return true;
	// strchr also finds the terminating NUL of its string, so without the test for 0 a NUL byte
	// would pass as a token character.
	return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsSecureURL(const std::string& inURL) { return BeginsWithNoCase(inURL, "https://"); }

bool IsHTTPURL(const std::string& inURL) { return BeginsWithNoCase(inURL, "http://") || IsSecureURL(inURL); }

// Basic is merely encoded, not encrypted, so it goes out ahead of a challenge only over https and
// with pre-authentication allowed. With kAuthAny and pre-authentication on, an https URL gives
// kHTTPAuthBasicFirst and an http URL kHTTPAuthAnyOnChallenge. Digest and NTLM answer data the
// server sends, so the two flags don't matter to them.
EHTTPAuthMode ServerAuthMode(const VAuthInfos& inInfos, bool inPreAuthentication, bool inSecure)
{
	switch (inInfos.GetAuthenticationMethod()) {
		case VAuthInfos::kAuthBasic:
			return inPreAuthentication && inSecure ? kHTTPAuthBasicFirst : kHTTPAuthBasicOnChallenge;
		case VAuthInfos::kAuthDigest:
			return kHTTPAuthDigest;
		case VAuthInfos::kAuthNTLM:
			return kHTTPAuthNTLM;
		default:
			return inPreAuthentication && inSecure ? kHTTPAuthBasicFirst : kHTTPAuthAnyOnChallenge;
	}
}

// A proxy named by the client's settings gets its credentials with the first request when
// pre-authentication is allowed; they never reach the origin.
EHTTPAuthMode ProxyAuthMode(const VAuthInfos& inInfos, bool inPreAuthentication)
{
	switch (inInfos.GetAuthenticationMethod()) {
		case VAuthInfos::kAuthBasic:
			return inPreAuthentication ? kHTTPAuthBasicFirst : kHTTPAuthBasicOnChallenge;
		case VAuthInfos::kAuthDigest:
			return kHTTPAuthDigest;
		case VAuthInfos::kAuthNTLM:
			return kHTTPAuthNTLM;
		default:
			return inPreAuthentication ? kHTTPAuthBasicFirst : kHTTPAuthAnyOnChallenge;
	}
}

// The first match in the order of the fields wins. The pointer leads into the vector and dies when
// the fields are cleared or moved.
const std::string* FindHeader(const std::vector<VHTTPHeader::Field>& inFields, std::string_view inName)
{
	for (const VHTTPHeader::Field& field : inFields)
		if (EqualsNoCase(field.first, inName))
			return &field.second;
	return nullptr;
}

// A quoted parameter of a challenge ("realm", "domain"), empty when it has none.
VString ChallengeParameter(const std::string* inChallenge, const std::string& inName)
{
	VString value;
	if (!inChallenge)
		return value;
	// The search runs on a lower-case copy and inName must be lower case too. The copy changes
	// byte for byte, so a position found in it also fits the original, from which the value is cut
	// with its case kept. In Digest realm="Shop" the name is found at 7, the value starts at 7 + 5
	// + 2 = 14 and the closing quote is at 18.
	std::string lower = *inChallenge;
	for (char& c : lower)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	size_t at = lower.find(inName + "=\"");
	if (at == std::string::npos)
		return value;
	at += inName.size() + 2;
	size_t end = inChallenge->find('"', at);
	if (end != std::string::npos)
		value.FromUTF8(inChallenge->substr(at, end - at));
	return value;
}

} // namespace

VHTTPClient::VHTTPClient()
	: fMaxResponseBodySize(kDefaultMaxBodySize)
{}

// Defined here and not in the header, where IHTTPTransfer is just declared: the unique_ptr needs
// the complete type to delete it.
VHTTPClient::~VHTTPClient() = default;

bool VHTTPClient::IsToken(std::string_view inText)
{
	if (inText.empty())
		return false;
	for (unsigned char c : inText)
		if (!IsTokenChar(c))
			return false;
	return true;
}

const char* VHTTPClient::GetMethodName(sLONG inMethod)
{
	// Indexed by the method number, so the order must follow EHTTPMethod from HTTP_GET (0) to
	// HTTP_OPTIONS (6). Send refuses the empty name that other numbers give.
	static const char* const kNames[] = { "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "OPTIONS" };
	return inMethod >= HTTP_GET && inMethod <= HTTP_OPTIONS ? kNames[inMethod] : "";
}

void VHTTPClient::Clear()
{
	fURL.clear();
	fProxy.clear();
	fRequestHeaders.Clear();
	fRequestBody.clear();
	fHasRequestBody = false;
	fCustomMethod.clear();
	fStatus = 0;
	fStatusLine.clear();
	fResponseHeaders.clear();
	fResponseBody.clear();
	fErrorText.clear();
	fServerInfos.Clear();
	fProxyInfos.Clear();
	fSavedServerInfos.Clear();
	fSavedProxyInfos.Clear();
}

void VHTTPClient::Init(const VString& inURL, const VString& inProxy, bool inKeepAlive, bool inUseAuthentication)
{
	// Has to come first, as it empties the URL and the proxy set below. Headers, body and
	// credentials given before Init are lost as well.
	Clear();
	fURL = inURL.ToUTF8();
	fProxy = inProxy.ToUTF8();
	fKeepAlive = inKeepAlive;
	fUseAuthentication = inUseAuthentication;
}

void VHTTPClient::SetAuthenticationValues(const VString& inUser, const VString& inPassword, sLONG inMethod, bool inProxy)
{
	// Leaves fUseAuthentication as it is: while that is off, FillTransferRequest ignores the
	// values stored here.
	VAuthInfos& infos = inProxy ? fProxyInfos : fServerInfos;
	infos.SetUserName(inUser);
	infos.SetPassword(inPassword);
	infos.SetAuthenticationMethod(inMethod);
}

void VHTTPClient::SetSavedHTTPAuthenticationInfos(const VAuthInfos& inInfos)
{
	fServerInfos = inInfos;
	fUseAuthentication = true;
}

void VHTTPClient::SetSavedProxyAuthenticationInfos(const VAuthInfos& inInfos)
{
	fProxyInfos = inInfos;
	fUseAuthentication = true;
}

bool VHTTPClient::AddHeader(const VString& inName, const VString& inValue)
{
	std::string name = inName.ToUTF8();
	std::string value = inValue.ToUTF8();
	// Both checks look at the UTF-8 bytes, so a name with a non-ASCII letter is refused.
	if (!IsToken(name) || !VHTTPHeader::IsValidValue(value))
		return false;
	return fRequestHeaders.SetHeaderValue(name, value, false);
}

bool VHTTPClient::GetContentType(VString& outMediaType, VString& outCharSet) const
{
	outMediaType.Clear();
	outCharSet.Clear();
	std::string value;
	if (!fRequestHeaders.GetHeaderValue("Content-Type", value))
		return false;
	std::string_view type(value);
	size_t semicolon = type.find(';');
	// Without a semicolon the position is npos and substr takes the whole value; "text/xml;
	// charset=utf-8" gives "text/xml".
	outMediaType.FromUTF8(TrimSpaces(type.substr(0, semicolon)));
	std::string charSet;
	if (GetHeaderParameter(value, "charset", charSet))
		outCharSet.FromUTF8(charSet);
	return true;
}

void VHTTPClient::SetContentType(const VString& inContentType)
{
	(void)fRequestHeaders.SetHeaderValue("Content-Type", inContentType.ToUTF8(), true);
}

void VHTTPClient::SetRequestBody(const void* inBytes, VSize inLength)
{
	fRequestBody.assign(static_cast<const char*>(inBytes), inLength);
	// Kept apart from the body's length, so a body set with zero bytes still counts as one.
	fHasRequestBody = true;
}

bool VHTTPClient::SetCustomRequestMethod(const VString& inMethod)
{
	std::string method = inMethod.ToUTF8();
	// A refused name leaves the custom method set earlier in place.
	if (!IsToken(method))
		return false;
	fCustomMethod = std::move(method);
	return true;
}

bool VHTTPClient::GetResponseHeaderValue(const VString& inName, VString& outValue) const
{
	outValue.Clear();
	const std::string* value = FindHeader(fResponseHeaders, inName.ToUTF8());
	if (value)
		outValue.FromUTF8(*value);
	return value != nullptr;
}

VString VHTTPClient::GetStatusLineString() const
{
	VString line;
	line.FromUTF8(fStatusLine);
	return line;
}

namespace {

// The authority of the URL without user information: host (brackets of an IPv6 address
// removed) and the port's text, empty when none is written.
void SplitAuthority(std::string_view inURL, std::string_view& outHost, std::string_view& outPort)
{
	size_t scheme = inURL.find("://");
	std::string_view rest = scheme == std::string_view::npos ? inURL : inURL.substr(scheme + 3);
	rest = rest.substr(0, rest.find_first_of("/?#"));
	size_t at = rest.rfind('@');
	if (at != std::string_view::npos)
		rest = rest.substr(at + 1);
	outPort = {};
	if (!rest.empty() && rest.front() == '[') {
		size_t close = rest.find(']');
		outHost = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
		if (close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == ':')
			outPort = rest.substr(close + 2);
	} else {
		size_t colon = rest.find(':');
		outHost = rest.substr(0, colon);
		if (colon != std::string_view::npos)
			outPort = rest.substr(colon + 1);
	}
}

} // namespace

bool VHTTPClient::ParseURL(const VString& inURL, VString& outHost, sLONG& outPort)
{
	// The views host and port point into this string, so it must outlive them.
	const std::string url = inURL.ToUTF8();
	// Emptied up front: whenever the answer is false, the host is empty and the port 0.
	outHost.Clear();
	outPort = 0;
	if (!IsHTTPURL(url))
		return false;
	std::string_view host, port;
	SplitAuthority(url, host, port);
	if (host.empty())
		return false;
	if (port.empty()) {
		outPort = IsSecureURL(url) ? 443 : 80;
	} else {
		sLONG value = 0;
		for (char c : port) {
			// Testing value before the next digit goes in keeps it at 655359 or less, so a long
			// run of digits can't overflow. "999999" is refused at its sixth digit, "99999" by the
			// range test after the loop.
			if (c < '0' || c > '9' || value > 65535)
				return false;
			value = value * 10 + (c - '0');
		}
		if (value < 1 || value > 65535)
			return false;
		outPort = value;
	}
	outHost.FromUTF8(host);
	return true;
}

VString VHTTPClient::GetDomain() const
{
	std::string_view host, port;
	SplitAuthority(fURL, host, port);
	VString domain;
	domain.FromUTF8(host);
	return domain;
}

void VHTTPClient::AppendToRequestBody(const void* inBytes, VSize inLength)
{
	fRequestBody.append(static_cast<const char*>(inBytes), inLength);
	fHasRequestBody = true;
}

// Works on the body collected so far, so call it after the last AppendToRequestBody: bytes added
// later would follow the compressed data uncompressed. The result goes to a string of its own and
// is swapped in on success.
bool VHTTPClient::CompressRequestBody(sLONG inLevel)
{
	std::string compressed;
	if (!CompressHTTPBody(fRequestBody, EHTTPCompression::kDeflate, inLevel, compressed))
		return false;
	fRequestBody.swap(compressed);
	return true;
}

bool VHTTPClient::AddAuthorizationHeader(const VAuthInfos& inInfos, sLONG inMethodCode, bool inProxy)
{
	constexpr sLONG kBasicCode = 2;
	// The receiver splits the pair at its first colon: user "a:b" with password "c" would be read
	// as user "a" with password "b:c".
	if (inMethodCode != kBasicCode || !inInfos.IsValid() || inInfos.GetUserName().FindUniChar(':') > 0)
		return false;
	const std::string pair = inInfos.GetUserName().ToUTF8() + ":" + inInfos.GetPassword().ToUTF8();
	VString encoded;
	encoded.EncodeBase64(pair.data(), pair.size());
	VString value("Basic ");
	value.AppendString(encoded);
	return AddHeader(VString(inProxy ? "Proxy-Authorization" : "Authorization"), value);
}

void VHTTPClient::CloseConnection()
{
	// No transfer exists before the first Send. The flag below makes the next request ask for a
	// new connection, whatever the transport does in its own CloseConnection.
	if (fTransfer)
		fTransfer->CloseConnection();
	fFreshConnection = true;
}

void VHTTPClient::SetConnectionTimeout(sLONG inSeconds) { fConnectionTimeout = inSeconds > 0 ? inSeconds : kDefaultConnectionTimeout; }

void VHTTPClient::SetReadWriteTimeout(sLONG inSeconds) { fReadWriteTimeout = inSeconds > 0 ? inSeconds : kDefaultConnectionTimeout; }

void VHTTPClient::SetProgressCallBack(ProgressCallBack inCallBack, void* inData)
{
	fProgressCallBack = inCallBack;
	fProgressData = inData;
}

void VHTTPClient::SetAuthenticationDialogCallBack(AuthenticationDialogCallBack inCallBack, void* inParent)
{
	fDialogCallBack = inCallBack;
	fDialogParent = inParent;
}

// Copies the request's data into the job, because the transport's thread reads it while the client
// waits. Send calls it again on the same job once the dialog has changed the credentials.
void VHTTPClient::FillTransferRequest(VHTTPTransferRequest& outRequest, const std::string& inMethod) const
{
	outRequest.fURL = fURL;
	outRequest.fMethod = inMethod;
	outRequest.fHeaders = fRequestHeaders.GetFields();
	outRequest.fBody = fRequestBody;
	outRequest.fHasBody = fHasRequestBody;
	outRequest.fProxy = fProxy;
	// The client counts in seconds, the transport in milliseconds: the default 30 becomes 30000.
	outRequest.fConnectTimeoutMs = fConnectionTimeout * 1000;
	outRequest.fReadWriteTimeoutMs = fReadWriteTimeout * 1000;
	outRequest.fFollowRedirects = fFollowRedirect;
	outRequest.fMaxRedirects = fMaxRedirections;
	outRequest.fCompression = fUseHTTPCompression;
	outRequest.fKeepAlive = fKeepAlive;
	outRequest.fFreshConnection = fFreshConnection;
	bool secure = IsSecureURL(fURL);
	if (secure) {
		// Asked for https alone, since a client certificate is presented during the TLS handshake.
		VClientCertificate certificate = ClientCertificateSourceSlot().Get().GetClientCertificate();
		if (!certificate.IsEmpty()) {
			outRequest.fClientCertificateChain = std::move(certificate.fCertificateChainPEM);
			outRequest.fClientKey = std::move(certificate.fKeyPEM);
		}
	}
	if (fUseAuthentication && fServerInfos.IsValid()) {
		outRequest.fServerAuth = ServerAuthMode(fServerInfos, fMayUsePreAuthentication, secure);
		outRequest.fUser = fServerInfos.GetUserName().ToUTF8();
		outRequest.fPassword = fServerInfos.GetPassword().ToUTF8();
	}
	if (fUseAuthentication && fProxyInfos.IsValid()) {
		outRequest.fProxyAuth = ProxyAuthMode(fProxyInfos, fMayUsePreAuthentication);
		outRequest.fProxyUser = fProxyInfos.GetUserName().ToUTF8();
		outRequest.fProxyPassword = fProxyInfos.GetPassword().ToUTF8();
	}
	outRequest.fTLS = SslFramework::GetSettings();
	outRequest.fMaxBodySize = fMaxResponseBodySize;
}

sLONG VHTTPClient::RunTransfer(const std::shared_ptr<VHTTPTransferJob>& inJob)
{
	VHTTPTransferResult& result = inJob->fResult;
	// Created once and kept, so the next request can find the connection of the last. Without a
	// transport it stays empty and the next Send looks for one again.
	if (!fTransfer) {
		VString why;
		IHTTPTransport* transport = GetHTTPTransport(&why);
		if (!transport) {
			result.Reset();
			result.fError = kHTTPClientErrorNoTransport;
			result.fErrorText = why.ToUTF8();
			return result.fError;
		}
		fTransfer.reset(transport->NewTransfer());
	}
	// A second run finds the event still signalled by the first and would return at once without
	// this. It must precede Start, which may signal the end before it returns.
	inJob->fDone.Reset();
	fTransfer->Start(inJob);
	// The wait yields to the other fibers; the callback runs here, in the caller's task.
	while (!inJob->fDone.Lock(kProgressIntervalMs)) {
		// The transfer thread updates these two counters during the run, hence the atomic loads.
		// The rest of the result is read after the event is signalled.
		if (fProgressCallBack)
			fProgressCallBack(fProgressData, result.fBytesReceived.load(), result.fBytesExpected.load());
	}
	return result.fError;
}

sLONG VHTTPClient::Send(sLONG inMethod)
{
	// Cleared before the checks below, so a refused request doesn't show the status or body of the
	// one before.
	fStatus = 0;
	fStatusLine.clear();
	fResponseHeaders.clear();
	fResponseBody.clear();
	fErrorText.clear();
	if (!IsHTTPURL(fURL)) {
		fErrorText = "only http and https URLs are accepted";
		return kHTTPClientErrorBadURL;
	}
	std::string method = inMethod == HTTP_CUSTOM ? fCustomMethod : GetMethodName(inMethod);
	if (method.empty()) {
		fErrorText = "no request method";
		return kHTTPClientErrorFailed;
	}
	// Shared with the transfer thread, so the job lives until both sides have let it go.
	auto job = std::make_shared<VHTTPTransferJob>();
	VHTTPTransferRequest& request = job->fRequest;
	VHTTPTransferResult& result = job->fResult;
	FillTransferRequest(request, method);
	sLONG error = RunTransfer(job);
	// Basic offered first over https to a server that asks for another scheme: answer its
	// challenge instead.
	if (error == 0 && result.fStatus == 401 && request.fServerAuth == kHTTPAuthBasicFirst && fServerInfos.GetAuthenticationMethod() == VAuthInfos::kAuthAny) {
		const std::string* challenge = FindHeader(result.fHeaders, "WWW-Authenticate");
		// A challenge for Basic means the credentials themselves were refused, and sending them
		// again would gain nothing. One that starts with "Digest" leads to the second run.
		if (challenge && !BeginsWithNoCase(TrimSpaces(*challenge), "Basic")) {
			request.fServerAuth = kHTTPAuthAnyOnChallenge;
			error = RunTransfer(job);
		}
	}
	// Asked for credentials the client has none of (or refused): the dialog may give some.
	if (error == 0 && result.fStatus == 401 && fShowAuthenticationDialog && fDialogCallBack) {
		// The dialog works on a copy: when it is cancelled or gives no user name, the client keeps
		// its credentials and the 401 stands as the answer.
		VAuthInfos infos = fServerInfos;
		const std::string* challenge = FindHeader(result.fHeaders, "WWW-Authenticate");
		infos.SetRealm(ChallengeParameter(challenge, "realm"));
		infos.SetDomain(ChallengeParameter(challenge, "domain"));
		if (fDialogCallBack(infos, fDialogParent) && infos.IsValid()) {
			fServerInfos = infos;
			FillTransferRequest(request, method);
			// Set after the refill, which chooses a mode of its own. Both flags are false so that
			// the new credentials wait for the server's challenge: kAuthAny gives
			// kHTTPAuthAnyOnChallenge.
			request.fServerAuth = ServerAuthMode(fServerInfos, false, false);
			error = RunTransfer(job);
		}
	}
	// The result is that of the last run. Its texts can be moved out, as the transfer has ended
	// and the job goes away with this call.
	fStatus = result.fStatus;
	fStatusLine = std::move(result.fStatusLine);
	fResponseHeaders = std::move(result.fHeaders);
	fResponseBody = std::move(result.fBody);
	fErrorText = std::move(result.fErrorText);
	fFreshConnection = false;
	// After a failure the next request asks for a new connection instead of reusing one that may
	// be broken. Status and headers that had already arrived stay readable, a partial body
	// doesn't.
	if (error != 0) {
		fResponseBody.clear();
		fFreshConnection = true;
	} else if (fUseAuthentication) {
		// Any status but 401 counts as not refused, so a 404 or a 500 saves the credentials too.
		// For the proxy the refusing status is 407.
		if (fServerInfos.IsValid() && fStatus != 401)
			fSavedServerInfos = fServerInfos;
		if (fProxyInfos.IsValid() && fStatus != 407)
			fSavedProxyInfos = fProxyInfos;
	}
	return error;
}

} // namespace ulmo
