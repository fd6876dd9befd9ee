#pragma once

// Stand-ins for the areas the opening calls that are not built yet. Each one answers as a
// program without that area would, and names the work that replaces it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

// A server's resolved address. Replaced by the client/server connection layer's own address
// when that layer is built; until then it is the host and port as given.
class VNetAddress {
public:
	VNetAddress(const ulmo::VString& inHost, ulmo::sLONG inPort)
		: fHost(inHost)
		, fPort(inPort)
	{}
	VNetAddress* Duplicate() const { return new VNetAddress(*this); }
	const ulmo::VString& GetHost() const { return fHost; }
	ulmo::sLONG GetPort() const { return fPort; }

private:
	ulmo::VString fHost;
	ulmo::sLONG fPort;
};

// The primary key check of the design tools. Replaced by the design object model's validator:
// until then no table is counted with a problem.
struct VPrimaryKeyCheck {
	ulmo::sLONG fTablesWithProblems = 0;
	ulmo::sLONG fTablesInError = 0;
};
VPrimaryKeyCheck RunPrimaryKeyCheck();
