/*
 * Mirrors server folders into local ones and carries out single file operations on a server
 * folder, each as a request on the session. SyncSpecialFolder picks the way: a kind with a cache
 * has its archives brought up to date and then unpacked, any other kind goes file by file through
 * SyncFolderWithoutCache. Both rest on file times: DownloadFork stamps a file with the time the
 * server listed, and IsCurrent compares that time at the next run to skip what has not changed.
 * Names that come from the server pass IsFileName before they become local paths.
 */
#include "network/client/VSpecialFolderSync.h"

#include "network/client/NetworkLayer.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/WireFrames.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/base/VErrorCodes.h"
#include "resources/BeneathPaths.h"
#include "resources/VClientServerCache.h"
#include "resources/VFolderArchive.h"

#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// The 16-bit result when there is no request error code to pass on: a local file that failed, or a
// reply that could not be read as expected.
constexpr int16_t kLocalFailure = -1;

// A name a server gave for a file of one of its folders: one plain step.
bool IsFileName(const std::string& inName)
{
	// The name is appended to a local folder, so a slash would lead to another level: "a/b" is
	// refused here even though it is relative.
	return IsPlainRelativePath(inName) && inName.find('/') == std::string::npos;
}

// Stamps a file so that IsCurrent recognises it later. The result is ignored: a file left with
// another time is simply seen as out of date and fetched again at the next run.
void SetTime(const std::string& inPath, const VTime& inTime)
{
	sLONG8 ms = inTime.GetMillisecondsSince1970();
	timespec times[2];
	// 1500 ms become 1 s and 500000000 ns. Access and modification times get the same value.
	times[0].tv_sec = ms / 1000;
	times[0].tv_nsec = (ms % 1000) * 1000000;
	times[1] = times[0];
	(void)::utimensat(AT_FDCWD, inPath.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Whether the local copy is the file the server listed: the same size and time.
bool IsCurrent(const std::string& inLocal, const VRemoteFileInfo& inRemote)
{
	// A file whose information cannot be read counts as not current, so it is fetched. The content
	// is not compared: a change that keeps both size and time goes unnoticed.
	VRemoteFileInfo local;
	return VRemoteFileInfo::FromFile(inLocal, local) && local.GetDataSize() == inRemote.GetDataSize() && local.GetTime().GetMillisecondsSince1970() == inRemote.GetTime().GetMillisecondsSince1970();
}

void PutText(VStream& ioStream, const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	(void)ioStream.PutValue(text, false);
}

// A request of the kind and path, then what inWrite adds; its error once sent.
VError AskWithPath(VQzServerSession& inSession, int16_t inCode, int32_t inKind, const std::string& inPath, const std::function<void(VStream&)>& inWrite = nullptr)
{
	// The order of the fields is part of the request: kind, path, then the extras. ReadRemoteFile
	// and WriteRemoteFile put the name before the kind and therefore cannot use this helper.
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(inCode);
	VStream& out = *request->GetOutputStream();
	(void)out.PutLong(inKind);
	PutText(out, inPath);
	// The extra fields have to be in the stream before SendRequest, which sends what has been
	// written.
	if (inWrite)
		inWrite(out);
	return request->SendRequest();
}

} // namespace

VError ReadRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inName, std::string& outBytes)
{
	outBytes.clear();
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestReadFile);
	PutText(*request->GetOutputStream(), inName);
	(void)request->GetOutputStream()->PutLong(inKind);
	if (VError error = request->SendRequest(); error != VE_OK)
		return error;
	VStream& reply = *request->GetReplyStream();
	sLONG length = reply.GetLong();
	// The length is checked against the bytes really in the reply before the resize, so a reply of
	// 10 bytes that announces a million is rejected without allocating them.
	if (reply.GetLastError() != VE_OK || length < 0 || length > reply.GetAvailableBytes())
		return VE_STREAM_BAD_DATA;
	outBytes.resize(size_t(length));
	return length > 0 ? reply.GetData(outBytes.data(), outBytes.size()) : VE_OK;
}

VError WriteRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inName, const std::string& inBytes)
{
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestWriteFile);
	VStream& out = *request->GetOutputStream();
	PutText(out, inName);
	(void)out.PutLong(inKind);
	(void)out.PutLong(sLONG(inBytes.size()));
	(void)out.PutData(inBytes.data(), inBytes.size());
	return request->SendRequest();
}

