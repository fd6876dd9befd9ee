#pragma once

// The engine's requests of a client's remote base over its session's connection, and the
// language's and the database's requests beside them, one exchange at a time. A cooperative
// task waiting for its turn yields: the task holding the turn runs on the same thread and
// could never end its exchange under a waiter that held the thread.

#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <condition_variable>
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

	// The turn, for what writes its requests on the session's connection itself (resources,
	// folders): a request and its reply never meet another process's on the wire.
	void BeginExchange();
	void EndExchange();

private:

	VQzServerSession& fSession;
	std::mutex fMutex;
	std::condition_variable fFree;
	bool fBusy = false;
	uint64_t fRequests = 0;
};

// Holds the manager's turn for its scope; no turn without a manager.
class StNetworkExchange {
public:
	explicit StNetworkExchange(VQzNetworkManager* inManager)
		: fManager(inManager)
	{
		if (fManager)
			fManager->BeginExchange();
	}
	~StNetworkExchange()
	{
		if (fManager)
			fManager->EndExchange();
	}
	StNetworkExchange(const StNetworkExchange&) = delete;
	StNetworkExchange& operator=(const StNetworkExchange&) = delete;

private:
	VQzNetworkManager* const fManager;
};
