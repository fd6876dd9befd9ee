/*
 * Builds, converts, edits, searches and compares length-prefixed strings, and works on bit
 * strings, in buffers the caller owns. A capacity counts the length byte, so the text gets at most
 * capacity - 1 bytes and a capacity of zero or less writes nothing. Functions without a capacity
 * rely on the caller for room. The numbered joins go through ConcatPascalStrings with a capacity
 * of 256. Bits are numbered from the last byte, except in the ByteArray functions, which number
 * them from the first, so one array must keep to one family.
 */
#include "values/PascalStrings.h"

#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstring>

uBYTE* CStringToPascal(const char* inString, uBYTE* outPascal, int32_t inCapacity)
{
	if (inCapacity <= 0)
		return outPascal;
	size_t length = inString ? std::strlen(inString) : 0;
	// A capacity of 10 takes at most 9 bytes; the cap at 256 keeps the count within the length
	// byte.
	size_t take = std::min<size_t>({ length, 255, size_t(std::min(inCapacity, 256) - 1) });
	std::memmove(outPascal + 1, inString, take);
	outPascal[0] = uBYTE(take);
	return outPascal + 1 + take;
}

void CToPascalInPlace(uBYTE* ioBuffer)
{
	// The length is measured before the shift overwrites the terminator. The text moves up one
	// byte into the terminator's place, so the buffer needs no extra room.
	size_t length = std::min<size_t>(std::strlen(reinterpret_cast<char*>(ioBuffer)), 255);
	std::memmove(ioBuffer + 1, ioBuffer, length);
	ioBuffer[0] = uBYTE(length);
}

void PascalToCInPlace(uBYTE* ioBuffer)
{
	// Read first, because the move overwrites the length byte.
	uBYTE length = ioBuffer[0];
	std::memmove(ioBuffer, ioBuffer + 1, length);
	ioBuffer[length] = 0;
}

void PascalToC(const uBYTE* inPascal, char* outString)
{
	// The output needs room for the length plus a terminator, up to 256 bytes, and must not
	// overlap the length byte, which is read again after the move.
	std::memmove(outString, inPascal + 1, inPascal[0]);
	outString[inPascal[0]] = 0;
}

void CopyPascalString(const uBYTE* inSource, uBYTE* outDest, int32_t inCapacity)
{
	if (inCapacity <= 0)
		return;
	int32_t length = std::min<int32_t>(inSource[0], std::min(inCapacity, 256) - 1);
	std::memmove(outDest + 1, inSource + 1, size_t(length));
	outDest[0] = uBYTE(length);
}

void ConcatPascalStrings(uBYTE* outDest, int32_t inCapacity, std::initializer_list<PascalPart> inParts)
{
	if (inCapacity <= 0)
		return;
	// With capacity 6 the limit is 5, so "abc" and "def" give "abcde": the second part finds room
	// for 2 bytes.
	const int32_t limit = std::min(inCapacity, 256) - 1;
	// Built aside, so that the destination may also be one of the parts.
	uBYTE work[256];
	int32_t length = 0;
	for (const PascalPart& part : inParts) {
		if (length >= limit)
			break;
		// A null string pointer is what marks a single-byte part.
		if (part.fString) {
			int32_t take = std::min<int32_t>(part.fString[0], limit - length);
			std::memcpy(work + 1 + length, part.fString + 1, size_t(take));
			length += take;
		} else
			work[1 + length++] = part.fByte;
	}
	work[0] = uBYTE(length);
	std::memcpy(outDest, work, size_t(length) + 1);
}

void ConcatPascalStringPair(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB)
{
	ConcatPascalStrings(outDest, 256, { inA, inB });
}

void ConcatPascalStrings3(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB, const uBYTE* inC)
{
	ConcatPascalStrings(outDest, 256, { inA, inB, inC });
}

void ConcatPascalStrings4(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB, const uBYTE* inC, const uBYTE* inD)
{
	ConcatPascalStrings(outDest, 256, { inA, inB, inC, inD });
}

void ConcatPascalStrings5(uBYTE* outDest, const uBYTE* inA, const uBYTE* inB, const uBYTE* inC, const uBYTE* inD, const uBYTE* inE)
{
	ConcatPascalStrings(outDest, 256, { inA, inB, inC, inD, inE });
}

