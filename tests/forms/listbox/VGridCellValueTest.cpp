// List box cell values: their JSON form's types, ranges, messages and entry filters, their
// conversions to language values and display texts, and their comparisons.

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "values/LanguageValue.h"

#include "platform/base/VCompareOptions.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

// A non-void function can't use ASSERT, so a text that fails to parse is reported with its JSON
// and the helper still goes on to build a cell. The cell outlives the local parsed value, so it
// can't depend on that variable still being there.
std::unique_ptr<VGridCellValue> CellOfJSON(const char* inJSON)
{
	VJSONValue parsed;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, parsed), VE_OK) << inJSON;
	EXPECT_TRUE(parsed.IsObject()) << inJSON;
	return std::make_unique<VGridCellValue>(parsed.GetObject());
}

// One JSON cell and what it must answer. The range flag and the message are separate expectations:
// a cell inside its range still has a message when it has a bound.
struct RangeCase {
	const char* fJSON;
	GridValueType fType;
	ValueKind fKind;
	bool fInRange;
	// Compared as a whole string, so "" means that the filter is emptied, not left alone.
	const char* fFilter;
	const char* fMessage; // null: no range message
};

TEST(GridCellValueTest, JSONCellsTypesRangesAndFilters)
{
	// The rows pair up around the minimum. A minimum of 0 or more drops the minus sign from the
	// filter; a negative or absent one keeps it, as with the cell that has only a max of 30. Real
	// cells add the decimal point. The date row expects true for 2030-01-01 with a max of
	// 2021-01-01, so date bounds show in the message but don't affect this result.
	const RangeCase cases[] = {
		{ R"({"valueType":"integer","value":12,"min":0,"max":10})", kGridLongInteger, VK_LONG, false, "&\"0-9\"", "The value must be between 0 and 10." },
		{ R"({"valueType":"integer","value":3,"min":-5})", kGridLongInteger, VK_LONG, true, "&\"0-9;-\"", "The value must be -5 or more." },
		{ R"({"valueType":"integer","value":-3,"min":-5})", kGridLongInteger, VK_LONG, true, "&\"0-9;-\"", "The value must be -5 or more." },
		{ R"({"valueType":"integer","value":-6,"min":-5})", kGridLongInteger, VK_LONG, false, "&\"0-9;-\"", "The value must be -5 or more." },
		// An integer cell's minimum is read as an integer: -0.5 is 0.
		{ R"({"valueType":"integer","value":0,"min":-0.5})", kGridLongInteger, VK_LONG, true, "&\"0-9\"", "The value must be 0 or more." },
		{ R"({"valueType":"integer","value":40,"max":30})", kGridLongInteger, VK_LONG, false, "&\"0-9;-\"", "The value must be 30 or less." },
		{ R"({"valueType":"real","value":12,"min":1.5,"max":10})", kGridReal, VK_REAL, false, "&\"0-9;.\"", "The value must be between 1.5 and 10." },
		{ R"({"valueType":"real","value":1.25,"min":1.5})", kGridReal, VK_REAL, false, "&\"0-9;.\"", "The value must be 1.5 or more." },
		{ R"({"valueType":"real","value":-2})", kGridReal, VK_REAL, true, "&\"0-9;.;-\"", nullptr },
		{ R"({"valueType":"date","value":"2030-01-01","min":"2020-01-01","max":"2021-01-01"})", kGridDate, VK_TIME, true, "", "The value must be between 2020-01-01 and 2021-01-01." },
		{ R"({"valueType":"color","value":255})", kGridColor, VK_EMPTY, true, "", nullptr },
		{ R"({"valueType":"event","label":"Go"})", kGridEvent, VK_EMPTY, true, "", nullptr },
		{ R"({"valueType":"linedash"})", kGridLineDash, VK_EMPTY, true, "", nullptr },
		{ R"({"value":1})", kGridNoType, VK_EMPTY, true, "", nullptr },
	};
	for (const RangeCase& c : cases) {
		SCOPED_TRACE(c.fJSON);
		auto cell = CellOfJSON(c.fJSON);
		EXPECT_EQ(cell->GetValueType(), c.fType);
		EXPECT_EQ(cell->GetKind(), c.fKind);
		EXPECT_EQ(cell->IsInRange(), c.fInRange);
		// The starting text proves that GetEntryFilter writes its result even when that is an
		// empty string.
		VString filter("unset");
		cell->GetEntryFilter(filter);
		EXPECT_EQ(filter.ToUTF8(), c.fFilter);
		// Here the starting text must survive when there is no message: GetRangeMessage returns
		// false and leaves its argument untouched.
		VString message("unset");
		EXPECT_EQ(cell->GetRangeMessage(message), c.fMessage != nullptr);
		EXPECT_EQ(message.ToUTF8(), c.fMessage ? c.fMessage : "unset");
	}
}

