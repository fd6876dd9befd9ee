/*
 * Translates between pane event keys, virtual keys and Mac key codes by searching one shared table
 * row by row. A pane key reaches its Mac code in two steps, through the virtual key: 'q' gives
 * 'Q', which gives 12. A key without a row gives 0.
 */
#include "app/menus/ShortcutKeyCodes.h"

#include "platform/panes/VPaneEvent.h"

using namespace ulmo;

namespace {

struct KeyRow {
	uint32_t fPaneKey;
	sLONG fVirtualKey;
	uint8_t fMacKeyCode;
};

// The first matching row wins in every lookup, so a value repeated in a column would hide the
// later row from searches on that column.
constexpr KeyRow kKeys[] = {
	{ 8, 0x08, 51 }, { 9, 0x09, 48 }, { 13, 0x0D, 36 }, { 3, 0x2B, 76 }, { 27, 0x1B, 53 }, { 32, 0x20, 49 }, { 127, 0x2E, 117 },
	{ kKeyPageUp, 0x21, 116 }, { kKeyPageDown, 0x22, 121 }, { kKeyEnd, 0x23, 119 }, { kKeyHome, 0x24, 115 },
	{ kKeyLeftArrow, 0x25, 123 }, { kKeyUpArrow, 0x26, 126 }, { kKeyRightArrow, 0x27, 124 }, { kKeyDownArrow, 0x28, 125 }, { kKeyHelp, 0x2F, 114 },
	{ kFirstFunctionKey + 0, 0x70, 122 }, { kFirstFunctionKey + 1, 0x71, 120 }, { kFirstFunctionKey + 2, 0x72, 99 },
	{ kFirstFunctionKey + 3, 0x73, 118 }, { kFirstFunctionKey + 4, 0x74, 96 }, { kFirstFunctionKey + 5, 0x75, 97 },
	{ kFirstFunctionKey + 6, 0x76, 98 }, { kFirstFunctionKey + 7, 0x77, 100 }, { kFirstFunctionKey + 8, 0x78, 101 },
	{ kFirstFunctionKey + 9, 0x79, 109 }, { kFirstFunctionKey + 10, 0x7A, 103 }, { kFirstFunctionKey + 11, 0x7B, 111 },
	{ kFirstFunctionKey + 12, 0x7C, 105 }, { kFirstFunctionKey + 13, 0x7D, 107 }, { kFirstFunctionKey + 14, 0x7E, 113 },
	{ 'A', 'A', 0 }, { 'B', 'B', 11 }, { 'C', 'C', 8 }, { 'D', 'D', 2 }, { 'E', 'E', 14 }, { 'F', 'F', 3 }, { 'G', 'G', 5 },
	{ 'H', 'H', 4 }, { 'I', 'I', 34 }, { 'J', 'J', 38 }, { 'K', 'K', 40 }, { 'L', 'L', 37 }, { 'M', 'M', 46 }, { 'N', 'N', 45 },
	{ 'O', 'O', 31 }, { 'P', 'P', 35 }, { 'Q', 'Q', 12 }, { 'R', 'R', 15 }, { 'S', 'S', 1 }, { 'T', 'T', 17 }, { 'U', 'U', 32 },
	{ 'V', 'V', 9 }, { 'W', 'W', 13 }, { 'X', 'X', 7 }, { 'Y', 'Y', 16 }, { 'Z', 'Z', 6 },
	{ '0', '0', 29 }, { '1', '1', 18 }, { '2', '2', 19 }, { '3', '3', 20 }, { '4', '4', 21 }, { '5', '5', 23 }, { '6', '6', 22 },
	{ '7', '7', 26 }, { '8', '8', 28 }, { '9', '9', 25 },
};

} // namespace

sLONG PaneKeyToVirtualKey(uint32_t inKey)
{
	// Letters by their capital.
	const uint32_t key = (inKey >= 'a' && inKey <= 'z') ? inKey - 'a' + 'A' : inKey;
	// The table holds letters only as capitals, so the key folded above is compared, not the one
	// passed in.
	for (const KeyRow& row : kKeys)
		if (row.fPaneKey == key)
			return row.fVirtualKey;
	return 0;
}

uint8_t VirtualKeyToMacKeyCode(sLONG inVirtualKey)
{
	// 0 is also the Mac code of the A key, so a result of 0 does not by itself mean that the key
	// is unknown.
	for (const KeyRow& row : kKeys)
		if (row.fVirtualKey == inVirtualKey)
			return row.fMacKeyCode;
	return 0;
}

sLONG MacKeyCodeToVirtualKey(uint8_t inMacKeyCode)
{
	// Code 0 finds the A key here. No row has a virtual key of 0, so a result of 0 does mean that
	// nothing matched.
	for (const KeyRow& row : kKeys)
		if (row.fMacKeyCode == inMacKeyCode)
			return row.fVirtualKey;
	return 0;
}
