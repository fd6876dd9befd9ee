// Form lists read from their stored block: lookups, the current forms, the groups a form's
// information shows, damaged blocks read by their whole records, and the byte-order swap.

#include "forms/lists/FormListBlock.h"
#include "forms/lists/FormPrintRecords.h"
#include "forms/lists/VFormList_resource.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Stands for "write the true number of forms" in MakeBlock. INT32_MIN leaves the other counts free
// to be passed as they are, so a test can ask for 9, 0 or -1 and get that very count in the
// header.
constexpr int32_t kCountOfForms = INT32_MIN;

struct FormSpec {
	std::string fName;
	int32_t fID;
	int32_t fAccessGroup;
};

// Lays out a header of three longs (count, input form, output form), then one fixed-size record
// for each form in order. The input and output forms are positions counted from 1, not IDs: 1 and
// 2 over kThreeForms mean the forms 5 and 6. The block starts as zeros, so a field not set here
// reads as 0.
std::vector<uBYTE> MakeBlock(const std::vector<FormSpec>& inForms, int32_t inInput, int32_t inOutput, int32_t inCount = kCountOfForms)
{
	std::vector<uBYTE> block(kFormListHeaderSize + inForms.size() * kFormRecordSize, 0);
	SetFormRecordLong(block.data(), 0, inCount == kCountOfForms ? int32_t(inForms.size()) : inCount);
	SetFormRecordLong(block.data(), 4, inInput);
	SetFormRecordLong(block.data(), 8, inOutput);
	for (size_t i = 0; i < inForms.size(); ++i) {
		uBYTE* record = block.data() + kFormListHeaderSize + i * kFormRecordSize;
		// The name is stored as a length byte and its characters, with no terminator: "Entry"
		// gives 5 and then five bytes. No length is checked here, so names in a spec have to stay
		// shorter than the record's name field.
		record[0] = uBYTE(inForms[i].fName.size());
		std::memcpy(record + 1, inForms[i].fName.data(), inForms[i].fName.size());
		SetFormRecordLong(record, kFormRecordIDOffset, inForms[i].fID);
		SetFormRecordLong(record, kFormRecordAccessGroupOffset, inForms[i].fAccessGroup);
	}
	return block;
}

// The IDs 5, 6 and 7 differ from the positions 1, 2 and 3, so a lookup that mixes the two fails.
// The groups cover one that moves (3), one already past the moved range (15001) and the negative
// edge (-15000).
const std::vector<FormSpec> kThreeForms = { { "Entry", 5, 3 }, { "List", 6, 15001 }, { "Old", 7, -15000 } };

} // namespace

TEST(FormLists, LookupsAndCurrentForms)
{
	// With the three pointers null the list has only the block to work from, which is enough for
	// lookups but not for edits.
	VFormList_resource list(nullptr, nullptr, nullptr, MakeBlock(kThreeForms, 1, 2), 0);
	EXPECT_FALSE(list.IsDamaged());
	EXPECT_EQ(list.CountForms(), 3);
	EXPECT_EQ(list.GetInputFormID(), 5);
	EXPECT_EQ(list.GetOutputFormID(), 6);
	// Positions count from 1 and an unknown ID gives -1, while the lookups that return an ID give
	// 0 for nothing found.
	EXPECT_EQ(list.IndexOfFormID(7), 3);
	EXPECT_EQ(list.IndexOfFormID(8), -1);
	// The "@" stands for any ending, so "Li@" finds "List".
	EXPECT_EQ(list.GetFormIDByName("Li@"), 6);
	EXPECT_EQ(list.GetFormIDByName("Nothing"), 0);
	EXPECT_EQ(list.GetFormIDAt(1), 0);
	EXPECT_EQ(list.GetFormIDAt(2), 6);
	EXPECT_EQ(list.GetFormIDAt(4), 0);
	VFormInfo first;
	ASSERT_TRUE(list.GetFormInfoAt(1, first));
	EXPECT_EQ(first.fName, VString("Entry"));
	// The information shows the groups moved; the stored record keeps them.
	EXPECT_EQ(first.fAccessGroup, 15003);
	EXPECT_EQ(GetFormRecordLong(list.GetRecordAt(1), kFormRecordAccessGroupOffset), 3);
	VFormInfo second;
	ASSERT_TRUE(list.GetFormInfoByID(6, second));
	EXPECT_EQ(second.fAccessGroup, 15001);
	VFormInfo third;
	ASSERT_TRUE(list.GetFormInfoByID(7, third));
	EXPECT_EQ(third.fAccessGroup, -30000);
	// "List" is taken by form 6, so a number is appended until the name is free; "List1" is.
	EXPECT_EQ(list.MakeUniqueFormName("List"), VString("List1"));
	// A list held in memory only takes no edit.
	EXPECT_FALSE(list.RenameFormByID(5, "Other"));
	EXPECT_FALSE(list.SetNameAt(2, "Other"));
}

