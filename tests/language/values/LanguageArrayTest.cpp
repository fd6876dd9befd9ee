#include "ValueFixtures.h"
#include "language/commands/ArrayCommandBodies.h"

#include "values/ArrayFindHandlers.h"
#include "values/LanguageConversions.h"
#include "values/StableMergeSort.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "support/SanitizerShare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

using namespace ulmo;

namespace {

class EveryArrayKind : public ::testing::TestWithParam<uBYTE> {};

// Each element kind: read, write, insert, delete, resize, copy, with the content checked
// against the sample values at every step.
TEST_P(EveryArrayKind, ReadWriteInsertDeleteResize)
{
	const uBYTE kind = GetParam();
	std::vector<VRefPtr<TestObject>> objects;
	LanguageValue array;
	MakeSampleValue(kind, 1, array, &objects); // elements 10, 11, 12
	ASSERT_EQ(array.fKind, kind);
	ASSERT_EQ(GetLanguageArraySize(array), 3);

	auto expectElement = [&](int32_t index, int variant) {
		LanguageValue expected, actual;
		MakeSampleElement(kind, variant, expected, &objects);
		if (kind == lkBooleanArray)
			expected.fPayload[0] = uBYTE((variant % 10 + variant / 10) % 2);
		ASSERT_EQ(GetLanguageArrayElement(array, index, -1, actual, nullptr, true), kLvOK);
		if (kind == lkObjectArray)
			EXPECT_EQ(static_cast<TestObject*>(GetCellReference(actual))->fId, variant) << "element " << index;
		else if (kind != lkFixedTextArray)
			EXPECT_TRUE(SameContent(expected, actual)) << "element " << index << ": " << DescribeCell(actual) << " vs " << DescribeCell(expected);
		else
			EXPECT_EQ(SampleCellText(actual), SampleCellText(expected));
		ClearLanguageValue(expected);
		ClearLanguageValue(actual);
	};
	expectElement(1, 10);
	expectElement(3, 12);

	// Write element 2 by copy: the value stays the caller's.
	LanguageValue value;
	MakeSampleElement(kind, 25, value, &objects);
	if (kind == lkBooleanArray)
		value.fPayload[0] = 1;
	ASSERT_EQ(SetLanguageArrayElement(array, 2, -1, value, 0), kLvOK);
	if (kind != lkBooleanArray)
		expectElement(2, 25);
	ClearLanguageValue(value);

	// Insert two empty elements before element 2, delete one of them again.
	ASSERT_EQ(InsertLanguageArrayElements(array, 2, 2), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(array), 5);
	expectElement(1, 10);
	expectElement(5, 12);
	LanguageValue inserted;
	ASSERT_EQ(GetLanguageArrayElement(array, 2, -1, inserted, nullptr, true), kLvOK);
	EXPECT_EQ(inserted.fKind, GetElementKindForArrayKind(kind));
	ClearLanguageValue(inserted);
	ASSERT_EQ(DeleteLanguageArrayElements(array, 2, 1), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(array), 4);
	expectElement(4, 12);

	// Resize up and down; the survivors keep their values.
	ASSERT_EQ(ResizeLanguageArrayValue(array, GetElementKindForArrayKind(kind), 0, 7, false), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(array), 7);
	ASSERT_EQ(ResizeLanguageArrayValue(array, lkUndefined, 0, 1, false), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(array), 1);
	expectElement(1, 10);
	EXPECT_EQ(GetLanguageArrayElement(array, 2, -1, value, nullptr, true), kLvOutOfRange);
	EXPECT_EQ(GetLanguageArrayElement(array, -1, -1, value, nullptr, true), kLvOutOfRange);

	CompactLanguageArray(array);
	EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), GetArrayHandleBytes(kind, GetFixedTextStride(array), 1));
	ASSERT_EQ(ResizeLanguageArrayValue(array, lkUndefined, 0, 3, true), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(array), 3);
	ClearLanguageValue(array);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryArrayKind, ::testing::ValuesIn(AllArrayKinds()), [](const auto& info) { return "kind" + std::to_string(int(info.param)); });

// Reading an element gives a value of its own: clearing it leaves the element in the array.
TEST(LanguageArray, ClearingAReadElementKeepsTheArrayElement)
{
	for (uBYTE kind : { lkTextArray, lkBlobArray, lkPictureArray, lkUnicodeTextArray, lkObjectArray, lkPointerArray, lkFixedTextArray }) {
		std::vector<VRefPtr<TestObject>> objects;
		LanguageValue array;
		MakeSampleValue(kind, 4, array, &objects);
		LanguageValue first, again;
		bool owned = false;
		ASSERT_EQ(GetLanguageArrayElement(array, 2, -1, first, &owned, true), kLvOK);
		if (kind == lkTextArray) {
			EXPECT_NE(GetCellHandle(first, kTextHandleOffset), CellGet<MemHandle>(GetArrayElementAddress(array, 2), 2));
		}
		ClearLanguageValue(first);
		ASSERT_EQ(GetLanguageArrayElement(array, 2, -1, again, nullptr, true), kLvOK);
		LanguageValue expected;
		MakeSampleElement(kind, 41, expected, &objects);
		if (kind == lkObjectArray)
			EXPECT_EQ(static_cast<TestObject*>(GetCellReference(again))->fId, 41);
		else
			EXPECT_EQ(DescribeCell(again), DescribeCell(expected)) << int(kind);
		ClearLanguageValue(expected);
		ClearLanguageValue(again);
		ClearLanguageValue(array); // the sanitizer build reports a double free here if the element was freed
	}
}

TEST(LanguageArray, MoveIntoArrayTakesTheStorage)
{
	LanguageValue array;
	MakeLanguageArrayValue(array, lkTextArray, 0, 2);
	LanguageValue text;
	MakeTextHandleCell(text, "moved");
	MemHandle h = GetCellHandle(text, kTextHandleOffset);
	ASSERT_EQ(SetLanguageArrayElement(array, 1, -1, text, kSetElementMove), kLvOK);
	EXPECT_EQ(text.fKind, lkUndefined);
	EXPECT_EQ(CellGet<MemHandle>(GetArrayElementAddress(array, 1), 2), h);
	// A refused move frees what was handed over.
	MakeTextHandleCell(text, "refused");
	EXPECT_EQ(SetLanguageArrayElement(array, 9, -1, text, kSetElementMove), kLvOutOfRange);
	EXPECT_EQ(text.fKind, lkUndefined);
	// Another kind needs the conversion flag.
	LanguageValue number;
	MakeLongCell(number, 42);
	EXPECT_EQ(SetLanguageArrayElement(array, 2, -1, number, 0), kLvWrongKind);
	ASSERT_EQ(SetLanguageArrayElement(array, 2, -1, number, kSetElementConvert), kLvWrongKind) << "numbers do not become texts";
	LanguageValue unicode;
	MakeUnicodeCell(unicode, "caf\xC3\xA9");
	ASSERT_EQ(SetLanguageArrayElement(array, 2, -1, unicode, kSetElementConvert), kLvOK);
	VString back;
	GetTextArrayElement(array, 2, back);
	EXPECT_EQ(back, VString("caf\xC3\xA9"));
	ClearLanguageValue(unicode);
	ClearLanguageValue(array);
}

TEST(LanguageArray, FixedWidthSlots)
{
	LanguageValue array;
	ASSERT_EQ(MakeLanguageArrayValue(array, lkFixedTextArray, 10, 1), kLvOK);
	EXPECT_EQ(GetFixedTextStride(array), 12);
	int32_t maxLength = 0;
	GetValueKindAndMaxLength(array, &maxLength);
	EXPECT_EQ(maxLength, 11);
	ASSERT_EQ(SetTextArrayElement(array, 1, VString("abcdefghijklmno")), kLvOK);
	VString text;
	GetTextArrayElement(array, 1, text);
	EXPECT_EQ(text, VString("abcdefghijk"));
	ClearLanguageValue(array); // making a value never frees what the cell held
	EXPECT_EQ(MakeLanguageArrayValue(array, lkFixedTextArray, 0, 1), kLvBadSize);
	EXPECT_EQ(array.fKind, lkUndefined);
	EXPECT_EQ(MakeLanguageArrayValue(array, lkFixedTextArray, 256, 1), kLvBadSize);
}

TEST(LanguageArray, DeleteRules)
{
	LanguageValue array;
	MakeLanguageArrayValue(array, lkLongArray, 0, 10);
	for (int32_t i = 1; i <= 10; ++i)
		SetNumericArrayElementFromLong(array, i, i * 10);
	EXPECT_EQ(DeleteLanguageArrayElements(array, 0, 1), kLvOutOfRange);
	EXPECT_EQ(DeleteLanguageArrayElements(array, 11, 1), kLvOutOfRange);
	EXPECT_EQ(DeleteLanguageArrayElements(array, 2, -1), kLvBadSize);
	EXPECT_EQ(GetLanguageArraySize(array), 10);
	ASSERT_EQ(DeleteLanguageArrayElements(array, 8, 5), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(array), 7);
	EXPECT_EQ(GetNumericArrayElementAsLong(array, 7), 70);
	EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), 8 * 4);
	EXPECT_EQ(InsertLanguageArrayElements(array, -1, 1), kLvBadSize);
	EXPECT_EQ(InsertLanguageArrayElements(array, 1, -1), kLvBadSize);
	ASSERT_EQ(InsertLanguageArrayElements(array, 100, 2), kLvOK) << "past N appends";
	EXPECT_EQ(GetNumericArrayElementAsLong(array, 7), 70);
	EXPECT_EQ(GetNumericArrayElementAsLong(array, 9), 0);
	ClearLanguageValue(array);
}

