#pragma once

// Reads an archive from a stream: its catalogue into entries, then each entry's bytes into a
// file below a destination folder. Names are not trusted: an entry is written only when its
// name is "./" and a relative path that stays below the destination, and no folder on the way
// is followed through a symbolic link.

#include "backup/archive/VArchiveCatalog.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VStream.h"

#include <vector>

namespace ulmo {

class VFolder;

class VArchiveUnStream {
public:
	VArchiveUnStream() = default;
	VArchiveUnStream(const VArchiveUnStream&) = delete;
	VArchiveUnStream& operator=(const VArchiveUnStream&) = delete;
	virtual ~VArchiveUnStream() = default;

	virtual void SetArchiveFile(VFile* inFile) { fArchiveFile = VRefPtr<VFile>(inFile); }
	VFile* GetArchiveFile() const { return fArchiveFile.Get(); }
	// Before ReadCatalog, which builds each entry's destination file.
	virtual void SetDestinationPath(const VFilePath& inFolder) { fDestination = inFolder; }
	virtual void SetDestinationFolder(const VFolder& inFolder);
	virtual void SetSourceStream(VStream* inStream) { fSource = inStream; }
	virtual void SetProgressCallback(ArchiveProgressCallback inCallback) { fProgress = inCallback; }

	// Opens the source, reads the catalogue, extracts, closes the source.
	[[nodiscard]] virtual VError Proceed();
	// The header and the catalogue, the source already open. A source that is no archive
	// gives no entries and success.
	[[nodiscard]] virtual VError ReadCatalog();
	// The data records, each entry whose extract flag is set written to its file.
	[[nodiscard]] virtual VError ExtractFiles();
	virtual const std::vector<VRefPtr<VArchiveCatalog>>& GetCatalogEntries() const { return fEntries; }
	uLONG8 GetTotalSize() const { return fTotal; }

	// Whether a stored name may be written below a destination: "./" then non-empty steps
	// separated by "/", none of them "." or "..", without NUL.
	static bool IsSafeEntryName(const std::string& inName);

protected:
	// Copies inLength bytes from the source to the open file (-1: read and dropped).
	[[nodiscard]] virtual VError ExtractFileData(VArchiveCatalog& inEntry, int inFD, sLONG8 inLength, uBYTE* inBuffer, VSize inBufferSize, uLONG8& ioDone);
	VStream* GetSourceStream() const { return fSource; }
	[[nodiscard]] VError ReadEntryText(VString& outText);

private:
	[[nodiscard]] VError ExtractEntry(VArchiveCatalog& inEntry, uBYTE* inBuffer, uLONG8& ioDone);
	bool Report(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal);

	VRefPtr<VFile> fArchiveFile;
	VFilePath fDestination;
	VStream* fSource = nullptr;
	ArchiveProgressCallback fProgress = nullptr;
	bool fCancelled = false;
	std::vector<VRefPtr<VArchiveCatalog>> fEntries;
	uLONG8 fTotal = 0;
};

} // namespace ulmo
