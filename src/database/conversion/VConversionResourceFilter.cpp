/*
 * Decides for each old resource whether it is dropped, copied or rewritten, and remembers what was
 * done so that the bytes can be put in processor order later. FilterResource is the entry point:
 * it sends a type to its converter and collects web folders, home pages, old-layout forms and menu
 * bars along the way. The methods that write collected data into the new fork therefore belong
 * after the last resource has been filtered. Rewritten layouts stay big-endian and are noted in
 * fConverted, while data already in its final form is noted in fNative; ToProcessorOrder relies on
 * both sets.
 */
#include "database/conversion/VConversionResourceFilter.h"
#include "database/conversion/ConversionMenus.h"
#include "database/conversion/ConvertStructureSettings.h"
#include "database/conversion/VDatabaseConverter2004.h"
#include "database/application/VMethodList_resource.h"
#include "platform/emulation/FlipResource.h"
#include "resources/ResourceSwapper.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

using namespace ulmo;

namespace {

// Table entries are counted from 1, so entry t lies at 64 + 14 * t and the first one at 78, just
// past the bytes 74 to 77 that ConvertHeader copies.
constexpr size_t kOldTableEntryOffset = 64;
constexpr size_t kOldTableEntrySize = 14;
constexpr size_t kNewHeaderSize = 94;
constexpr size_t kNewTableEntrySize = 24;
constexpr sLONG kCurrentStructureFormat = 24;
constexpr size_t kOldMenuItemsOffset = 24;
constexpr size_t kOldMenuItemSize = 86;

// Writes big-endian without a bounds check: the caller must have made room for both bytes.
void PutWord(std::vector<uint8_t>& ioData, size_t inOffset, uint16_t inValue)
{
	ioData[inOffset] = uint8_t(inValue >> 8);
	ioData[inOffset + 1] = uint8_t(inValue);
}

void PutLong(std::vector<uint8_t>& ioData, size_t inOffset, uint32_t inValue)
{
	PutWord(ioData, inOffset, uint16_t(inValue >> 16));
	PutWord(ioData, inOffset + 2, uint16_t(inValue));
}

void AppendLong(std::vector<uint8_t>& ioData, uint32_t inValue)
{
	ioData.resize(ioData.size() + 4);
	PutLong(ioData, ioData.size() - 4, inValue);
}

bool IsOneOf(ResType inType, std::initializer_list<const char*> inCodes)
{
	for (const char* code : inCodes) {
		// MakeResType takes an array of five characters, so the code is copied into one with its
		// closing zero. Each code in the list must have at least four characters, or memcpy reads
		// past it.
		char four[5] = {};
		std::memcpy(four, code, 4);
		if (MakeResType(four) == inType)
			return true;
	}
	return false;
}

char CharAt(ResType inType, int inIndex)
{
	// Index 0 is the most significant byte, the first character of the type.
	return char(uint8_t(inType >> (8 * (3 - inIndex))));
}

// ":131,I" with I above 18 refers to a string that moved: I + 1 up to 24, I + 2 after.
// False for any other title.
bool RenumberMenuStringReference(const std::string& inTitle, std::string& outTitle)
{
	const size_t comma = inTitle.find(',');
	if (inTitle.size() < 4 || inTitle[0] != ':' || comma == std::string::npos || inTitle.compare(1, comma - 1, "131") != 0)
		return false;
	const std::string index = inTitle.substr(comma + 1);
	// At most five digits keeps std::stoi within the range of int. A sign, a space or an empty
	// index leaves the title as it was.
	if (index.empty() || index.size() > 5 || index.find_first_not_of("0123456789") != std::string::npos)
		return false;
	const int old = std::stoi(index);
	if (old <= 18)
		return false;
	// ":131,19" becomes ":131,20", ":131,24" becomes ":131,25" and ":131,25" becomes ":131,27".
	// The cut at 31 keeps the result within a Str31.
	outTitle = (":131," + std::to_string(old <= 24 ? old + 1 : old + 2)).substr(0, 31);
	return true;
}

} // namespace