void ConcatPascalStrings8(uBYTE* outDest, const uBYTE* in1, const uBYTE* in2, const uBYTE* in3, const uBYTE* in4, const uBYTE* in5, const uBYTE* in6, const uBYTE* in7, const uBYTE* in8)
{
	ConcatPascalStrings(outDest, 256, { in1, in2, in3, in4, in5, in6, in7, in8 });
}

int32_t InsertPascalString(const uBYTE* inSource, uBYTE* ioDest, int32_t inPosition)
{
	int32_t length = ioDest[0];
	// Positions outside the string are pulled in: below 1 inserts at the front, past the end
	// appends.
	int32_t position = std::clamp(inPosition, 1, length + 1);
	int32_t count = std::min<int32_t>(inSource[0], 255 - length);
	if (count <= 0)
		return 0;
	uBYTE source[256];
	std::memcpy(source, inSource + 1, size_t(count)); // the source may be the destination
	// Opens the gap from the tail: inserting "cd" at 3 in "abef" moves 2 bytes from 3 to 5.
	std::memmove(ioDest + position + count, ioDest + position, size_t(length - position + 1));
	std::memcpy(ioDest + position, source, size_t(count));
	ioDest[0] = uBYTE(length + count);
	return count;
}

void DeletePascalChars(uBYTE* ioString, int32_t inPosition, int32_t inCount)
{
	int32_t length = ioString[0];
	// A position outside the string deletes nothing, unlike insertion, which clamps it.
	if (inPosition < 1 || inPosition > length || inCount <= 0)
		return;
	// A count past the end deletes just the tail. Deleting 2 at 3 from "abcdef" then moves "ef"
	// down from 5 to 3.
	int32_t count = std::min(inCount, length - inPosition + 1);
	std::memmove(ioString + inPosition, ioString + inPosition + count, size_t(length - inPosition - count + 1));
	ioString[0] = uBYTE(length - count);
}

void CopyPascalSubstring(uBYTE* outDest, int32_t inCapacity, const uBYTE* inSource, int32_t inStart, int32_t inCount)
{
	if (inCapacity <= 0)
		return;
	// A start below 1 becomes 1 without shortening the count; a start past the end gives an empty
	// string.
	int32_t start = std::max(inStart, 1);
	int32_t available = std::max(0, int32_t(inSource[0]) - start + 1);
	int32_t count = std::clamp(inCount, 0, std::min(available, std::min(inCapacity, 256) - 1));
	std::memmove(outDest + 1, inSource + start, size_t(count));
	outDest[0] = uBYTE(count);
}

void SetPascalFromBytes(uBYTE* outDest, const void* inBytes, int32_t inOffset, int32_t inCount)
{
	// Only the count is limited; the caller must make sure that the source holds that many bytes
	// from the offset.
	int32_t count = std::clamp(inCount, 0, 255);
	std::memmove(outDest + 1, static_cast<const uBYTE*>(inBytes) + inOffset, size_t(count));
	outDest[0] = uBYTE(count);
}

int32_t FindPascalString(const uBYTE* inPattern, const uBYTE* inText)
{
	int32_t p = inPattern[0], t = inText[0];
	if (p == 0)
		return 1;
	// The last start tried is t - p + 1, so a pattern longer than the text is never compared.
	for (int32_t i = 1; i + p - 1 <= t; ++i)
		if (std::memcmp(inText + i, inPattern + 1, size_t(p)) == 0)
			return i;
	return 0;
}

int16_t ComparePascalStrings(const uBYTE* inA, const uBYTE* inB)
{
	int32_t common = std::min(inA[0], inB[0]);
	for (int32_t i = 1; i <= common; ++i)
		if (inA[i] != inB[i])
			return inA[i] < inB[i] ? -1 : 1;
	// When one string begins the other, the result can exceed 1 in size: "ab" against "abcde"
	// gives -3. Callers should test the sign.
	return int16_t(int32_t(inA[0]) - int32_t(inB[0]));
}

int32_t ComparePascalMacTexts(const uBYTE* inA, const uBYTE* inB, bool inLike)
{
	return CompareMacTexts(inA + 1, inB + 1, inA[0], inB[0], inLike);
}

