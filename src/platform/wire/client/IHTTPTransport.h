#pragma once

// The transfer engine of the HTTP client lives in a module of its own, loaded beside the
// runtime library at the first request: the client library and its TLS stack would otherwise
// be mapped at every program's start. The module runs one transfer thread; a transfer is
// started from any task and signals an event when it ends, so the caller waits on the event
// (a fiber yields meanwhile) and no call ever comes from the transfer thread into its code.

#include "platform/base/VString.h"
#include "platform/base/VSyncEvent.h"
#include "platform/wire/SslFramework.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ulmo {

// How credentials are offered to a server or a proxy.
enum EHTTPAuthMode : sLONG {
	kHTTPAuthNone = 0,
	kHTTPAuthBasicFirst, // Basic sent with the first request
	kHTTPAuthBasicOnChallenge, // Basic only in answer to a 401 or 407 that asks for it
	kHTTPAuthDigest,
	kHTTPAuthAnyOnChallenge, // Basic or Digest, as the challenge asks
	kHTTPAuthNTLM
};

struct VHTTPTransferRequest {
	std::string fURL;
	std::string fMethod; // "GET", "HEAD", ... or a custom token
	std::vector<std::pair<std::string, std::string>> fHeaders; // checked by the client
	std::string fBody;
	bool fHasBody = false;
	std::string fProxy; // empty: the system's (http_proxy, https_proxy, no_proxy)
	sLONG fConnectTimeoutMs = 0;
	sLONG fReadWriteTimeoutMs = 0; // a transfer that moves no byte this long fails
	bool fFollowRedirects = false;
	sLONG fMaxRedirects = 0;
	bool fCompression = false;
	bool fKeepAlive = false;
	bool fFreshConnection = false;
	EHTTPAuthMode fServerAuth = kHTTPAuthNone;
	std::string fUser, fPassword;
	EHTTPAuthMode fProxyAuth = kHTTPAuthNone;
	std::string fProxyUser, fProxyPassword;
	VTLSSettings fTLS;
	// PEM texts presented when the server asks for a client certificate (both or none).
	std::string fClientCertificateChain, fClientKey;
	uint64_t fMaxBodySize = 0; // the decoded body may not grow past it
};

struct VHTTPTransferResult {
	// 0 on success; else one of the client's error codes (VHTTPClient.h).
	sLONG fError = 0;
	std::string fErrorText;
	sLONG fStatus = 0;
	std::string fStatusLine;
	std::vector<std::pair<std::string, std::string>> fHeaders; // of the last response, in order
	std::string fBody;
	std::atomic<int64_t> fBytesReceived{ 0 };
	std::atomic<int64_t> fBytesExpected{ 0 };

	void Reset()
	{
		fError = 0;
		fErrorText.clear();
		fStatus = 0;
		fStatusLine.clear();
		fHeaders.clear();
		fBody.clear();
		fBytesReceived = 0;
		fBytesExpected = 0;
	}
};

// One request in flight: shared by the waiting task and the transfer thread, so that neither
// the request nor the result goes away under the thread when the waiter's stack unwinds.
struct VHTTPTransferJob {
	VHTTPTransferRequest fRequest;
	VHTTPTransferResult fResult;
	VSyncEvent fDone; // signalled once fResult is complete
};

// One client's transfers, one at a time; it keeps what the next transfer of the same client
// reuses (its connection).
class IHTTPTransfer {
public:
	virtual ~IHTTPTransfer() = default;
	// Starts the job's request; its result is filled and its event signalled when it ends.
	virtual void Start(std::shared_ptr<VHTTPTransferJob> inJob) = 0;
	// Closes the kept connection.
	virtual void CloseConnection() = 0;
};

class IHTTPTransport {
public:
	virtual ~IHTTPTransport() = default;
	virtual IHTTPTransfer* NewTransfer() = 0;
};

// The transport of the module beside the runtime library, loaded once per process; null
// (with why) when it cannot be loaded.
IHTTPTransport* GetHTTPTransport(VString* outWhy = nullptr);

constexpr const char* kHTTPTransportModuleName = "libqzhttpclient.so";
constexpr const char* kHTTPTransportEntry = "QzHTTPTransport";

} // namespace ulmo
