#pragma once

// A client's request to the server over one connection: the code and the body written to the
// output stream leave in one write; the reply's status and body come back into the reply
// stream; pushed server messages met before the reply go to the message sink, in order.

#include "database/application/ServerRequests.h"
#include "network/client/WireFrames.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTask.h"
#include "platform/link/VSignal.h"

#include <cstdint>

class VQzConnection;

class IServerMessageSink {
public:
	// The body of one pushed message (status 32765), as it came.
	virtual void HandleServerMessage(const ulmo::uBYTE* inBody, size_t inLength) = 0;

protected:
	~IServerMessageSink() = default;
};

// Fired when a critical request fails on the network; the error is kept until the next.
ulmo::VSignalT_0& NetworkFailureSignal();
ulmo::VError GetLastNetworkFailure();

class VQzClientRequest : public VQzRequest {
public:
	// The connection must outlive the request; the sink may be null (pushed messages are then
	// read and dropped).
	VQzClientRequest(VQzConnection* inConnection, int16_t inCode, bool inNeedsSwap, bool inCritical, IServerMessageSink* inSink = nullptr);
	~VQzClientRequest() override;

	ulmo::VStream* GetOutputStream() override { return &fRequest; }
	void Send() override { SendRequest(); }
	ulmo::VStream* GetReplyStream() override { return &fReply; }
	int16_t GetErrorCode() const override;

	// The 64-bit error: 0, the runtime component with the network error or the reply status,
	// or the server's own error of a -10004 or -10005 reply.
	ulmo::VError SendRequest();
	// A further reply of the same exchange; the toolkit's error 3 before Send.
	ulmo::VError ReadReplyInto(ulmo::VPtrStream& outStream);
	ulmo::VError GetError() const { return fError; }
	bool WasSent() const { return fSent; }
	int16_t GetCode() const { return fCode; }
	// The largest reply body taken (a longer one fails with -108, nothing allocated).
	void SetMaxReplyBody(uint32_t inBytes) { fMaxReplyBody = inBytes; }

	// Whether the server's version is at least the table's entry of the same bits 8 to 15
	// (the table ends with 0); true when none has them, false for version 0.
	static bool ServerVersionAtLeast(uint32_t inServerVersion, const uint32_t* inTable);

private:
	ulmo::VError ReadReply(ulmo::VPtrStream& outStream);

	ulmo::VPtrStream fRequest;
	ulmo::VPtrStream fReply;
	VQzConnection* fConnection;
	IServerMessageSink* fSink;
	ulmo::VError fError = ulmo::VE_OK;
	uint32_t fMaxReplyBody = kDefaultMaxBody;
	int16_t fCode;
	bool fNeedsSwap;
	bool fCritical;
	bool fSent = false;
	// A reply that did not come whole.
	bool fBrokenReply = false;
};
