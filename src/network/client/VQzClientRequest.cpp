#include "network/client/VQzClientRequest.h"

#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/VQzConnection.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"
#include "runtime/errors/VErrorQz.h"

#include <cstring>
#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

constexpr VError kToolkitNoConnection = VE_INDEX_OUT_OF_RANGE;
// What a stream answers when memory runs out while it takes a value.
constexpr VError kToolkitMemory = VE_VALUE_CANNOT_BE_SERIALIZED;

std::mutex sFailureMutex;
VError sLastFailure = VE_OK;

VError ReadServerError(const std::vector<uBYTE>& inBody, bool inSwap)
{
	if (inBody.size() < 8)
		return VE_OK;
	VError error = 0;
	std::memcpy(&error, inBody.data(), 8);
	return inSwap ? __builtin_bswap64(error) : error;
}

uint32_t ExchangeHalves(uint32_t inValue)
{
	return (inValue << 16) | (inValue >> 16);
}

} // namespace

VSignalT_0& NetworkFailureSignal()
{
	static auto* sSignal = new VSignalT_0;
	return *sSignal;
}

VError GetLastNetworkFailure()
{
	std::lock_guard<std::mutex> lock(sFailureMutex);
	return sLastFailure;
}

VQzClientRequest::VQzClientRequest(VQzConnection* inConnection, int16_t inCode, bool inNeedsSwap, bool inCritical, IServerMessageSink* inSink)
	: fConnection(inConnection)
	, fSink(inSink)
	, fCode(inCode)
	, fNeedsSwap(inNeedsSwap)
	, fCritical(inCritical)
{
	fRequest.SetNeedSwap(inNeedsSwap);
	(void)fRequest.OpenWriting();
	if (fConnection) {
		fConnection->Retain();
		fConnection->BeginRequest();
	}
}

VQzClientRequest::~VQzClientRequest()
{
	(void)fReply.CloseReading();
	(void)fRequest.CloseWriting();
	if (fConnection) {
		fConnection->EndRequest();
		fConnection->Release();
	}
}

int16_t VQzClientRequest::GetErrorCode() const
{
	VError error = fError;
	if (error == VE_OK)
		error = fSent ? fReply.GetLastError() : fRequest.GetLastError();
	if (error == VE_OK)
		return 0;
	if (ERRCODE_FROM_VERROR(error) == kCOMPONENT_QZRT)
		return int16_t(NATIVE_ERRCODE_FROM_VERROR(error));
	if (error == kToolkitMemory)
		return kNetErrorMemory;
	return -1;
}

VError VQzClientRequest::SendRequest()
{
	fSent = true;
	VError error = fRequest.CloseWriting();
	int16_t network = 0;
	if (error == VE_OK) {
		const void* body = fRequest.GetDataPtr();
		uint32_t length = uint32_t(fRequest.GetDataSize());
		auto header = EncodeFrameHeader({ fCode, length }, fNeedsSwap);
		if (length == 0) {
			network = WriteExactly(fConnection, header.data(), header.size(), 0);
		} else {
			network = Write(fConnection, header.data(), header.size());
			if (network == 0)
				network = WriteExactly(fConnection, body, length, 0);
		}
		// The request leaves from the task (the connection hands a write that would wait to
		// another thread); a cooperative task then waits for the whole reply beside it in one go
		// rather than once for each read (the messages a sink takes are handled in the task
		// itself), the other thread waking while the server works.
		if (network == 0) {
			if (!fSink && VTask::GetCurrent()->IsCooperative())
				RunBesideTask([&] { error = ReadReply(fReply); });
			else
				error = ReadReply(fReply);
		}
	}
	if (network != 0 && error == VE_OK)
		error = MakeLanguageError(network);
	// An exchange that failed on the network leaves the stream out of step (a late reply would
	// answer the next request), and a dead peer may hold the next write for the whole time-out:
	// the connection ends, and its later requests fail at once.
	if (fConnection && (network != 0 || fBrokenReply))
		fConnection->Abort();
	if (error != VE_OK && fCritical && (network != 0 || ToNetworkError(error) != 0 || LanguageErrorNumberOf(error) <= -10001)) {
		int16_t shown = network != 0 ? network : LanguageErrorNumberOf(error);
		if (shown <= -10001 && shown >= -10099) {
			{
				std::lock_guard<std::mutex> lock(sFailureMutex);
				sLastFailure = error;
			}
			LogNetworkEvent(6, "Qz request, send, critical net trigger, error " + std::to_string(shown), error, fConnection);
			NetworkFailureSignal().Trigger();
		}
	}
	fError = error;
	return error;
}

VError VQzClientRequest::ReadReplyInto(VPtrStream& outStream)
{
	if (!fSent)
		return kToolkitNoConnection;
	return ReadReply(outStream);
}

VError VQzClientRequest::ReadReply(VPtrStream& outStream)
{
	if (!fConnection)
		return MakeLanguageError(kNetErrorNoConnection);
	VFrameHeader header;
	std::vector<uBYTE> body;
	for (;;) {
		VError error = ReadFrame(*fConnection, fMaxReplyBody, fNeedsSwap, 0, header, body);
		if (error == VE_FRAME_TOO_LARGE) {
			fBrokenReply = true;
			return MakeLanguageError(kNetErrorMemory);
		}
		if (error != VE_OK) {
			fBrokenReply = true;
			return MakeLanguageError(ToNetworkError(error));
		}
		if (header.fCode != kReplyServerMessage)
			break;
		if (fSink)
			fSink->HandleServerMessage(body.data(), body.size());
	}
	if (!body.empty()) {
		if (outStream.OpenWriting() != VE_OK || !outStream.SetData(body.data(), body.size()) || outStream.CloseWriting() != VE_OK) {
			(void)outStream.SetData(nullptr, 0);
			return MakeLanguageError(kNetErrorMemory);
		}
		(void)outStream.OpenReading();
	}
	switch (header.fCode) {
		case 0:
			return VE_OK;
		case kReplyErrorOnly:
		case kReplyErrorDetails: {
			VError server = ReadServerError(body, fNeedsSwap);
			(void)outStream.CloseReading();
			return server != VE_OK ? server : MakeLanguageError(header.fCode);
		}
		default:
			return MakeLanguageError(header.fCode);
	}
}

bool VQzClientRequest::ServerVersionAtLeast(uint32_t inServerVersion, const uint32_t* inTable)
{
	if (inServerVersion == 0)
		return false;
	for (const uint32_t* entry = inTable; entry && *entry != 0; ++entry)
		if (((*entry >> 8) & 0xFF) == ((inServerVersion >> 8) & 0xFF))
			return ExchangeHalves(inServerVersion) >= ExchangeHalves(*entry);
	return true;
}