TEST(GridCellValueTest, EventCellsShowTheirLabelOthersHaveNone)
{
	VString label;
	EXPECT_TRUE(CellOfJSON(R"({"valueType":"event","label":"Go"})")->GetLabel(label));
	EXPECT_EQ(label.ToUTF8(), "Go");
	// The type decides, not the presence of the attribute: this text cell has a "label" in its
	// JSON and still reports none.
	EXPECT_FALSE(CellOfJSON(R"({"valueType":"text","label":"Go"})")->GetLabel(label));
}

TEST(GridCellValueTest, ToolkitValuesAndEmptyCells)
{
	VGridCellValue empty;
	EXPECT_TRUE(empty.IsNull());
	EXPECT_EQ(empty.GetValueType(), kGridNoType);
	LanguageValue cell{};
	// A cell with no value fails with a different code from a cell whose type has no language
	// kind, such as a color, which gives kLvWrongKind.
	EXPECT_EQ(empty.ToLanguageValue(cell), kLvConversionFailed);
	// Callers of MakeVValue must be ready for a null pointer.
	EXPECT_EQ(empty.MakeVValue(), nullptr);

	// Without bounds a number counts as in range and has no message.
	VGridCellValue number(VLong(7));
	EXPECT_EQ(number.GetValueType(), kGridLongInteger);
	EXPECT_TRUE(number.IsNumeric());
	EXPECT_TRUE(number.IsInRange());
	VString message("unset");
	EXPECT_FALSE(number.GetRangeMessage(message));
	EXPECT_EQ(message.ToUTF8(), "unset");
	EXPECT_EQ(number.ToLanguageValue(cell), kLvOK);
	EXPECT_EQ(cell.fKind, lkLongInteger);
	EXPECT_EQ(CellGet<int32_t>(&cell, kValueOffset), 7);

	// A JSON form made of a toolkit value carries its type and value.
	VGridCellValue asObject(number, VGridCellValue::kCopyAsObject);
	// The steps below write through the JSON object, so the test stops here if the copy has none.
	ASSERT_TRUE(asObject.HasObject());
	EXPECT_EQ(asObject.GetValueType(), kGridLongInteger);
	EXPECT_EQ(asObject.GetLong(), 7);
	// A clone of a JSON form shares its object: a write through one shows in the other.
	std::unique_ptr<VGridCellValue> clone(asObject.Clone());
	clone->SetLong(9);
	EXPECT_EQ(asObject.GetLong(), 9);
	// A copy of it does not.
	VGridCellValue copy(asObject, VGridCellValue::kCopyKeepForm);
	// The copy has its own object, so writing 11 to it leaves the 9 that the clone wrote into
	// asObject.
	copy.SetLong(11);
	EXPECT_EQ(asObject.GetLong(), 9);
	EXPECT_EQ(copy.GetLong(), 11);
}

struct LanguageCase {
	const char* fJSON;
	int32_t fResult;
	uBYTE fKind;
};

