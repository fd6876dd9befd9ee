/*
 * Reads a CSS length from its text, writes it back and converts it to pixels or twips. Parsing
 * runs left to right over blanks, an optional plus, the number and the unit, and stores a result
 * only at the end. One table of unit names serves both reading and writing, and twips are computed
 * from the pixel length.
 */
#include "platform/scribe/VDimensionCSS.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

struct CSSUnitName {
	const char* fName;
	VDimensionCSS::EUnit fUnit;
};

constexpr CSSUnitName kCSSUnitNames[] = {
	{ "px", VDimensionCSS::eUnitPixel },
	{ "pt", VDimensionCSS::eUnitPoint },
	{ "pc", VDimensionCSS::eUnitPica },
	{ "in", VDimensionCSS::eUnitInch },
	{ "cm", VDimensionCSS::eUnitCentimeter },
	{ "mm", VDimensionCSS::eUnitMillimeter },
	{ "em", VDimensionCSS::eUnitEm },
	{ "ex", VDimensionCSS::eUnitEx },
	{ "%", VDimensionCSS::eUnitPercent },
};

bool IsCSSBlank(char inChar)
{
	return inChar == ' ' || inChar == '\t' || inChar == '\n' || inChar == '\r';
}

} // namespace

bool VDimensionCSS::FromStringCSS(const VString& inText, sLONG /*inDPI*/, bool inAcceptBareNumber, sLONG inMaxValue, sLONG inMaxDecimals, VDimensionCSS& outDimension)
{
	const std::string text = inText.ToUTF8();
	size_t pos = 0, end = text.size();
	while (pos < end && IsCSSBlank(text[pos]))
		++pos;
	while (end > pos && IsCSSBlank(text[end - 1]))
		--end;
	if (pos < end && text[pos] == '+')
		++pos;
	size_t digits = 0, decimals = 0;
	bool point = false;
	// The number is scanned by hand because strtod alone would also take signs, exponents and
	// hexadecimal. Here "1e3" stops at the "e" and fails on the unit "e3", and "-5" fails for
	// having no digits.
	const size_t numberStart = pos;
	for (; pos < end; ++pos) {
		const char c = text[pos];
		if (c >= '0' && c <= '9') {
			++digits;
			if (point)
				++decimals;
		} else if (c == '.' && !point) {
			point = true;
		} else {
			break;
		}
	}
	// ".5" is accepted, while "5." and a lone "." are not.
	if (digits == 0 || (point && decimals == 0))
		return false;
	// Decimals are counted as written, so "1.50" fails a limit of 1; a negative limit switches the
	// check off.
	if (inMaxDecimals >= 0 && decimals > size_t(inMaxDecimals))
		return false;
	const double value = std::strtod(text.substr(numberStart, pos - numberStart).c_str(), nullptr);
	while (pos < end && IsCSSBlank(text[pos]))
		++pos;
	std::string unit = text.substr(pos, end - pos);
	for (char& c : unit)
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	EUnit found = eUnitNone;
	if (unit.empty()) {
		if (!inAcceptBareNumber)
			return false;
		found = eUnitPixel;
	} else {
		for (const CSSUnitName& name : kCSSUnitNames)
			if (unit == name.fName)
				found = name.fUnit;
		if (found == eUnitNone)
			return false;
	}
	if (inMaxValue > 0 && value > double(inMaxValue))
		return false;
	outDimension = VDimensionCSS(value, found);
	return true;
}

void VDimensionCSS::ToStringCSS(sLONG /*inDPI*/, VString& outText) const
{
	char buffer[64];
	std::snprintf(buffer, sizeof buffer, "%.2f", std::round(fValue * 100.0) / 100.0);
	std::string number = buffer;
	// Stripping stops at the point, so whole zeros survive: "100.00" becomes "100." and then
	// "100".
	while (!number.empty() && number.back() == '0')
		number.pop_back();
	if (!number.empty() && number.back() == '.')
		number.pop_back();
	// A small negative such as -0.001 rounds to negative zero and would print its sign.
	if (number == "-0")
		number = "0";
	// eUnitNone has no entry in the table, so such a length is written as the bare number.
	for (const CSSUnitName& name : kCSSUnitNames)
		if (name.fUnit == fUnit)
			number += name.fName;
	outText.FromUTF8(number);
}

double VDimensionCSS::ToPixels(sLONG inDPI) const
{
	const double dpi = double(inDPI > 0 ? inDPI : 96);
	switch (fUnit) {
		case eUnitPixel: return fValue;
		case eUnitPoint: return fValue * dpi / 72.0;
		case eUnitPica: return fValue * 12.0 * dpi / 72.0;
		case eUnitInch: return fValue * dpi;
		case eUnitCentimeter: return fValue * dpi / 2.54;
		case eUnitMillimeter: return fValue * dpi / 25.4;
		case eUnitEm: return fValue * 16.0;
		case eUnitEx: return fValue * 8.0;
		case eUnitPercent:
		case eUnitNone: break;
	}
	return 0;
}

sLONG VDimensionCSS::GetNumberTWIPS(sLONG inDPI) const
{
	const double dpi = double(inDPI > 0 ? inDPI : 96);
	// The resolution cancels out for physical units: 12pt is 16 pixels at 96 and 12 at 72, and
	// both give 240 twips. This holds only while the fallback of 96 matches the one in ToPixels.
	return sLONG(std::lround(ToPixels(inDPI) * 1440.0 / dpi));
}
