#pragma once

// The engine's requests of a client's remote base, and the language's and the database's
// requests beside them. A language process sends its own on a connection of its own, opened
// at its first request and ended with it, so that one process's slow request holds no other.
// What no process sends (the main task's), or what a process sends whose connection could not
// be opened, goes on the session's connection one exchange at a time. A cooperative task
// waiting for its turn yields: the task holding the turn runs on the same thread and could
// never end its exchange under a waiter that held the thread.

#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

class VQzClientRequest;
class VQzServerSession;

class VQzNetworkManager final : public DBQzNetworkManager {
public:
	// The session must outlive the manager.
	explicit VQzNetworkManager(VQzServerSession& inSession)
		: fSession(inSession)
	{}

	ulmo::VError SendEngineRequest(int16_t inCode, const std::vector<ulmo::uBYTE>& inBody, std::vector<ulmo::uBYTE>& outReply) override;
	uint64_t GetRequestCount() const { return fRequests.load(); }

	// The request on the current process's own connection, opened for it when it has none
	// (OpenProcessConnection) and made its active connection; null outside a process, while
	// the session is postponed, or when the process's connection could not be opened (it is
	// not tried again for that process): the session's connection then carries the request.
	std::unique_ptr<VQzClientRequest> NewClientRequest(int16_t inCode);

	// The turn, for what writes its requests on the session's connection itself (resources,
	// folders): a request and its reply never meet another process's on the wire.
	void BeginExchange();
	void EndExchange();

private:

	VQzServerSession& fSession;
	std::mutex fMutex;
	std::condition_variable fFree;
	bool fBusy = false;
	std::atomic<uint64_t> fRequests{ 0 };
	// Under fMutex: the processes (by unique ID) whose connection could not be opened.
	std::set<ulmo::sLONG> fRefusedProcesses;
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
