#pragma once

// The server's handlers of accepted sockets: each one logs its socket, lets it pass the access
// rules and queues it for the server loop, which runs its handshake and first request.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/wire/net/VConnectionHandler.h"

#include <mutex>
#include <string>
#include <vector>

class VQzServer;
namespace ulmo {
class IAcceptFilter;
class VTCPEndPoint;
}

class VQzServerConnectionHandler final : public ulmo::VConnectionHandler {
public:
	VQzServerConnectionHandler(VQzServer& inServer, ulmo::IAcceptFilter* inFilter);

	[[nodiscard]] ulmo::VError SetEndPoint(ulmo::VTCPEndPoint* inEndPoint) override;
	// A peer the access rules allow becomes a connection on the server's incoming queue; any
	// other is closed at once, nothing read or written.
	ulmo::VError Handle(ulmo::VError& outError) override;
	ulmo::OsType GetKind() const override { return ulmo::MakeOsType("QSCH"); }
	ulmo::VError Close() override;

private:
	VQzServer& fServer;
	ulmo::IAcceptFilter* const fFilter;
	ulmo::VRefPtr<ulmo::VTCPEndPoint> fEndPoint;
};

class VQzServerConnectionHandlerFactory final : public ulmo::VTCPConnectionHandlerFactory {
public:
	// The filter may be null (every peer); server and filter outlive the factory.
	VQzServerConnectionHandlerFactory(VQzServer& inServer, ulmo::IAcceptFilter* inFilter, const std::string& inIP, bool inSSL, ulmo::sLONG inPort);

	ulmo::VConnectionHandler* CreateConnectionHandler(ulmo::VError& outError) override;
	ulmo::OsType GetKind() const override { return ulmo::MakeOsType("QSHF"); }
	ulmo::VError AddPort(ulmo::sLONG inPort) override;
	ulmo::VError GetPorts(std::vector<ulmo::sLONG>& ioPorts) const override;
	const std::string& GetIP() const { return fIP; }
	bool IsSSL() const { return fSSL; }

private:
	VQzServer& fServer;
	ulmo::IAcceptFilter* const fFilter;
	const std::string fIP;
	const bool fSSL;
	mutable std::mutex fMutex;
	std::vector<ulmo::sLONG> fPorts;
};
