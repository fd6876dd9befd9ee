#include "forms/lists/FormListBlock.h"

#include "database/application/FormServices.h"
#include "resources/ResourceSwapper.h"
#include "resources/VSwapMgr.h"

#include <cstring>
#include <new>
#include <utility>

using namespace ulmo;

namespace {

void Swap32(uBYTE* ioBytes)
{
	std::swap(ioBytes[0], ioBytes[3]);
	std::swap(ioBytes[1], ioBytes[2]);
}

void Swap16(uBYTE* ioBytes)
{
	std::swap(ioBytes[0], ioBytes[1]);
}

// The print record: its 16-bit words (a fixed layout of words in the Mac print record).
void SwapPrintRecord(uBYTE* ioRecord)
{
	for (size_t offset = 0; offset + 2 <= kFormRecordPrintSize; offset += 2)
		Swap16(ioRecord + offset);
}

int32_t WholeRecords(int32_t inCount, size_t inSize)
{
	if (inSize < kFormListHeaderSize || inCount < 0)
		return 0;
	size_t room = (inSize - kFormListHeaderSize) / kFormRecordSize;
	return size_t(inCount) > room ? int32_t(room) : inCount;
}

} // namespace

int32_t GetFormRecordLong(const uBYTE* inRecord, size_t inOffset)
{
	int32_t value;
	std::memcpy(&value, inRecord + inOffset, sizeof(value));
	return value;
}

void SetFormRecordLong(uBYTE* ioRecord, size_t inOffset, int32_t inValue)
{
	std::memcpy(ioRecord + inOffset, &inValue, sizeof(inValue));
}

int32_t MoveAccessGroup(int32_t inStored)
{
	if (inStored > 0 && inStored <= 15000)
		return inStored + 15000;
	if (inStored < 0 && inStored >= -15000)
		return inStored - 15000;
	return inStored;
}

FormListShape ReadFormListShape(const uBYTE* inBlock, size_t inSize)
{
	FormListShape shape;
	if (!inBlock || inSize < kFormListHeaderSize) {
		shape.fDamaged = true;
		return shape;
	}
	shape.fStoredCount = GetFormRecordLong(inBlock, 0);
	shape.fInput = GetFormRecordLong(inBlock, 4);
	shape.fOutput = GetFormRecordLong(inBlock, 8);
	size_t room = (inSize - kFormListHeaderSize) / kFormRecordSize;
	shape.fDamaged = shape.fStoredCount < 0 || size_t(shape.fStoredCount) > room;
	shape.fCount = WholeRecords(shape.fStoredCount, inSize);
	return shape;
}

// The resource containers swap stored form lists by this layout.
[[maybe_unused]] static const bool sFormListLayoutRegistered = (RegisterResourceLayout(kFormListResType, SwapFormListResource), true);

void SwapFormListResource(uBYTE* ioBlock, size_t inSize, bool inIncoming)
{
	if (!ioBlock || inSize < kFormListHeaderSize)
		return;
	int32_t count = inIncoming ? 0 : GetFormRecordLong(ioBlock, 0);
	(void)SwapFormListHeader(inIncoming, ioBlock, inSize);
	if (inIncoming)
		count = GetFormRecordLong(ioBlock, 0);
	int32_t records = WholeRecords(count, inSize);
	for (int32_t i = 0; i < records; ++i) {
		uBYTE* record = ioBlock + kFormListHeaderSize + size_t(i) * kFormRecordSize;
		for (size_t offset = 32; offset < 68; offset += 4)
			Swap32(record + offset);
		Swap32(record + kFormRecordBreakLevelsOffset);
		Swap32(record + kFormRecordHeaderLevelsOffset);
		SwapPrintRecord(record + kFormRecordPrintOffset);
		for (int32_t marker = 0; marker < kFormRecordMarkerCount; ++marker)
			Swap16(record + kFormRecordMarkersOffset + size_t(marker) * 2);
		Swap16(record + kFormRecordTypeOffset);
	}
}