// The request announces the size and the chunk size; the data follows outside of it, as frames,
// and each frame must be answered before the next one goes.
VError UploadFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inLocalFile, int32_t inChunkSize)
{
	VRemoteFileInfo local;
	if (!VRemoteFileInfo::FromFile(inLocalFile, local) || inChunkSize <= 0)
		return VE_FILE_NOT_FOUND;
	int fd = ::open(inLocalFile.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return VE_FILE_CANNOT_OPEN;
	StDescriptor file(fd);
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestUploadFile);
	VStream& out = *request->GetOutputStream();
	(void)out.PutLong(inKind);
	PutText(out, inPath);
	(void)out.PutLong(0);
	(void)out.PutValue(local.GetTime(), false);
	(void)out.PutValue(local.GetTime(), false);
	(void)out.PutLong8(local.GetDataSize());
	(void)out.PutLong8(0);
	(void)out.PutLong(inChunkSize);
	// The server has to accept the announcement before any data is sent; on a refusal no chunk
	// goes out.
	if (VError error = request->SendRequest(); error != VE_OK)
		return error;
	std::vector<char> buffer(static_cast<size_t>(inChunkSize));
	sLONG8 left = local.GetDataSize();
	while (left > 0) {
		// Never reads past the announced size, even when the file has grown since. 2500 bytes in
		// chunks of 1000 go as 1000, 1000 and 500. A file that became shorter gives 0 here and
		// ends the upload with an error.
		ssize_t got = ::read(file.Get(), buffer.data(), size_t(std::min<sLONG8>(left, inChunkSize)));
		if (got <= 0)
			return VE_FILE_CANNOT_READ;
		// The header carries what was read, not the chunk size, so a short read still makes a
		// correct frame. It is written in this machine's order, without a swap.
		auto header = EncodeFrameHeader({ kUploadDataChunk, uint32_t(got) }, false);
		if (WriteExactly(inSession.GetConnection(), header.data(), header.size(), 0) != 0 || WriteExactly(inSession.GetConnection(), buffer.data(), size_t(got), 0) != 0)
			return VE_STREAM_CANNOT_WRITE;
		left -= got;
		// One answer a chunk: an acknowledgement while bytes remain, then the result.
		VPtrStream answer;
		if (VError error = request->ReadReplyInto(answer); error != VE_OK)
			return error;
	}
	// An empty file sends no chunk, so the loop has not read the final result. It is read here, or
	// it would still be waiting on the connection when the next exchange starts.
	if (local.GetDataSize() == 0) {
		VPtrStream answer;
		return request->ReadReplyInto(answer);
	}
	return VE_OK;
}

VError DeleteRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath)
{
	return AskWithPath(inSession, kRequestDeleteFile, inKind, inPath);
}

VError DeleteRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, bool inWithContents)
{
	return AskWithPath(inSession, kRequestDeleteFolder, inKind, inPath, [&](VStream& ioOut) { (void)ioOut.PutLong(inWithContents ? 1 : 0); });
}

VError CreateRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath)
{
	return AskWithPath(inSession, kRequestCreateFolder, inKind, inPath);
}

VError RenameRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inNewName)
{
	return AskWithPath(inSession, kRequestRenameFolder, inKind, inPath, [&](VStream& ioOut) { PutText(ioOut, inNewName); });
}

VError RenameRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inNewName)
{
	return AskWithPath(inSession, kRequestRenameFile, inKind, inPath, [&](VStream& ioOut) { PutText(ioOut, inNewName); });
}

VError MoveRemoteFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inDestination)
{
	return AskWithPath(inSession, kRequestMoveFolder, inKind, inPath, [&](VStream& ioOut) { PutText(ioOut, inDestination); });
}

VError MoveRemoteFile(VQzServerSession& inSession, int32_t inKind, const std::string& inPath, const std::string& inDestination, bool inReplace)
{
	return AskWithPath(inSession, kRequestMoveFile, inKind, inPath, [&](VStream& ioOut) {
		PutText(ioOut, inDestination);
		(void)ioOut.PutWord(inReplace ? 1 : 0);
	});
}

int16_t ListRemoteFolder(VQzServerSession& inSession, int32_t inKind, RemoteFileMap& outFiles, VError* outError)
{
	outFiles.clear();
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestListFolder);
	(void)request->GetOutputStream()->PutLong(inKind);
	VError error = request->SendRequest();
	if (outError)
		*outError = error;
	// The request's own code is preferred; when it is 0 the failure still has to be told from
	// success, hence the -1.
	if (error != VE_OK)
		return request->GetErrorCode() != 0 ? request->GetErrorCode() : kLocalFailure;
	VStream& reply = *request->GetReplyStream();
	// No count comes first: the entries run until one that IsEnd recognises. A listing cut short
	// is a failure, although outError then stays VE_OK and outFiles holds the entries read so far,
	// so callers must go by the returned code.
	for (;;) {
		VRemoteFileInfo info;
		if (info.ReadFromStream(reply) != VE_OK)
			return kLocalFailure;
		if (info.IsEnd())
			return 0;
		// A name listed twice keeps its last entry.
		outFiles[info.GetName().ToUTF8()] = info;
	}
}

