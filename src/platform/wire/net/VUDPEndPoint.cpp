/*
 * Wraps one non-blocking IPv4 datagram socket. Bind replaces any socket already held and records
 * the port obtained; SendTo and ReceiveFrom fail without an open socket. Waiting is done by poll
 * in ReceiveFrom, not by the socket calls themselves.
 */
#include "platform/wire/net/VUDPEndPoint.h"

#include "platform/wire/net/NetErrors.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ulmo {

VUDPEndPoint::~VUDPEndPoint()
{
	Close();
}

VError VUDPEndPoint::Bind(const std::string& inIP, uint16_t inPort, bool inAllowBroadcast)
{
	// The earlier socket goes first, so a Bind that fails leaves the end point closed.
	Close();
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(inPort);
	if (::inet_pton(AF_INET, inIP.c_str(), &address.sin_addr) != 1)
		return VE_SRVR_INVALID_PARAMETER;
	int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
	if (socket < 0)
		return VE_SRVR_SOCKET_ERROR;
	int on = 1;
	if (inAllowBroadcast)
		(void)::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
	(void)::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
	if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
		::close(socket);
		return VE_SRVR_BIND_FAILED;
	}
	// Asks the system for the port, since an inPort of 0 lets bind choose one.
	sockaddr_in bound{};
	socklen_t length = sizeof bound;
	(void)::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
	fSocket = socket;
	fPort = ntohs(bound.sin_port);
	return VE_OK;
}

void VUDPEndPoint::Close()
{
	if (fSocket >= 0)
		::close(fSocket);
	fSocket = -1;
	fPort = 0;
}

VError VUDPEndPoint::SendTo(const std::string& inIP, uint16_t inPort, const void* inData, size_t inLength)
{
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(inPort);
	if (fSocket < 0 || ::inet_pton(AF_INET, inIP.c_str(), &address.sin_addr) != 1)
		return VE_SRVR_INVALID_PARAMETER;
	ssize_t sent = ::sendto(fSocket, inData, inLength, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
	// A datagram goes whole or not at all; an empty one sends 0 bytes and counts as success.
	return sent == ssize_t(inLength) ? VE_OK : VE_SRVR_SOCKET_ERROR;
}

ptrdiff_t VUDPEndPoint::ReceiveFrom(void* outBuffer, size_t inCapacity, sLONG inTimeoutMs, std::string& outIP, uint16_t& outPort)
{
	if (fSocket < 0)
		return -1;
	pollfd wait{ fSocket, POLLIN, 0 };
	// A negative time-out would make poll wait without end, so it becomes 0, a mere check.
	if (::poll(&wait, 1, inTimeoutMs < 0 ? 0 : inTimeoutMs) <= 0)
		return -1;
	sockaddr_in sender{};
	socklen_t length = sizeof sender;
	// MSG_TRUNC: the datagram's own size, so that a longer one is not taken for one that fit.
	ssize_t received = ::recvfrom(fSocket, outBuffer, inCapacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &length);
	if (received < 0)
		return -1;
	char text[INET_ADDRSTRLEN] = {};
	(void)::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
	outIP = text;
	outPort = ntohs(sender.sin_port);
	// May exceed inCapacity: a 600-byte datagram read into 512 bytes returns 600 with 512 written,
	// so compare before using the buffer. 0 is an empty datagram, not a failure.
	return received;
}

} // namespace ulmo
