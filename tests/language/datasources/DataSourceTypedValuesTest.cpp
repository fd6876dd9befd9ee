// The base source's 64-bit, 16-bit, toolkit-value and text-length reads, its clearing, and
// the pointers the variable, element and pointer kinds make.

#include "language/datasources/VDataSource_element.h"
#include "language/datasources/VDataSource_pointer.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"

#include "values/VQzPointer.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include "platform/base/VValue.h"
#include "platform/paint/VPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// Builds a cell that owns no handle or reference, so it can be returned and assigned by plain
// copy. The payload is written at the width the kind is read with, and inValue is cast to that
// width.
LanguageValue NumberCell(uBYTE inKind, double inValue)
{
	LanguageValue cell;
	cell.fKind = inKind;
	cell.fMode = 0;
	switch (inKind) {
		case lkInteger: CellSet<int16_t>(&cell, kValueOffset, int16_t(inValue)); break;
		case lkLongInteger:
		case lkTime: CellSet<int32_t>(&cell, kValueOffset, int32_t(inValue)); break;
		case lkInt64: CellSet<int64_t>(&cell, kValueOffset, int64_t(inValue)); break;
		case lkBoolean: cell.fPayload[0] = inValue != 0 ? 1 : 0; break;
		// Ignores inValue: a date cell is 2 January 1904 whatever number is passed.
		case lkDate:
			CellSet<int16_t>(&cell, kDateDayOffset, 2);
			CellSet<int16_t>(&cell, kDateMonthOffset, 1);
			CellSet<int16_t>(&cell, kDateYearOffset, 1904);
			break;
		// Takes every kind not listed above as a double, which is right for lkReal but would be
		// wrong for a kind that holds a handle or a reference.
		default: CellSet<double>(&cell, kValueOffset, inValue); break;
	}
	return cell;
}

// The source works on the caller's cell, so the cell must outlive it and shows what was written.
// Passing 0 for the flags drops the convert bit, and a write may then change the cell's kind.
VRefPtr<VDataSource> SourceOver(StLanguageValue& ioCell, uint32_t inFlags = VDataSource::kConvert)
{
	return VRefPtr<VDataSource>(new VDataSource_value(*ioCell, true, inFlags), false);
}

} // namespace

TEST(DataSourceTypedReads, Long8AndWordFollowTheNumericTable)
{
	struct Case {
		uBYTE fKind;
		double fValue;
		bool fLenient;
		int32_t fLong8Result;
		int64_t fLong8;
		int32_t fWordResult;
		int16_t fWord;
	};
	// The 64-bit read truncates and the 16-bit read rounds: 2.9 gives 2 and 3, -2.9 gives -2 and
	// -3. Wide integers are not refused as words but keep their low 16 bits: 70000 - 65536 = 4464,
	// and 5000000000 leaves 61952, which is -3584 when signed. A time is read as a word but not as
	// 64 bits, and a boolean is read only with the lenient bit.
	const Case cases[] = {
		{ lkReal, 2.9, false, kDsOK, 2, kDsOK, 3 },
		{ lkReal, -2.9, false, kDsOK, -2, kDsOK, -3 },
		{ lkLongInteger, 70000, false, kDsOK, 70000, kDsOK, 4464 },
		{ lkLongInteger, -1, false, kDsOK, -1, kDsOK, -1 },
		{ lkInteger, -7, false, kDsOK, -7, kDsOK, -7 },
		{ lkInt64, 5000000000.0, false, kDsOK, 5000000000LL, kDsOK, int16_t(uint16_t(5000000000LL & 0xFFFF)) },
		{ lkTime, 3600, false, kDsWrongKind, 0, kDsOK, 3600 },
		{ lkDate, 0, false, kDsWrongKind, 0, kDsWrongKind, 0 },
		{ lkBoolean, 1, false, kDsWrongKind, 0, kDsWrongKind, 0 },
		{ lkBoolean, 1, true, kDsOK, 1, kDsOK, 1 },
	};
	for (const Case& c : cases) {
		StLanguageValue cell;
		*cell = NumberCell(c.fKind, c.fValue);
		VRefPtr<VDataSource> source = SourceOver(cell, VDataSource::kConvert | (c.fLenient ? VDataSource::kLenient : 0));
		// Neither -99 is an expected value. The refused rows expect 0, so a refused read must set
		// its output and not leave it untouched.
		int64_t long8 = -99;
		int16_t word = -99;
		EXPECT_EQ(source->GetLong8(long8), c.fLong8Result) << int(c.fKind) << " " << c.fValue;
		EXPECT_EQ(long8, c.fLong8) << int(c.fKind) << " " << c.fValue;
		EXPECT_EQ(source->GetWord(word), c.fWordResult) << int(c.fKind) << " " << c.fValue;
		EXPECT_EQ(word, c.fWord) << int(c.fKind) << " " << c.fValue;
	}
	// Text is never parsed as a number.
	StLanguageValue text;
	SetLanguageValueFromString(VString("12"), *text);
	int64_t long8 = -99;
	// The temporary source lives to the end of the statement, long enough for the call made
	// through it.
	EXPECT_EQ(SourceOver(text)->GetLong8(long8), kDsWrongKind);
	EXPECT_EQ(long8, 0);
}

