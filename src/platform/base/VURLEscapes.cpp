/*
 * Turns bytes into %HH escapes and back, one byte at a time, with no notion of character encoding
 * or of the parts of a URL. PercentDecode relies on the -1 of HexDigitValue to tell a real escape
 * from a stray percent sign.
 */
#include "platform/base/VURLEscapes.h"

namespace ulmo {

int HexDigitValue(char inChar)
{
	if (inChar >= '0' && inChar <= '9')
		return inChar - '0';
	if (inChar >= 'a' && inChar <= 'f')
		return inChar - 'a' + 10;
	if (inChar >= 'A' && inChar <= 'F')
		return inChar - 'A' + 10;
	return -1;
}

std::string PercentEncode(std::string_view inText, std::string_view inAlsoKept)
{
	static const char kDigits[] = "0123456789ABCDEF";
	std::string encoded;
	encoded.reserve(inText.size());
	for (char c : inText) {
		unsigned char byte = static_cast<unsigned char>(c);
		bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~'
			|| (byte < 0x80 && inAlsoKept.find(c) != std::string_view::npos);
		if (keep) {
			encoded += c;
		} else {
			encoded += '%';
			encoded += kDigits[byte >> 4];
			encoded += kDigits[byte & 15];
		}
	}
	return encoded;
}

bool PercentDecode(std::string_view inText, std::string& outText, bool inStrict)
{
	outText.clear();
	outText.reserve(inText.size());
	for (size_t i = 0; i < inText.size(); ++i) {
		// The bound means both digits exist: in "%4" it fails and the percent sign counts as
		// stray. "%41" gives 4 and 1, so 4 * 16 + 1 = 65, the letter A.
		int high = inText[i] == '%' && i + 2 < inText.size() ? HexDigitValue(inText[i + 1]) : -1;
		int low = high >= 0 ? HexDigitValue(inText[i + 2]) : -1;
		if (inText[i] == '%' && inStrict && (low < 0 || (high == 0 && low == 0)))
			return false;
		if (low < 0) {
			outText += inText[i];
			continue;
		}
		outText += char(high * 16 + low);
		i += 2;
	}
	return true;
}

} // namespace ulmo
