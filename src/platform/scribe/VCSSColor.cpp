/*
 * Turns the text of a CSS colour into a VColor. The text is trimmed and lowered once, so later
 * comparisons can be exact; it is then tried as a hash form, as "transparent", as a keyword and
 * last as rgb() or rgba(). Those calls are cut at their commas, and the caller's colour is written
 * only when all their parts convert.
 */
#include "platform/scribe/VCSSColor.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

struct CSSColorName {
	const char* fName;
	uint32_t fRGB;
};

constexpr CSSColorName kCSSColorNames[] = {
	{ "aqua", 0x00FFFF }, { "black", 0x000000 }, { "blue", 0x0000FF }, { "fuchsia", 0xFF00FF },
	{ "gray", 0x808080 }, { "green", 0x008000 }, { "lime", 0x00FF00 }, { "maroon", 0x800000 },
	{ "navy", 0x000080 }, { "olive", 0x808000 }, { "orange", 0xFFA500 }, { "purple", 0x800080 },
	{ "red", 0xFF0000 }, { "silver", 0xC0C0C0 }, { "teal", 0x008080 }, { "white", 0xFFFFFF },
	{ "yellow", 0xFFFF00 },
};

std::string CSSColorLowered(const VString& inText)
{
	std::string text = inText.ToUTF8();
	size_t first = text.find_first_not_of(" \t\r\n");
	if (first == std::string::npos)
		return std::string();
	size_t last = text.find_last_not_of(" \t\r\n");
	text = text.substr(first, last - first + 1);
	for (char& c : text)
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	return text;
}

// One channel of rgb(): 0..255 or a percentage, clamped; false for anything else.
bool CSSColorChannel(std::string inPart, bool inAlpha, uint8_t& outByte)
{
	size_t first = inPart.find_first_not_of(" \t");
	size_t last = inPart.find_last_not_of(" \t");
	if (first == std::string::npos)
		return false;
	inPart = inPart.substr(first, last - first + 1);
	const bool percent = !inPart.empty() && inPart.back() == '%';
	if (percent)
		inPart.pop_back();
	if (inPart.empty())
		return false;
	char* end = nullptr;
	const double number = std::strtod(inPart.c_str(), &end);
	// The number must fill the whole part, so "12px" is refused; strtod also reads "inf" and
	// "nan", which isfinite turns away.
	if (end != inPart.c_str() + inPart.size() || !std::isfinite(number))
		return false;
	// A percentage is taken of 255 and an alpha number is a fraction of it, so 50% and alpha 0.5
	// both give 127.5, rounded to 128. Clamping comes before the cast to a byte, so 300 ends as
	// 255 and -5 as 0 instead of wrapping.
	double scaled = percent ? number * 255.0 / 100.0 : (inAlpha ? number * 255.0 : number);
	scaled = std::fmin(255.0, std::fmax(0.0, scaled));
	outByte = uint8_t(std::lround(scaled));
	return true;
}

bool CSSColorFunction(const std::string& inText, VColor& outColor)
{
	const bool alpha = inText.rfind("rgba(", 0) == 0;
	if (!alpha && inText.rfind("rgb(", 0) != 0)
		return false;
	if (inText.back() != ')')
		return false;
	const size_t open = inText.find('(');
	// The 2 taken off is for both parentheses: "rgb(1,2,3)" has 10 characters with "(" at 3, which
	// leaves the 5 of "1,2,3".
	const std::string inner = inText.substr(open + 1, inText.size() - open - 2);
	std::vector<std::string> parts;
	size_t from = 0;
	for (;;) {
		const size_t comma = inner.find(',', from);
		parts.push_back(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
		if (comma == std::string::npos)
			break;
		from = comma + 1;
	}
	// The exact count also keeps the index below within bytes. An empty part counts too:
	// "rgb(1,2,)" passes here and fails in CSSColorChannel.
	if (parts.size() != (alpha ? 4u : 3u))
		return false;
	uint8_t bytes[4] = { 0, 0, 0, 255 };
	for (size_t index = 0; index < parts.size(); ++index)
		if (!CSSColorChannel(parts[index], index == 3, bytes[index]))
			return false;
	outColor = { bytes[0], bytes[1], bytes[2], bytes[3] };
	return true;
}

} // namespace

bool ParseCSSColor(const VString& inText, bool inBackground, VColor& outColor)
{
	const std::string text = CSSColorLowered(inText);
	if (text.empty())
		return false;
	if (text[0] == '#') {
		// Eight digits carry an alpha CSS colours of the documents never write.
		if (text.size() != 4 && text.size() != 7)
			return false;
		return VColor::FromText(text, outColor);
	}
	if (text == "transparent") {
		if (!inBackground)
			return false;
		outColor = kTransparentColor;
		return true;
	}
	for (const CSSColorName& name : kCSSColorNames)
		if (text == name.fName) {
			outColor = VColor::FromRGB(name.fRGB);
			return true;
		}
	return CSSColorFunction(text, outColor);
}
