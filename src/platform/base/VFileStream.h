#pragma once

// A stream over a file, read and written through a buffer. The stream opens the file when it
// opens for reading or writing, and closes it when it closes.

#include "platform/base/VFileDesc.h"
#include "platform/base/VStream.h"

#include <memory>
#include <vector>

namespace ulmo {

class VFileStream : public VStream {
public:
	// Writing opens the file with the options (FO_CreateIfNotFound, FO_Overwrite...).
	explicit VFileStream(const VFile* inFile, FileOpenOptions inOptions = FO_Default);
	~VFileStream() override;

	const VFile* GetVFile() const { return fFile.Get(); }
	// The buffer's size (64 KiB by default); takes effect at the next opening.
	void SetBufferSize(VSize inSize) { fBufferSize = inSize ? inSize : 1; }

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoCloseReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	[[nodiscard]] VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	sLONG8 DoGetSize() override;
	[[nodiscard]] VError DoSetSize(sLONG8 inSize) override;
	[[nodiscard]] VError DoFlush() override { return FlushBuffer(); }

private:
	[[nodiscard]] VError Open(FileAccess inAccess, FileOpenOptions inOptions);
	[[nodiscard]] VError FlushBuffer();

	VRefPtr<VFile> fFile;
	FileOpenOptions fOptions;
	std::unique_ptr<VFileDesc> fDesc;
	std::vector<uBYTE> fBuffer;
	VSize fBufferSize = 65536;
	sLONG8 fBufferPos = 0; // file position of fBuffer[0]
	VSize fBufferLength = 0; // bytes of the buffer in use
	bool fBufferDirty = false; // written bytes not yet in the file
};

} // namespace ulmo
