#include "forms/lists/FormListBlock.h"

#include "database/application/FormServices.h"

#include <cstring>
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

void ByteSwapFormList(uBYTE* ioBlock, size_t inSize, bool inIncoming)
{
	if (!ioBlock || inSize < kFormListHeaderSize)
		return;
	int32_t count = inIncoming ? 0 : GetFormRecordLong(ioBlock, 0);
	for (size_t offset = 0; offset < kFormListHeaderSize; offset += 4)
		Swap32(ioBlock + offset);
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
