#pragma once

// A TCP server: one listener, and each accepted connection served by the session on a thread
// of its pool, registered with the session manager for as long as it is served.

#include "platform/wire/net/VTCPConnectionListener.h"
#include "platform/wire/net/VTCPSessionManager.h"
#include "platform/wire/net/VWorkerPool.h"

#include <atomic>
#include <memory>
#include <string>

namespace ulmo {

class IConnectionSession {
public:
	// Serves the connection until it ends; runs on a thread of the server's pool.
	virtual void Serve(VTCPEndPoint& inEndPoint) = 0;

protected:
	~IConnectionSession() = default;
};

class VServer : private IConnectionHandler {
public:
	// At most inMaxSessions connections are served at once; the next ones wait for a thread.
	VServer(IConnectionSession& inSession, IAcceptFilter* inFilter, size_t inMaxSessions);
	~VServer();

	[[nodiscard]] VError Start(const std::string& inIP, uint16_t inPort);
	// Stops accepting, aborts every connection served and waits for their sessions' end.
	void Stop();
	// Stops accepting new connections; those served go on.
	void StopListening() { fListener.Stop(); }
	// Accepts again on the address and port it started on.
	[[nodiscard]] VError StartListening();
	uint16_t GetPort() const { return fListener.GetPort(); }
	bool IsListening() const { return fListener.IsListening(); }
	VTCPSessionManager& GetSessions() { return fSessions; }
	const VTCPConnectionListener& GetListener() const { return fListener; }

private:
	void HandleAccepted(VTCPEndPoint& inEndPoint) override;

	IConnectionSession& fSession;
	size_t fMaxSessions;
	VTCPConnectionListener fListener;
	VTCPSessionManager fSessions;
	std::unique_ptr<VWorkerPool> fPool;
	std::atomic<bool> fStopping{ false };
	std::string fIP;
	uint16_t fPort = 0;
};

} // namespace ulmo
