#pragma once

// The folder archive: a set of files packed into one compressed archive of part files and
// unpacked again below a destination folder. The part files carry a 12-byte header ('VFSC',
// the archive's id, the part's number); the archive is a header block (entry names and fork
// sizes, through a compression stream of its own) then the data block (each entry's forks,
// through optional interlacing and redundancy layers and a compression stream). Integers are
// written in this machine's order; the magic numbers are read in either.

#include "platform/base/VStream.h"
#include "platform/base/VString.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VProgressIndicator;
}

// Progress: phase 0 at the start, 1 after each chunk, 2 at the end of extraction; setting
// the flag cancels with VE_USER_ABORT.
using FolderArchiveProgressProc = std::function<void(ulmo::sLONG inPhase, ulmo::uLONG8 inDone, ulmo::uLONG8 inTotal, bool& ioCancel)>;

// What the system hands to archive writers and readers: the flag is set once the indicator
// (none allowed) was interrupted by its user or the current task is being stopped; the task
// then yields to the others.
FolderArchiveProgressProc FolderArchiveProgress(ulmo::VProgressIndicator* inProgress);

constexpr ulmo::uLONG kFolderArchivePartMagic = 0x56465343;   // 'VFSC'
constexpr ulmo::uLONG kFolderArchiveMagic = 0x56464653;       // 'VFFS'
constexpr ulmo::uLONG kFolderArchiveEntryMarker = 0x46545354; // 'FTST'
constexpr ulmo::uLONG kFolderArchiveForkMarker = 0x46696C65;  // 'File'
constexpr ulmo::sLONG kFolderArchiveVersion = 2;
constexpr ulmo::uLONG kDefaultArchivePartSize = 0x80000000u;
constexpr ulmo::sLONG kFolderArchivePartHeaderSize = 12;
// The longest entry name read, in UTF-16 units.
constexpr ulmo::sLONG kMaxArchiveNameLength = 32768;

// The name form of the archive's header: the length in UTF-16 units and, when not empty, the
// value 2, the units and a zero unit.
ulmo::VError WriteStreamString(const ulmo::VString& inText, ulmo::VStream& ioStream);
// Its reader: a length past kMaxArchiveNameLength or a missing 2 is bad data.
ulmo::VError ReadStreamString(ulmo::VString& outText, ulmo::VStream& ioStream);

// The files of a folder tree, each as its real path and its logical path (the tree's own
// folder path then the names below it), files before sub-folders; a folder met twice (a
// loop through a link) is walked once. False when the folder cannot be listed.
bool ListFolderTree(const std::string& inFolder, std::vector<std::string>& outRealPaths, std::vector<std::string>& outLogicalPaths);

// The byte stream of the part files: each part at most the part size, header included.
class VFileStreamCutter : public ulmo::VStream {
public:
	VFileStreamCutter(const std::string& inArchivePath, ulmo::uLONG inPartSize);
	~VFileStreamCutter() override;

	// The name of the current part: "<base>.part<NNN>.<ext>" in the archive's folder, or,
	// for part 1 without inFirstPart, the archive file's own path.
	std::string MakePartFileName(bool inFirstPart) const;
	// The first part's path once the archive was cut into parts; empty otherwise.
	const std::string& GetFirstPartPath() const { return fFirstPartPath; }
	ulmo::sLONG GetPartNumber() const { return fPartNumber; }

protected:
	[[nodiscard]] ulmo::VError DoOpenReading() override;
	[[nodiscard]] ulmo::VError DoOpenWriting() override;
	[[nodiscard]] ulmo::VError DoCloseReading() override;
	[[nodiscard]] ulmo::VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] ulmo::VError DoPutData(const void* inBuffer, ulmo::VSize inCount, ulmo::sLONG8 inPos) override;
	[[nodiscard]] ulmo::VError DoGetData(void* outBuffer, ulmo::VSize* ioCount, ulmo::sLONG8 inPos) override;
	ulmo::sLONG8 DoGetSize() override { return 0; }
	[[nodiscard]] ulmo::VError DoSetSize(ulmo::sLONG8) override { return ulmo::VE_UNIMPLEMENTED; }
	[[nodiscard]] ulmo::VError DoSetPos(ulmo::sLONG8) override { return ulmo::VE_OK; }

private:
	enum class EClose { kNone, kRead, kWritten };
	[[nodiscard]] ulmo::VError OpenPart(const std::string& inPath, bool inWriting, bool inAppend);
	void ClosePart();
	[[nodiscard]] ulmo::VError CheckPartHeader();

	std::string fFolder;
	std::string fBaseName;
	std::string fExtension;
	std::string fArchivePath;
	std::string fFirstPartPath;
	std::string fPartPath;
	int fFD = -1;
	ulmo::sLONG fPartNumber = 1;
	ulmo::uLONG fArchiveID;
	ulmo::uLONG fPartSize;
	ulmo::uLONG fBytesInPart = 0;
	EClose fLastClose = EClose::kNone;
	std::string fLastClosePath;
	ulmo::sLONG fState = 0;
};

