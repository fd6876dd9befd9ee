#pragma once

// A data source over a cell that holds a BLOB, with the byte operations the BLOB commands
// make on it in place. Offsets and counts are signed 32-bit; their sums are taken in 64 bits
// and a BLOB that would pass 2,147,483,647 bytes is refused (-7), never wrapped. A growth the
// memory layer refuses is -3 with the BLOB left as it was.

#include "forms/datasources/VDataSource.h"

class VDataSource_blob : public VDataSource {
public:
	// The cell must hold a BLOB while byte operations run on it.
	explicit VDataSource_blob(LanguageValue& ioCell)
		: fCell(ioCell)
	{}

	int32_t GetValue(LanguageValue& outCell) override;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	bool CanChangeKind() override { return true; }

	int32_t GetSize() const;
	MemHandle GetHandle() const;
	// -5 when the range passes the end.
	int32_t ReadBytes(int32_t inOffset, void* outBytes, int32_t inCount) const;
	// Grows to offset plus count, zeros between the old end and the offset.
	int32_t WriteBytes(int32_t inOffset, const void* inBytes, int32_t inCount);
	int32_t AppendBytes(const void* inBytes, int32_t inCount);
	int32_t SetEmpty();
	// Grows by the count; the bytes from the offset move up (an offset past the end first
	// grows the BLOB to it with zeros). The gap keeps what was there.
	int32_t InsertBytes(int32_t inOffset, int32_t inCount);
	// Grows with zeros up to the range, which takes the byte.
	int32_t FillBytes(int32_t inOffset, uBYTE inByte, int32_t inCount);
	// The tail moves down, or the BLOB is cut at the offset; nothing at or past the end.
	int32_t DeleteBytes(int32_t inOffset, int32_t inCount);
	// Added bytes take the filler, or zeros without one.
	int32_t Resize(int32_t inSize, bool inFill, uBYTE inFiller);
	// The BLOB takes the handle over (null or empty: an empty BLOB).
	int32_t SetHandle(MemHandle inHandle);
	// Gives the handle to the caller, leaving an empty BLOB.
	MemHandle DetachHandle();

	bool IsChanged() const { return fChanged; }

protected:
	~VDataSource_blob() override = default;

private:
	// The handle resized to inSize (made when missing); the BLOB unchanged on failure.
	int32_t SetSize(int32_t inSize);
	// Grows to offset plus count when shorter, zeros between the old end and the offset.
	int32_t GrowForRange(int32_t inOffset, int32_t inCount);

	LanguageValue& fCell;
	bool fChanged = false;
};

// Adds two sizes, false when the sum passes the largest BLOB.
bool AddBlobSizes(int32_t inA, int32_t inB, int32_t& outSum);
constexpr int32_t kMaxBlobSize = 0x7FFFFFFF;
