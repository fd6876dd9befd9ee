/*
 * Lets a second start pass its command line to the instance already running from the same folder.
 * Both sides derive one socket path from the installation folder; the starting side connects,
 * sends one framed message and closes, while the listener reads up to that close, parses the frame
 * and calls its receiver on the socket's thread. ReceiveHandOver then turns the message into calls
 * on an IHandOverTarget: activate, drop files or switch database. The framing and the path
 * derivation must stay the same on both sides, or the two processes no longer meet.
 */
#include "app/win32/InstanceHandOver.h"

#include "database/opening/ApplicationOpener.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseShortcut.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ulmo;

namespace {

// How long a connection may take to deliver its message before it is dropped.
constexpr int kHandOverReadMilliseconds = 2000;

// Gives a name of fixed length for a folder path of any length. Both processes must get the same
// number for the same folder, so the spelling of the path counts: a trailing slash makes another
// socket.
uint64_t HashFolder(const std::string& inFolder)
{
	uint64_t hash = 1469598103934665603ull; // FNV-1a
	for (unsigned char c : inFolder) {
		hash ^= c;
		hash *= 1099511628211ull;
	}
	return hash;
}

// True when the path is a real folder of this user that no one else may enter or write.
bool IsPrivateFolder(const std::string& inPath)
{
	struct stat info {};
	if (lstat(inPath.c_str(), &info) != 0)
		return false;
	// lstat does not follow a link, so a link to a folder fails the first test. The mask 077
	// covers group and others: 0700 leaves 0 and passes, 0750 leaves 050 and is refused.
	return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& inPath, sockaddr_un& outAddress)
{
	std::memset(&outAddress, 0, sizeof(outAddress));
	outAddress.sun_family = AF_UNIX;
	// A path as long as sun_path is refused too, because the last zero byte left by memset has to
	// end the string.
	if (inPath.empty() || inPath.size() >= sizeof(outAddress.sun_path))
		return false;
	std::memcpy(outAddress.sun_path, inPath.data(), inPath.size());
	return true;
}

// Connects to the socket at the path; -1 when no one listens there.
int ConnectTo(const std::string& inPath)
{
	sockaddr_un address;
	if (!FillAddress(inPath, address))
		return -1;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

bool WriteAll(int inSocket, const std::string& inBytes)
{
	size_t done = 0;
	while (done < inBytes.size()) {
		// MSG_NOSIGNAL turns a peer that has gone into an error return; otherwise SIGPIPE would
		// end the process.
		ssize_t count = send(inSocket, inBytes.data() + done, inBytes.size() - done, MSG_NOSIGNAL);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return false;
		done += size_t(count);
	}
	return true;
}

uint32_t ReadBigEndian32(const std::string& inBytes, size_t inOffset)
{
	uint32_t value = 0;
	// The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the higher bits.
	// The bytes 0, 0, 1, 2 give 258. The caller must make sure that four bytes follow the offset.
	for (size_t i = 0; i < 4; ++i)
		value = (value << 8) | uint8_t(inBytes[inOffset + i]);
	return value;
}

void AppendBigEndian32(std::string& ioBytes, uint32_t inValue)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		ioBytes.push_back(char((inValue >> shift) & 0xFF));
}

// The extension is given without its dot and compared regardless of case. A dot before the last
// slash belongs to a folder: "/a.b/file" has no extension.
bool HasExtension(const std::string& inPath, const char* inExtension)
{
	size_t dot = inPath.rfind('.');
	size_t slash = inPath.rfind('/');
	if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
		return false;
	return strcasecmp(inPath.c_str() + dot + 1, inExtension) == 0;
}

} // namespace

std::string GetInstallationFolder()
{
	char buffer[4096];
	ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length <= 0)
		return {};
	std::string path(buffer, size_t(length));
	size_t slash = path.rfind('/');
	// "/opt/qz/program" gives "/opt/qz"; a program directly in the root keeps "/", since an empty
	// result stands for failure.
	return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string GetHandOverSocketPath(const std::string& inInstallationFolder)
{
	std::string folder;
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	if (runtime && *runtime == '/')
		folder = std::string(runtime) + "/qz";
	else
		folder = "/tmp/qz-runtime-" + std::to_string(getuid());
	// A folder that exists already is fine here; whether it may be used is decided by
	// IsPrivateFolder below, for a new and an old one alike.
	if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
		return {};
	if (!IsPrivateFolder(folder))
		return {};
	char name[40];
	std::snprintf(name, sizeof(name), "/qz-%016llx.sock", static_cast<unsigned long long>(HashFolder(inInstallationFolder)));
	return folder + name;
}

int ActivateRunningInstance(const std::string& inInstallationFolder, const std::string& inCommandLine)
{
	if (inInstallationFolder.empty())
		return 0;
	std::string path = GetHandOverSocketPath(inInstallationFolder);
	int fd = ConnectTo(path);
	if (fd < 0)
		return 0;
	// Checked before sending, so the command line is not given to another user's process.
	if (!IsPeerOfThisUser(fd)) {
		close(fd);
		return 0;
	}
	std::string message;
	// The bound counts the header: 32768 - 8 leaves 32760 bytes of command line.
	if (inCommandLine.empty() || inCommandLine.size() > kHandOverMaxMessage - kHandOverHeaderSize)
		message = MakeHandOverMessage(kHandOverActivate, {}); // an over-long line only activates
	else
		message = MakeHandOverMessage(kHandOverCommandLine, inCommandLine);
	WriteAll(fd, message);
	// The close also marks the end of the message, as the listener parses only once it reads the
	// end of the stream.
	close(fd);
	return 1;
}

