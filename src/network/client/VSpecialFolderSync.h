#pragma once

// A client's copies of its server's special folders: listing a server folder (54), downloading
// a file of it (58), and the synchronisation of the Resources folder through the server's
// cache of it: the changed archives and "Cache.xml" downloaded into the local cache folder,
// each changed item unpacked anew into the local folder, the items gone removed.

#include "network/client/ServerLogin.h"
#include "resources/VRemoteFileInfo.h"

#include <string>
#include <vector>

// 0 and the map by name, or the request's error (outError its 64-bit form).
int16_t ListRemoteFolder(VQzServerSession& inSession, int32_t inKind, RemoteFileMap& outFiles, ulmo::VError* outError = nullptr);
// The fork into the file (written beside it, renamed over it at the end, given the time).
int16_t DownloadFork(VQzServerSession& inSession, int32_t inKind, const std::string& inName, bool inResourceFork, const std::string& inDestination, const ulmo::VTime& inTime);

struct VFolderSyncResult {
	std::vector<std::string> fDownloaded;
	std::vector<std::string> fExtracted;
	std::vector<std::string> fRemoved;
	// The server was building its cache: ask again.
	bool fBusy = false;
};

// Kind 40 mirrored into the local folder through the local cache folder: 0, or the first
// error (-1 for a local file that could not be written).
int16_t SyncSpecialFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inLocalFolder, const std::string& inLocalCacheFolder, VFolderSyncResult& outResult);