TEST(LanguageArray, KindsAnsweredAtOnceAsIsArrayKindAnswers)
{
	int32_t arrays = 0;
	for (int32_t kind = 0; kind < 256; ++kind) {
		EXPECT_EQ(IsArrayKindAtOnce(uBYTE(kind)), IsArrayKind(uBYTE(kind))) << kind;
		arrays += IsArrayKind(uBYTE(kind)) ? 1 : 0;
	}
	EXPECT_GT(arrays, 10);
}

TEST(LanguageArray, AppendGrowsInSteps)
{
	LanguageValue array;
	MakeLanguageArrayValue(array, lkLongArray, 0, 0);
	int32_t resizes = 0, lastSize = GetMemHandleSize(GetArrayHandle(array));
	for (int32_t i = 1; i <= 200; ++i) {
		LanguageValue v;
		MakeLongCell(v, i);
		ASSERT_EQ(AppendLanguageValueToArray(array, v), kLvOK);
		int32_t size = GetMemHandleSize(GetArrayHandle(array));
		if (size != lastSize) {
			++resizes;
			EXPECT_EQ(size % (size <= 512 ? 64 : 1024), 0) << size;
			lastSize = size;
		}
	}
	EXPECT_EQ(GetLanguageArraySize(array), 200);
	EXPECT_EQ(GetNumericArrayElementAsLong(array, 200), 200);
	EXPECT_LT(resizes, 12);
	ClearLanguageValue(array);
}

// Texts and objects appended one at a time: the handle grows by a part of its size, so that the
// elements are moved a bounded number of times; each appended element is empty (whatever the
// room held before), the texts stored stay, and a removal shrinks the handle to fit.
TEST(LanguageArray, AppendsOfTextsAndObjectsMoveLogarithmicallyOften)
{
	for (uBYTE kind : { lkUnicodeTextArray, lkObjectArray }) {
		SCOPED_TRACE(int(kind));
		const int32_t element = GetArrayElementSize(kind);
		LanguageValue array;
		ASSERT_EQ(MakeLanguageArrayValue(array, kind, 0, 0), kLvOK);
		constexpr int32_t kCount = 100000;
		// The elements move (are copied) a logarithmic number of times once the array is large.
		int32_t largeMoves = 0;
		const uBYTE* lastData = nullptr;
		int32_t lastSize = 0;
		for (int32_t i = 1; i <= kCount; ++i) {
			ASSERT_EQ(InsertLanguageArrayElements(array, i, 1), kLvOK);
			const MemHandle h = GetArrayHandle(array);
			const int32_t size = GetMemHandleSize(h);
			ASSERT_GE(size, element * (i + 1));
			const uBYTE* const data = reinterpret_cast<const uBYTE*>(*h);
			largeMoves += data != lastData && size >= 256 * 1024 ? 1 : 0;
			lastData = data;
			lastSize = size;
			if (kind == lkUnicodeTextArray && i % 1000 == 1) {
				ASSERT_EQ(SetTextArrayElement(array, i, VString(std::to_string(i).c_str())), kLvOK);
			}
		}
		EXPECT_LT(largeMoves, 12);
		EXPECT_LE(lastSize, element * (kCount + 1) * 2);
		EXPECT_EQ(GetLanguageArraySize(array), kCount);
		if (kind == lkUnicodeTextArray) {
			VString text;
			GetTextArrayElement(array, 99001, text);
			EXPECT_EQ(text, VString("99001"));
			GetTextArrayElement(array, 99002, text);
			EXPECT_TRUE(text.IsEmpty());
		}
		ASSERT_EQ(DeleteLanguageArrayElements(array, kCount, 1), kLvOK);
		EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), element * kCount);
		// Appended again past the room the removal left: empty, the others kept.
		ASSERT_EQ(InsertLanguageArrayElements(array, kCount + 5, 1), kLvOK);
		if (kind == lkUnicodeTextArray) {
			VString text;
			GetTextArrayElement(array, kCount, text);
			EXPECT_TRUE(text.IsEmpty());
			GetTextArrayElement(array, 1, text);
			EXPECT_EQ(text, VString("1"));
		}
		ClearLanguageValue(array);
	}
}

// Numbers appended and removed one at a time at the end: the handle keeps at most a growth
// step of room past the elements, resizes now and then only, an element appended into that
// room is zero whatever was removed from it, and removing several at once shrinks it to fit.
TEST(LanguageArray, NumbersAtTheEndKeepABoundedRoom)
{
	for (uBYTE kind : { lkLongArray, lkRealArray, lkIntegerArray }) {
		SCOPED_TRACE(int(kind));
		const int32_t element = GetArrayElementSize(kind);
		LanguageValue array;
		ASSERT_EQ(MakeLanguageArrayValue(array, kind, 0, 0), kLvOK);
		for (int32_t i = 1; i <= 40000; ++i) {
			ASSERT_EQ(InsertLanguageArrayElements(array, i, 1), kLvOK);
			SetNumericArrayElementFromLong(array, i, i);
		}
		int32_t resizes = 0;
		int32_t lastSize = GetMemHandleSize(GetArrayHandle(array));
		for (int32_t count = 40000; count > 3; --count) {
			ASSERT_EQ(DeleteLanguageArrayElements(array, count, 1), kLvOK);
			const int32_t needed = element * count;
			const int32_t size = GetMemHandleSize(GetArrayHandle(array));
			ASSERT_GE(size, needed);
			ASSERT_LT(size - needed, GrowthStep(needed)) << count;
			resizes += size != lastSize ? 1 : 0;
			lastSize = size;
		}
		EXPECT_LT(resizes, 400);
		EXPECT_EQ(GetLanguageArraySize(array), 3);
		// Appended into the room the removed elements left.
		ASSERT_EQ(InsertLanguageArrayElements(array, 4, 1), kLvOK);
		ASSERT_EQ(InsertLanguageArrayElements(array, 9, 1), kLvOK);
		EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), lastSize);
		EXPECT_EQ(GetNumericArrayElementAsLong(array, 3), 3);
		EXPECT_EQ(GetNumericArrayElementAsLong(array, 4), 0);
		EXPECT_EQ(GetNumericArrayElementAsLong(array, 5), 0);
		// Not the last alone: shrunk to fit.
		ASSERT_EQ(DeleteLanguageArrayElements(array, 4, 2), kLvOK);
		EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), element * 4);
		ClearLanguageValue(array);
	}
}

// Whole-array writes of numbers, each size change in turn, against a resize followed by element
// writes on a twin array: same size, same elements (element 0 too), a valid array after each.
TEST(LanguageArray, NumbersWrittenWholeMatchAResizeAndElementWrites)
{
	const int32_t values[] = { -7, 70000, 3, INT32_MIN, 12, 5, 9, 41 }; // a run of 7 from the second
	// Counts of values written in turn: from empty, grow, same, shrink, to empty, grow into
	// the room kept, one value alone (size 0 with element 0 written).
	const int32_t counts[] = { 0, 3, 7, 7, 2, 0, 6, 1, 0 };
	for (uBYTE kind : { lkLongArray, lkRealArray, lkIntegerArray, lkInt64Array, lkTimeArray }) {
		for (int32_t start : { 0, 4 }) {
			LanguageValue array, twin;
			ASSERT_EQ(MakeLanguageArrayValue(array, kind, 0, start), kLvOK);
			ASSERT_EQ(MakeLanguageArrayValue(twin, kind, 0, start), kLvOK);
			for (int32_t i = 0; i <= start; ++i) {
				SetNumericArrayElementFromLong(array, i, 100 + i);
				SetNumericArrayElementFromLong(twin, i, 100 + i);
			}
			int32_t step = 0;
			for (int32_t count : counts) {
				// A different run of values each step, so kept elements show.
				std::vector<int32_t> run(values + (step % 2), values + (step % 2) + count);
				++step;
				ASSERT_EQ(SetNumericArrayFromLongs(array, run.data(), count), kLvOK);
				ASSERT_EQ(ResizeLanguageArrayValue(twin, lkUndefined, 0, count > 0 ? count - 1 : 0, false), kLvOK);
				for (int32_t n = 0; n < count; ++n)
					SetNumericArrayElementFromLong(twin, n, run[size_t(n)]);
				const std::string where = "kind " + std::to_string(kind) + " from " + std::to_string(start) + " step " + std::to_string(step);
				ASSERT_EQ(GetLanguageArraySize(array), GetLanguageArraySize(twin)) << where;
				EXPECT_EQ(ValidateLanguageArray(array), kLvOK) << where;
				for (int32_t i = 0; i <= GetLanguageArraySize(twin); ++i)
					EXPECT_EQ(GetNumericArrayElementAsReal(array, i), GetNumericArrayElementAsReal(twin, i)) << where << " element " << i;
			}
			ClearLanguageValue(array);
			ClearLanguageValue(twin);
		}
	}
	// Arrays of other kinds are left as they are.
	for (uBYTE kind : { lkUnicodeTextArray, lkBooleanArray, lkDateArray }) {
		LanguageValue array;
		ASSERT_EQ(MakeLanguageArrayValue(array, kind, 0, 2), kLvOK);
		EXPECT_EQ(SetNumericArrayFromLongs(array, values, 3), kLvWrongKind) << int(kind);
		EXPECT_EQ(GetLanguageArraySize(array), 2) << int(kind);
		ClearLanguageValue(array);
	}
	LanguageValue number;
	MakeLongCell(number, 4);
	EXPECT_EQ(SetNumericArrayFromLongs(number, values, 3), kLvWrongKind);
}

