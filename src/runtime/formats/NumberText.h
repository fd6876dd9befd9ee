#pragma once

// Numbers of the language as text: reading typed text leniently (thousands separators,
// spaces and letters skipped), writing reals with 13 significant digits, and the small
// integer, hexadecimal and Pascal-string helpers of the older code.

#include "platform/base/VString.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// inSeparator 0: the first character of the system's decimal separator. An empty or
// unreadable text gives 0.
ulmo::Real ParseRealText(const ulmo::VString& inText, ulmo::UniChar inSeparator = 0);
ulmo::Real ParseRealUnits(std::u16string_view inText, ulmo::UniChar inSeparator = 0);
// With inUsePoint ".", else the system's separator.
ulmo::Real PascalToReal(const ulmo::uBYTE* inPascal, bool inUsePoint);
// Every ASCII digit in order; each "-" anywhere toggles the sign; the rest is ignored.
ulmo::sLONG PascalToLong(const ulmo::uBYTE* inPascal);
ulmo::sLONG8 PascalToLong8(const ulmo::uBYTE* inPascal);
// Each hexadecimal digit shifts in four bits; the rest is ignored.
ulmo::uLONG HexPascalToLong(const ulmo::uBYTE* inPascal);

// NaN: empty; infinities "INF" and "-INF"; otherwise 13 significant digits.
ulmo::VString FormatRealText(ulmo::Real inValue, ulmo::UniChar inSeparator = 0);
// The same text appended to ioText.
void AppendRealText(ulmo::Real inValue, ulmo::VString& ioText, ulmo::UniChar inSeparator = 0);
// The same text written into outUnits; answers its length (0 for NaN).
constexpr ulmo::VIndex kRealTextRoom = 64;
ulmo::VIndex WriteRealText(ulmo::Real inValue, ulmo::UniChar (&outUnits)[kRealTextRoom], ulmo::UniChar inSeparator = 0);
// The units of an integer's text (its digits, "-" before them when negative).
inline ulmo::VIndex LongTextLength(ulmo::sLONG8 inValue);
// That text written into the first inLength units of outUnits, inLength its LongTextLength.
[[gnu::always_inline]] inline void WriteLongText(ulmo::sLONG8 inValue, ulmo::VIndex inLength, ulmo::UniChar* outUnits);
// Whether a real's text is the text of sLONG8(inValue): whole, of 1 to 13 digits.
inline bool IsRealTextLong(ulmo::Real inValue)
{
	const ulmo::Real a = inValue < 0 ? -inValue : inValue;
	return a >= 1 && a < 1e13 && ulmo::Real(ulmo::sLONG8(inValue)) == inValue;
}
// Whole values as integers; others with "." (inUsePoint) or the system's separator.
void FormatRealToString(ulmo::Real inValue, ulmo::VString& outText, bool inUsePoint);
void FormatRealToPascal(ulmo::Real inValue, ulmo::uBYTE* outPascal, bool inUsePoint);
void LongToPascal(ulmo::sLONG inValue, ulmo::uBYTE* outPascal);
// Upper-case digits without leading zeros; with inPad, "0x" and 4 or 8 digits.
void HexToPascal(ulmo::uLONG inValue, ulmo::uBYTE* outPascal, bool inPad);
// Exactly 2, 4 or 8 upper-case digits and a terminating zero byte.
void ByteToHex(ulmo::uBYTE inValue, char* outText);
void WordToHex(ulmo::uWORD inValue, char* outText);
void LongToHex(ulmo::uLONG inValue, char* outText);

// When one value is NaN the other is the answer.
ulmo::Real RealMaxIgnoringNaN(ulmo::Real inA, ulmo::Real inB);
ulmo::Real RealMinIgnoringNaN(ulmo::Real inA, ulmo::Real inB);
// x to the power n by repeated squaring; a negative n gives 1 / x^|n|.
ulmo::Real IntPower(ulmo::Real inX, ulmo::sLONG inN);

// The first character of the system's decimal separator ("." when it has none), as the
// start-up took it into the format characters.
ulmo::UniChar GetSystemDecimalPoint();

namespace number_text {

inline constexpr ulmo::uLONG8 kPowersOfTen[] = { 1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
	10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
	100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull };

// The units of the numbers 00 to 99, two for each.
struct DigitPairs {
	ulmo::UniChar fUnits[200];
	constexpr DigitPairs()
		: fUnits()
	{
		for (int i = 0; i < 100; ++i) {
			fUnits[2 * i] = ulmo::UniChar('0' + i / 10);
			fUnits[2 * i + 1] = ulmo::UniChar('0' + i % 10);
		}
	}
};
inline constexpr DigitPairs kDigitPairs;

inline ulmo::uLONG8 Magnitude(ulmo::sLONG8 inValue)
{
	return inValue < 0 ? 0 - ulmo::uLONG8(inValue) : ulmo::uLONG8(inValue);
}

} // namespace number_text

inline ulmo::VIndex LongTextLength(ulmo::sLONG8 inValue)
{
	// The digit count from the bit width (log10(2) is about 1233/4096), one fewer below the power
	// of ten it reaches. Setting the low bit moves no magnitude across a power of ten (those
	// from 10 up are even) and gives 0 its one digit.
	const ulmo::uLONG8 magnitude = number_text::Magnitude(inValue) | 1;
	const int digits = (std::bit_width(magnitude) * 1233) >> 12;
	return ulmo::VIndex(digits + 1 - (magnitude < number_text::kPowersOfTen[digits]) + (inValue < 0));
}

[[gnu::always_inline]] inline void WriteLongText(ulmo::sLONG8 inValue, ulmo::VIndex inLength, ulmo::UniChar* outUnits)
{
	using number_text::kDigitPairs;
	ulmo::uLONG8 magnitude = number_text::Magnitude(inValue);
	ulmo::UniChar* chars = outUnits + inLength;
	// Two digits a division, from the last ones back; in 32 bits once the rest fits.
	while (magnitude > 0xFFFFFFFFull) {
		const ulmo::uLONG8 rest = magnitude / 100;
		chars -= 2;
		std::memcpy(chars, &kDigitPairs.fUnits[2 * (magnitude - rest * 100)], 2 * sizeof(ulmo::UniChar));
		magnitude = rest;
	}
	uint32_t small = uint32_t(magnitude);
	// Four digits a division while they last, then two.
	while (small >= 10000) {
		const uint32_t rest = small / 10000;
		const uint32_t four = small - rest * 10000;
		const uint32_t high = four / 100;
		chars -= 4;
		std::memcpy(chars, &kDigitPairs.fUnits[2 * high], 2 * sizeof(ulmo::UniChar));
		std::memcpy(chars + 2, &kDigitPairs.fUnits[2 * (four - high * 100)], 2 * sizeof(ulmo::UniChar));
		small = rest;
	}
	if (small >= 100) {
		const uint32_t rest = small / 100;
		chars -= 2;
		std::memcpy(chars, &kDigitPairs.fUnits[2 * (small - rest * 100)], 2 * sizeof(ulmo::UniChar));
		small = rest;
	}
	if (small >= 10) {
		chars -= 2;
		std::memcpy(chars, &kDigitPairs.fUnits[2 * small], 2 * sizeof(ulmo::UniChar));
	} else
		*--chars = ulmo::UniChar('0' + small);
	if (inValue < 0)
		*--chars = '-';
}
