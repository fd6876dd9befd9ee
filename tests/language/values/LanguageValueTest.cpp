/*
 * Follows language values through their life: made, assigned, moved, reset and cleared, for each
 * kind and then for the kinds with rules of their own. AssignLanguageValue gives the destination a
 * value that can be cleared independently, whereas CopyLanguageValue hands over the storage
 * itself, so only one of the two cells may be cleared afterwards. ClearLanguageValue releases the
 * content and leaves lkUndefined; ResetLanguageValue empties the value but keeps its kind. The
 * tests use bare cells and clear them by hand, and several check ownership through reference
 * counts, handle addresses or a limited number of allocations.
 */
#include "ValueFixtures.h"

using namespace ulmo;

namespace {

// The parameter is the number of a kind; the instantiation below runs the test once for each entry
// of AllValueKinds().
class EveryKind : public ::testing::TestWithParam<uBYTE> {};

// Make, assign to an empty and to an occupied cell, move, reset and clear: every path must
// leave independent values with the same content, and the sanitizer build sees no leak or
// double free.
TEST_P(EveryKind, MakeAssignMoveClear)
{
	const uBYTE kind = GetParam();
	std::vector<VRefPtr<TestObject>> objects;
	LanguageValue source;
	MakeSampleValue(kind, 1, source, &objects);
	ASSERT_EQ(source.fKind, kind);

	// Into an undefined cell (different-kind assignment).
	LanguageValue copy;
	// The kind is set before the cell serves as a destination, because assignment also has to deal
	// with whatever the destination already holds.
	copy.fKind = lkUndefined;
	ASSERT_TRUE(AssignLanguageValue(source, copy));
	EXPECT_TRUE(SameContent(source, copy)) << DescribeCell(source) << " vs " << DescribeCell(copy);

	// Into a cell of the same kind holding another value.
	LanguageValue other;
	// A sample made with another number gives the destination storage that the assignment must
	// replace without leaking it.
	MakeSampleValue(kind, 2, other, &objects);
	ASSERT_TRUE(AssignLanguageValue(source, other));
	EXPECT_TRUE(SameContent(source, other)) << DescribeCell(other);

	// Storage of its own: clearing the source leaves both copies intact.
	const bool shared = kind == lkObject || kind == lkCollection || kind == lkPointer || kind == lkUnicodeText;
	// Reference-counted kinds may share their storage. Of the others, arrays, text handles and
	// BLOBs are required to have separate storage; for the remaining kinds the condition is false
	// anyway and nothing is demanded.
	if (!shared && kind != lkUndefined && kind != lkNull) {
		EXPECT_FALSE(LanguageValuesShareStorage(source, copy) && (IsArrayKind(kind) || kind == lkTextHandle || kind == lkBlob));
	}
	// This third copy is the yardstick for the later comparisons, since the source is about to be
	// cleared.
	LanguageValue reference;
	reference.fKind = lkUndefined;
	ASSERT_TRUE(AssignLanguageValue(source, reference));
	ClearLanguageValue(source);
	EXPECT_EQ(source.fKind, lkUndefined);
	EXPECT_TRUE(SameContent(reference, copy));
	EXPECT_TRUE(SameContent(reference, other));

	// Move: the destination takes the storage, the source is not freed.
	LanguageValue moved;
	moved.fKind = lkUndefined;
	// After this call copy and moved refer to the same storage, so only moved is cleared at the
	// end; clearing copy too would free it twice.
	CopyLanguageValue(copy, moved);
	EXPECT_TRUE(SameContent(reference, moved));
	if (kind != lkUndefined && kind != lkNull) {
		// Only arrays must prove that the storage itself was handed over; other kinds pass through
		// the second operand.
		EXPECT_TRUE(LanguageValuesShareStorage(copy, moved) || !IsArrayKind(kind));
	}

	// Reset keeps the kind.
	ResetLanguageValue(other);
	EXPECT_EQ(other.fKind, kind);
	if (IsArrayKind(kind)) {
		EXPECT_EQ(GetArrayCount(other), 0);
	}

	ClearLanguageValue(moved);
	ClearLanguageValue(other);
	ClearLanguageValue(reference);
	ClearLanguageValue(other); // a second clear does nothing more
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(AllValueKinds()), [](const auto& info) { return "kind" + std::to_string(int(info.param)); });

TEST(LanguageValue, ClearingUnicodeTextFreesTheLastReference)
{
	VString text("shared text");
	LanguageValue a;
	SetLanguageValueFromString(text, a);
	const UniChar* buffer = VInlineString::GetBuffer(CellBytes(a) + kInlineStringOffset);
	// One reference belongs to the variable text and one to the cell.
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 2);
	LanguageValue b;
	b.fKind = lkUndefined;
	AssignLanguageValue(a, b);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 3);
	// The cells share the character buffer, but each inline string has a tag of its own.
	EXPECT_NE(VInlineString::GetTag(CellBytes(a) + kInlineStringOffset), VInlineString::GetTag(CellBytes(b) + kInlineStringOffset));
	ClearLanguageValue(a);
	EXPECT_EQ(a.fKind, lkUndefined);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 2);
	// The cell is already lkUndefined, so a second clear must not release the buffer again: the
	// count stays at 2, for text and b.
	ClearLanguageValue(a);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 2);
	ClearLanguageValue(b);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 1);
}

