/*
 * Reads from a descriptor at a chosen position: small requests are copied from a page-aligned
 * window that is refilled on a miss, larger ones go straight into the caller's memory. pread
 * leaves the descriptor's own offset alone.
 */
#include "database/legacy/AFastRead.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

// The size is rounded up to whole pages, at least one: kPage + 1 bytes give two pages.
AFastRead::AFastRead(int inDescriptor, size_t inBufferSize)
	: fBuffer(std::max<size_t>(1, (inBufferSize + kPage - 1) / kPage) * kPage)
	, fDescriptor(inDescriptor)
{
	struct stat info {};
	if (::fstat(inDescriptor, &info) == 0)
		fFileSize = int64_t(info.st_size);
}

void AFastRead::SetPosition(int64_t inPosition)
{
	bool known = fPosition >= 0;
	fPosition = inPosition;
	if (!known)
		fLastError = (inPosition < 0 || inPosition > fFileSize) ? VE_STREAM_CANNOT_READ : VE_OK;
}

size_t AFastRead::Read(void* outBytes, size_t inLength)
{
	fLastError = VE_OK;
	if (fPosition < 0 || fPosition > fFileSize) {
		fLastError = VE_STREAM_CANNOT_READ;
		return 0;
	}
	// One page is held back because the window starts at a page boundary, up to kPage - 1 bytes
	// before the position. A three-page buffer thus takes requests of up to two pages.
	if (inLength <= fBuffer.size() - kPage) {
		int64_t validEnd = fBufferStart + int64_t(fValid);
		if (fPosition < fBufferStart || fPosition >= validEnd || fPosition + int64_t(inLength) > validEnd) {
			fBufferStart = fPosition - fPosition % int64_t(kPage);
			size_t want = size_t(std::min<int64_t>(int64_t(fBuffer.size()), fFileSize - fBufferStart));
			ssize_t got = ::pread(fDescriptor, fBuffer.data(), want, off_t(fBufferStart));
			fValid = got > 0 ? size_t(got) : 0;
		}
		size_t offset = size_t(fPosition - fBufferStart);
		size_t length = inLength;
		// Near the end of the file the bytes that exist are still delivered, together with the
		// error.
		if (offset + length > fValid) {
			length = fValid > offset ? fValid - offset : 0;
			fLastError = VE_STREAM_CANNOT_READ;
		}
		std::memcpy(outBytes, fBuffer.data() + offset, length);
		fPosition += int64_t(length);
		return length;
	}
	size_t length = size_t(std::min<int64_t>(int64_t(inLength), fFileSize - fPosition));
	ssize_t got = ::pread(fDescriptor, outBytes, length, off_t(fPosition));
	size_t delivered = got > 0 ? size_t(got) : 0;
	if (delivered < inLength)
		fLastError = VE_STREAM_CANNOT_READ;
	return delivered;
}
