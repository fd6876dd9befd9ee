// The array accessor's typed elements: numbers read and written in the storage of each kind
// the operation takes (reals cut toward zero, low bits kept where a kind is narrower), dates
// and times, every boolean at once, the scans over the element storage, and resizing by
// kind, and the pointer, picture and object elements.

#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_value.h"

#include "values/VQzPointer.h"
#include "values/LanguageArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/paint/VPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// Makes an accessor of the given kind, then sizes it. The caller owns the raw pointer, which the
// tests here put straight into a unique_ptr. A failed resize is recorded with EXPECT, since
// gtest's ASSERT macros need a function returning void, so the accessor comes back even then.
VDataSource_array* NewArrayOf(uBYTE inKind, int32_t inCount)
{
	auto* array = new VDataSource_array(inKind, 0);
	EXPECT_EQ(array->Resize(inCount), kDsOK);
	return array;
}

// Scan callback that treats the storage as 32-bit longs without checking, so it fits long arrays
// alone. It sums from index 0, reports the count through the user data and returns the sum cut to
// 16 bits, which is enough for the 60 expected below.
int16_t SumLongs(const void* inElements, int32_t inCount, void* inUserData)
{
	const auto* values = static_cast<const int32_t*>(inElements);
	int32_t sum = 0;
	for (int32_t i = 0; i < inCount; ++i)
		sum += values[i];
	*static_cast<int32_t*>(inUserData) = inCount;
	return int16_t(sum);
}

} // namespace

// Writes through one width and reads through another, so that both conversions, into the storage
// and out of it, show in the result.
TEST(ArrayAccessorTypedElements, NumbersFollowEachKindsStorage)
{
	std::unique_ptr<VDataSource_array> reals(NewArrayOf(lkRealArray, 3));
	ASSERT_EQ(reals->SetElementReal(1, -7.9), kDsOK);
	// 70000.6 is cut to 70000, or 0x11170. The word read keeps 0x1170, which is 4464, while the
	// 64-bit read gives the whole 70000.
	ASSERT_EQ(reals->SetElementReal(2, 70000.6), kDsOK);
	int16_t word = 0;
	int64_t long8 = 0;
	double real = 0;
	EXPECT_EQ(reals->GetElementWord(1, &word), kDsOK);
	EXPECT_EQ(word, -7);
	EXPECT_EQ(reals->GetElementWord(2, &word), kDsOK);
	EXPECT_EQ(word, int16_t(70000 & 0xFFFF)) << "the low 16 bits of the cut value";
	EXPECT_EQ(reals->GetElementLong8(2, &long8), kDsOK);
	EXPECT_EQ(long8, 70000);
	// A power of two is exact in a double, so the value must come back without rounding.
	ASSERT_EQ(reals->SetElementLong8(3, int64_t(1) << 40), kDsOK);
	EXPECT_EQ(reals->GetElementReal(3, &real), kDsOK);
	EXPECT_DOUBLE_EQ(real, std::ldexp(1.0, 40));
	// Reals past 64 bits or not a number still give a defined value.
	ASSERT_EQ(reals->SetElementReal(1, std::numeric_limits<double>::quiet_NaN()), kDsOK);
	// A plain C++ cast of NaN or 1e300 to an integer is undefined, so these results need explicit
	// handling: NaN reads as 0 and a positive real that is too large reads as the highest 64-bit
	// integer.
	EXPECT_EQ(reals->GetElementLong8(1, &long8), kDsOK);
	EXPECT_EQ(long8, 0);
	ASSERT_EQ(reals->SetElementReal(1, 1e300), kDsOK);
	EXPECT_EQ(reals->GetElementLong8(1, &long8), kDsOK);
	EXPECT_EQ(long8, std::numeric_limits<int64_t>::max());

	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 2));
	// The 5 sits in the upper half and is lost in 32-bit storage. No error is reported: narrowing
	// counts as success.
	ASSERT_EQ(longs->SetElementLong8(1, (int64_t(5) << 32) | 0x12345678), kDsOK);
	EXPECT_EQ(longs->GetElementLong8(1, &long8), kDsOK);
	EXPECT_EQ(long8, 0x12345678) << "the low 32 bits";
	// As a word, -3 is 0xFFFD. Widened without its sign it would read back as 65533.
	ASSERT_EQ(longs->SetElementWord(2, -3), kDsOK);
	EXPECT_EQ(longs->GetElementLong8(2, &long8), kDsOK);
	EXPECT_EQ(long8, -3) << "sign-extended";
	// Here the narrowing happens on the read: the long holds 0x18001, the word gets 0x8001, and
	// that is -32767 as a signed value.
	ASSERT_EQ(longs->SetElementLong8(2, 0x00018001), kDsOK);
	EXPECT_EQ(longs->GetElementWord(2, &word), kDsOK);
	EXPECT_EQ(word, int16_t(0x8001));
	EXPECT_TRUE(longs->IsModified());

	std::unique_ptr<VDataSource_array> integers(NewArrayOf(lkIntegerArray, 1));
	// 0x10005 is 65541; 16-bit storage keeps 5, and the real read then converts what was stored,
	// not what was passed.
	ASSERT_EQ(integers->SetElementLong8(1, 0x10005), kDsOK);
	EXPECT_EQ(integers->GetElementReal(1, &real), kDsOK);
	EXPECT_DOUBLE_EQ(real, 5.0);
	std::unique_ptr<VDataSource_array> wide(NewArrayOf(lkInt64Array, 1));
	// The lowest 64-bit value needs the full width, so any step through a narrower type on the way
	// in or out would show. Real and word reads of this kind are refused instead of being rounded
	// or cut.
	ASSERT_EQ(wide->SetElementLong8(1, std::numeric_limits<int64_t>::min()), kDsOK);
	EXPECT_EQ(wide->GetElementLong8(1, &long8), kDsOK);
	EXPECT_EQ(long8, std::numeric_limits<int64_t>::min());
	EXPECT_EQ(wide->GetElementReal(1, &real), kDsWrongKind) << "64-bit integers have no real reading";
	EXPECT_EQ(wide->GetElementWord(1, &word), kDsWrongKind);
}

