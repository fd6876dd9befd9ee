#pragma once

// The client/server connection layer's receiver of the database settings: the client
// connection time-out ("connections_timeout") becomes the layer's connection time-out, which
// the older transport also takes as its keep-alive period.

#include "database/application/VSettingsReceivers.h"

namespace network {

class VClientConnectionsSettings final : public IClientConnections {
public:
	void SetClientConnectionTimeout(ulmo::sLONG inSeconds) override;
	// The access rules are the database's own (SetAccessRules); the stand-in keeps its copy.
	void SetAllowDenyTable(const std::vector<std::string>& inRules) override;
};

constexpr ulmo::sLONG kDefaultClientConnectionMinutes = 1;

// Installs the receiver in the process-wide set and gives the older transport the default
// time-out.
void InstallClientConnectionsSettings();

} // namespace network
