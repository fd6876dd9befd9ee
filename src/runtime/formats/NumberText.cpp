#include "runtime/formats/NumberText.h"

#include "runtime/formats/FormatCharacters.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace ulmo;

namespace {

// Whether a real of magnitude below 2^63 has no fraction: its integer converted back is itself.
inline bool IsWholeInRange(Real inValue)
{
	return Real(sLONG8(inValue)) == inValue;
}

} // namespace

namespace {

constexpr UniChar kMinusSign = 0x2212;

bool IsDigit(UniChar c)
{
	return c >= '0' && c <= '9';
}

bool IsMinus(UniChar c)
{
	return c == '-' || c == kMinusSign;
}

VString PascalText(const uBYTE* inPascal)
{
	VString text;
	if (inPascal)
		CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return text;
}

} // namespace

UniChar GetSystemDecimalPoint()
{
	return GetFormatDecimalPoint();
}

namespace {

constexpr Real kExactTens[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// A plain number text: an optional "-", digits, and optionally the separator and digits, with
// at most 15 digits once the fraction's trailing zeros are left out. Its value as the general
// reading gives it (the same integer and exact power of ten); false for any other text.
// inWithFraction false: the digits alone, no separator.
bool ParsePlainReal(std::u16string_view inText, UniChar inSeparator, Real& outValue, bool inWithFraction = true)
{
	const UniChar* at = inText.data();
	const UniChar* const end = at + inText.size();
	const bool negative = at != end && *at == '-';
	at += negative;
	const UniChar* const digits = at;
	uint64_t m = 0;
	while (at != end && IsDigit(*at))
		m = m * 10 + (*at++ - '0');
	size_t count = size_t(at - digits);
	if (count == 0)
		return false;
	size_t fraction = 0;
	if (at != end) {
		if (!inWithFraction || *at != inSeparator || end - at < 2)
			return false;
		const UniChar* const first = ++at;
		const UniChar* last = end;
		while (last != first && last[-1] == '0')
			--last;
		for (; at != last; ++at) {
			if (!IsDigit(*at))
				return false;
			m = m * 10 + (*at - '0');
		}
		for (; at != end; ++at)
			if (*at != '0')
				return false;
		fraction = size_t(last - first);
		count += fraction;
	}
	if (count > 15)
		return false;
	const Real value = fraction == 0 ? Real(m) : Real(m) / kExactTens[fraction];
	outValue = negative ? -value : value;
	return true;
}

} // namespace

Real ParseRealText(const VString& inText, UniChar inSeparator)
{
	return ParseRealUnits(inText.View(), inSeparator);
}

Real ParseRealUnits(std::u16string_view inText, UniChar inSeparator)
{
	// Digits alone (a "-" before them) read the same whatever the point, which is never a
	// digit nor a minus: the system's is asked for the others only.
	if (Real plain; inSeparator == 0 && ParsePlainReal(inText, 0, plain, false))
		return plain;
	UniChar sep = inSeparator ? inSeparator : GetSystemDecimalPoint();
	if (Real plain; !IsDigit(sep) && !IsMinus(sep) && ParsePlainReal(inText, sep, plain))
		return plain;
	const VIndex n = VIndex(inText.size());
	auto at = [&](VIndex i) -> UniChar { return i < n ? inText[i] : UniChar(0); };

	bool negative = false;
	VIndex i = 0;
	while (i < n) {
		UniChar c = inText[i];
		if (IsDigit(c) || (c == sep && IsDigit(at(i + 1))))
			break;
		++i;
		if (c == '+')
			break;
		if (IsMinus(c)) {
			negative = true;
			break;
		}
	}

	std::string intDigits, fracDigits, expDigits;
	bool hadSeparator = false, hadExponent = false, expNegative = false;
	enum {
		kInteger,
		kFraction,
		kExponent,
		kDone
	} phase = kInteger;
	auto startsExponent = [&](VIndex j, bool inSignAllowed) {
		UniChar c = at(j), next = at(j + 1);
		return (c == 'e' || c == 'E') && (IsDigit(next) || (inSignAllowed && (next == '+' || IsMinus(next))));
	};
	while (i < n && phase != kDone) {
		UniChar c = inText[i];
		if (phase == kInteger) {
			if (IsDigit(c))
				intDigits += char(c);
			else if (c == sep && IsDigit(at(i + 1))) {
				hadSeparator = true;
				phase = kFraction;
			} else if (IsMinus(c))
				phase = kDone;
			else if (startsExponent(i, true)) {
				hadExponent = true;
				phase = kExponent;
				if (at(i + 1) == '+' || IsMinus(at(i + 1))) {
					expNegative = IsMinus(at(i + 1));
					++i;
				}
			}
		} else if (phase == kFraction) {
			if (IsDigit(c))
				fracDigits += char(c);
			else if (startsExponent(i, true)) {
				hadExponent = true;
				phase = kExponent;
				if (at(i + 1) == '+' || IsMinus(at(i + 1))) {
					expNegative = IsMinus(at(i + 1));
					++i;
				}
			}
		} else if (IsDigit(c) && expDigits.size() < 9)
			expDigits += char(c);
		++i;
	}

	while (!fracDigits.empty() && fracDigits.back() == '0')
		fracDigits.pop_back();
	sLONG8 writtenExp = 0;
	for (char c : expDigits)
		writtenExp = writtenExp * 10 + (c - '0');
	if (expNegative)
		writtenExp = -writtenExp;

	// The first 15 digits gathered into an integer; any further digit makes the number too long.
	std::string all = intDigits + fracDigits;
	bool tooLong = all.size() > 15;
	sLONG8 m = 0;
	for (size_t k = 0; k < all.size() && k < 15; ++k)
		m = m * 10 + (all[k] - '0');
	sLONG8 e = writtenExp - sLONG8(fracDigits.size());
	Real value;
	if (!tooLong && e >= 0 && sLONG8(all.size()) + e <= 15) {
		for (sLONG8 k = 0; k < e; ++k)
			m *= 10;
		value = Real(m);
	} else if (!tooLong && e >= -22 && e <= 22) {
		// At most 15 digits (below 2^53) and a power of ten a real holds exactly: one product or
		// quotient, correctly rounded, gives what the standard conversion gives.
		value = e < 0 ? Real(m) / kExactTens[-e] : Real(m) * kExactTens[e];
	} else if (hadSeparator || hadExponent || tooLong) {
		// The standard conversion of the digits and the exponent; a very long run of digits
		// is cut to its first 40, the exponent counting the rest, so the magnitude stays.
		size_t start = all.find_first_not_of('0');
		if (start == std::string::npos)
			value = 0;
		else {
			std::string digits = all.substr(start);
			sLONG8 exponent = e;
			if (digits.size() > 40) {
				exponent += sLONG8(digits.size() - 40);
				digits.resize(40);
			}
			std::string text = digits + "E" + std::to_string(exponent);
			value = 0;
			auto result = std::from_chars(text.data(), text.data() + text.size(), value);
			if (result.ec == std::errc::result_out_of_range)
				value = exponent > 0 ? HUGE_VAL : 0.0;
		}
	} else
		value = Real(m);
	return negative ? -value : value;
}

Real PascalToReal(const uBYTE* inPascal, bool inUsePoint)
{
	return ParseRealText(PascalText(inPascal), inUsePoint ? UniChar('.') : UniChar(0));
}

sLONG8 PascalToLong8(const uBYTE* inPascal)
{
	if (!inPascal)
		return 0;
	uLONG8 value = 0;
	bool negative = false;
	for (int k = 1; k <= inPascal[0]; ++k) {
		uBYTE c = inPascal[k];
		if (c >= '0' && c <= '9')
			value = value * 10 + (c - '0'); // wraps like the integer it is kept in
		else if (c == '-')
			negative = !negative;
	}
	return negative ? sLONG8(0 - value) : sLONG8(value);
}

sLONG PascalToLong(const uBYTE* inPascal)
{
	if (!inPascal)
		return 0;
	uLONG value = 0;
	bool negative = false;
	for (int k = 1; k <= inPascal[0]; ++k) {
		uBYTE c = inPascal[k];
		if (c >= '0' && c <= '9')
			value = value * 10 + (c - '0');
		else if (c == '-')
			negative = !negative;
	}
	return negative ? sLONG(0 - value) : sLONG(value);
}

uLONG HexPascalToLong(const uBYTE* inPascal)
{
	uLONG value = 0;
	for (int k = 1; inPascal && k <= inPascal[0]; ++k) {
		uBYTE c = inPascal[k];
		int digit = c >= '0' && c <= '9' ? c - '0'
			: c >= 'a' && c <= 'f'       ? c - 'a' + 10
			: c >= 'A' && c <= 'F'       ? c - 'A' + 10
										 : -1;
		if (digit >= 0)
			value = (value << 4) | uLONG(digit);
	}
	return value;
}

namespace {

// "%.13g" of a real from 1 to 1e13 with a fraction, without the C library, inPoint as the
// point: the 13 digits are the value scaled and rounded, taken only when the rounding is
// certain (the remainder, exact through a fused multiply-add, is clear of a half) and keeps
// 13 digits; answers 0 otherwise, for the general conversion to decide.
template <typename Unit>
size_t WriteShortReal(Real inValue, Unit* outChars, Unit inPoint)
{
	static constexpr Real kPowers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13 };
	const Real a = std::fabs(inValue);
	if (!(a >= 1 && a < 1e13))
		return 0;
	int whole = 1;
	while (whole < 13 && a >= kPowers[whole])
		++whole;
	const Real scale = kPowers[13 - whole];
	const Real scaled = std::round(a * scale);
	if (!(scaled >= 1e12 && scaled < 1e13))
		return 0;
	if (std::fabs(std::fma(a, scale, -scaled)) > 0.4999)
		return 0;
	// Two digits at a time from the last ones back.
	static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
									 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
									 "8081828384858687888990919293949596979899";
	char digits[16];
	uLONG8 m = uLONG8(scaled);
	for (int k = 11; k >= 1; k -= 2) {
		const unsigned pair = unsigned(m % 100) * 2;
		m /= 100;
		digits[k] = kPairs[pair];
		digits[k + 1] = kPairs[pair + 1];
	}
	digits[0] = char('0' + m);
	int last = 12;
	while (last >= whole && digits[last] == '0')
		--last;
	Unit* out = outChars;
	if (inValue < 0)
		*out++ = '-';
	for (int k = 0; k < whole; ++k)
		*out++ = Unit(digits[k]);
	if (last >= whole) {
		*out++ = inPoint;
		for (int k = whole; k <= last; ++k)
			*out++ = Unit(digits[k]);
	}
	return size_t(out - outChars);
}

// What "%.13g" writes (with the short forms below), in ASCII with "." as the point; answers
// the length, 0 for NaN.
size_t WriteRealASCII(Real inValue, char (&outChars)[kRealTextRoom])
{
	if (std::isnan(inValue))
		return 0;
	char* const begin = outChars;
	char* const end = outChars + kRealTextRoom;
	if (std::isinf(inValue)) {
		const char* text = inValue > 0 ? "INF" : "-INF";
		size_t length = std::strlen(text);
		std::memcpy(begin, text, length);
		return length;
	}
	Real a = std::fabs(inValue);
	if (a >= 1 && a < 1e13 && IsWholeInRange(inValue))
		return size_t(std::to_chars(begin, end, sLONG8(inValue)).ptr - begin);
	if (a >= 1e-16 && a < 1) {
		int e = 13 + int(std::fabs(std::log10(a)));
		sLONG8 mantissa = sLONG8(std::llround(a * std::pow(10.0, e)));
		char digits[32];
		size_t length = size_t(std::to_chars(digits, digits + sizeof(digits), mantissa).ptr - digits);
		int z = e - int(length);
		char* out = begin;
		if (inValue < 0)
			*out++ = '-';
		if (z < 0) {
			*out++ = '1';
			return size_t(out - begin);
		}
		while (length > 0 && digits[length - 1] == '0')
			--length;
		// At most "-0." and 29 zeros before 14 digits: the room holds them.
		*out++ = '0';
		*out++ = '.';
		out = std::fill_n(out, z, '0');
		out = std::copy_n(digits, length, out);
		return size_t(out - begin);
	}
	if (size_t length = WriteShortReal<char>(inValue, begin, '.'))
		return length;
	return size_t(std::to_chars(begin, end, inValue, std::chars_format::general, 13).ptr - begin);
}

// ASCII characters as UTF-16 units, "." as the separator (the system's when 0, asked only when
// the text has a point).
VIndex WidenRealASCII(const char* inChars, size_t inCount, UniChar* outUnits, UniChar inSeparator)
{
	UniChar sep = inSeparator;
	for (size_t i = 0; i < inCount; ++i) {
		if (inChars[i] == '.') {
			if (!sep)
				sep = GetSystemDecimalPoint();
			outUnits[i] = sep;
		} else
			outUnits[i] = UniChar(uBYTE(inChars[i]));
	}
	return VIndex(inCount);
}

} // namespace

