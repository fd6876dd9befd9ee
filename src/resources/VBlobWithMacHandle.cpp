/*
 * Keeps a blob's bytes in one memory handle that the object owns and disposes of when destroyed.
 * Writes past the end grow the handle through SetSize, and fHandle is dereferenced again at each
 * copy because resizing can move the block.
 */
#include "resources/VBlobWithMacHandle.h"

#include "platform/base/VErrorCodes.h"

#include <cstring>
#include <limits>

namespace ulmo {

namespace {

// Handles count their bytes in 32 bits.
bool FitsHandle(VSize inSize)
{
	return inSize <= VSize(std::numeric_limits<int32_t>::max());
}

} // namespace

VBlobWithMacHandle::VBlobWithMacHandle(const VBlobWithMacHandle& inOther)
{
	// A failed duplicate resets the member to null, so the destructor has nothing to dispose of.
	if (inOther.fHandle && DuplicateMemHandle(inOther.fHandle, &fHandle) != 0)
		fHandle = nullptr;
	fIsNull = inOther.fIsNull;
}

VBlobWithMacHandle::VBlobWithMacHandle(const void* inData, VSize inCount)
{
	// The test comes before the cast, as a larger count would not fit int32_t.
	if (!FitsHandle(inCount))
		return;
	fHandle = NewMemHandle(int32_t(inCount));
	if (fHandle && inCount)
		std::memcpy(*fHandle, inData, inCount);
}

VBlobWithMacHandle::VBlobWithMacHandle(MemHandle inHandle)
	: fHandle(inHandle)
{}

VBlobWithMacHandle::~VBlobWithMacHandle()
{
	if (fHandle)
		(void)DisposeMemHandle(fHandle);
}

VSize VBlobWithMacHandle::GetSize() const
{
	return VSize(GetMemHandleSize(fHandle));
}

VError VBlobWithMacHandle::SetSize(VSize inNewSize)
{
	if (!FitsHandle(inNewSize))
		return VE_MEMORY_FULL;
	if (fHandle) {
		if (SetMemHandleSizeFilled(fHandle, int32_t(inNewSize), 0) != 0)
			return VE_MEMORY_FULL;
	} else if (inNewSize != 0) {
		MemHandle handle = NewMemHandleFilled(int32_t(inNewSize), 0);
		if (!handle)
			return VE_MEMORY_FULL;
		fHandle = handle;
	}
	fIsNull = false;
	return VE_OK;
}

VError VBlobWithMacHandle::GetData(void* outBuffer, VSize inCount, VSize inOffset, VSize* outRead) const
{
	const VSize size = GetSize();
	// Comparing the offset first keeps the subtraction from going below zero. With 10 bytes,
	// offset 8 and count 5, 2 bytes are copied and the result is VE_STREAM_EOF.
	const VSize count = inOffset < size ? std::min(inCount, size - inOffset) : 0;
	if (count)
		std::memcpy(outBuffer, *fHandle + inOffset, count);
	if (outRead)
		*outRead = count;
	return count < inCount ? VE_STREAM_EOF : VE_OK;
}

VError VBlobWithMacHandle::PutData(const void* inBuffer, VSize inCount, VSize inOffset)
{
	// Written as a subtraction because the sum inOffset + inCount could itself overflow.
	if (inCount > std::numeric_limits<VSize>::max() - inOffset)
		return VE_INVALID_PARAMETER;
	const VSize end = inOffset + inCount;
	// A write ending inside the present size never shrinks the blob.
	if (end > GetSize()) {
		VError error = SetSize(end);
		if (error != VE_OK)
			return error;
	}
	if (inCount)
		std::memcpy(*fHandle + inOffset, inBuffer, inCount);
	// Bytes written make a value, with a handle from before or a new one.
	fIsNull = false;
	return VE_OK;
}

} // namespace ulmo
