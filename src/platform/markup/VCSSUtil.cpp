/*
 * Turns a CSS colour text into one 32-bit value with red in the top byte and alpha in the lowest.
 * ParseColor trims and lower-cases the text, then picks one reader by its form: hex digits after
 * "#", the word "transparent", a function with parentheses, or a name looked up in a sorted table.
 * The helpers count on that lower-casing. Each reader writes the caller's value as its last act,
 * so a refused text leaves it as it was.
 */
#include "platform/markup/VCSSUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ulmo {

namespace {

// The colour is held as 0xRRGGBB without alpha; ParseColor shifts it up and adds an opaque alpha
// byte.
struct NamedColor {
	const char* fName;
	uLONG fRGB;
};

// Sorted by name, for a binary search.
constexpr NamedColor kNamedColors[] = {
	{ "aliceblue", 0xF0F8FF },
	{ "antiquewhite", 0xFAEBD7 },
	{ "aqua", 0x00FFFF },
	{ "aquamarine", 0x7FFFD4 },
	{ "azure", 0xF0FFFF },
	{ "beige", 0xF5F5DC },
	{ "bisque", 0xFFE4C4 },
	{ "black", 0x000000 },
	{ "blanchedalmond", 0xFFEBCD },
	{ "blue", 0x0000FF },
	{ "blueviolet", 0x8A2BE2 },
	{ "brown", 0xA52A2A },
	{ "burlywood", 0xDEB887 },
	{ "cadetblue", 0x5F9EA0 },
	{ "chartreuse", 0x7FFF00 },
	{ "chocolate", 0xD2691E },
	{ "coral", 0xFF7F50 },
	{ "cornflowerblue", 0x6495ED },
	{ "cornsilk", 0xFFF8DC },
	{ "crimson", 0xDC143C },
	{ "cyan", 0x00FFFF },
	{ "darkblue", 0x00008B },
	{ "darkcyan", 0x008B8B },
	{ "darkgoldenrod", 0xB8860B },
	{ "darkgray", 0xA9A9A9 },
	{ "darkgreen", 0x006400 },
	{ "darkgrey", 0xA9A9A9 },
	{ "darkkhaki", 0xBDB76B },
	{ "darkmagenta", 0x8B008B },
	{ "darkolivegreen", 0x556B2F },
	{ "darkorange", 0xFF8C00 },
	{ "darkorchid", 0x9932CC },
	{ "darkred", 0x8B0000 },
	{ "darksalmon", 0xE9967A },
	{ "darkseagreen", 0x8FBC8F },
	{ "darkslateblue", 0x483D8B },
	{ "darkslategray", 0x2F4F4F },
	{ "darkslategrey", 0x2F4F4F },
	{ "darkturquoise", 0x00CED1 },
	{ "darkviolet", 0x9400D3 },
	{ "deeppink", 0xFF1493 },
	{ "deepskyblue", 0x00BFFF },
	{ "dimgray", 0x696969 },
	{ "dimgrey", 0x696969 },
	{ "dodgerblue", 0x1E90FF },
	{ "firebrick", 0xB22222 },
	{ "floralwhite", 0xFFFAF0 },
	{ "forestgreen", 0x228B22 },
	{ "fuchsia", 0xFF00FF },
	{ "gainsboro", 0xDCDCDC },
	{ "ghostwhite", 0xF8F8FF },
	{ "gold", 0xFFD700 },
	{ "goldenrod", 0xDAA520 },
	{ "gray", 0x808080 },
	{ "green", 0x008000 },
	{ "greenyellow", 0xADFF2F },
	{ "grey", 0x808080 },
	{ "honeydew", 0xF0FFF0 },
	{ "hotpink", 0xFF69B4 },
	{ "indianred", 0xCD5C5C },
	{ "indigo", 0x4B0082 },
	{ "ivory", 0xFFFFF0 },
	{ "khaki", 0xF0E68C },
	{ "lavender", 0xE6E6FA },
	{ "lavenderblush", 0xFFF0F5 },
	{ "lawngreen", 0x7CFC00 },
	{ "lemonchiffon", 0xFFFACD },
	{ "lightblue", 0xADD8E6 },
	{ "lightcoral", 0xF08080 },
	{ "lightcyan", 0xE0FFFF },
	{ "lightgoldenrodyellow", 0xFAFAD2 },
	{ "lightgray", 0xD3D3D3 },
	{ "lightgreen", 0x90EE90 },
	{ "lightgrey", 0xD3D3D3 },
	{ "lightpink", 0xFFB6C1 },
	{ "lightsalmon", 0xFFA07A },
	{ "lightseagreen", 0x20B2AA },
	{ "lightskyblue", 0x87CEFA },
	{ "lightslategray", 0x778899 },
	{ "lightslategrey", 0x778899 },
	{ "lightsteelblue", 0xB0C4DE },
	{ "lightyellow", 0xFFFFE0 },
	{ "lime", 0x00FF00 },
	{ "limegreen", 0x32CD32 },
	{ "linen", 0xFAF0E6 },
	{ "magenta", 0xFF00FF },
	{ "maroon", 0x800000 },
	{ "mediumaquamarine", 0x66CDAA },
	{ "mediumblue", 0x0000CD },
	{ "mediumorchid", 0xBA55D3 },
	{ "mediumpurple", 0x9370DB },
	{ "mediumseagreen", 0x3CB371 },
	{ "mediumslateblue", 0x7B68EE },
	{ "mediumspringgreen", 0x00FA9A },
	{ "mediumturquoise", 0x48D1CC },
	{ "mediumvioletred", 0xC71585 },
	{ "midnightblue", 0x191970 },
	{ "mintcream", 0xF5FFFA },
	{ "mistyrose", 0xFFE4E1 },
	{ "moccasin", 0xFFE4B5 },
	{ "navajowhite", 0xFFDEAD },
	{ "navy", 0x000080 },
	{ "oldlace", 0xFDF5E6 },
	{ "olive", 0x808000 },
	{ "olivedrab", 0x6B8E23 },
	{ "orange", 0xFFA500 },
	{ "orangered", 0xFF4500 },
	{ "orchid", 0xDA70D6 },
	{ "palegoldenrod", 0xEEE8AA },
	{ "palegreen", 0x98FB98 },
	{ "paleturquoise", 0xAFEEEE },
	{ "palevioletred", 0xDB7093 },
	{ "papayawhip", 0xFFEFD5 },
	{ "peachpuff", 0xFFDAB9 },
	{ "peru", 0xCD853F },
	{ "pink", 0xFFC0CB },
	{ "plum", 0xDDA0DD },
	{ "powderblue", 0xB0E0E6 },
	{ "purple", 0x800080 },
	{ "rebeccapurple", 0x663399 },
	{ "red", 0xFF0000 },
	{ "rosybrown", 0xBC8F8F },
	{ "royalblue", 0x4169E1 },
	{ "saddlebrown", 0x8B4513 },
	{ "salmon", 0xFA8072 },
	{ "sandybrown", 0xF4A460 },
	{ "seagreen", 0x2E8B57 },
	{ "seashell", 0xFFF5EE },
	{ "sienna", 0xA0522D },
	{ "silver", 0xC0C0C0 },
	{ "skyblue", 0x87CEEB },
	{ "slateblue", 0x6A5ACD },
	{ "slategray", 0x708090 },
	{ "slategrey", 0x708090 },
	{ "snow", 0xFFFAFA },
	{ "springgreen", 0x00FF7F },
	{ "steelblue", 0x4682B4 },
	{ "tan", 0xD2B48C },
	{ "teal", 0x008080 },
	{ "thistle", 0xD8BFD8 },
	{ "tomato", 0xFF6347 },
	{ "turquoise", 0x40E0D0 },
	{ "violet", 0xEE82EE },
	{ "wheat", 0xF5DEB3 },
	{ "white", 0xFFFFFF },
	{ "whitesmoke", 0xF5F5F5 },
	{ "yellow", 0xFFFF00 },
	{ "yellowgreen", 0x9ACD32 },
};

// Gives -1 for anything that is no digit, capitals included, since the text arrives in lower case.
int Hex(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Takes the digits after "#". The short forms have one digit per channel and the long forms two,
// so "f80" and "ff8800" both give 0xFF8800FF.
bool ParseHex(const std::string& inDigits, uLONG& outRGBA)
{
	size_t n = inDigits.size();
	if (n != 3 && n != 4 && n != 6 && n != 8)
		return false;
	uLONG value = 0;
	for (char c : inDigits) {
		// Every digit is checked before a channel is built, so the lambda below never has to deal
		// with -1.
		if (Hex(c) < 0)
			return false;
	}
	auto channel = [&](size_t index) -> uLONG {
		if (n <= 4) {
			int d = Hex(inDigits[index]);
			// Times 17 repeats the digit in both halves of the byte: 8 gives 136, which is 0x88,
			// and f gives 255.
			return uLONG(d * 17);
		}
		return uLONG(Hex(inDigits[index * 2]) * 16 + Hex(inDigits[index * 2 + 1]));
	};
	value = (channel(0) << 24) | (channel(1) << 16) | (channel(2) << 8);
	// Just the lengths 4 and 8 carry an alpha channel; the others are opaque.
	value |= (n == 4 || n == 8) ? channel(3) : 0xFF;
	outRGBA = value;
	return true;
}

// One CSS number, optionally with "%"; false for anything else.
bool ParseNumber(const std::string& inText, double& outValue, bool& outPercent)
{
	if (inText.empty())
		return false;
	outPercent = inText.back() == '%';
	std::string digits = outPercent ? inText.substr(0, inText.size() - 1) : inText;
	// This set of characters keeps out "inf" and "nan", which from_chars would accept. A lone "%"
	// leaves no digits and is refused as well.
	if (digits.empty() || digits.find_first_not_of("0123456789.+-eE") != std::string::npos)
		return false;
	const char* first = digits.data();
	// from_chars takes a leading minus but no leading plus, so the plus is stepped over.
	if (*first == '+')
		++first;
	auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), outValue);
	// The number must reach the end of the text: "1.2.3" stops at the second point and is refused.
	// outValue may have been written by then, so callers must not use it after false.
	return ec == std::errc() && end == digits.data() + digits.size() && std::isfinite(outValue);
}

