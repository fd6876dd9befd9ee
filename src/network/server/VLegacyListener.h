#pragma once

// A server's listener on the older transport: it publishes the server's name, and each session
// a client opens becomes a connection the server serves on a thread of its own, as it serves
// those the network library accepts.

#include "platform/base/VTypes.h"
#include "platform/base/VRefCountable.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class VQzConnection;

class VLegacyListener {
public:
	using ServeFunction = std::function<void(VQzConnection&)>;

	// At most inMaxSessions sessions are served at once; the next ones are closed.
	VLegacyListener(ServeFunction inServe, size_t inMaxSessions);
	~VLegacyListener();
	VLegacyListener(const VLegacyListener&) = delete;
	VLegacyListener& operator=(const VLegacyListener&) = delete;

	// Starts the transport, listens on the port (any address) under the name.
	[[nodiscard]] ulmo::VError Start(const std::string& inName, uint16_t inPort);
	// Stops accepting, aborts every session served and waits for their ends.
	void Stop();
	// New clients are refused; the connected ones go on, new sessions of theirs included.
	void StopListening();
	[[nodiscard]] ulmo::VError StartListening();
	bool IsListening() const { return fListening.load(); }
	uint16_t GetPort() const { return fPort; }

private:
	void RunAcceptor();
	void ServeOne(ulmo::VRefPtr<VQzConnection> inConnection);

	ServeFunction fServe;
	size_t fMaxSessions;
	std::string fName;
	uint16_t fPort = 0;
	std::atomic<bool> fStopping{ false };
	std::atomic<bool> fListening{ false };
	std::thread fAcceptor;
	mutable std::mutex fMutex;
	std::condition_variable fEnded;
	std::set<VQzConnection*> fServed;
};
