#pragma once

// Walks the files or the sub-folders of a folder one at a time, in the system's order,
// without listing them first:
//	for (VFileIterator it(folder, FI_WANT_FILES); it.IsValid(); ++it) it->GetName(name);

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"

#include <dirent.h>

#include <memory>
#include <type_traits>

namespace ulmo {

class VFileSystemWalker {
public:
	VFileSystemWalker(const VFolder* inFolder, FileIteratorOptions inOptions);
	~VFileSystemWalker();
	VFileSystemWalker(const VFileSystemWalker&) = delete;
	VFileSystemWalker& operator=(const VFileSystemWalker&) = delete;

	// The path of the next entry that the options select; false at the end.
	bool Next(bool inWantFolders, bool inWantFiles, VFilePath& outPath);

private:
	VFilePath fFolder;
	DIR* fDir = nullptr;
	FileIteratorOptions fOptions;
};

template <class T>
class VFSObjectIterator {
public:
	VFSObjectIterator(const VFolder* inFolder, FileIteratorOptions inOptions)
		: fFolder(const_cast<VFolder*>(inFolder))
		, fOptions(inOptions)
	{
		First();
	}

	// Starts over; answers the first object or null.
	T* First()
	{
		fCount = 0;
		fCurrent = nullptr;
		fWalker.reset();
		if (!fFolder)
			return nullptr;
		fWalker = std::make_unique<VFileSystemWalker>(fFolder.Get(), fOptions);
		return Next();
	}

	// Moves on; answers the new current object, null at the end.
	T* Next()
	{
		fCurrent = nullptr;
		if (!fWalker)
			return nullptr;
		VFilePath path;
		if (fWalker->Next(IsFolderIterator(), !IsFolderIterator(), path)) {
			fCurrent = VRefPtr<T>(new T(path), false);
			++fCount;
		} else {
			fWalker.reset();
		}
		return fCurrent.Get();
	}

	T* Current() const { return fCurrent.Get(); }
	T* operator->() const { return fCurrent.Get(); }
	bool IsValid() const { return fCurrent.Get() != nullptr; }
	explicit operator bool() const { return IsValid(); }
	VFSObjectIterator& operator++()
	{
		Next();
		return *this;
	}
	// Objects delivered so far.
	sLONG GetCount() const { return fCount; }

private:
	static constexpr bool IsFolderIterator() { return std::is_same_v<T, VFolder>; }

	VRefPtr<VFolder> fFolder;
	FileIteratorOptions fOptions;
	std::unique_ptr<VFileSystemWalker> fWalker;
	VRefPtr<T> fCurrent;
	sLONG fCount = 0;
};

// Files of a folder: FI_WANT_FILES is implied.
class VFileIterator : public VFSObjectIterator<VFile> {
public:
	explicit VFileIterator(const VFolder* inFolder, FileIteratorOptions inOptions = FI_WANT_FILES)
		: VFSObjectIterator(inFolder, inOptions)
	{}
};

// Sub-folders of a folder: FI_WANT_FOLDERS is implied.
class VFolderIterator : public VFSObjectIterator<VFolder> {
public:
	explicit VFolderIterator(const VFolder* inFolder, FileIteratorOptions inOptions = FI_WANT_FOLDERS)
		: VFSObjectIterator(inFolder, inOptions)
	{}
};

} // namespace ulmo