VIndex WriteRealText(Real inValue, UniChar (&outUnits)[kRealTextRoom], UniChar inSeparator)
{
	// The usual reals straight in units: an integer of at most 13 digits, a short fraction.
	const Real a = std::fabs(inValue);
	if (a >= 1 && a < 1e13) {
		if (IsWholeInRange(inValue)) {
			UniChar digits[16];
			UniChar* const end = digits + std::size(digits);
			UniChar* at = end;
			for (uLONG8 m = uLONG8(a); m != 0; m /= 10)
				*--at = UniChar('0' + m % 10);
			UniChar* out = outUnits;
			if (inValue < 0)
				*out++ = '-';
			out = std::copy(at, end, out);
			return VIndex(out - outUnits);
		}
		if (size_t length = WriteShortReal<UniChar>(inValue, outUnits, inSeparator ? inSeparator : GetSystemDecimalPoint()))
			return VIndex(length);
	}
	char chars[kRealTextRoom];
	return WidenRealASCII(chars, WriteRealASCII(inValue, chars), outUnits, inSeparator);
}

void AppendRealText(Real inValue, VString& ioText, UniChar inSeparator)
{
	Real a = std::fabs(inValue);
	if (a >= 1 && a < 1e13 && IsWholeInRange(inValue)) {
		// An integer of at most 13 digits: its digits, as "%.13g" gives them.
		ioText.AppendLong8(sLONG8(inValue));
		return;
	}
	UniChar units[kRealTextRoom];
	ioText.AppendUniChars(units, WriteRealText(inValue, units, inSeparator));
}

