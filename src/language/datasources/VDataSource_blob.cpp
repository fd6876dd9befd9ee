/*
 * Edits the bytes of a BLOB held in a value cell, through a memory handle whose dereference gives
 * the bytes. Each public operation first fetches the cell through Blob(), and the ones that change
 * the length go through SetSize, except SetHandle and DetachHandle, which replace the handle
 * themselves. All three keep the same rule: the cell's size field matches its handle, and an empty
 * BLOB has a null handle and size 0. MarkModified accompanies a new handle or size,
 * MarkContentsChanged a change to the bytes, and IsChanged looks at both.
 */
#include "language/datasources/VDataSource_blob.h"

#include <cstring>

bool AddBlobSizes(int32_t inA, int32_t inB, int32_t& outSum)
{
	// In 32 bits 2,147,483,000 + 1,000 would wrap to a negative number; here it gives
	// 2,147,484,000, which is over the limit and refused with outSum left untouched.
	int64_t sum = int64_t(inA) + int64_t(inB);
	if (sum < 0 || sum > kMaxBlobSize)
		return false;
	outSum = int32_t(sum);
	return true;
}

namespace {

MemHandle BlobHandle(const LanguageValue& inBlob)
{
	return GetCellHandle(inBlob, kBlobHandleOffset);
}

} // namespace

LanguageValue* VDataSource_blob::Blob()
{
	LanguageValue* cell = Loaded();
	return cell->fKind == lkBlob ? cell : nullptr;
}

int32_t VDataSource_blob::GetSize()
{
	LanguageValue* blob = Blob();
	return blob ? GetMemHandleSize(BlobHandle(*blob)) : 0;
}

MemHandle VDataSource_blob::GetHandle()
{
	LanguageValue* blob = Blob();
	return blob ? BlobHandle(*blob) : nullptr;
}

// Bytes added by a growth are left unset, so each caller must fill them: GrowForRange, Insert and
// Resize clear them or take a filler, SetBytes copies over them.
int32_t VDataSource_blob::SetSize(LanguageValue& ioBlob, int32_t inSize)
{
	if (inSize < 0)
		return kDsOutOfRange;
	MemHandle handle = BlobHandle(ioBlob);
	if (inSize == 0) {
		DisposeMemHandle(handle);
		handle = nullptr;
	} else if (!handle) {
		handle = NewMemHandle(inSize);
		if (!handle)
			return kDsNoMemory;
	} else if (SetMemHandleSize(handle, inSize) != 0) {
		// Both failure returns come before the cell is touched, so it still describes the old
		// handle and size.
		return kDsNoMemory;
	}
	SetCellHandle(ioBlob, kBlobHandleOffset, handle);
	CellSet<int32_t>(&ioBlob, kBlobSizeOffset, inSize);
	MarkModified();
	return kDsOK;
}

int32_t VDataSource_blob::GrowForRange(LanguageValue& ioBlob, int32_t inOffset, int32_t inCount)
{
	int32_t end;
	if (inOffset < 0 || inCount < 0 || !AddBlobSizes(inOffset, inCount, end))
		return kDsOutOfRange;
	// The old size must be read before SetSize, because the gap to clear starts there.
	int32_t size = GetMemHandleSize(BlobHandle(ioBlob));
	if (end <= size)
		return kDsOK;
	if (int32_t result = SetSize(ioBlob, end))
		return result;
	// Only the gap is cleared; the range itself is left to Write or Fill. With 10 bytes, offset 15
	// and count 5, the BLOB grows to 20, bytes 10 to 14 become zero and 15 to 19 wait for the
	// caller.
	if (inOffset > size)
		std::memset(*BlobHandle(ioBlob) + size, 0, size_t(inOffset - size));
	return kDsOK;
}

int32_t VDataSource_blob::Read(int32_t inOffset, void* outBytes, int32_t inCount)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	// A count of 0 succeeds before the offset is looked at, even for an empty BLOB without a
	// handle.
	if (inCount == 0)
		return kDsOK;
	int32_t end;
	if (inOffset < 0 || inCount < 0 || !AddBlobSizes(inOffset, inCount, end) || end > GetMemHandleSize(BlobHandle(*blob)))
		return kDsBadArgument;
	std::memcpy(outBytes, *BlobHandle(*blob) + inOffset, size_t(inCount));
	return kDsOK;
}

int32_t VDataSource_blob::Write(int32_t inOffset, const void* inBytes, int32_t inCount)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	if (int32_t result = GrowForRange(*blob, inOffset, inCount))
		return result;
	if (inCount > 0) {
		std::memmove(*BlobHandle(*blob) + inOffset, inBytes, size_t(inCount));
		// Needed even after GrowForRange, which marks nothing when the range already fits.
		MarkContentsChanged();
	}
	return kDsOK;
}

int32_t VDataSource_blob::Append(const void* inBytes, int32_t inCount)
{
	// For a value that is not a BLOB, GetSize gives 0 and Write then reports the wrong kind.
	return Write(GetSize(), inBytes, inCount);
}

int32_t VDataSource_blob::Clear()
{
	LanguageValue* blob = Blob();
	return blob ? SetSize(*blob, 0) : kDsWrongKind;
}