int16_t DownloadFork(VQzServerSession& inSession, int32_t inKind, const std::string& inName, bool inResourceFork, const std::string& inDestination, const VTime& inTime)
{
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestDownloadFork);
	VStream& out = *request->GetOutputStream();
	(void)out.PutLong(inKind);
	VString name;
	name.FromUTF8(inName);
	(void)out.PutValue(name, false);
	(void)out.PutByte(inResourceFork ? 1 : 0);
	if (request->SendRequest() != VE_OK)
		return request->GetErrorCode() != 0 ? request->GetErrorCode() : kLocalFailure;
	// The first reply gives only the total size; the content follows as further replies, closed by
	// an empty one.
	sLONG8 size = request->GetReplyStream()->GetLong8();
	if (request->GetReplyStream()->GetLastError() != VE_OK || size < 0)
		return kLocalFailure;
	// Written in the same folder, so that the rename stays on one file system and replaces the
	// destination in one step. Until then an earlier copy stays intact, whatever happens to the
	// download.
	std::string temporary = inDestination + ".download";
	// O_TRUNC drops what an interrupted download left under this name; O_NOFOLLOW makes the open
	// fail when the name is a link, rather than write to its target.
	int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
	if (fd < 0)
		return kLocalFailure;
	int16_t result = 0;
	sLONG8 received = 0;
	for (;;) {
		VPtrStream chunk;
		if (request->ReadReplyInto(chunk) != VE_OK) {
			result = kLocalFailure;
			break;
		}
		if (chunk.GetDataSize() == 0)
			break;
		// The chunks add up to the announced size, no more.
		received += sLONG8(chunk.GetDataSize());
		// The total is raised before the test, so a chunk that goes too far is not written: with
		// 10 announced and chunks of 6 and 6, the second makes 12 and stops the download. A
		// partial write is a failure too.
		if (received > size || ::write(fd, chunk.GetDataPtr(), chunk.GetDataSize()) != ssize_t(chunk.GetDataSize())) {
			result = kLocalFailure;
			break;
		}
	}
	// Catches an end that came too early: 10 announced, 4 received, then the empty chunk. The
	// result of close counts because a write error may be reported only there.
	if (::close(fd) != 0 || received != size)
		result = kLocalFailure;
	if (result == 0 && std::rename(temporary.c_str(), inDestination.c_str()) != 0)
		result = kLocalFailure;
	// The temporary file goes after any failure, the rename's included. The time is set only on
	// the finished file, which the next run then finds current.
	if (result != 0)
		(void)::unlink(temporary.c_str());
	else
		SetTime(inDestination, inTime);
	return result;
}

int16_t SyncFolderWithoutCache(VQzServerSession& inSession, int32_t inKind, const std::string& inLocalFolder, VFolderSyncResult& outResult)
{
	outResult = VFolderSyncResult();
	RemoteFileMap remote;
	// The listing comes before any local change, so a request that fails removes nothing.
	if (int16_t code = ListRemoteFolder(inSession, inKind, remote); code != 0)
		return code;
	std::error_code error;
	fs::create_directories(inLocalFolder, error);
	if (error)
		return kLocalFailure;
	// Starts with every plain name listed and loses those found current below; the rest is
	// downloaded. If the server has a and b, and the folder holds a current a, an old b and a c,
	// then a is kept, b and c are removed, and only b is fetched.
	std::set<std::string> wanted;
	for (const auto& [name, info] : remote)
		if (IsFileName(name))
			wanted.insert(name);
	// What is not the server's, or not as the server has it, goes.
	for (const auto& entry : fs::directory_iterator(inLocalFolder, error)) {
		std::string name = entry.path().filename().string();
		auto found = remote.find(name);
		// A link is never accepted as a current copy, whatever its target looks like; it is
		// removed and the real file is downloaded.
		if (found != remote.end() && !entry.is_symlink() && IsCurrent(entry.path().string(), found->second)) {
			wanted.erase(name);
			continue;
		}
		fs::remove_all(entry.path(), error);
		if (error)
			return kLocalFailure;
		// Only names the server does not list are reported as removed; a replaced file shows up in
		// fDownloaded instead.
		if (found == remote.end())
			outResult.fRemoved.push_back(name);
	}
	return DownloadNamedFiles(inSession, inKind, remote, wanted, inLocalFolder, outResult.fDownloaded);
}

