// A footer's calculation is kept only when its column's kind and its variable's kind take it;
// a refusal tells which of the two did not, and keeps the calculation there was.

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"

#include "platform/base/VRefCountable.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ulmo;

namespace {

// A value of the kind held in a cell: an empty array for an array kind, else a zero value.
class KindCell {
public:
	explicit KindCell(uBYTE inKind)
	{
		std::memset(&fCell.Get(), 0, sizeof(LanguageValue));
		if (IsArrayKind(inKind)) {
			VDataSource_array array(inKind, 0);
			(void)array.TakeValue(fCell.Get());
		} else {
			fCell->fKind = inKind;
		}
		fSource.Adopt(new VDataSource_cell(fCell.Get()));
	}
	VDataSource* Source() const { return fSource.Get(); }

private:
	StLanguageValue fCell;
	VRefPtr<VDataSource> fSource;
};

constexpr int32_t kSum = 1, kAverage = 2, kMaximum = 3, kMinimum = 4, kCount = 8;

} // namespace

TEST(GridFooterContentTest, TheColumnsAndTheVariablesKindsDecide)
{
	struct Case {
		const char* fCase;
		uBYTE fColumn;
		uBYTE fVariable;
		int32_t fCalculation;
		int32_t fResult;
	} kCases[] = {
		{ "a sum of longs into a real", lkLongArray, lkReal, kSum, 0 },
		{ "an average of reals into a time", lkRealArray, lkTime, kAverage, 0 },
		{ "a sum of longs into a text", lkLongArray, lkPascalText, kSum, 2 },
		{ "the latest date into a date", lkDateArray, lkDate, kMaximum, 0 },
		{ "the earliest date into a text", lkDateArray, lkPascalText, kMinimum, 1 },
		{ "dates counted", lkDateArray, lkLongInteger, kCount, 0 },
		{ "dates summed", lkDateArray, lkReal, kSum, 2 },
		{ "booleans summed into a long", lkBooleanArray, lkLongInteger, kSum, 0 },
		{ "booleans summed into a text", lkBooleanArray, lkPascalText, kSum, 1 },
		{ "the maximum boolean into a boolean", lkBooleanArray, lkBoolean, kMaximum, 0 },
		{ "booleans averaged", lkBooleanArray, lkReal, kAverage, 2 },
		{ "texts counted", lkUnicodeTextArray, lkLongInteger, kCount, 0 },
		{ "texts counted into a text", lkUnicodeTextArray, lkPascalText, kCount, 1 },
		{ "texts summed", lkUnicodeTextArray, lkReal, kSum, 2 },
		{ "a picture", lkLegacyPicture, lkReal, kCount, 1 },
		{ "no calculation takes anything", lkUnicodeTextArray, lkPascalText, 0, 0 },
	};
	for (const Case& c : kCases) {
		VGridView view(nullptr, nullptr, 0);
		view.InsertCols(1, 1);
		VGridColumn* column = view.GetGridColumn(1);
		KindCell values(c.fColumn), variable(c.fVariable);
		VRefPtr<VGridDataArray> data(MakeArrayDataFromSource(values.Source()), false);
		column->SetData(data.Get());
		VGridFooter* footer = column->GetFooter();
		footer->GetVariable()->SetSource(variable.Source());
		ASSERT_EQ(footer->SetFooterContent(kCount == c.fCalculation ? kSum : kCount, false), 0) << c.fCase;
		const int32_t before = footer->GetContentKind();
		EXPECT_EQ(footer->SetFooterContent(c.fCalculation, true), c.fResult) << c.fCase;
		// Kept when taken; a refusal leaves the calculation there was.
		EXPECT_EQ(footer->GetContentKind(), c.fResult == 0 ? c.fCalculation : before) << c.fCase;
	}
}

TEST(GridFooterContentTest, WithoutTheCheckAnyCalculationIsKept)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 1);
	VGridFooter* footer = view.GetGridColumn(1)->GetFooter();
	// No column data and no variable: the undefined column kind takes no calculation.
	EXPECT_EQ(footer->SetFooterContent(kSum, true), 1);
	EXPECT_EQ(footer->GetContentKind(), 0);
	EXPECT_EQ(footer->SetFooterContent(kSum, false), 0);
	EXPECT_EQ(footer->GetContentKind(), kSum);
}
