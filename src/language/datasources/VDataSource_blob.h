#pragma once

// The BLOB accessor (VDataSource_proxy): byte operations on a BLOB value loaded once from its
// data source, or on a cell its owner keeps (the command layer's link). Offsets and counts are
// signed 32-bit; their sums are taken in 64 bits and a BLOB that would pass 2,147,483,647 bytes
// is refused (-7), never wrapped. A growth the memory layer refuses is -3 with the BLOB left as
// it was. Every operation gives -2 when the value is not a BLOB.

#include "language/datasources/VDataSource_proxy.h"

class VDataSource_blob : public VDataSource_proxy {
public:
	// Works in the owner's cell, which must hold a BLOB while byte operations run on it.
	explicit VDataSource_blob(LanguageValue& ioCell)
		: VDataSource_proxy(ioCell)
	{}
	explicit VDataSource_blob(VDataSource* inSource)
		: VDataSource_proxy(inSource)
	{}
	VDataSource_blob(const VDataSource_blob& inModel)
		: VDataSource_proxy(inModel)
	{}
	VDataSource_blob& operator=(const VDataSource_blob&) = delete;
	~VDataSource_blob() override = default;

	int32_t GetSize();
	// The BLOB's own handle, not a copy (null for an empty BLOB).
	MemHandle GetHandle();
	// -5 when the range passes the end.
	int32_t Read(int32_t inOffset, void* outBytes, int32_t inCount);
	// Grows to offset plus count, zeros between the old end and the offset.
	int32_t Write(int32_t inOffset, const void* inBytes, int32_t inCount);
	int32_t Append(const void* inBytes, int32_t inCount);
	// Grows by the count; the bytes from the offset move up (an offset past the end first
	// grows the BLOB to it). The opened range and the gap are zeros.
	int32_t Insert(int32_t inOffset, int32_t inCount);
	// Grows with zeros up to the range, which takes the byte.
	int32_t Fill(int32_t inOffset, uBYTE inByte, int32_t inCount);
	// The tail moves down, or the BLOB is cut at the offset; nothing at or past the end.
	int32_t Delete(int32_t inOffset, int32_t inCount);
	// Added bytes take the filler, or zeros without one.
	int32_t Resize(int32_t inSize, bool inFill, uBYTE inFiller);
	// The BLOB becomes a copy of the bytes.
	int32_t SetBytes(const void* inBytes, int32_t inLength);
	// The BLOB takes the handle (null or empty: an empty BLOB); without inHandOver it keeps a
	// copy and the caller keeps the handle.
	int32_t SetHandle(MemHandle inHandle, bool inHandOver = true);
	// An empty BLOB.
	int32_t Clear();
	// Gives the handle to the caller, leaving an empty BLOB.
	MemHandle DetachHandle();
	bool IsLoadedBlob() const { return IsLoaded() && Cache().fKind == lkBlob; }
	bool IsChanged() const { return IsModified() || IsContentsChanged(); }

private:
	// The loaded BLOB, null when the value is not one.
	LanguageValue* Blob();
	// The handle resized to inSize (made when missing); the BLOB unchanged on failure.
	int32_t SetSize(LanguageValue& ioBlob, int32_t inSize);
	// Grows to offset plus count when shorter, zeros between the old end and the offset.
	int32_t GrowForRange(LanguageValue& ioBlob, int32_t inOffset, int32_t inCount);
};

// Adds two sizes, false when the sum passes the largest BLOB.
bool AddBlobSizes(int32_t inA, int32_t inB, int32_t& outSum);
constexpr int32_t kMaxBlobSize = 0x7FFFFFFF;