TEST(LanguageValue, ObjectsAreSharedByReference)
{
	// Passing false makes the pointer take over the object's first reference without adding one,
	// which is why the count is 2 after the single retain below.
	VRefPtr<TestObject> object(new TestObject(7), false);
	LanguageValue a;
	a.fKind = lkObject;
	SetCellReference(a, RetainRefCountable(object.Get()));
	EXPECT_EQ(object->GetRefCount(), 2);
	LanguageValue b;
	b.fKind = lkUndefined;
	AssignLanguageValue(a, b);
	EXPECT_EQ(GetCellReference(b), object.Get());
	EXPECT_EQ(object->GetRefCount(), 3);
	ClearLanguageValue(a);
	EXPECT_EQ(object->GetRefCount(), 2);
	ClearLanguageValue(b);
	EXPECT_EQ(object->GetRefCount(), 1);
}

TEST(LanguageValue, InitSpecialKinds)
{
	LanguageValue cell;
	// The fill pattern shows which bytes InitLanguageValue leaves alone and which it sets.
	std::memset(&cell, 0xAB, sizeof(cell));
	InitLanguageValue(lkNull, 0, cell);
	EXPECT_EQ(cell.fKind, lkNull);
	EXPECT_EQ(cell.fPayload[0], 0xAB) << "the null kind leaves the payload";

	// The legacy kind is not kept: the cell becomes an lkPicture without a picture.
	InitLanguageValue(lkLegacyPicture, 0, cell);
	EXPECT_EQ(cell.fKind, lkPicture);
	EXPECT_EQ(GetCellPointer(cell), nullptr);

	// These numbers have no kind of their own and produce an empty lkPascalText. Payload byte 0 is
	// its length, and byte 257 shows that the clearing reaches far beyond it.
	for (uBYTE reserved : { uBYTE(7), uBYTE(12), uBYTE(27), uBYTE(35), uBYTE(50) }) {
		std::memset(&cell, 0xAB, sizeof(cell));
		InitLanguageValue(reserved, 0, cell);
		EXPECT_EQ(cell.fKind, lkPascalText) << int(reserved);
		EXPECT_EQ(cell.fPayload[0], 0);
		EXPECT_EQ(cell.fPayload[257], 0);
	}
}

