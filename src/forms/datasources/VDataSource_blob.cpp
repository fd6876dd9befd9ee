/*
 * Edits the bytes of a BLOB cell that the object refers to but does not own. Range operations
 * check their offsets first, then go through SetSize, which keeps the handle and the size stored
 * in the cell in step. An empty BLOB is represented by a null handle and size 0, so bytes are
 * touched only once the BLOB is known to be non-empty. Successful changes set fChanged.
 */
#include "forms/datasources/VDataSource_blob.h"

#include <cstring>

bool AddBlobSizes(int32_t inA, int32_t inB, int32_t& outSum)
{
	// Two int32_t values cannot overflow a 64-bit sum. 2,147,483,647 plus 1 gives 2,147,483,648,
	// which is refused with outSum untouched.
	int64_t sum = int64_t(inA) + int64_t(inB);
	if (sum < 0 || sum > kMaxBlobSize)
		return false;
	outSum = int32_t(sum);
	return true;
}

int32_t VDataSource_blob::GetValue(LanguageValue& outCell)
{
	// The old kind is overwritten without clearing, so outCell must not own anything when it is
	// passed in.
	outCell.fKind = lkUndefined;
	return AssignLanguageValue(fCell, outCell) ? kDsOK : kDsNoMemory;
}

int32_t VDataSource_blob::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	bool handOver = (inMode & kHandOver) != 0;
	if (ioCell.fKind != lkBlob) {
		// A handed-over cell is consumed even when it is refused, so the caller has nothing left
		// to free. Setting the kind to undefined keeps the freed contents from being used again.
		if (handOver) {
			ClearLanguageValue(ioCell);
			ioCell.fKind = lkUndefined;
		}
		return kDsWrongKind;
	}
	LanguageValue taken;
	if (handOver) {
		CopyLanguageValue(ioCell, taken);
		ioCell.fKind = lkUndefined;
	} else if (!AssignLanguageValue(ioCell, taken)) {
		return kDsNoMemory;
	}
	taken.fMode = 0;
	MemHandle handle = GetCellHandle(taken, kBlobHandleOffset);
	// SetHandle either stores the handle or disposes of it, so taken needs no clearing on either
	// result.
	return SetHandle(handle);
}

int32_t VDataSource_blob::GetSize() const
{
	return fCell.fKind == lkBlob ? GetMemHandleSize(GetHandle()) : 0;
}

MemHandle VDataSource_blob::GetHandle() const
{
	return fCell.fKind == lkBlob ? GetCellHandle(fCell, kBlobHandleOffset) : nullptr;
}

int32_t VDataSource_blob::SetSize(int32_t inSize)
{
	if (fCell.fKind != lkBlob)
		return kDsWrongKind;
	if (inSize < 0)
		return kDsOutOfRange;
	MemHandle handle = GetHandle();
	// Size 0 frees the block instead of keeping a zero-length one, which preserves the null-handle
	// form of an empty BLOB.
	if (inSize == 0) {
		DisposeMemHandle(handle);
		handle = nullptr;
	} else if (!handle) {
		handle = NewMemHandle(inSize);
		if (!handle)
			return kDsNoMemory;
	} else if (SetMemHandleSize(handle, inSize) != 0) {
		return kDsNoMemory;
	}
	SetCellHandle(fCell, kBlobHandleOffset, handle);
	CellSet<int32_t>(&fCell, kBlobSizeOffset, inSize);
	fChanged = true;
	return kDsOK;
}

int32_t VDataSource_blob::GrowForRange(int32_t inOffset, int32_t inCount)
{
	int32_t end;
	if (inOffset < 0 || inCount < 0 || !AddBlobSizes(inOffset, inCount, end))
		return kDsOutOfRange;
	int32_t size = GetSize();
	if (end <= size)
		return kDsOK;
	// A count of 0 still grows the BLOB when the offset lies past the end: offset 12 on 10 bytes
	// gives 12 bytes, the last two zero. The handle is fetched again afterwards because SetSize
	// may have just created it.
	if (int32_t result = SetSize(end))
		return result;
	if (inOffset > size)
		std::memset(*GetHandle() + size, 0, size_t(inOffset - size));
	return kDsOK;
}

int32_t VDataSource_blob::ReadBytes(int32_t inOffset, void* outBytes, int32_t inCount) const
{
	int32_t end;
	if (inOffset < 0 || inCount < 0 || !AddBlobSizes(inOffset, inCount, end) || end > GetSize())
		return kDsBadArgument;
	if (inCount > 0)
		std::memcpy(outBytes, *GetHandle() + inOffset, size_t(inCount));
	return kDsOK;
}