TEST(GridCellValueTest, JSONCellsToLanguageValues)
{
	// The color row checks the failure path: the result is kLvWrongKind and the kind stays
	// lkUndefined.
	const LanguageCase cases[] = {
		{ R"({"valueType":"boolean","value":true})", kLvOK, lkBoolean },
		{ R"({"valueType":"integer","value":12.9})", kLvOK, lkLongInteger },
		{ R"({"valueType":"real","value":2.5})", kLvOK, lkReal },
		{ R"({"valueType":"date","value":"2024-02-29T00:00:00Z"})", kLvOK, lkDate },
		{ R"({"valueType":"time","value":90000})", kLvOK, lkTime },
		{ R"({"valueType":"text","value":"abc"})", kLvOK, lkUnicodeText },
		{ R"({"valueType":"color","value":3})", kLvWrongKind, lkUndefined },
	};
	for (const LanguageCase& c : cases) {
		SCOPED_TRACE(c.fJSON);
		// A fresh value for each row keeps the kind written by the row before from hiding a
		// conversion that writes nothing.
		StLanguageValue cell;
		EXPECT_EQ(CellOfJSON(c.fJSON)->ToLanguageValue(cell.Get()), c.fResult);
		EXPECT_EQ(cell.Get().fKind, c.fKind);
	}
	// The fraction is cut toward zero: -12.9 gives -12, where rounding down or to the nearest
	// would give -13.
	StLanguageValue integer;
	ASSERT_EQ(CellOfJSON(R"({"valueType":"integer","value":-12.9})")->ToLanguageValue(integer.Get()), kLvOK);
	EXPECT_EQ(CellGet<int32_t>(&integer.Get(), kValueOffset), -12);
	// A leap day, with day, month and year read back as separate 16-bit fields at their own
	// offsets.
	StLanguageValue date;
	ASSERT_EQ(CellOfJSON(R"({"valueType":"date","value":"2024-02-29T00:00:00Z"})")->ToLanguageValue(date.Get()), kLvOK);
	EXPECT_EQ(CellGet<int16_t>(&date.Get(), kDateDayOffset), 29);
	EXPECT_EQ(CellGet<int16_t>(&date.Get(), kDateMonthOffset), 2);
	EXPECT_EQ(CellGet<int16_t>(&date.Get(), kDateYearOffset), 2024);
	// The JSON number is in milliseconds and the language value in seconds: 90000 becomes 90.
	StLanguageValue time;
	ASSERT_EQ(CellOfJSON(R"({"valueType":"time","value":90000})")->ToLanguageValue(time.Get()), kLvOK);
	EXPECT_EQ(CellGet<int32_t>(&time.Get(), kValueOffset), 90);
}

struct DisplayCase {
	const char* fJSON;
	const char* fText;
};

TEST(GridCellValueTest, DisplayTextsThroughTheFormat)
{
	// The numeric format applies to integer cells as well as real ones, so 7 shows as "7.00",
	// while a color shows its plain number. The time row is 3723000 ms, or 3723 s: 1 hour, 2
	// minutes and 3 seconds.
	VGridFormat format;
	format.SetNumericFormat(VString("###,##0.00"));
	// A new format already shows booleans as texts, so setting the two texts is enough.
	format.SetTrueText(VString("Yes"));
	format.SetFalseText(VString("No"));
	const DisplayCase cases[] = {
		{ R"({"valueType":"real","value":1234.5})", "1,234.50" },
		{ R"({"valueType":"integer","value":7})", "7.00" },
		{ R"({"valueType":"boolean","value":false})", "No" },
		{ R"({"valueType":"text","value":"abc"})", "abc" },
		{ R"({"valueType":"color","value":255})", "255" },
		{ R"({"valueType":"time","value":3723000})", "01:02:03" },
		// An empty date leaves the text as it was, and so does a type without a text.
		{ R"({"valueType":"date","value":"0000-00-00"})", "before" },
		{ R"({"valueType":"event","label":"Go"})", "before" },
	};
	for (const DisplayCase& c : cases) {
		SCOPED_TRACE(c.fJSON);
		// Starting from a non-empty text shows both outcomes: a formatted value replaces it rather
		// than being appended, and a cell with nothing to show leaves it.
		VString text("before");
		CellOfJSON(c.fJSON)->FormatForDisplay(text, format);
		EXPECT_EQ(text.ToUTF8(), c.fText);
	}
}

