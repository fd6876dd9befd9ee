/*
 * Backs a VStream with a memory handle that is read in place or grown as bytes are written. fSize
 * counts the stream's bytes and fCapacity the bytes allocated, and fSize stays at or below
 * fCapacity. While writing, both puts and position changes go through Reserve, which grows the
 * handle ahead of need; a flushing close trims the spare bytes. The destructor disposes of the
 * handle unless DetachHandle has taken it out first.
 */
#include "resources/VMacHandleStream.h"

#include "platform/base/VErrorCodes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ulmo {

VMacHandleStream::~VMacHandleStream()
{
	if (fHandle)
		(void)DisposeMemHandle(fHandle);
}

MemHandle VMacHandleStream::DetachHandle()
{
	MemHandle handle = fHandle;
	fHandle = nullptr;
	fSize = fCapacity = 0;
	return handle;
}

VError VMacHandleStream::DoOpenReading()
{
	if (!fHandle)
		return VE_STREAM_CANNOT_FIND_SOURCE;
	fSize = fCapacity = GetMemHandleSize(fHandle);
	return VE_OK;
}

VError VMacHandleStream::DoOpenWriting()
{
	if (fHandle) {
		fSize = fCapacity = GetMemHandleSize(fHandle);
		return VE_OK;
	}
	// Zeros, as growing gives: a position set past the bytes written reads back as zeros.
	fHandle = NewMemHandleFilled(int32_t(kInitialCapacity), 0);
	if (!fHandle)
		return VE_STREAM_CANNOT_FIND_SOURCE;
	fCapacity = kInitialCapacity;
	fSize = 0;
	return VE_OK;
}

VError VMacHandleStream::DoCloseWriting(bool inFlush)
{
	if (inFlush && fHandle && fCapacity != fSize) {
		if (SetMemHandleSize(fHandle, int32_t(fSize)) != 0)
			return VE_MEMORY_FULL;
		fCapacity = fSize;
	}
	return VE_OK;
}

VError VMacHandleStream::Reserve(sLONG8 inEnd)
{
	if (inEnd <= fCapacity)
		return VE_OK;
	// Half as much again is added so that a run of small writes does not resize each time: an end
	// of 300 gives (300 + 150 + 15) / 16 * 16 = 464.
	const sLONG8 capacity = (inEnd + inEnd / 2 + 15) / 16 * 16;
	// Handles count their bytes in 32 bits.
	if (capacity > std::numeric_limits<int32_t>::max() || SetMemHandleSizeFilled(fHandle, int32_t(capacity), 0) != 0)
		return VE_MEMORY_FULL;
	fCapacity = capacity;
	return VE_OK;
}

VError VMacHandleStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos)
{
	if (!fHandle || inPos >= fSize) {
		*ioCount = 0;
		return VE_OK;
	}
	const VSize left = VSize(fSize - inPos);
	const bool partial = *ioCount > left;
	// With 40 bytes left, a request for 100 copies 40 and returns VE_STREAM_EOF, while a request
	// for exactly 40 returns VE_OK.
	if (partial)
		*ioCount = left;
	std::memcpy(outBuffer, *fHandle + inPos, *ioCount);
	return partial ? VE_STREAM_EOF : VE_OK;
}

VError VMacHandleStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos)
{
	if (!fHandle)
		return VE_STREAM_CANNOT_FIND_SOURCE;
	// Tested before the cast below: a huge unsigned count would turn negative there and slip past
	// Reserve.
	if (inCount > VSize(std::numeric_limits<int32_t>::max()))
		return VE_MEMORY_FULL;
	const sLONG8 end = inPos + sLONG8(inCount);
	if (VError error = Reserve(end); error != VE_OK)
		return error;
	// The handle is dereferenced only after Reserve, since resizing may move its block.
	std::memcpy(*fHandle + inPos, inBuffer, inCount);
	fSize = std::max(fSize, end);
	return VE_OK;
}

VError VMacHandleStream::DoSetSize(sLONG8 inSize)
{
	if (!fHandle)
		return VE_STREAM_CANNOT_FIND_SOURCE;
	if (inSize > std::numeric_limits<int32_t>::max() || SetMemHandleSize(fHandle, int32_t(inSize)) != 0)
		return VE_MEMORY_FULL;
	fSize = fCapacity = inSize;
	return VE_OK;
}

VError VMacHandleStream::DoSetPos(sLONG8 inPos)
{
	if (!IsWriting())
		return VE_OK;
	if (VError error = Reserve(inPos); error != VE_OK)
		return error;
	fSize = std::max(fSize, inPos);
	return VE_OK;
}

} // namespace ulmo