TEST(LanguageArray, BooleanBits)
{
	LanguageValue array;
	MakeLanguageArrayValue(array, lkBooleanArray, 0, 16);
	EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), 4);
	LanguageValue yes;
	yes.fKind = lkBoolean;
	yes.fPayload[0] = 1;
	ASSERT_EQ(AppendLanguageValueToArray(array, yes), kLvOK);
	EXPECT_EQ(GetMemHandleSize(GetArrayHandle(array)), 4);
	EXPECT_EQ(reinterpret_cast<uBYTE*>(*GetArrayHandle(array))[2] & 0x02, 0x02);
	EXPECT_TRUE(GetBooleanArrayElement(array, 17));
	LanguageValue yes2 = yes;
	SetLanguageArrayElement(array, 3, -1, yes2, 0);
	ASSERT_EQ(DeleteLanguageArrayElements(array, 1, 1), kLvOK);
	EXPECT_TRUE(GetBooleanArrayElement(array, 2));
	EXPECT_TRUE(GetBooleanArrayElement(array, 16));
	EXPECT_FALSE(GetBooleanArrayElement(array, 17));
	ASSERT_EQ(InsertLanguageArrayElements(array, 1, 3), kLvOK);
	EXPECT_TRUE(GetBooleanArrayElement(array, 5));
	EXPECT_TRUE(GetBooleanArrayElement(array, 19));
	ClearLanguageValue(array);
}

// Inserts and deletes of booleans at every position and of every count, against a plain list
// of booleans: the bits move by whole bytes between partial bytes at both ends, so positions and
// counts on and off byte boundaries, short and long runs, both ends of the array.
TEST(LanguageArray, BooleanInsertsAndDeletesMoveTheBitsTheyShould)
{
	std::mt19937 random(23);
	LanguageValue array;
	MakeLanguageArrayValue(array, lkBooleanArray, 0, 0);
	std::vector<bool> expected(1, false); // element 0 included
	auto check = [&](int inStep) {
		ASSERT_EQ(GetArrayCount(array), int32_t(expected.size()) - 1) << inStep;
		for (size_t i = 0; i < expected.size(); ++i)
			ASSERT_EQ(GetBooleanArrayElement(array, int32_t(i)), expected[i]) << "step " << inStep << " element " << i;
	};
	for (int step = 0; step < 3000; ++step) {
		const int32_t count = int32_t(expected.size()) - 1;
		const int32_t howMany = random() % 5 == 0 ? int32_t(random() % 40) + 1 : int32_t(random() % 3) + 1;
		const int choice = int(random() % 7);
		if (choice < 3 || count < 50) {
			const int32_t position = choice == 0 ? 1 : choice == 1 ? count + 1 : int32_t(random() % uint32_t(count + 1)) + 1;
			ASSERT_EQ(InsertLanguageArrayElements(array, position, howMany), kLvOK);
			expected.insert(expected.begin() + position, size_t(howMany), false);
			// Fill what was inserted, so a wrong move shows in the next steps.
			for (int32_t i = position; i < position + howMany; ++i) {
				LanguageValue value;
				value.fKind = lkBoolean;
				value.fPayload[0] = uBYTE(random() % 2);
				ASSERT_EQ(SetLanguageArrayElement(array, i, -1, value, 0), kLvOK);
				expected[size_t(i)] = value.fPayload[0] != 0;
			}
		} else {
			const int32_t position = choice == 3 ? 1 : choice == 4 ? count : int32_t(random() % uint32_t(count)) + 1;
			ASSERT_EQ(DeleteLanguageArrayElements(array, position, howMany), kLvOK);
			const int32_t removed = std::min(howMany, count - position + 1);
			expected.erase(expected.begin() + position, expected.begin() + position + removed);
		}
		check(step);
	}
	ClearLanguageValue(array);
}

// The same over longer arrays and runs: moves of hundreds of bits, by whole words between the
// partial bytes, at every offset between source and destination, both directions.
TEST(LanguageArray, BooleanRunsMoveByWordsAsBitByBit)
{
	std::mt19937 random(41);
	LanguageValue array;
	MakeLanguageArrayValue(array, lkBooleanArray, 0, 0);
	std::vector<bool> expected(1, false); // element 0 included
	auto set = [&](int32_t inIndex, bool inValue) {
		LanguageValue value;
		value.fKind = lkBoolean;
		value.fPayload[0] = inValue ? 1 : 0;
		ASSERT_EQ(SetLanguageArrayElement(array, inIndex, -1, value, 0), kLvOK);
		expected[size_t(inIndex)] = inValue;
	};
	for (int step = 0; step < 600; ++step) {
		const int32_t count = int32_t(expected.size()) - 1;
		const int32_t howMany = int32_t(random() % 300) + 1;
		if (step % 3 != 2 || count < 400) {
			const int32_t position = int32_t(random() % uint32_t(count + 1)) + 1;
			ASSERT_EQ(InsertLanguageArrayElements(array, position, howMany), kLvOK);
			expected.insert(expected.begin() + position, size_t(howMany), false);
			for (int32_t i = position; i < position + howMany; ++i)
				set(i, random() % 3 == 0);
		} else {
			const int32_t position = int32_t(random() % uint32_t(count)) + 1;
			ASSERT_EQ(DeleteLanguageArrayElements(array, position, howMany), kLvOK);
			const int32_t removed = std::min(howMany, count - position + 1);
			expected.erase(expected.begin() + position, expected.begin() + position + removed);
		}
		ASSERT_EQ(GetArrayCount(array), int32_t(expected.size()) - 1) << step;
		for (size_t i = 0; i < expected.size(); ++i)
			ASSERT_EQ(GetBooleanArrayElement(array, int32_t(i)), expected[i]) << "step " << step << " element " << i;
	}
	ClearLanguageValue(array);
}

TEST(LanguageArray, TwoDimRowsFollowRowZero)
{
	LanguageValue grid;
	ASSERT_EQ(NewTwoDimArrayValue(grid, lkFixedTextArray, 5), kLvOK);
	ASSERT_EQ(InsertLanguageArrayElements(grid, 1, 3), kLvOK);
	LanguageValue row;
	ASSERT_EQ(GetLanguageArrayElement(grid, 2, -1, row, nullptr, true), kLvOK);
	EXPECT_EQ(row.fKind, lkFixedTextArray);
	EXPECT_EQ(GetFixedTextStride(row), 6);
	ResizeLanguageArrayValue(row, lkFixedPascalText, 5, 4, false);
	SetTextArrayElement(row, 4, VString("corner"));
	ASSERT_EQ(SetLanguageArrayElement(grid, 2, -1, row, 0), kLvOK);
	ClearLanguageValue(row);
	LanguageValue cell;
	ASSERT_EQ(GetLanguageArrayElement(grid, 2, 4, cell, nullptr, true), kLvOK);
	EXPECT_EQ(SampleCellText(cell), "corne");
	EXPECT_EQ(ValidateLanguageArray(grid), kLvOK);
	EXPECT_EQ(GetLanguageValueMemorySize(grid), GetMemHandleSize(GetArrayHandle(grid)) + 3 * (2 + 6) + (2 + 6 * 5));
	ClearLanguageValue(grid);
}

// The current element is a 32-bit number, in a plain array and in a two-dimensional one's rows.
TEST(LanguageArray, CurrentElementsPastSixteenBits)
{
	LanguageValue numbers;
	ASSERT_EQ(MakeLanguageArrayValue(numbers, lkLongArray, 0, 70000), kLvOK);
	SetArrayCurrentElement(numbers, 65537);
	EXPECT_EQ(GetArrayCurrentElement(numbers), 65537);
	int32_t count = 0;
	int32_t current = 0;
	ASSERT_TRUE(GetArrayCountAndCurrent(numbers, &count, &current));
	EXPECT_EQ(count, 70000);
	EXPECT_EQ(current, 65537);
	LanguageValue copy;
	copy.fKind = lkUndefined;
	ASSERT_TRUE(AssignLanguageValue(numbers, copy));
	EXPECT_EQ(GetArrayCurrentElement(copy), 65537);
	ClearLanguageValue(copy);
	ClearLanguageValue(numbers);

	LanguageValue grid;
	ASSERT_EQ(NewTwoDimArrayValue(grid, lkLongArray, 0), kLvOK);
	ASSERT_EQ(InsertLanguageArrayElements(grid, 1, 2), kLvOK);
	LanguageValue row;
	ASSERT_EQ(GetLanguageArrayElement(grid, 2, -1, row, nullptr, true), kLvOK);
	ResizeLanguageArrayValue(row, lkLongArray, 0, 40000, false);
	SetArrayCurrentElement(row, 39999);
	ASSERT_EQ(SetLanguageArrayElement(grid, 2, -1, row, 0), kLvOK);
	ClearLanguageValue(row);
	ASSERT_EQ(GetLanguageArrayElement(grid, 2, -1, row, nullptr, true), kLvOK);
	EXPECT_EQ(GetArrayCurrentElement(row), 39999);
	EXPECT_EQ(GetLanguageArraySize(row), 40000);
	ClearLanguageValue(row);
	EXPECT_EQ(ValidateLanguageArray(grid), kLvOK);
	ClearLanguageValue(grid);
}

