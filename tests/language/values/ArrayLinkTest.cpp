/*
 * Checks a link that edits an array through a data source: the edits collect in the link and reach
 * the source when the link is destroyed. The plain tests build the source over a cell, put the
 * link in an inner block and check the cell or its write count after that block. The fixture tests
 * take the source from a command call's parameter, where refused kinds leave error numbers on the
 * call.
 */
#include "ValueFixtures.h"

#include "language/values/VDataSource_array_link.h"
#include "language/registry/CallBlockHarness.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageArray.h"
#include "platform/base/VNumbers.h"

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The source works on fCell in place, so link changes show up there. Don't copy a Variable: the
// copy would share the first one's source.
struct Variable {
	LanguageValue fCell;
	VRefPtr<VDataSource_cell> fSource;
	explicit Variable(uBYTE inKind)
	{
		MakeSampleValue(inKind, 1, fCell);
		fSource = VRefPtr<VDataSource_cell>(new VDataSource_cell(fCell), false);
	}
	~Variable() { ClearLanguageValue(fCell); }
};

TEST(ArrayLink, ReadingWritesNothingBack)
{
	Variable variable(lkLongArray);
	{
		VDataSource_array_link link(variable.fSource.Get());
		ASSERT_EQ(link.GetArraySize(), 3);
		int32_t value = 0;
		for (int32_t i = 1; i <= 3; ++i)
			EXPECT_EQ(link.GetElementLong(i, &value), kLvOK);
		EXPECT_EQ(link.GetElementLong(4, &value), kLvOutOfRange);
		EXPECT_EQ(link.Resize(3), kLvOK);
		EXPECT_FALSE(link.IsModified());
	}
	EXPECT_EQ(variable.fSource->GetWriteCount(), 0);
}

TEST(ArrayLink, ChangesAreWrittenBackOnce)
{
	Variable variable(lkLongArray);
	{
		VDataSource_array_link link(variable.fSource.Get());
		// Two edits cost one write: the cell keeps its 3 elements until the link ends, then has 4.
		EXPECT_EQ(link.SetElementLong(2, 77), kLvOK);
		EXPECT_EQ(link.AppendNumber(5), kLvOK);
		EXPECT_EQ(GetLanguageArraySize(variable.fCell), 3) << "the variable changes only when the link ends";
	}
	EXPECT_EQ(variable.fSource->GetWriteCount(), 1);
	ASSERT_EQ(GetLanguageArraySize(variable.fCell), 4);
	EXPECT_EQ(GetNumericArrayElementAsLong(variable.fCell, 2), 77);
	EXPECT_EQ(GetNumericArrayElementAsLong(variable.fCell, 4), 5);
}

TEST(ArrayLink, ErrorsChangeNothing)
{
	Variable variable(lkTextArray);
	{
		VDataSource_array_link link(variable.fSource.Get());
		EXPECT_EQ(link.SetElementString(9, VString("x")), kLvOutOfRange);
		EXPECT_EQ(link.InsertElements(1, -1), kLvBadSize);
		EXPECT_EQ(link.DeleteElements(0, 1), kLvOutOfRange);
		uBYTE flag = 0;
		EXPECT_EQ(link.GetElementBoolean(1, &flag), kLvWrongKind);
		EXPECT_EQ(link.SetElementLong(1, 3), kLvWrongKind);
		EXPECT_FALSE(link.IsModified());
	}
	EXPECT_EQ(variable.fSource->GetWriteCount(), 0);

	Variable number(lkLongInteger);
	{
		// A cell that holds no array reads as size 0. Resize is given no element kind to go by, so
		// EnsureArrayKind has to come first.
		VDataSource_array_link link(number.fSource.Get());
		EXPECT_EQ(link.GetArraySize(), 0);
		EXPECT_EQ(link.Resize(4), kLvWrongKind);
		ASSERT_EQ(link.EnsureArrayKind(lkTextArray), kLvOK);
		EXPECT_EQ(link.AppendString(VString("first")), kLvOK);
		VReal real(2.5);
		// The cell ends as the last kind asked for. 2.5 is exact in binary, so the comparison
		// after the block needs no tolerance.
		ASSERT_EQ(link.EnsureArrayKind(lkRealArray), kLvOK);
		ASSERT_EQ(link.Resize(2), kLvOK);
		EXPECT_EQ(link.SetElementVValue(1, real), kLvOK);
	}
	ASSERT_EQ(number.fCell.fKind, lkRealArray);
	EXPECT_EQ(GetNumericArrayElementAsReal(number.fCell, 1), 2.5);
}

