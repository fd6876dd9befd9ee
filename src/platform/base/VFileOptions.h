#pragma once

// Option values of the file system calls. Callers store and pass the numbers, so they are
// fixed.

#include "platform/base/VTypes.h"

namespace ulmo {

// How a file is opened.
enum FileAccess : sLONG {
	FA_READ = 0,
	FA_READ_WRITE = 1,
	FA_SHARED = 2 // read and write, other writers allowed
};

using FileOpenOptions = uLONG;
constexpr FileOpenOptions FO_Default = 0;
constexpr FileOpenOptions FO_OpenResourceFork = 1; // no file has one here: opening it finds nothing
constexpr FileOpenOptions FO_CreateIfNotFound = 2;
constexpr FileOpenOptions FO_Overwrite = 4; // empties the file as it opens for writing
constexpr FileOpenOptions FO_SequentialScan = 8; // a hint: the file is read or written in order

using FileCreateOptions = uLONG;
constexpr FileCreateOptions FCR_Default = 0; // an existing file is an error
constexpr FileCreateOptions FCR_Overwrite = 4; // an existing file is replaced by an empty one

using FileCopyOptions = uLONG;
constexpr FileCopyOptions FCP_Default = 0; // an existing destination is an error
constexpr FileCopyOptions FCP_Overwrite = 4; // an existing destination is replaced

// What a folder iterator delivers.
using FileIteratorOptions = uLONG;
constexpr FileIteratorOptions FI_WANT_FOLDERS = 2;
constexpr FileIteratorOptions FI_WANT_FILES = 4;
constexpr FileIteratorOptions FI_WANT_INVISIBLES = 8; // names that begin with '.'
constexpr FileIteratorOptions FI_RESOLVE_ALIASES = 0x10; // a link counts as what it points to

// Bits of VFile::GetFileAttributes and SetFileAttributes.
using EFileAttributes = uLONG;
constexpr EFileAttributes FATT_LockedFile = 1; // nobody may write it
constexpr EFileAttributes FATT_HiddenFile = 2; // its name begins with '.'

// Where a position given to an open file counts from.
enum FilePosMode : sLONG {
	FPOS_BEGIN = 0,
	FPOS_CURRENT = 1,
	FPOS_END = 2
};

// Line endings of texts read from and written to files.
enum ECarriageReturnMode : sLONG {
	eCRM_NONE = 1, // kept as they are
	eCRM_NATIVE = 2, // LF in files; CR in texts read
	eCRM_CR = 3,
	eCRM_CRLF = 4,
	eCRM_LF = 5
};

// Folders that the system provides, by kind.
enum ESystemFolderKind : sLONG {
	eFK_Executable = 0, // the folder of the running program
	eFK_UserDocuments = 1, // XDG_DOCUMENTS_DIR, else ~/Documents
	eFK_Temporary = 2, // TMPDIR, else /tmp
	eFK_UserApplicationData = 4, // XDG_DATA_HOME, else ~/.local/share
	eFK_UserPreferences = 5, // XDG_CONFIG_HOME, else ~/.config
	eFK_CommonApplicationData = 7, // XDG_STATE_HOME, else ~/.local/state (no folder shared by all users is writable)
	eFK_UserCache = 11 // XDG_CACHE_HOME, else ~/.cache
};

} // namespace ulmo