// Covers the two ways an access is refused: an index outside the array gives kLvOutOfRange, an
// element kind that does not fit gives kDsWrongKind.
TEST(ArrayAccessorTypedElements, DatesTimesKindsAndRanges)
{
	std::unique_ptr<VDataSource_array> dates(NewArrayOf(lkDateArray, 2));
	// A leap day in the last element: day, month and year must each come back in their own output,
	// in that order.
	ASSERT_EQ(dates->SetElementDate(2, 29, 2, 2024), kDsOK);
	int16_t day = 0, month = 0, year = 0;
	EXPECT_EQ(dates->GetElementDate(2, &day, &month, &year), kDsOK);
	EXPECT_EQ((std::vector<int16_t>{ day, month, year }), (std::vector<int16_t>{ 29, 2, 2024 }));
	std::unique_ptr<VDataSource_array> times(NewArrayOf(lkTimeArray, 1));
	// Times are plain seconds: 3661 is one hour, one minute and one second.
	ASSERT_EQ(times->SetElementTime(1, 3661), kDsOK);
	int32_t seconds = 0;
	EXPECT_EQ(times->GetElementTime(1, &seconds), kDsOK);
	EXPECT_EQ(seconds, 3661);
	EXPECT_EQ(dates->GetElementTime(1, &seconds), kDsWrongKind);

	// Element 0 exists; past the count the output is cleared.
	int16_t word = 5;
	// An array of size 2 has three slots, 0, 1 and 2, so 3 is the first index past the end.
	std::unique_ptr<VDataSource_array> integers(NewArrayOf(lkIntegerArray, 2));
	EXPECT_EQ(integers->GetElementWord(0, &word), kDsOK);
	// Set again because the read of element 0 has written to it. Otherwise a 0 left from that read
	// would pass for the clearing tested next.
	word = 5;
	EXPECT_EQ(integers->GetElementWord(3, &word), kLvOutOfRange);
	EXPECT_EQ(word, 0);
	EXPECT_EQ(integers->SetElementWord(-1, 1), kLvOutOfRange);
	// The index is valid here, so the refusal comes from the kind alone.
	EXPECT_EQ(dates->SetElementWord(1, 1), kDsWrongKind);
	std::unique_ptr<VDataSource_array> texts(NewArrayOf(lkTextArray, 1));
	EXPECT_EQ(texts->SetElementDate(1, 1, 1, 2000), kDsWrongKind);
}

TEST(ArrayAccessorTypedElements, AllBooleansAndScans)
{
	std::unique_ptr<VDataSource_array> flags(NewArrayOf(lkBooleanArray, 20));
	ASSERT_EQ(flags->SetAllBooleans(true), kDsOK);
	uBYTE value = 0;
	// These indexes lie at the edges of groups of eight: 0 and 7 end the first group, 8 begins the
	// second, and 20 is the last element. A fill that missed element 0 or a partial last group
	// would fail here.
	for (int32_t i : { 0, 7, 8, 20 }) {
		EXPECT_EQ(flags->GetElementBoolean(i, &value), kDsOK);
		EXPECT_EQ(value, 1) << i;
	}
	EXPECT_TRUE(flags->IsContentsChanged());
	// Clearing is tested after setting, so a 0 cannot be left over from a new array.
	ASSERT_EQ(flags->SetAllBooleans(false), kDsOK);
	EXPECT_EQ(flags->GetElementBoolean(13, &value), kDsOK);
	EXPECT_EQ(value, 0);

	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 3));
	for (int32_t i = 1; i <= 3; ++i)
		ASSERT_EQ(longs->SetElementLong(i, i * 10), kDsOK);
	int32_t seen = 0;
	int16_t result = 0;
	// The callback gets the storage from element 0 on, which was never set and adds nothing: 0 +
	// 10 + 20 + 30 is 60 over four slots. Its return value arrives in result.
	EXPECT_EQ(longs->ScanLongs(&SumLongs, &seen, &result), kDsOK);
	EXPECT_EQ(result, 60);
	EXPECT_EQ(seen, 4) << "element 0 counts";
	// Refusing the kind matters because the callback casts the storage blindly. The result also
	// drops from 60 to 0, so a caller does not see the previous scan's value.
	EXPECT_EQ(longs->ScanReals(&SumLongs, &seen, &result), kDsWrongKind);
	EXPECT_EQ(result, 0);
	EXPECT_EQ(longs->SetAllBooleans(true), kDsWrongKind);
}

