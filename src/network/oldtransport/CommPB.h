#pragma once

// A request to the older transport: the caller fills the selector and the fields the
// operation reads, calls CommDispatch, and reads the result. A result of 1 is pending: the
// block then belongs to the session, raw connection or search that serves it until an Idle
// sets the final result, and the caller yields until the result is no longer positive.

#include <cstdint>

namespace oldtransport {

class CQzConn;
struct CommAddress;

constexpr int32_t kCommPending = 1;
constexpr int32_t kCommStartupFailed = -1;
constexpr int32_t kCommNoConnection = -10001;
constexpr int32_t kCommConnectionFailed = -10002;
constexpr int32_t kCommAddressNotFound = -10021;
constexpr int32_t kCommBusy = -10030;
constexpr int32_t kCommRawNotIdle = -10031;
constexpr int32_t kCommSizeMismatch = -10033;
constexpr int32_t kCommUnknownParameter = -10050;
constexpr int32_t kCommAborted = -10052;
constexpr int32_t kCommReconnected = -10066;

// Open with this length re-establishes the connection to the address; Accept with the other
// merges a resumed connection.
constexpr int32_t kCommReconnectLength = 666;
constexpr int32_t kCommResumeMatchLength = 667;
// Idle's length after an automatic reconnection.
constexpr int32_t kCommReconnectedIdleLength = 33;

constexpr uint32_t CommCode(const char (&inText)[5])
{
	return (uint32_t(uint8_t(inText[0])) << 24) | (uint32_t(uint8_t(inText[1])) << 16) | (uint32_t(uint8_t(inText[2])) << 8) | uint32_t(uint8_t(inText[3]));
}

class CommPB {
public:
	virtual ~CommPB() = default;

	int32_t selector = 0;
	int32_t result = 0;
	void* session = nullptr;
	CQzConn* connection = nullptr;
	void* address = nullptr;
	const char* name = nullptr;
	const uint8_t* lengthName = nullptr;
	void* data = nullptr;
	int32_t length = 0;
	uint32_t code = 0;
	int32_t value = 0;
	int32_t secondaryResult = 0;
	int32_t altSocket = -1;
	int32_t secureSocket = -1;
	uint8_t sessionsWaiting = 0;
	void* security = nullptr;
	int32_t tls = 0;
	int32_t activity = 0;
	int32_t readTimeout = 0;
};

// Called just before a failing connection is closed: the connection, the session or none, the
// event, the socket's last error (-1 without a socket) and the peer's IPv4 address or 0.
using CommEventCallback = void (*)(CQzConn* inConnection, void* inSession, int32_t inEvent, int32_t inSocketError, uint32_t inPeerAddress);
using CommDiagnosticHandler = void (*)(const char* inMessage, const char* inSource, int32_t inLine);

// The raw read mode that makes one attempt at once.
constexpr int32_t kCommSyncValue = int32_t(CommCode("sync"));

} // namespace oldtransport