int16_t SyncSpecialFolder(VQzServerSession& inSession, int32_t inKind, const std::string& inLocalFolder, const std::string& inLocalCacheFolder, VFolderSyncResult& outResult)
{
	outResult = VFolderSyncResult();
	int32_t cacheKind = GetFolderCacheKind(inKind);
	// A negative cache kind means the server keeps no archives for this folder, so the local cache
	// folder is not used at all.
	if (cacheKind < 0)
		return SyncFolderWithoutCache(inSession, inKind, inLocalFolder, outResult);
	// A kind that is its own cache has no separate folder of items to unpack into; it is refused
	// before any request.
	if (cacheKind == inKind)
		return kLocalFailure;
	RemoteFileMap remote;
	VError listError = VE_OK;
	if (int16_t code = ListRemoteFolder(inSession, cacheKind, remote, &listError); code != 0) {
		// Only the Resources cache answers busy while another client's build runs.
		outResult.fBusy = cacheKind == kFolderKindResourcesCache && listError == VE_UNIMPLEMENTED;
		return code;
	}
	std::error_code error;
	fs::create_directories(inLocalCacheFolder, error);
	fs::create_directories(inLocalFolder, error);
	if (error)
		return kLocalFailure;
	// The local cache holds what the server's does, no more.
	for (const auto& entry : fs::directory_iterator(inLocalCacheFolder, error)) {
		std::string name = entry.path().filename().string();
		// Compared with the listing of the cache folder, whose names are archives and the
		// description, not the items themselves.
		if (remote.find(name) == remote.end())
			fs::remove_all(entry.path(), error);
	}
	// Serves twice: as the list to fetch, then in UnpackDownloadedArchives as the sign that an
	// archive is new and its item must be replaced.
	std::set<std::string> downloaded;
	for (const auto& [name, info] : remote)
		if (IsFileName(name) && !IsCurrent((fs::path(inLocalCacheFolder) / name).string(), info))
			downloaded.insert(name);
	// An error here returns before the item folder has been touched.
	if (int16_t code = DownloadNamedFiles(inSession, cacheKind, remote, downloaded, inLocalCacheFolder, outResult.fDownloaded); code != 0)
		return code;
	// Opened only after the downloads, so that the description matches the archives just fetched.
	std::unique_ptr<VClientServerCache> description = OpenFolderCache(inLocalCacheFolder);
	if (!description)
		return kLocalFailure;
	VCacheEntries entries;
	description->ReadEntries(entries, true);
	// Items that are no longer the server's go; each archive that came anew replaces its item.
	std::set<std::string> items;
	// An item without an archive is kept in this set as well, so a local copy from an earlier run
	// is not removed merely because the server could not pack it.
	for (size_t i = 0; i < entries.size(); ++i)
		if (IsFileName(entries.fNames[i]))
			items.insert(entries.fNames[i]);
	for (const auto& entry : fs::directory_iterator(inLocalFolder, error)) {
		std::string name = entry.path().filename().string();
		if (items.find(name) == items.end()) {
			fs::remove_all(entry.path(), error);
			outResult.fRemoved.push_back(name);
		}
	}
	if (!UnpackDownloadedArchives(entries, downloaded, inLocalCacheFolder, inLocalFolder, outResult))
		return kLocalFailure;
	// Has to come after the removal loop above, which would take away a top-level folder that is
	// not among the items.
	RecreateEmptyFolders(entries.fFolders, inLocalFolder);
	// Everything that could be unpacked is in place by now; the failure only tells that the copy
	// is incomplete, and fUnpacked names what is missing.
	return outResult.fUnpacked.empty() ? 0 : kLocalFailure;
}

int16_t DownloadNamedFiles(VQzServerSession& inSession, int32_t inKind, const RemoteFileMap& inFiles, const std::set<std::string>& inNames, const std::string& inLocalFolder, std::vector<std::string>& outDownloaded)
{
	for (const std::string& name : inNames) {
		auto found = inFiles.find(name);
		// A name absent from the map is still requested, with a default time. The synchronisations
		// here only pass names taken from the map.
		VTime time = found != inFiles.end() ? found->second.GetTime() : VTime();
		if (int16_t code = DownloadFork(inSession, inKind, name, false, (fs::path(inLocalFolder) / name).string(), time); code != 0)
			return code;
		// Added only after success, so after an error the list tells exactly which files arrived.
		outDownloaded.push_back(name);
	}
	return 0;
}

