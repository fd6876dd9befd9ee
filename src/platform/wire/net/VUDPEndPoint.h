#pragma once

// A datagram socket over IPv4: bound to an address and port (0 for one the system picks),
// sending to any address (broadcasts when allowed) and receiving with a bounded wait.

#include "platform/base/VTypes.h"

#include <cstddef>
#include <string>

namespace ulmo {

class VUDPEndPoint {
public:
	VUDPEndPoint() = default;
	~VUDPEndPoint();
	VUDPEndPoint(const VUDPEndPoint&) = delete;
	VUDPEndPoint& operator=(const VUDPEndPoint&) = delete;

	// inIP numeric ("0.0.0.0" for every interface). VE_SRVR_BIND_FAILED with the reason.
	[[nodiscard]] VError Bind(const std::string& inIP, uint16_t inPort, bool inAllowBroadcast);
	void Close();
	bool IsOpen() const { return fSocket >= 0; }
	uint16_t GetPort() const { return fPort; }

	// The whole datagram or an error.
	[[nodiscard]] VError SendTo(const std::string& inIP, uint16_t inPort, const void* inData, size_t inLength);
	// The datagram's size (what did not fit in the buffer is lost), -1 when none came within
	// the wait (0: none waited for) or on an error; the sender's address and port.
	ptrdiff_t ReceiveFrom(void* outBuffer, size_t inCapacity, sLONG inTimeoutMs, std::string& outIP, uint16_t& outPort);

private:
	int fSocket = -1;
	uint16_t fPort = 0;
};

} // namespace ulmo
