#pragma once

// A full path of a file or a folder. Paths are kept in the system's form (POSIX): absolute,
// without "." or ".." steps, without doubled separators; a folder's path ends with '/', a
// file's does not. An empty path is not valid.

#include "platform/base/VString.h"

namespace ulmo {

// How path texts are read and written. The system style also takes '\' as a separator in
// relative paths, the form the application's own path texts use.
enum FilePathStyle : sLONG {
	FPS_SYSTEM = 0,
	FPS_POSIX = 1
};

class VFilePath {
public:
	VFilePath() = default;
	// A full path: a text ending with a separator names a folder.
	explicit VFilePath(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM) { FromFullPath(inFullPath, inStyle); }
	VFilePath(const VFilePath& inBase, const VString& inRelativePath, FilePathStyle inStyle = FPS_SYSTEM) { FromRelativePath(inBase, inRelativePath, inStyle); }

	// Relative texts are taken against the current working folder. Answers IsValid().
	bool FromFullPath(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
	// Resolves a relative text against a folder (or the folder of a file path); ".." steps
	// above the root leave the path invalid. Answers IsValid().
	bool FromRelativePath(const VFilePath& inBase, const VString& inRelativePath, FilePathStyle inStyle = FPS_SYSTEM);

	bool IsValid() const { return !fPath.IsEmpty(); }
	bool IsEmpty() const { return fPath.IsEmpty(); }
	bool IsFolder() const { return IsValid() && fPath.GetUniChar(fPath.GetLength()) == '/'; }
	bool IsFile() const { return IsValid() && !IsFolder(); }
	void Clear() { fPath.Clear(); }

	const VString& GetPath() const { return fPath; }
	void GetPath(VString& outPath, FilePathStyle inStyle = FPS_SYSTEM) const { outPath = fPath; }
	void GetPosixPath(VString& outPath) const { outPath = fPath; }
	std::string GetNativePath() const { return fPath.ToUTF8(); }

	// The last step, without its trailing separator; empty for the root.
	bool GetName(VString& outName) const;
	// A file's name, with or without its extension; false for a folder.
	bool GetFileName(VString& outName, bool inWithExtension = true) const;
	// A folder's name; false for a file.
	bool GetFolderName(VString& outName) const;
	// The text after the last '.' of the name (not counting a leading one); empty when none.
	bool GetExtension(VString& outExtension) const;

	// Replaces (or with an empty text removes) a file's extension; ignored on a folder path.
	VFilePath& SetFileExtension(const VString& inExtension);
	// Replaces the name of a file path.
	VFilePath& SetFileName(const VString& inName, bool inWithExtension = true);

	// The folder that holds this file or folder; false (and left as it was) at the root.
	bool GetParent(VFilePath& outParent) const;
	bool ToParent();
	// A file path becomes the path of the folder that holds the file; a folder path stays.
	VFilePath& ToFolder();
	// A file path becomes the path of a folder of the same name; a folder path stays.
	VFilePath& FileToFolderOfSameName();
	// Into a sub-file or sub-folder of a folder path (a file path steps into its folder first).
	VFilePath& ToSubFile(const VString& inName);
	VFilePath& ToSubFolder(const VString& inName);

	// Whether this path lies inside the folder (at any depth); a folder is no child of itself.
	bool IsChildOf(const VFilePath& inFolder) const;
	// The text that leads from a folder to this path (its folder steps end with the separator
	// of the style); false when this path is not inside the folder.
	bool GetRelativePath(const VFilePath& inBaseFolder, VString& outRelativePath, FilePathStyle inStyle = FPS_POSIX) const;

	bool operator==(const VFilePath& inOther) const { return fPath == inOther.fPath; }
	bool operator!=(const VFilePath& inOther) const { return !(fPath == inOther.fPath); }

private:
	VString fPath;
};

} // namespace ulmo
