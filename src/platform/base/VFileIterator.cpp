/*
 * Reads a directory stream entry by entry, passing over those that the options or the wanted kinds
 * exclude, until one makes a valid path. The stream is opened once by the constructor and closed
 * at the end of the walk or by the destructor, so a walker goes through its folder a single time.
 */
#include "platform/base/VFileIterator.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace ulmo {

VFileSystemWalker::VFileSystemWalker(const VFolder* inFolder, FileIteratorOptions inOptions)
	: fFolder(inFolder->GetPath())
	, fOptions(inOptions)
{
	if (fFolder.IsFolder())
		fDir = ::opendir(fFolder.GetNativePath().c_str());
}

VFileSystemWalker::~VFileSystemWalker()
{
	if (fDir)
		::closedir(fDir);
}

bool VFileSystemWalker::Next(bool inWantFolders, bool inWantFiles, VFilePath& outPath)
{
	// Null when the folder could not be opened or the walk is over; both look like an empty
	// folder.
	if (!fDir)
		return false;
	std::string folder = fFolder.GetNativePath();
	while (struct dirent* entry = ::readdir(fDir)) {
		const char* name = entry->d_name;
		if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
			continue;
		if (name[0] == '.' && !(fOptions & FI_WANT_INVISIBLES))
			continue;
		std::string full = folder + name;
		struct stat st;
		// A link is a file (an alias) unless links are resolved; a broken one then is skipped.
		bool resolve = (fOptions & FI_RESOLVE_ALIASES) != 0;
		if ((resolve ? ::stat(full.c_str(), &st) : ::lstat(full.c_str(), &st)) != 0)
			continue;
		bool isFolder = S_ISDIR(st.st_mode);
		if (isFolder ? !inWantFolders : !inWantFiles)
			continue;
		VString text{ std::string_view(full) };
		// The final '/' is what marks the path as a folder's. realpath drops it, so it is added
		// again below, except for the root, which already ends with one.
		if (isFolder)
			text.AppendUniChar('/');
		if (resolve) {
			char* target = ::realpath(full.c_str(), nullptr);
			if (!target)
				continue;
			text = VString(std::string_view(target));
			std::free(target);
			if (isFolder && text.GetUniChar(text.GetLength()) != '/')
				text.AppendUniChar('/');
		}
		if (outPath.FromFullPath(text, FPS_POSIX))
			return true;
	}
	::closedir(fDir);
	fDir = nullptr;
	return false;
}

} // namespace ulmo
