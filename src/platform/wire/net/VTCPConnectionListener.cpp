/*
 * Binds a listening socket and runs one thread that accepts on it, filters peers and passes end
 * points to the handler. The thread polls the socket together with a pipe; Stop writes to the
 * pipe, joins the thread and then closes the descriptors. fSocket doubles as the running flag, -1
 * when stopped. Start and Stop change this state without a lock, so their callers must not
 * overlap.
 */
#include "platform/wire/net/VTCPConnectionListener.h"

#include "platform/base/VSystem.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VNetAddress.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ulmo {

VTCPConnectionListener::VTCPConnectionListener(IConnectionHandler& inHandler, IAcceptFilter* inFilter)
	: fHandler(inHandler)
	, fFilter(inFilter)
{}

VTCPConnectionListener::~VTCPConnectionListener()
{
	Stop();
}

VError VTCPConnectionListener::Start(const std::string& inIP, uint16_t inPort)
{
	Stop();
	VNetAddress address(inIP, inPort);
	if (!address.IsValid())
		return VE_SRVR_INVALID_PARAMETER;
	sockaddr_storage storage{};
	socklen_t length = 0;
	if (address.IsV4()) {
		auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
		v4->sin_family = AF_INET;
		v4->sin_port = htons(inPort);
		inet_pton(AF_INET, address.GetIP().c_str(), &v4->sin_addr);
		length = sizeof *v4;
	} else {
		auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
		v6->sin6_family = AF_INET6;
		v6->sin6_port = htons(inPort);
		inet_pton(AF_INET6, address.GetIP().c_str(), &v6->sin6_addr);
		length = sizeof *v6;
	}
	int listening = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listening < 0)
		return VE_SRVR_BIND_FAILED;
	int on = 1;
	// Lets a restarted server bind its port while old connections are still in TIME_WAIT.
	setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
	// The pipe is created last, so a failure anywhere in this chain leaves just the socket to
	// close.
	if (::bind(listening, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(listening, 128) != 0 || ::pipe2(fWake, O_CLOEXEC) != 0) {
		::close(listening);
		return VE_SRVR_BIND_FAILED;
	}
	// Reads the port back, since for port 0 the system has chosen one.
	sockaddr_storage bound{};
	socklen_t boundLength = sizeof bound;
	getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &boundLength);
	fPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
	// Set before the thread starts, because Accept polls it at once.
	fSocket = listening;
	fThread = std::thread([this] { Accept(); });
	return VE_OK;
}

void VTCPConnectionListener::Stop()
{
	if (fSocket < 0)
		return;
	// The poll has no time-out, so this byte is what ends it. The descriptors are closed after the
	// join, when Accept can no longer use them.
	char stop = 1;
	ssize_t written = ::write(fWake[1], &stop, 1);
	(void)written;
	if (fThread.joinable())
		fThread.join();
	::close(fSocket);
	::close(fWake[0]);
	::close(fWake[1]);
	fSocket = -1;
	fWake[0] = fWake[1] = -1;
}

void VTCPConnectionListener::Accept()
{
	for (;;) {
		pollfd waits[2] = { { fSocket, POLLIN, 0 }, { fWake[0], POLLIN, 0 } };
		if (::poll(waits, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		// Tested before the socket, so a queue of waiting peers does not delay a stop.
		if (waits[1].revents)
			return;
		if (!(waits[0].revents & POLLIN))
			continue;
		sockaddr_storage peer{};
		socklen_t length = sizeof peer;
		int accepted = ::accept4(fSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
		// One failed accept, such as a peer already gone, does not end the loop.
		if (accepted < 0)
			continue;
		char text[INET6_ADDRSTRLEN] = {};
		if (peer.ss_family == AF_INET6)
			inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
		else
			inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
		if (fFilter && !fFilter->IsPeerAllowed(text)) {
			fRefused.fetch_add(1);
			::close(accepted);
			continue;
		}
		VRefPtr<VTCPEndPoint> endPoint = VTCPEndPoint::AdoptSocket(accepted);
		// AdoptSocket has closed the descriptor itself when it returns null.
		if (!endPoint)
			continue;
		endPoint->SetAcceptTick(VSystem::GetCurrentTicks());
		fHandler.HandleAccepted(*endPoint);
	}
}

} // namespace ulmo
