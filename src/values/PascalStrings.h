#pragma once

// Byte-level work on Pascal strings (a length byte, then at most 255 bytes, no terminator)
// and on fixed-length bit strings. Bytes are unsigned and no character set is involved.
// Every writer keeps within 255 bytes and within the capacity it is given.

#include "platform/base/VTypes.h"

#include <initializer_list>

using ulmo::uBYTE;

// --- Pascal strings
// Copies a zero-terminated string (at most 255 bytes and capacity - 1) after a length byte;
// answers the address after the last byte written.
uBYTE* CStringToPascal(const char* inString, uBYTE* outPascal, int32_t inCapacity = 256);
void CToPascalInPlace(uBYTE* ioBuffer);
void PascalToCInPlace(uBYTE* ioBuffer);
void PascalToC(const uBYTE* inPascal, char* outString);
void CopyPascalString(const uBYTE* inSource, uBYTE* outDest, int32_t inCapacity);

// One part of a concatenation: a Pascal string or a single byte.
struct PascalPart {
	PascalPart(const uBYTE* inString)
		: fString(inString)
	{}
	PascalPart(uBYTE inByte)
		: fByte(inByte)
	{}
	const uBYTE* fString = nullptr;
	uBYTE fByte = 0;
};
// The parts one after the other, cut to capacity - 1 bytes; the destination may be a part.
void ConcatPascalStrings(uBYTE* outDest, int32_t inCapacity, std::initializer_list<PascalPart> inParts);
void ConcatPascalStringPair(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB);
void ConcatPascalStrings3(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB, const uBYTE* inC);
void ConcatPascalStrings4(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB, const uBYTE* inC, const uBYTE* inD);
void ConcatPascalStrings5(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB, const uBYTE* inC, const uBYTE* inD, const uBYTE* inE);
void ConcatPascalStrings8(uBYTE* outDest, const uBYTE* in1, const uBYTE* in2, const uBYTE* in3, const uBYTE* in4, const uBYTE* in5, const uBYTE* in6, const uBYTE* in7, const uBYTE* in8);
// Inserts before byte inPosition (1-based), cut so the result keeps 255 bytes; answers the count inserted.
int32_t InsertPascalString(const uBYTE* inSource, uBYTE* ioDest, int32_t inPosition);
void DeletePascalChars(uBYTE* ioString, int32_t inPosition, int32_t inCount);
void CopyPascalSubstring(uBYTE* outDest, int32_t inCapacity, const uBYTE* inSource, int32_t inStart, int32_t inCount);
void SetPascalFromBytes(uBYTE* outDest, const void* inBytes, int32_t inOffset, int32_t inCount);
// 1-based position of the pattern's bytes in the text, 0 when absent; an empty pattern is at 1.
int32_t FindPascalString(const uBYTE* inPattern, const uBYTE* inText);
// -1 or 1 at the first differing byte; else the difference of the lengths.
int16_t ComparePascalStrings(const uBYTE* inA, const uBYTE* inB);
// As Mac texts through the collator: 0 equal (or matching), 1 bigger, 2 smaller.
int32_t ComparePascalMacTexts(const uBYTE* inA, const uBYTE* inB, bool inLike);

// --- Bit strings of N bytes: bit b is bit (b % 8) of byte N - 1 - b / 8 (the whole string
// read as one big-endian number). Bits outside 0 .. 8N - 1 are ignored.
void SetBit(uBYTE* ioBits, int16_t inBit, int32_t inByteCount);
void ClearBit(uBYTE* ioBits, int16_t inBit, int32_t inByteCount);
uBYTE TestBit(const uBYTE* inBits, int16_t inBit, int32_t inByteCount);
// Sets the bits inFrom (a negative start counts as 0) to min(inTo, 8N - 1); answers the bit after the range.
int32_t SetBitRange(uBYTE* ioBits, int16_t inFrom, int16_t inTo, int32_t inByteCount);
// The byte and mask of a bit that the caller knows to be inside the string.
void LocateBit(uBYTE* inBits, int16_t inBit, int32_t inByteCount, uBYTE** outByte, uBYTE* outMask);
void AndBits(uBYTE* ioDest, const uBYTE* inSource, int32_t inByteCount);
void OrBits(uBYTE* ioDest, const uBYTE* inSource, int32_t inByteCount);
void InvertBits(uBYTE* ioBits, int32_t inByteCount);
void ClearBits(uBYTE* ioBits, int32_t inByteCount);
void SetAllBits(uBYTE* ioBits, int32_t inByteCount);
bool EqualBits(const uBYTE* inA, const uBYTE* inB, int32_t inByteCount);

// Little-endian numbering: bit b is bit (b % 8) of byte b / 8 (boolean arrays use it).
void SetByteArrayBit(uBYTE* ioBits, int32_t inBit);
void ClearByteArrayBit(uBYTE* ioBits, int32_t inBit);
bool TestByteArrayBit(const uBYTE* inBits, int32_t inBit);