// Int64 arrays are real arrays of 64-bit integers, made, written and read like the others.
TEST(LanguageValue, Int64ArrayIsARealArray)
{
	LanguageValue cell;
	ASSERT_EQ(InitLanguageValue(lkInt64Array, 0, cell), kLvOK);
	EXPECT_EQ(cell.fKind, lkInt64Array);
	EXPECT_TRUE(IsArrayValue(cell));
	LanguageValue big;
	big.fKind = lkInt64;
	// The value needs more than 32 bits: a detour through a 32-bit integer would leave only 3.
	CellSet<int64_t>(&big, kValueOffset, (int64_t(1) << 40) + 3);
	ASSERT_EQ(AppendLanguageValueToArray(cell, big), kLvOK);
	// Growing the array from one element to three must keep the value in element 1.
	ASSERT_EQ(ResizeLanguageArrayValue(cell, lkInt64, 0, 3, false), kLvOK);
	LanguageValue element;
	ASSERT_EQ(GetLanguageArrayElement(cell, 1, -1, element, nullptr, true), kLvOK);
	EXPECT_EQ(element.fKind, lkInt64);
	EXPECT_EQ(CellGet<int64_t>(&element, kValueOffset), (int64_t(1) << 40) + 3);
	LanguageValue copy;
	copy.fKind = lkUndefined;
	ASSERT_TRUE(AssignLanguageValue(cell, copy));
	EXPECT_FALSE(LanguageValuesShareStorage(cell, copy));
	EXPECT_EQ(GetLanguageArraySize(copy), 3);
	ResetLanguageValue(copy);
	EXPECT_EQ(GetLanguageArraySize(copy), 0);
	uBYTE arrayKind = 0;
	// The lookup goes from the kind of an element to the kind of the array that holds such
	// elements.
	ASSERT_TRUE(GetArrayKindForValueKind(lkInt64, 0, &arrayKind));
	EXPECT_EQ(arrayKind, lkInt64Array);
	ClearLanguageValue(copy);
	ClearLanguageValue(cell);
}

TEST(LanguageValue, FixedTextWidthsMustMatchForSameKindAssignment)
{
	LanguageValue wide, narrow;
	InitLanguageValue(lkFixedPascalText, 20, wide);
	InitLanguageValue(lkFixedPascalText, 10, narrow);
	// The first byte is the length of the text, 5, followed by its characters.
	const uBYTE text[] = { 5, 'h', 'e', 'l', 'l', 'o' };
	std::memcpy(CellBytes(wide) + kFixedTextOffset, text, sizeof(text));
	// Between two fixed texts the width of the destination is binding. The assignment from width
	// 20 to width 10 is refused, even though "hello" would fit, and leaves the destination as it
	// was.
	EXPECT_FALSE(AssignLanguageValue(wide, narrow));
	EXPECT_EQ(CellGet<int16_t>(&narrow, kFixedWidthOffset), 10);
	EXPECT_EQ(CellBytes(narrow)[kFixedTextOffset], 0);
	LanguageValue other;
	MakeLongCell(other, 1);
	// A destination of another kind has no width to defend, so it takes over the kind, the width
	// 20 and the text.
	EXPECT_TRUE(AssignLanguageValue(wide, other));
	EXPECT_EQ(other.fKind, lkFixedPascalText);
	EXPECT_EQ(CellGet<int16_t>(&other, kFixedWidthOffset), 20);
	EXPECT_EQ(SampleCellText(other), "hello");
}

TEST(LanguageValue, LongTextHandleKeepsItsLengthAsMinusOne)
{
	LanguageValue text;
	text.fKind = lkTextHandle;
	CellSet<int16_t>(&text, kTextLengthOffset, -1);
	SetCellHandle(text, kTextHandleOffset, NewMemHandleFilled(40000, 'x'));
	LanguageValue copy;
	copy.fKind = lkUndefined;
	ASSERT_TRUE(AssignLanguageValue(text, copy));
	// The copy must keep the -1 and take its size from the handle; a length computed from the
	// 16-bit field would lose the text.
	EXPECT_EQ(CellGet<int16_t>(&copy, kTextLengthOffset), -1);
	EXPECT_EQ(GetMemHandleSize(GetCellHandle(copy, kTextHandleOffset)), 40000);
	EXPECT_NE(GetCellHandle(copy, kTextHandleOffset), GetCellHandle(text, kTextHandleOffset));
	ClearLanguageValue(copy);
	ClearLanguageValue(text);
}