// Counts of arrays that come from outside are checked before any element is reached.
TEST(LanguageArray, CorruptCountsAreRefused)
{
	LanguageValue grid;
	NewTwoDimArrayValue(grid, lkLongArray, 0);
	InsertLanguageArrayElements(grid, 1, 2);
	uBYTE* row = GetArrayElementAddress(grid, 1);
	LanguageValue rowCell;
	std::memcpy(&rowCell, row, kArrayRowSize);
	SetArrayCount(rowCell, 1000); // the row claims more elements than its handle holds
	std::memcpy(row, &rowCell, kArrayRowSize);
	EXPECT_EQ(ValidateLanguageArray(grid), kLvBadSize);
	SetArrayCount(rowCell, 0);
	std::memcpy(row, &rowCell, kArrayRowSize);
	EXPECT_EQ(ValidateLanguageArray(grid), kLvOK);
	rowCell.fKind = lkRealArray; // a row of another kind than row 0
	std::memcpy(row, &rowCell, kArrayRowSize);
	EXPECT_EQ(ValidateLanguageArray(grid), kLvBadSize);
	rowCell.fKind = lkLongArray;
	std::memcpy(row, &rowCell, kArrayRowSize);
	SetArrayCount(grid, 50); // more rows than the handle holds
	EXPECT_EQ(ValidateLanguageArray(grid), kLvBadSize);
	SetArrayCount(grid, 2);
	LanguageValue fixed;
	MakeLanguageArrayValue(fixed, lkFixedTextArray, 7, 2);
	CellSet<int16_t>(*GetArrayHandle(fixed), 0, 301); // impossible stride
	EXPECT_EQ(ValidateLanguageArray(fixed), kLvBadSize);
	CellSet<int16_t>(*GetArrayHandle(fixed), 0, 8);
	EXPECT_EQ(ValidateLanguageArray(fixed), kLvOK);
	ClearLanguageValue(fixed);
	ClearLanguageValue(grid);
}

TEST(LanguageArray, KindTables)
{
	struct Case {
		uBYTE value;
		int32_t width;
		int expectedArray; // -1: none
	} cases[] = { { 0, 0, 18 }, { 0, 12, 21 }, { 24, 3, 21 }, { 1, 0, 14 }, { 35, 0, 14 }, { 3, 0, 19 }, { 6, 0, 22 }, { 8, 0, 15 }, { 11, 0, 32 },
		{ 23, 0, 41 }, { 20, 0, 41 }, { 25, 0, 26 }, { 30, 0, 31 }, { 33, 0, 34 }, { 38, 0, 39 }, { 5, 0, -1 }, { 42, 0, -1 }, { 13, 0, -1 } };
	for (const Case& c : cases) {
		uBYTE arrayKind = 0;
		bool has = GetArrayKindForValueKind(c.value, c.width, &arrayKind);
		EXPECT_EQ(has, c.expectedArray >= 0) << int(c.value);
		if (has) {
			EXPECT_EQ(arrayKind, c.expectedArray) << int(c.value);
		}
	}
	EXPECT_TRUE(ArrayAcceptsValueKind(lkTimeArray, lkTime));
	EXPECT_FALSE(ArrayAcceptsValueKind(lkRealArray, lkTime));
	EXPECT_TRUE(ArrayAcceptsValueKind(lkPictureArray, lkBlob));
	EXPECT_FALSE(ArrayAcceptsValueKind(lkBlobArray, lkPicture));
	LanguageValue cell;
	cell.fKind = lkUndefined;
	EXPECT_EQ(ResizeLanguageArrayValue(cell, lkNull, 0, 3, false), kLvWrongKind);
	ASSERT_EQ(ResizeLanguageArrayValue(cell, lkDate, 0, 3, false), kLvOK);
	EXPECT_EQ(cell.fKind, lkDateArray);
	EXPECT_EQ(ResizeLanguageArrayValue(cell, lkReal, 0, 3, false), kLvWrongKind);
	ClearLanguageValue(cell);
}

TEST(LanguageArray, TextArrayConversionsAcross)
{
	LanguageValue unicode, mac;
	InitStringArrayValue(unicode, 0);
	AppendStringToTextArray(unicode, VString("\xC3\xBC"
											 "ber"));
	AppendStringToTextArray(unicode, VString("na\xC3\xAFve"));
	MakeLanguageArrayValue(mac, lkTextArray, 0, 5);
	ASSERT_EQ(CopyArrayElementsAcross(unicode, mac), kLvOK);
	EXPECT_EQ(GetLanguageArraySize(mac), 2);
	VString text;
	GetTextArrayElement(mac, 2, text);
	EXPECT_EQ(text, VString("na\xC3\xAFve"));
	// The Mac bytes are the Roman encoding.
	EXPECT_EQ(reinterpret_cast<uBYTE*>(*CellGet<MemHandle>(GetArrayElementAddress(mac, 1), 2))[0], 0x9F);
	ClearLanguageValue(unicode);
	ClearLanguageValue(mac);
}

// A number of another kind written into a numeric array lands as the general conversion
// makes it (rounded, cut to the element's width, clamped or refused by the same rules),
// whatever the array's and the number's kinds.
TEST(LanguageArray, NumbersIntoNumericElementsConvertAsValuesDo)
{
	const uBYTE arrayKinds[] = { lkRealArray, lkIntegerArray, lkLongArray, lkTimeArray, lkInt64Array };
	const double numbers[] = { 0, 2.5, -2.5, 3.49, -7.51, 40000, -32769, 1e12, -1e12, 9.3e18, -9.3e18, 1e300, std::nan(""), 2147483647.5 };
	const uBYTE valueKinds[] = { lkReal, lkInteger, lkLongInteger, lkInt64 };
	for (uBYTE arrayKind : arrayKinds) {
		for (uBYTE valueKind : valueKinds) {
			for (double number : numbers) {
				LanguageValue real;
				real.fKind = lkReal;
				CellSet<double>(&real, kValueOffset, number);
				LanguageValue value;
				value.fKind = lkUndefined;
				if (valueKind == lkReal)
					value = real;
				else if (!ConvertLanguageValueToKind(real, value, valueKind, 0, kConvertNumbersAndBooleans))
					continue;
				SCOPED_TRACE(testing::Message() << "array kind " << int(arrayKind) << ", value kind " << int(valueKind) << ", " << number);
				// The reference: the value converted to the element kind, then stored as it is.
				LanguageValue expected;
				MakeLanguageArrayValue(expected, arrayKind, 0, 1);
				LanguageValue converted;
				const bool convertible = ConvertLanguageValueToKind(value, converted, GetElementKindForArrayKind(arrayKind), 0, kConvertNumbersAndBooleans);
				if (convertible) {
					ASSERT_EQ(SetLanguageArrayElement(expected, 1, -1, converted, kSetElementMove), kLvOK);
				}
				LanguageValue actual;
				MakeLanguageArrayValue(actual, arrayKind, 0, 1);
				LanguageValue moved = value;
				const int32_t result = SetLanguageArrayElement(actual, 1, -1, moved, kSetElementConvert | kSetElementMove);
				EXPECT_EQ(result, convertible ? kLvOK : kLvWrongKind);
				EXPECT_EQ(moved.fKind, lkUndefined);
				const size_t size = size_t(GetArrayElementSize(arrayKind));
				EXPECT_EQ(std::memcmp(GetArrayElementAddress(actual, 1), GetArrayElementAddress(expected, 1), size), 0);
				// Without the conversion flag the number is refused and the element kept.
				LanguageValue kept = value;
				EXPECT_EQ(SetLanguageArrayElement(actual, 0, -1, kept, 0), value.fKind == GetElementKindForArrayKind(arrayKind) || (arrayKind == lkIntegerArray && value.fKind == lkLongInteger) ? kLvOK : kLvWrongKind);
				ClearLanguageValue(expected);
				ClearLanguageValue(actual);
			}
		}
	}
	// Out of range or not an array: refused before any conversion.
	LanguageValue longs;
	MakeLanguageArrayValue(longs, lkLongArray, 0, 2);
	LanguageValue number;
	number.fKind = lkReal;
	CellSet<double>(&number, kValueOffset, 4.0);
	EXPECT_EQ(SetLanguageArrayElement(longs, 3, -1, number, kSetElementConvert), kLvOutOfRange);
	EXPECT_EQ(SetLanguageArrayElement(longs, -1, -1, number, kSetElementConvert), kLvOutOfRange);
	EXPECT_EQ(SetLanguageArrayElement(number, 1, -1, number, kSetElementConvert), kLvWrongKind);
	EXPECT_EQ(SetLanguageArrayElement(longs, 0, -1, number, kSetElementConvert), kLvOK);
	EXPECT_EQ(GetNumericArrayElementAsLong(longs, 0), 4);
	ClearLanguageValue(longs);
}

// --- Finding

LanguageValue MakeRealArray(std::initializer_list<double> inValues)
{
	LanguageValue array;
	MakeLanguageArrayValue(array, lkRealArray, 0, int32_t(inValues.size()));
	int32_t i = 1;
	for (double v : inValues)
		SetNumericArrayElementFromReal(array, i++, v);
	return array;
}

LanguageValue MakeLongArray(std::initializer_list<int32_t> inValues)
{
	LanguageValue array;
	MakeLanguageArrayValue(array, lkLongArray, 0, int32_t(inValues.size()));
	int32_t i = 1;
	for (int32_t v : inValues)
		SetNumericArrayElementFromLong(array, i++, v);
	return array;
}

