#pragma once

// Reading Mac pictures ("PICT" data, big-endian, versions 1 and 2): the reader every walk
// uses, the data length of each opcode, regions, and the bit maps and pixel maps of the copy
// opcodes. Pictures come from fields, files and resources: every size is checked against the
// data and the limits below before anything is allocated.

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ulmo {
class VRegion;
}

// The largest side and pixel count a picture, a bit map or a region may claim.
inline constexpr int32_t kPictMaxSide = 32767;
inline constexpr int64_t kPictMaxPixels = 100'000'000;

// Big-endian words and longs appended to the bytes.
class PictBytesWriter {
public:
	explicit PictBytesWriter(std::vector<ulmo::uBYTE>& ioBytes)
		: fBytes(ioBytes)
	{}
	PictBytesWriter& W(uint16_t inValue)
	{
		fBytes.push_back(ulmo::uBYTE(inValue >> 8));
		fBytes.push_back(ulmo::uBYTE(inValue));
		return *this;
	}
	PictBytesWriter& L(uint32_t inValue) { return W(uint16_t(inValue >> 16)).W(uint16_t(inValue)); }
	// A rectangle at the origin.
	PictBytesWriter& Rect(uint16_t inBottom, uint16_t inRight) { return W(0).W(0).W(inBottom).W(inRight); }
	PictBytesWriter& Zeros(size_t inCount)
	{
		fBytes.insert(fBytes.end(), inCount, 0);
		return *this;
	}

private:
	std::vector<ulmo::uBYTE>& fBytes;
};

// Big-endian reads moving through the data; a read past the end marks the reader failed and
// gives 0.
class PictReader {
public:
	PictReader(const ulmo::uBYTE* inData, size_t inSize)
		: fData(inData)
		, fSize(inSize)
	{}
	uint8_t Byte()
	{
		if (!Has(1))
			return Fail(), 0;
		return fData[fAt++];
	}
	uint16_t Word()
	{
		if (!Has(2))
			return Fail(), 0;
		const uint16_t value = uint16_t((fData[fAt] << 8) | fData[fAt + 1]);
		fAt += 2;
		return value;
	}
	uint32_t Long() { return (uint32_t(Word()) << 16) | Word(); }
	int32_t SignedWord() { return int16_t(Word()); }
	void Skip(size_t inCount)
	{
		if (!Has(inCount))
			Fail();
		else
			fAt += inCount;
	}
	bool Has(size_t inCount) const { return !fFailed && inCount <= fSize - fAt; }
	size_t Position() const { return fAt; }
	size_t Remaining() const { return fFailed ? 0 : fSize - fAt; }
	// The bytes at the position; the caller checked Has(count).
	const ulmo::uBYTE* Here() const { return fData + fAt; }
	void AlignToWord()
	{
		if (fAt & 1)
			Skip(1);
	}
	void Fail() { fFailed = true; }
	bool Failed() const { return fFailed; }

private:
	const ulmo::uBYTE* fData;
	size_t fSize;
	size_t fAt = 0;
	bool fFailed = false;
};

struct PictRect {
	int32_t fTop = 0, fLeft = 0, fBottom = 0, fRight = 0;
	int32_t Width() const { return fRight - fLeft; }
	int32_t Height() const { return fBottom - fTop; }
	bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
	// Not empty and within the limits.
	bool IsUsable() const { return !IsEmpty() && Width() <= kPictMaxSide && Height() <= kPictMaxSide && int64_t(Width()) * Height() <= kPictMaxPixels; }
};

PictRect ReadPictRect(PictReader& ioReader);

// The bytes of data still to come after a version 2 opcode word whose data has not been read,
// reading from the data what it needs to know (and leaving the reader after it); -1 for an
// opcode without a known length or a failed read.
int32_t PictOpcodeDataLength(PictReader& ioReader, uint16_t inOpcode);

// A row packed with PackBits, appended to the bytes: runs of 2 to 128 equal bytes as
// (257 - n, byte), literals of up to 128 as (n - 1, bytes).
void PackPictRow(const ulmo::uBYTE* inData, size_t inSize, std::vector<ulmo::uBYTE>& outPacked);

// A region (its size word first): its bounds, and its area when it is not a rectangle. False
// with the reader failed for a size past the data, bounds past the limits or lines that are
// not in order.
bool ReadPictRegion(PictReader& ioReader, PictRect& outBounds, ulmo::VRegion& outArea);

// A bit map or pixel map of a copy opcode, decoded: its bounds and its pixels, opaque ARGB, row
// after row.
struct PictPixels {
	PictRect fBounds;
	std::vector<uint32_t> fPixels;
};

// What follows a copy opcode's pixels description: the rectangles, the mode and its clip
// region (when the opcode has one).
struct PictCopy {
	PictPixels fPixels;
	PictRect fSource, fDestination;
	uint16_t fMode = 0;
};

// Opcodes 0x90, 0x91, 0x98, 0x99 (a bit map, or a pixel map of 1 to 8 bits with its colour
// table, unpacked or packed by bytes) and 0x9A, 0x9B (a direct pixel map of 16 or 32 bits).
// False for a depth, a packing or a size the data does not hold.
bool ReadPictIndexedCopy(PictReader& ioReader, bool inPacked, bool inRegion, PictCopy& outCopy);
bool ReadPictDirectCopy(PictReader& ioReader, bool inRegion, PictCopy& outCopy);
