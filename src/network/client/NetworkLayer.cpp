#include "network/client/NetworkLayer.h"

#include "network/client/NetworkLog.h"
#include "network/client/VQzConnection.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VNetAddress.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <algorithm>
#include <atomic>

using namespace ulmo;

namespace {

std::atomic<bool> sLegacyLayer{ false };
std::atomic<uint16_t> sPort{ kDefaultServerPort };
std::atomic<sLONG> sConnectionTimeoutMs{ 0 };
std::atomic<uint64_t> sBytesSent{ 0 };
std::atomic<uint64_t> sBytesReceived{ 0 };

// A wait without a limit looks at the task between rounds of this length.
constexpr sLONG kMessageRoundMs = 10000;
// The first read of what came.
constexpr sLONG kFirstReadTimeoutMs = 10000;

// The toolkit's error for a missing connection.
constexpr VError kToolkitNoConnection = VE_INDEX_OUT_OF_RANGE;

} // namespace

void SetLegacyNetworkLayer(bool inLegacy)
{
	sLegacyLayer.store(inLegacy);
}

bool UsesLegacyNetworkLayer()
{
	return sLegacyLayer.load();
}

int16_t ToNetworkError(VError inError)
{
	if (inError == VE_OK)
		return 0;
	if (inError == VE_SRVR_CONNECTION_BROKEN || inError == VE_SRVR_CONNECT_FAILED || inError == kToolkitNoConnection)
		return kNetErrorNoConnection;
	return kNetErrorFailed;
}

int16_t ReadExactly(VQzConnection* inConnection, void* outBuffer, size_t inLength, sLONG inTimeoutMs, bool inPeek)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	if (inPeek) {
		inConnection->PeekExactly(outBuffer, inLength);
		return 0;
	}
	int16_t result = ToNetworkError(inConnection->ReadExactly(outBuffer, inLength, inTimeoutMs < 0 ? 0 : inTimeoutMs));
	if (result == 0)
		sBytesReceived.fetch_add(inLength);
	return result;
}

int16_t ReadTimed(VQzConnection* inConnection, void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	size_t count = inLength;
	VError error = inConnection->ReadWithTimeout(outBuffer, &count, inTimeoutMs);
	if (error == VE_SRVR_TIMED_OUT || (error == VE_OK && count == 0))
		return kNetErrorTimedOut;
	if (error != VE_OK || count < inLength)
		return kNetErrorFailed;
	sBytesReceived.fetch_add(inLength);
	return 0;
}

int16_t ReadWithMessages(VQzConnection* inConnection, void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	VTask* task = VTask::GetCurrent();
	const sLONG8 start = (VSystem::GetCurrentMicroseconds() / 1000);
	auto left = [&]() -> sLONG {
		return inTimeoutMs < 0 ? kMessageRoundMs : sLONG(std::max<sLONG8>(0, sLONG8(inTimeoutMs) - ((VSystem::GetCurrentMicroseconds() / 1000) - start)));
	};
	int16_t result = kNetErrorNoConnection;
	bool resultSet = false;
	bool read = false;
	VError error = VE_OK;
	auto* bytes = static_cast<uBYTE*>(outBuffer);
	while (!task->IsDying() && !(inTimeoutMs >= 0 && left() == 0)) {
		if (!inConnection->HasUnreadData()) {
			inConnection->ArmReadNotification(task);
			bool notified = false;
			while (!notified && !resultSet && !task->IsDying()) {
				const sLONG wait = left();
				if (wait == 0) {
					LogNetworkEvent(6, "Qz comm, read with message, operation timed out", VE_OK, inConnection);
					break;
				}
				(void)task->WaitAndExecuteMessages(wait);
				notified = inConnection->TakeReadNotification();
				sLONG pending = 0;
				if (inConnection->TakePendingResult(pending) && pending != 0) {
					result = int16_t(pending);
					resultSet = true;
				}
			}
			inConnection->DisarmReadNotification();
			if (resultSet)
				break;
			if (!notified)
				continue;
		}
		size_t count = inLength;
		error = inConnection->ReadWithTimeout(bytes, &count, kFirstReadTimeoutMs);
		if (error == VE_SRVR_TIMED_OUT || (error == VE_OK && count == 0)) {
			error = VE_OK;
			continue;
		}
		if (error == VE_OK && count < inLength)
			error = inConnection->ReadExactly(bytes + count, inLength - count, 0);
		read = error == VE_OK;
		break;
	}
	if (task->IsDying() && !read)
		return kNetErrorFailed;
	if (read) {
		sBytesReceived.fetch_add(inLength);
		return 0;
	}
	if (error != VE_OK && !resultSet)
		return ToNetworkError(error);
	return result;
}