// Replaces the data of the first record with this type and id, which keeps its name and its place
// in the fork; otherwise appends an unnamed record.
void SetForkResource(MacResourceFork& ioFork, ResType inType, int16_t inID, std::vector<uint8_t> inData)
{
	for (MacResourceRecord& record : ioFork.fResources) {
		if (record.fType == inType && record.fID == inID) {
			record.SetData(std::move(inData));
			return;
		}
	}
	MacResourceRecord record;
	record.fType = inType;
	record.fID = inID;
	record.SetData(std::move(inData));
	ioFork.fResources.push_back(std::move(record));
}

VConversionResourceFilter::VConversionResourceFilter(const VOldResourceContainer& inOld, uBYTE inFormat, uBYTE inSecondary, const VDatabaseConverter2004* inConverter)
	: fOld(inOld)
	, fFormat(inFormat)
	, fSecondary(inSecondary)
	, fConverter(inConverter)
{
	// Each flag becomes true when its resource is missing or starts with a zero byte;
	// FixOldMenuItems then clears the matching bits in the menu items.
	VOldBytes menuFlag = inOld.Get(MakeResType("MNFG"), -2);
	fMNFG = menuFlag.IsEmpty() || menuFlag.Byte(0) == 0;
	VOldBytes validateFlag = inOld.Get(MakeResType("VLFG"), -2);
	fVLFG = validateFlag.IsEmpty() || validateFlag.Byte(0) == 0;
}

bool VConversionResourceFilter::DropsByRule(ResType inType, int16_t inID) const
{
	if (IsOneOf(inType, { "cmps", "dbpr", "dbws", "mem!", "stru", "brkp", "QATZ", "atbl", "WLQz", "ENQz", "FIQz", "#GMO", "#MOD", "MODQ", "MX86", "MPPC", "LAYC", "MEQz" }))
		return true;
	struct IdRule {
		const char* fType;
		int16_t fID;
	};
	// Only these ids are dropped; other ids of the same types go on to FilterResource, which
	// copies them unchanged.
	static const IdRule kDroppedIDs[] = { { "comp", 1 }, { "form", 512 }, { "tmpf", -1 }, { "tmpm", -1 }, { "XXQz", 256 }, { "TRI2", -3 }, { "VLFG", -2 }, { "MNFG", -2 },
		{ "DICS", -1 }, { "WNQz", 0 }, { "PSQz", 0 }, { "CMN#", 0 }, { "CRCM", 0 }, { "CPEL", 0 }, { "QzQz", 2 }, { "QzQz", 3 } };
	for (const IdRule& rule : kDroppedIDs)
		if (inID == rule.fID && IsOneOf(inType, { rule.fType }))
			return true;
	return false;
}