TEST(DataSourceTypedWrites, Long8AndWordWriteTheirKinds)
{
	StLanguageValue cell;
	*cell = NumberCell(lkReal, 0);
	// Without the convert bit the free-kind cell takes the written kind.
	VRefPtr<VDataSource> source = SourceOver(cell, 0);
	// 2 to the power of 40 does not fit in 32 bits, so a value cut on the way would show.
	ASSERT_EQ(source->SetLong8(int64_t(1) << 40), kDsOK);
	EXPECT_EQ(cell->fKind, lkInt64);
	EXPECT_EQ(CellGet<int64_t>(&cell.Get(), kValueOffset), int64_t(1) << 40);
	// The same source now changes the cell from lkInt64 to lkInteger: without the convert bit, an
	// earlier write does not fix the kind.
	ASSERT_EQ(source->SetWord(-300), kDsOK);
	EXPECT_EQ(cell->fKind, lkInteger);
	EXPECT_EQ(CellGet<int16_t>(&cell.Get(), kValueOffset), -300);
	// With it, the real keeps its kind and takes the number.
	*cell = NumberCell(lkReal, 0);
	ASSERT_EQ(SourceOver(cell)->SetLong8(int64_t(1) << 40), kDsOK);
	EXPECT_EQ(cell->fKind, lkReal);
	// The comparison can be exact, since a double represents this power of two without loss.
	EXPECT_EQ(CellGet<double>(&cell.Get(), kValueOffset), double(int64_t(1) << 40));
}