VString FormatRealText(Real inValue, UniChar inSeparator)
{
	VString text;
	AppendRealText(inValue, text, inSeparator);
	return text;
}

void FormatRealToString(Real inValue, VString& outText, bool inUsePoint)
{
	if (std::isfinite(inValue) && inValue == std::trunc(inValue) && std::fabs(inValue) < 9.2e18) {
		outText.Clear();
		outText.AppendLong8(sLONG8(inValue));
		return;
	}
	outText = FormatRealText(inValue, inUsePoint ? UniChar('.') : UniChar(0));
}

void FormatRealToPascal(Real inValue, uBYTE* outPascal, bool inUsePoint)
{
	VString text;
	FormatRealToString(inValue, text, inUsePoint);
	CopyStringToPascal(text, outPascal, 81);
}

void LongToPascal(sLONG inValue, uBYTE* outPascal)
{
	std::string text = inValue == INT32_MIN ? std::string("-2147483648") : std::to_string(inValue);
	outPascal[0] = uBYTE(text.size());
	std::copy(text.begin(), text.end(), outPascal + 1);
}

void HexToPascal(uLONG inValue, uBYTE* outPascal, bool inPad)
{
	char digits[16];
	if (inPad)
		std::snprintf(digits, sizeof(digits), inValue <= 0xFFFF ? "0x%04X" : "0x%08X", unsigned(inValue));
	else
		std::snprintf(digits, sizeof(digits), "%X", unsigned(inValue));
	std::string text(digits);
	outPascal[0] = uBYTE(text.size());
	std::copy(text.begin(), text.end(), outPascal + 1);
}

void ByteToHex(uBYTE inValue, char* outText)
{
	std::snprintf(outText, 3, "%02X", unsigned(inValue));
}

void WordToHex(uWORD inValue, char* outText)
{
	std::snprintf(outText, 5, "%04X", unsigned(inValue));
}

void LongToHex(uLONG inValue, char* outText)
{
	std::snprintf(outText, 9, "%08X", unsigned(inValue));
}

Real RealMaxIgnoringNaN(Real inA, Real inB)
{
	if (std::isnan(inA))
		return inB;
	if (std::isnan(inB))
		return inA;
	return inA > inB ? inA : inB;
}

Real RealMinIgnoringNaN(Real inA, Real inB)
{
	if (std::isnan(inA))
		return inB;
	if (std::isnan(inB))
		return inA;
	return inA < inB ? inA : inB;
}

Real IntPower(Real inX, sLONG inN)
{
	uLONG8 n = inN < 0 ? uLONG8(-sLONG8(inN)) : uLONG8(inN);
	Real result = 1, base = inX;
	while (n) {
		if (n & 1)
			result *= base;
		base *= base;
		n >>= 1;
	}
	return inN < 0 ? 1 / result : result;
}
