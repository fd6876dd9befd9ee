#pragma once

// Tests of UTF-16 texts made of plain ASCII (printable, and the controls from tab to carriage
// return), eight units at a time: whether a text is all plain, and whether two texts are the
// same once their capitals are made small.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ulmo {

inline bool IsPlainASCIIUnit(char16_t c) { return unsigned(c) - 0x20u < 0x5Fu || unsigned(c) - 0x09u < 5u; }
inline char16_t FoldASCIIUnit(char16_t c) { return unsigned(c) - unsigned('A') < 26u ? char16_t(c + 32) : c; }

enum class PlainAnswer { kNo, kYes, kUndecided };

#if defined(__SSE2__)
namespace plain_ascii_detail {

inline __m128i Load8(const char16_t* inUnits) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(inUnits)); }

// The four units at the start and the four at the end of a text of four to seven.
inline __m128i LoadEnds4(const char16_t* inUnits, size_t inSize)
{
	return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inUnits)), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(inUnits + inSize - 4)));
}

// inStep(offset) for blocks of eight units covering a text of at least eight, the last block
// ending at the text's end (overlapping the one before).
template <class Step>
[[gnu::always_inline]] inline void ForEachBlock(size_t inSize, Step inStep)
{
	// Most texts are short: two blocks, the same one for a text of eight.
	size_t at = 0;
	if (inSize > 16)
		for (; at + 8 < inSize; at += 8)
			inStep(at);
	else
		inStep(at);
	inStep(inSize - 8);
}

// Zero in a lane whose unit is printable ASCII (0x20 to 0x7E).
inline __m128i NotPrintable(__m128i inUnits) { return _mm_subs_epu16(_mm_sub_epi16(inUnits, _mm_set1_epi16(0x20)), _mm_set1_epi16(0x5E)); }

// All ones in a lane whose unit is plain ASCII.
inline __m128i PlainLanes(__m128i inUnits)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i control = _mm_subs_epu16(_mm_sub_epi16(inUnits, _mm_set1_epi16(0x09)), _mm_set1_epi16(0x04));
	return _mm_or_si128(_mm_cmpeq_epi16(NotPrintable(inUnits), zero), _mm_cmpeq_epi16(control, zero));
}

inline bool AllZero(__m128i inLanes) { return _mm_movemask_epi8(_mm_cmpeq_epi16(inLanes, _mm_setzero_si128())) == 0xFFFF; }

inline __m128i Folded(__m128i inUnits)
{
	const __m128i capital = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(inUnits, _mm_set1_epi16('A')), _mm_set1_epi16(25)), _mm_setzero_si128());
	return _mm_add_epi16(inUnits, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
}

} // namespace plain_ascii_detail
#endif

#if defined(__SSE2__)
namespace plain_ascii_detail {

// Whether every unit of a text of at least eight is plain ASCII, reading each unit once.
inline bool AllPlainExactly(const char16_t* inUnits, size_t inSize)
{
	bool plain = true;
	size_t at = 0;
	// Four blocks a step, their lanes tested together.
	for (; plain && at + 32 <= inSize; at += 32) {
		const __m128i lanes = _mm_and_si128(_mm_and_si128(PlainLanes(Load8(inUnits + at)), PlainLanes(Load8(inUnits + at + 8))), _mm_and_si128(PlainLanes(Load8(inUnits + at + 16)), PlainLanes(Load8(inUnits + at + 24))));
		plain = _mm_movemask_epi8(lanes) == 0xFFFF;
	}
	for (; plain && at + 8 < inSize; at += 8)
		plain = _mm_movemask_epi8(PlainLanes(Load8(inUnits + at))) == 0xFFFF;
	return plain && _mm_movemask_epi8(PlainLanes(Load8(inUnits + inSize - 8))) == 0xFFFF;
}

// What the units of a text of at least four leave once screened: zero lanes in outside when
// every unit is printable; any holds every unit's bits (a unit past ASCII sets one of 0xFF80).
struct Screen {
	__m128i outside = _mm_setzero_si128();
	__m128i any = _mm_setzero_si128();

	void Add(__m128i inUnits)
	{
		outside = _mm_or_si128(outside, NotPrintable(inUnits));
		any = _mm_or_si128(any, inUnits);
	}
	// True or false when the screen tells whether the text is plain ASCII; else the text holds
	// controls or delete, and only its units one by one tell.
	bool Tells(bool& outPlain) const
	{
		if (AllZero(outside))
			return outPlain = true;
		outPlain = false;
		return !AllZero(_mm_and_si128(any, _mm_set1_epi16(short(0xFF80))));
	}
};

} // namespace plain_ascii_detail
#endif

