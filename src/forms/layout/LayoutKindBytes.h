#pragma once

// The bytes of the object kinds' chunk bodies, shared by the kinds: a reader of a body whose
// numbers of the foreign order are swapped, the little-endian writers of words and longs, and
// the UTF-16 strings stored with a 32-bit count.

#include "printing/iff/IFFChunkStream.h"
#include "resources/MacGeometry.h"
#include "platform/base/VString.h"
#include "runtime/text/MacText.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <span>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

// The string made from stored UTF-8 bytes (invalid sequences become replacement characters).
// ASCII bytes, nearly every stored name, are widened straight into the string's buffer in one
// pass, eight at a time.
void SetStringFromStoredUTF8(std::span<const uint8_t> inBytes, ulmo::VString& outText);

// A 16- or 32-bit number of an older binary record: low byte first, or high byte first when the
// description is of the other byte order.
inline int16_t BinaryWord(const uint8_t* inBytes, bool inSwapped)
{
	return inSwapped ? int16_t((inBytes[0] << 8) | inBytes[1]) : int16_t(inBytes[0] | (inBytes[1] << 8));
}

inline uint32_t BinaryLong(const uint8_t* inBytes, bool inSwapped)
{
	const uint32_t b0 = inBytes[0], b1 = inBytes[1], b2 = inBytes[2], b3 = inBytes[3];
	return inSwapped ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3 : b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

namespace layout_bytes_detail {

// Widens the eight (or four) ASCII bytes at inBytes into units; false when one is not ASCII.
inline bool WidenEight(const uint8_t* inBytes, ulmo::UniChar* outUnits)
{
	uint64_t word;
	std::memcpy(&word, inBytes, 8);
	if ((word & 0x8080808080808080ULL) != 0)
		return false;
#if defined(__SSE2__) && defined(__x86_64__)
	_mm_storeu_si128(reinterpret_cast<__m128i*>(outUnits), _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(word)), _mm_setzero_si128()));
#else
	for (int k = 0; k < 8; ++k)
		outUnits[k] = inBytes[k];
#endif
	return true;
}

inline bool WidenFour(const uint8_t* inBytes, ulmo::UniChar* outUnits)
{
	uint32_t word;
	std::memcpy(&word, inBytes, 4);
	if ((word & 0x80808080U) != 0)
		return false;
#if defined(__SSE2__) && defined(__x86_64__)
	_mm_storel_epi64(reinterpret_cast<__m128i*>(outUnits), _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(word)), _mm_setzero_si128()));
#else
	for (int k = 0; k < 4; ++k)
		outUnits[k] = inBytes[k];
#endif
	return true;
}

// Widens inCount ASCII bytes into outUnits; false when one is not (some units written then).
// The last group overlaps the one before it instead of going byte by byte.
inline bool WidenASCII(const uint8_t* inBytes, size_t inCount, ulmo::UniChar* outUnits)
{
	if (inCount >= 8) {
		for (size_t i = 0; i + 8 < inCount; i += 8) {
			if (!WidenEight(inBytes + i, outUnits + i))
				return false;
		}
		return WidenEight(inBytes + inCount - 8, outUnits + inCount - 8);
	}
	if (inCount >= 4)
		return WidenFour(inBytes, outUnits) && WidenFour(inBytes + inCount - 4, outUnits + inCount - 4);
	for (size_t i = 0; i < inCount; ++i) {
		if (inBytes[i] >= 0x80)
			return false;
		outUnits[i] = inBytes[i];
	}
	return true;
}

} // namespace layout_bytes_detail

// The units of stored bytes that are all ASCII, widened into outUnits (room for as many);
// false when one is not (some units written then).
inline bool WidenStoredASCII(std::span<const uint8_t> inBytes, ulmo::UniChar* outUnits)
{
	return layout_bytes_detail::WidenASCII(inBytes.data(), inBytes.size(), outUnits);
}

struct LayoutKindBytesReader {
	std::span<const uint8_t> fBytes;
	size_t fAt;
	bool fSwap;