VServerMessagePending::VServerMessagePending(VQzConnection& inConnection, sLONG inResult)
	: fConnection(&inConnection)
	, fResult(inResult)
{}

void VServerMessagePending::DoExecute()
{
	fConnection->SetPendingResult(fResult);
	VTask::GetCurrent()->SetMessageQueueEvent();
}

int16_t Write(VQzConnection* inConnection, const void* inData, size_t inLength)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	inConnection->HoldOutput(inData, inLength);
	sBytesSent.fetch_add(inLength);
	return 0;
}

int16_t WriteExactly(VQzConnection* inConnection, const void* inData, size_t inLength, sLONG inTimeoutMs)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	int16_t result = ToNetworkError(inConnection->WriteExactly(inData, inLength, inTimeoutMs));
	if (result == 0)
		sBytesSent.fetch_add(inLength);
	return result;
}

int16_t CreateClientConnection(const VNetAddress* inAddress, VQzConnection** outConnection, sLONG inTimeoutMs)
{
	if (!outConnection || !inAddress || !inAddress->IsValid())
		return ToNetworkError(kToolkitNoConnection);
	*outConnection = nullptr;
	if (UsesLegacyNetworkLayer())
		return kNetErrorLegacyLayerUnavailable;
	sLONG timeout = inTimeoutMs > 0 ? inTimeoutMs : GetConnectionTimeoutMs();
	VRefPtr<VTCPEndPoint> endPoint;
	VError error = VTCPEndPoint::Connect(inAddress->GetIP(), uint16_t(inAddress->GetPort() < 0 ? GetPortOption() : inAddress->GetPort()), timeout, endPoint);
	if (error != VE_OK)
		return ToNetworkError(error);
	*outConnection = new VQzConnection(*endPoint);
	return 0;
}

void CloseConnection(VQzConnection* inConnection)
{
	if (!inConnection)
		return;
	AbortConnection(inConnection);
	inConnection->Release();
}

int16_t AbortConnection(VQzConnection* inConnection)
{
	if (!inConnection)
		return 0;
	// Another thread may be reading it: the stream is freed with the connection.
	inConnection->Abort();
	return 0;
}

int16_t ResolveServerAddress(const std::string& inText, VNetAddress** outAddress)
{
	*outAddress = nullptr;
	std::string text = inText;
	if (!text.empty() && text.front() == '^')
		text.erase(0, 1);
	if (text.empty())
		return kNetErrorAddressNotFound;
	if (text.front() != '[')
		std::replace(text.begin(), text.end(), ',', ':');
	std::string host;
	int32_t port = -1;
	if (!ParseTransportAddress(text, host, port))
		return kNetErrorAddressNotFound;
	std::string ip = GetFirstResolvedAddress(host);
	if (ip.empty())
		return kNetErrorAddressNotFound;
	*outAddress = new VNetAddress(ip, port < 0 ? kDefaultServerPort : port);
	return 0;
}

void GetPeerAddress(VQzConnection* inConnection, std::string& outText)
{
	outText = inConnection && !inConnection->IsClosed() ? inConnection->GetPeerIP() : std::string();
}

VUUID GetConnectionUUID(VQzConnection* inConnection)
{
	return inConnection ? inConnection->GetClientUUID() : VUUID(false);
}

int16_t PromoteToSecure(VQzConnection* inConnection, const VTLSTrust& inTrust)
{
	if (!inConnection)
		return kNetErrorNoConnection;
	return ToNetworkError(inConnection->PromoteToSecure(inTrust));
}

uint16_t GetPortOption()
{
	return sPort.load();
}

void SetPortOption(uint16_t inPort)
{
	sPort.store(inPort);
}

void SetConnectionTimeout(sLONG inSeconds)
{
	sConnectionTimeoutMs.store(inSeconds > 0 ? inSeconds * 1000 : 0);
}

sLONG GetConnectionTimeoutMs()
{
	sLONG timeout = sConnectionTimeoutMs.load();
	return timeout > 0 ? timeout : 30000;
}

uint64_t GetBytesSent()
{
	return sBytesSent.load();
}

uint64_t GetBytesReceived()
{
	return sBytesReceived.load();
}