// Returns whether the resource goes into the new structure, with ioData rewritten in place if
// needed. outContinue turns false only when ConvertHeader finds a table count that does not match
// the converter's.
bool VConversionResourceFilter::FilterResource(ResType inType, int16_t inID, bool inFlagged, std::vector<uint8_t>& ioData, ResType& outType, bool& outContinue)
{
	outType = inType;
	outContinue = true;
	if (inFlagged || DropsByRule(inType, inID))
		return false;
	bool copied = true;
	bool newLayout = false;
	if (IsOneOf(inType, { "comp", "form", "tmpf", "tmpm", "XXQz", "TRI2", "VLFG", "MNFG", "DICS", "WNQz", "PSQz", "CMN#", "CRCM", "CPEL", "QzQz", "PICT", "FOQU", "HEQz" })) {
		copied = true; // kept by their id rule, or always copied
	} else if (IsOneOf(inType, { "path", "hmpg" })) {
		// The data is a length byte followed by Mac text. It is kept under its resource id for
		// WriteVirtualHosts and not copied as a resource.
		VOldBytes bytes(ioData);
		VString text = bytes.MacText(1, bytes.Byte(0));
		(IsOneOf(inType, { "path" }) ? fWebFolders : fHomePages)[inID] = text;
		copied = false;
	} else if (IsOneOf(inType, { "cset" })) {
		// This condition must match the one under which ConvertCharacterSet rewrites the data,
		// since newLayout decides how the bytes are swapped later. The same holds for the header,
		// preference and group cases below.
		newLayout = inID == -1 && ioData.size() == 4;
		copied = ConvertCharacterSet(inID, ioData);
	} else if (IsOneOf(inType, { "PRQz" })) {
		newLayout = inID == 0 && fConverter != nullptr;
		copied = ConvertHeader(inID, ioData, outContinue);
	} else if (IsOneOf(inType, { "DBPR" })) {
		newLayout = inID == 0;
		copied = ConvertPreferenceWords(inID, ioData);
	} else if (IsOneOf(inType, { "#GRP" })) {
		newLayout = fConverter != nullptr;
		copied = ConvertTableGroups(ioData);
	} else if (IsOneOf(inType, { "FOQz" })) {
		// Data starting with either spelling of the signature is in the current layout. Other
		// forms are still copied, but their ids are listed for WriteOldLayoutFormList.
		bool current = ioData.size() >= 4 && (std::memcmp(ioData.data(), "FORM", 4) == 0 || std::memcmp(ioData.data(), "MROF", 4) == 0);
		if (!current)
			fOldLayoutForms.push_back(inID);
	} else if (IsOneOf(inType, { "MENQ" })) {
		// The fix patches the old item layout in place, so it must come before ConvertMenu
		// replaces that layout with a bag.
		FixOldMenuItems(ioData);
		ConvertMenu(inID, ioData);
	} else if (IsOneOf(inType, { "BAQz" })) {
		ConvertMenuBar(inID, ioData);
	} else if (IsOneOf(inType, { "TPQz" })) {
		ConvertMethodList(inID, ioData);
	} else if (IsOneOf(inType, { "LIBA" })) {
		newLayout = true;
		copied = ConvertBarList(ioData);
	} else {
		// For the remaining types the first letters decide, in part together with an exact size: a
		// type starting with 'l' is dropped at 14 bytes but copied at 15. Whatever matches no test
		// is copied as it is.
		char first = CharAt(inType, 0), second = CharAt(inType, 1);
		if ((first == 'Q' && second == 'T') || (first == 'F' && second == 'i'))
			copied = false;
		else if ((first == 'f' && ioData.size() == 48) || (first == 'l' && ioData.size() == 14) || (first == 'm' && ioData.size() == 8))
			copied = false;
	}
	copied = copied && outContinue;
	// Recorded so that ToProcessorOrder swaps the new layout itself; FlipResource would treat the
	// data as the type's usual layout.
	if (copied && newLayout)
		fConverted.emplace(inType, inID);
	// ConvertMethodList has already flipped this data, and a second flip would undo that.
	if (copied && IsOneOf(inType, { "TPQz" }))
		fNative.emplace(inType, inID);
	return copied;
}

bool VConversionResourceFilter::ToProcessorOrder(ResType inType, int16_t inID, std::vector<uint8_t>& ioData) const
{
	// There are three cases: native data is left alone, resources not rewritten here are flipped
	// by their type, and rewritten ones are swapped field by field below.
	if (fNative.count({ inType, inID }) != 0)
		return true;
	if (fConverted.count({ inType, inID }) == 0) {
		if (IsOneOf(inType, { "CCQz", "ccqz" }))
			return SwapMethodCode(true, ioData.size(), ioData.data());
		return FlipResource(true, inType, ioData.size(), ioData.data());
	}
	// A field that would run past the end of the data is left untouched.
	auto one = [&](size_t inOffset, size_t inWidth) {
		if (inOffset + inWidth <= ioData.size())
			std::reverse(ioData.begin() + long(inOffset), ioData.begin() + long(inOffset + inWidth));
	};
	if (IsOneOf(inType, { "PRQz" })) {
		// These offsets mirror the words and longs ConvertHeader writes; a field added there needs
		// its offset here as well. The single bytes from 64 to 81 need no swap.
		for (size_t at : { 0, 2, 60 })
			one(at, 2);
		for (size_t at : { 4, 8, 48, 52, 56 })
			one(at, 4);
		for (size_t entry = kNewHeaderSize; entry + kNewTableEntrySize <= ioData.size(); entry += kNewTableEntrySize)
			for (size_t at : { 12, 16, 20 })
				one(entry + at, 4);
	} else {
		for (size_t at = 0; at + 4 <= ioData.size(); at += 4)
			one(at, 4); // every layout made here but the header is of 32-bit values
	}
	return true;
}

