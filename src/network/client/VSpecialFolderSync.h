#pragma once

// A client's copies of its server's special folders: listing a server folder (54), downloading
// a file of it (58), and the synchronisation of the folders a client copies.

#include "network/client/ServerLogin.h"
#include "resources/VRemoteFileInfo.h"

#include <set>
#include <string>
#include <vector>

struct VCacheEntries;
class VXmlCSCacheDirectoryNode;

// 0 and the map by name, or the request's error (outError its 64-bit form).
int16_t ListRemoteFolder(VQzServerSession& inSession, int32_t inKind, RemoteFileMap& outFiles, ulmo::VError* outError = nullptr);
// The fork into the file (written beside it, renamed over it at the end, given the time).
int16_t DownloadFork(VQzServerSession& inSession, int32_t inKind, const std::string& inName, bool inResourceFork, const std::string& inDestination, const ulmo::VTime& inTime);

// The file operations on a server folder: 0 (VE_OK), or the server's error (a path that
// leaves its folder or goes through a link: VE_FOLDER_NOT_FOUND) or the request's.
ulmo::VError ReadRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inName, std::string& outBytes);
ulmo::VError WriteRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inName, const std::string& inBytes);
// The local file's data fork in chunks of the size (the server acknowledges each).
ulmo::VError UploadFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inLocalFile, int32_t inChunkSize);
ulmo::VError DeleteRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath);
ulmo::VError DeleteRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, bool inWithContents);
ulmo::VError CreateRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath);
ulmo::VError RenameRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inNewName);
ulmo::VError RenameRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inNewName);
ulmo::VError MoveRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inDestination);
// The replace flag travels as 16 bits, as the server reads it.
ulmo::VError MoveRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inDestination, bool inReplace);

struct VFolderSyncResult {
	std::vector<std::string> fDownloaded;
	std::vector<std::string> fExtracted;
	std::vector<std::string> fRemoved;
	// Items the server's description lists without an archive (it could not pack them).
	std::vector<std::string> fUnpacked;
	// The server was building its Resources cache: ask again.
	bool fBusy = false;
};

// A folder kind mirrored into the local folder: a kind with a cache on the server through the
// local cache folder (the changed archives and "Cache.xml" downloaded, each changed item
// unpacked anew, the items gone removed), any other kind file by file; the local folders are
// made when missing. 0, or
// the first error (-1 for a local file that could not be written, or an item the server
// could not pack).
int16_t SyncSpecialFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inLocalFolder, const std::string& inLocalCacheFolder, VFolderSyncResult& outResult);
// The top-level files of a folder without cache: what differs from the server's listing (size
// and time) or is not in it goes, what is missing is downloaded into the local folder.
int16_t SyncFolderWithoutCache(VQzServerSession& inSession, int32_t inKind, const std::string& inLocalFolder, VFolderSyncResult& outResult);

// The steps of a synchronisation.
// The named files of a server folder into the local folder, each given the time the map has
// for it; the first error stops. outDownloaded gets each name fetched.
int16_t DownloadNamedFiles(VQzServerSession& inSession, int32_t inKind, const RemoteFileMap& inFiles, const std::set<std::string>& inNames, const std::string& inLocalFolder, std::vector<std::string>& outDownloaded);
// Each item of the description from its archive in the local cache folder: an archive just
// downloaded replaces its item, any other is expanded only when its item is missing. False
// when an archive could not be expanded.
bool UnpackDownloadedArchives(const VCacheEntries& inEntries, const std::set<std::string>& inDownloaded, const std::string& inLocalCacheFolder, const std::string& inLocalFolder, VFolderSyncResult& ioResult);
// Nothing when the item is in the local folder; else the archive is expanded there (names
// that would leave the folder are skipped). outExtracted tells which.
bool EnsureArchiveExtracted(const std::string& inItem, const std::string& inArchive, const std::string& inLocalFolder, bool& outExtracted);
// The item an archive made, file or folder, goes from the local folder.
void RemoveExtractedItem(const std::string& inItem, const std::string& inLocalFolder);
// The empty folders the description records, made in the local folder with their times.
void RecreateEmptyFolders(const std::vector<VXmlCSCacheDirectoryNode>& inFolders, const std::string& inLocalFolder);

// The folder's name as a failure names it ("Plugins" for kinds 20 to 23...); empty for a kind
// without one.
std::string GetSpecialFolderName(int32_t inKind);