int32_t VDataSource_blob::Insert(int32_t inOffset, int32_t inCount)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	int32_t size = GetMemHandleSize(BlobHandle(*blob));
	// The new length counts from the larger of offset and size: with 10 bytes and count 3, offset
	// 4 gives 13 and offset 12 gives 15.
	int32_t from = inOffset > size ? inOffset : size;
	int32_t end;
	if (inOffset < 0 || inCount < 0 || !AddBlobSizes(from, inCount, end))
		return kDsOutOfRange;
	// A count of 0 past the end goes on, since the BLOB still has to grow to the offset.
	if (inCount == 0 && inOffset <= size)
		return kDsOK;
	if (int32_t result = SetSize(*blob, end))
		return result;
	// Fetched after SetSize, which may make the handle or move its block.
	char* bytes = *BlobHandle(*blob);
	if (inOffset < size) {
		// With 10 bytes, offset 4 and count 3, bytes 4 to 9 move to 7 to 12, then 4 to 6 are
		// cleared. The ranges overlap, hence memmove.
		std::memmove(bytes + inOffset + inCount, bytes + inOffset, size_t(size - inOffset));
		std::memset(bytes + inOffset, 0, size_t(inCount));
	} else {
		// The gap past the old end and the opened range: nothing uninitialised stays.
		std::memset(bytes + size, 0, size_t(end - size));
	}
	return kDsOK;
}

int32_t VDataSource_blob::Fill(int32_t inOffset, uBYTE inByte, int32_t inCount)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	if (int32_t result = GrowForRange(*blob, inOffset, inCount))
		return result;
	if (inCount > 0) {
		std::memset(*BlobHandle(*blob) + inOffset, inByte, size_t(inCount));
		MarkContentsChanged();
	}
	return kDsOK;
}

int32_t VDataSource_blob::Delete(int32_t inOffset, int32_t inCount)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	int32_t size = GetMemHandleSize(BlobHandle(*blob));
	if (inOffset < 0 || inCount < 0)
		return kDsOutOfRange;
	if (inOffset >= size || inCount == 0)
		return kDsOK;
	// The sum is taken in 64 bits, so a huge count means "to the end" instead of wrapping.
	if (int64_t(inOffset) + inCount < size) {
		char* bytes = *BlobHandle(*blob);
		// The tail must move before the shrink, which would cut it off. With 10 bytes, offset 2
		// and count 3, bytes 5 to 9 move to 2 to 6 and 7 remain.
		std::memmove(bytes + inOffset, bytes + inOffset + inCount, size_t(size - inOffset - inCount));
		return SetSize(*blob, size - inCount);
	}
	return SetSize(*blob, inOffset);
}

int32_t VDataSource_blob::Resize(int32_t inSize, bool inFill, uBYTE inFiller)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	int32_t size = GetMemHandleSize(BlobHandle(*blob));
	if (int32_t result = SetSize(*blob, inSize))
		return result;
	if (inSize > size)
		std::memset(*BlobHandle(*blob) + size, inFill ? inFiller : 0, size_t(inSize - size));
	return kDsOK;
}

int32_t VDataSource_blob::SetBytes(const void* inBytes, int32_t inLength)
{
	LanguageValue* blob = Blob();
	if (!blob)
		return kDsWrongKind;
	if (int32_t result = SetSize(*blob, inLength))
		return result;
	if (inLength > 0) {
		std::memmove(*BlobHandle(*blob), inBytes, size_t(inLength));
		MarkContentsChanged();
	}
	return kDsOK;
}

// With inHandOver the handle is consumed on every path, the wrong-kind failure included. Passing
// the BLOB's own handle neither copies it nor frees it as the old one.
int32_t VDataSource_blob::SetHandle(MemHandle inHandle, bool inHandOver)
{
	LanguageValue* blob = Blob();
	if (!blob) {
		if (inHandOver)
			DisposeMemHandle(inHandle);
		return kDsWrongKind;
	}
	MemHandle old = BlobHandle(*blob);
	// The copy is made before the old handle is disposed of, so running out of memory leaves the
	// BLOB as it was.
	if (inHandle && inHandle != old && !inHandOver) {
		MemHandle copy = nullptr;
		if (!CopyMemHandle(inHandle, &copy))
			return kDsNoMemory;
		inHandle = copy;
	}
	if (old != inHandle)
		DisposeMemHandle(old);
	// A handle of zero bytes is replaced by null, to keep the rule for empty BLOBs.
	if (inHandle && GetMemHandleSize(inHandle) == 0) {
		DisposeMemHandle(inHandle);
		inHandle = nullptr;
	}
	SetCellHandle(*blob, kBlobHandleOffset, inHandle);
	CellSet<int32_t>(blob, kBlobSizeOffset, GetMemHandleSize(inHandle));
	MarkModified();
	return kDsOK;
}

MemHandle VDataSource_blob::DetachHandle()
{
	LanguageValue* blob = Blob();
	if (!blob)
		return nullptr;
	MemHandle handle = BlobHandle(*blob);
	// The cell must forget the handle, or it would later be freed under its new owner.
	SetCellHandle(*blob, kBlobHandleOffset, nullptr);
	CellSet<int32_t>(blob, kBlobSizeOffset, 0);
	MarkModified();
	return handle;
}
