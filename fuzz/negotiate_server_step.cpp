// The server's step of the negotiate handshake over untrusted request bytes (the first byte
// picks the state the step finds: at its start or waiting for a token), and the token
// scanner over the rest. The step never reads past the request nor takes a token over the
// cap; it ends in a state of the handshake and answers with a code of it. The scanner's
// markers are those a plain search finds.
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/wire/negotiate/VNegotiate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace ulmo;

namespace {

class Received final : public INegotiateRequest {
public:
	Received(const uint8_t* inBytes, size_t inSize)
	{
		(void)fRequest.SetData(inBytes, VSize(inSize));
		(void)fRequest.OpenReading();
		(void)fReply.OpenWriting();
	}
	VStream* GetRequestStream() override { return &fRequest; }
	bool Send() override { return false; }
	VStream* GetReplyStream() override { return &fReply; }

	VPtrStream fRequest;
	VPtrStream fReply;
};

bool Contains(const uint8_t* inBytes, size_t inSize, const void* inMarker, size_t inMarkerSize, size_t inSlack)
{
	for (size_t at = 0; inSize >= inMarkerSize + inSlack && at + inMarkerSize + inSlack <= inSize; ++at)
		if (std::memcmp(inBytes + at, inMarker, inMarkerSize) == 0)
			return true;
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > 256 * 1024)
		return 0;
	StErrorContextInstaller errors(false);
	VNegotiateInternalState state(VNegotiateCredentials::kInbound, (data[0] & 1) ? kNegotiateServerWaiting : kNegotiateServerStart);
	Received request(data + 1, size - 1);
	if (StepNegotiateServer(&state, &request) != VE_OK)
		__builtin_trap();
	if (state.fState != kNegotiateServerWaiting && state.fState != kNegotiateDone && state.fState != kNegotiateFailed)
		__builtin_trap(); // a state the handshake has not
	(void)request.fReply.CloseWriting();
	if (request.fReply.GetDataSize() < 4)
		__builtin_trap(); // no answer
	sLONG code = 0;
	std::memcpy(&code, request.fReply.GetDataPtr(), 4);
	if (code != kNegotiateGoOn && code != kNegotiateToken && code != kNegotiateAuthenticated && code != kNegotiateFailure)
		__builtin_trap();

	VNegotiateContext context;
	context.ScanToken(data + 1, size - 1);
	static const uint8_t kSPNEGO[] = { 0x2B, 0x06, 0x01, 0x05, 0x05, 0x02 };
	if (context.SawNTLM() != Contains(data + 1, size - 1, "NTLM", 4, 1) || context.SawSPNEGO() != Contains(data + 1, size - 1, kSPNEGO, sizeof(kSPNEGO), 1))
		__builtin_trap(); // a marker missed or made up
	return 0;
}
