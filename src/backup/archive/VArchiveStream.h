#pragma once

// Writes an archive to a stream: a header, one catalogue record per file (its name relative to
// the base path it was added with, its attribute text and size), then each file's bytes.
// Folders added are walked when the archive is written.

#include "backup/archive/VArchiveCatalog.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VStream.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ulmo {

class VFolder;

class VArchiveStream {
public:
	VArchiveStream() = default;
	VArchiveStream(const VArchiveStream&) = delete;
	VArchiveStream& operator=(const VArchiveStream&) = delete;
	virtual ~VArchiveStream() = default;

	void SetArchiveFile(VFile* inFile) { fArchiveFile = VRefPtr<VFile>(inFile); }
	VFile* GetArchiveFile() const { return fArchiveFile.Get(); }
	void SetBasePath(const VFilePath& inFolder) { fBasePath = inFolder; }
	void SetProgressCallback(ArchiveProgressCallback inCallback) { fProgress = inCallback; }
	void SetOutputStream(VStream* inStream) { fOutput = inStream; }

	[[nodiscard]] VError AddFile(const VFilePath& inPath);
	[[nodiscard]] VError AddFile(VFile* inFile, const VString& inAttributes);
	// With the flag, the entry is named after the file's parent folder and its own name.
	[[nodiscard]] VError AddFile(VFile* inFile, bool inPreserveParent);
	// Its bytes are read through the descriptor (not owned); nothing when its file is recorded.
	[[nodiscard]] VError AddOpenFile(VFileDesc* inDesc, const VString& inAttributes);
	[[nodiscard]] VError AddFolder(const VFilePath& inPath);
	[[nodiscard]] VError AddFolder(const VFolder& inFolder);
	// The base path becomes the folder's parent when none is set yet.
	[[nodiscard]] VError AddFolder(const VFolder& inFolder, const VString& inAttributes);
	bool IsFileAdded(const VFile* inFile) const;
	void AddSymLink(const VString& inKey, const VString& inTarget);

	// Writes the whole archive and closes the output stream.
	[[nodiscard]] virtual VError Proceed();

	static constexpr const char* kPreserveParent = "preserve_parent";

protected:
	// One catalogue record; adds the file's size to ioTotal.
	[[nodiscard]] virtual VError WriteCatalogEntry(const VFile& inFile, const VFilePath& inBase, const VString& inAttributes, sLONG8& ioTotal);
	// The data length then the descriptor's bytes from offset 0.
	[[nodiscard]] virtual VError WriteFileData(VFileDesc& inDesc, uBYTE* inBuffer, VSize inBufferSize, uLONG8& ioDone, uLONG8 inTotal);

private:
	struct Item {
		VRefPtr<VFile> fFile;
		VFileDesc* fDesc = nullptr;
		VFilePath fFolder;
		VString fAttributes;
		VFilePath fBase;
	};

	[[nodiscard]] VError RecordFile(VFile* inFile, const VString& inAttributes, const VFilePath& inBase);
	// Records the file's path and appends the item to the list.
	void Append(std::vector<Item>& ioList, VFile* inFile, VFileDesc* inDesc, const VString& inAttributes, const VFilePath& inBase);
	[[nodiscard]] VError WalkFolder(const Item& inFolder);
	[[nodiscard]] VError WriteData(VFileDesc* inDesc, uBYTE* inBuffer, uLONG8& ioDone, uLONG8 inTotal);
	bool Report(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal);

	VRefPtr<VFile> fArchiveFile;
	VFilePath fBasePath;
	std::vector<Item> fFiles;
	std::vector<Item> fOpenFiles;
	std::vector<Item> fFolders;
	std::set<std::string> fRecorded;
	VStream* fOutput = nullptr;
	ArchiveProgressCallback fProgress = nullptr;
	bool fCancelled = false;
	std::map<std::string, VString> fLinks;
};

} // namespace ulmo