// Whether every unit of the text is plain ASCII.
inline bool AllPlainASCII(std::u16string_view inText)
{
	const char16_t* units = inText.data();
	const size_t size = inText.size();
#if defined(__SSE2__)
	if (size >= 4) {
		// Lines of text hold controls: a long text is read once, unit by unit's rules; a short
		// one screened first, the controls looked for when it holds some.
		using namespace plain_ascii_detail;
		if (size > 32)
			return AllPlainExactly(units, size);
		Screen screen;
		if (size >= 8)
			ForEachBlock(size, [&](size_t inAt) { screen.Add(Load8(units + inAt)); });
		else
			screen.Add(LoadEnds4(units, size));
		if (bool plain = false; screen.Tells(plain))
			return plain;
		if (size >= 8)
			return AllPlainExactly(units, size);
		return _mm_movemask_epi8(PlainLanes(LoadEnds4(units, size))) == 0xFFFF;
	}
#endif
	for (size_t k = 0; k < size; ++k)
		if (!IsPlainASCIIUnit(units[k]))
			return false;
	return true;
}

#if defined(__SSE2__)
// A probe of four to sixteen plain ASCII units held as values: what PlainASCIIProbe::Equals
// answers, in a loop over many texts that reads the probe only once. A text of at most sixteen
// units is read as two blocks of eight (or one of its first and last four) packed into one of
// sixteen bytes: a unit past 0xFF saturates to 0xFF, neither plain nor any unit of the probe.
class ShortPlainASCIIProbe {
public:
	// False when the probe (its units folded, and its letters' case bits) is not of four to
	// sixteen units.
	bool Set(std::u16string_view inFolded, std::u16string_view inLetters)
	{
		fSize = inFolded.size();
		if (fSize < 4 || fSize > 16 || inLetters.size() != fSize)
			return false;
		fFolded = Packed(inFolded.data(), fSize);
		fLetters = Packed(inLetters.data(), fSize);
		return true;
	}

	[[gnu::always_inline]] PlainAnswer Equals(std::u16string_view inText) const
	{
		using namespace plain_ascii_detail;
		const size_t size = inText.size();
		const char16_t* units = inText.data();
		if (size < 4)
			return AllPlainASCII(inText) ? PlainAnswer::kNo : PlainAnswer::kUndecided;
		if (size <= 16) {
			const __m128i bytes = Packed(units, size);
			// Equal units are plain themselves (a letter of the probe in either case).
			if (size == fSize && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, fLetters), fFolded)) == 0xFFFF)
				return PlainAnswer::kYes;
			// Printable (0x20 to 0x7E) in every byte: one more is above 0x20 as a signed byte.
			if (_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x20))) == 0xFFFF)
				return PlainAnswer::kNo;
		}
		return AllPlainASCII(inText) ? PlainAnswer::kNo : PlainAnswer::kUndecided;
	}

	// The first of the texts inFirst to inLast (inTextAt(i) each) that Equals does not answer
	// kNo, or inLast + 1 when there is none.
	template <class TextAt>
	int32_t SkipUnequal(int32_t inFirst, int32_t inLast, const TextAt& inTextAt) const
	{
		for (int32_t i = inFirst; i <= inLast; ++i)
			if (Equals(inTextAt(i)) != PlainAnswer::kNo)
				return i;
		return inLast + 1;
	}

private:
	// The units of a text of four to sixteen as sixteen bytes, saturated.
	[[gnu::always_inline]] static __m128i Packed(const char16_t* inUnits, size_t inSize)
	{
		using namespace plain_ascii_detail;
		if (inSize >= 8)
			return _mm_packus_epi16(Load8(inUnits), Load8(inUnits + inSize - 8));
		const __m128i ends = LoadEnds4(inUnits, inSize);
		return _mm_packus_epi16(ends, ends);
	}

	size_t fSize = 0;
	__m128i fFolded;
	__m128i fLetters;
};
#endif

// A text of plain ASCII compared with many others as EqualFoldedPlainASCII compares them.
class PlainASCIIProbe {
public:
	// False (and nothing kept) when the probe is not plain ASCII.
	bool Set(std::u16string_view inProbe)
	{
		fFolded.clear();
		fLetters.clear();
		if (!AllPlainASCII(inProbe))
			return false;
		for (char16_t c : inProbe) {
			const char16_t small = FoldASCIIUnit(c);
			fFolded.push_back(small);
			fLetters.push_back(small >= u'a' && small <= u'z' ? u'\x20' : u'\0');
		}
		return true;
	}