TEST(GridCellValueTest, ComparisonsByKind)
{
	VCompareOptions options;
	auto two = CellOfJSON(R"({"valueType":"integer","value":2})");
	auto three = CellOfJSON(R"({"valueType":"integer","value":3})");
	auto text = CellOfJSON(R"({"valueType":"text","value":"2"})");
	auto colour = CellOfJSON(R"({"valueType":"color","value":2})");
	EXPECT_EQ(two->CompareTo(*three, options), -1);
	EXPECT_EQ(three->CompareTo(*two, options), 1);
	EXPECT_EQ(two->CompareTo(*two, options), 0);
	// The number 2 and the text "2" are not converted to each other; differing kinds give the
	// unordered result.
	EXPECT_EQ(two->CompareToSameKind(*text, options), kGridCellsUnordered);
	// A color has no comparable kind, so it is unordered even against itself. Code that sorts or
	// looks for equal cells can't count on 0 here.
	EXPECT_EQ(colour->CompareTo(*colour, options), kGridCellsUnordered);
	// A toolkit value against a JSON form compares by this cell's kind.
	VGridCellValue plain(VLong(5));
	EXPECT_EQ(plain.CompareTo(*three, options), 1);
	EXPECT_EQ(VGridCellValue(VString("a")).CompareTo(VGridCellValue(VString("b")), options), -1);
}

TEST(GridCellValueTest, WritingIntoTheJSONForm)
{
	auto cell = CellOfJSON(R"({"valueType":"text","value":"x"})");
	// Writing a toolkit value changes the JSON type along with the value: the text cell becomes a
	// real one.
	cell->SetFromVValue(VReal(2.5));
	EXPECT_EQ(cell->GetValueType(), kGridReal);
	EXPECT_DOUBLE_EQ(cell->GetReal(), 2.5);
	// A null real empties the value but keeps the type, which is still kGridReal further down.
	VReal nullReal;
	nullReal.SetNull();
	cell->SetFromVValue(nullReal);
	EXPECT_TRUE(cell->IsNull());
	cell->SetUnitReference(3);
	EXPECT_EQ(cell->GetUnitReference(), 3);
	// A kind without a JSON type leaves the object as it was.
	cell->SetFromVValue(VWord(4));
	EXPECT_EQ(cell->GetValueType(), kGridReal);
	// The caller owns the new value. Its kind follows the cell's type, so a real value is made
	// even though the last real written was null.
	std::unique_ptr<VValueSingle> made(cell->MakeVValue());
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->GetValueKind(), VK_REAL);
}

// The mappings are not one to one, so a round trip can lose the starting kind: array kinds map to
// the type of their elements, float widens to real and a UUID becomes text. Kinds without a
// counterpart give kGridNoType or lkUndefined.
TEST(GridCellValueTest, TypeMappings)
{
	EXPECT_EQ(GridValueTypeOfLanguageKind(lkUnicodeTextArray), kGridText);
	EXPECT_EQ(GridValueTypeOfLanguageKind(lkObjectArray), kGridObject);
	EXPECT_EQ(GridValueTypeOfLanguageKind(lkPointer), kGridNoType);
	EXPECT_EQ(LanguageKindOfGridValueType(kGridDate), lkDate);
	EXPECT_EQ(LanguageKindOfGridValueType(kGridColor), lkUndefined);
	EXPECT_EQ(LanguageKindOfToolkitKind(VK_FLOAT), lkReal);
	EXPECT_EQ(LanguageKindOfToolkitKind(VK_UUID), lkUnicodeText);
	EXPECT_EQ(GridValueTypeOfToolkitKind(VK_DURATION), kGridTime);
}

} // namespace
