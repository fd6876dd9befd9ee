#include "platform/engine/DBQzFileLock.h"

#include "platform/engine/DBQzTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace ulmo;

namespace {

// Far above the bytes SQLite locks (from 1 GiB on) and above any real file size.
constexpr off_t kLockOffset = off_t(1) << 60;

}	// namespace

VError DBQzFileLock::Acquire(const std::string& inPath, bool inShared)
{
	Release();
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
	return VE_OK;
}

void DBQzFileLock::Release()
{
	// Closing drops the lock. The engine's own connection to the file is closed first, so
	// that no lock of SQLite's is lost with this descriptor.
	if (fFile >= 0)
		close(fFile);
	fFile = -1;
}