	// Whether the text is the probe once the capitals of both are made small: kYes or kNo;
	// kUndecided when a unit of the text is not plain ASCII.
	[[gnu::always_inline]] PlainAnswer Equals(std::u16string_view inText) const
	{
		const size_t size = inText.size();
		const char16_t* units = inText.data();
#if defined(__SSE2__)
		if (size >= 4) {
			// A unit with the case bit set where the probe holds a letter is the probe's unit
			// only if it is that letter in either case: equal units are plain themselves.
			using namespace plain_ascii_detail;
			Screen screen;
			if (size == fFolded.size()) {
				const char16_t* letters = fLetters.data();
				const char16_t* folded = fFolded.data();
				__m128i differ = _mm_setzero_si128();
				auto block = [&](__m128i inUnits, __m128i inLetters, __m128i inFolded) {
					differ = _mm_or_si128(differ, _mm_xor_si128(_mm_or_si128(inUnits, inLetters), inFolded));
					screen.Add(inUnits);
				};
				if (size >= 8)
					ForEachBlock(size, [&](size_t inAt) { block(Load8(units + inAt), Load8(letters + inAt), Load8(folded + inAt)); });
				else
					block(LoadEnds4(units, size), LoadEnds4(letters, size), LoadEnds4(folded, size));
				if (AllZero(differ))
					return PlainAnswer::kYes;
			} else if (size >= 8)
				ForEachBlock(size, [&](size_t inAt) { screen.Add(Load8(units + inAt)); });
			else
				screen.Add(LoadEnds4(units, size));
			bool plain = false;
			if (!screen.Tells(plain))
				plain = AllPlainASCII(inText);
			return plain ? PlainAnswer::kNo : PlainAnswer::kUndecided;
		}
#endif
		if (size != fFolded.size())
			return AllPlainASCII(inText) ? PlainAnswer::kNo : PlainAnswer::kUndecided;
		bool same = true;
		for (size_t k = 0; k < size; ++k) {
			if (!IsPlainASCIIUnit(units[k]))
				return PlainAnswer::kUndecided;
			same = same && FoldASCIIUnit(units[k]) == fFolded[k];
		}
		return same ? PlainAnswer::kYes : PlainAnswer::kNo;
	}

#if defined(__SSE2__)
	// False when the probe is not of four to sixteen units (or not plain).
	bool MakeShort(ShortPlainASCIIProbe& outProbe) const { return outProbe.Set(fFolded, fLetters); }
#endif

private:
	std::u16string fFolded; // the probe's units, capitals made small
	std::u16string fLetters; // 0x20 where the probe holds a letter, else 0
};

// Whether two texts of plain ASCII are the same once their capitals are made small: kYes or
// kNo; kUndecided when a unit of either is not plain ASCII.
inline PlainAnswer EqualFoldedPlainASCII(std::u16string_view inText1, std::u16string_view inText2)
{
	const size_t size = inText1.size();
#if defined(__SSE2__)
	if (size >= 4 && size == inText2.size()) {
		// Equal folded units are plain on both sides or on neither: the first text's screen
		// tells a match, both texts' screens a difference.
		using namespace plain_ascii_detail;
		__m128i differ = _mm_setzero_si128();
		Screen one, both;
		auto block = [&](__m128i inOne, __m128i inOther) {
			one.Add(inOne);
			both.Add(inOther);
			differ = _mm_or_si128(differ, _mm_xor_si128(Folded(inOne), Folded(inOther)));
		};
		const char16_t* units1 = inText1.data();
		const char16_t* units2 = inText2.data();
		if (size >= 8)
			ForEachBlock(size, [&](size_t inAt) { block(Load8(units1 + inAt), Load8(units2 + inAt)); });
		else
			block(LoadEnds4(units1, size), LoadEnds4(units2, size));
		bool plain = false;
		if (AllZero(differ)) {
			if (!one.Tells(plain))
				plain = AllPlainASCII(inText1);
			return plain ? PlainAnswer::kYes : PlainAnswer::kUndecided;
		}
		both.outside = _mm_or_si128(both.outside, one.outside);
		both.any = _mm_or_si128(both.any, one.any);
		if (!both.Tells(plain))
			plain = AllPlainASCII(inText1) && AllPlainASCII(inText2);
		return plain ? PlainAnswer::kNo : PlainAnswer::kUndecided;
	}
#endif
	if (size != inText2.size())
		return AllPlainASCII(inText1) && AllPlainASCII(inText2) ? PlainAnswer::kNo : PlainAnswer::kUndecided;
	bool same = true;
	for (size_t k = 0; k < size; ++k) {
		if (!IsPlainASCIIUnit(inText1[k]) || !IsPlainASCIIUnit(inText2[k]))
			return PlainAnswer::kUndecided;
		same = same && FoldASCIIUnit(inText1[k]) == FoldASCIIUnit(inText2[k]);
	}
	return same ? PlainAnswer::kYes : PlainAnswer::kNo;
}

} // namespace ulmo
