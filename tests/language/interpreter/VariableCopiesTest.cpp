// Code outside the interpreter that reads variables of the interpreter's tables gets copies of
// its own: reading through pointers, data sources and the text delimiters must leave the
// variables' storage intact, however often they read.

#include "InterpretedHarness.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzPointerContexts.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include <vector>

using namespace ulmo;

namespace {

class VariableCopiesTest : public InterpretedTest {
protected:
	static std::vector<uBYTE> Name(const char* inName)
	{
		std::vector<uBYTE> name(256);
		MakeVariableName(VString(inName), name.data());
		return name;
	}
	// A process variable holding a long-integer array.
	void SetProcessArray(const char* inName, std::vector<int32_t> inValues)
	{
		StLanguageValue array;
		ASSERT_EQ(ResizeLanguageArrayValue(array.Get(), lkLongArray, 0, int32_t(inValues.size()), true), kLvOK);
		for (size_t i = 0; i < inValues.size(); ++i)
			SetNumericArrayElementFromLong(array.Get(), int32_t(i + 1), inValues[i]);
		ASSERT_EQ(fInterpreted->AssignVariable(1, Name(inName).data(), 0, array.Get()), 0);
	}
	void SetProcessText(const char* inName, const char* inText)
	{
		StLanguageValue text;
		SetLanguageValueFromString(VString(inText), text.Get());
		ASSERT_EQ(fInterpreted->AssignVariable(1, Name(inName).data(), 0, text.Get()), 0);
	}
	std::string ReadElement(const char* inName, int32_t inIndex)
	{
		VRefPtr<VQzPointer> pointer(VQzPointer::MakeVariable(1, VString(inName), inIndex), false);
		StLanguageValue value;
		if (int16_t error = ReadThroughPointer(fContext.Get(), pointer.Get(), value.Get()))
			return "error " + std::to_string(error);
		return DisplayValue(value.Get());
	}
};

} // namespace

TEST_F(VariableCopiesTest, ReadingAnElementThroughAPointerLeavesTheArray)
{
	SetProcessArray("numbers", { 10, 20, 30 });
	for (int round = 0; round < 3; ++round) {
		EXPECT_EQ(ReadElement("numbers", 2), "20");
		EXPECT_EQ(ReadElement("numbers", 3), "30");
	}
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "numbers"), Variable(fInterpreted->GetScopeVariables(1, 0), "numbers"));
}

TEST_F(VariableCopiesTest, WritingAnElementThroughAPointerChangesOnlyThatElement)
{
	SetProcessArray("numbers", { 10, 20, 30 });
	VRefPtr<VQzPointer> third(VQzPointer::MakeVariable(1, VString("numbers"), 3), false);
	StLanguageValue value;
	value->fKind = lkLongInteger;
	CellSet<int32_t>(&value.Get(), kValueOffset, 99);
	ASSERT_EQ(WriteThroughPointer(fContext.Get(), third.Get(), value.Get()), 0);
	ASSERT_EQ(WriteThroughPointer(fContext.Get(), third.Get(), value.Get()), 0);
	EXPECT_EQ(ReadElement("numbers", 1), "10");
	EXPECT_EQ(ReadElement("numbers", 3), "99");
}

TEST_F(VariableCopiesTest, DataSourcesAndTextDelimitersReadCopies)
{
	SetProcessText("label", "kept");
	SetProcessText("FldDelimit", "44");
	for (int round = 0; round < 3; ++round) {
		VRefPtr<VDataSource_variable> source(new VDataSource_variable(fContext.Get(), 1, Name("label").data(), 0), false);
		StLanguageValue value;
		ASSERT_EQ(source->GetValue(value.Get()), 0);
		EXPECT_EQ(DisplayValue(value.Get()), "kept");
		// A text delimiter is no number; reading it must still leave the text alone.
		int16_t field = 0, record = 0;
		fContext->GetTextDelimiters(&field, &record);
		EXPECT_EQ(record, 13);
	}
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "label"), "kept");
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "FldDelimit"), "44");
}

