#pragma once

// What takes an accepted connection on: the server's factory makes one handler for each
// connection the listener accepts, gives it the end point and calls Handle on a thread of the
// server's pool. Handle may serve the connection there or hand it on; a handler that is done
// with its end point closes it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {

class VTCPEndPoint;

class VConnectionHandler : public IRefCountable {
public:
	// Retains the end point (VE_SRVR_INVALID_PARAMETER for none).
	[[nodiscard]] virtual VError SetEndPoint(VTCPEndPoint* inEndPoint) = 0;
	// Takes the connection on; outError tells why it could not.
	virtual VError Handle(VError& outError) = 0;
	virtual OsType GetKind() const = 0;
	virtual VError Close() = 0;
};

class VTCPConnectionHandlerFactory : public IRefCountable {
public:
	// A new handler without end point (one reference), or null with outError set.
	virtual VConnectionHandler* CreateConnectionHandler(VError& outError) = 0;
	virtual OsType GetKind() const = 0;
	// The ports whose connections it handles.
	virtual VError AddPort(sLONG inPort) = 0;
	virtual VError GetPorts(std::vector<sLONG>& ioPorts) const = 0;
};

} // namespace ulmo