// The cut is tested on both sides: on reading a long from a real array and on writing a real into
// a long array.
TEST(ArrayAccessorTypedElements, LongsAndRealsCutTowardZero)
{
	std::unique_ptr<VDataSource_array> reals(NewArrayOf(lkRealArray, 1));
	// Negative values tell the rules apart: -2.7 becomes -2 when cut, but -3 when rounded or
	// floored.
	ASSERT_EQ(reals->SetElementReal(1, -2.7), kDsOK);
	int32_t value = 0;
	EXPECT_EQ(reals->GetElementLong(1, &value), kDsOK);
	EXPECT_EQ(value, -2);
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 1));
	ASSERT_EQ(longs->SetElementReal(1, 3.9), kDsOK);
	EXPECT_EQ(longs->GetElementLong(1, &value), kDsOK);
	EXPECT_EQ(value, 3);
	ASSERT_EQ(longs->SetElementReal(1, -3.9), kDsOK);
	EXPECT_EQ(longs->GetElementLong(1, &value), kDsOK);
	EXPECT_EQ(value, -3);
}

// Resize takes a count, a wanted element kind and, last, a rebuild flag. What it may do depends on
// the kind already held and on whether the value behind the accessor may change kind.
TEST(ArrayAccessorTypedElements, ResizeKeepsReplacesOrMakesTheArray)
{
	// Elements 0 to 5: appended to 3, deleted from 8; the kind kept.
	for (int32_t count : { 3, 8 }) {
		std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, count));
		ASSERT_EQ(longs->SetElementLong(1, 11), kDsOK);
		// With lkUndefined no particular kind is asked for, so an array that already has one is
		// simply lengthened or shortened.
		ASSERT_EQ(longs->Resize(5, lkUndefined, 0, false), kDsOK);
		EXPECT_EQ(longs->GetArraySize(), 5) << count;
		int32_t value = 0;
		EXPECT_EQ(longs->GetElementLong(1, &value), kDsOK);
		EXPECT_EQ(value, 11) << "kept without rebuild";
		// A number kind fits a long array; the rebuild empties it.
		ASSERT_EQ(longs->Resize(2, lkReal, 0, true), kDsOK);
		EXPECT_EQ(longs->GetArraySize(), 2);
		// Element 1 held 11 before the rebuild. Reading 0 shows that the contents were discarded,
		// not just cut to two elements.
		EXPECT_EQ(longs->GetElementLong(1, &value), kDsOK);
		EXPECT_EQ(value, 0);
		StLanguageValue taken;
		// The kind is checked on the value itself: asking for lkReal did not turn the long array
		// into a real one.
		ASSERT_EQ(longs->TakeValue(*taken), kDsOK);
		EXPECT_EQ(taken->fKind, lkLongArray);
	}
	// An undefined value takes the array kind that holds the kind asked; kind 5 names none.
	std::unique_ptr<VDataSource_array> texts(new VDataSource_array(lkUndefined, 0));
	EXPECT_EQ(texts->Resize(3, lkUndefined, 0, false), kDsWrongKind);
	ASSERT_EQ(texts->Resize(3, lkUnicodeText, 0, false), kDsOK);
	StLanguageValue made;
	ASSERT_EQ(texts->TakeValue(*made), kDsOK);
	// Either text kind is accepted, so nothing here may depend on which of the two is made.
	EXPECT_TRUE(made->fKind == lkTextArray || made->fKind == lkUnicodeTextArray) << int(made->fKind);
	EXPECT_EQ(GetLanguageArraySize(*made), 3);

	// A value of a fixed kind that does not take the kind asked is left as it is.
	StLanguageValue stored;
	ASSERT_EQ(MakeLanguageArrayValue(*stored, lkDateArray, 0, 2), kLvOK);
	// The second argument says whether the value may change kind: false here, true for the second
	// accessor below. The false given to VRefPtr makes it take over the new object's reference
	// without adding one.
	VRefPtr<VDataSource_value> fixed(new VDataSource_value(*stored, false, VDataSource::kConvert), false);
	{
		VDataSource_array dates(fixed.Get());
		EXPECT_EQ(dates.Resize(4, lkUnicodeText, 0, false), kDsWrongKind);
		EXPECT_EQ(dates.GetArraySize(), 2);
	}
	EXPECT_EQ(stored->fKind, lkDateArray);
	VRefPtr<VDataSource_value> free(new VDataSource_value(*stored, true, VDataSource::kConvert), false);
	{
		// The accessor lives in its own block so that it is gone before the checks on the caller's
		// value, which must then hold the new array.
		VDataSource_array replaced(free.Get());
		ASSERT_EQ(replaced.Resize(4, lkUnicodeText, 0, false), kDsOK);
		EXPECT_EQ(replaced.GetArraySize(), 4);
	}
	EXPECT_NE(stored->fKind, lkDateArray) << "written back as the new array";
	EXPECT_EQ(GetLanguageArraySize(*stored), 4);
}

