#include "resources/MacFontNames.h"

#include "platform/base/VIntlMgr.h"

namespace {

constexpr ulmo::DialectCode kDialectJapanese = 1041;

struct FontTableEntry {
	int16_t fNumber;
	const char* fName;
};

constexpr FontTableEntry kFontTable[] = {
	{ 2, "Times New Roman" }, { 5, "Times New Roman" }, { 6, "Times New Roman" }, { 7, "Times New Roman" },
	{ 8, "Times New Roman" }, { 9, "Times New Roman" }, { 12, "Times New Roman" }, { 20, "Times New Roman" },
	{ 140, "Times New Roman" }, { 4, "Courier New" }, { 141, "Courier New" }, { 22, "Courier" }, { 134, "Courier" },
	{ 23, "Symbol" }, { 11, "Wingdings" }, { 24, "Wingdings" }, { 102, "System" }, { 128, "MS Serif" },
	{ 129, "Times Roman" }, { 130, "Times" }, { 131, "MS Sans Serif" }, { 132, "MS Sans Serif" },
	{ 133, "MS Sans Serif" }, { 135, "Modern" }, { 136, "Roman" }, { 137, "Script" }, { 138, "Terminal" },
	{ 139, "Arial" }, { 1024, "Tahoma" }, { 0x4000, "MS PGothic" }, { int16_t(0x84C1), "MS PGothic" },
	{ int16_t(0x8461), "MS PGothic" }, { int16_t(0x9F01), "MS PGothic" }, { 0x413D, "MS PGothic" },
	{ int16_t(0x9001), "MS PMincho" }, { 0x413C, "MS PMincho" }, { 0x4101, "MS Mincho" }, { 0x4033, "MS Mincho" },
	{ 0x4100, "MS Gothic" }, { 0x4031, "MS Gothic" }, { 0x4034, "MS Gothic" },
};

} // namespace

void InitMacFontTable()
{
	for (const FontTableEntry& entry : kFontTable)
		SetMacFontTableEntry(entry.fNumber, ulmo::VString(entry.fName));
	const char* const gothic = ulmo::VIntlMgr::GetCurrentDialectCode() == kDialectJapanese ? "MS Gothic" : "Arial";
	SetMacFontTableEntry(3, ulmo::VString(gothic));
	SetMacFontTableEntry(21, ulmo::VString(gothic));
}

uint16_t MacStyleToFontFace(uint8_t inStyle) { return inStyle & 0x7F; }
uint8_t FontFaceToMacStyle(uint16_t inFace) { return uint8_t(inFace & 0x7F); }
