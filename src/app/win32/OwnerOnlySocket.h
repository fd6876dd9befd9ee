#pragma once

// A Unix socket listener for programs of this process's user: the socket is 0600 from its
// birth, every accepted connection of another user (SO_PEERCRED) is closed before a byte of it
// is read, and a stop pipe ends the listening thread and any connection it serves.

#include <functional>
#include <string>
#include <thread>

// Whether the other end of a connected Unix socket runs as this process's user.
bool IsPeerOfThisUser(int inSocket);

class VOwnerOnlySocket {
public:
	// Serves one connection of this user on the listening thread; the socket is closed after.
	using Server = std::function<void(int inConnection)>;

	VOwnerOnlySocket() = default;
	~VOwnerOnlySocket() { Close(); }
	VOwnerOnlySocket(const VOwnerOnlySocket&) = delete;
	VOwnerOnlySocket& operator=(const VOwnerOnlySocket&) = delete;

	// Binds the path, replacing a socket left there (of this user only when inOwnStaleOnly)
	// but never another file, and starts the listening thread. inAcceptFlags are added to
	// SOCK_CLOEXEC for accepted connections. False when the path is too long, taken or cannot
	// be bound.
	bool Open(const std::string& inPath, int inBacklog, int inAcceptFlags, bool inOwnStaleOnly, Server inServer);
	// Stops the thread, closes the socket and removes its file.
	void Close();
	bool IsOpen() const { return fSocket >= 0; }

	// Whether Close began, without waiting.
	bool IsStopping() const;
	// Waits for the descriptor (interruptions retried): its poll events, 0 when inMilliseconds
	// passed (-1: no limit), -1 once Close began or when the wait fails.
	int WaitForInput(int inDescriptor, int inMilliseconds) const;

private:
	void Listen();

	std::string fPath;
	Server fServer;
	int fSocket = -1;
	int fAcceptFlags = 0;
	int fStopPipe[2] = { -1, -1 };
	std::thread fThread;
};
