#include "resources/VFolderArchive.h"

#include "backup/archive/VCompressStream.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "resources/BeneathPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace ulmo;

namespace {

constexpr size_t kWriteChunk = 64 * 1024;
constexpr size_t kReadChunk = 32 * 1024;
// The layers' parameters size their buffers: larger ones are no archive of ours.
constexpr sLONG kMaxLayerParameter = 1024;
constexpr uLONG8 kLargestEntry = 0x7FFFFFFF;

uLONG Swapped(uLONG inValue)
{
	return __builtin_bswap32(inValue);
}

bool IsMagic(uLONG inValue, uLONG inMagic)
{
	return inValue == inMagic || Swapped(inValue) == inMagic;
}

// A read of up to the count: fewer only at the file's end.
ssize_t ReadSome(int inFD, char* outBytes, size_t inCount)
{
	size_t done = 0;
	while (done < inCount) {
		ssize_t got = ::read(inFD, outBytes + done, inCount - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return -1;
		if (got == 0)
			break;
		done += size_t(got);
	}
	return ssize_t(done);
}

// The relative form of the path below the base, or empty when it is not below it.
std::string RelativeBelow(const std::string& inPath, const std::string& inBase)
{
	if (inBase.empty())
		return {};
	std::filesystem::path relative = std::filesystem::path(inPath).lexically_relative(std::filesystem::path(inBase));
	std::string text = relative.generic_string();
	if (text.empty() || text == "." || text.rfind("..", 0) == 0)
		return {};
	return text;
}

// The stack the data block goes through, the cutter at its bottom; the top is the last.
struct VDataStack {
	VDataStack(VStream* inBottom, sLONG inInterlacing, sLONG inRedundancy, bool inCompressed, sLONG inMethod, bool inChecksums)
	{
		VStream* top = inBottom;
		if (inInterlacing != 0) {
			fLayers.push_back(std::make_unique<VInterlacingStream>(top, inInterlacing));
			top = fLayers.back().get();
		}
		if (inRedundancy != 0) {
			fLayers.push_back(std::make_unique<VRedundancyStream>(top, inRedundancy));
			top = fLayers.back().get();
		}
		if (inCompressed) {
			fLayers.push_back(std::make_unique<VCompressStream>(top, true, inMethod, inChecksums));
			top = fLayers.back().get();
		}
		fTop = top;
	}
	~VDataStack()
	{
		// The top first: each layer closes the one below it.
		while (!fLayers.empty())
			fLayers.pop_back();
	}
	std::vector<std::unique_ptr<VStream>> fLayers;
	VStream* fTop;
};

} // namespace

VError WriteStreamString(const VString& inText, VStream& ioStream)
{
	(void)ioStream.PutLong(inText.GetLength());
	if (inText.GetLength() > 0) {
		(void)ioStream.PutLong(2);
		(void)ioStream.PutWords(reinterpret_cast<const uWORD*>(inText.GetCPointer()), VSize(inText.GetLength()));
		(void)ioStream.PutWord(0);
	}
	return ioStream.GetLastError();
}

VError ReadStreamString(VString& outText, VStream& ioStream)
{
	outText.Clear();
	sLONG length = ioStream.GetLong();
	if (ioStream.GetLastError() != VE_OK)
		return ioStream.GetLastError();
	if (length < 0 || length > kMaxArchiveNameLength)
		return VE_STREAM_BAD_DATA;
	if (length == 0)
		return VE_OK;
	if (ioStream.GetLong() != 2)
		return VE_STREAM_BAD_DATA;
	std::vector<uWORD> units(size_t(length) + 1);
	if (VError err = ioStream.GetWords(units.data(), units.size()); err != VE_OK)
		return err;
	outText = VString(reinterpret_cast<const UniChar*>(units.data()), VIndex(length));
	return VE_OK;
}

bool ListFolderTree(const std::string& inFolder, std::vector<std::string>& outRealPaths, std::vector<std::string>& outLogicalPaths)
{
	std::set<std::pair<dev_t, ino_t>> visited;
	std::function<bool(const std::filesystem::path&)> walk = [&](const std::filesystem::path& inPath) {
		struct stat info {};
		if (::lstat(inPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
			return false;
		if (!visited.insert({ info.st_dev, info.st_ino }).second)
			return true;
		std::error_code error;
		std::vector<std::filesystem::path> files;
		std::vector<std::filesystem::path> folders;
		for (const auto& entry : std::filesystem::directory_iterator(inPath, error)) {
			// Links are not followed: what they point to may lie outside the tree.
			if (entry.is_symlink(error))
				continue;
			if (entry.is_directory(error))
				folders.push_back(entry.path());
			else if (entry.is_regular_file(error))
				files.push_back(entry.path());
		}
		if (error)
			return false;
		std::sort(files.begin(), files.end());
		std::sort(folders.begin(), folders.end());
		for (const auto& file : files) {
			outRealPaths.push_back(file.string());
			outLogicalPaths.push_back(file.string());
		}
		for (const auto& folder : folders)
			if (!walk(folder))
				return false;
		return true;
	};
	return walk(std::filesystem::path(inFolder));
}

// --- The part files

VFileStreamCutter::VFileStreamCutter(const std::string& inArchivePath, uLONG inPartSize)
	: fArchivePath(inArchivePath)
	, fArchiveID(uLONG(VSystem::Random()))
	, fPartSize(inPartSize == 0 ? kDefaultArchivePartSize : std::max<uLONG>(inPartSize, kFolderArchivePartHeaderSize + 1))
{
	std::filesystem::path path(inArchivePath);
	fFolder = path.parent_path().string();
	fBaseName = path.stem().string();
	fExtension = path.has_extension() ? path.extension().string().substr(1) : std::string();
	fPartPath = inArchivePath;
}

VFileStreamCutter::~VFileStreamCutter()
{
	ClosePart();
}

std::string VFileStreamCutter::MakePartFileName(bool inFirstPart) const
{
	if (fPartNumber == 1 && !inFirstPart)
		return fArchivePath;
	char number[16];
	std::snprintf(number, sizeof number, ".part%03d.", int(fPartNumber));
	return (std::filesystem::path(fFolder) / (fBaseName + number + fExtension)).string();
}

VError VFileStreamCutter::OpenPart(const std::string& inPath, bool inWriting, bool inAppend)
{
	int flags = O_CLOEXEC | (inWriting ? (O_WRONLY | O_CREAT | (inAppend ? O_APPEND : O_TRUNC)) : O_RDONLY);
	fFD = ::open(inPath.c_str(), flags, 0666);
	if (fFD < 0)
		return errno == ENOENT ? VE_FILE_NOT_FOUND : (inWriting ? VE_STREAM_CANNOT_WRITE : VE_STREAM_CANNOT_READ);
	fPartPath = inPath;
	return VE_OK;
}

void VFileStreamCutter::ClosePart()
{
	if (fFD >= 0)
		::close(fFD);
	fFD = -1;
}

VError VFileStreamCutter::DoOpenWriting()
{
	if (fState != 0)
		return VE_STREAM_EOF;
	if (fFolder.empty() && fArchivePath.empty())
		return VE_STREAM_CANNOT_FIND_SOURCE;
	if (fLastClose == EClose::kWritten && fLastClosePath == fPartPath) {
		if (VError err = OpenPart(fPartPath, true, true); err != VE_OK)
			return err;
	} else {
		fPartNumber = 1;
		fBytesInPart = 0;
		fFirstPartPath.clear();
		if (VError err = OpenPart(fArchivePath, true, false); err != VE_OK)
			return err;
	}
	fState = 2;
	return VE_OK;
}

VError VFileStreamCutter::DoPutData(const void* inBuffer, VSize inCount, sLONG8)
{
	if (fState != 2 || fFD < 0)
		return VE_STREAM_NOT_OPENED;
	const char* bytes = static_cast<const char*>(inBuffer);
	while (inCount > 0) {
		if (fBytesInPart == 0) {
			uLONG header[3] = { kFolderArchivePartMagic, fArchiveID, uLONG(fPartNumber) };
			if (!WriteAllTo(fFD, reinterpret_cast<const char*>(header), sizeof header))
				return VE_STREAM_CANNOT_WRITE;
			fBytesInPart = kFolderArchivePartHeaderSize;
		}
		uLONG room = fPartSize - fBytesInPart;
		if (inCount < room) {
			if (!WriteAllTo(fFD, bytes, inCount))
				return VE_STREAM_CANNOT_WRITE;
			fBytesInPart += uLONG(inCount);
			return VE_OK;
		}
		if (!WriteAllTo(fFD, bytes, room))
			return VE_STREAM_CANNOT_WRITE;
		bytes += room;
		inCount -= room;
		ClosePart();
		if (fPartNumber == 1) {
			// The first part takes its part name once a second part follows.
			std::string first = MakePartFileName(true);
			std::error_code ignored;
			std::filesystem::remove(first, ignored);
			if (std::rename(fArchivePath.c_str(), first.c_str()) != 0)
				return VE_STREAM_CANNOT_WRITE;
			fFirstPartPath = first;
		}
		++fPartNumber;
		fBytesInPart = 0;
		if (VError err = OpenPart(MakePartFileName(false), true, false); err != VE_OK) {
			--fPartNumber;
			fState = 0;
			return err;
		}
	}
	return VE_OK;
}

VError VFileStreamCutter::DoCloseWriting(bool)
{
	if (fState != 2)
		return fState == 0 ? VE_STREAM_NO_SOURCE : VE_STREAM_BAD_DATA;
	bool synced = fFD < 0 || ::fdatasync(fFD) == 0;
	ClosePart();
	fLastClose = EClose::kWritten;
	fLastClosePath = fPartPath;
	fState = 0;
	return synced ? VE_OK : VE_STREAM_CANNOT_WRITE;
}

VError VFileStreamCutter::DoOpenReading()
{
	if (fState != 0)
		return VE_STREAM_EOF;
	if (fLastClose == EClose::kRead && fLastClosePath == fPartPath) {
		if (VError err = OpenPart(fPartPath, false, false); err != VE_OK)
			return err;
		if (::lseek(fFD, off_t(fBytesInPart), SEEK_SET) < 0)
			return VE_STREAM_CANNOT_READ;
	} else {
		fPartNumber = 1;
		fBytesInPart = 0;
		std::string path = fArchivePath;
		// An archive that was cut starts with its first part under the part name.
		if (::access(path.c_str(), F_OK) != 0)
			path = MakePartFileName(true);
		if (VError err = OpenPart(path, false, false); err != VE_OK)
			return err;
	}
	fState = 1;
	return VE_OK;
}

VError VFileStreamCutter::CheckPartHeader()
{
	uLONG header[3] = {};
	if (ReadSome(fFD, reinterpret_cast<char*>(header), sizeof header) != ssize_t(sizeof header))
		return VE_UNEXPECTED_ARCHIVE_DATA;
	bool swapped = header[0] != kFolderArchivePartMagic;
	if (!IsMagic(header[0], kFolderArchivePartMagic))
		return VE_UNEXPECTED_ARCHIVE_DATA;
	uLONG id = swapped ? Swapped(header[1]) : header[1];
	uLONG number = swapped ? Swapped(header[2]) : header[2];
	if (fPartNumber == 1)
		fArchiveID = id;
	else if (id != fArchiveID)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	if (number != uLONG(fPartNumber))
		return VE_UNEXPECTED_ARCHIVE_DATA;
	fBytesInPart = kFolderArchivePartHeaderSize;
	return VE_OK;
}

VError VFileStreamCutter::DoGetData(void* outBuffer, VSize* ioCount, sLONG8)
{
	if (fState != 1 || fFD < 0)
		return VE_STREAM_NOT_OPENED;
	char* bytes = static_cast<char*>(outBuffer);
	VSize wanted = *ioCount;
	VSize done = 0;
	while (done < wanted) {
		if (fBytesInPart == 0) {
			if (VError err = CheckPartHeader(); err != VE_OK) {
				*ioCount = done;
				return err;
			}
		}
		ssize_t got = ReadSome(fFD, bytes + done, wanted - done);
		if (got < 0) {
			*ioCount = done;
			return VE_STREAM_CANNOT_READ;
		}
		done += VSize(got);
		fBytesInPart += uLONG(got);
		if (done == wanted)
			break;
		// This part is read whole: the next one, when there is one.
		ClosePart();
		++fPartNumber;
		std::string next = MakePartFileName(false);
		if (::access(next.c_str(), F_OK) != 0) {
			--fPartNumber;
			(void)OpenPart(fPartPath, false, false);
			(void)::lseek(fFD, off_t(fBytesInPart), SEEK_SET);
			*ioCount = done;
			return VE_STREAM_EOF;
		}
		fBytesInPart = 0;
		if (VError err = OpenPart(next, false, false); err != VE_OK) {
			*ioCount = done;
			return err;
		}
	}
	*ioCount = done;
	return VE_OK;
}

VError VFileStreamCutter::DoCloseReading()
{
	if (fState != 1)
		return fState == 0 ? VE_STREAM_NO_SOURCE : VE_STREAM_BAD_DATA;
	ClosePart();
	fLastClose = EClose::kRead;
	fLastClosePath = fPartPath;
	fState = 0;
	return VE_OK;
}

// --- Writing

VError VFileFolderStream::AddFile(const std::string& inPath)
{
	struct stat info {};
	if (::stat(inPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return VE_FILE_NOT_FOUND;
	fRealPaths.push_back(inPath);
	fLogicalPaths.push_back(inPath);
	return VE_OK;
}

VError VFileFolderStream::AddFolder(const std::string& inPath)
{
	std::vector<std::string> real;
	std::vector<std::string> logical;
	if (!ListFolderTree(inPath, real, logical))
		return VE_FOLDER_NOT_FOUND;
	for (size_t i = 0; i < real.size(); ++i) {
		if (real[i].find(".DS_Store") != std::string::npos)
			continue;
		fRealPaths.push_back(real[i]);
		fLogicalPaths.push_back(logical[i]);
	}
	fRootFolders.push_back(inPath);
	return VE_OK;
}

VError VFileFolderStream::SetDestinationFile(const std::string& inPath)
{
	std::error_code error;
	std::filesystem::path parent = std::filesystem::path(inPath).parent_path();
	if (!parent.empty())
		std::filesystem::create_directories(parent, error);
	if (error)
		return VE_FOLDER_CANNOT_CREATE;
	fDestination = inPath;
	return VE_OK;
}

std::string VFileFolderStream::EntryName(size_t inIndex) const
{
	const std::string& logical = fLogicalPaths[inIndex];
	std::string relative = RelativeBelow(logical, fBaseFolder);
	for (auto root = fRootFolders.rbegin(); relative.empty() && root != fRootFolders.rend(); ++root)
		relative = RelativeBelow(logical, std::filesystem::path(*root).parent_path().string());
	if (relative.empty())
		relative = std::filesystem::path(logical).filename().string();
	return "./" + relative;
}

FolderArchiveProgressProc FolderArchiveProgress(VProgressIndicator* inProgress)
{
	return [inProgress](sLONG, uLONG8, uLONG8, bool& ioCancel) {
		if ((inProgress && inProgress->IsInterrupted()) || VTask::GetCurrent()->GetState() > TS_RUNNING)
			ioCancel = true;
		VTask::YieldNow();
	};
}

bool VFileFolderStream::Report(sLONG inPhase)
{
	bool cancel = false;
	if (fProgress)
		fProgress(inPhase, fWritten, fTotal, cancel);
	return !cancel;
}

VError VFileFolderStream::Proceed()
{
	fNames.clear();
	fTotal = 0;
	fWritten = 0;
	fArchivePath.clear();
	if (!Report(0))
		return VE_USER_ABORT;
	if (fDestination.empty())
		return VE_STREAM_CANNOT_FIND_SOURCE;
	if (fMethod != 1 && fMethod != 2)
		return VE_UNIMPLEMENTED;
	VFileStreamCutter cutter(fDestination, fPartSize);
	std::vector<uLONG> sizes;
	{
		VCompressStream header(&cutter, true, 2, fChecksums);
		if (VError err = header.OpenWriting(); err != VE_OK)
			return err;
		(void)header.PutLong(sLONG(kFolderArchiveMagic));
		(void)header.PutLong(kFolderArchiveVersion);
		(void)header.PutByte(1);
		(void)header.PutLong(fRedundancy);
		(void)header.PutLong(fInterlacing);
		(void)header.PutLong(sLONG(fRealPaths.size()));
		for (size_t i = 0; i < fRealPaths.size(); ++i) {
			struct stat info {};
			if (::stat(fRealPaths[i].c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
				(void)header.CloseWriting();
				return VE_FILE_NOT_FOUND;
			}
			// The sizes are 32-bit: a file of 2 GiB or more is refused.
			if (uLONG8(info.st_size) > kLargestEntry) {
				(void)header.CloseWriting();
				return VE_INVALID_PARAMETER;
			}
			fNames.push_back(EntryName(i));
			VString name;
			name.FromUTF8(fNames.back());
			(void)WriteStreamString(name, header);
			(void)header.PutLong(sLONG(kFolderArchiveEntryMarker));
			(void)header.PutLong(sLONG(kFolderArchiveEntryMarker));
			(void)header.PutLong(sLONG(info.st_size));
			(void)header.PutLong(0);
			sizes.push_back(uLONG(info.st_size));
			fTotal += uLONG8(info.st_size);
		}
		VError err = header.GetLastError();
		VError closed = header.CloseWriting();
		if (err != VE_OK || closed != VE_OK)
			return err != VE_OK ? err : closed;
	}
	VDataStack stack(&cutter, fInterlacing, fRedundancy, true, fMethod, fChecksums);
	VStream& data = *stack.fTop;
	if (VError err = data.OpenWriting(); err != VE_OK)
		return err;
	std::vector<char> buffer(kWriteChunk);
	VError result = VE_OK;
	for (size_t i = 0; i < fRealPaths.size() && result == VE_OK; ++i) {
		int fd = ::open(fRealPaths[i].c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0) {
			result = VE_FILE_NOT_FOUND;
			break;
		}
		(void)data.PutLong(sLONG(kFolderArchiveForkMarker));
		// Exactly the size the header gave, whatever the file became since.
		uLONG left = sizes[i];
		while (left > 0 && result == VE_OK) {
			ssize_t got = ReadSome(fd, buffer.data(), std::min<size_t>(left, buffer.size()));
			if (got <= 0) {
				result = VE_STREAM_CANNOT_READ;
				break;
			}
			result = data.PutData(buffer.data(), VSize(got));
			left -= uLONG(got);
			fWritten += uLONG8(got);
			if (result == VE_OK && !Report(1))
				result = VE_USER_ABORT;
		}
		::close(fd);
	}
	VError closed = data.CloseWriting();
	if (result == VE_OK)
		result = closed;
	fArchivePath = cutter.GetFirstPartPath();
	return result;
}

// --- Reading

VError VFileFolderUnStream::SetArchivePath(const std::string& inPath, bool inMustExist)
{
	if (inPath.empty() || (inMustExist && ::access(inPath.c_str(), F_OK) != 0))
		return VE_FILE_NOT_FOUND;
	fArchive = inPath;
	return VE_OK;
}

VError VFileFolderUnStream::SetDestinationFolder(const std::string& inPath)
{
	std::error_code error;
	std::filesystem::create_directories(inPath, error);
	if (error || !std::filesystem::is_directory(inPath))
		return VE_FOLDER_CANNOT_CREATE;
	fDestination = inPath;
	return VE_OK;
}

bool VFileFolderUnStream::Report(sLONG inPhase)
{
	bool cancel = false;
	if (fProgress)
		fProgress(inPhase, fExtracted, fTotal, cancel);
	return !cancel;
}

VError VFileFolderUnStream::Proceed(bool inStrict)
{
	VError err = ReadHeader();
	return err == VE_OK ? ExtractFiles(inStrict) : err;
}

VError VFileFolderUnStream::ReadHeader()
{
	fEntries.clear();
	fMarkedNames.clear();
	fTotal = 0;
	if (fArchive.empty())
		return VE_FILE_NOT_FOUND;
	fCutter = std::make_unique<VFileStreamCutter>(fArchive, 0);
	VCompressStream header(fCutter.get(), true, 2, true);
	if (VError err = header.OpenReading(); err != VE_OK)
		return err;
	uLONG magic = header.GetULong();
	if (header.GetLastError() != VE_OK || !IsMagic(magic, kFolderArchiveMagic)) {
		(void)header.CloseReading();
		return VE_UNEXPECTED_ARCHIVE_DATA;
	}
	header.SetNeedSwap(magic != kFolderArchiveMagic);
	sLONG version = header.GetLong();
	fCompressed = header.GetByte() != 0;
	fRedundancy = header.GetLong();
	fInterlacing = header.GetLong();
	sLONG count = header.GetLong();
	VError err = header.GetLastError();
	if (err == VE_OK && (version != kFolderArchiveVersion || count < 0 || fRedundancy < 0 || fRedundancy > kMaxLayerParameter || fInterlacing < 0 || fInterlacing > kMaxLayerParameter))
		err = VE_UNEXPECTED_ARCHIVE_DATA;
	for (sLONG i = 0; i < count && err == VE_OK; ++i) {
		VString text;
		if ((err = ReadStreamString(text, header)) != VE_OK)
			break;
		if (text.IsEmpty())
			continue;
		Entry entry;
		entry.fName = text.ToUTF8();
		size_t marker = entry.fName.find(":::");
		if (marker == std::string::npos)
			marker = entry.fName.find("::");
		if (marker != std::string::npos) {
			fMarkedNames.push_back(entry.fName);
			entry.fName.resize(marker);
		}
		// Only a plain path below the destination is ever written to.
		if (entry.fName.rfind("./", 0) == 0 && IsPlainRelativePath(entry.fName.substr(2)))
			entry.fRelative = entry.fName.substr(2);
		entry.fMarker1 = header.GetULong();
		entry.fMarker2 = header.GetULong();
		entry.fDataSize = header.GetULong();
		entry.fResourceSize = header.GetULong();
		err = header.GetLastError();
		fTotal += uLONG8(entry.fDataSize) + entry.fResourceSize;
		fEntries.push_back(std::move(entry));
	}
	VError closed = header.CloseReading();
	return err != VE_OK ? err : closed;
}

VError VFileFolderUnStream::CopyFork(VStream& ioStream, int inFD, uLONG inCount, std::vector<char>& ioBuffer)
{
	while (inCount > 0) {
		size_t chunk = std::min<size_t>(inCount, ioBuffer.size());
		if (VError err = ioStream.GetData(ioBuffer.data(), chunk); err != VE_OK)
			return err;
		if (inFD >= 0 && !WriteAllTo(inFD, ioBuffer.data(), chunk))
			return VE_STREAM_CANNOT_WRITE;
		inCount -= uLONG(chunk);
		fExtracted += chunk;
		if (!Report(1))
			return VE_USER_ABORT;
	}
	return VE_OK;
}

VError VFileFolderUnStream::ExtractFork(VStream& ioStream, int inRoot, const std::string& inRelative, uLONG inCount, bool inStrict, std::vector<char>& ioBuffer)
{
	int fd = -1;
	if (!inRelative.empty() && inRoot >= 0) {
		fd = OpenFileBeneath(inRoot, inRelative, O_WRONLY | O_CREAT | O_TRUNC, 0666, true);
		if (fd < 0) {
			++fSkipped;
			if (inStrict)
				return VE_STREAM_CANNOT_WRITE;
		}
	} else {
		++fSkipped;
	}
	VError err = CopyFork(ioStream, fd, inCount, ioBuffer);
	if (fd >= 0)
		::close(fd);
	return err;
}

VError VFileFolderUnStream::ExtractFiles(bool inStrict)
{
	fExtracted = 0;
	fSkipped = 0;
	if (!fCutter)
		return VE_STREAM_NO_SOURCE;
	VDataStack stack(fCutter.get(), fInterlacing, fRedundancy, fCompressed, 1, true);
	VStream& data = *stack.fTop;
	if (!Report(0))
		return VE_USER_ABORT;
	if (VError err = data.OpenReading(); err != VE_OK)
		return err;
	int root = fDestination.empty() ? -1 : ::open(fDestination.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	std::vector<char> buffer(kReadChunk);
	VError result = VE_OK;
	for (const Entry& entry : fEntries) {
		if (!IsMagic(data.GetULong(), kFolderArchiveForkMarker)) {
			result = data.GetLastError() != VE_OK ? data.GetLastError() : VE_UNEXPECTED_ARCHIVE_DATA;
			break;
		}
		if ((result = ExtractFork(data, root, entry.fRelative, entry.fDataSize, inStrict, buffer)) != VE_OK)
			break;
		if (entry.fResourceSize == 0)
			continue;
		if (!IsMagic(data.GetULong(), kFolderArchiveForkMarker)) {
			result = VE_UNEXPECTED_ARCHIVE_DATA;
			break;
		}
		std::string fork = fWriteResourceForks && !entry.fRelative.empty() ? entry.fRelative + ".rsr" : std::string();
		if ((result = ExtractFork(data, root, fork, entry.fResourceSize, inStrict, buffer)) != VE_OK)
			break;
	}
	if (root >= 0)
		::close(root);
	(void)data.CloseReading();
	(void)Report(2);
	return result;
}
