/*
 * Maps folder kinds to paths and answers the listing and download requests on them. A listing
 * first brings a cache kind up to date, then writes one record per file; a download sends the
 * size, then the content in chunks. One mutex guards both maps and is held just for the lookup,
 * while each cache kind has its own build lock, so a long build does not hold up requests for
 * other folders.
 */
#include "network/server/VSpecialFolderRequests.h"

#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VString.h"
#include "resources/BeneathPaths.h"
#include "resources/VClientServerCache.h"
#include "resources/VRemoteFileInfo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ulmo;

void VSpecialFolders::SetFolder(int32_t inKind, const std::string& inPath)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fFolders[inKind] = inPath;
}

// Gives a copy, so callers can use the path after the lock is released even if SetFolder changes
// it.
std::string VSpecialFolders::GetFolder(int32_t inKind) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fFolders.find(inKind);
	return found == fFolders.end() ? std::string() : found->second;
}

// For example 40 and 41 both give 41, while 18 gives -1.
int32_t GetFolderCacheKind(int32_t inKind)
{
	switch (inKind) {
		case kFolderKindPlugins:
		case kFolderKindPluginsCache:
			return kFolderKindPluginsCache;
		case kFolderKindProgramPlugins:
		case kFolderKindProgramPluginsCache:
			return kFolderKindProgramPluginsCache;
		case kFolderKindExtras:
		case kFolderKindExtrasCache:
			return kFolderKindExtrasCache;
		case kFolderKindProgramComponents:
		case kFolderKindProgramComponentsCache:
			return kFolderKindProgramComponentsCache;
		case kFolderKindComponents:
		case kFolderKindComponentsCache:
			return kFolderKindComponentsCache;
		case kFolderKindResources:
		case kFolderKindResourcesCache:
			return kFolderKindResourcesCache;
		case kFolderKindForms:
		case kFolderKindFormsCache:
			return kFolderKindFormsCache;
		default:
			return -1;
	}
}

const std::vector<int32_t>& GetClientSyncedFolderKinds()
{
	static const std::vector<int32_t> kinds{ kFolderKindWindowsExtensions, kFolderKindProgramPlugins, kFolderKindPlugins, kFolderKindExtras, kFolderKindComponents, kFolderKindProgramComponents, kFolderKindForms };
	return kinds;
}

// The reference stays valid after fMutex is released because slots are not removed or replaced
// once made.
std::mutex& VSpecialFolders::BuildLockOf(int32_t inCacheKind)
{
	std::lock_guard<std::mutex> lock(fMutex);
	std::unique_ptr<std::mutex>& slot = fBuildLocks[inCacheKind];
	if (!slot)
		slot = std::make_unique<std::mutex>();
	return *slot;
}

bool VSpecialFolders::IsSpecialFolderReady(int32_t inKind)
{
	// A cache kind is the one after its folder's.
	if (GetFolderCacheKind(inKind) != inKind)
		return true;
	// For 41 the source is the folder of kind 40. If either path is unset there is nothing to
	// build, and the kind counts as ready.
	std::string source = GetFolder(inKind - 1);
	std::string cache = GetFolder(inKind);
	if (source.empty() || cache.empty())
		return true;
	// Taken in one of two ways below, then held until the build is over: Resources gives up at
	// once when another build runs, other kinds wait for it.
	std::unique_lock<std::mutex> build(BuildLockOf(inKind), std::defer_lock);
	if (inKind == kFolderKindResourcesCache) {
		if (!build.try_lock())
			return false;
	} else {
		build.lock();
	}
	(void)BuildFolderCache(source, cache, true);
	// The build's result does not matter here: the listing shows what the cache then holds.
	return true;
}

// The records end with an empty one, which is all that a kind without a folder gets.
void VSpecialFolders::HandleListFolder(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	int32_t kind = in.GetLong();
	if (in.GetLastError() != VE_OK) {
		(void)ioRequest.ReplyWithError(VE_STREAM_BAD_DATA);
		return;
	}
	if (!IsSpecialFolderReady(kind)) {
		(void)ioRequest.ReplyWithError(VE_UNIMPLEMENTED);
		return;
	}
	VStream& out = ioRequest.GetReplyStream();
	std::string folder = GetFolder(kind);
	std::error_code error;
	if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
		std::vector<std::string> paths;
		for (const auto& entry : std::filesystem::directory_iterator(folder, error))
			if (!entry.is_symlink(error) && entry.is_regular_file(error))
				paths.push_back(entry.path().string());
		// Directory iteration has no defined order; sorting by path makes listings of the same
		// files come out alike.
		std::sort(paths.begin(), paths.end());
		for (const std::string& path : paths) {
			VRemoteFileInfo info;
			if (VRemoteFileInfo::FromFile(path, info))
				(void)info.WriteToStream(out);
		}
	}
	(void)VRemoteFileInfo().WriteToStream(out);
}

void VSpecialFolders::HandleDownloadFork(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	int32_t kind = in.GetLong();
	VString name;
	(void)in.GetValue(name);
	bool resourceFork = in.GetByte() == 1;
	if (in.GetLastError() != VE_OK) {
		(void)ioRequest.ReplyWithError(VE_STREAM_BAD_DATA);
		return;
	}
	std::string folder = GetFolder(kind);
	if (folder.empty()) {
		(void)ioRequest.ReplyWithError(VE_FOLDER_NOT_FOUND);
		return;
	}
	StDescriptor root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
	std::string relative = name.ToUTF8();
	// A name of the folder itself: one plain step, opened below it without following links.
	StDescriptor file(root.Get() >= 0 && relative.find('/') == std::string::npos ? OpenFileBeneath(root.Get(), relative, O_RDONLY, 0, false) : -1);
	struct stat info {};
	if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
		(void)ioRequest.ReplyWithError(root.Get() < 0 ? VE_FOLDER_NOT_FOUND : VE_FILE_NOT_FOUND);
		return;
	}
	// A resource fork is answered as empty, though the file must still exist.
	sLONG8 size = resourceFork ? 0 : sLONG8(info.st_size);
	(void)ioRequest.GetReplyStream().PutLong8(size);
	if (ioRequest.SendReply() != VE_OK)
		return;
	// At least one byte, also for an empty file. A file of 2500000 bytes goes out in chunks of at
	// most 1048526: with full reads 1048526, 1048526 and 402948.
	std::vector<char> buffer(std::min<size_t>(kDownloadChunk, size_t(std::max<sLONG8>(size, 1))));
	sLONG8 left = size;
	while (left > 0) {
		// Reads no more than the size already announced, even if the file has grown since.
		ssize_t got = ::read(file.Get(), buffer.data(), size_t(std::min<sLONG8>(left, sLONG8(buffer.size()))));
		if (got < 0 && errno == EINTR)
			continue;
		// A read of 0 means the file became shorter than announced. The size is already sent, so
		// the error goes out as a message of its own in place of the next chunk.
		if (got <= 0) {
			VError failed = VE_STREAM_CANNOT_READ;
			(void)ioRequest.WriteMessage(kReplyErrorOnly, &failed, sizeof failed);
			return;
		}
		if (ioRequest.WriteMessage(0, buffer.data(), size_t(got)) != VE_OK)
			return;
		left -= got;
	}
	(void)ioRequest.WriteMessage(0, nullptr, 0);
}