bool VConversionResourceFilter::ConvertCharacterSet(int16_t inID, std::vector<uint8_t>& ioData) const
{
	if (inID != -1 || ioData.size() != 4)
		return true;
	// Maps old codes to new ones: 1 becomes 1000 and 6 becomes 103. A code not in the table, such
	// as 4, becomes 7.
	static const std::pair<uint32_t, uint32_t> kCodes[] = { { 0, 1005 }, { 1, 1000 }, { 2, 1002 }, { 3, 1003 }, { 6, 103 }, { 7, 105 }, { 8, 111 }, { 9, 107 },
		{ 10, 113 }, { 11, 1013 }, { 12, 1014 } };
	uint32_t old = VOldBytes(ioData).Long(0);
	uint32_t converted = 7;
	for (const auto& [from, to] : kCodes)
		if (from == old)
			converted = to;
	PutLong(ioData, 0, converted);
	return true;
}

bool VConversionResourceFilter::ConvertHeader(int16_t inID, std::vector<uint8_t>& ioData, bool& outContinue) const
{
	// Another id, or a filter without a converter, leaves the header in its old layout, and
	// FilterResource then does not mark it as converted.
	if (inID != 0 || fConverter == nullptr)
		return true;
	const std::vector<uint8_t> oldData = ioData;
	VOldBytes old(oldData);
	const size_t count = old.Word(0);
	std::vector<uint8_t> header(count * kNewTableEntrySize + kNewHeaderSize, 0);
	// The table count moves from word 0 to word 2, and the old word 10 takes its place at word 0.
	PutWord(header, 0, old.Word(10));
	PutWord(header, 2, uint16_t(count));
	PutLong(header, 4, kCurrentStructureFormat);
	// A secondary value below 15 is written as 14.
	PutLong(header, 8, fSecondary >= 15 ? fSecondary : 14);
	PutLong(header, 48, old.Long(48));
	PutLong(header, 52, old.Long(52));
	PutLong(header, 56, old.Word(66));
	PutWord(header, 60, old.Word(68));
	const uint16_t flags = old.Word(2);
	// These bytes unpack single bits of the word at offset 2. Bit 9 is inverted, so flags of
	// 0x1200 give 1 in byte 64 and 0 in byte 65. The shifts of Byte(2) read bits 15 and 13 of the
	// same word.
	header[64] = (flags >> 12) & 1;
	header[65] = (flags & (1 << 9)) == 0 ? 1 : 0;
	header[66] = (old.Byte(2) >> 7) & 1;
	header[68] = (old.Byte(2) >> 5) & 1;
	header[72] = old.Byte(6);
	header[75] = old.Byte(9);
	header[77] = old.Byte(71);
	for (size_t i = 0; i < 4; ++i)
		header[78 + i] = old.Byte(74 + i);

	const auto& tables = fConverter->GetTables();
	const auto& subtables = fConverter->GetSubtables();
	// The entries below are filled from the converter's tables, so the header's count must agree
	// with theirs. With three of each the header has 94 + 72 = 166 bytes, and the third entry ends
	// exactly there. A mismatch stops the whole copy.
	if (VOldBytes(header).Word(2) != tables.size()) {
		outContinue = false;
		return false;
	}
	// Positions count from 1. The first 12 bytes of an entry keep the zeros the header was filled
	// with.
	auto fillEntry = [&](size_t inPosition, uint16_t inEntryWord, const VDatabaseConverter2004::Table& inTable) {
		size_t at = kNewHeaderSize + kNewTableEntrySize * (inPosition - 1);
		PutLong(header, at + 12, inEntryWord);
		PutLong(header, at + 16, inTable.Bytes().Word(2));
		PutLong(header, at + 20, inTable.Bytes().Word(4));
	};
	for (size_t t = 1; t <= tables.size(); ++t)
		fillEntry(t, old.Word(kOldTableEntryOffset + kOldTableEntrySize * t + 10), tables[t - 1]);
	// Subtables follow the tables as further entries. They had no entry in the old header, so
	// their first value is 0, and the count at word 2 is raised to include them.
	header.resize(header.size() + kNewTableEntrySize * subtables.size(), 0);
	for (size_t k = 1; k <= subtables.size(); ++k)
		fillEntry(count + k, 0, subtables[k - 1]);
	PutWord(header, 2, uint16_t(count + subtables.size()));
	ioData = std::move(header);
	return true;
}

