// The conversions of a legacy field's value into another kind, as a field of the new structure
// asks for it: through its text form from alpha and text, by value between numbers.

#include "database/legacy/LegacyQzRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Written by TextForm and compared by the conversion to boolean, so text made from a boolean
// converts back.
const char kTrueWord[] = "True";
const char kFalseWord[] = "False";

bool IsTextKind(uint8_t inKind) { return inKind == kLegacyAlpha || inKind == kLegacyText; }
bool IsNumberKind(uint8_t inKind)
{
	// Reals are left out because their value is in fReal, not in fInteger.
	return inKind == kLegacyBoolean || inKind == kLegacyInteger || inKind == kLegacyLong || inKind == kLegacyTime || inKind == kLegacyLong8;
}

std::string TextForm(const LegacyValue& inValue, uint8_t inKind)
{
	char text[64] = "";
	switch (inKind) {
	case kLegacyAlpha:
	case kLegacyText: return inValue.fBytes.substr(0, kLegacyAlphaMax);
	case kLegacyReal: std::snprintf(text, sizeof text, "%.15g", inValue.fReal); break;
	// Month first, the order in which the conversion to a date reads it back: 7 March 1998 is
	// 03/07/1998, and an empty date 00/00/0000.
	case kLegacyDate: std::snprintf(text, sizeof text, "%02u/%02u/%04u", inValue.fMonth, inValue.fDay, inValue.fYear); break;
	case kLegacyBoolean: return inValue.fInteger != 0 ? kTrueWord : kFalseWord;
	case kLegacyInteger:
	case kLegacyLong: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(inValue.fInteger)); break;
	// Only the low 32 bits are written, so 4294967297 gives "1".
	case kLegacyLong8: std::snprintf(text, sizeof text, "%d", int32_t(uint32_t(inValue.fInteger))); break;
	case kLegacyTime: {
		const long long seconds = inValue.fInteger;
		// 3725 seconds give 01:02:05; hours above 99 take more digits.
		std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
		break;
	}
	default: break;
	}
	return text;
}

// Reads the leading digits and keeps the low 32 bits: "12abc" gives 12, "abc" gives 0 and
// "3000000000" gives -1294967296.
int64_t ParsedLong(const std::string& inText) { return int32_t(std::strtoll(inText.c_str(), nullptr, 10)); }

int64_t ParsedTime(const std::string& inText)
{
	// Parts not given stay 0: "1:30" is 5400 seconds, and "2" alone is two hours.
	int hours = 0, minutes = 0, seconds = 0;
	return std::sscanf(inText.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) >= 1 ? int64_t(hours) * 3600 + minutes * 60 + seconds : 0;
}

// A number kind's value: 16 bits for boolean and integer, 32 for long integer and time.
int64_t NumberOf(const LegacyValue& inValue, uint8_t inKind)
{
	switch (inKind) {
	case kLegacyBoolean:
	case kLegacyInteger: return int16_t(inValue.fInteger);
	case kLegacyLong:
	case kLegacyTime: return int32_t(inValue.fInteger);
	default: return inValue.fInteger;
	}
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The limits keep llround inside 64
// bits, and NaN and infinities give 0.
int64_t RoundedToNearest(double inReal) { return std::isfinite(inReal) ? int64_t(std::llround(std::fmax(std::fmin(inReal, 9.2e18), -9.2e18))) : 0; }

} // namespace

LegacyValue ConvertLegacyValue(const LegacyValue& inValue, uint8_t inFrom, uint8_t inTo)
{
	// A pair of kinds without a conversion returns this value with its zeros.
	LegacyValue out;
	const bool fromText = IsTextKind(inFrom);
	// Numbers, dates and times are parsed from the first 80 bytes only.
	const std::string text = fromText ? inValue.fBytes.substr(0, kLegacyAlphaMax) : std::string();
	switch (inTo) {
	case kLegacyAlpha:
	case kLegacyText:
		out.fBytes = fromText || inFrom == kLegacyReal || inFrom == kLegacyDate || IsNumberKind(inFrom) ? TextForm(inValue, inFrom) : std::string();
		// An alpha has a value even when empty, a text only when it has characters.
		out.fHasValue = inTo == kLegacyAlpha || !out.fBytes.empty();
		break;
	case kLegacyReal:
		if (fromText)
			out.fReal = std::strtod(text.c_str(), nullptr);
		else if (IsNumberKind(inFrom))
			out.fReal = double(NumberOf(inValue, inFrom));
		break;
	case kLegacyDate:
		if (fromText) {
			unsigned month = 0, day = 0, year = 0;
			// All three numbers are required, and the limits are tested before the casts to 16
			// bits could shorten them.
			if (std::sscanf(text.c_str(), "%u/%u/%u", &month, &day, &year) == 3 && month <= 12 && day <= 31 && year <= 65535) {
				out.fMonth = uint16_t(month);
				out.fDay = uint16_t(day);
				out.fYear = uint16_t(year);
			}
		}
		break;
	case kLegacyBoolean:
		// The match is exact: "true" or "True " gives false.
		if (fromText)
			out.fInteger = text == kTrueWord;
		else if (inFrom == kLegacyReal)
			out.fInteger = inValue.fReal != 0;
		else if (IsNumberKind(inFrom))
			out.fInteger = NumberOf(inValue, inFrom) != 0;
		break;
	case kLegacyInteger:
		// Text and reals keep their low 16 bits, so 70000.0 becomes 4464, while a long integer or
		// time outside -32767 to 32767 becomes 0.
		if (fromText)
			out.fInteger = int16_t(ParsedLong(text));
		else if (inFrom == kLegacyReal)
			out.fInteger = int16_t(RoundedToNearest(inValue.fReal));
		else if (inFrom == kLegacyLong || inFrom == kLegacyTime)
			out.fInteger = NumberOf(inValue, inFrom) >= -32767 && NumberOf(inValue, inFrom) <= 32767 ? NumberOf(inValue, inFrom) : 0;
		else if (IsNumberKind(inFrom))
			out.fInteger = int16_t(inValue.fInteger);
		break;
	case kLegacyLong:
	case kLegacyTime:
		// A boolean gives 0 as a time, but as a long integer its stored word unchanged, so 256
		// stays 256. Reals are rounded and then cut to 32 bits.
		if (fromText)
			out.fInteger = inTo == kLegacyTime ? ParsedTime(text) : ParsedLong(text);
		else if (inFrom == kLegacyReal)
			out.fInteger = int32_t(RoundedToNearest(inValue.fReal));
		else if (inFrom == kLegacyBoolean)
			out.fInteger = inTo == kLegacyTime ? 0 : NumberOf(inValue, inFrom);
		else if (IsNumberKind(inFrom))
			out.fInteger = int32_t(inValue.fInteger);
		break;
	case kLegacyLong8:
		// Text is limited to 32 bits here too. A real loses its fraction instead of being rounded:
		// 2.7 gives 2, where a long integer gets 3.
		if (fromText)
			out.fInteger = ParsedLong(text);
		else if (inFrom == kLegacyReal)
			out.fInteger = std::isfinite(inValue.fReal) ? int64_t(std::trunc(std::fmax(std::fmin(inValue.fReal, 9.2e18), -9.2e18))) : 0;
		else if (IsNumberKind(inFrom))
			out.fInteger = NumberOf(inValue, inFrom);
		break;
	default: break; // pictures, BLOBs and subtables come from their own kind only
	}
	return out;
}