// Clamps before rounding, so the result fits one byte and can be shifted into place without
// touching its neighbours: 300 gives 255, -5 gives 0 and 127.5 gives 128.
uLONG ClampChannel(double inValue)
{
	return uLONG(std::lround(std::clamp(inValue, 0.0, 255.0)));
}

// Splits at commas, blanks, tabs and slashes, so "255, 0, 0" and "255 0 0" give the same three
// parts. A text with a slash must have four parts in all, as in "255 0 0 / 50%".
bool SplitArguments(const std::string& inText, std::vector<std::string>& outParts)
{
	std::string current;
	bool sawSlash = false;
	auto flush = [&] {
		// Separators in a row, such as a comma and a blank, produce no empty part.
		if (!current.empty())
			outParts.push_back(current);
		current.clear();
	};
	for (char c : inText) {
		if (c == ',' || c == ' ' || c == '\t') {
			flush();
		} else if (c == '/') {
			flush();
			sawSlash = true;
		} else {
			current.push_back(c);
		}
	}
	flush();
	return !sawSlash || outParts.size() == 4;
}

// Gives one channel, from 0 to 1, for a position t on the hue circle counted in turns. The value
// climbs from p to q in the first sixth, stays at q up to one half, falls back to p by two thirds
// and stays there. Callers pass a hue in [0, 1) moved by at most a third, so a single step of 1 is
// enough to bring t back into range.
double HueToRGB(double p, double q, double t)
{
	if (t < 0)
		t += 1;
	if (t > 1)
		t -= 1;
	if (t < 1.0 / 6)
		return p + (q - p) * 6 * t;
	if (t < 1.0 / 2)
		return q;
	if (t < 2.0 / 3)
		return p + (q - p) * (2.0 / 3 - t) * 6;
	return p;
}

