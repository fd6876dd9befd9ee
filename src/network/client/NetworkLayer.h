#pragma once

// The transport operations every client/server exchange goes through, over VQzConnection.
// Results are 16-bit network errors (0 for success); the 64-bit error that caused one stays
// on the task's error context.

#include "platform/base/VMessage.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <cstddef>
#include <cstdint>
#include <string>

class VQzConnection;
namespace ulmo {
class VNetAddress;
struct VTLSTrust;
}

// No connection, connection closed or refused.
constexpr int16_t kNetErrorNoConnection = -10001;
// Any other failure.
constexpr int16_t kNetErrorFailed = -10002;
constexpr int16_t kNetErrorAddressNotFound = -10021;
constexpr int16_t kNetErrorTimedOut = -10052;
constexpr int16_t kNetErrorMemory = -108;
constexpr uint16_t kDefaultServerPort = 19813;

// The older transport is not built: with "use_legacy_network_layer" on nothing listens or
// connects, and this is the error (in the runtime component) that says why.
constexpr int16_t kNetErrorLegacyLayerUnavailable = -10060;
void SetLegacyNetworkLayer(bool inLegacy);
bool UsesLegacyNetworkLayer();

int16_t ToNetworkError(ulmo::VError inError);

// inTimeoutMs 0: the network time-out. With inPeek, what is there now (success when nothing
// was: the buffer is then as it was).
int16_t ReadExactly(VQzConnection* inConnection, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs, bool inPeek);
// One read of what comes within the time: -10052 when nothing came, -10002 for less than
// the length or a failure.
int16_t ReadTimed(VQzConnection* inConnection, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs);
// The read of a task that keeps executing the messages sent to it while it waits (inTimeoutMs
// -1: no limit): -10002 when the task dies first; the result a VServerMessagePending brought;
// -10001 when the time ran out.
int16_t ReadWithMessages(VQzConnection* inConnection, void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs);

// Sent to the task that waits in ReadWithMessages on the connection: its read ends with the
// result (not 0).
class VServerMessagePending final : public ulmo::VMessage {
public:
	VServerMessagePending(VQzConnection& inConnection, ulmo::sLONG inResult);

protected:
	void DoExecute() override;

private:
	ulmo::VRefPtr<VQzConnection> fConnection;
	const ulmo::sLONG fResult;
};

// Holds the bytes to leave with the next WriteExactly.
int16_t Write(VQzConnection* inConnection, const void* inData, size_t inLength);
int16_t WriteExactly(VQzConnection* inConnection, const void* inData, size_t inLength, ulmo::sLONG inTimeoutMs);

// Connects (no handshake): the new connection, one reference, or null with the error.
int16_t CreateClientConnection(const ulmo::VNetAddress* inAddress, VQzConnection** outConnection, ulmo::sLONG inTimeoutMs);
void CloseConnection(VQzConnection* inConnection);
int16_t AbortConnection(VQzConnection* inConnection);

// "host", "host:port", "host,port", "[v6]:port", "^host" (the secure mark is dropped): a new
// address (port 19813 when none), or -10021.
int16_t ResolveServerAddress(const std::string& inText, ulmo::VNetAddress** outAddress);

void GetPeerAddress(VQzConnection* inConnection, std::string& outText);
ulmo::VUUID GetConnectionUUID(VQzConnection* inConnection);
int16_t PromoteToSecure(VQzConnection* inConnection, const ulmo::VTLSTrust& inTrust);

uint16_t GetPortOption();
void SetPortOption(uint16_t inPort);
// 0: 30000 ms where used.
void SetConnectionTimeout(ulmo::sLONG inSeconds);
ulmo::sLONG GetConnectionTimeoutMs();

// Totals of what the successful reads and writes moved.
uint64_t GetBytesSent();
uint64_t GetBytesReceived();