// A text probe finds, from every start, the first element and the count of those the collator
// calls equal without diacritics: other cases, an ignorable soft hyphen or control, a combining
// accent, an accented letter for a plain one, tabs and line ends, and empty texts; a probe
// with the wildcard or with characters beyond ASCII too.
TEST(ArrayFind, TextProbesFindWhatTheCollatorCallsEqual)
{
	const std::u16string elements[] = { u"w7919", u"W7919", u"w7919 ", u"w79\u00AD19", u"w7919\u0301", u"w791", u"w79190", u"x7919", u"",
		u"w7919\t", u"W7919", u"\u00E9t\u00E9", u"ETE", u"ete", u"\u0001", u"a\r\nb", u"A\r\nB", u"\u00AD", u"w7919\u0001", u"wz",
		// Around the probes of eight and sixteen units held in registers, and past them.
		u"item12345", u"ITEM12345", u"item1234\u00E9", u"item12\u00AD345", u"item1234", u"abcdefghijklmnop", u"ABCDEFGHIJKLMNOP",
		u"abcdefghijklmnop\u00AD", u"abcdefghijklmnopq", u"abcdefgh\u0130jklmnop", u"abcdefghijklmno\u0301p" };
	const std::u16string probes[] = { u"w7919", u"W7919", u"", u"ete", u"\u00C9T\u00C9", u"a\r\nb", u"w7919\t", u"w79@", u"@", u"x", u"w7919 ",
		u"item12345", u"Item1234\u00C9", u"abcdefghijklmnop", u"abcdefghijklmnopq" };
	const VCollator& collator = *VIntlMgr::GetDefaultMgr()->GetCollator();
	LanguageValue array;
	MakeLanguageArrayValue(array, lkUnicodeTextArray, 0, int32_t(std::size(elements)));
	for (size_t i = 0; i < std::size(elements); ++i)
		SetTextArrayElement(array, int32_t(i) + 1, VString(elements[i]));
	for (const std::u16string& text : probes) {
		LanguageValue probe;
		MakeUnicodeCell(probe, VString(text).ToUTF8().c_str());
		for (int32_t start = 0; start <= int32_t(std::size(elements)) + 2; ++start) {
			int32_t expectedFound = -1, expectedCount = 0;
			for (int32_t i = start; i <= int32_t(std::size(elements)); ++i)
				if (collator.EqualString_Like(i == 0 ? std::u16string() : elements[size_t(i) - 1], text, false)) { // element 0 is empty
					if (expectedFound < 0)
						expectedFound = i;
					++expectedCount;
				}
			int32_t found = 0, count = 0, first = 0;
			ASSERT_EQ(FindInLanguageArray(array, probe, start, &found, &count, nullptr, false, true, nullptr), kLvOK);
			ASSERT_EQ(FindInLanguageArray(array, probe, start, &first, nullptr, nullptr, false, true, nullptr), kLvOK);
			EXPECT_EQ(found, expectedFound) << VString(text).ToUTF8() << " from " << start;
			EXPECT_EQ(first, expectedFound) << VString(text).ToUTF8() << " from " << start;
			EXPECT_EQ(count, expectedCount) << VString(text).ToUTF8() << " from " << start;
		}
		ClearLanguageValue(probe);
	}
	ClearLanguageValue(array);
}

TEST(ArrayFind, RealTolerance)
{
	LanguageValue array = MakeRealArray({ 5.0, 1.0000004, 2.0, 1.00001 });
	struct Case {
		double probe;
		int32_t found;
		int32_t count;
	} cases[] = { { 1.0, 2, 1 }, { 2.0000001, 3, 1 }, { 2.001, -1, 0 }, { 1.00001, 4, 1 } };
	for (const Case& c : cases) {
		LanguageValue probe;
		MakeRealCell(probe, c.probe);
		int32_t found = 0, count = 0;
		ASSERT_EQ(FindInLanguageArray(array, probe, 1, &found, &count, nullptr, false, true, nullptr), kLvOK);
		EXPECT_EQ(found, c.found) << c.probe;
		EXPECT_EQ(count, c.count) << c.probe;
	}
	ClearLanguageValue(array);
}

TEST(ArrayFind, SortedSearchAndEqualRange)
{
	LanguageValue array = MakeRealArray({ 1.0, 2.0, 2.0000005, 3.0 });
	LanguageValue probe;
	MakeRealCell(probe, 2.0);
	int32_t found = 0, count = 0;
	bool matched = false;
	ASSERT_EQ(FindInLanguageArray(array, probe, 1, &found, &count, nullptr, true, true, &matched), kLvOK);
	EXPECT_TRUE(matched);
	EXPECT_EQ(found, 2);
	EXPECT_EQ(count, 2);
	MakeRealCell(probe, 2.5);
	ASSERT_EQ(FindInLanguageArray(array, probe, 1, &found, nullptr, nullptr, true, true, &matched), kLvOK);
	EXPECT_FALSE(matched);
	EXPECT_EQ(found, 4) << "the insertion position";
	ASSERT_EQ(FindInLanguageArray(array, probe, 1, &found, nullptr, nullptr, true, true, nullptr), kLvOK);
	EXPECT_EQ(found, -1) << "without a found flag a failed search gives -1";
	ClearLanguageValue(array);

	LanguageValue descending = MakeLongArray({ 9, 7, 7, 3 });
	LanguageValue seven;
	MakeLongCell(seven, 7);
	ASSERT_EQ(FindInLanguageArray(descending, seven, 1, &found, &count, nullptr, true, false, nullptr), kLvOK);
	EXPECT_EQ(found, 2);
	EXPECT_EQ(count, 2);
	ClearLanguageValue(descending);
}

TEST(ArrayFind, StartAndCount)
{
	LanguageValue array = MakeLongArray({ 7, 1, 7, 7 });
	LanguageValue seven;
	MakeLongCell(seven, 7);
	int32_t found = 0, count = 0;
	ASSERT_EQ(FindInLanguageArray(array, seven, 2, &found, &count, nullptr, false, true, nullptr), kLvOK);
	EXPECT_EQ(found, 3);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(FindInLanguageArray(array, seven, -1, &found, nullptr, nullptr, false, true, nullptr), kLvOutOfRange);
	ClearLanguageValue(array);

	LanguageValue three = MakeLongArray({ 0, 0, 0 });
	LanguageValue zero;
	MakeLongCell(zero, 0);
	ASSERT_EQ(FindInLanguageArray(three, zero, 5, &found, nullptr, nullptr, false, true, nullptr), kLvOK);
	EXPECT_EQ(found, -1) << "start past N + 1 finds nothing";
	ASSERT_EQ(FindInLanguageArray(three, zero, 0, &found, nullptr, nullptr, false, true, nullptr), kLvOK);
	EXPECT_EQ(found, 0) << "start 0 takes element 0 in";
	ClearLanguageValue(three);
}

TEST(ArrayFind, DatesTextsPointersBooleans)
{
	LanguageValue dates;
	MakeLanguageArrayValue(dates, lkDateArray, 0, 3);
	int16_t fields[3][3] = { { 1, 13, 2000 }, { 0, 0, 0 }, { 5, 5, 2005 } };
	for (int i = 0; i < 3; ++i)
		std::memcpy(GetArrayElementAddress(dates, i + 1), fields[i], 6);
	LanguageValue empty;
	InitLanguageValue(lkDate, 0, empty);
	int32_t found = 0;
	FindInLanguageArray(dates, empty, 1, &found, nullptr, nullptr, false, true, nullptr);
	EXPECT_EQ(found, 2);
	ClearLanguageValue(dates);

	LanguageValue texts;
	MakeLanguageArrayValue(texts, lkTextArray, 0, 0);
	for (const char* t : { "apple", "", "banana", "blueberry" })
		AppendStringToTextArray(texts, VString(t));
	LanguageValue pattern;
	MakeUnicodeCell(pattern, "b@");
	int32_t count = 0;
	FindInLanguageArray(texts, pattern, 1, &found, nullptr, nullptr, false, true, nullptr);
	EXPECT_EQ(found, 3);
	FindInLanguageArray(texts, pattern, 1, &found, &count, nullptr, false, true, nullptr);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(FindTextInArray(texts, VString("APPLE"), 1, nullptr), 1);
	EXPECT_EQ(FindTextInArray(texts, VString(""), 1, nullptr), 2) << "an empty element matches only an empty value";
	ClearLanguageValue(pattern);
	ClearLanguageValue(texts);

	LanguageValue unicode;
	InitStringArrayValue(unicode, 0);
	for (const char* t : { "alpha", "beta", "Beta", "gamma" })
		AppendStringToTextArray(unicode, VString(t));
	EXPECT_EQ(FindTextInArray(unicode, VString("BETA"), 1, nullptr), 2);
	LanguageValue beta;
	MakeUnicodeCell(beta, "beta");
	bool matched;
	FindInLanguageArray(unicode, beta, 1, &found, &count, nullptr, true, true, &matched);
	EXPECT_TRUE(matched);
	EXPECT_EQ(found, 2);
	EXPECT_EQ(count, 2);
	ClearLanguageValue(beta);
	ClearLanguageValue(unicode);

	LanguageValue pointers;
	MakeLanguageArrayValue(pointers, lkPointerArray, 0, 0);
	for (const char* name : { "a", "b", "c" }) {
		LanguageValue p;
		p.fKind = lkPointer;
		SetCellReference(p, VQzPointer::MakeVariable(1, VString(name)));
		AppendLanguageValueToArray(pointers, p);
		ClearLanguageValue(p);
	}
	LanguageValue probe;
	probe.fKind = lkPointer;
	SetCellReference(probe, VQzPointer::MakeVariable(1, VString("B")));
	FindInLanguageArray(pointers, probe, 1, &found, &count, nullptr, true, true, nullptr);
	EXPECT_EQ(found, 2) << "pointers are searched linearly even when sorted";
	ClearLanguageValue(probe);
	ClearLanguageValue(pointers);

	LanguageValue booleans;
	MakeLanguageArrayValue(booleans, lkBooleanArray, 0, 5);
	LanguageValue yes;
	yes.fKind = lkBoolean;
	yes.fPayload[0] = 1;
	SetLanguageArrayElement(booleans, 4, -1, yes, 0);
	FindInLanguageArray(booleans, yes, 1, &found, &count, nullptr, false, true, nullptr);
	EXPECT_EQ(found, 4);
	EXPECT_EQ(count, 1);
	ClearLanguageValue(booleans);
}