// Bulk writes set the array's size as well as its elements, so the size is checked after each
// successful one.
TEST(ArrayAccessorTypedElements, BooleansFromBitsAndLongsFromValues)
{
	std::unique_ptr<VDataSource_array> flags(NewArrayOf(lkBooleanArray, 40));
	// Bits count from the lowest up: 0x05 has bits 0 and 2 set, and 0x02 in the second byte is bit
	// 1, giving element 8 + 1 = 9.
	const uBYTE bits[] = { 0x05, 0x02 }; // elements 0, 2 and 9
	// The count of 10 includes element 0, so the array shrinks from 40 to size 9, not 10.
	ASSERT_EQ(flags->SetBooleansFromBits(bits, 10), kDsOK);
	EXPECT_EQ(flags->GetArraySize(), 9) << "elements 0 to 9";
	std::vector<int> set;
	for (int32_t i = 0; i <= 9; ++i) {
		uBYTE value = 0;
		EXPECT_EQ(flags->GetElementBoolean(i, &value), kDsOK);
		if (value)
			set.push_back(i);
	}
	EXPECT_EQ(set, (std::vector<int>{ 0, 2, 9 }));
	// A null pointer is accepted with a count of 0 and empties the array.
	ASSERT_EQ(flags->SetBooleansFromBits(nullptr, 0), kDsOK);
	EXPECT_EQ(flags->GetArraySize(), 0);
	// A long array of a fixed kind cannot become a boolean one.
	std::unique_ptr<VDataSource_array> fixed(NewArrayOf(lkLongArray, 4));
	EXPECT_EQ(fixed->SetBooleansFromBits(bits, 10), kDsWrongKind);
	EXPECT_EQ(fixed->GetArraySize(), 4);

	const int32_t values[] = { 7, 8, 9 };
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 1));
	ASSERT_EQ(longs->SetElementLong(1, 5), kDsOK);
	// Three values written from element 2 on end at 2 + 3 - 1 = 4, so the array grows from 1 to 4,
	// and element 1 keeps its 5.
	ASSERT_EQ(longs->SetLongs(values, 3, 2, false), kDsOK);
	EXPECT_EQ(longs->GetArraySize(), 4);
	std::vector<int32_t> read;
	for (int32_t i = 1; i <= 4; ++i) {
		int32_t value = 0;
		EXPECT_EQ(longs->GetElementLong(i, &value), kDsOK);
		read.push_back(value);
	}
	EXPECT_EQ(read, (std::vector<int32_t>{ 5, 7, 8, 9 }));
	// A real array takes them one by one; a negative count is refused.
	std::unique_ptr<VDataSource_array> reals(NewArrayOf(lkRealArray, 0));
	// The array starts empty and grows to take both longs; the second, 8, is read back as a real.
	ASSERT_EQ(reals->SetLongs(values, 2, 1, false), kDsOK);
	double real = 0;
	EXPECT_EQ(reals->GetElementReal(2, &real), kDsOK);
	EXPECT_DOUBLE_EQ(real, 8.0);
	EXPECT_EQ(reals->SetLongs(values, -1, 1, false), kDsBadArgument);
}

