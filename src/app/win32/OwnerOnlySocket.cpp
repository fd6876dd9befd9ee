/*
 * Serves a Unix socket from its own thread and passes on only connections of the same user. Open
 * binds the path, makes a stop pipe and starts Listen, which hands one connection at a time to the
 * server function. Close writes to the pipe, joins the thread and only then releases the
 * descriptors and the file. The serving function should wait through WaitForInput, because a plain
 * blocking read would hold up Close.
 */
#include "app/win32/OwnerOnlySocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

bool IsPeerOfThisUser(int inSocket)
{
	ucred credentials {};
	socklen_t length = sizeof(credentials);
	if (getsockopt(inSocket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
		return false;
	return credentials.uid == getuid();
}

bool VOwnerOnlySocket::Open(const std::string& inPath, int inBacklog, int inAcceptFlags, bool inOwnStaleOnly, Server inServer)
{
	Close();
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	if (inPath.empty() || inPath.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, inPath.data(), inPath.size());
	struct stat info {};
	// lstat looks at the entry itself, so a link is refused even when it leads to a socket.
	if (lstat(inPath.c_str(), &info) == 0) {
		// Only a socket left by an earlier run is replaced, never another file.
		if (!S_ISSOCK(info.st_mode) || (inOwnStaleOnly && info.st_uid != getuid()))
			return false;
		unlink(inPath.c_str());
	}
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return false;
	// The mask keeps the socket 0600 from its birth.
	mode_t previous = umask(0177);
	int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
	umask(previous);
	if (bound != 0 || listen(fd, inBacklog) != 0 || pipe2(fStopPipe, O_CLOEXEC) != 0) {
		close(fd);
		// Removes the file only when this call made it; after a failed bind the path may be
		// someone else's.
		if (bound == 0)
			unlink(inPath.c_str());
		fStopPipe[0] = fStopPipe[1] = -1;
		return false;
	}
	fSocket = fd;
	fPath = inPath;
	fAcceptFlags = inAcceptFlags;
	fServer = std::move(inServer);
	// Started last, since the thread reads the fields set above without a lock.
	fThread = std::thread([this] { Listen(); });
	return true;
}

void VOwnerOnlySocket::Close()
{
	if (fSocket < 0)
		return;
	char stop = 0;
	// The byte is never read, so the pipe stays readable and each later wait or IsStopping call
	// sees the stop too.
	ssize_t ignored = write(fStopPipe[1], &stop, 1);
	(void)ignored;
	// The thread uses the descriptors and fServer until it ends, so they are released after the
	// join. Close must therefore not be called from the server function, which would wait for
	// itself.
	fThread.join();
	close(fSocket);
	close(fStopPipe[0]);
	close(fStopPipe[1]);
	fSocket = -1;
	fStopPipe[0] = fStopPipe[1] = -1;
	unlink(fPath.c_str());
	fPath.clear();
	fServer = nullptr;
}

bool VOwnerOnlySocket::IsStopping() const
{
	pollfd stop = { fStopPipe[0], POLLIN, 0 };
	return poll(&stop, 1, 0) > 0;
}

int VOwnerOnlySocket::WaitForInput(int inDescriptor, int inMilliseconds) const
{
	for (;;) {
		pollfd waits[2] = { { inDescriptor, POLLIN, 0 }, { fStopPipe[0], POLLIN, 0 } };
		int ready = poll(waits, 2, inMilliseconds);
		if (ready < 0 && errno == EINTR)
			continue;
		// A stop wins over input that is ready at the same moment.
		if (ready < 0 || waits[1].revents != 0)
			return -1;
		return ready == 0 ? 0 : waits[0].revents;
	}
}

void VOwnerOnlySocket::Listen()
{
	for (;;) {
		int events = WaitForInput(fSocket, -1);
		if (events < 0)
			return;
		if ((events & POLLIN) == 0)
			continue;
		int connection = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC | fAcceptFlags);
		if (connection < 0)
			continue;
		// Another user's connection is closed before a byte of it is read.
		if (IsPeerOfThisUser(connection))
			fServer(connection);
		// Listen owns the connection; the server function must neither close it nor keep it after
		// returning.
		close(connection);
	}
}
