#pragma once

// A buffered reader over one segment file of a legacy data file: reads of small records go
// through a buffer refilled on 4,096-byte boundaries; longer ones go to the file directly.

#include "platform/base/VTypes.h"

#include <vector>

class AFastRead {
public:
	// The descriptor is not owned; the buffer is the size rounded up to whole pages.
	AFastRead(int inDescriptor, size_t inBufferSize);

	void SetPosition(int64_t inPosition);
	// The bytes delivered; a read past the end is cut there with VE_STREAM_CANNOT_READ.
	size_t Read(void* outBytes, size_t inLength);
	ulmo::VError GetLastError() const { return fLastError; }
	int64_t GetFileSize() const { return fFileSize; }

private:
	static constexpr size_t kPage = 4096;
	std::vector<uint8_t> fBuffer;
	size_t fValid = 0;
	int64_t fBufferStart = 0;
	int64_t fPosition = -1;
	int64_t fFileSize = 0;
	int fDescriptor = -1;
	ulmo::VError fLastError = ulmo::VE_OK;
};