bool VConversionResourceFilter::ConvertPreferenceWords(int16_t inID, std::vector<uint8_t>& ioData) const
{
	if (inID != 0)
		return true;
	VOldBytes old(ioData);
	std::vector<uint8_t> values;
	// Sixteen words become sixteen longs, whatever the size of the old data. A missing word and a
	// word of -1 both become 0; other negative values keep their sign, so -2 becomes 0xFFFFFFFE.
	for (size_t w = 0; w < 16; ++w) {
		int16_t word = old.Holds(w * 2, 2) ? old.SignedWord(w * 2) : -1;
		AppendLong(values, word == -1 ? 0 : uint32_t(sLONG(word)));
	}
	ioData = std::move(values);
	return true;
}

bool VConversionResourceFilter::ConvertTableGroups(std::vector<uint8_t>& ioData) const
{
	if (fConverter == nullptr)
		return true;
	VOldBytes old(ioData);
	const uint16_t first = old.Word(0);
	// An unknown leading word means the groups cannot be read, and the resource is dropped.
	if (old.GetSize() < 4 || first < 252 || first > 254)
		return false;
	std::vector<uint8_t> groups;
	AppendLong(groups, 251);
	const auto& tables = fConverter->GetTables();
	const auto& subtables = fConverter->GetSubtables();
	bool ended = false;
	for (size_t at = 2; old.Holds(at, 2);) {
		const int16_t code = old.SignedWord(at);
		if (code == -1) {
			ended = true;
			break;
		}
		at += 2;
		// Each code is followed by a fixed number of words. Codes that are not carried over still
		// need their right count here, or the loop would take an operand for the next code.
		const size_t operands = (code == 24 || code == 26 || code == 30) ? 2 : (code == 25 || code == 27) ? 3 : 1;
		if (!old.Holds(at, 2 * operands))
			break;
		if (code == 1) {
			const int16_t resourceID = old.SignedWord(at);
			// The old list names tables by resource id, the new one by table number. A table's
			// subtables are placed right after it: table 2 with subtables 5 and 6 gives 1, 2, 1,
			// 5, 1, 6. A table that is not present is left out.
			for (const auto& table : tables) {
				if (!table.fPresent || table.fResourceID != resourceID)
					continue;
				AppendLong(groups, 1);
				AppendLong(groups, uint32_t(table.fNumber));
				for (const auto& sub : subtables) {
					if (sub.fParentTable == table.fNumber) {
						AppendLong(groups, 1);
						AppendLong(groups, uint32_t(sub.fNumber));
					}
				}
			}
		} else if (code == 2 || code == 23) {
			AppendLong(groups, uint32_t(code));
			AppendLong(groups, uint32_t(sLONG(old.SignedWord(at))));
		} else if (code == 24) {
			// Only the second of the two operands is kept: 24, 7, 9 becomes 24, 9.
			AppendLong(groups, 24);
			AppendLong(groups, uint32_t(sLONG(old.SignedWord(at + 2))));
		}
		at += 2 * operands;
	}
	// A list that runs out before its closing -1 is dropped instead of being written in part.
	if (!ended)
		return false;
	AppendLong(groups, uint32_t(-1));
	ioData = std::move(groups);
	return true;
}

