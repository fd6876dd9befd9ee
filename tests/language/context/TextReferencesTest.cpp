/*
 * Exercises the marks written between < and > inside a text, and the storing of a default value
 * text into a data source. The marks are first checked as plain text, then expanded with values
 * from a map, then resolved against variables set in a language context. Default values go through
 * a data source laid over a cell, which is read back afterwards. Tables of input and expected
 * result drive the tests.
 */
#include "ContextHarness.h"

#include "language/context/DefaultValueText.h"
#include "language/context/TextReferences.h"
#include "language/datasources/VDataSource.h"
#include "runtime/formats/DateTimeText.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueDisplay.h"

#include <ctime>

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace ulmo;

TEST(TextReferences, TheirMarksAreFoundCountedAndRemoved)
{
	struct Case {
		const char* fText;
		bool fContains;
		sLONG fCount;
		const char* fStripped;
	};
	// Here a mark runs from a '<' to the first '>' after it, whatever lies between. In "<a<b>c>"
	// that is "<a<b>", one mark, which leaves "c>". A '<' with no '>' after it, or a '>' with no
	// '<' before it, is ordinary text.
	const Case cases[] = {
		{ "no reference", false, 0, "no reference" },
		{ "a > b < c", false, 0, "a > b < c" },
		{ "Total: <vTotal;###>", true, 1, "Total: " },
		{ "<a><b> and <c", true, 2, " and <c" },
		{ "<a<b>c>", true, 1, "c>" },
		{ "<>", true, 1, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		VString text(c.fText);
		EXPECT_EQ(ContainsTextReference(text), c.fContains);
		EXPECT_EQ(CountTextReferences(text), c.fCount);
		StripTextReferences(text);
		EXPECT_EQ(text.ToUTF8(), c.fStripped);
	}
}

TEST(TextReferences, EachIsReplacedInRoundsUntilTheLimit)
{
	// The key "outer<inner>" holds a whole reference: expansion pairs the brackets, so the outer
	// name arrives with its inner mark unreplaced and yields "nested". Replacing the inner one
	// first would ask for "outerx", which has no value.
	const std::map<std::string, std::string> values = {
		{ "name", "Ann" },
		{ "inner", "x" },
		{ "outer<inner>", "nested" },
		{ "indirect", "<name>!" },
		{ "self", "<self>" },
		{ "grow", "<grow><grow>" },
	};
	struct Case {
		const char* fText;
		const char* fExpanded;
	};
	const Case cases[] = {
		{ "Hello", "Hello" },
		{ "Hello <name>, <name>", "Hello Ann, Ann" },
		{ "an empty <> goes", "an empty  goes" },
		{ "<unknown> gives nothing", " gives nothing" },
		{ "nesting: <outer<inner>>", "nesting: nested" },
		{ "a value's own: <indirect>", "a value's own: Ann!" },
		{ "itself: <self>.", "itself: ." },
		{ "growing: <grow>.", "growing: ." },
		{ "unclosed <name", "unclosed <name" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		VString text(c.fText);
		// Calls are counted because a value may bring in more references. "<grow>" doubles itself,
		// so five full rounds would take 1 + 2 + 4 + 8 + 16 = 31 calls, while the bound for its
		// one reference is 5 * 1 + 2 = 7.
		int calls = 0;
		// For a missing key outValue is left as it came, and the reference then vanishes from the
		// text: an unknown name is no error.
		ExpandTextReferences(text, [&](const VString& inReference, VString& outValue) {
			++calls;
			auto found = values.find(inReference.ToUTF8());
			if (found != values.end())
				outValue = VString(found->second.c_str());
		});
		EXPECT_EQ(text.ToUTF8(), c.fExpanded);
		// Five rounds for each reference the text held, and the one that finds it over.
		EXPECT_LE(calls, 5 * CountTextReferences(VString(c.fText)) + 2);
	}
}

TEST(TextReferences, VariablesShowTheirValuesThroughTheFormat)
{
	ContextHarness harness;
	Process process(harness.NewProcess());
	auto* context = static_cast<TestContext*>(process.Get());
	const auto set = [&](const char* inName, const LanguageValue& inValue) {
		const std::string name(inName);
		// A Pascal string: the length in the first byte, then the characters, so "vTotal" is 6
		// followed by its letters. A name must fit in 255 bytes.
		uBYTE pascal[256] = { uBYTE(name.size()) };
		std::memcpy(pascal + 1, name.data(), name.size());
		ASSERT_EQ(context->SetVariableValue(1, pascal, 0, inValue, 0, nullptr, nullptr), 0);
	};
	StLanguageValue total, count, title, self;
	total.Get().fKind = lkReal;
	CellSet<double>(&total.Get(), kValueOffset, 1234.5);
	count.Get().fKind = lkLongInteger;
	CellSet<int32_t>(&count.Get(), kValueOffset, 5);
	// This value holds a reference of its own, so showing vTitle takes a further round and gives
	// "Invoice 05". The next one names itself and must end as nothing rather than loop.
	SetLanguageValueFromString(VString("Invoice <vCount;00>"), title.Get());
	SetLanguageValueFromString(VString("<vSelf>"), self.Get());
	set("vTotal", total.Get());
	set("vCount", count.Get());
	set("vTitle", title.Get());
	set("vSelf", self.Get());

	struct Case {
		const char* fText;
		const char* fShown;
	};
	const Case cases[] = {
		{ "Total: <vTotal;###,##0.00>", "Total: 1,234.50" },
		{ "<vCount;###0.0> items", "5.0 items" },
		{ "<vCount>", "5" },
		{ "<vTitle>", "Invoice 05" },
		{ "<vSelf>?", "?" },
		{ "<>none", "none" },
		{ "<vMissing>", "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		VString text(c.fText);
		ResolveTextReferences(context, text, nullptr);
		EXPECT_EQ(text.ToUTF8(), c.fShown);
	}
	VString alone("<vTotal> and <>");
	ResolveTextReferences(nullptr, alone, nullptr);
	EXPECT_EQ(alone.ToUTF8(), " and ") << "without a context the references go";
}

TEST(DefaultValueText, TheTextOrItsCodeIsStoredInTheSourcesKind)
{
	struct Case {
		const char* fText;
		uBYTE fKind; // the source's kind before
		uBYTE fStored;
		const char* fValue; // as text; "#D" today's date in format 4
	};
	const Case cases[] = {
		{ "12", lkUndefined, lkTextHandle, "12" },
		{ "12.5", lkReal, lkReal, "12.5" },
		{ "7", lkLongInteger, lkLongInteger, "7" },
		{ "#N", lkUndefined, lkLongInteger, "0" },
		{ "x #D", lkTextHandle, lkTextHandle, "x #D" },
		{ "#D", lkUndefined, lkDate, "#D" },
		{ "#Q stays", lkUndefined, lkTextHandle, "#Q stays" },
		{ "ends with #", lkUndefined, lkTextHandle, "ends with #" },
	};
	const auto dateOf = [](const LanguageValue& inCell) {
		return DateFields{ CellGet<int16_t>(&inCell, kDateDayOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateYearOffset) };
	};
	DateFields today;
	{
		StLanguageValue cell;
		VRefPtr<VDataSource> source(new VDataSource_cell(cell.Get()), false);
		ApplyDefaultValueText(VString("#D"), source.Get(), nullptr, nullptr);
		ASSERT_EQ(cell.Get().fKind, lkDate);
		today = dateOf(cell.Get());
	}
	VString todayText;
	FormatDateWithTime(today, 0, 4, todayText);
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	EXPECT_TRUE(today.fYear == local.tm_year + 1900 && today.fMonth == local.tm_mon + 1 && today.fDay == local.tm_mday) << "#D is today";
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		StLanguageValue cell;
		if (c.fKind == lkTextHandle)
			SetLanguageValueFromString(VString(), cell.Get());
		else
			cell.Get().fKind = c.fKind;
		VRefPtr<VDataSource> source(new VDataSource_cell(cell.Get()), false);
		ApplyDefaultValueText(VString(c.fText), source.Get(), nullptr, nullptr);
		EXPECT_EQ(cell.Get().fKind == lkUnicodeText ? uBYTE(lkTextHandle) : cell.Get().fKind, c.fStored);
		std::string expected = c.fValue;
		// The replacement also applies to "x #D" with a text source: a code inside the text is
		// expected as today's date, so the stored text is "x " followed by that date.
		if (const size_t code = expected.find("#D"); code != std::string::npos)
			expected.replace(code, 2, todayText.ToUTF8());
		VString shown;
		if (c.fStored == lkDate)
			FormatDateWithTime(dateOf(cell.Get()), 0, 4, shown);
		else
			FormatLanguageValueForDisplay(cell.Get(), -1, shown, 0, nullptr);
		EXPECT_EQ(shown.ToUTF8(), expected);
	}
}