TEST(ArrayStatistics, Codes)
{
	const int16_t integers[] = { 99, 1, 2, 3 }; // element 0 is not counted
	const double expected[] = { 0, 6, 2, 3, 1, 14, 1, 1, 3 };
	for (int code = 1; code <= 8; ++code)
		EXPECT_DOUBLE_EQ(ComputeArrayStatistic(integers, 3, code), expected[code]) << code;
	EXPECT_EQ(ComputeArrayStatistic(integers, 3, 9), 0.0);
	const int32_t longs[] = { 0, 100000 };
	EXPECT_DOUBLE_EQ(ComputeArrayStatistic(longs, 1, 5), 1e10);
	const double reals[] = { 0, NAN, 5.0, 7.0 };
	EXPECT_TRUE(std::isnan(ComputeArrayStatistic(reals, 3, 3)));
	EXPECT_EQ(ComputeArrayStatistic(reals, 0, 3), 0.0);

	LanguageValue times;
	MakeLanguageArrayValue(times, lkTimeArray, 0, 2);
	SetNumericArrayElementFromLong(times, 1, 60);
	SetNumericArrayElementFromLong(times, 2, 120);
	double average = 0;
	ASSERT_EQ(ComputeArrayStatisticOfValue(times, 2, &average), kLvOK);
	EXPECT_EQ(average, 90.0);
	ClearLanguageValue(times);
}

// --- Sorting

TEST(MultiArraySort, StableOnEqualKeys)
{
	LanguageValue ages = MakeLongArray({ 30, 20, 30, 20, 10 });
	LanguageValue names;
	InitStringArrayValue(names, 0);
	for (const char* n : { "ann", "bob", "cid", "dan", "eve" })
		AppendStringToTextArray(names, VString(n));
	ASSERT_EQ(SortTwoLanguageArrays(ages, names, true, nullptr), 0);
	const char* expectedNames[] = { "eve", "bob", "dan", "ann", "cid" };
	const int32_t expectedAges[] = { 10, 20, 20, 30, 30 };
	for (int32_t i = 1; i <= 5; ++i) {
		VString name;
		GetTextArrayElement(names, i, name);
		EXPECT_EQ(name.ToUTF8(), expectedNames[i - 1]);
		EXPECT_EQ(GetNumericArrayElementAsLong(ages, i), expectedAges[i - 1]);
	}
	ClearLanguageValue(ages);
	ClearLanguageValue(names);
}

TEST(MultiArraySort, ShorterArraysAreLeftAlone)
{
	LanguageValue keys = MakeLongArray({ 3, 1, 2 });
	LanguageValue shorter = MakeLongArray({ 7, 8 });
	(void)SortTwoLanguageArrays(keys, shorter, true, nullptr); // the arrays are what is checked
	EXPECT_EQ(GetNumericArrayElementAsLong(keys, 1), 1);
	EXPECT_EQ(GetNumericArrayElementAsLong(shorter, 1), 7);
	EXPECT_EQ(GetNumericArrayElementAsLong(shorter, 2), 8);
	// A key array shorter than the first key's is refused rather than read past its end.
	MultiArraySortRequest request;
	request.fArrays = { keys, shorter };
	request.fKeys = { { 0, false }, { 1, true } };
	(void)SortLanguageArrays(request); // refused: the keys are what is checked
	EXPECT_EQ(GetNumericArrayElementAsLong(keys, 1), 1);
	ClearLanguageValue(keys);
	ClearLanguageValue(shorter);
}

TEST(MultiArraySort, EmptyTextsFirstAscendingLastDescending)
{
	for (bool ascending : { true, false }) {
		LanguageValue texts;
		MakeLanguageArrayValue(texts, lkTextArray, 0, 0);
		for (const char* t : { "pear", "", "apple" })
			AppendStringToTextArray(texts, VString(t));
		EXPECT_EQ(SortLanguageArray(texts, ascending, nullptr), 0);
		VString first, last;
		GetTextArrayElement(texts, 1, first);
		GetTextArrayElement(texts, 3, last);
		EXPECT_EQ((ascending ? first : last).IsEmpty(), true);
		EXPECT_EQ((ascending ? last : first), VString("pear"));
		ClearLanguageValue(texts);
	}
}

// Every sortable kind, both directions, with keys on two arrays: element order follows the
// kind's rule and the companion array moves with it.
TEST(MultiArraySort, EveryKindBothDirections)
{
	std::mt19937 random(7);
	for (uBYTE kind : { lkRealArray, lkIntegerArray, lkLongArray, lkTimeArray, lkInt64Array, lkDateArray, lkBooleanArray, lkTextArray, lkFixedTextArray, lkUnicodeTextArray }) {
		for (bool ascending : { true, false }) {
			const int32_t n = 300;
			LanguageValue array, tags;
			MakeLanguageArrayValue(array, kind, 8, n);
			MakeLanguageArrayValue(tags, lkLongArray, 0, n);
			std::vector<double> keys(size_t(n) + 1);
			for (int32_t i = 1; i <= n; ++i) {
				int32_t v = int32_t(random() % 50);
				keys[size_t(i)] = kind == lkBooleanArray ? v % 2 : v;
				SetNumericArrayElementFromLong(tags, i, i);
				switch (kind) {
					case lkDateArray: {
						int16_t d[3] = { int16_t(1 + v % 28), int16_t(1 + v / 28), 1999 };
						std::memcpy(GetArrayElementAddress(array, i), d, 6);
						keys[size_t(i)] = d[1] * 100 + d[0];
						break;
					}
					case lkBooleanArray: {
						LanguageValue b;
						b.fKind = lkBoolean;
						b.fPayload[0] = uBYTE(v % 2);
						SetLanguageArrayElement(array, i, -1, b, 0);
						break;
					}
					case lkTextArray:
					case lkFixedTextArray:
					case lkUnicodeTextArray: {
						char buffer[8];
						std::snprintf(buffer, sizeof(buffer), "k%02d", v);
						SetTextArrayElement(array, i, VString(buffer));
						break;
					}
					default:
						SetNumericArrayElementFromLong(array, i, v);
						break;
				}
			}
			MultiArraySortRequest request;
			request.fArrays = { array, tags };
			request.fKeys = { { 0, ascending }, { 1, true } };
			ASSERT_EQ(SortLanguageArrays(request), 0);
			for (int32_t i = 2; i <= n; ++i) {
				double a = keys[size_t(GetNumericArrayElementAsLong(tags, i - 1))];
				double b = keys[size_t(GetNumericArrayElementAsLong(tags, i))];
				ASSERT_TRUE(ascending ? a <= b : a >= b) << "kind " << int(kind) << " at " << i;
				if (a == b) {
					ASSERT_LT(GetNumericArrayElementAsLong(tags, i - 1), GetNumericArrayElementAsLong(tags, i)) << "second key";
				}
			}
			ClearLanguageValue(array);
			ClearLanguageValue(tags);
		}
	}
}

// A sort of many texts compares keys made once per element where the characters allow it and
// the collator elsewhere (or keys alone when every text has one): every neighbour pair is in
// the collator's order with diacritics (case, accents, prefixes, empty texts, characters
// outside ASCII), ties in element order.
TEST(MultiArraySort, ALongTextSortKeepsTheCollatorsOrder)
{
	const char16_t alphabet[] = u"aAbB-z 9\u00E9\u00C9\u0301\u0142\u4E00";
	std::mt19937 random(5);
	const VCollator& collator = *VIntlMgr::GetDefaultMgr()->GetCollator();
	for (bool ascending : { true, false })
	for (bool mixed : { true, false }) { // with texts that need the collator, or all by keys
		const int32_t n = 6000;
		LanguageValue texts, tags;
		MakeLanguageArrayValue(texts, lkUnicodeTextArray, 0, n);
		MakeLanguageArrayValue(tags, lkLongArray, 0, n);
		for (int32_t i = 1; i <= n; ++i) {
			std::u16string text;
			const bool plain = !mixed || random() % 4 != 0;
			for (size_t length = random() % 8; length > 0; --length)
				text.push_back(alphabet[random() % (plain ? 8 : std::size(alphabet) - 1)]);
			SetTextArrayElement(texts, i, VString(text));
			SetNumericArrayElementFromLong(tags, i, i);
		}
		MultiArraySortRequest request;
		request.fArrays = { texts, tags };
		request.fKeys = { { 0, ascending } };
		ASSERT_EQ(SortLanguageArrays(request), 0);
		for (int32_t i = 2; i <= n; ++i) {
			VString a, b;
			GetTextArrayElement(texts, i - 1, a);
			GetTextArrayElement(texts, i, b);
			const CompareResult order = collator.CompareString(a.View(), b.View(), true);
			ASSERT_NE(order, ascending ? CR_BIGGER : CR_SMALLER) << i;
			if (order == CR_EQUAL) {
				ASSERT_LT(GetNumericArrayElementAsLong(tags, i - 1), GetNumericArrayElementAsLong(tags, i)) << i;
			}
		}
		ClearLanguageValue(texts);
		ClearLanguageValue(tags);
	}
}

