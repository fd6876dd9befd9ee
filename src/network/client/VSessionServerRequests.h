#pragma once

// The requests the language and the database send to the server of a remote application
// (ServerRequestsSlot while it is open): each goes on the session's connection through the
// network manager, one exchange at a time with the engine's own requests.

#include "database/application/ServerRequests.h"

class VQzNetworkManager;

class VSessionServerRequests final : public IServerRequests {
public:
	// The manager must outlive the requests made.
	explicit VSessionServerRequests(VQzNetworkManager& inNetwork)
		: fNetwork(inNetwork)
	{}
	VQzRequest* MakeRequest(VDBLanguageContext* inContext, int32_t inRequestCode) override;

private:
	VQzNetworkManager& fNetwork;
};
