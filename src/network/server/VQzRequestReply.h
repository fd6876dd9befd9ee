#pragma once

// One request as the server received it: its code and body (read-only), and the reply the
// handler writes, sent once with its status. The server writes in its own byte order.

#include "platform/base/VPtrStream.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <vector>

class VQzConnection;

class VQzRequestReply {
public:
	VQzRequestReply(VQzConnection& inConnection, int16_t inCode, std::vector<ulmo::uBYTE> inBody);

	int16_t GetCode() const { return fCode; }
	VQzConnection& GetConnection() { return fConnection; }
	ulmo::VStream& GetRequestStream() { return fRequest; }
	ulmo::VStream& GetReplyStream() { return fReply; }
	const std::vector<ulmo::uBYTE>& GetBody() const { return fBody; }
	// Address of the next unread byte of the request, and the bytes left after it.
	const ulmo::uBYTE* GetRequestReadPointer();
	size_t GetRequestRemaining();

	void SetReplyStatus(int16_t inStatus) { fStatus = inStatus; }
	int16_t GetReplyStatus() const { return fStatus; }
	bool WasReplied() const { return fReplied; }
	// The reply data written so far.
	size_t GetReplySize() const { return size_t(fReply.GetDataSize()); }

	// The status and the reply data, once: later calls send nothing. 0, or the runtime
	// component's error with the network error.
	ulmo::VError SendReply();
	// An empty success for 0, else -10004 and the 8 bytes of the error.
	ulmo::VError ReplyWithError(ulmo::VError inError);
	// One more frame after the reply (a pushed message has code 32765).
	ulmo::VError WriteMessage(int16_t inCode, const void* inData, size_t inLength);

private:
	VQzConnection& fConnection;
	std::vector<ulmo::uBYTE> fBody;
	ulmo::VConstPtrStream fRequest;
	ulmo::VPtrStream fReply;
	int16_t fCode;
	int16_t fStatus = 0;
	bool fReplied = false;
};

// A header and its body over the connection in one write, as every server frame leaves.
ulmo::VError WriteServerFrame(VQzConnection& inConnection, int16_t inCode, const void* inData, size_t inLength);
