/*
 * Searches the raw bytes for a character-set name, first in META elements, then in an XML
 * declaration, and turns the name into a CharSet. SniffPageCharSet moves pos past each match, so
 * every further round starts later and the loop ends; a byte-order mark, where asked for, wins
 * over both.
 */
#include "web/tags/SniffPageCharSet.h"

#include "platform/base/VTextConverters.h"
#include "web/tags/TagScanning.h"

#include <string>

using namespace ulmo;
using qztags::FindBytesNoCase;

namespace {

// The offset of a pattern in the bytes from inFrom, or -1.
int32_t FindFrom(const char* inBytes, size_t inCount, size_t inFrom, const char* inPattern)
{
	// The subtraction below is unsigned: past the end it would wrap to a huge count.
	if (inFrom >= inCount)
		return -1;
	return FindBytesNoCase(inBytes + inFrom, int32_t(inCount - inFrom), inPattern, int32_t(std::char_traits<char>::length(inPattern)));
}

} // namespace

CharSet CharSetFromNameText(const char* inBytes, size_t inCount)
{
	std::string name;
	// Quotes are dropped wherever they stand, so a range that still includes the closing quote
	// gives the same name.
	for (size_t i = 0; i < inCount; ++i)
		if (inBytes[i] != '"' && inBytes[i] != '\'')
			name += inBytes[i];
	size_t first = name.find_first_not_of(" \t\r\n");
	size_t last = name.find_last_not_of(" \t\r\n");
	if (first == std::string::npos)
		return CharSet(0);
	VString text;
	text.FromUTF8(name.substr(first, last - first + 1));
	CharSet found = VTextConverters::GetCharSetFromName(text);
	return found == VTC_UNKNOWN ? CharSet(0) : found;
}

bool SniffPageCharSet(const char* inBytes, size_t inCount, CharSet& outCharSet)
{
	outCharSet = CharSet(0);
	size_t pos = 0;
	bool searching = true;
	while (outCharSet == 0 && searching && inBytes) {
		// Set again only when an opening is found, so a page without one is left after one round.
		searching = false;
		int32_t n = -1;
		int32_t k = FindFrom(inBytes, inCount, pos, "<meta http-equiv");
		if (k >= 0) {
			searching = true;
			pos += size_t(k) + 16;
			if ((k = FindFrom(inBytes, inCount, pos, "content-type")) < 0)
				continue;
			pos += size_t(k) + 12;
			if ((k = FindFrom(inBytes, inCount, pos, "charset")) < 0)
				continue;
			pos += size_t(k) + 7;
			if ((k = FindFrom(inBytes, inCount, pos, "=")) < 0)
				break;
			pos += size_t(k) + 1;
			n = FindFrom(inBytes, inCount, pos, ">");
		} else {
			if ((k = FindFrom(inBytes, inCount, pos, "<?xml")) < 0)
				break;
			searching = true;
			pos += size_t(k) + 5;
			if ((k = FindFrom(inBytes, inCount, pos, "encoding")) < 0)
				continue;
			pos += size_t(k) + 8;
			if ((k = FindFrom(inBytes, inCount, pos, "=")) < 0)
				break;
			pos += size_t(k) + 1;
			for (const char* end : { ">", "\"", "'", " " })
				if ((n = FindFrom(inBytes, inCount, pos, end)) >= 0)
					break;
		}
		// n is the offset of the end mark, and the byte before it is left out: for utf-8"> n is 6
		// and 5 bytes are passed. With n at 0 the size would wrap.
		if (n > 0)
			outCharSet = CharSetFromNameText(inBytes + pos, size_t(n - 1));
	}
	return outCharSet != 0;
}

bool SniffPageCharSetWithBOM(const char* inBytes, size_t inCount, CharSet& outCharSet)
{
	VSize size = 0;
	CharSet bom = VTC_UNKNOWN;
	if (inBytes && VTextConverters::ParseBOM(inBytes, inCount, size, bom) && size > 0) {
		outCharSet = bom;
		return true;
	}
	return SniffPageCharSet(inBytes, inCount, outCharSet);
}
