#pragma once

// The engine's requests of a client's remote base over its session's connection, one
// exchange at a time.

#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <mutex>

class VQzServerSession;

class VQzNetworkManager final : public DBQzNetworkManager {
public:
	// The session must outlive the manager.
	explicit VQzNetworkManager(VQzServerSession& inSession)
		: fSession(inSession)
	{}

	ulmo::VError SendEngineRequest(int16_t inCode, const std::vector<ulmo::uBYTE>& inBody, std::vector<ulmo::uBYTE>& outReply) override;
	uint64_t GetRequestCount() const { return fRequests; }

private:
	VQzServerSession& fSession;
	std::mutex fMutex;
	uint64_t fRequests = 0;
};
