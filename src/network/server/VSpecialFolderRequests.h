#pragma once

// The server's side of listing a special folder (54) and downloading one of its files (58).
// A folder is named by its kind; the Resources cache (41) is brought up to date from the
// Resources folder (40) before each listing, one build at a time: a listing during another
// one's build answers ulmo 5 and the client asks again. A file name must lead to a file of
// the folder itself: never through a link, never above it.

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
	kRequestListFolder = 54,
	kRequestDownloadFork = 58,
};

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

private:
	mutable std::mutex fMutex;
	std::map<int32_t, std::string> fFolders;
	std::mutex fBuildLock;
};
