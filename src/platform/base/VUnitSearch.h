#pragma once

// Searches of UTF-16 texts unit for unit, faster than the standard library's on long texts.

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ulmo {

// The first place at or after inFrom where inUnit stands in inText; npos when it stands nowhere
// there (or inFrom is past the end).
inline size_t FindUnit(std::u16string_view inText, char16_t inUnit, size_t inFrom = 0)
{
	const char16_t* units = inText.data();
	const size_t size = inText.size();
	size_t i = inFrom;
#if defined(__SSE2__)
	// Sixteen units at a time, their two masks tested as one.
	const __m128i wanted = _mm_set1_epi16(short(inUnit));
	for (; i + 16 <= size; i += 16) {
		const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)), wanted);
		const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8)), wanted);
		if (const unsigned found = unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high))))
			return i + unsigned(__builtin_ctz(found));
	}
#endif
	for (; i < size; ++i)
		if (units[i] == inUnit)
			return i;
	return std::u16string_view::npos;
}

// The first place at or after inFrom where inPattern stands in inText, unit for unit; npos when
// it stands nowhere there. As std::u16string_view::find: an empty pattern is found at inFrom
// when inFrom is not past the end.
inline size_t FindUnits(std::u16string_view inText, std::u16string_view inPattern, size_t inFrom = 0)
{
	const size_t count = inPattern.size();
	if (inFrom > inText.size() || inText.size() - inFrom < count)
		return std::u16string_view::npos;
	if (count == 0)
		return inFrom;
	const char16_t* units = inText.data();
	const char16_t* pattern = inPattern.data();
	const size_t starts = inText.size() - count + 1; // places a match may begin, plus one
	const char16_t first = pattern[0];
	const char16_t last = pattern[count - 1];
	auto middleSame = [&](size_t inAt) { return count <= 2 || std::memcmp(units + inAt + 1, pattern + 1, (count - 2) * sizeof(char16_t)) == 0; };
	size_t i = inFrom;
#if defined(__SSE2__)
	// Eight places at a time: only where the first and the last unit both stand is the rest
	// compared.
	const __m128i firsts = _mm_set1_epi16(short(first));
	const __m128i lasts = _mm_set1_epi16(short(last));
	for (; i + 8 <= starts; i += 8) {
		const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
		const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + count - 1));
		unsigned candidates = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(head, firsts), _mm_cmpeq_epi16(tail, lasts))));
		while (candidates) {
			const unsigned bit = unsigned(__builtin_ctz(candidates));
			candidates &= ~(3u << bit); // two mask bits a unit
			if (middleSame(i + bit / 2))
				return i + bit / 2;
		}
	}
#endif
	for (; i < starts; ++i)
		if (units[i] == first && units[i + count - 1] == last && middleSame(i))
			return i;
	return std::u16string_view::npos;
}


} // namespace ulmo
