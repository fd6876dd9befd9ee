/*
 * Moves a file or folder into a per-user trash by renaming it, and writes a small text record of
 * its original path and deletion time. The trash must lie on the item's own file system, so the
 * device numbers choose between the home trash and one at the top of the item's volume. The record
 * is created before the move and removed again if the move fails.
 */
#include "platform/base/VTrash.h"

#include "platform/base/VFileError.h"
#include "platform/base/VFolder.h"
#include "platform/base/VURLEscapes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

namespace ulmo {

namespace {

// A trailing slash would make lstat follow a symbolic link to a folder and would leave the item's
// name empty. The root "/" is kept.
std::string WithoutTrailingSlash(std::string inPath)
{
	while (inPath.size() > 1 && inPath.back() == '/')
		inPath.pop_back();
	return inPath;
}

bool MakeFolders(const std::string& inPath)
{
	// Makes each prefix in turn, so "/a/b" creates "/a" and then "/a/b". The search starts at 1 to
	// skip the leading slash, and the last pass, with no slash left, takes the whole path. On
	// failure errno is left for the caller to report.
	for (size_t slash = inPath.find('/', 1);; slash = inPath.find('/', slash + 1)) {
		std::string step = inPath.substr(0, slash);
		if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
		if (slash == std::string::npos)
			return true;
	}
}

// The nearest existing folder's device.
bool GetDevice(std::string inPath, dev_t& outDevice)
{
	struct stat st;
	// The trash may not exist yet, so this climbs to the closest ancestor that does, whose device
	// is the one new folders would be created on.
	while (::stat(inPath.c_str(), &st) != 0) {
		size_t slash = inPath.rfind('/');
		if (slash == std::string::npos || inPath == "/")
			return false;
		inPath = slash == 0 ? "/" : inPath.substr(0, slash);
	}
	outDevice = st.st_dev;
	return true;
}

// The top folder of the volume that holds the item.
std::string GetTopFolder(const std::string& inItem, dev_t inDevice)
{
	std::string top = inItem;
	for (;;) {
		size_t slash = top.rfind('/');
		std::string parent = slash == 0 ? "/" : top.substr(0, slash);
		struct stat st;
		// Stops where the parent is on another device: for "/mnt/usb/a/b" with a volume mounted at
		// "/mnt/usb", the result is "/mnt/usb".
		if (parent == top || ::stat(parent.c_str(), &st) != 0 || st.st_dev != inDevice)
			return top;
		top = parent;
	}
}

} // namespace

bool GetHomeTrashPath(VFilePath& outPath)
{
	VFilePath data;
	if (!VFolder::GetSystemFolderPath(eFK_UserApplicationData, data))
		return false;
	outPath = data;
	outPath.ToSubFolder("Trash");
	return outPath.IsValid();
}

VError MoveToUserTrash(const VFilePath& inPath)
{
	std::string item = WithoutTrailingSlash(inPath.GetNativePath());
	struct stat st;
	if (!inPath.IsValid() || item == "/")
		return vThrowFileError(VE_FILE_BAD_NAME, 0, inPath);
	// lstat examines a symbolic link itself, so a link is trashed without its target, even when
	// the target is gone.
	if (::lstat(item.c_str(), &st) != 0)
		return vThrowFileError(VE_FILE_CANNOT_DELETE, errno, inPath);

	VFilePath homeTrash;
	dev_t homeDevice = 0;
	std::string trash, recordedPath;
	// A rename cannot cross file systems, so the home trash is used only when it shares the item's
	// device.
	if (GetHomeTrashPath(homeTrash) && GetDevice(WithoutTrailingSlash(homeTrash.GetNativePath()), homeDevice) && homeDevice == st.st_dev) {
		trash = WithoutTrailingSlash(homeTrash.GetNativePath());
		recordedPath = item;
	} else {
		std::string top = GetTopFolder(item, st.st_dev);
		trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
		// In a volume's trash the path is recorded relative to the top folder, so it holds
		// wherever the volume is mounted: "/mnt/usb/a/b.txt" is stored as "a/b.txt". The home
		// trash stores the full path.
		recordedPath = item.substr(top == "/" ? 1 : top.size() + 1);
	}
	if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info"))
		return vThrowFileError(VE_FILE_CANNOT_DELETE, errno, inPath);

	std::string name = item.substr(item.rfind('/') + 1);
	char date[32];
	std::time_t now = std::time(nullptr);
	std::tm local;
	::localtime_r(&now, &local);
	std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
	std::string record = "[Trash Info]\nPath=" + PercentEncode(recordedPath, "/") + "\nDeletionDate=" + date + "\n";

	// The record is made first and exclusively: it reserves the name in the trash.
	for (int attempt = 1; attempt < 10000; ++attempt) {
		// Later attempts add a number after the full name: "a.txt", then "a.txt.2", "a.txt.3".
		std::string candidate = attempt == 1 ? name : name + "." + std::to_string(attempt);
		std::string info = trash + "/info/" + candidate + ".trashinfo";
		int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (fd < 0) {
			if (errno == EEXIST)
				continue;
			return vThrowFileError(VE_FILE_CANNOT_DELETE, errno, inPath);
		}
		bool written = ::write(fd, record.data(), record.size()) == ssize_t(record.size());
		bool closed = ::close(fd) == 0;
		std::string destination = trash + "/files/" + candidate;
		// The item moves only once its record is completely written. RENAME_NOREPLACE keeps an
		// entry already in the trash from being overwritten; the call then fails with EEXIST and
		// the next name is tried.
		if (written && closed && ::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
			return VE_OK;
		// Saved at once because unlink may change errno.
		int err = errno;
		::unlink(info.c_str());
		if (err == EEXIST)
			continue;
		return vThrowFileError(VE_FILE_CANNOT_DELETE, err, inPath);
	}
	return vThrowFileError(VE_FILE_CANNOT_DELETE, 0, inPath);
}

} // namespace ulmo