// The two arrays are filled in parallel, so element n of one describes element n of the other
// until they are sorted apart.
TEST(ArrayAccessorTypedElements, FindSortAndStatistics)
{
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 4));
	std::unique_ptr<VDataSource_array> names(new VDataSource_array(lkUndefined, 0));
	ASSERT_EQ(names->Resize(4, lkUnicodeText, 0, false), kDsOK);
	// The value 10 appears twice so that a search can be seen to go on past its first match.
	const int32_t values[] = { 30, 10, 40, 10 };
	const char* texts[] = { "thirty", "ten", "forty", "ten again" };
	for (int32_t i = 0; i < 4; ++i) {
		ASSERT_EQ(longs->SetElementLong(i + 1, values[i]), kDsOK);
		ASSERT_EQ(names->SetElementString(i + 1, VString(texts[i])), kDsOK);
	}
	EXPECT_TRUE(longs->AcceptsElementKind(lkLongInteger));
	EXPECT_FALSE(longs->AcceptsElementKind(lkUnicodeText));
	int32_t found = 0;
	EXPECT_EQ(longs->FindLong(10, 1, &found), kDsOK);
	EXPECT_EQ(found, 2);
	// Starting at 3 passes over the match in element 2 and finds the one in element 4.
	EXPECT_EQ(longs->FindLong(10, 3, &found), kDsOK);
	EXPECT_EQ(found, 4);
	// A missing value is not an error: the call still returns kDsOK, and callers must test the
	// index for -1.
	EXPECT_EQ(longs->FindLong(99, 1, &found), kDsOK);
	EXPECT_EQ(found, -1);

	VValueSingle* sum = nullptr;
	// The result is a new value that the caller must delete. It adds up the four elements: 30 + 10
	// + 40 + 10 is 90.
	ASSERT_EQ(longs->ComputeStatistic(1, nullptr, &sum), kDsOK);
	ASSERT_NE(sum, nullptr);
	EXPECT_DOUBLE_EQ(sum->GetReal(), 90.0);
	delete sum;

	// Descending, the names carried along with their numbers.
	ASSERT_EQ(longs->SortTogether(*names, false, nullptr), kDsOK);
	std::vector<int32_t> order;
	for (int32_t i = 1; i <= 4; ++i) {
		int32_t value = 0;
		EXPECT_EQ(longs->GetElementLong(i, &value), kDsOK);
		order.push_back(value);
	}
	// Both 10s end up last. Which of their two names comes first is not checked, so the order of
	// ties is left open.
	EXPECT_EQ(order, (std::vector<int32_t>{ 40, 30, 10, 10 }));
	VString first;
	EXPECT_EQ(names->GetElementString(1, first), kDsOK);
	EXPECT_EQ(first, VString("forty"));
	EXPECT_TRUE(longs->IsContentsChanged());
	EXPECT_TRUE(names->IsContentsChanged());
	// Sorting the names alone gives forty, ten, ten again, thirty. The longs stay as they were, so
	// from here on the two arrays no longer match.
	ASSERT_EQ(names->Sort(true, nullptr), kDsOK);
	EXPECT_EQ(names->GetElementString(1, first), kDsOK);
	EXPECT_EQ(first, VString("forty"));
	EXPECT_EQ(names->GetElementString(4, first), kDsOK);
	EXPECT_EQ(first, VString("thirty"));

	std::unique_ptr<VDataSource_array> none(new VDataSource_array(lkUndefined, 0));
	EXPECT_EQ(none->Sort(true, nullptr), kDsWrongKind);
	EXPECT_EQ(longs->SortTogether(*none, true, nullptr), kDsWrongKind);
	VValueSingle* nothing = nullptr;
	// On refusal the output stays null, so there is nothing to delete.
	EXPECT_EQ(none->ComputeStatistic(1, nullptr, &nothing), kDsWrongKind);
	EXPECT_EQ(nothing, nullptr);
}

// A two-dimensional array is an array whose elements are themselves arrays. Its size counts the
// rows, while ResizeRows sets the length of the rows.
TEST(ArrayAccessorTypedElements, TwoDimensionalRows)
{
	std::unique_ptr<VDataSource_array> table(new VDataSource_array(lkUndefined, 0));
	ASSERT_EQ(table->MakeTwoDimensional(lkLongArray, 0), kDsOK);
	// The array begins with no rows; these three are inserted from position 1 and must take the
	// long kind chosen above.
	ASSERT_EQ(table->InsertElements(1, 3), kDsOK);
	EXPECT_EQ(table->GetArraySize(), 3);
	ASSERT_EQ(table->ResizeRows(4), kDsOK);
	EXPECT_TRUE(table->IsContentsChanged());
	StLanguageValue taken;
	ASSERT_EQ(table->TakeValue(*taken), kDsOK);
	ASSERT_EQ(taken->fKind, lkTwoDimArray);
	// Starts at 0 because row 0 is a real row too: it has the same kind and is resized with the
	// others.
	for (int32_t i = 0; i <= 3; ++i) {
		LanguageValue row;
		// A bytewise copy shares whatever data the row points to. It is only looked at and must
		// not be cleared, or the array would be left with released data.
		std::memcpy(&row, GetArrayElementAddress(*taken, i), kArrayRowSize);
		EXPECT_EQ(row.fKind, lkLongArray) << i;
		EXPECT_EQ(GetLanguageArraySize(row), 4) << i;
	}

	// Rows of another kind: the rows go and row 0 takes the new kind, when the kind may change.
	VRefPtr<VDataSource_value> free(new VDataSource_value(*taken, true, VDataSource::kConvert), false);
	{
		VDataSource_array again(free.Get());
		EXPECT_EQ(again.MakeTwoDimensional(lkLongArray, 0), kDsOK) << "already so";
		EXPECT_EQ(again.GetArraySize(), 3);
		// Asking for the same kind kept the three rows; a new kind drops them all, so the size
		// falls to 0.
		ASSERT_EQ(again.MakeTwoDimensional(lkRealArray, 0), kDsOK);
		EXPECT_EQ(again.GetArraySize(), 0);
	}
	LanguageValue row0;
	// Row 0 outlives the removal of the other rows, which is how an array of size 0 still knows
	// the kind of its rows.
	std::memcpy(&row0, GetArrayElementAddress(*taken, 0), kArrayRowSize);
	EXPECT_EQ(row0.fKind, lkRealArray);
	// A value of a fixed kind is not replaced; a plain array has no rows to resize.
	StLanguageValue dates;
	ASSERT_EQ(MakeLanguageArrayValue(*dates, lkDateArray, 0, 2), kLvOK);
	VRefPtr<VDataSource_value> fixed(new VDataSource_value(*dates, false, VDataSource::kConvert), false);
	VDataSource_array plain(fixed.Get());
	EXPECT_EQ(plain.MakeTwoDimensional(lkLongArray, 0), kDsWrongKind);
	EXPECT_EQ(plain.ResizeRows(2), kDsWrongKind);
	EXPECT_EQ(plain.GetArraySize(), 2);
}

