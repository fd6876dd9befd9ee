/*
 * Gives the language's and the database's requests a stream to write and a stream to read, while
 * the exchange itself is one SendEngineRequest on the session's network manager. The caller writes
 * first, calls Send once, then reads the reply and the error code; both streams are in memory.
 */
#include "network/client/VSessionServerRequests.h"

#include "network/client/VQzNetworkManager.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VErrorCodes.h"
#include "runtime/errors/VErrorQz.h"

#include <limits>
#include <vector>

using namespace ulmo;

namespace {

class VSessionRequest final : public VQzRequest {
public:
	VSessionRequest(VQzNetworkManager& inNetwork, int16_t inCode)
		: fNetwork(inNetwork)
		, fCode(inCode)
	{
		(void)fRequest.OpenWriting();
	}
	~VSessionRequest() override
	{
		(void)fReply.CloseReading();
		(void)fRequest.CloseWriting();
	}
	VStream* GetOutputStream() override { return &fRequest; }
	void Send() override
	{
		// A second Send changes nothing, and since the flag is set before the exchange a failed
		// request is not sent again either.
		if (fSent)
			return;
		fSent = true;
		(void)fRequest.CloseWriting();
		std::vector<uBYTE> body;
		if (const auto* data = static_cast<const uBYTE*>(fRequest.GetDataPtr()))
			body.assign(data, data + fRequest.GetDataSize());
		std::vector<uBYTE> reply;
		// A write that failed keeps the request from leaving with an incomplete body.
		fError = fRequest.GetLastError();
		if (fError == VE_OK)
			fError = fNetwork.SendEngineRequest(fCode, body, reply);
		(void)fReply.OpenWriting();
		if (fError == VE_OK && !reply.empty())
			fError = fReply.PutData(reply.data(), VSize(reply.size()));
		(void)fReply.CloseWriting();
		(void)fReply.OpenReading();
	}
	VStream* GetReplyStream() override { return &fReply; }
	// As the connection's own requests: a runtime error's number, -1 for any other.
	int16_t GetErrorCode() const override
	{
		VError error = fError;
		if (error == VE_OK)
			error = fSent ? fReply.GetLastError() : fRequest.GetLastError();
		if (error == VE_OK)
			return 0;
		return ERRCODE_FROM_VERROR(error) == kCOMPONENT_QZRT ? int16_t(NATIVE_ERRCODE_FROM_VERROR(error)) : -1;
	}

private:
	VQzNetworkManager& fNetwork;
	VPtrStream fRequest;
	VPtrStream fReply;
	VError fError = VE_OK;
	int16_t fCode;
	bool fSent = false;
};

} // namespace

VQzRequest* VSessionServerRequests::MakeRequest(VDBLanguageContext*, int32_t inRequestCode)
{
	// The code travels as 16 bits: 32767 is accepted, 32768 gives null instead of wrapping to
	// another request.
	if (inRequestCode < std::numeric_limits<int16_t>::min() || inRequestCode > std::numeric_limits<int16_t>::max())
		return nullptr;
	return new VSessionRequest(fNetwork, int16_t(inRequestCode));
}
