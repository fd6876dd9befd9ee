// Older form lists (int16 header, 270-byte records) converted into the current block: each
// field moved and widened, the typed tail kept only under its markers, the flags spread into
// bytes, and a count naming more records than the block holds refused with the block kept.

#include "database/application/FormServices.h"
#include "forms/lists/FormListBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Builds blocks in the older layout byte by byte, has ConvertOldFormList replace them in place,
// and reads the result at its new offsets. PutOldListWord writes single header or record fields,
// PutOldRecord fills a whole record with distinct values so that a field landing in the wrong
// place shows up, and ReadConvertedWord reads two-byte fields back. The header and records must be
// complete before the conversion, since afterwards the old offsets no longer apply.
void PutOldListWord(std::vector<uBYTE>& ioBlock, size_t inOffset, int16_t inValue)
{
	std::memcpy(ioBlock.data() + inOffset, &inValue, sizeof(inValue));
}

// Copies the two bytes out, so the offset need not be aligned for an int16.
int16_t ReadConvertedWord(const uBYTE* inRecord, size_t inOffset)
{
	int16_t value;
	std::memcpy(&value, inRecord + inOffset, sizeof(value));
	return value;
}

// An older record at index n: the name, the eight numbers, the tail's marker, the option
// bytes and the markers.
void PutOldRecord(std::vector<uBYTE>& ioBlock, size_t inIndex, const std::string& inName, int16_t inMarker)
{
	const size_t at = kOldFormListHeaderSize + inIndex * kOldFormRecordSize;
	// The length byte holds the full length while at most 31 characters are copied: a 40-letter
	// name claims 40, and the conversion has to bring that down to 31.
	ioBlock[at] = uBYTE(inName.size());
	std::memcpy(ioBlock.data() + at + 1, inName.data(), std::min<size_t>(inName.size(), 31));
	// Pairs of old offset and value. The current record orders them differently: the 9 at 40 moves
	// to 36, and the -4 at 34 moves to 40.
	const int16_t numbers[][2] = { { 32, 7 }, { 40, 9 }, { 34, -4 }, { 36, 5 }, { 38, 6 }, { 44, -2 }, { 46, 3 }, { 48, 100 } };
	for (const auto& [offset, value] : numbers)
		PutOldListWord(ioBlock, at + size_t(offset), value);
	PutOldListWord(ioBlock, at + 192, inMarker);
	PutOldListWord(ioBlock, at + 196, 4);
	const int32_t associated = 123456;
	std::memcpy(ioBlock.data() + at + 198, &associated, 4);
	ioBlock[at + 50] = 0xAB; // the print record's first byte
	ioBlock[at + 170] = 0x11;
	ioBlock[at + 207] = 0x01;
	ioBlock[at + 208] = 0x22;
	// Bits 0 and 2 are set; each becomes a byte of its own, so bytes 212 and 214 of the converted
	// record read 0xFF.
	ioBlock[at + 209] = 0x05;
	PutOldListWord(ioBlock, at + 218, 2);
	PutOldListWord(ioBlock, at + 220, 1);
	PutOldListWord(ioBlock, at + 222, 240);
	ioBlock[at + 262] = 0x33;
	PutOldListWord(ioBlock, at + 266, -77);
	ioBlock[at + 268] = 0x44;
}

} // namespace