bool VConversionResourceFilter::ConvertBarList(std::vector<uint8_t>& ioData)
{
	VOldBytes old(ioData);
	// The slot count is limited to the words that are really there, so a count that is too large
	// cannot run past the data.
	const size_t slots = std::min<size_t>(old.Word(0), (old.GetSize() >= 2 ? old.GetSize() - 2 : 0) / 2);
	fBarListSeen = true;
	fBarPositions.clear();
	std::vector<uint8_t> ids;
	AppendLong(ids, 0);
	uint32_t kept = 0;
	for (size_t s = 1; s <= slots; ++s) {
		const int16_t id = old.SignedWord(2 * s);
		if (id == -1)
			continue;
		// The position is the old slot number, with empty slots counted. For the words 3, 5, -1, 8
		// the new list holds the count 2 and the ids 5 and 8, at positions 1 and 3. An id listed
		// twice keeps its first position.
		fBarPositions.emplace(id, sLONG(s));
		AppendLong(ids, uint32_t(sLONG(id)));
		++kept;
	}
	// The count was written as 0 to hold its place and is known only now.
	PutLong(ids, 0, kept);
	ioData = std::move(ids);
	return true;
}

void ReadOldMenu(const std::vector<uint8_t>& inData, VString& outTitle, std::vector<VOldMenuItem>& outItems)
{
	VOldBytes old(inData);
	outItems.clear();
	// The title has a length byte at 2 and its text from 3. It is cut to 21 characters because the
	// items begin at 24.
	outTitle = old.MacText(3, std::min<size_t>(old.Byte(2), kOldMenuItemsOffset - 3));
	const size_t count = old.Word(0);
	// Reading stops at the first item that does not fit whole, even if the count promises more.
	for (size_t i = 0, at = kOldMenuItemsOffset; i < count && old.Holds(at, kOldMenuItemSize); ++i, at += kOldMenuItemSize) {
		VOldMenuItem item;
		item.fTitle = old.Str31(at);
		item.fMethod = old.Str31(at + 32);
		item.fFlags = old.Long(at + 64);
		item.fShortcut = old.Byte(at + 68);
		item.fOwner = old.SignedWord(at + 70);
		item.fAccess = old.SignedWord(at + 72);
		item.fAction = old.SignedWord(at + 74);
		item.fToolbarIcon = sLONG(old.Long(at + 82));
		outItems.push_back(std::move(item));
	}
}

void VConversionResourceFilter::ConvertMenu(int16_t inID, std::vector<uint8_t>& ioData)
{
	VString title;
	std::vector<VOldMenuItem> items;
	ReadOldMenu(ioData, title, items);
	std::vector<uint8_t> bag;
	// When no bag can be made the old bytes stay and the menu is not marked native, so
	// ToProcessorOrder still flips it by its type.
	if (!ConversionMenusSlot().Get().MakeMenu(inID, title, items, bag))
		return;
	ioData = std::move(bag);
	fNative.emplace(MakeResType("MENQ"), inID);
}

void VConversionResourceFilter::LoadBarPositions()
{
	if (fBarListSeen)
		return;
	// A bar may come before 'LIBA' in the fork, so the list is read straight from the old
	// container. Only the positions matter here; the converted copy is discarded. ConvertBarList
	// sets fBarListSeen even for an empty list, so this happens once.
	std::vector<uint8_t> list(fOld.Get(MakeResType("LIBA"), 1).Span().begin(), fOld.Get(MakeResType("LIBA"), 1).Span().end());
	(void)ConvertBarList(list);
}

