#include "platform/emulation/MacFonts.h"

using namespace ulmo;

namespace {

struct MacFont {
	int16_t fNumber;
	const char* fName;
};

constexpr const char* kStandardFontName = "DejaVu Sans";
constexpr MacFont kMacFonts[] = { { 2, "New York" }, { 3, "Geneva" }, { 4, "Monaco" }, { 20, "Times" }, { 21, "Helvetica" }, { 22, "Courier" }, { 23, "Symbol" } };

} // namespace

VString GetMacFontName(int16_t inNumber)
{
	for (const MacFont& font : kMacFonts) {
		if (font.fNumber == inNumber)
			return VString(font.fName);
	}
	return VString(kStandardFontName);
}

int16_t GetMacFontNumber(const VString& inName)
{
	if (inName.IsEmpty())
		return 0;
	for (const MacFont& font : kMacFonts) {
		if (inName == font.fName)
			return font.fNumber;
	}
	return 1;
}
