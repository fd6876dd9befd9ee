/*
 * Answers font numbers from a fixed table first and then from a map guarded by a mutex, so a name
 * stored for 3 is kept but GetMacFontName(3) still gives Geneva.
 */
#include "platform/emulation/MacFonts.h"

#include <map>
#include <mutex>

using namespace ulmo;

namespace {

struct MacFont {
	int16_t fNumber;
	const char* fName;
};

constexpr const char* kStandardFontName = "DejaVu Sans";
constexpr MacFont kMacFonts[] = { { 2, "New York" }, { 3, "Geneva" }, { 4, "Monaco" }, { 20, "Times" }, { 21, "Helvetica" }, { 22, "Courier" }, { 23, "Symbol" } };

// Filled at start-up, read by every task that draws.
std::mutex sTableLock;
std::map<int16_t, VString> sTable;

} // namespace

VString GetMacFontName(int16_t inNumber)
{
	for (const MacFont& font : kMacFonts) {
		if (font.fNumber == inNumber)
			return VString(font.fName);
	}
	if (inNumber != 0 && inNumber != 1) {
		// Held until the returned string is built, so another thread cannot erase the entry in the
		// middle of the copy.
		std::lock_guard<std::mutex> lock(sTableLock);
		if (auto found = sTable.find(inNumber); found != sTable.end())
			return found->second;
	}
	return VString(kStandardFontName);
}

void SetMacFontTableEntry(int16_t inNumber, const VString& inName)
{
	std::lock_guard<std::mutex> lock(sTableLock);
	if (inName.IsEmpty())
		sTable.erase(inNumber);
	else
		sTable[inNumber] = inName;
}

void ClearMacFontTable()
{
	std::lock_guard<std::mutex> lock(sTableLock);
	sTable.clear();
}

// Reads the fixed table alone: a name held only in sTable gives 1 here.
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