bool UnpackDownloadedArchives(const VCacheEntries& inEntries, const std::set<std::string>& inDownloaded, const std::string& inLocalCacheFolder, const std::string& inLocalFolder, VFolderSyncResult& ioResult)
{
	for (size_t i = 0; i < inEntries.size(); ++i) {
		// The names and the archives run in parallel: the same index describes one item.
		const std::string& name = inEntries.fNames[i];
		const std::string& archive = inEntries.fArchives[i];
		if (!IsFileName(name))
			continue;
		// An item the server could not pack: the copy would lack it.
		if (archive.empty()) {
			ioResult.fUnpacked.push_back(name);
			continue;
		}
		if (!IsFileName(archive))
			continue;
		// EnsureArchiveExtracted leaves an existing item alone, so the old item must go first for
		// a new archive to take effect. With an archive that was not downloaded this time, the
		// item is expanded only if it has disappeared.
		bool fresh = inDownloaded.find(archive) != inDownloaded.end();
		if (fresh)
			RemoveExtractedItem(name, inLocalFolder);
		bool extracted = false;
		if (!EnsureArchiveExtracted(name, (fs::path(inLocalCacheFolder) / archive).string(), inLocalFolder, extracted))
			return false;
		if (extracted)
			ioResult.fExtracted.push_back(name);
	}
	return true;
}

bool EnsureArchiveExtracted(const std::string& inItem, const std::string& inArchive, const std::string& inLocalFolder, bool& outExtracted)
{
	outExtracted = false;
	std::error_code error;
	fs::path item = fs::path(inLocalFolder) / inItem;
	// Looks at the name itself without following a link, so even a link with no target counts as
	// present and is left alone.
	if (fs::exists(fs::symlink_status(item, error)))
		return true;
	VFileFolderUnStream unstream;
	// A process stopped meanwhile (the application quitting) stops the expansion.
	unstream.SetProgressCallback(FolderArchiveProgress(nullptr));
	// The order matters: the expansion starts only once both the archive and the destination have
	// been accepted.
	if (unstream.SetArchivePath(inArchive, true) != VE_OK || unstream.SetDestinationFolder(inLocalFolder) != VE_OK || unstream.Proceed(false) != VE_OK)
		return false;
	outExtracted = true;
	return true;
}

void RemoveExtractedItem(const std::string& inItem, const std::string& inLocalFolder)
{
	// Tested again although UnpackDownloadedArchives has done so, because this can be called on
	// its own and remove_all deletes a whole tree.
	if (!IsFileName(inItem))
		return;
	std::error_code error;
	fs::remove_all(fs::path(inLocalFolder) / inItem, error);
}

void RecreateEmptyFolders(const std::vector<VXmlCSCacheDirectoryNode>& inFolders, const std::string& inLocalFolder)
{
	// Results are ignored: a folder that cannot be made does not fail the synchronisation.
	for (const VXmlCSCacheDirectoryNode& folder : inFolders)
		(void)folder.CreateFolder(inLocalFolder);
}

std::string GetSpecialFolderName(int32_t inKind)
{
	// Several kinds share a name (3, 39 and 43 all give "Structure"), so the name is for display
	// and cannot be turned back into a kind.
	switch (inKind) {
		case 0:
		case 1:
			return "Application";
		case 2:
			return "Data";
		case 3:
		case 39:
		case 43:
			return "Structure";
		case 4:
		case 6:
		case 42:
			return "Preferences";
		case 7:
			return "Qz Extensions";
		case 8:
		case 9:
		case 30:
		case 31:
		case 32:
		case 33:
			return "Components";
		case 10:
			return "DTD";
		case 11:
			return "XSD";
		case 12:
			return "XSL";
		case 13:
		case 14:
			return "Favorites";
		case 16:
			return "UpgradeQzClient";
		case 18:
			return "WinQzX";
		case 19:
			return "MacQzX";
		case 20:
		case 21:
		case 22:
		case 23:
			return "Plugins";
		case 24:
		case 25:
			return "Extras";
		case 34:
		case 35:
		case 36:
		case 37:
		case 38:
		case 40:
		case 41:
			return "Resources";
		case 44:
			return "Logs";
		case 45:
			return "Cache";
		case 46:
			return "php executable";
		case kFolderKindForms:
		case kFolderKindFormsCache:
			return "Forms";
		default:
			return {};
	}
}