// Reads the arguments of both function families in one loop, then works out alpha, which they
// share, before the channels. The names with and without the final "a" are treated alike: either
// takes three or four arguments.
bool ParseFunction(const std::string& inName, const std::string& inArguments, uLONG& outRGBA)
{
	std::vector<std::string> parts;
	if (!SplitArguments(inArguments, parts) || (parts.size() != 3 && parts.size() != 4))
		return false;
	double values[4] = { 0, 0, 0, 1 };
	bool percents[4] = { false, false, false, false };
	for (size_t i = 0; i < parts.size(); ++i) {
		std::string part = parts[i];
		// The hue may carry the unit "deg": "120deg" is read as 120. A bare "deg" is not cut, and
		// ParseNumber refuses it, as it does a number with another unit.
		if (i == 0 && (inName == "hsl" || inName == "hsla") && part.size() > 3 && part.compare(part.size() - 3, 3, "deg") == 0)
			part.resize(part.size() - 3);
		if (!ParseNumber(part, values[i], percents[i]))
			return false;
	}
	// Alpha is a fraction or a percentage: "0.5" and "50%" both become 127.5 and round to 128.
	double alpha = parts.size() == 4 ? (percents[3] ? values[3] / 100 : values[3]) : 1;
	uLONG a = ClampChannel(std::clamp(alpha, 0.0, 1.0) * 255);
	if (inName == "rgb" || inName == "rgba") {
		uLONG rgb[3];
		for (int i = 0; i < 3; ++i)
			rgb[i] = ClampChannel(percents[i] ? values[i] * 255 / 100 : values[i]);
		outRGBA = (rgb[0] << 24) | (rgb[1] << 16) | (rgb[2] << 8) | a;
		return true;
	}
	if (inName == "hsl" || inName == "hsla") {
		// The hue must be a plain number, and saturation and lightness must be percentages.
		if (percents[0] || !percents[1] || !percents[2])
			return false;
		// fmod keeps the sign of its argument, so 360 is added and the remainder taken again: -120
		// becomes 240, and 480 becomes 120. The result is in turns, from 0 up to but not including
		// 1.
		double h = std::fmod(std::fmod(values[0], 360) + 360, 360) / 360;
		double s = std::clamp(values[1] / 100, 0.0, 1.0);
		double l = std::clamp(values[2] / 100, 0.0, 1.0);
		// q and p are the highest and lowest channel values. For hsl(120, 100%, 50%) they are 1
		// and 0, and with h at one third red gets 0, green 255 and blue 0.
		double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
		double p = 2 * l - q;
		uLONG r = ClampChannel(HueToRGB(p, q, h + 1.0 / 3) * 255);
		uLONG g = ClampChannel(HueToRGB(p, q, h) * 255);
		uLONG b = ClampChannel(HueToRGB(p, q, h - 1.0 / 3) * 255);
		outRGBA = (r << 24) | (g << 16) | (b << 8) | a;
		return true;
	}
	return false;
}

} // namespace

