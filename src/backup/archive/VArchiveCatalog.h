#pragma once

// One entry of an archive's catalogue: its stored name ("./" and a relative path), attribute
// text, sizes, the file it is extracted to and, when the attributes describe a link, its kind
// and target.

#include "platform/base/VFile.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {

// Called with (phase, bytes done, bytes in all, cancel flag); setting the flag stops the run.
using ArchiveProgressCallback = void (*)(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal, bool* ioCancel);

enum EArchiveLinkKind : sLONG {
	eArchiveLinkNone = 0,
	eArchiveLinkAlias = 1,
	eArchiveLinkSymLink = 2,
	eArchiveLinkShortcut = 3
};

class VArchiveCatalog : public IRefCountable {
public:
	VArchiveCatalog(VFile* inFile, sLONG8 inDataSize, sLONG8 inSecondSize, const VString& inName, const VString& inAttributes, sLONG inReserved1, sLONG inReserved2);

	// The destination file; null when the name does not lead below the destination.
	VFile* GetFile() const { return fFile.Get(); }
	sLONG8 GetDataSize() const { return fDataSize; }
	sLONG8 GetTotalSize() const { return fDataSize + fSecondSize; }
	const VString& GetName() const { return fName; }
	const VString& GetAttributes() const { return fAttributes; }
	bool GetExtract() const { return fExtract; }
	void SetExtract(bool inExtract) { fExtract = inExtract; }
	sLONG GetReserved1() const { return fReserved1; }
	sLONG GetReserved2() const { return fReserved2; }
	EArchiveLinkKind GetLinkKind() const { return fLinkKind; }
	bool GetAliasTarget(VFilePath& outTarget) const;
	bool GetSymLinkTarget(VString& outTarget) const;
	bool GetShortcutTarget(VFilePath& outTarget) const;

	// Reads the link kind and target from a JSON object attribute text.
	void ParseAttributes();

private:
	VRefPtr<VFile> fFile;
	sLONG8 fSecondSize;
	sLONG8 fDataSize;
	VString fName;
	VString fAttributes;
	bool fExtract = true;
	sLONG fReserved1;
	sLONG fReserved2;
	EArchiveLinkKind fLinkKind = eArchiveLinkNone;
	VString fLinkTarget;
};

} // namespace ulmo