// An append converts between number kinds but refuses a kind that does not fit, and a refusal must
// leave the size alone.
TEST(ArrayAccessorTypedElements, AppendsByKindAndResets)
{
	std::unique_ptr<VDataSource_array> reals(NewArrayOf(lkRealArray, 0));
	ASSERT_EQ(reals->AppendInteger(-4), kDsOK);
	// 2 to the 33rd does not fit in 32 bits, so a detour through a long would lose it.
	ASSERT_EQ(reals->AppendLong8(int64_t(1) << 33), kDsOK);
	EXPECT_EQ(reals->GetArraySize(), 2);
	double real = 0;
	EXPECT_EQ(reals->GetElementReal(1, &real), kDsOK);
	EXPECT_DOUBLE_EQ(real, -4.0);
	EXPECT_EQ(reals->GetElementReal(2, &real), kDsOK);
	EXPECT_DOUBLE_EQ(real, std::ldexp(1.0, 33));
	EXPECT_EQ(reals->AppendTime(5), kDsWrongKind);
	EXPECT_EQ(reals->AppendDate(1, 1, 2000), kDsWrongKind);
	EXPECT_EQ(reals->GetArraySize(), 2) << "a refused append adds nothing";

	std::unique_ptr<VDataSource_array> flags(NewArrayOf(lkBooleanArray, 0));
	ASSERT_EQ(flags->AppendInteger(0), kDsOK);
	// Any number other than 0 is stored as true, and it reads back as exactly 1, not as 7.
	ASSERT_EQ(flags->AppendLong8(7), kDsOK);
	uBYTE value = 9;
	EXPECT_EQ(flags->GetElementBoolean(1, &value), kDsOK);
	EXPECT_EQ(value, 0);
	EXPECT_EQ(flags->GetElementBoolean(2, &value), kDsOK);
	EXPECT_EQ(value, 1);

	std::unique_ptr<VDataSource_array> times(NewArrayOf(lkTimeArray, 0));
	ASSERT_EQ(times->AppendTime(120), kDsOK);
	int32_t seconds = 0;
	EXPECT_EQ(times->GetElementTime(1, &seconds), kDsOK);
	EXPECT_EQ(seconds, 120);
	std::unique_ptr<VDataSource_array> dates(NewArrayOf(lkDateArray, 0));
	ASSERT_EQ(dates->AppendDate(3, 4, 1999), kDsOK);
	int16_t day = 0, month = 0, year = 0;
	EXPECT_EQ(dates->GetElementDate(1, &day, &month, &year), kDsOK);
	EXPECT_EQ(year, 1999);

	// Resetting: the element is empty again, its neighbours stay.
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 0));
	for (int16_t n : { 1, 2, 3 })
		ASSERT_EQ(longs->AppendInteger(n), kDsOK);
	// Resetting is not deleting: the size stays 3 and element 3 does not move down.
	ASSERT_EQ(longs->ResetElement(2), kDsOK);
	std::vector<int32_t> read;
	for (int32_t i = 1; i <= longs->GetArraySize(); ++i) {
		int32_t element = 0;
		EXPECT_EQ(longs->GetElementLong(i, &element), kDsOK);
		read.push_back(element);
	}
	EXPECT_EQ(read, (std::vector<int32_t>{ 1, 0, 3 }));
	EXPECT_EQ(longs->ResetElement(4), kLvOutOfRange);
	LanguageValue number;
	number.fKind = lkLongInteger;
	number.fMode = 0;
	// The cell is built by hand: kind and mode first, then the number at its offset. A long lies
	// in the cell itself, so there is nothing to release afterwards.
	CellSet<int32_t>(&number, kValueOffset, 44);
	ASSERT_EQ(longs->AppendValue(number), kDsOK);
	int32_t last = 0;
	EXPECT_EQ(longs->GetElementLong(4, &last), kDsOK);
	EXPECT_EQ(last, 44);
}