// Sorts on one key at and past the sizes where the packed keys go through radix passes: the
// order and the ties' order a stable sort by the same comparison gives, both directions, for
// numbers (negative, repeated) and for texts that share long prefixes (past the packed units).
TEST(MultiArraySort, LargeSortsOnOneKeyMatchAStableSort)
{
	std::mt19937 random(13);
	const VCollator& collator = *VIntlMgr::GetDefaultMgr()->GetCollator();
	const std::u16string stems[] = { u"", u"w", u"w7", u"abcdefghij", u"abcdefghijk", u"abcdefghijkl9", u"zz" };
	for (int32_t n : { 511, 512, 4096, 6000 })
	for (bool ascending : { true, false })
	for (bool texts : { false, true }) {
		SCOPED_TRACE(std::to_string(n) + (ascending ? " up" : " down") + (texts ? " texts" : " numbers"));
		LanguageValue keys, tags;
		MakeLanguageArrayValue(keys, texts ? lkUnicodeTextArray : lkLongArray, 0, n);
		MakeLanguageArrayValue(tags, lkLongArray, 0, n);
		std::vector<std::u16string> words(size_t(n) + 1);
		std::vector<int32_t> numbers(size_t(n) + 1);
		for (int32_t i = 1; i <= n; ++i) {
			if (texts) {
				words[size_t(i)] = stems[random() % std::size(stems)];
				for (size_t length = random() % 3; length > 0; --length)
					words[size_t(i)].push_back(char16_t(u'0' + random() % 3));
				SetTextArrayElement(keys, i, VString(words[size_t(i)]));
			} else {
				numbers[size_t(i)] = int32_t(random() % 2001) - 1000 + (random() % 7 == 0 ? int32_t(random()) : 0);
				SetNumericArrayElementFromLong(keys, i, numbers[size_t(i)]);
			}
			SetNumericArrayElementFromLong(tags, i, i);
		}
		std::vector<int32_t> expected(static_cast<size_t>(n));
		std::iota(expected.begin(), expected.end(), 1);
		std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
			if (!ascending)
				std::swap(a, b);
			if (texts)
				return collator.CompareString(words[size_t(a)], words[size_t(b)], true) == CR_SMALLER;
			return numbers[size_t(a)] < numbers[size_t(b)];
		});
		MultiArraySortRequest request;
		request.fArrays = { keys, tags };
		request.fKeys = { { 0, ascending } };
		ASSERT_EQ(SortLanguageArrays(request), 0);
		for (int32_t i = 1; i <= n; ++i)
			ASSERT_EQ(GetNumericArrayElementAsLong(tags, i), expected[size_t(i) - 1]) << i;
		ClearLanguageValue(keys);
		ClearLanguageValue(tags);
	}
}

// Text sorts against ICU's order (its collation key, then the units), the ties' order that of
// a stable sort: at sizes around where keys start and where the sort lets others run, in both
// directions, for plain texts only (mixed case, digits, punctuation, controls, texts equal once
// folded, repeated texts, prefixes longer than the packed bytes), a few texts that need ICU among
// them, half of them, and all; and sorts on two text keys of these shapes.
TEST(MultiArraySort, TextSortsFollowICUsOrderAtEverySize)
{
	// The default collation folds ASCII by case; Swedish does not (its simple keys need the
	// large tables, taken only for long sorts).
	VCollator swedish(DC_SWEDISH);
	for (VCollator* tailored : { static_cast<VCollator*>(nullptr), &swedish }) {
	const VCollator& collator = tailored ? *tailored : *VIntlMgr::GetDefaultMgr()->GetCollator();
	SCOPED_TRACE(tailored ? "Swedish" : "default");
	const std::u16string plainUnits = u"aAbBwWzZ0179 -_.,!~@\t\r";
	const std::u16string otherUnits[] = { u"\u00E9", u"\u00C9", u"e\u0301", u"\u00AD", u"\u0001", u"\u0142", u"\u4E00", u"\U0001F600" };
	const std::u16string stems[] = { u"", u"w", u"W", u"abcdefghijklmnopqrs", u"ABCDEFGHIJKLMNOPQRS", u"abcdefghijklmnopqrs-" };
	std::mt19937 random(29);
	auto word = [&](int inOthersOneIn) {
		std::u16string s = random() % 3 == 0 ? stems[random() % std::size(stems)] : std::u16string();
		for (size_t n = random() % 8; n > 0; --n) {
			if (inOthersOneIn > 0 && random() % unsigned(inOthersOneIn) == 0)
				s += otherUnits[random() % std::size(otherUnits)];
			else
				s.push_back(plainUnits[random() % plainUnits.size()]);
		}
		return s;
	};
	auto icuOrder = [&](const std::u16string& inA, const std::u16string& inB) {
		std::string a, b;
		collator.GetSortKey(inA, a);
		collator.GetSortKey(inB, b);
		return a < b ? -1 : (a > b ? 1 : 0);
	};
	// 0: plain only; then one unit in so many needs ICU.
	const int othersOneIns[] = { 0, 400, 2, 1 };
	for (size_t others = 0; others < std::size(othersOneIns); ++others)
	for (int32_t n : { 10, 31, 32, 200, 5000, 30000 })
	for (bool ascending : { true, false })
	for (bool twoKeys : { false, true }) {
		const int othersOneIn = othersOneIns[others];
		if ((twoKeys || tailored) && n > 5000)
			continue;
		// The long sorts in one direction for each mix under the sanitizers, in turn.
		if (n > 5000 && !qztest::RunsUnderCombination(others, ascending ? 0 : 1, 2))
			continue;
		SCOPED_TRACE(std::to_string(othersOneIn) + " " + std::to_string(n) + (ascending ? " up" : " down") + (twoKeys ? " two keys" : ""));
		LanguageValue first, second, tags;
		MakeLanguageArrayValue(first, lkUnicodeTextArray, 0, n);
		MakeLanguageArrayValue(second, lkUnicodeTextArray, 0, n);
		MakeLanguageArrayValue(tags, lkLongArray, 0, n);
		std::vector<std::u16string> firsts(size_t(n) + 1), seconds(size_t(n) + 1);
		for (int32_t i = 1; i <= n; ++i) {
			// Repeats, and the same text in another case, from earlier elements.
			std::u16string& text = firsts[size_t(i)];
			if (i > 1 && random() % 6 == 0)
				text = firsts[size_t(1 + random() % unsigned(i - 1))];
			else
				text = word(othersOneIn);
			if (random() % 8 == 0)
				for (char16_t& c : text)
					c = c < 128 ? char16_t(std::toupper(c)) : c;
			// Few values in the second key, so that ties in the first meet every kind of it.
			seconds[size_t(i)] = std::u16string(1, plainUnits[random() % 3]) + (othersOneIn > 0 && random() % 2 ? otherUnits[random() % 3] : u"");
			SetTextArrayElement(first, i, VString(text));
			SetTextArrayElement(second, i, VString(seconds[size_t(i)]));
			SetNumericArrayElementFromLong(tags, i, i);
		}
		if (twoKeys)
			for (int32_t i = 1; i <= n; ++i)
				firsts[size_t(i)] = firsts[size_t(i)].substr(0, 2); // more ties for the second key
		if (twoKeys)
			for (int32_t i = 1; i <= n; ++i)
				SetTextArrayElement(first, i, VString(firsts[size_t(i)]));
		std::vector<int32_t> expected(static_cast<size_t>(n));
		std::iota(expected.begin(), expected.end(), 1);
		std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
			int c = icuOrder(firsts[size_t(a)], firsts[size_t(b)]);
			c = ascending ? c : -c;
			if (c == 0 && twoKeys)
				c = -icuOrder(seconds[size_t(a)], seconds[size_t(b)]);
			return c < 0;
		});
		MultiArraySortRequest request;
		request.fCollator = tailored;
		request.fArrays = { first, second, tags };
		request.fKeys = { { 0, ascending } };
		if (twoKeys)
			request.fKeys.push_back({ 1, false });
		ASSERT_EQ(SortLanguageArrays(request), 0);
		for (int32_t i = 1; i <= n; ++i)
			ASSERT_EQ(GetNumericArrayElementAsLong(tags, i), expected[size_t(i) - 1]) << i << " " << VString(firsts[size_t(expected[size_t(i) - 1])]).ToUTF8();
		ClearLanguageValue(first);
		ClearLanguageValue(second);
		ClearLanguageValue(tags);
	}
	}
}

template <class T>
int Order(const T& inA, const T& inB)
{
	return inA < inB ? -1 : (inB < inA ? 1 : 0);
}

