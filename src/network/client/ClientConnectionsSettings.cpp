/*
 * Passes database settings on to their receivers; a new client time-out also becomes the
 * connection layer's own.
 */
#include "network/client/ClientConnectionsSettings.h"

#include "network/client/NetworkLayer.h"

using namespace ulmo;

namespace network {

void VClientConnectionsSettings::SetClientConnectionTimeout(sLONG inSeconds)
{
	GetSettingsReceiversStandIn().SetClientConnectionTimeout(inSeconds);
	SetConnectionTimeout(inSeconds);
}

void VClientConnectionsSettings::SetAllowDenyTable(const std::vector<std::string>& inRules)
{
	GetSettingsReceiversStandIn().SetAllowDenyTable(inRules);
}

void InstallClientConnectionsSettings()
{
	// Until a database's settings say otherwise, the configured default: one minute.
	SetNetworkTimeout(kDefaultClientConnectionMinutes * 60);
	static VClientConnectionsSettings sReceiver;
	// Changes a copy of the current set, so the other receivers in it are kept.
	VSettingsReceivers receivers = GetSettingsReceivers();
	// A repeated call installs nothing more, but has already set the time-out back to 60.
	if (receivers.fConnections == &sReceiver)
		return;
	receivers.fConnections = &sReceiver;
	InstallSettingsReceivers(receivers);
}

} // namespace network
