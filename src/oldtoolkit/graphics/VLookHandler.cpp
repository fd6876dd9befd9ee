/*
 * Turns look colour indexes into COLORREF values and look font kinds into faces and sizes, and
 * keeps the shared handler objects. The GetColor methods work in stages: a negative index gives
 * kNoLookColor, 0 to 16 go to CommonColor, and what follows comes from the look's own switch and
 * tables. The Win look asks the system on each call, while the other looks rely almost wholly on
 * constants. GetLookHandler builds its table once and owns the handlers, so callers only borrow
 * references. GetLookColor is a shortcut through that table.
 */
#include "oldtoolkit/graphics/VLookHandler.h"

#include "platform/win/VWinClassicKit.h"

#include <array>
#include <memory>

namespace oldulmo {

namespace {

// COLORREF values: blue in the high byte.
constexpr uint32_t Grey(uint32_t inLevel) { return inLevel | (inLevel << 8) | (inLevel << 16); }

// Indexes 0 to 16, the same in every look.
uint32_t CommonColor(int32_t inIndex)
{
	// Eleven greys from white at 0 to black at 10: index 1 gives 230, so 0xE6E6E6.
	static constexpr uint32_t kLevels[] = { 255, 230, 204, 179, 153, 128, 104, 77, 52, 26, 0 };
	static constexpr uint32_t kPrimaries[] = { 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF0FFF, 0xFFFF00 };
	// Neither table is bounds-checked here; callers pass 0 to 16 only, and 11 to 16 land on
	// kPrimaries[0] to [5].
	if (inIndex <= 10)
		return Grey(kLevels[inIndex]);
	return kPrimaries[inIndex - 11];
}

uint32_t SysColor(int32_t inIndex)
{
	// Packs red into the low byte: red 255, green 204, blue 153 becomes 0x99CCFF.
	const ulmo::VColor color = ulmo::VWinClassicKit::GetSysColor(inIndex);
	return uint32_t(color.fRed) | (uint32_t(color.fGreen) << 8) | (uint32_t(color.fBlue) << 16);
}

// Indexes 17 to 36 of the Mac, print and Cop looks (the same but for 20, 21, 30, 34 and 36).
constexpr uint32_t kFixedColors[] = {
	0xDDDDDD, 0xDDDDDD, 0xEEEEEE, 0xEEEEEE, 0x666666, 0x666666, 0x999999, 0xFFFFFF, 0x000000, 0x000000,
	0xFFFFFF, 0x000000, 0x888888, 0xFFCC99, 0x000000, 0xFFFFFF, 0xDDDDDD, 0x666666, 0xFFFFFF, 0xAAFFFF,
};

// Valid for 17 to 36 only, which callers must test first: 30 reads entry 13, 0xFFCC99.
uint32_t FixedColor(int32_t inIndex) { return kFixedColors[inIndex - 17]; }

} // namespace

uint32_t VWinLookHandler::GetColor(int32_t inIndex) const
{
	if (inIndex < 0)
		return kNoLookColor;
	if (inIndex <= 16)
		return CommonColor(inIndex);
	// The order is the index order from 17 on: 20 reads entry 3, COLOR_BTNHIGHLIGHT, and 21 reads
	// entry 4, COLOR_BTNSHADOW.
	static constexpr int32_t kSystem[] = {
		ulmo::COLOR_BTNFACE, ulmo::COLOR_BTNFACE, ulmo::COLOR_3DLIGHT, ulmo::COLOR_BTNHIGHLIGHT, ulmo::COLOR_BTNSHADOW,
		ulmo::COLOR_3DDKSHADOW, ulmo::COLOR_SCROLLBAR, ulmo::COLOR_CAPTIONTEXT, ulmo::COLOR_WINDOWTEXT, ulmo::COLOR_BTNTEXT,
		ulmo::COLOR_WINDOW, ulmo::COLOR_HIGHLIGHTTEXT, ulmo::COLOR_GRAYTEXT, ulmo::COLOR_HIGHLIGHT, ulmo::COLOR_BTNTEXT,
		ulmo::COLOR_HIGHLIGHTTEXT, ulmo::COLOR_MENU, ulmo::COLOR_HIGHLIGHT, ulmo::COLOR_INFOTEXT, ulmo::COLOR_INFOBK,
	};
	if (inIndex <= 36)
		return SysColor(kSystem[inIndex - 17]);
	switch (inIndex) {
	case 59: return SysColor(ulmo::COLOR_WINDOWTEXT);
	case 60: return SysColor(ulmo::COLOR_BTNFACE);
	case 61: return SysColor(ulmo::COLOR_HIGHLIGHTTEXT);
	case 62: return SysColor(ulmo::COLOR_HIGHLIGHT);
	case 65: return SysColor(ulmo::COLOR_GRAYTEXT);
	case 66: return SysColor(ulmo::COLOR_HIGHLIGHT);
	case 67: return SysColor(ulmo::COLOR_BTNFACE);
	case 68: return SysColor(ulmo::COLOR_HIGHLIGHTTEXT);
	case 69:
	case 70:
	case 71: return SysColor(ulmo::COLOR_WINDOWTEXT);
	default: return kNoLookColor;
	}
}

bool VWinLookHandler::GetFont(int32_t inKind, VLookFont& outFont) const
{
	// The system's menu, icon title and message fonts are the desktop's: DejaVu Sans 8 here.
	switch (inKind) {
	case 0:
	case 1:
	case 2:
	case 3:
	case 4:
	case 5: outFont = { u"MS Sans Serif", 8, false, false }; return true;
	case 6: outFont = { u"Times New Roman", 10, false, false }; return true;
	case 7: outFont = { u"Arial", 10, false, false }; return true;
	default: return false;
	}
}

bool VFixedLookHandler::GetFont(int32_t inKind, VLookFont& outFont) const
{
	// Kind 3 has no font in these looks, so the caller has to supply its own fallback.
	switch (inKind) {
	case 0:
	case 2: outFont = { u"Arial", 10, true, false }; return true;
	case 1:
	case 4:
	case 5: outFont = { u"MS Sans Serif", 8, false, false }; return true;
	case 6: outFont = { u"Times New Roman", 10, false, false }; return true;
	case 7: outFont = { u"Arial", 10, false, false }; return true;
	default: return false;
	}
}

uint32_t VMacLookHandler::GetColor(int32_t inIndex) const
{
	if (inIndex < 0)
		return kNoLookColor;
	if (inIndex <= 16)
		return CommonColor(inIndex);
	if (inIndex <= 36)
		return FixedColor(inIndex);
	// Past 36 only these four indexes have a colour, and 60 alone follows the system's.
	switch (inIndex) {
	case 60: return SysColor(ulmo::COLOR_BTNFACE);
	case 61: return 0x000000;
	case 62: return 0xFFCC99;
	case 65: return 0x888888;
	default: return kNoLookColor;
	}
}

uint32_t VPrintLookHandler::GetColor(int32_t inIndex) const
{
	if (inIndex < 0)
		return kNoLookColor;
	if (inIndex <= 16)
		return CommonColor(inIndex);
	// Tested before FixedColor so that 30 and 36 take the print greys. Above 36 the fallback is
	// black, not kNoLookColor: 40 gives 0x000000.
	switch (inIndex) {
	case 30:
	case 36:
	case 62: return 0xAAAAAA;
	case 60: return 0xCCCCCC;
	case 65: return 0x888888;
	default: return inIndex <= 36 ? FixedColor(inIndex) : 0x000000;
	}
}

uint32_t VCopLookHandler::GetColor(int32_t inIndex) const
{
	// 37 to 48 a ramp of greys (46, which the looks use as a colour, its middle) and 49 to 58 reds.
	static constexpr uint32_t kRamps[] = {
		0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBBBBBB, 0xAAAAAA, 0x999999, 0x888888, 0x777777, 0x666666, 0x555555, 0x444444, 0x222222,
		0xEEEEEE, 0xFFCCCC, 0xFF9999, 0xCC6666, 0x993333, 0x880000, 0x550000, 0x000000, 0xCC6666, 0x880000,
	};
	if (inIndex < 0)
		return kNoLookColor;
	if (inIndex <= 16)
		return CommonColor(inIndex);
	// These come before both tables because 20, 21, 28 and 34 would otherwise get their FixedColor
	// values.
	switch (inIndex) {
	case 20: return 0xFFFFFF;
	case 21: return 0x888888;
	case 28:
	case 61: return 0x000000; // the highlight text against the emulation's (neither black nor white) highlight
	case 34: return 0x993333;
	case 59: return 0x888888;
	case 60:
	case 62: return 0xBBBBBB;
	case 65: return 0x888888;
	default: break;
	}
	if (inIndex <= 36)
		return FixedColor(inIndex);
	// 22 entries cover 37 to 58: 38, the look's face colour, reads entry 1, 0xDDDDDD.
	if (inIndex <= 58)
		return kRamps[inIndex - 37];
	return 0xFF0FFF;
}

const VLookHandler& GetLookHandler(int32_t inKind)
{
	// Written once, on first use; kind 6 is the XP look, which draws the classic way while the
	// application is not themed.
	static const auto sTable = [] {
		// Eight slots let the kind index the table directly; slot 0 stays null.
		std::array<std::unique_ptr<VLookHandler>, 8> table;
		table[1] = std::make_unique<VMacLookHandler>();
		table[2] = std::make_unique<VWinLookHandler>();
		table[3] = std::make_unique<VWinLookHandler>();
		table[4] = std::make_unique<VCopLookHandler>();
		table[5] = std::make_unique<VCopLookHandler>();
		table[6] = std::make_unique<VXPLookHandler>();
		table[7] = std::make_unique<VPrintLookHandler>();
		return table;
	}();
	// This must precede the lookup, since it keeps kind 0 off the null slot and -1 or 9 out of the
	// array.
	if (inKind < 1 || inKind > 7)
		inKind = 6;
	return *sTable[size_t(inKind)];
}

// The XP handler inherits the Win look's GetColor, so these are the system's colours, themed or
// not.
uint32_t GetLookColor(int32_t inIndex) { return GetLookHandler(6).GetColor(inIndex); }

} // namespace oldulmo