TEST(OldFormListConversion, FieldsMoveIntoTheCurrentRecord)
{
	std::vector<uBYTE> block(kOldFormListHeaderSize + 2 * kOldFormRecordSize, 0);
	PutOldListWord(block, 0, 2);
	PutOldListWord(block, 2, 2);
	// A negative value in the header checks that widening keeps the sign: the output must read -1,
	// not 65535.
	PutOldListWord(block, 4, -1);
	PutOldRecord(block, 0, "Entry", 2004);
	// Marker 0 means no typed tail, although the helper fills in the tail's fields all the same.
	PutOldRecord(block, 1, std::string(40, 'L'), 0);
	ASSERT_EQ(ConvertOldFormList(block, 15, 15), 0);
	ASSERT_EQ(block.size(), kFormListHeaderSize + 2 * kFormRecordSize);
	FormListShape shape = ReadFormListShape(block.data(), block.size());
	EXPECT_FALSE(shape.fDamaged);
	EXPECT_EQ(shape.fCount, 2);
	EXPECT_EQ(shape.fInput, 2);
	EXPECT_EQ(shape.fOutput, -1);

	const uBYTE* entry = block.data() + kFormListHeaderSize;
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 1), entry[0]), "Entry");
	// The eight numbers are now four bytes wide, at every fourth offset from 32 to 60.
	const int32_t widened[][2] = { { 32, 7 }, { 36, 9 }, { 40, -4 }, { 44, 5 }, { 48, 6 }, { 52, -2 }, { 56, 3 }, { 60, 100 } };
	for (const auto& [offset, value] : widened)
		EXPECT_EQ(GetFormRecordLong(entry, size_t(offset)), value) << offset;
	EXPECT_EQ(GetFormRecordLong(entry, 64), 123456);
	EXPECT_EQ(ReadConvertedWord(entry, kFormRecordTypeOffset), 4);
	EXPECT_EQ(entry[90], 0x22);
	EXPECT_EQ(entry[91], 0x11);
	EXPECT_EQ(entry[kFormRecordPrintOffset], 0xAB);
	EXPECT_EQ(std::vector<uBYTE>(entry + 212, entry + 220), (std::vector<uBYTE>{ 0xFF, 0, 0xFF, 0, 0, 0, 0, 0 }));
	EXPECT_EQ(entry[220], 0x44);
	EXPECT_EQ(entry[kFormRecordNotListedOffset], 0xFF);
	EXPECT_EQ(GetFormRecordLong(entry, kFormRecordBreakLevelsOffset), 2);
	EXPECT_EQ(GetFormRecordLong(entry, kFormRecordHeaderLevelsOffset), 1);
	EXPECT_EQ(ReadConvertedWord(entry, kFormRecordMarkersOffset), 240);
	EXPECT_EQ(entry[276], 0x33);
	EXPECT_EQ(ReadConvertedWord(entry, 280), -77);

	// Without the marker the tail is not read; a long name keeps 31 characters.
	const uBYTE* second = entry + kFormRecordSize;
	EXPECT_EQ(second[0], 31);
	// The old record does hold 123456 and type 4; without the marker both must come out as 0.
	EXPECT_EQ(GetFormRecordLong(second, 64), 0);
	EXPECT_EQ(ReadConvertedWord(second, kFormRecordTypeOffset), 0);
	EXPECT_EQ(second[90], 0x22) << "the second version 15 keeps the list option";
}

TEST(OldFormListConversion, OlderVersionsKeepLessAndDamagedBlocksStay)
{
	std::vector<uBYTE> block(kOldFormListHeaderSize + kOldFormRecordSize, 0);
	PutOldListWord(block, 0, 1);
	PutOldRecord(block, 0, "Old", 13877);
	// This has to follow PutOldRecord, which writes type 4 to the same place. The 9 is out of
	// range and is converted to 0.
	PutOldListWord(block, kOldFormListHeaderSize + 196, 9); // a type outside 0 to 6
	ASSERT_EQ(ConvertOldFormList(block, 14, 14), 0);
	const uBYTE* record = block.data() + kFormListHeaderSize;
	// Marker 13877 opens the tail just as 2004 does, so the associated number is read even at
	// version 14.
	EXPECT_EQ(GetFormRecordLong(record, 64), 123456);
	EXPECT_EQ(ReadConvertedWord(record, kFormRecordTypeOffset), 0);
	EXPECT_EQ(record[90], 0) << "marker 13877 below version 15 has no list option";
	EXPECT_EQ(record[kFormRecordNotListedOffset], 0);

	// The block has room for one record: a count of 2 reaches past its end, and -1 is no count at
	// all.
	for (int16_t count : { int16_t(2), int16_t(-1) }) {
		std::vector<uBYTE> shortBlock(kOldFormListHeaderSize + kOldFormRecordSize, 0);
		PutOldListWord(shortBlock, 0, count);
		// The conversion works on the block itself, so a copy is needed to show that a refusal
		// changes nothing.
		const std::vector<uBYTE> before = shortBlock;
		EXPECT_EQ(ConvertOldFormList(shortBlock, 15, 15), -9) << count;
		EXPECT_EQ(shortBlock, before);
	}
	// Four bytes can't hold even the header, whose third word starts at offset 4.
	std::vector<uBYTE> tiny(4, 0);
	EXPECT_EQ(ConvertOldFormList(tiny, 15, 15), -9);
	// A header with count 0 is a valid list and becomes a bare current header.
	std::vector<uBYTE> empty(kOldFormListHeaderSize, 0);
	ASSERT_EQ(ConvertOldFormList(empty, 15, 15), 0);
	EXPECT_EQ(empty.size(), kFormListHeaderSize);
}