std::vector<std::string> SplitHandOverPaths(const std::string& inCommandLine)
{
	std::vector<std::string> paths;
	size_t i = 0;
	const size_t end = inCommandLine.size();
	while (i < end) {
		if (inCommandLine[i] == ' ') {
			++i;
		} else if (inCommandLine[i] == '"') {
			size_t close = inCommandLine.find('"', i + 1);
			if (close == std::string::npos)
				break;
			if (close > i + 1)
				paths.push_back(inCommandLine.substr(i + 1, close - i - 1));
			i = close + 1;
		} else {
			// Quotes count only at the start of a piece: a "b c" d"e gives three paths, a, b c and
			// d"e.
			size_t space = inCommandLine.find(' ', i);
			if (space == std::string::npos)
				space = end;
			paths.push_back(inCommandLine.substr(i, space - i));
			i = space;
		}
	}
	return paths;
}

std::string MakeHandOverMessage(uint32_t inKind, const std::string& inBytes)
{
	std::string message;
	message.reserve(kHandOverHeaderSize + inBytes.size());
	AppendBigEndian32(message, inKind);
	AppendBigEndian32(message, uint32_t(inBytes.size()));
	message.append(inBytes);
	return message;
}

bool ParseHandOverMessage(const std::string& inMessage, uint32_t& outKind, std::string& outBytes)
{
	if (inMessage.size() < kHandOverHeaderSize || inMessage.size() > kHandOverMaxMessage)
		return false;
	uint32_t length = ReadBigEndian32(inMessage, 4);
	// The length must match exactly, so trailing bytes are refused as well as missing ones. The
	// outputs are left untouched on each failure.
	if (length != inMessage.size() - kHandOverHeaderSize)
		return false;
	outKind = ReadBigEndian32(inMessage, 0);
	outBytes = inMessage.substr(kHandOverHeaderSize);
	return true;
}

bool VInstanceHandOverListener::Open(const std::string& inSocketPath, Receiver inReceiver)
{
	Close();
	size_t slash = inSocketPath.rfind('/');
	if (slash == std::string::npos || !IsPrivateFolder(inSocketPath.substr(0, slash)))
		return false;
	// A socket file that answers belongs to a running instance; one that does not is stale.
	int probe = ConnectTo(inSocketPath);
	if (probe >= 0) {
		close(probe);
		return false;
	}
	// Set before the socket opens, because its thread may serve a connection before Open returns.
	fReceiver = std::move(inReceiver);
	if (!fSocket.Open(inSocketPath, 8, SOCK_NONBLOCK, false, [this](int inConnection) { Serve(inConnection); })) {
		fReceiver = nullptr;
		return false;
	}
	return true;
}

void VInstanceHandOverListener::Close() { fSocket.Close(); }

void VInstanceHandOverListener::Serve(int inConnection)
{
	std::string message;
	char buffer[4096];
	for (;;) {
		// Zero is a timeout and a negative value a stop or an error; in each case the partial
		// message is dropped.
		if (fSocket.WaitForInput(inConnection, kHandOverReadMilliseconds) <= 0)
			return;
		ssize_t count = recv(inConnection, buffer, sizeof(buffer), 0);
		// Accepted connections are non-blocking, so a wake-up without data gives EAGAIN and goes
		// back to the wait instead of blocking past a stop request.
		if (count < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		if (count < 0)
			return;
		if (count == 0)
			break;
		if (message.size() + size_t(count) > kHandOverMaxMessage)
			return;
		message.append(buffer, size_t(count));
	}
	uint32_t kind = 0;
	std::string bytes;
	if (ParseHandOverMessage(message, kind, bytes) && fReceiver)
		fReceiver(kind, bytes);
}

int ReceiveHandOver(uint32_t inKind, const std::string& inBytes, IHandOverTarget& ioTarget)
{
	// Comes before the kind is looked at, so an activate message, an unknown kind and an empty
	// command line still bring the frame forward.
	ioTarget.ActivateFrame();
	if (inKind != kHandOverCommandLine)
		return 0;
	std::vector<std::string> paths = SplitHandOverPaths(inBytes);
	if (paths.empty())
		return 0;
	if (ioTarget.HasOpenDatabase()) {
		ioTarget.DropFiles(paths);
		return 1;
	}
	const std::string& first = paths.front();
	struct stat info {};
	// stat follows links, so a link to a regular file opens. From here on the answer is 1 even
	// when nothing opens: the message counts as handled.
	if (stat(first.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return 1;
	VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest, false);
	VFilePath path(VString(first.c_str()));
	if (HasExtension(first, kStructureExtension) || HasExtension(first, kCompiledStructureExtension)) {
		request->fStructure = path;
	} else if (HasExtension(first, kShortcutExtension)) {
		VDatabaseShortcut shortcut;
		if (!shortcut.Read(path))
			return 1;
		shortcut.FillRequest(*request);
	}
	// Still empty for a file of another extension, or when the shortcut filled in no structure.
	if (request->fStructure.IsEmpty())
		return 1;
	ioTarget.SwitchDatabase(request.Get());
	return 1;
}