TEST(DataSourceTypedReads, ToolkitValuesAndTextLengths)
{
	StLanguageValue number;
	*number = NumberCell(lkLongInteger, 42);
	VValueSingle* value = nullptr;
	bool owned = false;
	ASSERT_EQ(SourceOver(number)->GetVValue(value, owned), kDsOK);
	ASSERT_NE(value, nullptr);
	// The caller deletes the value when owned comes back true, which the next line expects; the
	// unique_ptr does so even if a later check fails.
	std::unique_ptr<VValueSingle> held(value);
	EXPECT_TRUE(owned);
	EXPECT_EQ(held->GetLong(), 42);

	StLanguageValue text;
	SetLanguageValueFromString(VString("h\u00E9llo"), *text);
	VValueSingle* copy = nullptr;
	// There is no owned flag here: what GetVValueCopy returns is the caller's to delete.
	ASSERT_EQ(SourceOver(text)->GetVValueCopy(copy), kDsOK);
	std::unique_ptr<VValueSingle> heldCopy(copy);
	VString read;
	heldCopy->GetString(read);
	EXPECT_EQ(read, VString("h\u00E9llo"));

	int32_t length = -1;
	EXPECT_EQ(SourceOver(text)->GetDataLength(length, true), kDsOK);
	// The text has five characters but would take six bytes in UTF-8, so 5 shows that UTF-8 bytes
	// are not what is counted.
	EXPECT_EQ(length, 5);
	EXPECT_EQ(SourceOver(text)->GetDataLength(length, false), kDsOK);
	EXPECT_EQ(length, 5); // é is one byte in the Mac form
	length = -1;
	EXPECT_EQ(SourceOver(number)->GetDataLength(length, true), kDsWrongKind);
	// Set to -1 just before, so the 0 shows that a refusal resets the length too.
	EXPECT_EQ(length, 0);

	// A kind without a toolkit value: nothing for the caller to delete.
	StLanguageValue undefined;
	// A pointer that is not null and is never dereferenced; owned is still true from the first
	// call. Both must therefore be reset by the failing read for the checks below to pass, and a
	// caller can then clean up without looking at the result code.
	value = reinterpret_cast<VValueSingle*>(1);
	EXPECT_NE(SourceOver(undefined)->GetVValue(value, owned), kDsOK);
	EXPECT_EQ(value, nullptr);
	EXPECT_FALSE(owned);
}

TEST(DataSourceClear, WritesTheEmptyValueOfTheKind)
{
	StLanguageValue number;
	*number = NumberCell(lkReal, 2.5);
	EXPECT_EQ(SourceOver(number)->Clear(), kDsOK);
	// Clearing empties the value but does not make it undefined: the real stays a real and becomes
	// 0.
	EXPECT_EQ(number->fKind, lkReal);
	EXPECT_EQ(CellGet<double>(&number.Get(), kValueOffset), 0.0);

	StLanguageValue text;
	SetLanguageValueFromString(VString("abc"), *text);
	VRefPtr<VDataSource> textSource = SourceOver(text);
	EXPECT_EQ(textSource->Clear(), kDsOK);
	// Begins non-empty, so an empty result can only come from the read.
	VString read("x");
	EXPECT_EQ(textSource->GetString(read), kDsOK);
	EXPECT_TRUE(read.IsEmpty());

	// Rows of a two-dimensional array go; the row kind stays.
	StLanguageValue table;
	// The rows are to be fixed-text arrays of width 12; the table has none until two are inserted.
	ASSERT_EQ(NewTwoDimArrayValue(*table, lkFixedTextArray, 12), kLvOK);
	ASSERT_EQ(InsertLanguageArrayElements(*table, 1, 2), kLvOK);
	ASSERT_EQ(GetLanguageArraySize(*table), 2);
	EXPECT_EQ(SourceOver(table)->Clear(), kDsOK);
	ASSERT_EQ(table->fKind, lkTwoDimArray);
	EXPECT_EQ(GetLanguageArraySize(*table), 0);
	LanguageValue row;
	// Element 0 remains when all rows are gone and carries the row kind. It is copied byte for
	// byte, so row must not be cleared: anything it refers to still belongs to the table.
	std::memcpy(&row, GetArrayElementAddress(*table, 0), kArrayRowSize);
	int32_t width = 0;
	EXPECT_EQ(GetValueKindAndMaxLength(row, &width), lkFixedTextArray);
	// The width is one less than the stride of an element. It may be more than the 12 asked for,
	// so the test requires only that it is not smaller.
	EXPECT_EQ(width, GetFixedTextStride(row) - 1);
	EXPECT_GE(width, 12);

	// Without rows nothing is written: the handle stays the same.
	MemHandle before = GetArrayHandle(*table);
	EXPECT_EQ(SourceOver(table)->Clear(), kDsOK);
	// The size would be 0 either way; the unchanged handle is what shows that no new array was
	// written.
	EXPECT_EQ(GetArrayHandle(*table), before);
}