// --- Bit strings

namespace {

bool BitInside(int32_t inBit, int32_t inByteCount)
{
	return inBit >= 0 && inByteCount > 0 && inBit <= 8 * inByteCount - 1;
}

} // namespace

// Bit 10 of a 4-byte string is in byte 4 - 1 - 1 = 2, with mask 4. There is no range check here.
void LocateBit(uBYTE* inBits, int16_t inBit, int32_t inByteCount, uBYTE** outByte, uBYTE* outMask)
{
	*outByte = inBits + (inByteCount - 1 - inBit / 8);
	*outMask = uBYTE(1 << (inBit % 8));
}

void SetBit(uBYTE* ioBits, int16_t inBit, int32_t inByteCount)
{
	if (BitInside(inBit, inByteCount))
		ioBits[inByteCount - 1 - inBit / 8] |= uBYTE(1 << (inBit % 8));
}

void ClearBit(uBYTE* ioBits, int16_t inBit, int32_t inByteCount)
{
	if (BitInside(inBit, inByteCount))
		ioBits[inByteCount - 1 - inBit / 8] &= uBYTE(~(1 << (inBit % 8)));
}

uBYTE TestBit(const uBYTE* inBits, int16_t inBit, int32_t inByteCount)
{
	if (!BitInside(inBit, inByteCount))
		return 0;
	// Answers the mask, not 1: a set bit 10 gives 4.
	return inBits[inByteCount - 1 - inBit / 8] & uBYTE(1 << (inBit % 8));
}

int32_t SetBitRange(uBYTE* ioBits, int16_t inFrom, int16_t inTo, int32_t inByteCount)
{
	int32_t from = std::max<int32_t>(inFrom, 0);
	int32_t to = std::min<int32_t>(inTo, 8 * inByteCount - 1);
	// An empty range, or one wholly outside the string, changes nothing and answers the start
	// after its clamp to 0.
	if (inTo < 0 || from > 8 * inByteCount - 1 || from > to)
		return from;
	for (int32_t b = from; b <= to; ++b)
		ioBits[inByteCount - 1 - b / 8] |= uBYTE(1 << (b % 8));
	// For 2 bytes, -3 to 20 sets bits 0 to 15 and answers 16.
	return to + 1;
}

void AndBits(uBYTE* ioDest, const uBYTE* inSource, int32_t inByteCount)
{
	for (int32_t i = 0; i < inByteCount; ++i)
		ioDest[i] &= inSource[i];
}

void OrBits(uBYTE* ioDest, const uBYTE* inSource, int32_t inByteCount)
{
	for (int32_t i = 0; i < inByteCount; ++i)
		ioDest[i] |= inSource[i];
}

void InvertBits(uBYTE* ioBits, int32_t inByteCount)
{
	for (int32_t i = 0; i < inByteCount; ++i)
		ioBits[i] = uBYTE(~ioBits[i]);
}

void ClearBits(uBYTE* ioBits, int32_t inByteCount)
{
	if (inByteCount > 0)
		std::memset(ioBits, 0, size_t(inByteCount));
}

void SetAllBits(uBYTE* ioBits, int32_t inByteCount)
{
	if (inByteCount > 0)
		std::memset(ioBits, 0xFF, size_t(inByteCount));
}

bool EqualBits(const uBYTE* inA, const uBYTE* inB, int32_t inByteCount)
{
	// Strings of no bytes are equal, and their pointers are not read.
	return inByteCount <= 0 || std::memcmp(inA, inB, size_t(inByteCount)) == 0;
}

void SetByteArrayBit(uBYTE* ioBits, int32_t inBit)
{
	// No length is passed, so only negative bits are ignored; the caller must keep the upper
	// bound.
	if (inBit >= 0)
		ioBits[inBit / 8] |= uBYTE(1 << (inBit % 8));
}

void ClearByteArrayBit(uBYTE* ioBits, int32_t inBit)
{
	if (inBit >= 0)
		ioBits[inBit / 8] &= uBYTE(~(1 << (inBit % 8)));
}

bool TestByteArrayBit(const uBYTE* inBits, int32_t inBit)
{
	return inBit >= 0 && (inBits[inBit / 8] >> (inBit % 8)) & 1;
}
