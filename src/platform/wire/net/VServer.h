#pragma once

// A TCP server: one listener, and each accepted connection given to a handler its factory
// makes, on a thread of its pool; the connection is registered with the session manager until
// it is closed and its handler, or whoever it handed the connection to, ends its session.

#include "platform/wire/net/VConnectionHandler.h"
#include "platform/wire/net/VTCPConnectionListener.h"
#include "platform/wire/net/VTCPSessionManager.h"
#include "platform/wire/net/VWorkerPool.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ulmo {

class VServer : private IConnectionHandler {
public:
	// At most inMaxSessions jobs (handlers and the work posted) run at once; the next ones wait
	// for a thread. The factory must outlive the server.
	VServer(VTCPConnectionHandlerFactory& inFactory, IAcceptFilter* inFilter, size_t inMaxSessions);
	~VServer();

	// Serves on the pool given, or on one of its own; a stopped pool is not used.
	[[nodiscard]] VError Start(const std::string& inIP, uint16_t inPort, std::shared_ptr<VWorkerPool> inPool = nullptr);
	// Stops accepting, aborts every connection served, waits for their sessions' end and
	// stops its pool.
	void Stop();
	bool IsStarted() const { return !fStopping.load() && fPool != nullptr; }
	// Stops accepting new connections; those served go on.
	void StopListening() { fListener.Stop(); }
	// Accepts again on the address and port it started on.
	[[nodiscard]] VError StartListening();
	uint16_t GetPort() const { return fListener.GetPort(); }
	bool IsListening() const { return fListener.IsListening(); }
	VTCPSessionManager& GetSessions() { return fSessions; }
	// Runs the job on a thread of the pool: false once the server stops.
	bool Post(std::function<void()> inJob);
	// A connection handed on is done: closed and out of the sessions.
	void EndSession(VTCPEndPoint& inEndPoint);
	const VTCPConnectionListener& GetListener() const { return fListener; }

private:
	void HandleAccepted(VTCPEndPoint& inEndPoint) override;

	VTCPConnectionHandlerFactory& fFactory;
	size_t fMaxSessions;
	VTCPConnectionListener fListener;
	VTCPSessionManager fSessions;
	std::shared_ptr<VWorkerPool> fPool;
	std::atomic<bool> fStopping{ false };
	std::string fIP;
	uint16_t fPort = 0;
};

} // namespace ulmo
