#pragma once

// An open file (made by VFile::Open): reads and writes at positions, size, flush. The file
// is closed when the object is deleted.

#include "platform/base/VFile.h"

namespace ulmo {

class VFileDesc {
public:
	~VFileDesc();
	VFileDesc(const VFileDesc&) = delete;
	VFileDesc& operator=(const VFileDesc&) = delete;

	VFile* GetParentVFile() const { return fFile.Get(); }
	int GetSystemRef() const { return fFD; }
	FileAccess GetMode() const { return fAccess; }

	sLONG8 GetSize() const;
	[[nodiscard]] VError SetSize(sLONG8 inSize);
	sLONG8 GetPos() const { return fPos; }
	[[nodiscard]] VError SetPos(sLONG8 inOffset, FilePosMode inMode = FPOS_BEGIN);

	// Reads inCount bytes at an offset from a position (by default: where the file is);
	// outRead receives what was read. Fewer bytes than asked answers VE_STREAM_EOF, which is
	// not pushed as an error. The position moves past what was read.
	[[nodiscard]] VError GetData(void* outBuffer, VSize inCount, sLONG8 inOffset = 0, FilePosMode inMode = FPOS_CURRENT, VSize* outRead = nullptr);
	[[nodiscard]] VError PutData(const void* inBuffer, VSize inCount, sLONG8 inOffset = 0, FilePosMode inMode = FPOS_CURRENT, VSize* outWritten = nullptr);
	// The same at an absolute position, -1 standing for the current one.
	[[nodiscard]] VError GetDataAtPos(void* outBuffer, VSize inCount, sLONG8 inPos = -1, VSize* outRead = nullptr);
	[[nodiscard]] VError PutDataAtPos(const void* inBuffer, VSize inCount, sLONG8 inPos = -1, VSize* outWritten = nullptr);

	[[nodiscard]] VError Flush();

private:
	friend class VFile;
	VFileDesc(const VFile* inFile, int inFD, FileAccess inAccess);
	bool ResolvePos(sLONG8 inOffset, FilePosMode inMode, sLONG8& outPos) const;

	VRefPtr<VFile> fFile;
	int fFD;
	FileAccess fAccess;
	sLONG8 fPos = 0;
};

} // namespace ulmo
