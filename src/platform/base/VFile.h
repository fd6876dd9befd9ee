#pragma once

// A file of the file system, by path; the file need not exist. Failing operations push their
// error on the task's error context and answer its code.

#include "platform/base/VFileOptions.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VRefCountable.h"

#include <string>

namespace ulmo {

class VFileDesc;
class VFolder;
class VTime;

class VFile : public IRefCountable {
public:
	// A folder path is taken as the file of that name.
	explicit VFile(const VFilePath& inPath);
	explicit VFile(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
	VFile(const VFolder& inFolder, const VString& inRelativePath, FilePathStyle inStyle = FPS_SYSTEM);

	const VFilePath& GetPath() const { return fPath; }
	void GetPath(VString& outPath, FilePathStyle inStyle = FPS_SYSTEM) const { fPath.GetPath(outPath, inStyle); }
	void GetName(VString& outName) const { fPath.GetFileName(outName, true); }
	void GetNameWithoutExtension(VString& outName) const { fPath.GetFileName(outName, false); }
	void GetExtension(VString& outExtension) const { fPath.GetExtension(outExtension); }
	VFolder* RetainParentFolder() const;

	// A file (or a link to one) is there; a folder of that name is not a file.
	bool Exists() const;
	[[nodiscard]] VError GetSize(sLONG8* outSize) const;
	[[nodiscard]] VError Create(FileCreateOptions inOptions = FCR_Default) const;
	// A locked file is not deleted, nor replaced by a copy or a move.
	[[nodiscard]] VError Delete() const;
	// Gives the file another name in its folder; outFile (when given) receives the renamed file.
	[[nodiscard]] VError Rename(const VString& inNewName, VFile** outFile = nullptr) const;
	// Moves to a path (a folder path: into that folder, under the same name).
	[[nodiscard]] VError Move(const VFilePath& inDestination, VFile** outFile = nullptr, FileCopyOptions inOptions = FCP_Default) const;
	[[nodiscard]] VError Move(const VFolder& inDestinationFolder, VFile** outFile = nullptr, FileCopyOptions inOptions = FCP_Default) const;
	// Copies to a path (a folder path: into that folder, under the same name).
	[[nodiscard]] VError CopyTo(const VFilePath& inDestination, VFile** outFile = nullptr, FileCopyOptions inOptions = FCP_Default) const;
	[[nodiscard]] VError CopyTo(const VFolder& inDestinationFolder, VFile** outFile = nullptr, FileCopyOptions inOptions = FCP_Default) const;
	[[nodiscard]] VError CopyTo(const VFile& inDestination, FileCopyOptions inOptions = FCP_Default) const;
	// Puts the file in the user's trash (the XDG trash of the home volume).
	[[nodiscard]] VError MoveToTrash() const;

	[[nodiscard]] VError Open(FileAccess inAccess, VFileDesc** outDesc, FileOpenOptions inOptions = FO_Default) const;

	// The whole content.
	[[nodiscard]] VError GetContent(VMemoryBuffer<>& outContent) const;
	// The content as text. A byte order mark, when there is one, decides the character set
	// and is dropped; without one the given set applies (VTC_UNKNOWN: UTF-8). Line endings
	// become CR unless the mode is eCRM_NONE.
	[[nodiscard]] VError GetContentAsString(VString& outText, CharSet inCharSet = VTC_UTF_8, ECarriageReturnMode inMode = eCRM_NATIVE) const;
	// Replaces the content with the text in a character set, its line endings those of the
	// mode (eCRM_NONE: as they are), with a byte order mark for the Unicode sets when asked.
	// The text is written beside the file and renamed into place: a failed write leaves the
	// old content whole.
	[[nodiscard]] VError SetContentAsString(const VString& inText, CharSet inCharSet = VTC_UTF_8, ECarriageReturnMode inMode = eCRM_NATIVE, bool inWithByteOrderMark = false) const;
	// Replaces the content with the bytes, written beside the file and renamed into place.
	[[nodiscard]] VError SetContent(const void* inBytes, VSize inCount) const;

	[[nodiscard]] VError GetFileAttributes(EFileAttributes& outAttributes) const;
	// The locked bit removes (or gives back to the owner) the right to write. The hidden bit
	// is the name's leading '.', which cannot be changed here: asking for the other state fails.
	[[nodiscard]] VError SetFileAttributes(EFileAttributes inAttributes) const;

	// The times of the last modification, of the creation (the last change of the file's
	// status where the file system keeps no birth time) and of the last access; any may be null.
	[[nodiscard]] VError GetTimeAttributes(VTime* outLastModification, VTime* outCreation = nullptr, VTime* outLastAccess = nullptr) const;
	// Sets the modification and access times given (null or null dates are left alone). The
	// system does not let a creation time be set: that argument is not used.
	[[nodiscard]] VError SetTimeAttributes(const VTime* inLastModification, const VTime* inCreation = nullptr, const VTime* inLastAccess = nullptr) const;

	// Links stand for the files and folders they point to.
	bool IsAliasFile() const;
	[[nodiscard]] VError ResolveAlias(VFilePath& outTarget) const;
	// Makes this file a link to the target.
	[[nodiscard]] VError CreateAlias(const VFilePath& inTarget) const;

	// Bytes free for the caller (quotas applying) and in all on the file's volume.
	[[nodiscard]] VError GetVolumeFreeSpace(sLONG8* outFreeBytes, sLONG8* outTotalBytes = nullptr, bool inWithQuotas = true, uLONG inTimeoutMilliseconds = 0) const;

protected:
	~VFile() override = default;

private:
	// A leading mark, then the bytes, written beside the file and renamed into place.
	[[nodiscard]] VError WriteBeside(const std::string& inMark, const void* inBytes, VSize inCount) const;

	VFilePath fPath;
};

} // namespace ulmo