bool VCSSUtil::ParseColor(const VString& inText, uLONG& ioRGBA)
{
	std::string text = inText.ToUTF8();
	// CSS keywords and functions ignore case and surrounding blanks.
	size_t first = text.find_first_not_of(" \t\r\n");
	size_t last = text.find_last_not_of(" \t\r\n");
	// A blank text stops here, so the code below can read the first and last characters without a
	// test.
	if (first == std::string::npos)
		return false;
	text = text.substr(first, last - first + 1);
	// The unsigned char parameter matters: tolower is undefined for the negative values that bytes
	// of non-ASCII characters can have as plain char.
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });

	if (text[0] == '#')
		return ParseHex(text.substr(1), ioRGBA);
	// Handled apart from the table, whose entries all come out opaque.
	if (text == "transparent") {
		ioRGBA = 0;
		return true;
	}
	size_t open = text.find('(');
	if (open != std::string::npos) {
		if (text.back() != ')')
			return false;
		std::string name = text.substr(0, open);
		while (!name.empty() && name.back() == ' ')
			name.pop_back();
		// Takes what lies between the first "(" and the final ")". For "rgb(1,2,3)" open is 3 and
		// the size 10, so five characters from index 4 are passed: "1,2,3".
		return ParseFunction(name, text.substr(open + 1, text.size() - open - 2), ioRGBA);
	}
	// The search needs the table in strcmp order; an entry added out of place could hide itself or
	// others.
	auto found = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), text, [](const NamedColor& entry, const std::string& name) { return std::strcmp(entry.fName, name.c_str()) < 0; });
	// lower_bound gives the first name not below the text, which need not be equal: "bluf" lands
	// on "brown".
	if (found == std::end(kNamedColors) || text != found->fName)
		return false;
	// Makes room for alpha in the lowest byte: navy, 0x000080, becomes 0x000080FF.
	ioRGBA = (found->fRGB << 8) | 0xFF;
	return true;
}

} // namespace ulmo
