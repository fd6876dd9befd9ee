/*
 * Turns an errno into a toolkit code and pushes both on the error context. vThrowFileError
 * translates first, then hands over to vThrowFileErrorAs, which does the pushing and keeps the
 * code it is given.
 */
#include "platform/base/VFileError.h"

#include "platform/base/VErrorContext.h"

#include <cerrno>
#include <cstring>

namespace ulmo {

VError FileErrorFromErrno(VError inDefault, int inErrno, bool inIsFolder)
{
	switch (inErrno) {
		case 0:
			return inDefault;
		case ENOENT:
		case ENOTDIR:
			return inIsFolder ? VE_FOLDER_NOT_FOUND : VE_FILE_NOT_FOUND;
		case ENOSPC:
		case EDQUOT:
			return VE_DISK_FULL;
		case EEXIST:
			return inIsFolder ? VE_FOLDER_ALREADY_EXISTS : VE_FILE_ALREADY_EXISTS;
		case ENOTEMPTY:
			return VE_FOLDER_NOT_EMPTY;
		case EACCES:
		case EPERM:
		case EROFS:
			return VE_FILE_ACCESS_DENIED;
		case ENAMETOOLONG:
		case EILSEQ:
			return VE_FILE_BAD_NAME;
		case EISDIR:
			// A folder holds the name where a file was wanted, so this counts as a name in use.
			return VE_FOLDER_ALREADY_EXISTS;
		case ENOMEM:
			return VE_MEMORY_FULL;
		default:
			return inDefault;
	}
}

VError vThrowFileError(VError inDefault, int inErrno, const VFilePath& inPath)
{
	// The path's own form picks the wording: ENOENT gives VE_FOLDER_NOT_FOUND for a folder path,
	// VE_FILE_NOT_FOUND otherwise.
	return vThrowFileErrorAs(FileErrorFromErrno(inDefault, inErrno, inPath.IsFolder()), inErrno, inPath);
}

VError vThrowFileErrorAs(VError inError, int inErrno, const VFilePath& inPath)
{
	VError code = inError;
	if (inErrno != 0) {
		VErrorBase* system = new VErrorBase(MakePosixError(inErrno));
		system->SetActionDescription(VString(std::strerror(inErrno)));
		vThrowError(system);
	}
	VErrorBase* error = new VErrorBase(code);
	VString name;
	inPath.GetName(name);
	error->GetBag()->SetString("path", inPath.GetPath());
	error->GetBag()->SetString("name", name);
	return vThrowError(error);
}

} // namespace ulmo