TEST(ArrayLink, TextsAndCurrentElement)
{
	Variable variable(lkUnicodeTextArray);
	{
		VDataSource_array_link link(variable.fSource.Get());
		VString text;
		ASSERT_EQ(link.GetElementString(1, text), kLvOK);
		EXPECT_EQ(link.FindString(text, 1), 1);
		EXPECT_EQ(link.SetElementString(3, VString("changed")), kLvOK);
		link.SetCurrentElement(3);
	}
	VString text;
	GetTextArrayElement(variable.fCell, 3, text);
	EXPECT_EQ(text, VString("changed"));
	EXPECT_EQ(GetArrayCurrentElement(variable.fCell), 3);
}



// Links over a command's array parameters: the kind checks raise their errors on the call,
// and resizing makes the array of the kind asked for.
class ArrayLinkOnCall : public CallBlockTest {
protected:
	// The width passed is 0, so this can't make fixed-text arrays, which need one. EXPECT is used
	// because ASSERT only works in functions that return void.
	LanguageValue& Array(const std::string& inName, uBYTE inKind, int32_t inCount)
	{
		LanguageValue array;
		EXPECT_EQ(MakeLanguageArrayValue(array, inKind, 0, inCount), kLvOK);
		LanguageValue& reference = Var(inName, array);
		ClearLanguageValue(array);
		return reference;
	}
	std::unique_ptr<VDataSource_array_link> Link(LanguageValue& inReference)
	{
		CommandCallBlock& block = Call({ &inReference }, 1);
		VRefPtr<VDataSource> source(GetParamDataSource(block, 1, false), false);
		EXPECT_TRUE(source);
		return std::make_unique<VDataSource_array_link>(source.Get(), &block);
	}
};

TEST_F(ArrayLinkOnCall, CheckElementKindRaisesTheErrorOfTheKind)
{
	struct Row {
		uBYTE fArray;
		uBYTE fElement;
		std::vector<int32_t> fErrors;
	};
	// Both kinds pick the error: a Unicode text array answers 73 to a number and 72 to a pointer
	// array kind, while the refused long and date rows give 52.
	const Row rows[] = {
		{ lkUnicodeTextArray, lkUnicodeText, {} },
		{ lkTextArray, lkUnicodeText, {} },
		{ lkObjectArray, lkObject, {} },
		{ lkLongArray, lkLongInteger, {} },
		{ lkLongArray, lkUnicodeText, { 52 } },
		{ lkUnicodeTextArray, lkLongInteger, { 73 } },
		{ lkUnicodeTextArray, lkReal, { 73 } },
		{ lkUnicodeTextArray, lkPointerArray, { 72 } },
		{ lkUnicodeTextArray, lkPointerRecordArray, { 72 } },
		{ lkDateArray, lkObject, { 52 } },
	};
	for (const Row& row : rows) {
		auto link = Link(Array("a", row.fArray, 2));
		EXPECT_EQ(link->CheckElementKind(row.fElement), row.fErrors.empty()) << int(row.fArray) << " " << int(row.fElement);
		// TakeErrors must also empty the list: the first row expecting 73 follows one that raised
		// 52 and would otherwise see both. The casts to int keep a byte from printing as a
		// character.
		EXPECT_EQ(TakeErrors(), row.fErrors) << int(row.fArray) << " " << int(row.fElement);
	}
	// Not an array at all.
	auto link = Link(Var("t", Text("x")));
	EXPECT_FALSE(link->CheckElementKind(lkUnicodeText));
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 52 });
}

TEST_F(ArrayLinkOnCall, ResizeCheckedMakesTheArrayOfTheKind)
{
	struct Row {
		uBYTE fFrom;
		// An element kind or an array kind: from a long array, lkUnicodeText and
		// lkUnicodeTextArray both give a Unicode text array.
		uBYTE fKind;
		int32_t fSize;
		uBYTE fResult;
	};
	const Row rows[] = {
		{ lkLongArray, lkUnicodeText, 3, lkUnicodeTextArray },
		{ lkLongArray, lkUnicodeTextArray, 0, lkUnicodeTextArray },
		{ lkTextArray, lkUnicodeText, 2, lkTextArray }, // a text array stays one
		{ lkUnicodeTextArray, lkObjectArray, 2, lkObjectArray },
		{ lkUnicodeTextArray, lkLongInteger, 4, lkLongArray },
		{ lkDateArray, lkDateArray, 1, lkDateArray },
	};
	// Starting from 5 elements makes every row a real size change, even where the kind stays. The
	// inner block ends the link before the variable is read back.
	for (const Row& row : rows) {
		{
			auto link = Link(Array("r", row.fFrom, 5));
			EXPECT_TRUE(link->ResizeChecked(row.fSize, row.fKind)) << int(row.fFrom) << " " << int(row.fKind);
		}
		const LanguageValue& value = VarValue("r");
		EXPECT_EQ(value.fKind, row.fResult) << int(row.fFrom) << " " << int(row.fKind);
		EXPECT_EQ(GetLanguageArraySize(value), row.fSize) << int(row.fFrom) << " " << int(row.fKind);
		EXPECT_TRUE(TakeErrors().empty());
	}
}

} // namespace