void VConversionResourceFilter::ConvertMenuBar(int16_t inID, std::vector<uint8_t>& ioData)
{
	constexpr size_t kEntries = 12, kEntry = 6;
	LoadBarPositions();
	VOldBytes old(ioData);
	std::vector<std::pair<sLONG, VString>> menus;
	for (size_t m = 0, at = kEntries; m < old.Word(0) && old.Holds(at, kEntry); ++m, at += kEntry) {
		// The menu's id is the low word of the entry's first long.
		const sLONG number = sLONG(old.Long(at) & 0xFFFF);
		VString title;
		std::vector<VOldMenuItem> items;
		// The title comes from the old container, so it does not matter whether the menu itself
		// has been filtered yet. A missing menu gives an empty title.
		VOldBytes menu = fOld.Get(MakeResType("MENQ"), int16_t(number));
		ReadOldMenu(std::vector<uint8_t>(menu.Span().begin(), menu.Span().end()), title, items);
		menus.emplace_back(number, title);
	}
	const auto position = fBarPositions.find(inID);
	std::vector<uint8_t> bag;
	// A bar that is not in the list gets position 0.
	if (!ConversionMenusSlot().Get().MakeMenuBar(inID, position == fBarPositions.end() ? 0 : position->second, menus, bag))
		return;
	// A bar with menus is noted when the format is below 14 or its word at offset 4 is not 1;
	// AddAutomaticEditMenu works from these notes.
	if (!menus.empty() && (fFormat < 14 || old.Word(4) != 1))
		fBarsNeedingEditMenu.push_back(inID);
	ioData = std::move(bag);
	fNative.emplace(MakeResType("BAQz"), inID);
}

sLONG VConversionResourceFilter::StoredID(ResType inType, int16_t inID) const
{
	// Fork records have 16-bit ids, so the added menu is filed under a narrowed id. This gives
	// back the full one, but only after AddAutomaticEditMenu has added it.
	return fEditMenuAdded && inType == MakeResType("MENQ") && inID == int16_t(kAutomaticEditMenuID) ? kAutomaticEditMenuID : inID;
}

void VConversionResourceFilter::AddAutomaticEditMenu(MacResourceFork& ioNew)
{
	if (fBarsNeedingEditMenu.empty())
		return;
	IConversionMenus& menus = ConversionMenusSlot().Get();
	std::vector<uint8_t> edit;
	if (!menus.MakeEditMenu(edit))
		return;
	SetForkResource(ioNew, MakeResType("MENQ"), int16_t(kAutomaticEditMenuID), std::move(edit));
	fEditMenuAdded = true;
	fNative.emplace(MakeResType("MENQ"), int16_t(kAutomaticEditMenuID));
	std::vector<int16_t> listed;
	for (const MacResourceRecord& record : ioNew.fResources) {
		if (record.fType != MakeResType("LIBA") || record.fID != 1)
			continue;
		size_t size = 0;
		const uint8_t* bytes = ioNew.DataOf(record, size);
		VOldBytes list(std::span<const uint8_t>(bytes, bytes ? size : 0));
		// The list is in the layout ConvertBarList made, a count and then ids, all big-endian
		// longs, so this must run before the bytes are swapped. Both the count and the size bound
		// the loop.
		for (size_t at = 4; list.Holds(at, 4) && (at - 4) / 4 < list.Long(0); at += 4)
			listed.push_back(int16_t(list.Long(at)));
	}
	std::string names;
	for (MacResourceRecord& record : ioNew.fResources) {
		const bool needed = std::find(fBarsNeedingEditMenu.begin(), fBarsNeedingEditMenu.end(), record.fID) != fBarsNeedingEditMenu.end();
		// Only bars that were noted and also appear in 'LIBA' 1 receive the menu.
		if (record.fType != MakeResType("BAQz") || !needed || std::find(listed.begin(), listed.end(), record.fID) == listed.end())
			continue;
		size_t size = 0;
		const uint8_t* bytes = ioNew.DataOf(record, size);
		std::vector<uint8_t> bar(bytes, bytes + (bytes ? size : 0));
		sLONG position = 0;
		if (!menus.InsertMenuInBar(bar, kAutomaticEditMenuID, 2, position))
			continue;
		record.SetData(std::move(bar));
		VString name;
		if (record.fNamed)
			(void)name.FromBlock(record.fName.data(), VSize(record.fName.size()), VTC_MacOSAnsi);
		// An unnamed bar is shown by its position, such as "(3)".
		names += (name.IsEmpty() ? "(" + std::to_string(position) + ")" : name.ToUTF8()) + "  ";
	}
	// When no bar was changed there is nothing to report, though the menu itself stays in the
	// fork.
	if (names.empty())
		return;
	VString text;
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
		(void)localization->GetXliffString(VString("AutomaticEditMenu"), text);
	text.AppendString(VString(names.c_str()));
	StandardDialogsSlot().Get().ShowAlertWithButtonTitle(text, VString());
}