TEST(DataSourcePointers, VariableElementAndPointerKindsDesignateTheirValue)
{
	const uBYTE name[] = { 4, 'v', 'A', 'r', 'r' };
	// No context is given, and none is needed: the pointer is made from the scope and the name
	// alone, without reading the variable.
	VRefPtr<VDataSource> whole(new VDataSource_variable(nullptr, kPointerProcess, name, VDataSource::kConvert), false);
	VRefPtr<VQzPointer> pointer(whole->MakePointer(), false);
	ASSERT_TRUE(pointer);
	EXPECT_TRUE(pointer->IsVariable());
	EXPECT_EQ(pointer->GetScope(), kPointerProcess);
	EXPECT_EQ(pointer->GetName(), VString("vArr"));
	// -1 stands for no index, so the pointer designates the whole variable.
	EXPECT_EQ(pointer->GetIndex1(), -1);

	VRefPtr<VDataSource> element(MakeElementSource(whole.Get(), 3, false, VDataSource::kConvert), false);
	VRefPtr<VQzPointer> elementPointer(element->MakePointer(), false);
	ASSERT_TRUE(elementPointer);
	// The element source combines its own position 3 with the name its container gives.
	EXPECT_EQ(elementPointer->GetIndex1(), 3);
	EXPECT_EQ(elementPointer->GetName(), VString("vArr"));
	// Neither a collection element nor the current-number mode names an element.
	VRefPtr<VDataSource> inCollection(MakeElementSource(whole.Get(), 3, true, VDataSource::kConvert), false);
	EXPECT_FALSE(inCollection->MakePointer());
	VRefPtr<VDataSource> number(MakeElementModeSource(whole.Get(), VDataSource_element::kModeCurrentNumber, VDataSource::kConvert), false);
	EXPECT_FALSE(number->MakePointer());

	// A source over a pointer value gives that pointer; a plain value source gives none.
	StLanguageValue holderCell;
	holderCell->fKind = lkPointer;
	holderCell->fMode = 0;
	// Stores the pointer without adding a reference, so the Retain that follows gives the cell one
	// of its own. Without it, the cell and the VRefPtr would both release the same reference.
	SetCellReference(*holderCell, pointer.Get());
	pointer->Retain();
	VRefPtr<VDataSource> holder = SourceOver(holderCell);
	VRefPtr<VDataSource> dereferenced(new VDataSource_pointer(holder.Get(), nullptr, VDataSource::kConvert), false);
	VRefPtr<VQzPointer> same(dereferenced->MakePointer(), false);
	// The pointer kind returns the object held in the cell, not a new pointer to the same
	// variable.
	EXPECT_EQ(same.Get(), pointer.Get());
	EXPECT_FALSE(VRefPtr<VQzPointer>(holder->MakePointer(), false));
}

