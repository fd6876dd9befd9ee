/*
 * Builds the strings the cache hands out and keeps each in its slot after a successful conversion.
 * Take calls Make for a miss of 1 to 30 bytes and TakeUncached for other lengths. Short Mac text
 * goes byte by byte through a table filled on first need, and falls back to the general converter
 * at a lead byte. The ASCII test shares that table, so either use saves the other's lookups.
 */
#include "forms/layout/LayoutTextCache.h"

#include "runtime/text/MacText.h"
#include "runtime/text/VUniToMacConverter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace ulmo;

namespace {

bool MakeText(LayoutTextCache::Encoding inEncoding, const void* inBytes, size_t inLength, VString& outText)
{
	if (inEncoding == LayoutTextCache::Encoding::kMac)
		return CopyMacTextToString(inBytes, int32_t(inLength), outText);
	outText.Clear();
	// The units copied out in blocks: in place they may lie unaligned, or in the other order.
	const bool swapped = inEncoding == LayoutTextCache::Encoding::kUTF16Swapped;
	const uint8_t* from = static_cast<const uint8_t*>(inBytes);
	UniChar units[64];
	// The halved length drops an odd last byte: 7 bytes give 3 units.
	for (size_t left = inLength / sizeof(UniChar); left > 0;) {
		const size_t count = std::min(left, std::size(units));
		std::memcpy(units, from, count * sizeof(UniChar));
		if (swapped) {
			for (size_t i = 0; i < count; ++i)
				units[i] = UniChar(__builtin_bswap16(uint16_t(units[i])));
		}
		outText.AppendUniChars(units, VIndex(count));
		from += count * sizeof(UniChar);
		left -= count;
	}
	return true;
}

} // namespace

bool LayoutTextCache::TakeUncached(Encoding inEncoding, const void* inBytes, size_t inLength, VString& outText)
{
	return MakeText(inEncoding, inBytes, inLength, outText);
}

bool LayoutTextCache::Make(const Key& inKey, Encoding inEncoding, const void* inBytes, size_t inLength, Slot& ioSlot, VString& outText)
{
	if (!(inEncoding == Encoding::kMac ? MakeMacText(static_cast<const uint8_t*>(inBytes), inLength, outText) : MakeText(inEncoding, inBytes, inLength, outText)))
		return false;
	++fMade;
	// A failed conversion has returned already, so key and text change together and the slot never
	// pairs a key with another's text.
	ioSlot.fKey = inKey;
	ioSlot.fText = outText;
	return true;
}

bool LayoutTextCache::MakeMacText(const uint8_t* inBytes, size_t inLength, VString& outText)
{
	// Large enough because Take sends only texts of at most kMaxBytes here, and a byte gives at
	// most one unit.
	UniChar units[kMaxBytes];
	const VUniToMacConverter* converter = nullptr;
	for (size_t i = 0; i < inLength; ++i) {
		const uint32_t entry = MacUnitEntry(inBytes[i], converter);
		if (entry == kLeadByte)
			return CopyMacTextToString(inBytes, int32_t(inLength), outText);
		units[i] = UniChar(entry & 0xFFFF);
	}
	outText = VString(std::u16string_view(units, inLength));
	return true;
}

uint32_t LayoutTextCache::MacUnitEntry(uint8_t inByte, const VUniToMacConverter*& ioConverter)
{
	uint32_t& entry = fMacUnits[inByte];
	if (entry == 0) {
		if (!ioConverter)
			ioConverter = GetApplicationConverter();
		const bool lead = ioConverter->IsTwoByte() && inByte > 0x7F && ioConverter->GetData()->fPrimaryToUnicode[VConverterData::kTableHeaderSize + inByte] != 0;
		// Both marks are nonzero, so even byte 0 is remembered as met: its entry is 0x10000 if it
		// converts to U+0000.
		entry = lead ? kLeadByte : kUnitKnown | ConvertMacCharToUnicode(ioConverter, inByte);
	}
	return entry;
}

bool LayoutTextCache::IsSelfReadingASCII(const uint8_t* inBytes, size_t inLength)
{
	const VUniToMacConverter* converter = nullptr;
	for (size_t i = 0; i < inLength; ++i) {
		const uint8_t byte = inBytes[i];
		if (byte > 0x7F)
			return false;
		// The table's entry where the byte was met before; the converter's answer the first time.
		const uint32_t entry = fMacUnits[byte];
		// 'A' passes only with the entry 0x10041.
		if ((entry != 0 ? entry : MacUnitEntry(byte, converter)) != (kUnitKnown | byte))
			return false;
	}
	return true;
}
