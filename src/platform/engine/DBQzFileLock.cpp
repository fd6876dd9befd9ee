#include "platform/engine/DBQzFileLock.h"

#include "platform/engine/DBQzTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace {

// Far above the bytes SQLite locks (from 1 GiB on) and above any real file size.
constexpr off_t kLockOffset = off_t(1) << 60;

// The files this process holds, by device and inode, with their holders (several for
// readers, one for a writer). Closing any descriptor of a file drops every lock SQLite
// holds on it in this process: a second opener in this process is refused here, before
// it opens a descriptor of its own.
struct Holders {
	int fCount = 0;
	bool fShared = false;
};
std::mutex sHeldMutex;
std::map<std::pair<uLONG8, uLONG8>, Holders> sHeld;

} // namespace

VError DBQzFileLock::Acquire(const std::string& inPath, bool inShared)
{
	Release();
	struct stat status;
	if (stat(inPath.c_str(), &status) != 0)
		return VE_OK;
	std::lock_guard<std::mutex> guard(sHeldMutex);
	auto key = std::make_pair(uLONG8(status.st_dev), uLONG8(status.st_ino));
	auto held = sHeld.find(key);
	if (held != sHeld.end() && !(inShared && held->second.fShared))
		return VE_DBQZ_FILE_IN_USE;
	int file = open(inPath.c_str(), (inShared ? O_RDONLY : O_RDWR) | O_CLOEXEC);
	if (file < 0 && !inShared && (errno == EACCES || errno == EROFS))
		file = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (file < 0)
		return VE_OK;
	struct flock lock = {};
	lock.l_type = (inShared || (fcntl(file, F_GETFL) & O_ACCMODE) == O_RDONLY) ? F_RDLCK : F_WRLCK;
	lock.l_whence = SEEK_SET;
	lock.l_start = kLockOffset;
	lock.l_len = 1;
	if (fcntl(file, F_OFD_SETLK, &lock) != 0) {
		int error = errno;
		close(file);
		return error == EAGAIN || error == EACCES ? VE_DBQZ_FILE_IN_USE : VE_DBQZ_CANNOT_OPEN_FILE;
	}
	fFile = file;
	fDevice = key.first;
	fInode = key.second;
	Holders& holders = sHeld[key];
	holders.fCount++;
	holders.fShared = inShared;
	return VE_OK;
}

bool DBQzFileLock::IsInUse(const std::string& inPath, bool inShared)
{
	DBQzFileLock probe;
	return probe.Acquire(inPath, inShared) == VE_DBQZ_FILE_IN_USE;
}

void DBQzFileLock::Release()
{
	// Closing drops the lock. The engine's own connection to the file is closed first, so
	// that no lock of SQLite's is lost with this descriptor.
	if (fFile < 0)
		return;
	std::lock_guard<std::mutex> guard(sHeldMutex);
	close(fFile);
	fFile = -1;
	auto held = sHeld.find(std::make_pair(fDevice, fInode));
	if (held != sHeld.end() && --held->second.fCount <= 0)
		sHeld.erase(held);
}
