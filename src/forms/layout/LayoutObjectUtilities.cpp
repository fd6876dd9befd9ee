#include "forms/layout/LayoutObjectUtilities.h"

#include "forms/layout/EditableObject.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "values/LanguageConversions.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

void EventMaskToText(const EventSet& inEvents, VString& outText)
{
	outText.Clear();
	for (int bit = 0; bit < 64; ++bit)
		outText.AppendUniChar(((inEvents.fWords[bit / 32] >> (bit % 32)) & 1) ? '1' : '0');
}

void TextToEventMask(const VString& inText, EventSet& ioEvents)
{
	for (VIndex bit = 0; bit < std::min<VIndex>(inText.GetLength(), 64); ++bit) {
		const uint32_t mask = 1u << (bit % 32);
		if (inText[bit] == '1')
			ioEvents.fWords[bit / 32] |= mask;
		else if (inText[bit] == '0')
			ioEvents.fWords[bit / 32] &= ~mask;
	}
}

bool IsTextualPascalFormat(const uint8_t* inText, size_t inLength)
{
	if (inLength == 1 && (inText[0] < 32 || (inText[0] >= 101 && inText[0] <= 131)))
		return false;
	return !(inLength == 4 && inText[0] == 0);
}

VString DisplayFormatOfBytes(std::span<const uint8_t> inText, uint16_t inStringFlags)
{
	VString format;
	if (inText.empty() || !IsTextualPascalFormat(inText.data(), inText.size()))
		return format;
	if (inStringFlags & 8)
		format.FromUTF8(std::string(reinterpret_cast<const char*>(inText.data()), inText.size()));
	else
		CopyMacTextToString(inText.data(), int32_t(inText.size()), format);
	return format;
}

std::array<uint8_t, kStoredEntryPropertiesSize> StoredEntryPropertiesInProgramOrder(const uint8_t inRecord[kStoredEntryPropertiesSize], bool inSwapped)
{
	std::array<uint8_t, kStoredEntryPropertiesSize> bytes;
	std::memcpy(bytes.data(), inRecord, bytes.size());
	if (!inSwapped)
		return bytes;
	std::swap(bytes[4], bytes[5]);
	for (size_t bound : { size_t(10), size_t(22) }) {
		if (bytes[bound] != 4)
			continue;
		for (size_t word = bound + 2; word < bound + 8; word += 2)
			std::swap(bytes[word], bytes[word + 1]);
	}
	return bytes;
}

bool CopyEntryProperties(EditableObject& ioObject, const uint8_t inRecord[kStoredEntryPropertiesSize])
{
	MemHandle record = ioObject.GetEntryControl() ? DuplicateEntryControlHandle(ioObject.GetEntryControl()) : NewEntryControlHandle();
	if (!record)
		return false;
	char* p = *record;
	for (size_t at : { size_t(0), size_t(2), size_t(3), size_t(4), size_t(5), size_t(6), size_t(8) })
		p[at] = char(inRecord[at]);
	p[7] = 0;
	for (size_t bound : { size_t(10), size_t(22) }) {
		const uint8_t* stored = inRecord + bound;
		std::memcpy(p + bound, stored, 12);
		if (stored[0] == 1 || stored[0] == 11) {
			const double value = ConvertExtended80ToDouble(stored + 2);
			std::memset(p + bound + 2, 0, 10);
			std::memcpy(p + bound + 2, &value, sizeof(value));
		}
	}
	p[34] = char(inRecord[34]);
	p[35] = char(inRecord[35]);
	ioObject.SetEntryControl(record);
	VString defaultValue;
	CopyMacTextToString(inRecord + 37, std::min<int32_t>(inRecord[36], 31), defaultValue);
	ioObject.SetDefaultValue(defaultValue);
	return true;
}