TEST(LanguageValue, TwoDimArrayOfTextsCopiesEveryHandle)
{
	LanguageValue source;
	MakeSampleValue(lkTwoDimArray, 3, source);
	LanguageValue copy;
	copy.fKind = lkUndefined;
	ASSERT_TRUE(AssignLanguageValue(source, copy));
	ASSERT_TRUE(SameContent(source, copy));
	for (int32_t row = 1; row <= 2; ++row) {
		const uBYTE* a = GetArrayElementAddress(source, row);
		const uBYTE* b = GetArrayElementAddress(copy, row);
		LanguageValue rowA, rowB;
		// These are raw byte copies of the rows, made only to look inside them. They own nothing
		// and must not be cleared, as the arrays still hold the handles.
		std::memcpy(&rowA, a, kArrayRowSize);
		std::memcpy(&rowB, b, kArrayRowSize);
		// Both levels need separate storage: the handle of each row and, at byte 2 of each
		// element, the handle of each text. A handle shared at either level would be freed twice
		// by the two clears below.
		EXPECT_NE(GetArrayHandle(rowA), GetArrayHandle(rowB));
		for (int32_t i = 1; i <= 2; ++i)
			EXPECT_NE(CellGet<MemHandle>(GetArrayElementAddress(rowA, i), 2), CellGet<MemHandle>(GetArrayElementAddress(rowB, i), 2));
	}
	ClearLanguageValue(copy);
	ClearLanguageValue(source);
}

TEST(LanguageValue, AsLong)
{
	// Reals are rounded with halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and 1e12 is
	// held at INT32_MAX. An lkInt64 keeps just its low 32 bits, so 2^32 + 5 gives 5. An lkInteger
	// gives 0 whatever it holds, here 9.
	struct Case {
		uBYTE kind;
		double real;
		int64_t integer;
		int32_t expected;
	} cases[] = {
		{ lkReal, 2.5, 0, 3 },
		{ lkReal, -2.5, 0, -3 },
		{ lkReal, 1e12, 0, INT32_MAX },
		{ lkLongInteger, 0, -42, -42 },
		{ lkInt64, 0, (int64_t(1) << 32) + 5, 5 },
		{ lkInteger, 0, 9, 0 },
	};
	for (const Case& c : cases) {
		LanguageValue cell;
		cell.fKind = c.kind;
		if (c.kind == lkReal)
			CellSet<double>(&cell, kValueOffset, c.real);
		else if (c.kind == lkInt64)
			CellSet<int64_t>(&cell, kValueOffset, c.integer);
		else if (c.kind == lkInteger)
			CellSet<int16_t>(&cell, kValueOffset, int16_t(c.integer));
		else
			CellSet<int32_t>(&cell, kValueOffset, int32_t(c.integer));
		EXPECT_EQ(GetLanguageValueAsLong(cell), c.expected) << int(c.kind) << " " << c.real;
	}
}

TEST(LanguageValue, GrowMemHandleRounds)
{
	// One handle serves all cases, so each request has to exceed the size reached before it. The
	// rounding step widens with the size: 1 and 65 go up to multiples of 64, 600 and 1025 to
	// multiples of 1024. 102400 gains a full 4096 although it is already a multiple of that.
	MemHandle h = NewMemHandle(0);
	struct Case {
		int32_t ask, expected;
	} cases[] = { { 1, 64 }, { 65, 128 }, { 600, 1024 }, { 1025, 2048 }, { 102400, 106496 } };
	for (const Case& c : cases) {
		ASSERT_EQ(GrowMemHandle(h, c.ask), 0);
		EXPECT_EQ(GetMemHandleSize(h), c.expected) << c.ask;
	}
	// A request below the current size succeeds and must also clear an error left by an earlier
	// call.
	LastMemError = memFullErr;
	EXPECT_EQ(GrowMemHandle(h, 10), 0);
	EXPECT_EQ(LastMemError, 0);
	DisposeMemHandle(h);
}

