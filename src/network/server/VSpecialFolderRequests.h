#pragma once

// The server's side of listing a special folder (54) and downloading one of its files (58).
// A folder is named by its kind; a cache kind (41 and the others of GetFolderCacheKind) is
// brought up to date from its folder before each listing, one build of a kind at a time: a
// listing of the Resources cache during another one's build answers ulmo 5 and the client
// asks again, a listing of another cache waits for the build. A file name must lead to a file
// of the folder itself: never through a link, never above it.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VQzRequestReply;

enum : int32_t {
	kFolderKindWindowsExtensions = 18, // "WinQzX" beside the structure, copied file by file
	kFolderKindPlugins = 20, // beside the structure
	kFolderKindPluginsCache = 21,
	kFolderKindProgramPlugins = 22, // the program's (on a client: the copy beside the structure)
	kFolderKindProgramPluginsCache = 23,
	kFolderKindExtras = 24,
	kFolderKindExtrasCache = 25,
	kFolderKindProgramComponents = 30,
	kFolderKindProgramComponentsCache = 31,
	kFolderKindComponents = 32,
	kFolderKindComponentsCache = 33,
	kFolderKindResources = 40,
	kFolderKindResourcesCache = 41,
	// Not a special folder of the program's: the project's form descriptions ("Forms" beside
	// the structure), which a client needs as much as the structure's resources.
	kFolderKindForms = 60,
	kFolderKindFormsCache = 61,
};

// The cache kind of a folder kind (a cache kind gives itself), -1 for a folder without one.
int32_t GetFolderCacheKind(int32_t inKind);
// The folder kinds a client copies when it opens the server's application, in their order
// (the Resources folder, which may answer busy, comes after them).
const std::vector<int32_t>& GetClientSyncedFolderKinds();

enum : int16_t {
	kRequestReadFile = 42,
	kRequestWriteFile = 43,
	kRequestListFolder = 54,
	kRequestUploadFile = 55,
	kRequestDeleteFile = 56,
	kRequestDeleteFolder = 57,
	kRequestDownloadFork = 58,
	kRequestCreateFolder = 59,
	kRequestRenameFolder = 60,
	kRequestRenameFile = 61,
	kRequestMoveFolder = 62,
	kRequestMoveFile = 63,
};
// Upload frames: a data fork chunk, a resource fork chunk, the end.
constexpr int16_t kUploadDataChunk = 1;
constexpr int16_t kUploadResourceChunk = 2;
constexpr int16_t kUploadEnd = -1;
// The largest file read or written whole, and the largest upload chunk.
constexpr size_t kMaxWholeFile = 64u * 1024 * 1024;
constexpr int32_t kMaxUploadChunk = 4 * 1024 * 1024;

// The largest chunk of a download.
constexpr size_t kDownloadChunk = 1048526;

class VSpecialFolders {
public:
	void SetFolder(int32_t inKind, const std::string& inPath);
	// Empty for a kind without folder.
	std::string GetFolder(int32_t inKind) const;
	// Builds the kind's cache when it has one; false while another build of the Resources
	// cache runs.
	bool IsSpecialFolderReady(int32_t inKind);

	void HandleListFolder(VQzRequestReply& ioRequest);
	void HandleDownloadFork(VQzRequestReply& ioRequest);
	// 42, 43, 55 to 57 and 59 to 63: every path resolves below its folder without following a
	// link, a new name is one plain step; otherwise ulmo 650 and nothing is touched. A file
	// written (43, 55) lands in a temporary file renamed over the target at the end.
	static bool IsFileRequest(int16_t inCode);
	void HandleFileRequest(VQzRequestReply& ioRequest);

private:
	// The folder's descriptor (O_PATH), made when asked; -1 for a kind without folder.
	int OpenFolder(int32_t inKind, bool inCreate) const;
	ulmo::VError ReadWholeFile(VQzRequestReply& ioRequest);
	ulmo::VError WriteWholeFile(VQzRequestReply& ioRequest);
	ulmo::VError Upload(VQzRequestReply& ioRequest);
	ulmo::VError ChangeTree(VQzRequestReply& ioRequest);

	// The build lock of a cache kind, made at its first use.
	std::mutex& BuildLockOf(int32_t inCacheKind);

	mutable std::mutex fMutex;
	std::map<int32_t, std::string> fFolders;
	std::map<int32_t, std::unique_ptr<std::mutex>> fBuildLocks;
};