void VConversionResourceFilter::ConvertMethodList(int16_t, std::vector<uint8_t>& ioData)
{
	const bool current = ioData.size() >= 2 && ioData[0] == 0xFF && ioData[1] == 0xFF;
	(void)FlipResource(true, MakeResType("TPQz"), ioData.size(), ioData.data());
	if (!current)
		ioData = ConvertOldMethodList(ioData.data(), ioData.size(), fFormat);
}

void VConversionResourceFilter::FixOldMenuItems(std::vector<uint8_t>& ioData) const
{
	// With both flags false and a format of 15 or later, none of the changes below would apply.
	if (!fMNFG && !fVLFG && fFormat >= 15)
		return;
	const size_t items = VOldBytes(ioData).Word(0);
	for (size_t i = 0; i < items; ++i) {
		const size_t at = kOldMenuItemsOffset + i * kOldMenuItemSize;
		if (at + kOldMenuItemSize > ioData.size())
			break;
		if (fFormat < 15) {
			const size_t length = std::min<size_t>(ioData[at], 31);
			std::string title;
			if (RenumberMenuStringReference(std::string(ioData.begin() + long(at + 1), ioData.begin() + long(at + 1 + length)), title)) {
				// The whole 32-byte field is cleared first so that nothing of the old title
				// remains behind the new one.
				std::fill(ioData.begin() + long(at), ioData.begin() + long(at + 32), 0);
				ioData[at] = uint8_t(title.size());
				std::copy(title.begin(), title.end(), ioData.begin() + long(at + 1));
			}
			if (VOldBytes(ioData).SignedWord(at + 74) < 0)
				PutWord(ioData, at + 74, 0);
		}
		uint32_t flags = VOldBytes(ioData).Long(at + 64);
		// When both flags are set, item flags of 0x5F lose bits 1 to 4 and bit 6 and become 0x01.
		if (fMNFG)
			flags &= ~uint32_t(0x1E);
		if (fVLFG)
			flags &= ~uint32_t(0x40);
		PutLong(ioData, at + 64, flags);
	}
}

void VConversionResourceFilter::WriteVirtualHosts(MacResourceFork& ioNew) const
{
	// Declared outside the loop so that -101 inherits from -1 whatever it lacks. If -1 has a
	// folder and -101 only a page, 'vhos' 101 gets that folder with its own page.
	VString folder, page;
	for (int16_t id : { -1, -101 }) {
		const auto collectedFolder = fWebFolders.find(id);
		const auto collectedPage = fHomePages.find(id);
		if (collectedFolder != fWebFolders.end())
			folder = collectedFolder->second;
		if (collectedPage != fHomePages.end())
			page = collectedPage->second;
		if (folder.IsEmpty() && page.IsEmpty())
			continue;
		std::vector<uint8_t> host = MakeVirtualHostResource(folder, page);
		if (!host.empty())
			SetForkResource(ioNew, MakeResType("vhos"), int16_t(-id), std::move(host));
	}
}

void VConversionResourceFilter::WriteOldLayoutFormList(MacResourceFork& ioNew)
{
	if (fOldLayoutForms.empty())
		return;
	std::vector<uint8_t> ids;
	// Each id is widened with its sign to a big-endian long. The entry in fConverted then makes
	// ToProcessorOrder reverse the list four bytes at a time.
	for (int16_t id : fOldLayoutForms)
		AppendLong(ids, uint32_t(sLONG(id)));
	SetForkResource(ioNew, MakeResType("FOV5"), 1, std::move(ids));
	fConverted.emplace(MakeResType("FOV5"), 1);
}
