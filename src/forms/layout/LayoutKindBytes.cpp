#include "forms/layout/LayoutKindBytes.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

using namespace ulmo;

namespace {

// Widens the eight (or four) ASCII bytes at inBytes into units; false when one is not ASCII.
bool WidenEight(const uint8_t* inBytes, UniChar* outUnits)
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

bool WidenFour(const uint8_t* inBytes, UniChar* outUnits)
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
bool WidenASCII(const uint8_t* inBytes, size_t inCount, UniChar* outUnits)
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

} // namespace

bool WidenStoredASCII(std::span<const uint8_t> inBytes, UniChar* outUnits)
{
	return WidenASCII(inBytes.data(), inBytes.size(), outUnits);
}

void SetStringFromStoredUTF8(std::span<const uint8_t> inBytes, VString& outText)
{
	// Widened on the stack, then copied into a buffer of exactly the count: the string's
	// write-in-place calls would check the buffer's owner and scan the units for surrogates
	// again, which costs more than the widening itself.
	constexpr size_t kShortText = 256;
	UniChar units[kShortText];
	const size_t count = inBytes.size();
	if (count <= kShortText && WidenASCII(inBytes.data(), count, units))
		outText = VString(units, VIndex(count));
	else
		outText.FromUTF8(reinterpret_cast<const char*>(inBytes.data()), count);
}

int32_t ReadKindUnicodeString(IFFContext& ioContext, VString& outText)
{
	int32_t count = 0;
	int32_t err = IFFReadLongs(ioContext, &count, 4);
	if (err != 0)
		return err;
	outText.Clear();
	if (count <= 0)
		return 0;
	if (count > IFFChunkBytesLeft(ioContext) / 2 - 1)
		return kIFFChunkTooShort;
	std::vector<UniChar> units(static_cast<size_t>(count) + 1);
	if ((err = IFFReadWords(ioContext, units.data(), int32_t(units.size() * 2))) != 0)
		return err;
	outText.AppendUniChars(units.data(), VIndex(count));
	return 0;
}

void AppendKindUnicodeString(std::vector<uint8_t>& ioData, const VString& inText)
{
	AppendKindLong(ioData, uint32_t(inText.GetLength()));
	if (inText.IsEmpty())
		return;
	for (VIndex i = 0; i < inText.GetLength(); ++i)
		AppendKindWord(ioData, int16_t(inText[i]));
	AppendKindWord(ioData, 0);
}