TEST(LanguageValue, UnshareGivesEachTextItsOwnBuffer)
{
	LanguageValue array;
	InitStringArrayValue(array, 0);
	VString text("shared");
	// Appending the same string twice makes both elements refer to one buffer, the state that
	// unsharing has to undo.
	AppendStringToTextArray(array, text);
	AppendStringToTextArray(array, text);
	const uBYTE* first = GetArrayElementAddress(array, 1);
	EXPECT_EQ(VInlineString::GetBuffer(first), VInlineString::GetBuffer(GetArrayElementAddress(array, 2)));
	ASSERT_TRUE(UnshareLanguageValueStrings(array));
	// The buffers are fetched again because unsharing replaces them; a pointer taken earlier may
	// no longer belong to the element.
	const UniChar* a = VInlineString::GetBuffer(GetArrayElementAddress(array, 1));
	const UniChar* b = VInlineString::GetBuffer(GetArrayElementAddress(array, 2));
	EXPECT_NE(a, b);
	EXPECT_EQ(VString::GetBufferRefCount(a), 1);
	VString back;
	GetTextArrayElement(array, 2, back);
	EXPECT_EQ(back, text);
	ClearLanguageValue(array);
}

TEST(LanguageValue, FreeLanguageValueList)
{
	MemHandle list = NewMemHandleFilled(3 * int32_t(sizeof(LanguageValue)), 0);
	for (int i = 0; i < 3; ++i) {
		LanguageValue cell;
		// The bytes of the cell move into the list, which then owns the storage, so the local cell
		// is not cleared.
		MakeSampleValue(i == 0 ? lkTextHandle : (i == 1 ? lkUnicodeText : lkBlobArray), i, cell);
		std::memcpy(*list + i * sizeof(LanguageValue), &cell, sizeof(cell));
	}
	// This is the index of the last value, not a count: 2 for three values, and -1 once the list
	// is empty.
	int32_t last = 2;
	FreeLanguageValueList(&list, &last);
	EXPECT_EQ(list, nullptr);
	EXPECT_EQ(last, -1);
	FreeLanguageValueList(&list, &last); // nothing for a null handle
}

TEST(LanguageValue, AssignmentFailureLeavesAValidEmptyValue)
{
	struct BudgetGuard {
		// The limit is lifted however the test ends, so that later tests can allocate again.
		~BudgetGuard() { EmuSetAllocationBudget(-1); }
	} guard;
	for (uBYTE kind : { lkTextArray, lkLongArray, lkBlobArray, lkTwoDimArray, lkTextHandle }) {
		LanguageValue source;
		MakeSampleValue(kind, 1, source);
		LanguageValue dest;
		dest.fKind = lkUndefined;
		// A two-dimensional array gets one allocation more, so that its copying can get past the
		// first step before it fails.
		EmuSetAllocationBudget(kind == lkTwoDimArray ? 2 : 1); // runs out half-way
		bool ok = AssignLanguageValue(source, dest);
		EmuSetAllocationBudget(-1);
		if (!ok) {
			// After a failure the destination already has its kind but no elements, so it can be
			// cleared like any other value.
			EXPECT_EQ(dest.fKind, kind);
			if (IsArrayKind(kind)) {
				EXPECT_EQ(GetArrayCount(dest), 0);
			}
		}
		ClearLanguageValue(dest); // must not crash nor free the source's storage
		// A sample made with the same kind and number has the same content, so it shows whether
		// clearing the failed copy damaged the source.
		LanguageValue check;
		MakeSampleValue(kind, 1, check);
		EXPECT_TRUE(SameContent(source, check)) << int(kind);
		ClearLanguageValue(check);
		ClearLanguageValue(source);
	}
}

} // namespace
