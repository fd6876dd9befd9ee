#pragma once

// Numbers of the language as text: reading typed text leniently (thousands separators,
// spaces and letters skipped), writing reals with 13 significant digits, and the small
// integer, hexadecimal and Pascal-string helpers of the older code.

#include "platform/base/VString.h"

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
ulmo::VIndex LongTextLength(ulmo::sLONG8 inValue);
// That text written into the first inLength units of outUnits, inLength its LongTextLength.
void WriteLongText(ulmo::sLONG8 inValue, ulmo::VIndex inLength, ulmo::UniChar* outUnits);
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