class VFileFolderStream {
public:
	// VE_FILE_NOT_FOUND when the file is not there.
	ulmo::VError AddFile(const std::string& inPath);
	// Every file of the tree but ".DS_Store" ones.
	ulmo::VError AddFolder(const std::string& inPath);
	// The folder the entries' names are made relative to (empty: none).
	void SetBaseFolder(const std::string& inPath) { fBaseFolder = inPath; }
	// Its folder is made when missing.
	ulmo::VError SetDestinationFile(const std::string& inPath);
	void SetCompression(ulmo::sLONG inMethod, bool inChecksums)
	{
		fMethod = inMethod;
		fChecksums = inChecksums;
	}
	void SetRedundancy(ulmo::sLONG inBlocks) { fRedundancy = inBlocks; }
	void SetInterlacing(ulmo::sLONG inRatio) { fInterlacing = inRatio; }
	// 0: kDefaultArchivePartSize.
	void SetPartSize(ulmo::uLONG inBytes) { fPartSize = inBytes; }
	void SetProgressCallback(FolderArchiveProgressProc inProc) { fProgress = std::move(inProc); }

	ulmo::VError Proceed();
	// The first part's path when the archive was cut; empty otherwise.
	const std::string& GetArchivePath() const { return fArchivePath; }
	// The entry names as the header holds them.
	const std::vector<std::string>& GetEntryNames() const { return fNames; }

private:
	std::string EntryName(size_t inIndex) const;
	bool Report(ulmo::sLONG inPhase);

	ulmo::sLONG fMethod = 2;
	bool fChecksums = true;
	ulmo::sLONG fRedundancy = 0;
	ulmo::sLONG fInterlacing = 0;
	ulmo::uLONG fPartSize = 0;
	std::string fDestination;
	std::string fBaseFolder;
	std::vector<std::string> fRealPaths;
	std::vector<std::string> fLogicalPaths;
	std::vector<std::string> fRootFolders;
	std::vector<std::string> fNames;
	ulmo::uLONG8 fTotal = 0;
	ulmo::uLONG8 fWritten = 0;
	FolderArchiveProgressProc fProgress;
	std::string fArchivePath;
};

class VFileFolderUnStream {
public:
	// VE_FILE_NOT_FOUND when inMustExist and the file is missing.
	ulmo::VError SetArchivePath(const std::string& inPath, bool inMustExist);
	// Made when missing.
	ulmo::VError SetDestinationFolder(const std::string& inPath);
	void SetProgressCallback(FolderArchiveProgressProc inProc) { fProgress = std::move(inProc); }
	void SetWriteResourceForks(bool inWrite) { fWriteResourceForks = inWrite; }

	// Reads the header, then extracts every entry below the destination. An entry whose name
	// is not a plain relative path below it ("..", absolute, empty steps) is read past and
	// written nowhere, as is one whose way goes through a link; strict, the first entry that
	// cannot be written fails the extraction, lenient it is read past.
	ulmo::VError Proceed(bool inStrict);
	ulmo::VError ReadHeader();
	ulmo::VError ExtractFiles(bool inStrict);

	struct Entry {
		std::string fName;       // as the header holds it, the marker cut off
		std::string fRelative;   // below the destination; empty: written nowhere
		ulmo::uLONG fDataSize = 0;
		ulmo::uLONG fResourceSize = 0;
		ulmo::uLONG fMarker1 = 0;
		ulmo::uLONG fMarker2 = 0;
	};
	const std::vector<Entry>& GetEntries() const { return fEntries; }
	const std::vector<std::string>& GetMarkedNames() const { return fMarkedNames; }
	ulmo::sLONG GetSkippedCount() const { return fSkipped; }

private:
	bool Report(ulmo::sLONG inPhase);
	[[nodiscard]] ulmo::VError CopyFork(ulmo::VStream& ioStream, int inFD, ulmo::uLONG inCount, std::vector<char>& ioBuffer);
	[[nodiscard]] ulmo::VError ExtractFork(ulmo::VStream& ioStream, int inRoot, const std::string& inRelative, ulmo::uLONG inCount, bool inStrict, std::vector<char>& ioBuffer);

	std::string fArchive;
	std::string fDestination;
	std::vector<Entry> fEntries;
	std::vector<std::string> fMarkedNames;
	bool fCompressed = true;
	ulmo::sLONG fRedundancy = 0;
	ulmo::sLONG fInterlacing = 0;
	ulmo::uLONG8 fTotal = 0;
	ulmo::uLONG8 fExtracted = 0;
	ulmo::sLONG fSkipped = 0;
	FolderArchiveProgressProc fProgress;
	bool fWriteResourceForks = true;
	std::unique_ptr<VFileStreamCutter> fCutter;
};
