// What a client/server peer sends, read as the server and the client read it. The first byte
// chooses the reader: 0 the handshake's identifier block, 1 a request frame (its body read as
// the opening request's bag and the login's texts, its reply sent back over a socket pair and
// read again), 2 a pushed message box. No reader allocates past the bytes it was given or the
// frame limit; what they accept reads back the same.
#include "ServerReplies.h"

#include "network/client/ServerMessages.h"
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

class VBytes : public IByteSource {
public:
	VBytes(const uint8_t* inData, size_t inSize)
		: fData(inData)
		, fSize(inSize)
	{}
	VError ReadExactly(void* outBuffer, size_t inLength, sLONG) override
	{
		if (inLength > fSize - fPos)
			return VE_SRVR_CONNECTION_BROKEN;
		std::memcpy(outBuffer, fData + fPos, inLength);
		fPos += inLength;
		return VE_OK;
	}
	VError ReadWithTimeout(void* outBuffer, size_t* ioLength, sLONG inTimeoutMs) override
	{
		*ioLength = std::min(*ioLength, fSize - fPos);
		return ReadExactly(outBuffer, *ioLength, inTimeoutMs);
	}

private:
	const uint8_t* fData;
	size_t fSize;
	size_t fPos = 0;
};

// The server's end of a socket pair, and the peer's end to read its replies from.
struct VPair {
	VPair()
	{
		int ends[2];
		if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
			std::abort();
		fPeer = ends[1];
		fConnection = new VQzConnection(*VTCPEndPoint::AdoptSocket(ends[0]));
	}
	VQzConnection* fConnection;
	int fPeer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	VBytes source(data + 1, size - 1);
	switch (data[0] % 3) {
		case 0: {
			VUUID client(false);
			VUUID connection(false);
			if (ReadIdentifierBlock(source, 0, client, connection) == VE_OK) {
				std::vector<uBYTE> block = MakeIdentifierBlock(client, connection);
				VBytes again(block.data(), block.size());
				VUUID client2(false);
				VUUID connection2(false);
				if (ReadIdentifierBlock(again, 0, client2, connection2) != VE_OK || client2 != client || connection2 != connection)
					std::abort();
			}
			break;
		}
		case 1: {
			static VPair sPair;
			VFrameHeader header;
			std::vector<uBYTE> body;
			VError error = ReadFrame(source, 4096, false, 0, header, body);
			if (error == VE_FRAME_TOO_LARGE && header.fLength <= 4096)
				std::abort();
			if (error != VE_OK)
				break;
			if (body.size() != header.fLength)
				std::abort();
			VQzRequestReply request(*sPair.fConnection, header.fCode, body);
			VValueBag bag;
			if (bag.ReadFromStream(&request.GetRequestStream()) == VE_OK)
				(void)bag.WriteToStream(&request.GetReplyStream());
			if (request.GetRequestRemaining() > body.size())
				std::abort();
			VQzRequestReply login(*sPair.fConnection, header.fCode, body);
			VString text;
			for (int i = 0; i < 3; ++i)
				(void)login.GetRequestStream().GetValue(text);
			CheckReply(request, sPair.fPeer);
			CheckReply(login, sPair.fPeer);
			break;
		}
		default: {
			VConstPtrStream stream(data + 1, size - 1);
			(void)stream.OpenReading();
			std::unique_ptr<VServerMessageBox> box = VServerMessageBox::CreateFromStream(stream);
			if (box && box->GetMessages().size() > size)
				std::abort();
			break;
		}
	}
	return 0;
}
