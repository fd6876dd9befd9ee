/*
 * Converts bytes between Windows ANSI and the Mac set through two tables of 128 entries, one for
 * each direction, covering the bytes from 0x80 up. The tables are built at the first conversion
 * and only read after that. Bytes below 0x80 are copied as they are.
 */
#include "runtime/text/MacWindowsText.h"

#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"

#include <array>

using namespace ulmo;

namespace {

// The two byte tables over 0x80..0xFF, exact inverses: the characters both sets have map
// to each other, the 25 others are paired as listed.
struct CharSetTables {
	std::array<uBYTE, 128> fWindowsToMac{};
	std::array<uBYTE, 128> fMacToWindows{};
};

const CharSetTables& GetCharSetTables()
{
	static const CharSetTables sTables = [] {
		static const uBYTE kPairs[][2] = {
			{ 0x81, 0xB0 }, { 0x8A, 0xDE }, { 0x8D, 0xB2 }, { 0x8E, 0xB3 }, { 0x8F, 0xB6 }, { 0x90, 0xB7 }, { 0x9A, 0xDF },
			{ 0x9D, 0xBA }, { 0x9E, 0xFD }, { 0xA4, 0xAD }, { 0xA6, 0xBD }, { 0xAD, 0xF0 }, { 0xB2, 0xC3 }, { 0xB3, 0xC5 },
			{ 0xB9, 0xFF }, { 0xBC, 0xF9 }, { 0xBD, 0xDA }, { 0xBE, 0xD7 }, { 0xD0, 0xF5 }, { 0xD7, 0xFB }, { 0xDD, 0xFA },
			{ 0xDE, 0xB8 }, { 0xF0, 0xFE }, { 0xFD, 0xC6 }, { 0xFE, 0xB9 }
		};
		CharSetTables tables;
		std::array<bool, 128> pairedWindows{};
		std::array<bool, 128> pairedMac{};
		// The listed pairs go in first and are marked, so that the search below neither changes
		// them nor takes their Mac byte. The pair 0x8A, 0xDE puts 0xDE in entry 0x0A of one table
		// and 0x8A in entry 0x5E of the other.
		for (const auto& pair : kPairs) {
			tables.fWindowsToMac[pair[0] - 0x80] = pair[1];
			tables.fMacToWindows[pair[1] - 0x80] = pair[0];
			pairedWindows[pair[0] - 0x80] = true;
			pairedMac[pair[1] - 0x80] = true;
		}
		uBYTE high[128];
		for (int i = 0; i < 128; ++i)
			high[i] = uBYTE(0x80 + i);
		VString windows, mac;
		VTextConverters::ConvertToString(high, sizeof(high), VTC_Win32Ansi, windows);
		VTextConverters::ConvertToString(high, sizeof(high), VTC_MacOSAnsi, mac);
		// Both texts must hold 128 units, as only then does index w stand for byte 0x80 + w.
		for (int w = 0; w < 128 && windows.GetLength() == 128 && mac.GetLength() == 128; ++w) {
			if (pairedWindows[w])
				continue;
			for (int m = 0; m < 128; ++m) {
				if (!pairedMac[m] && mac[m] == windows[w]) {
					tables.fWindowsToMac[w] = uBYTE(0x80 + m);
					tables.fMacToWindows[m] = uBYTE(0x80 + w);
					break;
				}
			}
		}
		return tables;
	}();
	return sTables;
}

} // namespace

std::string ConvertMacWindowsBytes(const uBYTE* inBytes, int32_t inSize, bool inMacToWindows, size_t inLimit)
{
	std::string converted;
	const CharSetTables& tables = GetCharSetTables();
	for (int32_t i = 0; inBytes && i < inSize && converted.size() < inLimit; ++i) {
		const uBYTE c = inBytes[i];
		// Tested before the table is used; a text taken to Windows and back therefore keeps three
		// full stops.
		if (inMacToWindows && c == 0xC9)
			converted += "...";
		else if (c < 0x80)
			converted += char(c);
		else
			converted += char(inMacToWindows ? tables.fMacToWindows[c - 0x80] : tables.fWindowsToMac[c - 0x80]);
	}
	return converted;
}