TEST(DataSourceTypedWrites, BlobHandlesResizesPicturesAndTwoDimensions)
{
	StLanguageValue cell;
	// With an undefined cell and no convert bit, each write below decides the kind, which lets one
	// source go from BLOB to long to picture.
	cell->fKind = lkUndefined;
	VRefPtr<VDataSource> source = SourceOver(cell, 0);
	const char bytes[] = { 'a', 'b', 'c' };
	ASSERT_EQ(source->SetBlobBytes(bytes, 3), kDsOK);
	MemHandle copy = nullptr;
	ASSERT_EQ(source->GetBlobHandle(copy), kDsOK);
	ASSERT_TRUE(copy);
	// The handle read is separate from the cell's, so the test must dispose of it, and doing so
	// leaves the BLOB intact.
	EXPECT_NE(copy, GetCellHandle(cell.Get(), kBlobHandleOffset)) << "the caller's own copy";
	EXPECT_EQ(std::string(*copy, 3), "abc");
	DisposeMemHandle(copy);

	// Grown with a fill byte, then cut.
	ASSERT_EQ(source->ResizeBlob(5, true, 'z'), kDsOK);
	ASSERT_EQ(source->GetBlobHandle(copy), kDsOK);
	ASSERT_TRUE(copy);
	EXPECT_EQ(std::string(*copy, size_t(GetMemHandleSize(copy))), "abczz");
	DisposeMemHandle(copy);
	ASSERT_EQ(source->ResizeBlob(1, false, 0), kDsOK);
	int32_t size = 0;
	ASSERT_EQ(source->GetBlobSize(size), kDsOK);
	EXPECT_EQ(size, 1);

	// An empty BLOB gives no handle; other kinds are refused.
	ASSERT_EQ(source->SetBlobBytes(nullptr, 0), kDsOK);
	// Any non-null address will do, as it is never dereferenced; it shows that an empty BLOB sets
	// the output to null while still answering kDsOK.
	copy = reinterpret_cast<MemHandle>(&size);
	EXPECT_EQ(source->GetBlobHandle(copy), kDsOK);
	EXPECT_EQ(copy, nullptr);
	// Turns the cell into a long, so the BLOB calls that follow are refused for the kind and not
	// for being empty.
	ASSERT_EQ(source->SetLong(4), kDsOK);
	EXPECT_EQ(source->GetBlobHandle(copy), kDsWrongKind);
	EXPECT_EQ(copy, nullptr);
	EXPECT_EQ(source->ResizeBlob(4, false, 0), kDsWrongKind);
	EXPECT_FALSE(source->IsTwoDimensionalArray());

	ASSERT_EQ(source->ClearPicture(), kDsOK);
	ASSERT_EQ(cell->fKind, lkPicture);
	// Borrowed from the cell, which still holds the picture, so it is not released here.
	auto* picture = static_cast<VPicture*>(GetCellPointer(cell.Get()));
	ASSERT_TRUE(picture);
	EXPECT_TRUE(picture->IsEmpty());

	StLanguageValue table;
	ASSERT_EQ(InitLanguageValue(lkTwoDimArray, 0, table.Get()), kLvOK);
	EXPECT_TRUE(SourceOver(table)->IsTwoDimensionalArray());
}

TEST(DataSourcePointers, VariableDescriptorsRoundTrip)
{
	const uBYTE name[] = { 4, 'v', 'A', 'r', 'r' };
	// The two trailing arguments are the indexes, 3 in the first dimension and 2 in the second;
	// the descriptor must keep them apart.
	VDataSource_variable element(nullptr, kPointerProcess, name, VDataSource::kConvert, 3, 2);
	VariableDescriptor stored;
	element.GetDescriptor(stored);
	EXPECT_EQ(stored.fIndex1, 3);
	EXPECT_EQ(stored.fIndex2, 2);
	EXPECT_EQ(stored.fScope, kPointerProcess);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.fName + 1), stored.fName[0]), "vArr");
	// The context and the option flags are passed again beside the descriptor, which supplies the
	// name, scope and indexes.
	VRefPtr<VDataSource_variable> again(new VDataSource_variable(nullptr, stored, VDataSource::kConvert), false);
	EXPECT_TRUE(again->IsElement());
	VRefPtr<VQzPointer> pointer(again->MakePointer(), false);
	ASSERT_TRUE(pointer);
	EXPECT_EQ(pointer->GetName(), VString("vArr"));
	EXPECT_EQ(pointer->GetScope(), kPointerProcess);
	EXPECT_EQ(pointer->GetIndex1(), 3);

	// The current-element mode is stored as a whole-variable designation.
	VDataSource_variable current(nullptr, kPointerProcess, name, VDataSource::kConvert, -2);
	current.GetDescriptor(stored);
	// stored still held 3 from the element above, so -1 shows that it was overwritten. The mode
	// does not survive the round trip: the source made from it below is no longer an element.
	EXPECT_EQ(stored.fIndex1, -1);
	EXPECT_FALSE(VRefPtr<VDataSource_variable>(new VDataSource_variable(nullptr, stored, 0), false)->IsElement());
}