int32_t VDataSource_blob::WriteBytes(int32_t inOffset, const void* inBytes, int32_t inCount)
{
	if (int32_t result = GrowForRange(inOffset, inCount))
		return result;
	if (inCount > 0) {
		std::memmove(*GetHandle() + inOffset, inBytes, size_t(inCount));
		fChanged = true;
	}
	return kDsOK;
}

int32_t VDataSource_blob::AppendBytes(const void* inBytes, int32_t inCount)
{
	return WriteBytes(GetSize(), inBytes, inCount);
}

int32_t VDataSource_blob::SetEmpty()
{
	return SetSize(0);
}

int32_t VDataSource_blob::InsertBytes(int32_t inOffset, int32_t inCount)
{
	int32_t size = GetSize();
	// Growth starts from whichever is further, the offset or the old end. Inserting 3 bytes at 4
	// into 10 gives 13, and the 6 bytes from 4 move to 7. Inserting 3 at 12 gives 15, with bytes
	// 10 and 11 zeroed.
	int32_t from = inOffset > size ? inOffset : size;
	int32_t end;
	if (inOffset < 0 || inCount < 0 || !AddBlobSizes(from, inCount, end))
		return kDsOutOfRange;
	if (inCount == 0 && inOffset <= size)
		return kDsOK;
	if (int32_t result = SetSize(end))
		return result;
	char* bytes = *GetHandle();
	if (inOffset < size)
		std::memmove(bytes + inOffset + inCount, bytes + inOffset, size_t(size - inOffset));
	else if (inOffset > size)
		std::memset(bytes + size, 0, size_t(inOffset - size));
	return kDsOK;
}

int32_t VDataSource_blob::FillBytes(int32_t inOffset, uBYTE inByte, int32_t inCount)
{
	if (int32_t result = GrowForRange(inOffset, inCount))
		return result;
	if (inCount > 0) {
		std::memset(*GetHandle() + inOffset, inByte, size_t(inCount));
		fChanged = true;
	}
	return kDsOK;
}

int32_t VDataSource_blob::DeleteBytes(int32_t inOffset, int32_t inCount)
{
	int32_t size = GetSize();
	if (inOffset < 0 || inCount < 0)
		return kDsOutOfRange;
	if (inOffset >= size || inCount == 0)
		return kDsOK;
	// The sum is widened so that a huge count cannot wrap. Deleting 3 bytes at 4 from 10 moves the
	// last 3 down to 4 before shrinking to 7; shrinking first would lose them. A count of 20 at 4
	// simply cuts the BLOB to 4 bytes.
	if (int64_t(inOffset) + inCount < size) {
		char* bytes = *GetHandle();
		std::memmove(bytes + inOffset, bytes + inOffset + inCount, size_t(size - inOffset - inCount));
		return SetSize(size - inCount);
	}
	return SetSize(inOffset);
}

int32_t VDataSource_blob::Resize(int32_t inSize, bool inFill, uBYTE inFiller)
{
	int32_t size = GetSize();
	if (int32_t result = SetSize(inSize))
		return result;
	if (inSize > size)
		std::memset(*GetHandle() + size, inFill ? inFiller : 0, size_t(inSize - size));
	return kDsOK;
}

int32_t VDataSource_blob::SetHandle(MemHandle inHandle)
{
	if (fCell.fKind != lkBlob) {
		DisposeMemHandle(inHandle);
		return kDsWrongKind;
	}
	MemHandle old = GetHandle();
	// Putting back the handle the cell already holds must not free it.
	if (old != inHandle)
		DisposeMemHandle(old);
	if (inHandle && GetMemHandleSize(inHandle) == 0) {
		DisposeMemHandle(inHandle);
		inHandle = nullptr;
	}
	SetCellHandle(fCell, kBlobHandleOffset, inHandle);
	CellSet<int32_t>(&fCell, kBlobSizeOffset, GetMemHandleSize(inHandle));
	fChanged = true;
	return kDsOK;
}

MemHandle VDataSource_blob::DetachHandle()
{
	MemHandle handle = GetHandle();
	if (fCell.fKind == lkBlob) {
		// The cell lets go of the handle before it is returned, leaving the caller as its only
		// owner.
		SetCellHandle(fCell, kBlobHandleOffset, nullptr);
		CellSet<int32_t>(&fCell, kBlobSizeOffset, 0);
		fChanged = true;
	}
	return handle;
}