TEST(FormLists, EmptyAndOutOfRangeCurrentForms)
{
	// A block of zeros is a sound empty list: count 0, and 0 as the input position means no form
	// rather than the first one.
	VFormList_resource empty(nullptr, nullptr, nullptr, std::vector<uBYTE>(kNewFormListSize, 0), 0);
	EXPECT_EQ(empty.CountForms(), 0);
	EXPECT_EQ(empty.GetInputFormID(), 0);
	EXPECT_EQ(empty.IndexOfFormID(1), -1);
	EXPECT_TRUE(empty.GetForms().empty());
	// Positions -1 and 9 lie outside 1 to 3. Both have to give 0 instead of reading a record that
	// is not there.
	VFormList_resource none(nullptr, nullptr, nullptr, MakeBlock(kThreeForms, -1, 9), 0);
	EXPECT_EQ(none.GetInputFormID(), 0);
	EXPECT_EQ(none.GetOutputFormID(), 0);
}

TEST(FormLists, DamagedBlocksGiveTheirWholeRecords)
{
	// fReadable is the number of records that lie whole inside the block and within the count;
	// fDamaged tells that count and size disagree.
	struct Case {
		size_t fSize;
		int32_t fCount;
		bool fDamaged;
		int32_t fReadable;
	};
	const size_t full = kFormListHeaderSize + 3 * kFormRecordSize;
	// A count of 9 over three records still gives 3, and -1 gives none. One byte less than full
	// cuts the third record, so 2 are left. With 11 bytes the third header long is itself cut, so
	// the block is damaged even though its count is 0.
	for (const Case& c : { Case{ full, 3, false, 3 }, Case{ full, 9, true, 3 }, Case{ full, -1, true, 0 }, Case{ full - 1, 3, true, 2 }, Case{ 11, 0, true, 0 } }) {
		std::vector<uBYTE> block = MakeBlock(kThreeForms, 1, 2, c.fCount);
		block.resize(c.fSize);
		// After resize the vector keeps its old capacity, and a read past the end would still fall
		// in allocated memory. Shrinking asks for storage of just fSize bytes, where a memory
		// checker can notice such a read.
		block.shrink_to_fit();
		VFormList_resource list(nullptr, nullptr, nullptr, block, 0);
		EXPECT_EQ(list.IsDamaged(), c.fDamaged) << c.fSize << " " << c.fCount;
		EXPECT_EQ(list.CountForms(), c.fReadable) << c.fSize << " " << c.fCount;
		EXPECT_EQ(list.GetForms().size(), size_t(c.fReadable));
	}
}

TEST(FormLists, SwapGoesByTheCountAndRoundTrips)
{
	std::vector<uBYTE> block = MakeBlock(kThreeForms, 1, 2);
	std::vector<uBYTE> original = block;
	// The last argument tells whether the block is already in the swapped order. The count decides
	// how many records are swapped, so it has to be read in the processor's order in both
	// directions: before its own swap here, after it on the way back.
	SwapFormListResource(block.data(), block.size(), false);
	EXPECT_EQ(block[3], 3); // the count now big-endian
	// The ID 5 becomes 00 00 00 05, so its last byte holds the value. Like the check of the count,
	// this expects a little-endian processor.
	EXPECT_EQ(block[kFormListHeaderSize + kFormRecordIDOffset + 3], 5);
	EXPECT_EQ(std::memcmp(block.data() + kFormListHeaderSize, original.data() + kFormListHeaderSize, 32), 0); // names untouched
	SwapFormListResource(block.data(), block.size(), true);
	EXPECT_EQ(block, original);
	// A count past the block swaps only the records there are.
	std::vector<uBYTE> damaged = MakeBlock(kThreeForms, 1, 2, 1000);
	// The count claims 1000 forms where three are stored, so both directions must stop at the
	// block's end. The count itself is swapped and comes back as 1000; it is not corrected.
	SwapFormListResource(damaged.data(), damaged.size(), false);
	SwapFormListResource(damaged.data(), damaged.size(), true);
	EXPECT_EQ(GetFormRecordLong(damaged.data(), 0), 1000);
}

TEST(FormLists, GroupMove)
{
	// A group from 1 to 15000 in size moves 15000 away from zero: 3 to 15003, -7 to -15007, 15000
	// to 30000. Zero, which means no group, and anything beyond 15000 stay, so moving a moved
	// group again changes nothing.
	for (auto [stored, shown] : { std::pair{ 0, 0 }, std::pair{ 3, 15003 }, std::pair{ -7, -15007 }, std::pair{ 15000, 30000 }, std::pair{ 15001, 15001 }, std::pair{ -15001, -15001 } })
		EXPECT_EQ(MoveAccessGroup(stored), shown) << stored;
}