// Runs the same steps on both text storages, which must give the same results whichever way the
// text went in.
TEST(ArrayAccessorTypedElements, TextElementsAsPascalAndUnicode)
{
	// A Pascal string starts with its length, here 4, and has no terminator.
	const uBYTE cafe[] = { 4, 'C', 'a', 'f', 0x8E }; // "Café" in the Mac character set
	for (uBYTE kind : { lkTextArray, lkUnicodeTextArray }) {
		std::unique_ptr<VDataSource_array> texts(NewArrayOf(kind, 2));
		ASSERT_EQ(texts->SetElementPascalString(1, cafe), kDsOK) << int(kind);
		VString read;
		EXPECT_EQ(texts->GetElementString(1, read), kDsOK);
		EXPECT_EQ(read, VString("Caf\u00E9")) << int(kind);
		// Four bytes hold the length and three characters, so "Café" is cut to "Caf" and the call
		// still succeeds. The 9s make an untouched buffer visible.
		uBYTE pascal[4] = { 9, 9, 9, 9 };
		EXPECT_EQ(texts->GetElementPascalString(1, pascal, sizeof(pascal)), kDsOK);
		EXPECT_EQ(pascal[0], 3) << "cut to the buffer less one";
		EXPECT_EQ(pascal[1], 'C');
		const UniChar chars[] = { 'O', 'K', 0x00E9 }; // one the Mac character set holds
		ASSERT_EQ(texts->SetElementUnicode(2, chars, 3), kDsOK);
		EXPECT_EQ(texts->GetElementString(2, read), kDsOK);
		EXPECT_EQ(read, VString(chars, 3)) << int(kind);
		const uBYTE empty[] = { 0 };
		ASSERT_EQ(texts->SetElementPascalString(1, empty), kDsOK);
		EXPECT_EQ(texts->GetElementString(1, read), kDsOK);
		EXPECT_TRUE(read.IsEmpty());
		EXPECT_EQ(texts->SetElementPascalString(3, cafe), kLvOutOfRange);
	}
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 1));
	uBYTE pascal[8];
	// Even when refused, the call writes a length of 0. The buffer is not initialised here, so
	// without that it would hold a random length.
	EXPECT_EQ(longs->GetElementPascalString(1, pascal, sizeof(pascal)), kDsWrongKind);
	EXPECT_EQ(pascal[0], 0);
	EXPECT_EQ(longs->SetElementPascalString(1, cafe), kDsWrongKind);
}

// These elements refer to data outside the array, so the checks are about ownership: who holds a
// reference, who has a copy, and who must release what was read.
TEST(ArrayAccessorTypedElements, PointersPicturesAndObjects)
{
	VRefPtr<VQzPointer> field(VQzPointer::MakeField(2, 3), false);
	for (uBYTE kind : { uBYTE(lkPointerArray), uBYTE(lkPointerRecordArray) }) {
		SCOPED_TRACE(int(kind));
		std::unique_ptr<VDataSource_array> pointers(NewArrayOf(kind, 1));
		ASSERT_EQ(pointers->SetElementPointer(1, field.Get()), kDsOK);
		ASSERT_EQ(pointers->AppendPointer(field.Get()), kDsOK);
		// A null pointer is appended as an element of its own, which brings the size to 3.
		ASSERT_EQ(pointers->AppendPointer(nullptr), kDsOK);
		EXPECT_EQ(pointers->GetArraySize(), 3);
		// Must start as null or as a pointer the caller owns, because a read releases what the
		// slot holds before filling it.
		VQzPointer* slot = nullptr;
		ASSERT_EQ(pointers->GetElementPointer(2, &slot), kDsOK);
		ASSERT_TRUE(slot);
		EXPECT_TRUE(slot->IsField());
		EXPECT_EQ(slot->GetTable(), 2);
		EXPECT_EQ(slot->GetField(), 3);
		// The next read releases what the slot held.
		EXPECT_EQ(pointers->GetElementPointer(3, &slot), kDsOK);
		EXPECT_EQ(slot, nullptr);
		ASSERT_EQ(pointers->SetElementPointer(1, nullptr), kDsOK);
		EXPECT_EQ(pointers->GetElementPointer(1, &slot), kDsOK);
		EXPECT_EQ(slot, nullptr) << "null clears the element";
		EXPECT_EQ(pointers->GetElementPointer(4, &slot), kLvOutOfRange);
		EXPECT_EQ(pointers->SetElementPointer(4, field.Get()), kLvOutOfRange);
	}
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 1));
	// The slot begins with a pointer it owns, and nothing below releases it: the refused read has
	// to do so, and must leave null behind.
	VQzPointer* slot = VQzPointer::MakeField(1, 1);
	EXPECT_EQ(longs->GetElementPointer(1, &slot), kDsWrongKind);
	EXPECT_EQ(slot, nullptr) << "the slot's pointer is released even when nothing is read";
	EXPECT_EQ(longs->SetElementPointer(1, field.Get()), kDsWrongKind);
	EXPECT_EQ(longs->AppendPointer(field.Get()), kDsWrongKind);
	EXPECT_EQ(longs->GetArraySize(), 1);

	// Pictures are copied in: changing the caller's picture leaves the element.
	VPicture picture;
	picture.EncapsulateBlob("PNGx", 4);
	std::unique_ptr<VDataSource_array> pictures(NewArrayOf(lkPictureArray, 1));
	ASSERT_EQ(pictures->SetElementPicture(1, picture), kDsOK);
	ASSERT_EQ(pictures->AppendPicture(picture), kDsOK);
	EXPECT_EQ(pictures->GetArraySize(), 2);
	// Taken before the change, as the reference both elements are compared with.
	VPicture original = picture;
	picture.EncapsulateBlob("GIFy", 4);
	for (int32_t n : { 1, 2 }) {
		LanguageValue element;
		ASSERT_EQ(pictures->GetElementValue(n, element), kDsOK);
		ASSERT_EQ(element.fKind, lkPicture);
		auto* stored = static_cast<VPicture*>(GetCellPointer(element));
		ASSERT_TRUE(stored);
		EXPECT_TRUE(stored->HasSameData(original)) << n;
		// The element was read into a value of the caller's own, so it must be cleared on each
		// pass or its picture would leak.
		ClearLanguageValue(element);
	}
	EXPECT_EQ(pictures->SetElementPicture(3, picture), kLvOutOfRange);
	EXPECT_EQ(longs->SetElementPicture(1, picture), kDsWrongKind);
	EXPECT_EQ(longs->AppendPicture(picture), kDsWrongKind);

	// Objects: the array keeps its own reference.
	std::unique_ptr<VDataSource_array> objects(NewArrayOf(lkObjectArray, 0));
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	object->SetPropertyAsString(VString("name"), VString("first"));
	ASSERT_EQ(objects->AppendObject(object.Get()), kDsOK);
	// One reference belongs to the test and one to the array.
	EXPECT_EQ(object->GetRefCount(), 2);
	VJSONObject* read = nullptr;
	ASSERT_EQ(objects->GetElementObject(1, read), kDsOK);
	EXPECT_EQ(read, object.Get());
	// Reading an object adds a reference for the caller. If it were not released, the count at the
	// end would be 2 instead of 1.
	ReleaseRefCountable(&read);
	EXPECT_EQ(longs->AppendObject(object.Get()), kDsWrongKind);
	// Destroying the accessor must give up the array's reference, leaving the test's own.
	objects.reset();
	EXPECT_EQ(object->GetRefCount(), 1);
}