namespace {

int16_t GetOldWord(const uBYTE* inRecord, size_t inOffset)
{
	int16_t value;
	std::memcpy(&value, inRecord + inOffset, sizeof(value));
	return value;
}

void SetFormRecordWord(uBYTE* ioRecord, size_t inOffset, int16_t inValue)
{
	std::memcpy(ioRecord + inOffset, &inValue, sizeof(inValue));
}

// Markers of the older releases that kept the associated number and the form type.
bool HasTypedTail(int16_t inMarker)
{
	return inMarker == 13877 || inMarker == 2004;
}

void ConvertOldFormRecord(const uBYTE* inOld, uBYTE* outRecord, int32_t inFirstVersion, int32_t inSecondVersion)
{
	std::memset(outRecord, 0, kFormRecordSize);
	std::memcpy(outRecord, inOld, 32);
	if (outRecord[0] >= 32)
		outRecord[0] = 31;
	static constexpr size_t kWidened[][2] = { { 32, 32 }, { 36, 40 }, { 40, 34 }, { 44, 36 }, { 48, 38 }, { 52, 44 }, { 56, 46 }, { 60, 48 } };
	for (const auto& [to, from] : kWidened)
		SetFormRecordLong(outRecord, to, GetOldWord(inOld, from));
	const int16_t marker = GetOldWord(inOld, 192);
	if (HasTypedTail(marker)) {
		SetFormRecordLong(outRecord, 64, GetFormRecordLong(inOld, 198));
		const int16_t type = GetOldWord(inOld, 196);
		if (type >= 0 && type <= 6)
			SetFormRecordWord(outRecord, kFormRecordTypeOffset, type);
	}
	if (marker == 2004 || inSecondVersion >= 15)
		outRecord[90] = inOld[208];
	outRecord[91] = inOld[170];
	std::memcpy(outRecord + kFormRecordPrintOffset, inOld + 50, kFormRecordPrintSize);
	for (int bit = 0; bit < 8; ++bit)
		outRecord[212 + bit] = (inOld[209] >> bit) & 1 ? 0xFF : 0;
	outRecord[220] = inOld[268];
	if (inFirstVersion >= 15)
		outRecord[kFormRecordNotListedOffset] = inOld[207] & 1 ? 0xFF : 0;
	SetFormRecordLong(outRecord, kFormRecordBreakLevelsOffset, GetOldWord(inOld, 218));
	SetFormRecordLong(outRecord, kFormRecordHeaderLevelsOffset, GetOldWord(inOld, 220));
	std::memcpy(outRecord + kFormRecordMarkersOffset, inOld + 222, 40);
	std::memcpy(outRecord + 276, inOld + 262, 4);
	SetFormRecordWord(outRecord, 280, GetOldWord(inOld, 266));
}

} // namespace

int32_t ConvertOldFormList(std::vector<uBYTE>& ioBlock, int32_t inFirstVersion, int32_t inSecondVersion)
{
	constexpr int32_t kDamaged = -9;
	constexpr int32_t kNoMemory = -108;
	if (ioBlock.size() < kOldFormListHeaderSize)
		return kDamaged;
	const int16_t count = GetOldWord(ioBlock.data(), 0);
	// Only whole records are read: a count past the block is no list this program wrote.
	if (count < 0 || size_t(count) > (ioBlock.size() - kOldFormListHeaderSize) / kOldFormRecordSize)
		return kDamaged;
	std::vector<uBYTE> converted;
	try {
		converted.assign(kFormListHeaderSize + kFormRecordSize * size_t(count), 0);
	} catch (const std::bad_alloc&) {
		return kNoMemory;
	}
	SetFormRecordLong(converted.data(), 0, count);
	SetFormRecordLong(converted.data(), 4, GetOldWord(ioBlock.data(), 2));
	SetFormRecordLong(converted.data(), 8, GetOldWord(ioBlock.data(), 4));
	for (int32_t i = 0; i < count; ++i)
		ConvertOldFormRecord(ioBlock.data() + kOldFormListHeaderSize + size_t(i) * kOldFormRecordSize, converted.data() + kFormListHeaderSize + size_t(i) * kFormRecordSize, inFirstVersion, inSecondVersion);
	ioBlock.swap(converted);
	return 0;
}
