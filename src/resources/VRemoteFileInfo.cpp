/*
 * Compares, streams and fills the record of one listed file. FromFile builds it from the local
 * disk, and the two stream methods handle the same fields in the same order, looking at the
 * stream's last error after the last one.
 */
#include "resources/VRemoteFileInfo.h"

#include "platform/base/VErrorCodes.h"

#include <filesystem>
#include <sys/stat.h>

using namespace ulmo;

bool VRemoteFileInfo::operator==(const VRemoteFileInfo& inOther) const
{
	// The alias name takes no part, so a file reached directly and through an alias compares
	// equal.
	return fName.EqualToString(inOther.fName, true) && fTime.GetStamp() == inOther.fTime.GetStamp() && fDataSize == inOther.fDataSize && fResourceSize == inOther.fResourceSize;
}

VError VRemoteFileInfo::WriteToStream(VStream& ioStream) const
{
	(void)ioStream.PutValue(fName, false);
	(void)ioStream.PutValue(fAliasName, false);
	(void)ioStream.PutValue(fTime, false);
	(void)ioStream.PutLong8(fDataSize);
	(void)ioStream.PutLong8(fResourceSize);
	return ioStream.GetLastError();
}

VError VRemoteFileInfo::ReadFromStream(VStream& ioStream)
{
	(void)ioStream.GetValue(fName);
	(void)ioStream.GetValue(fAliasName);
	(void)ioStream.GetValue(fTime);
	fDataSize = ioStream.GetLong8();
	fResourceSize = ioStream.GetLong8();
	// The fields are already overwritten here, so after an error the record must not be used.
	if (ioStream.GetLastError() != VE_OK)
		return ioStream.GetLastError();
	return fDataSize < 0 || fResourceSize < 0 ? VE_STREAM_BAD_DATA : VE_OK;
}

bool VRemoteFileInfo::FromFile(const std::string& inPath, VRemoteFileInfo& outInfo)
{
	struct stat info {};
	// lstat does not follow links: a symbolic link is refused even when it leads to a regular
	// file.
	if (::lstat(inPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	// Starting from a fresh record clears an alias name or resource size left from earlier use.
	outInfo = VRemoteFileInfo();
	outInfo.fName.FromUTF8(std::filesystem::path(inPath).filename().string());
	// Nanoseconds are cut to milliseconds: 12 s and 345678901 ns give 12345.
	outInfo.fTime.FromMillisecondsSince1970(sLONG8(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
	outInfo.fDataSize = sLONG8(info.st_size);
	return true;
}