TEST(FormLists, AccessNeedsTheGroupOrNone)
{
	VFormList_resource list(nullptr, nullptr, nullptr, MakeBlock({ { "Open", 1, 0 }, { "Guarded", 2, 3 } }, 0, 0), 0);
	VFormInfo open;
	VFormInfo guarded;
	ASSERT_TRUE(list.GetFormInfoByID(1, open));
	ASSERT_TRUE(list.GetFormInfoByID(2, guarded));
	// Without a users and groups layer the user is in no group.
	EXPECT_TRUE(open.CheckAccess());
	EXPECT_TRUE(open.CheckDesignAccess());
	EXPECT_FALSE(guarded.CheckAccess());
}

TEST(FormLists, ListOptionFromTheRecord)
{
	std::vector<uBYTE> block = MakeBlock(kThreeForms, 1, 2);
	// Sets one byte in the second record only. The first keeps the 0 of the empty block, which
	// tells a value read from a record apart from the default 1.
	block[kFormListHeaderSize + kFormRecordSize + kFormRecordListOptionOffset] = 2;
	VFormList_resource list(nullptr, nullptr, nullptr, block, 0);
	VFormInfo first;
	VFormInfo second;
	ASSERT_TRUE(list.GetFormInfoAt(1, first));
	ASSERT_TRUE(list.GetFormInfoAt(2, second));
	EXPECT_EQ(first.fRecord.fListOption, 0);
	EXPECT_EQ(second.fRecord.fListOption, 2);
	// A form described without a stored record has list option 1.
	EXPECT_EQ(VFormInfo().fRecord.fListOption, 1);
}

// A stored form's page setup becomes the current print record, replacing the one before; a
// form without a stored record (a JSON form) leaves it, and so does a null record.
TEST(FormLists, TheStoredPageSetupBecomesTheCurrentPrintRecord)
{
	std::vector<uBYTE> block = MakeBlock(kThreeForms, 1, 2);
	// The first form's setup counts up from 1 and the second's down from 200, so the very first
	// byte tells whose record is current.
	for (size_t i = 0; i < kFormRecordPrintSize; ++i) {
		block[kFormListHeaderSize + kFormRecordPrintOffset + i] = uBYTE(i + 1);
		block[kFormListHeaderSize + kFormRecordSize + kFormRecordPrintOffset + i] = uBYTE(200 - i);
	}
	VFormList_resource list(nullptr, nullptr, nullptr, block, 0);
	VFormInfo entry;
	VFormInfo second;
	ASSERT_TRUE(list.GetFormInfoByID(5, entry));
	ASSERT_TRUE(list.GetFormInfoByID(6, second));

	ASSERT_TRUE(entry.MakeCurrentPrintRecord());
	MemHandle current = GetCurrentPrintRecord();
	ASSERT_NE(current, nullptr);
	ASSERT_EQ(GetMemHandleSize(current), int32_t(kFormRecordPrintSize));
	EXPECT_EQ(uBYTE((*current)[0]), 1);
	EXPECT_EQ(uBYTE((*current)[119]), 120);
	EXPECT_EQ(GetCurrentPrintRecordForm(), 5);

	ASSERT_TRUE(second.MakeCurrentPrintRecord());
	// The record is fetched again because the one behind the earlier handle has been replaced.
	EXPECT_EQ(uBYTE((*GetCurrentPrintRecord())[0]), 200) << "the second form's";
	EXPECT_EQ(GetCurrentPrintRecordForm(), 6);

	VFormInfo loose;
	// The ID matches a stored form, yet no record came with this information. The page setup is
	// taken from the record and not looked up by ID, so the call fails and form 6 stays current.
	loose.fID = 5;
	EXPECT_FALSE(loose.MakeCurrentPrintRecord()) << "no list record";
	EXPECT_EQ(GetCurrentPrintRecordForm(), 6);
	EXPECT_FALSE(SetCurrentPrintRecord(nullptr, false)) << "no record replaces the current one";
	EXPECT_EQ(GetCurrentPrintRecordForm(), 6);
	// The default record belongs to no form, hence 0. The current record outlives the test, so
	// ending here also leaves no form's setup behind.
	InitDefaultPrintRecord();
	EXPECT_EQ(GetCurrentPrintRecordForm(), 0) << "another record is current";
	EXPECT_NE(GetCurrentPrintRecord(), nullptr);
}
