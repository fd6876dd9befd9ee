#pragma once

// The running-instance hand-over: a second start from the same installation gives its command
// line to the running one and ends. The two meet on a Unix socket named after the
// installation folder, in a folder of the user's own (0700, under $XDG_RUNTIME_DIR); the
// socket is 0600 and both ends check the other's user (SO_PEERCRED) before a byte is read.
// A message is a 4-byte data kind, a 4-byte length and that many bytes of command line,
// 32 KiB at most in all.

#include "app/win32/OwnerOnlySocket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Data kinds of a hand-over message.
constexpr uint32_t kHandOverActivate = 0; // only bring the running instance to the front
constexpr uint32_t kHandOverCommandLine = 1; // the bytes are a command line of paths

constexpr size_t kHandOverHeaderSize = 8;
constexpr size_t kHandOverMaxMessage = 32 * 1024;

// The folder of the running executable; empty when it cannot be read.
std::string GetInstallationFolder();
// The socket path of an installation: "<runtime folder>/qz-<hash of the folder>.sock". The
// runtime folder is made (0700) when missing; empty when it is not a folder of this user's
// alone (a link, another owner, other users' bits), so no socket is ever used there.
std::string GetHandOverSocketPath(const std::string& inInstallationFolder);

// Sends the command line to the instance running from the installation folder: 1 when one
// took over (an empty command line only activates it), 0 when this process is to start (no
// instance, or the socket there is not of this user).
int ActivateRunningInstance(const std::string& inInstallationFolder, const std::string& inCommandLine);

// The paths of a hand-over's command line: spaces separate; a double quote starts a path that
// runs to the next one (a path without its closing quote is dropped with the rest); empty
// pieces are skipped.
std::vector<std::string> SplitHandOverPaths(const std::string& inCommandLine);

// A complete message's kind and bytes, or false when the header is short, the length exceeds
// the bytes or the bound.
bool ParseHandOverMessage(const std::string& inMessage, uint32_t& outKind, std::string& outBytes);
std::string MakeHandOverMessage(uint32_t inKind, const std::string& inBytes);

// The running instance's end: listens on the installation's socket from a thread of its own
// and hands every well-formed message from this user to the receiver, on that thread (the
// receiver posts the work to the main task). Other users' connections, over-long or short
// messages are closed unread or dropped.
class VInstanceHandOverListener {
public:
	using Receiver = std::function<void(uint32_t inKind, const std::string& inBytes)>;

	VInstanceHandOverListener() = default;
	~VInstanceHandOverListener() { Close(); }
	VInstanceHandOverListener(const VInstanceHandOverListener&) = delete;
	VInstanceHandOverListener& operator=(const VInstanceHandOverListener&) = delete;

	// Binds the socket (a stale one of no running instance is replaced) and starts listening;
	// false when another instance listens there or the folder is unsafe.
	bool Open(const std::string& inSocketPath, Receiver inReceiver);
	// Stops the thread and removes the socket.
	void Close();
	bool IsOpen() const { return fSocket.IsOpen(); }

private:
	void Serve(int inConnection);

	Receiver fReceiver;
	VOwnerOnlySocket fSocket;
};

class VApplicationOpenRequest;

// What the running instance does with a hand-over (the application, or a test's recorder).
class IHandOverTarget {
public:
	virtual ~IHandOverTarget() = default;
	virtual void ActivateFrame() = 0;
	virtual bool HasOpenDatabase() = 0;
	// The paths dropped on the open application.
	virtual void DropFiles(const std::vector<std::string>& inPaths) = 0;
	// Leaves the run for the request.
	virtual void SwitchDatabase(VApplicationOpenRequest* inRequest) = 0;
};

// The running instance's handling of a message, on the main task: 0 for another data kind or
// no path; 1 otherwise. With a database open the paths are dropped on it; else the first
// path, an existing regular file, opens when it is a structure ("QzB", "QzC") or a database
// shortcut ("QzLink"); any other file opens nothing.
int ReceiveHandOver(uint32_t inKind, const std::string& inBytes, IHandOverTarget& ioTarget);
