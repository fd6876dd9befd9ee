/*
 * Holds one request's body and the reply built for it, and writes server frames to the connection.
 * Handlers read and fill the two streams, then SendReply or ReplyWithError closes them and sends;
 * fReplied lets just the first of these calls through. Both, and WriteMessage, end in
 * WriteServerFrame.
 */
#include "network/server/VQzRequestReply.h"

#include "network/client/NetworkLayer.h"
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "runtime/errors/VErrorQz.h"

using namespace ulmo;

namespace {

// 10,000 seconds, about 2 hours 46 minutes.
constexpr sLONG kServerWriteTimeoutMs = 10000000;

} // namespace

VError WriteServerFrame(VQzConnection& inConnection, int16_t inCode, const void* inData, size_t inLength)
{
	auto header = EncodeFrameHeader({ inCode, uint32_t(inLength) }, false);
	int16_t network = 0;
	if (inLength == 0) {
		network = WriteExactly(&inConnection, header.data(), header.size(), kServerWriteTimeoutMs);
	} else {
		network = Write(&inConnection, header.data(), header.size());
		if (network == 0)
			network = WriteExactly(&inConnection, inData, inLength, kServerWriteTimeoutMs);
	}
	return network == 0 ? VE_OK : MakeLanguageError(network);
}

VQzRequestReply::VQzRequestReply(VQzConnection& inConnection, int16_t inCode, std::vector<uBYTE> inBody)
	: fConnection(inConnection)
	, fBody(std::move(inBody))
	, fRequest(fBody.data(), fBody.size())
	, fCode(inCode)
{
	(void)fRequest.OpenReading();
	(void)fReply.OpenWriting();
}

const uBYTE* VQzRequestReply::GetRequestReadPointer()
{
	// The position is capped at the body's size, so a stream read to its end gives the address
	// just past the last byte, with 0 bytes remaining.
	return fBody.data() + std::min<size_t>(size_t(fRequest.GetPos()), fBody.size());
}

size_t VQzRequestReply::GetRequestRemaining()
{
	return fBody.size() - std::min<size_t>(size_t(fRequest.GetPos()), fBody.size());
}

VError VQzRequestReply::SendReply()
{
	if (fReplied)
		return VE_OK;
	// Set before the sending, so a failed write is not followed by a second reply on the same
	// connection.
	fReplied = true;
	(void)fRequest.CloseReading();
	if (VError error = fReply.CloseWriting(); error != VE_OK) {
		WriteServerFrame(fConnection, kReplyErrorOnly, &error, sizeof error);
		return error;
	}
	return WriteServerFrame(fConnection, fStatus, fReply.GetDataPtr(), fReply.GetDataSize());
}

VError VQzRequestReply::ReplyWithError(VError inError)
{
	if (fReplied)
		return VE_OK;
	fReplied = true;
	(void)fRequest.CloseReading();
	(void)fReply.CloseWriting();
	// An error frame carrying VE_OK would read as a failure, so success goes out as status 0
	// without a body.
	if (inError == VE_OK)
		return WriteServerFrame(fConnection, 0, nullptr, 0);
	return WriteServerFrame(fConnection, kReplyErrorOnly, &inError, sizeof inError);
}

VError VQzRequestReply::WriteMessage(int16_t inCode, const void* inData, size_t inLength)
{
	return WriteServerFrame(fConnection, inCode, inData, inLength);
}
