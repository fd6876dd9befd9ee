/*
 * Opens, creates and removes files and folders relative to a folder descriptor. The Open functions
 * first check the path's form, then let openat2 refuse symbolic links and any step out of the root
 * while it resolves the path. They return a descriptor the caller must close, or -1 with the
 * reason in errno.
 */
#include "resources/BeneathPaths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int OpenHow(int inRoot, const std::string& inPath, int inFlags, mode_t inMode)
{
	open_how how{};
	how.flags = uint64_t(inFlags | O_CLOEXEC | O_NOFOLLOW);
	// openat2 rejects a mode other than 0 when no file is to be created.
	how.mode = (inFlags & O_CREAT) ? inMode : 0;
	how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
	long fd = ::syscall(SYS_openat2, inRoot, inPath.c_str(), &how, sizeof how);
	return int(fd);
}

} // namespace

bool WriteAllTo(int inFD, const void* inBytes, size_t inCount)
{
	const char* bytes = static_cast<const char*>(inBytes);
	// A write may take only part of the bytes, so the rest is offered again; a result of 0 counts
	// as failure, which keeps the loop from spinning.
	while (inCount > 0) {
		ssize_t written = ::write(inFD, bytes, inCount);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		bytes += written;
		inCount -= size_t(written);
	}
	return true;
}

bool IsPlainRelativePath(const std::string& inPath)
{
	if (inPath.empty() || inPath.front() == '/' || inPath.find('\0') != std::string::npos)
		return false;
	size_t start = 0;
	// With <= a trailing slash still yields a last, empty step: "a/" is refused, while "a/b" ends
	// once start reaches 4.
	while (start <= inPath.size()) {
		size_t slash = inPath.find('/', start);
		if (slash == std::string::npos)
			slash = inPath.size();
		std::string step = inPath.substr(start, slash - start);
		if (step.empty() || step == "." || step == "..")
			return false;
		start = slash + 1;
	}
	return true;
}

int OpenFolderBeneath(int inRoot, const std::string& inRelative, bool inCreate)
{
	if (!IsPlainRelativePath(inRelative)) {
		errno = EINVAL;
		return -1;
	}
	int fd = OpenHow(inRoot, inRelative, O_PATH | O_DIRECTORY, 0);
	// Only a missing folder leads to creation; other errors go straight back to the caller.
	if (fd >= 0 || !inCreate || errno != ENOENT)
		return fd;
	// Made one step at a time, each step below the one opened before it.
	int folder = ::fcntl(inRoot, F_DUPFD_CLOEXEC, 0);
	size_t start = 0;
	// folder begins as a duplicate of inRoot, so the loop can close each folder it leaves without
	// closing the caller's descriptor.
	while (folder >= 0 && start < inRelative.size()) {
		size_t slash = inRelative.find('/', start);
		if (slash == std::string::npos)
			slash = inRelative.size();
		std::string step = inRelative.substr(start, slash - start);
		// A step that already exists is fine, even if another process has just made it; the
		// OpenHow below fails if it is a link or not a folder.
		if (::mkdirat(folder, step.c_str(), 0777) != 0 && errno != EEXIST) {
			::close(folder);
			return -1;
		}
		int next = OpenHow(folder, step, O_PATH | O_DIRECTORY, 0);
		// close may change errno, so the result of the open is kept across it.
		int saved = errno;
		::close(folder);
		errno = saved;
		folder = next;
		start = slash + 1;
	}
	return folder;
}

int OpenFileBeneath(int inRoot, const std::string& inRelative, int inFlags, mode_t inMode, bool inCreateFolders)
{
	if (!IsPlainRelativePath(inRelative)) {
		errno = EINVAL;
		return -1;
	}
	size_t slash = inRelative.rfind('/');
	if (slash == std::string::npos || !inCreateFolders)
		return OpenHow(inRoot, inRelative, inFlags, inMode);
	int folder = OpenFolderBeneath(inRoot, inRelative.substr(0, slash), true);
	if (folder < 0)
		return -1;
	int fd = OpenHow(folder, inRelative.substr(slash + 1), inFlags, inMode);
	int saved = errno;
	::close(folder);
	errno = saved;
	return fd;
}

// Splits off the last step for calls that take a folder and a name: "a/b/c" opens "a/b" and gives
// "c". Missing folders are not created.
int OpenParentBeneath(int inRoot, const std::string& inRelative, std::string& outLeaf)
{
	outLeaf.clear();
	if (!IsPlainRelativePath(inRelative)) {
		errno = EINVAL;
		return -1;
	}
	size_t slash = inRelative.rfind('/');
	outLeaf = slash == std::string::npos ? inRelative : inRelative.substr(slash + 1);
	if (slash == std::string::npos)
		return ::fcntl(inRoot, F_DUPFD_CLOEXEC, 0);
	return OpenFolderBeneath(inRoot, inRelative.substr(0, slash), false);
}

// Empties the folder depth first, because a folder can only be removed once empty. It stops at the
// first failure and leaves the remaining entries in place.
int RemoveTreeAt(int inFolder, const std::string& inName)
{
	int folder = ::openat(inFolder, inName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (folder < 0)
		return -1;
	DIR* listing = ::fdopendir(folder);
	if (!listing) {
		::close(folder);
		return -1;
	}
	int result = 0;
	while (dirent* entry = ::readdir(listing)) {
		std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		struct stat info {};
		// Links are not followed: a link to a folder is itself unlinked and its target stays.
		if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
			result = -1;
			break;
		}
		if (S_ISDIR(info.st_mode) ? RemoveTreeAt(folder, name) != 0 : ::unlinkat(folder, name.c_str(), 0) != 0) {
			result = -1;
			break;
		}
	}
	// closedir also closes folder, which the listing took over, and may change errno.
	int saved = errno;
	::closedir(listing);
	errno = saved;
	if (result != 0)
		return -1;
	return ::unlinkat(inFolder, inName.c_str(), AT_REMOVEDIR);
}