	// The stored numbers are little-endian, or big-endian when fSwap is set.
	uint16_t FromStoredOrder(uint16_t inValue) const
	{
		return fSwap != (std::endian::native == std::endian::big) ? __builtin_bswap16(inValue) : inValue;
	}
	uint32_t FromStoredOrder(uint32_t inValue) const
	{
		return fSwap != (std::endian::native == std::endian::big) ? __builtin_bswap32(inValue) : inValue;
	}

	size_t Left() const { return fAt < fBytes.size() ? fBytes.size() - fAt : 0; }
	// The word or long at a place the caller has found inside the bytes: no test, no move.
	int16_t WordAt(size_t inAt) const
	{
		uint16_t value;
		std::memcpy(&value, fBytes.data() + inAt, 2);
		return int16_t(FromStoredOrder(value));
	}
	uint32_t LongAt(size_t inAt) const
	{
		uint32_t value;
		std::memcpy(&value, fBytes.data() + inAt, 4);
		return FromStoredOrder(value);
	}
	// The four words at a place the caller has found (top, left, bottom, right) in one load,
	// each swapped in place when the order is foreign: no word goes through memory alone.
	MacRect RectAt(size_t inAt) const
	{
		uint64_t value;
		std::memcpy(&value, fBytes.data() + inAt, 8);
		if (fSwap != (std::endian::native == std::endian::big))
			value = ((value & 0x00FF00FF00FF00FFull) << 8) | ((value >> 8) & 0x00FF00FF00FF00FFull);
		int16_t words[4];
		std::memcpy(words, &value, 8);
		return { words[0], words[1], words[2], words[3] };
	}
	bool Byte(uint8_t& outValue)
	{
		if (Left() < 1)
			return false;
		outValue = fBytes[fAt++];
		return true;
	}
	// Words and longs: one load of the stored bytes, one swap when the order is foreign.
	bool Word(int16_t& outValue)
	{
		if (Left() < 2)
			return false;
		uint16_t value;
		std::memcpy(&value, fBytes.data() + fAt, 2);
		fAt += 2;
		outValue = int16_t(FromStoredOrder(value));
		return true;
	}
	bool Long(uint32_t& outValue)
	{
		if (Left() < 4)
			return false;
		uint32_t value;
		std::memcpy(&value, fBytes.data() + fAt, 4);
		fAt += 4;
		outValue = FromStoredOrder(value);
		return true;
	}
	bool Long(int32_t& outValue)
	{
		uint32_t value = 0;
		if (!Long(value))
			return false;
		outValue = int32_t(value);
		return true;
	}
	// A name of a length byte and its bytes (UTF-8 or Mac text): the bytes where they lie.
	bool NameBytes(std::span<const uint8_t>& outBytes)
	{
		uint8_t length = 0;
		if (!Byte(length) || Left() < length)
			return false;
		outBytes = fBytes.subspan(fAt, length);
		fAt += length;
		return true;
	}
};

inline void AppendKindWord(std::vector<uint8_t>& ioData, int16_t inValue)
{
	ioData.push_back(uint8_t(uint16_t(inValue) & 0xFF));
	ioData.push_back(uint8_t(uint16_t(inValue) >> 8));
}

inline void AppendKindLong(std::vector<uint8_t>& ioData, uint32_t inValue)
{
	for (int shift = 0; shift < 32; shift += 8)
		ioData.push_back(uint8_t(inValue >> shift));
}

// A stored wide string: a 32-bit count, the UTF-16 units and a terminating 0 unit. A count of
// -1 gives a null string, another count below 1 an empty one; -8 for a count whose units and 0
// unit the chunk's or body's bytes left do not hold (checked before anything is made).
[[nodiscard]] int32_t ReadIFFUnicodeString(IFFContext& ioContext, ulmo::VString& outText);
[[nodiscard]] int32_t ReadIFFUnicodeString(LayoutKindBytesReader& ioIn, ulmo::VString& outText);
// The string as ReadIFFUnicodeString reads it; with inNullFlag a null string is written as the
// count -1, without it as an empty one.
void WriteIFFUnicodeString(std::vector<uint8_t>& ioData, const ulmo::VString& inText, bool inNullFlag);
