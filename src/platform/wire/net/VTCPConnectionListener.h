#pragma once

// The server's listening socket and the thread that accepts on it. Each accepted peer is
// first judged by the filter (a refused one is closed at once, nothing read or written);
// the others become endpoints, stamped with their accept tick, handed to the handler.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace ulmo {

class VTCPEndPoint;

class IAcceptFilter {
public:
	virtual bool IsPeerAllowed(const std::string& inPeerIP) = 0;

protected:
	~IAcceptFilter() = default;
};

class IConnectionHandler {
public:
	// Runs on the listener's thread; keeps the endpoint by retaining it.
	virtual void HandleAccepted(VTCPEndPoint& inEndPoint) = 0;

protected:
	~IConnectionHandler() = default;
};

class VTCPConnectionListener {
public:
	// The filter may be null (every peer); both must outlive the listener.
	VTCPConnectionListener(IConnectionHandler& inHandler, IAcceptFilter* inFilter);
	~VTCPConnectionListener();
	VTCPConnectionListener(const VTCPConnectionListener&) = delete;
	VTCPConnectionListener& operator=(const VTCPConnectionListener&) = delete;

	// Binds inIP (numeric; "0.0.0.0" or "::" for every interface) and inPort (0 for one the
	// system picks) and starts accepting. VE_SRVR_BIND_FAILED with the socket's reason.
	[[nodiscard]] VError Start(const std::string& inIP, uint16_t inPort);
	// Stops accepting and waits for the thread; the connections already handed on stay.
	void Stop();
	bool IsListening() const { return fSocket >= 0; }
	uint16_t GetPort() const { return fPort; }
	// Peers refused by the filter since the start.
	sLONG GetRefusedCount() const { return fRefused.load(); }

private:
	void Accept();

	IConnectionHandler& fHandler;
	IAcceptFilter* fFilter;
	int fSocket = -1;
	int fWake[2] = { -1, -1 };
	uint16_t fPort = 0;
	std::thread fThread;
	std::atomic<sLONG> fRefused{ 0 };
};

} // namespace ulmo
