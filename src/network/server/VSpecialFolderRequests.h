#pragma once

// The server's side of listing a special folder (54) and downloading one of its files (58).
// A folder is named by its kind; the Resources cache (41) is brought up to date from the
// Resources folder (40) before each listing, one build at a time: a listing during another
// one's build answers ulmo 5 and the client asks again. A file name must lead to a file of
// the folder itself: never through a link, never above it.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class VQzRequestReply;

enum : int32_t {
	kFolderKindResources = 40,
	kFolderKindResourcesCache = 41,
};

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
	// Readies the kind for a listing; false while another build of it runs.
	bool Prepare(int32_t inKind);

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

	mutable std::mutex fMutex;
	std::map<int32_t, std::string> fFolders;
	std::mutex fBuildLock;
};