// Reads elements as display text and appends from two further sources, Pascal strings and toolkit
// values.
TEST(ArrayAccessorTypedElements, ElementTextsAndAppendedTextsAndValues)
{
	std::unique_ptr<VDataSource_array> longs(NewArrayOf(lkLongArray, 0));
	ASSERT_EQ(longs->AppendNumber(3661), kDsOK);
	VString text;
	ASSERT_EQ(longs->GetElementText(1, text, false), kDsOK);
	EXPECT_EQ(text.ToUTF8(), "3661");
	// The last argument asks for a time: 3661 seconds are 3600 + 60 + 1, with minutes and seconds
	// padded to two digits.
	ASSERT_EQ(longs->GetElementText(1, text, true), kDsOK);
	EXPECT_EQ(text.ToUTF8(), "1:01:01") << "a long shown as a time";
	// The text still holds the time from the read before, so finding it empty shows that a failed
	// read clears it.
	EXPECT_EQ(longs->GetElementText(2, text, false), kLvOutOfRange);
	EXPECT_TRUE(text.IsEmpty());
	const uBYTE pascal[] = { 3, 'a', 'b', 'c' };
	EXPECT_EQ(longs->AppendPascalString(pascal), kDsWrongKind);

	for (uBYTE kind : { uBYTE(lkTextArray), uBYTE(lkUnicodeTextArray) }) {
		SCOPED_TRACE(int(kind));
		std::unique_ptr<VDataSource_array> texts(NewArrayOf(kind, 0));
		ASSERT_EQ(texts->AppendPascalString(pascal), kDsOK);
		ASSERT_EQ(texts->AppendVValue(VString("from a value")), kDsOK);
		ASSERT_EQ(texts->GetArraySize(), 2);
		// Asking for a time has no effect on a text element, which comes back as it is.
		ASSERT_EQ(texts->GetElementText(1, text, true), kDsOK);
		EXPECT_EQ(text.ToUTF8(), "abc");
		ASSERT_EQ(texts->GetElementString(2, text), kDsOK);
		EXPECT_EQ(text.ToUTF8(), "from a value");
	}
	// A toolkit value goes in by its kind: a real into a real array, not into a date array.
	std::unique_ptr<VDataSource_array> reals(NewArrayOf(lkRealArray, 0));
	ASSERT_EQ(reals->AppendVValue(VReal(2.5)), kDsOK);
	double real = 0;
	ASSERT_EQ(reals->GetElementReal(1, &real), kDsOK);
	EXPECT_DOUBLE_EQ(real, 2.5);
	std::unique_ptr<VDataSource_array> dates(NewArrayOf(lkDateArray, 0));
	// The exact error is left open; what counts is that the append fails and the array stays
	// empty.
	EXPECT_NE(dates->AppendVValue(VReal(2.5)), kDsOK);
	EXPECT_EQ(dates->GetArraySize(), 0);
}
