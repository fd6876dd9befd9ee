#pragma once

// A folder of the file system, by path; the folder need not exist. Failing operations push
// their error on the task's error context and answer its code.

#include "platform/base/VFileOptions.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VRefCountable.h"

#include <vector>

namespace ulmo {

class VFile;

class VFolder : public IRefCountable {
public:
	// A file path is taken as the folder of that name.
	explicit VFolder(const VFilePath& inPath);
	explicit VFolder(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
	VFolder(const VFolder& inParent, const VString& inRelativePath, FilePathStyle inStyle = FPS_SYSTEM);

	const VFilePath& GetPath() const { return fPath; }
	void GetPath(VString& outPath, FilePathStyle inStyle = FPS_SYSTEM) const { fPath.GetPath(outPath, inStyle); }
	void GetName(VString& outName) const { fPath.GetName(outName); }
	// Null at the root.
	VFolder* RetainParentFolder() const;

	// A folder (or a link to one) is there.
	bool Exists() const;
	// No entry at all, hidden ones included (a missing folder is empty).
	bool IsEmpty() const;
	bool IsHidden() const;

	// The parent must exist; an existing folder is an error.
	[[nodiscard]] VError Create() const;
	// Makes the folder and every missing parent; an existing folder is no error. Folders get
	// the usual permissions of the user's mask whatever inMakeWritableByAll says: a folder
	// that anybody may write into is not made here.
	[[nodiscard]] VError CreateRecursive(bool inMakeWritableByAll = false) const;
	// Deletes the folder; with inRemoveContent everything in it first (links are removed,
	// never followed).
	[[nodiscard]] VError Delete(bool inRemoveContent) const;
	// Deletes the folder with everything in it, locked files included.
	[[nodiscard]] VError DeleteForced() const;
	// Deletes what the folder holds; sub-folders too unless inKeepSubFolders.
	[[nodiscard]] VError DeleteContents(bool inKeepSubFolders = false) const;
	[[nodiscard]] VError Rename(const VString& inNewName, VFolder** outFolder = nullptr) const;
	// Moves into another folder, under the same name.
	[[nodiscard]] VError Move(const VFolder& inNewParent, VFolder** outFolder = nullptr) const;
	// Copies the folder with its contents into another folder (under another name when one is
	// given). FCP_Overwrite lets files replace those of the same name already there.
	[[nodiscard]] VError CopyTo(const VFolder& inDestinationParent, VFolder** outFolder = nullptr, FileCopyOptions inOptions = FCP_Default, const VString& inNewName = VString()) const;
	// Copies what the folder holds into another folder (made when missing).
	[[nodiscard]] VError CopyContentsTo(const VFolder& inDestination, FileCopyOptions inOptions = FCP_Default) const;
	// Puts the folder in the user's trash (the XDG trash of the home volume).
	[[nodiscard]] VError MoveToTrash() const;

	// The names of the entries the iterator options select, in the system's order.
	[[nodiscard]] VError GetContents(std::vector<VString>& outNames, FileIteratorOptions inOptions) const;

	// A folder of the system (see ESystemFolderKind), made when missing and inCreateFolder;
	// null when it cannot be had.
	static VFolder* RetainSystemFolder(ESystemFolderKind inKind, bool inCreateFolder);
	static bool GetSystemFolderPath(ESystemFolderKind inKind, VFilePath& outPath);

protected:
	~VFolder() override = default;

private:
	VFilePath fPath;
};

} // namespace ulmo
