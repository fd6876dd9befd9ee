/*
 * Converts colours to and from hex text after a hash sign, checking the length and each digit
 * before the result is written.
 */
#include "platform/paint/VColor.h"

namespace ulmo {

namespace {

int HexDigit(char inChar)
{
	if (inChar >= '0' && inChar <= '9')
		return inChar - '0';
	if (inChar >= 'a' && inChar <= 'f')
		return inChar - 'a' + 10;
	if (inChar >= 'A' && inChar <= 'F')
		return inChar - 'A' + 10;
	return -1;
}

} // namespace

bool VColor::FromText(std::string_view inText, VColor& outColor)
{
	if (inText.empty() || inText[0] != '#')
		return false;
	std::string_view digits = inText.substr(1);
	if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8)
		return false;
	// Alpha stays 255 unless eight digits are given and the fourth pair replaces it.
	uint8_t bytes[4] = { 0, 0, 0, 255 };
	for (size_t index = 0; index < digits.size(); ++index) {
		if (HexDigit(digits[index]) < 0)
			return false;
	}
	if (digits.size() == 3) {
		// A short digit stands for itself doubled: f is 15 * 17 = 255, the same as ff.
		for (size_t index = 0; index < 3; ++index)
			bytes[index] = uint8_t(HexDigit(digits[index]) * 17);
	} else {
		for (size_t index = 0; index < digits.size() / 2; ++index)
			bytes[index] = uint8_t(HexDigit(digits[2 * index]) * 16 + HexDigit(digits[2 * index + 1]));
	}
	outColor = { bytes[0], bytes[1], bytes[2], bytes[3] };
	return true;
}

std::string VColor::ToText() const
{
	static const char kDigits[] = "0123456789abcdef";
	std::string text = "#";
	auto put = [&](uint8_t inByte) {
		text += kDigits[inByte >> 4];
		text += kDigits[inByte & 15];
	};
	put(fRed);
	put(fGreen);
	put(fBlue);
	// An opaque colour gets six digits, which FromText reads back with alpha 255.
	if (fAlpha != 255)
		put(fAlpha);
	return text;
}

} // namespace ulmo