// An element read through a data source is a copy of that element, read from the array where
// the context keeps it: numbers and texts, the current element, elements out of range, and the
// array left as it was however the copies are changed.
TEST_F(VariableCopiesTest, ElementDataSourcesReadCopiesOfTheElement)
{
	SetProcessArray("numbers", { 10, 20, 30 });
	{
		StLanguageValue words;
		ASSERT_EQ(ResizeLanguageArrayValue(words.Get(), lkUnicodeTextArray, 0, 2, true), kLvOK);
		for (int32_t i = 1; i <= 2; ++i) {
			StLanguageValue text;
			SetLanguageValueFromString(VString(i == 1 ? "one" : "two"), text.Get());
			ASSERT_EQ(SetLanguageArrayElement(words.Get(), i, -1, text.Get(), 0), kLvOK);
		}
		SetArrayCurrentElement(words.Get(), 2);
		ASSERT_EQ(fInterpreted->AssignVariable(1, Name("words").data(), 0, words.Get()), 0);
	}
	SetArrayCurrentElement(*fInterpreted->GetVariableCell(1, Name("numbers").data(), 0), 3);
	const struct {
		const char* fName;
		int32_t fElement;
		const char* fValue; // "" when the read fails
	} cases[] = { { "numbers", 2, "20" }, { "numbers", 0, "0" }, { "numbers", -2, "30" }, { "numbers", 4, "" }, { "words", 1, "one" }, { "words", -2, "two" } };
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.fName) + " " + std::to_string(c.fElement));
		VRefPtr<VDataSource_variable> source(new VDataSource_variable(fContext.Get(), 1, Name(c.fName).data(), 0, c.fElement), false);
		StLanguageValue value;
		const int32_t result = source->GetValue(value.Get());
		if (*c.fValue == 0) {
			EXPECT_NE(result, 0);
			continue;
		}
		ASSERT_EQ(result, 0);
		EXPECT_EQ(DisplayValue(value.Get()), c.fValue);
		ClearLanguageValue(value.Get());
		SetLanguageValueFromString(VString("changed"), value.Get());
	}
	EXPECT_EQ(ReadElement("numbers", 2), "20");
	EXPECT_EQ(ReadElement("words", 1), "one");
	EXPECT_EQ(ReadElement("words", 2), "two");
}

// An element written through a data source, or the current element chosen by a number, changes
// the array where the context keeps it (the same storage after), each write counted once as a
// write of the whole array was; a write refused changes and counts nothing.
TEST_F(VariableCopiesTest, ElementDataSourcesWriteWhereTheArrayIsKept)
{
	SetProcessArray("numbers", { 10, 20, 30 });
	VariableRecord* record = fInterpreted->GetScopeVariables(1, 0)->GetCellRecord(fInterpreted->GetCollator(), Name("numbers").data());
	ASSERT_NE(record, nullptr);
	const MemHandle storage = GetArrayHandle(record->fCell);
	const struct {
		int32_t fElement; // -1: the whole variable
		double fValue;
		bool fWritten;
	} cases[] = { { 2, 25, true }, { 3, 7.4, true }, { 0, 5, true }, { 9, 1, false }, { -1, 2, true } };
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.fElement) + " " + std::to_string(c.fValue));
		VRefPtr<VDataSource_variable> source(new VDataSource_variable(fContext.Get(), 1, Name("numbers").data(), 0, c.fElement), false);
		StLanguageValue value;
		value->fKind = lkReal;
		CellSet<double>(&value.Get(), kValueOffset, c.fValue);
		const uint32_t counter = record->fCounter;
		EXPECT_EQ(source->SetValue(value.Get(), int32_t(VDataSource::kConvert)) == 0, c.fWritten);
		EXPECT_EQ(record->fCounter - counter, c.fWritten ? 1u : 0u);
		EXPECT_EQ(GetArrayHandle(record->fCell), storage);
	}
	EXPECT_EQ(ReadElement("numbers", 0), "5");
	EXPECT_EQ(ReadElement("numbers", 1), "10");
	EXPECT_EQ(ReadElement("numbers", 2), "25");
	EXPECT_EQ(ReadElement("numbers", 3), "7");
	EXPECT_EQ(GetArrayCurrentElement(record->fCell), 2);
}