// Sorts on two and three keys of every kind that ranks (reals with -0 and 0, negative and
// repeated values, longs, 64-bit integers, dates, texts of both key forms) in mixed directions,
// below and past the sizes where keys and radix passes start: the order of a stable sort by the
// keys' own comparisons, key by key.
TEST(MultiArraySort, SeveralKeysOfEveryKindMatchAStableSort)
{
	const VCollator& collator = *VIntlMgr::GetDefaultMgr()->GetCollator();
	const std::u16string texts[] = { u"b", u"B", u"a", u"\u00E9", u"e", u"", u"ab", u"A\u0301" };
	const double reals[] = { -0.0, 0.0, -1.5, 2.25, 1e300, -1e-300, 7.0 };
	std::mt19937 random(37);
	for (int32_t n : { 20, 600, 3000 })
	for (uBYTE second : { lkRealArray, lkLongArray, lkInt64Array, lkDateArray, lkUnicodeTextArray })
	for (int directions = 0; directions < 8; ++directions)
	for (bool realsAlone : { false, true }) { // the reals as the only key
		if (realsAlone && second != lkRealArray)
			continue;
		const bool up[3] = { (directions & 1) != 0, (directions & 2) != 0, (directions & 4) != 0 };
		const bool three = directions >= 4;
		SCOPED_TRACE(std::to_string(n) + " kind " + std::to_string(int(second)) + " directions " + std::to_string(directions) + (realsAlone ? " reals alone" : ""));
		LanguageValue first, middle, last, tags;
		MakeLanguageArrayValue(first, lkUnicodeTextArray, 0, n);
		MakeLanguageArrayValue(middle, second, 0, n);
		MakeLanguageArrayValue(last, lkRealArray, 0, n);
		MakeLanguageArrayValue(tags, lkLongArray, 0, n);
		std::vector<size_t> a(size_t(n) + 1), b(size_t(n) + 1), c(size_t(n) + 1);
		for (int32_t i = 1; i <= n; ++i) {
			a[size_t(i)] = random() % std::size(texts);
			b[size_t(i)] = random() % 7;
			c[size_t(i)] = random() % std::size(reals);
			SetTextArrayElement(first, i, VString(texts[a[size_t(i)]]));
			switch (second) {
				case lkRealArray: SetNumericArrayElementFromReal(middle, i, reals[b[size_t(i)]]); break;
				case lkUnicodeTextArray: SetTextArrayElement(middle, i, VString(texts[b[size_t(i)]])); break;
				case lkDateArray: {
					const int16_t d[3] = { int16_t(1 + b[size_t(i)] % 3), int16_t(1 + b[size_t(i)] / 3), 2001 };
					std::memcpy(GetArrayElementAddress(middle, i), d, 6);
					break;
				}
				case lkInt64Array: {
					const int64_t v = (int64_t(b[size_t(i)]) - 3) * (int64_t(1) << 40);
					std::memcpy(GetArrayElementAddress(middle, i), &v, 8);
					break;
				}
				default: SetNumericArrayElementFromLong(middle, i, int32_t(b[size_t(i)]) - 3); break;
			}
			SetNumericArrayElementFromReal(last, i, reals[c[size_t(i)]]);
			SetNumericArrayElementFromLong(tags, i, i);
		}
		auto orderOf = [&](int key, int32_t x, int32_t y) {
			if (key == 0) {
				const CompareResult r = collator.CompareString(texts[a[size_t(x)]], texts[a[size_t(y)]], true);
				return r == CR_SMALLER ? -1 : (r == CR_BIGGER ? 1 : 0);
			}
			if (key == 2)
				return Order(reals[c[size_t(x)]], reals[c[size_t(y)]]);
			if (second == lkRealArray)
				return Order(reals[b[size_t(x)]], reals[b[size_t(y)]]);
			if (second == lkUnicodeTextArray) {
				const CompareResult r = collator.CompareString(texts[b[size_t(x)]], texts[b[size_t(y)]], true);
				return r == CR_SMALLER ? -1 : (r == CR_BIGGER ? 1 : 0);
			}
			if (second == lkDateArray) // by month, then day
				return Order(std::make_pair(b[size_t(x)] / 3, b[size_t(x)] % 3), std::make_pair(b[size_t(y)] / 3, b[size_t(y)] % 3));
			return Order(b[size_t(x)], b[size_t(y)]);
		};
		std::vector<int32_t> expected(static_cast<size_t>(n));
		std::iota(expected.begin(), expected.end(), 1);
		std::stable_sort(expected.begin(), expected.end(), [&](int32_t x, int32_t y) {
			if (realsAlone) {
				const int r = orderOf(2, x, y);
				return (up[2] ? r : -r) < 0;
			}
			for (int key = 0; key < (three ? 3 : 2); ++key)
				if (const int r = orderOf(key, x, y); r != 0)
					return (up[key] ? r : -r) < 0;
			return false;
		});
		MultiArraySortRequest request;
		request.fArrays = { first, middle, last, tags };
		request.fKeys = { { 0, up[0] }, { 1, up[1] } };
		if (three)
			request.fKeys.push_back({ 2, up[2] });
		if (realsAlone)
			request.fKeys = { { 2, up[2] } };
		ASSERT_EQ(SortLanguageArrays(request), 0);
		for (int32_t i = 1; i <= n; ++i)
			ASSERT_EQ(GetNumericArrayElementAsLong(tags, i), expected[size_t(i) - 1]) << i;
		for (LanguageValue* array : { &first, &middle, &last, &tags })
			ClearLanguageValue(*array);
	}
}

// The radix passes against a stable sort: keys whose bytes are shared by all (no pass), keys
// repeated (their entries keep their order), bytes below the low byte left as they stand.
TEST(StableMergeSort, RadixPassesKeepEqualKeysInOrder)
{
	std::mt19937_64 random(17);
	for (int lowByte : { 0, 4 }) {
		std::vector<std::pair<uint64_t, uint32_t>> items(4000);
		for (uint32_t i = 0; i < items.size(); ++i)
			items[i] = { (uint64_t(0xAB) << 56) | ((random() % 300) << 40) | (random() & 0xFFFFFFFF), i };
		std::vector<std::pair<uint64_t, uint32_t>> expected = items;
		const uint64_t mask = lowByte == 0 ? ~uint64_t(0) : ~uint64_t(0xFFFFFFFF);
		std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return (a.first & mask) < (b.first & mask); });
		size_t passes = 0;
		StableRadixSort(
			items.data(), items.size(), [](const auto& a) { return a.first; }, lowByte, [&](size_t inCount) {
				EXPECT_EQ(inCount, items.size());
				++passes;
			});
		EXPECT_EQ(items, expected);
		EXPECT_EQ(passes, size_t(lowByte == 0 ? 6 : 2)) << "the shared top byte and the zero byte between cost no pass";
	}
}

// An inconsistent comparison (a method answering at random) still gives a permutation.
TEST(StableMergeSort, InconsistentComparisonStaysWellDefined)
{
	std::mt19937 random(11);
	std::vector<int32_t> items(5000);
	std::iota(items.begin(), items.end(), 0);
	StableMergeSort(items.data(), items.size(), [&](int32_t, int32_t) { return int(random() % 3) - 1; });
	std::vector<int32_t> sorted = items;
	std::sort(sorted.begin(), sorted.end());
	for (size_t i = 0; i < sorted.size(); ++i)
		ASSERT_EQ(sorted[i], int32_t(i));
	size_t merges = 0;
	std::vector<int32_t> values = { 5, 3, 5, 1, 3 };
	std::vector<int32_t> order = { 0, 1, 2, 3, 4 };
	StableMergeSort(
		order.data(), order.size(), [&](int32_t a, int32_t b) { return values[size_t(a)] - values[size_t(b)]; }, [&](size_t) { ++merges; });
	EXPECT_EQ(order, (std::vector<int32_t>{ 3, 1, 4, 0, 2 }));
}

} // namespace

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"

namespace {

TEST(ArrayStatistics, AggregatesAsToolkitValues)
{
	auto aggregate = [](const LanguageValue& inArray, int32_t inOperation, int32_t* outResult) {
		VValueSingle* value = nullptr;
		*outResult = ComputeArrayAggregate(inArray, inOperation, nullptr, &value);
		return std::unique_ptr<VValueSingle>(value);
	};
	int32_t result;
	LanguageValue times;
	MakeLanguageArrayValue(times, lkTimeArray, 0, 2);
	SetNumericArrayElementFromLong(times, 1, 60);
	SetNumericArrayElementFromLong(times, 2, 180);
	auto sum = aggregate(times, 1, &result);
	ASSERT_EQ(result, kLvOK);
	EXPECT_EQ(sum->GetValueKind(), VK_DURATION);
	EXPECT_EQ(sum->GetLong8(), 240000);
	EXPECT_EQ(aggregate(times, 8, &result)->GetValueKind(), VK_REAL);
	ClearLanguageValue(times);

	LanguageValue dates;
	MakeLanguageArrayValue(dates, lkDateArray, 0, 2);
	int16_t a[3] = { 5, 6, 2001 }, b[3] = { 1, 1, 1999 };
	std::memcpy(GetArrayElementAddress(dates, 1), a, 6);
	std::memcpy(GetArrayElementAddress(dates, 2), b, 6);
	auto earliest = aggregate(dates, 4, &result);
	ASSERT_EQ(result, kLvOK);
	sWORD year, month, day, hour, minute, second, ms;
	static_cast<VTime*>(earliest.get())->GetUTCTime(year, month, day, hour, minute, second, ms);
	EXPECT_EQ(year, 1999);
	EXPECT_FALSE(aggregate(dates, 1, &result));
	EXPECT_EQ(result, kLvWrongKind);
	ClearLanguageValue(dates);

	LanguageValue booleans;
	MakeLanguageArrayValue(booleans, lkBooleanArray, 0, 0);
	EXPECT_EQ(aggregate(booleans, 4, &result)->GetReal(), 0.0) << "all true of an empty array is 0";
	LanguageValue yes;
	yes.fKind = lkBoolean;
	yes.fPayload[0] = 1;
	AppendLanguageValueToArray(booleans, yes);
	AppendLanguageValueToArray(booleans, yes);
	EXPECT_EQ(aggregate(booleans, 4, &result)->GetReal(), 1.0);
	EXPECT_EQ(aggregate(booleans, 1, &result)->GetReal(), 2.0);
	ClearLanguageValue(booleans);

	LanguageValue blobs;
	MakeSampleValue(lkBlobArray, 1, blobs);
	auto count = aggregate(blobs, 8, &result);
	EXPECT_EQ(count->GetValueKind(), VK_LONG);
	EXPECT_EQ(count->GetLong(), 3);
	EXPECT_FALSE(aggregate(blobs, 1, &result));
	ClearLanguageValue(blobs);
}

} // namespace
