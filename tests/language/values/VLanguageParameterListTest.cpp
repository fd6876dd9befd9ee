/*
 * Checks the cell list that carries a method's result in cell 0 and its parameters from cell 1 on.
 * The tests cover typed access with conversion, ownership of cell storage, the binary form of
 * whole lists and of single results, and reuse of one block across calls. Stream tests write a
 * list, copy the bytes out and read them into a second list that starts in a different state. The
 * reuse tests compare the number of live handles before and after, so their lists live in inner
 * scopes and are destroyed before the final count.
 */
#include "ValueFormSamples.h"

#include "values/LanguageValueBinary.h"
#include "values/VLanguageParameterList.h"
#include "platform/emulation/MacMemory.h"
#include "runtime/memory/MemHandles.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace ulmo;

namespace {

// A long cell (kind 9) in little-endian binary form.
std::string Bytes9(int32_t inValue)
{
	// The kind byte is followed by the four value bytes, so 5 becomes 09 05 00 00 00. The explicit
	// lengths are needed because the value bytes usually contain zeros.
	return std::string("\x09", 1) + std::string(reinterpret_cast<const char*>(&inValue), 4);
}

// Copies the bytes out by size, since the data may contain zeros, and leaves the caller with a
// string that no longer depends on the stream.
std::string StreamBytes(VPtrStream& inStream)
{
	return std::string(static_cast<const char*>(inStream.GetDataPtr()), size_t(inStream.GetSize()));
}

TEST(VLanguageParameterList, CellsStartWithTheResultKindAndEmptyParameters)
{
	VLanguageParameterList list(3, lkLongInteger);
	ASSERT_EQ(list.GetCount(), 3);
	EXPECT_EQ(list.GetCell(0)->fKind, lkLongInteger);
	EXPECT_EQ(list.GetCell(1)->fKind, lkUndefined);
	EXPECT_EQ(list.GetCell(2)->fKind, lkUndefined);
	// Three cells have the indexes 0 to 2, so index 3 is the first one outside and gives null
	// instead of a cell.
	EXPECT_EQ(list.GetCell(3), nullptr);
	for (int32_t count : { 0, -4 }) {
		VLanguageParameterList empty(count, lkReal);
		EXPECT_EQ(empty.GetCount(), 0);
		EXPECT_EQ(empty.GetCells(), nullptr);
	}
}

TEST(VLanguageParameterList, SettersTakeTheKindOrConvertAndGettersConvert)
{
	VLanguageParameterList list(5, lkUndefined);
	// The kinds are written straight into the cells, because the setters below behave differently
	// for an empty cell and for one that already has a kind.
	list.GetCell(2)->fKind = lkReal;
	list.GetCell(3)->fKind = lkDate;
	std::memset(list.GetCell(3)->fPayload, 0, 6);
	list.SetLong(1, 42); // empty: takes kind 9
	list.SetLong(2, 7); // real: converted
	list.SetString(3, VString("x")); // date from text: no such conversion, left as it was
	list.SetString(4, VString("hello"));
	EXPECT_EQ(list.GetCell(1)->fKind, lkLongInteger);
	EXPECT_EQ(list.GetCell(2)->fKind, lkReal);
	EXPECT_EQ(list.GetReal(2), 7.0);
	EXPECT_EQ(list.GetCell(3)->fKind, lkDate);
	EXPECT_EQ(list.GetLong(1), 42);
	EXPECT_TRUE(list.GetBoolean(1));
	VString text;
	list.GetString(4, text);
	EXPECT_EQ(text.ToUTF8(), "hello");
	VJSONValue json;
	list.GetJSON(1, json, 0);
	EXPECT_EQ(json.GetNumber(), 42);
	VLong number(5);
	EXPECT_EQ(list.SetVValue(1, number), VE_OK);
	EXPECT_EQ(list.GetLong(1), 5);

	// Out of range: defaults, no change, error 3 from SetVValue.
	for (int32_t index : { -1, 5 }) {
		list.SetLong(index, 9);
		list.SetBoolean(index, true);
		list.SetReal(index, 1.5);
		list.SetString(index, VString("z"));
		list.SetJSON(index, VJSONValue(true), 0);
		EXPECT_FALSE(list.GetBoolean(index));
		EXPECT_EQ(list.GetLong(index), 0);
		EXPECT_EQ(list.GetReal(index), 0.0);
		// On the first pass text still holds "hello" and json still holds 42 from above, so these
		// checks show that the getters overwrite their output for a bad index instead of leaving
		// it alone.
		list.GetString(index, text);
		EXPECT_TRUE(text.IsEmpty());
		list.GetJSON(index, json, 0);
		EXPECT_TRUE(json.IsUndefined());
		EXPECT_EQ(list.SetVValue(index, number), VE_INDEX_OUT_OF_RANGE);
	}
}

TEST(VLanguageParameterList, SetJSONReplacesTextsWithoutLeakingTheOldOne)
{
	VLanguageParameterList list(2, lkUndefined);
	StLanguageValue text;
	MakeTextHandleCell(*text, "old text");
	list.SetValue(1, *text);
	// Marking the cell undefined leaves its holder nothing to release. Otherwise the holder and
	// the list would both release the same text handle.
	text->fKind = lkUndefined; // the list took it over
	// An empty string must keep the cell a text: the kind stays lkTextHandle and the old
	// characters are gone.
	list.SetJSON(1, VJSONValue(VString("")), 0);
	EXPECT_EQ(list.GetCell(1)->fKind, lkTextHandle);
	EXPECT_EQ(SampleCellText(*list.GetCell(1)), "");
	list.SetJSON(1, VJSONValue(VString("new")), 0);
	EXPECT_EQ(SampleCellText(*list.GetCell(1)), "new");
}

TEST(VLanguageParameterList, CopiesAreIndependent)
{
	VLanguageParameterList list(2, lkUndefined);
	list.SetString(1, VString("shared?"));
	// The target starts with another count and another kind, so CopyTo has to replace its cells
	// and not just fill them.
	VLanguageParameterList target(1, lkReal);
	ASSERT_TRUE(list.CopyTo(target));
	ASSERT_EQ(target.GetCount(), 2);
	// The source is emptied before the target is read. Text that was shared without a reference of
	// its own would be gone by then.
	list.Clear();
	EXPECT_EQ(list.GetCount(), 0);
	VString text;
	target.GetString(1, text);
	EXPECT_EQ(text.ToUTF8(), "shared?");
}

TEST(VLanguageParameterList, WholeListsTravelInBothByteOrders)
{
	for (bool swap : { false, true }) {
		VLanguageParameterList list(int32_t(ValueFormSamples().size()), lkUndefined);
		for (size_t i = 0; i < ValueFormSamples().size(); ++i) {
			LanguageValue cell;
			ValueFormSamples()[i].fMake(cell);
			// Sample i goes to cell i, which lets the loop below name a failing sample by its
			// index. SetValue takes over what the cell owns, so the cell is not cleared here.
			list.SetValue(int32_t(i), cell);
		}
		VPtrStream stream;
		// The byte order has to be set before anything is written, and the reader needs the same
		// setting, because the bytes do not pass through a conversion in between.
		stream.SetNeedSwap(swap);
		EXPECT_EQ(stream.OpenWriting(), VE_OK);
		ASSERT_EQ(list.WriteToStream(stream), VE_OK);
		EXPECT_EQ(stream.CloseWriting(), VE_OK);
		std::string bytes = StreamBytes(stream);
		VConstPtrStream in(bytes.data(), bytes.size());
		in.SetNeedSwap(swap);
		EXPECT_EQ(in.OpenReading(), VE_OK);
		// The reading list starts without cells, so its final count can come from the stream
		// alone.
		VLanguageParameterList back(0, lkUndefined);
		ASSERT_EQ(back.ReadFromStream(in), VE_OK);
		ASSERT_EQ(back.GetCount(), list.GetCount());
		for (int32_t i = 0; i < list.GetCount(); ++i)
			EXPECT_TRUE(SameValue(*list.GetCell(i), *back.GetCell(i))) << ValueFormSamples()[size_t(i)].fName;
	}
	VLanguageParameterList empty(0, lkUndefined);
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(empty.WriteToStream(stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	// The header is two four-byte numbers, the cell count and the length of the cell data. For an
	// empty list both are zero and no cells follow.
	EXPECT_EQ(StreamBytes(stream), std::string(8, '\0'));
}

TEST(VLanguageParameterList, FailuresRaiseAndLeaveNothingHalfDone)
{
	StErrorContextInstaller errors(false);
	// A cell without binary form: error 100, nothing written.
	VLanguageParameterList list(2, lkUndefined);
	// The unserializable value sits in cell 1, behind a good cell 0. Writing must still leave the
	// stream empty, without a header or a first cell.
	MakeLanguageArrayValue(*list.GetCell(1), lkInt64Array, 0, 1);
	VPtrStream out;
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	EXPECT_EQ(list.WriteToStream(out), VE_VALUE_CANNOT_BE_SERIALIZED);
	EXPECT_EQ(errors.GetLastError(), VE_VALUE_CANNOT_BE_SERIALIZED);
	EXPECT_EQ(out.GetSize(), 0);
	EXPECT_EQ(list.WriteResultToStream(out), VE_OK); // cell 0 alone is fine
	EXPECT_EQ(out.CloseWriting(), VE_OK);

	// Two good cells, then a damaged third one: the list stays empty.
	std::string cells = Bytes9(5) + Bytes9(7);
	// The two good cells take 5 bytes each, 10 in all. The cut cell adds a kind byte and two of
	// its four value bytes, and its stated length of 13 agrees with the data, so the damage shows
	// up when that cell is read and not in the header. The other cases have good cells and a wrong
	// header.
	struct Case {
		const char* what;
		int32_t count;
		int32_t length;
		std::string bytes;
	} cases[] = {
		{ "third cell cut short", 3, int32_t(cells.size() + 3), cells + std::string("\x09\x01\x02", 3) },
		{ "count beyond the bytes", 1000000, int32_t(cells.size()), cells },
		{ "negative count", -2, int32_t(cells.size()), cells },
		{ "length beyond the stream", 2, 1 << 30, cells },
	};
	for (const Case& c : cases) {
		// Builds the stream by hand in the order the reader expects: count, length of the cell
		// data, then the cells.
		std::string block(reinterpret_cast<const char*>(&c.count), 4);
		block.append(reinterpret_cast<const char*>(&c.length), 4);
		block += c.bytes;
		VConstPtrStream in(block.data(), block.size());
		EXPECT_EQ(in.OpenReading(), VE_OK);
		// The target starts with two cells, so a count of 0 afterwards shows that a failed read
		// also drops what the list held before.
		VLanguageParameterList target(2, lkReal);
		EXPECT_NE(target.ReadFromStream(in), VE_OK) << c.what;
		EXPECT_EQ(target.GetCount(), 0) << c.what;
	}
}

TEST(VLanguageParameterList, ResultsAreMovedOrConvertedIntoCellZero)
{
	struct Case {
		uBYTE resultKind;
		double received;
		uBYTE expectedKind;
		// A result cell with a kind keeps it and converts: 2.75 into a long cell rounds to 3 and
		// is not cut to 2. An undefined result cell takes the kind of the value received, and
		// equal kinds need no conversion.
		double expected;
	} cases[] = { { lkLongInteger, 2.75, lkLongInteger, 3 }, { lkUndefined, 2.75, lkReal, 2.75 }, { lkReal, -1.5, lkReal, -1.5 } };
	for (const Case& c : cases) {
		VLanguageParameterList sender(1, lkReal);
		CellSet<double>(sender.GetCell(0), 2, c.received);
		VPtrStream stream;
		EXPECT_EQ(stream.OpenWriting(), VE_OK);
		ASSERT_EQ(sender.WriteResultToStream(stream), VE_OK);
		EXPECT_EQ(stream.CloseWriting(), VE_OK);
		std::string bytes = StreamBytes(stream);
		VConstPtrStream in(bytes.data(), bytes.size());
		EXPECT_EQ(in.OpenReading(), VE_OK);
		VLanguageParameterList receiver(2, c.resultKind);
		ASSERT_EQ(receiver.ReadResultFromStream(in), VE_OK);
		EXPECT_EQ(receiver.GetCell(0)->fKind, c.expectedKind);
		EXPECT_EQ(receiver.GetReal(0), c.expected);
	}
}

} // namespace

namespace {

// A null pointer counts as not empty, so a missing cell fails the check instead of passing it. The
// payload bytes are tested too, since the kind alone would not reveal leftovers of an old value.
bool IsEmptyCell(const LanguageValue* inCell)
{
	if (!inCell || inCell->fKind != lkUndefined || inCell->fMode != 0)
		return false;
	for (uBYTE byte : inCell->fPayload)
		if (byte != 0)
			return false;
	return true;
}

} // namespace

// A reused list keeps its block where it can and nothing of the values it held; a block in
// memory of the caller's moves out when it grows, and a failed growth leaves an empty list.
TEST(VLanguageParameterList, ResetReusesTheBlockAndLeavesNoValueBehind)
{
	const int64_t liveBefore = EmuLiveHandleCount();
	{
		VLanguageParameterList list(3, lkUndefined);
		list.SetString(1, VString("held"));
		list.SetLong(2, 7);
		// Comparing handles shows whether the list kept its block; a new allocation would normally
		// give another one.
		MemHandle block = list.GetCells();
		ASSERT_TRUE(list.Reset(2, lkReal));
		EXPECT_EQ(list.GetCells(), block);
		ASSERT_EQ(list.GetCount(), 2);
		EXPECT_EQ(list.GetCell(0)->fKind, lkReal);
		EXPECT_TRUE(IsEmptyCell(list.GetCell(1)));

		list.SetString(1, VString("again"));
		list.ClearValues();
		EXPECT_EQ(list.GetCount(), 2);
		// After ClearValues only kind and mode are compared. IsEmptyCell would ask for a zeroed
		// payload as well, which is checked after Reset instead.
		for (int32_t i = 0; i < 2; ++i) {
			EXPECT_EQ(list.GetCell(i)->fKind, lkUndefined) << i;
			EXPECT_EQ(list.GetCell(i)->fMode, 0) << i;
		}
		VString text;
		list.GetString(1, text);
		EXPECT_TRUE(text.IsEmpty());

		ASSERT_TRUE(list.Reset(5, lkUndefined));
		ASSERT_EQ(list.GetCount(), 5);
		for (int32_t i = 0; i < 5; ++i)
			EXPECT_TRUE(IsEmptyCell(list.GetCell(i))) << i;
	}
	{
		const int32_t bytes = 3 * int32_t(sizeof(LanguageValue));
		// The room is static and so outlives the list placed in it, and it has the strictest
		// alignment because cells hold pointers and eight-byte numbers.
		alignas(std::max_align_t) static char room[4096];
		ASSERT_LE(MemHandleRoomSize(bytes), int32_t(sizeof(room)));
		VLanguageParameterList list(0, 0);
		ASSERT_TRUE(list.PlaceInRoom(room, 3, lkLongInteger));
		EXPECT_EQ(list.GetCell(0)->fKind, lkLongInteger);
		const char* cells = reinterpret_cast<const char*>(list.GetCell(0));
		// The comparison with the start is strict: the cells do not begin at the room's first
		// byte.
		EXPECT_TRUE(cells > room && cells < room + sizeof(room));
		list.SetString(2, VString("in the room"));
		ASSERT_TRUE(list.Reset(6, lkUndefined));
		cells = reinterpret_cast<const char*>(list.GetCell(0));
		EXPECT_FALSE(cells > room && cells < room + sizeof(room));
		EXPECT_TRUE(IsEmptyCell(list.GetCell(2)));

		// Makes the next allocation fail; the call with 0 below switches that off again before the
		// list is used once more.
		EmuFailNthAllocation(1);
		EXPECT_FALSE(list.Reset(60, lkUndefined));
		EmuFailNthAllocation(0);
		EXPECT_EQ(list.GetCount(), 0);
		EXPECT_EQ(list.GetCells(), nullptr);
		// A failed growth does not spoil the list: it can be given cells again.
		EXPECT_TRUE(list.Reset(1, lkUndefined));
		EXPECT_EQ(list.GetCount(), 1);
	}
	EXPECT_EQ(EmuLiveHandleCount(), liveBefore);
}

// A list emptied by ClearValues takes a new count without clearing its cells again: the cells
// it keeps are empty with the kinds set, the cells it gains are zero-filled, a block in the
// caller's memory still moves out when it grows, and nothing the old values held survives.
TEST(VLanguageParameterList, ResetEmptyReusesClearedCellsAndZeroFillsNewOnes)
{
	const int64_t liveBefore = EmuLiveHandleCount();
	{
		const int32_t bytes = 2 * int32_t(sizeof(LanguageValue));
		alignas(std::max_align_t) static char room[4096];
		ASSERT_LE(MemHandleRoomSize(bytes), int32_t(sizeof(room)));
		VLanguageParameterList list(0, 0);
		ASSERT_TRUE(list.PlaceInRoom(room, 2, lkUndefined));
		MemHandle block = list.GetCells();
		list.SetString(1, VString("first call"));
		// ClearValues has to come before ResetEmpty. ResetEmpty does not release old values, so a
		// text still held in a kept cell would stay there.
		list.ClearValues();

		ASSERT_TRUE(list.ResetEmpty(2, lkReal));
		EXPECT_EQ(list.GetCells(), block);
		ASSERT_EQ(list.GetCount(), 2);
		EXPECT_EQ(list.GetCell(0)->fKind, lkReal);
		EXPECT_EQ(list.GetCell(1)->fKind, lkUndefined);
		EXPECT_EQ(list.GetCell(1)->fMode, 0);
		VString text;
		list.GetString(1, text);
		EXPECT_TRUE(text.IsEmpty());

		// Smaller, then larger than the room: the room's cells go, the new ones start empty.
		list.SetString(1, VString("second call"));
		list.ClearValues();
		ASSERT_TRUE(list.ResetEmpty(1, lkUndefined));
		EXPECT_EQ(list.GetCells(), block);
		EXPECT_EQ(list.GetCount(), 1);
		// Going from 2 cells to 1 and then to 6 keeps just cell 0. Cell 1 was given up by the
		// smaller count and comes back as a new cell, so the loop below starts at 1 and demands
		// zeroed payloads, while cell 0 is checked by kind.
		ASSERT_TRUE(list.ResetEmpty(6, lkUndefined));
		const char* cells = reinterpret_cast<const char*>(list.GetCell(0));
		EXPECT_FALSE(cells > room && cells < room + sizeof(room));
		ASSERT_EQ(list.GetCount(), 6);
		EXPECT_EQ(list.GetCell(0)->fKind, lkUndefined);
		for (int32_t i = 1; i < 6; ++i)
			EXPECT_TRUE(IsEmptyCell(list.GetCell(i))) << i;

		// Values set again are released by the list as ever.
		list.SetString(5, VString("third call"));
		list.SetLong(2, 3);
		EXPECT_EQ(list.GetLong(2), 3);
	}
	{
		// A list without a block makes one, as Reset does.
		VLanguageParameterList list(0, 0);
		ASSERT_TRUE(list.ResetEmpty(3, lkLongInteger));
		ASSERT_EQ(list.GetCount(), 3);
		EXPECT_EQ(list.GetCell(0)->fKind, lkLongInteger);
		EXPECT_TRUE(IsEmptyCell(list.GetCell(2)));
	}
	EXPECT_EQ(EmuLiveHandleCount(), liveBefore);
}
