#pragma once

// The enhanced metafile's byte form (ECMA-234): little-endian records of a type and a size
// (a multiple of 4, the 8 bytes of both included), the header first and EMR_EOF last. The
// numbers of the records this layer writes and reads, and the readers and writers of their
// fields.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace emf {

enum : uint32_t {
	EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
	EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11,
	EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
	EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
	EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29,
	EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
	EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
	EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
	EMR_PIE = 47, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
	EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67,
	EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
	EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
	EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
	EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
	EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
	EMR_SETICMMODE = 98, EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116,
};

inline constexpr uint32_t kSignature = 0x464D4520; // " EMF"
inline constexpr uint32_t kStockObject = 0x80000000;
inline constexpr size_t kHeaderSize = 108; // with both extensions
// Logical units a pixel: coordinates are written in 28.4 fixed point under a world transform
// scaled by its inverse, so that half pixels and fractional widths survive.
inline constexpr double kUnitsPerPixel = 16;

// Little-endian fields appended to a record.
class Writer {
public:
	explicit Writer(std::vector<uint8_t>& ioBytes)
		: fBytes(ioBytes)
	{}
	Writer& U32(uint32_t inValue)
	{
		for (int shift = 0; shift < 32; shift += 8)
			fBytes.push_back(uint8_t(inValue >> shift));
		return *this;
	}
	Writer& I32(int32_t inValue) { return U32(uint32_t(inValue)); }
	Writer& U16(uint16_t inValue)
	{
		fBytes.push_back(uint8_t(inValue));
		fBytes.push_back(uint8_t(inValue >> 8));
		return *this;
	}
	Writer& U8(uint8_t inValue)
	{
		fBytes.push_back(inValue);
		return *this;
	}
	Writer& F32(float inValue)
	{
		uint32_t bits;
		std::memcpy(&bits, &inValue, 4);
		return U32(bits);
	}
	Writer& Bytes(const void* inData, size_t inCount)
	{
		const auto* bytes = static_cast<const uint8_t*>(inData);
		fBytes.insert(fBytes.end(), bytes, bytes + inCount);
		return *this;
	}
	Writer& Zeros(size_t inCount)
	{
		fBytes.insert(fBytes.end(), inCount, 0);
		return *this;
	}
	Writer& Pad4()
	{
		while (fBytes.size() % 4)
			fBytes.push_back(0);
		return *this;
	}
	size_t Size() const { return fBytes.size(); }
	// Overwrites a 32-bit field already written.
	void PatchU32(size_t inAt, uint32_t inValue)
	{
		for (int i = 0; i < 4; ++i)
			fBytes[inAt + i] = uint8_t(inValue >> (8 * i));
	}

private:
	std::vector<uint8_t>& fBytes;
};

// Little-endian reads of a record's fields: a read past its end gives 0 and marks it failed.
class Reader {
public:
	Reader(const uint8_t* inData, size_t inSize)
		: fData(inData)
		, fSize(inSize)
	{}
	uint32_t U32(size_t inAt)
	{
		if (!Has(inAt, 4))
			return 0;
		return uint32_t(fData[inAt]) | uint32_t(fData[inAt + 1]) << 8 | uint32_t(fData[inAt + 2]) << 16 | uint32_t(fData[inAt + 3]) << 24;
	}
	int32_t I32(size_t inAt) { return int32_t(U32(inAt)); }
	uint16_t U16(size_t inAt)
	{
		if (!Has(inAt, 2))
			return 0;
		return uint16_t(fData[inAt] | fData[inAt + 1] << 8);
	}
	int16_t I16(size_t inAt) { return int16_t(U16(inAt)); }
	uint8_t U8(size_t inAt) { return Has(inAt, 1) ? fData[inAt] : 0; }
	float F32(size_t inAt)
	{
		const uint32_t bits = U32(inAt);
		float value;
		std::memcpy(&value, &bits, 4);
		return value;
	}
	// Whether the record holds inCount bytes at inAt (marking it failed when not).
	bool Has(size_t inAt, size_t inCount)
	{
		if (inAt <= fSize && inCount <= fSize - inAt)
			return true;
		fFailed = true;
		return false;
	}
	const uint8_t* At(size_t inAt) const { return fData + inAt; }
	size_t Size() const { return fSize; }
	bool Failed() const { return fFailed; }

private:
	const uint8_t* fData;
	size_t fSize;
	bool fFailed = false;
};

} // namespace emf
