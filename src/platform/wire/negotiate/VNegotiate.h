#pragma once

// Single sign-on between a client and a server of the client/server connection: the
// "negotiate" handshake (SPNEGO over Kerberos, through the system's GSS-API library, opened at
// first use) carried step by step inside the connection's requests. It gives the server the
// client's user name and realm.
//
// On the wire each step is a 32-bit code, some followed by text values:
//   1 client: start              2 server: go on           4 server: nothing to negotiate
//   5 both: a token follows (its Base64 text)             6 server: authenticated, then the
//   user name and the realm      7 both: acknowledgement once done     8 both: failure
//
// A token is read only up to kMaxNegotiateTokenBytes; a longer one fails the side that reads
// it. Failures are raised twice on the task's error context: the GSS-API status ("GSSA", with
// the library's text), then the handshake's own "NEGO" error: 1 credentials, 2 context step,
// 3 the peer's name. Delegated credentials are never asked for nor kept.

#include "platform/base/VErrorBase.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ulmo {

class VStream;

constexpr OsType kNegotiateSignature = MakeOsType("NEGO");
constexpr OsType kGSSAPISignature = MakeOsType("GSSA");
constexpr size_t kMaxNegotiateTokenBytes = 64 * 1024;

enum : sLONG {
	kNegotiateCredentialsError = 1,
	kNegotiateContextStepError = 2,
	kNegotiatePeerNameError = 3,
};

// The codes exchanged.
enum : sLONG {
	kNegotiateStart = 1,
	kNegotiateGoOn = 2,
	kNegotiateNothingToDo = 4,
	kNegotiateToken = 5,
	kNegotiateAuthenticated = 6,
	kNegotiateAcknowledge = 7,
	kNegotiateFailure = 8,
};

// The states of a handshake.
enum : sLONG {
	kNegotiateClientStart = 1,
	kNegotiateServerStart = 2,
	kNegotiateServerWaiting = 3,
	kNegotiateClientExchanging = 4,
	kNegotiateDone = 6,
	kNegotiateFailed = 9,
};

// Whether the system's GSS-API library could be opened.
bool IsNegotiateAvailable();

// The credentials of one side: inbound for a server (its keytab: KRB5_KTNAME or the system's),
// outbound for a client (the user's ticket cache).
class VNegotiateCredentials {
public:
	enum EUse : sLONG { kInbound = 1, kOutbound = 2 };
	explicit VNegotiateCredentials(EUse inUse);
	~VNegotiateCredentials();
	VNegotiateCredentials(const VNegotiateCredentials&) = delete;
	VNegotiateCredentials& operator=(const VNegotiateCredentials&) = delete;

	// Acquires them; false (the errors raised) when the library or the keys are missing.
	bool Acquire();
	// 6 before any acquisition, then the library's major status (0 acquired).
	uint32_t GetStatus() const { return fStatus; }
	// The library's handle, null unless acquired.
	void* GetHandle() const { return fStatus == 0 ? fHandle : nullptr; }

private:
	void* fHandle = nullptr;
	EUse fUse;
	uint32_t fStatus = 6;
};

// One side's security context: its steps, the token to send and the mechanism markers seen.
class VNegotiateContext {
public:
	VNegotiateContext() = default;
	~VNegotiateContext();
	VNegotiateContext(const VNegotiateContext&) = delete;
	VNegotiateContext& operator=(const VNegotiateContext&) = delete;

	// The client's step toward the target ("service@host", or a principal with "/"), with the
	// peer's last token (Base64; empty on the first step). False (the errors raised) when the
	// library refuses; the token to send is then empty.
	bool StepClient(const VNegotiateCredentials& inCredentials, const VString& inTarget, const VString& inPeerToken);
	// The server's step with the client's token (Base64).
	bool StepServer(const VNegotiateCredentials& inCredentials, const VString& inClientToken);
	// Whether the last step completed the context (else the peer has a token to answer).
	bool IsComplete() const { return fComplete; }
	// The Base64 text of the token the last step made; empty when none.
	const VString& GetTokenToSend() const { return fTokenToSend; }
	// The authenticated peer of a completed server context: the user name and the realm.
	bool GetPeerName(VString& outUser, VString& outRealm) const;
	// The markers of the mechanism the tokens carried; Kerberos is SPNEGO without NTLM.
	bool SawNTLM() const { return fNTLM; }
	bool SawSPNEGO() const { return fSPNEGO; }
	bool IsKerberos() const { return fSPNEGO && !fNTLM; }
	// Scans a token for the markers, as long as both are set or both clear.
	void ScanToken(const uint8_t* inBytes, size_t inLength);

private:
	bool Finish(uint32_t inMajor, uint32_t inMinor, void* ioOutput);

	void* fHandle = nullptr;
	void* fPeer = nullptr; // the server's view of the client's name
	bool fComplete = false;
	VString fTokenToSend;
	bool fNTLM = false;
	bool fSPNEGO = false;
};

// One handshake of a connection.
class VNegotiateInternalState {
public:
	VNegotiateInternalState(VNegotiateCredentials::EUse inUse, sLONG inState)
		: fCredentials(inUse)
		, fState(inState)
	{}

	VNegotiateCredentials fCredentials;
	VNegotiateContext fContext;
	VString fTarget;
	VString fPeerToken;
	sLONG fState;
	VString fUserName;
	VString fDomain;
	bool fKerberos = false;
};

// One request of the connection: the client writes its step into the request stream and reads
// the server's answer from the reply once sent; the server reads a step from the request
// stream of what it received and writes its answer into the reply.
class INegotiateRequest {
public:
	virtual VStream* GetRequestStream() = 0;
	// The client's: sends what was written and waits for the reply; false when that failed.
	virtual bool Send() = 0;
	virtual VStream* GetReplyStream() = 0;

protected:
	~INegotiateRequest() = default;
};

// The client's handshake toward the server's principal, its outbound credentials acquired;
// null when the library is missing.
VNegotiateInternalState* NewNegotiateClient(const VString& inTarget);
// The server's handshake, its inbound credentials acquired; null when the library is missing.
VNegotiateInternalState* NewNegotiateServer();
// One client step over a request: written, sent, its reply read. 3 'ulmo' for a null state or
// request.
VError StepNegotiateClient(VNegotiateInternalState* ioState, INegotiateRequest* inRequest);
// One server step over a received request (its output stream) and its reply.
VError StepNegotiateServer(VNegotiateInternalState* ioState, INegotiateRequest* inRequest);
bool IsNegotiationPending(const VNegotiateInternalState* inState);
// True when the handshake is done; the outs (any may be null) get the peer.
bool GetNegotiateResult(const VNegotiateInternalState* inState, VString* outUserName, VString* outDomain, bool* outKerberos);
void DeleteNegotiateState(VNegotiateInternalState*& ioState);

} // namespace ulmo
