#include "language/objects/VQzVariables.h"

#include "VariablesTestSupport.h"

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "language/context/VLanguageContextServices.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace ulmo;
using namespace variables_test;

namespace {

class VariablesTest : public ::testing::Test {
protected:
	VCollator fCollator{ DC_ENGLISH_US };
	TableHolder fUnicode{ true };
	TableHolder fMac{ false };
};

} // namespace

// --- Hashing

TEST(VariablesHash, KnownValuesAndWhichBytesCount)
{
	struct Case {
		std::string text;
		uint32_t expected;
	};
	// Expected values worked out by hand from the definition (mod 2^32).
	const Case cases[] = {
		{ "", 0u },
		{ "abc", 516202353u },
		{ "a", 1062u }, // h = (1 * 257) + 97 = 354, then 354 + (354 << 1)
	};
	for (const Case& c : cases)
		EXPECT_EQ(HashPascalString(Name(c.text).Bytes()), c.expected) << c.text;
	// Past 16 bytes only the length, the first 8 and the last 8 bytes count.
	const std::string base = "abcdefgh_middle_part_ijklmnop";
	std::string otherMiddle = base;
	otherMiddle[12] = 'Z';
	std::string otherEnd = base;
	otherEnd.back() = 'Z';
	EXPECT_EQ(HashPascalString(Name(base).Bytes()), HashPascalString(Name(otherMiddle).Bytes()));
	EXPECT_NE(HashPascalString(Name(base).Bytes()), HashPascalString(Name(otherEnd).Bytes()));
	EXPECT_NE(HashPascalString(Name(base).Bytes()), HashPascalString(Name(base + "q").Bytes()));
	// With 16 bytes or fewer every byte counts.
	EXPECT_NE(HashPascalString(Name("abcdefgh12345678").Bytes()), HashPascalString(Name("abcdefgh1234567Z").Bytes()));
	EXPECT_NE(HashPascalString(Name("abcdefghX2345678").Bytes()), HashPascalString(Name("abcdefghY2345678").Bytes()));
	// A length that is a multiple of 32 gives h + h: an even result.
	EXPECT_EQ(HashPascalString(Name(std::string(32, 'x')).Bytes()) % 2, 0u);
}

// --- Declaring, assigning and reading every kind

TEST_F(VariablesTest, AssignAndReadEveryKind)
{
	struct Case {
		const char* what;
		bool unicode;
		std::function<void(LanguageValue&)> make;
		std::string expected;
	};
	const Case cases[] = {
		{ "long", true, [](LanguageValue& c) { MakeLong(c, -77); }, "9:-77" },
		{ "real", true, [](LanguageValue& c) { MakeReal(c, 2.5); }, "1:2.5" },
		{ "boolean", true, [](LanguageValue& c) { MakeBoolean(c, true); }, "6:1" },
		{ "date", true, [](LanguageValue& c) { MakeDate(c, 29, 2, 2024); }, "4:29/2/2024" },
		{ "time", true, [](LanguageValue& c) { InitLanguageValue(lkTime, 0, c); CellSet<int32_t>(&c, kValueOffset, 3600); }, "11:3600" },
		{ "int64", true, [](LanguageValue& c) { InitLanguageValue(lkInt64, 0, c); CellSet<int64_t>(&c, kValueOffset, int64_t(1) << 40); }, "25:1099511627776" },
		{ "unicode text", true, [](LanguageValue& c) { SetLanguageValueFromString(VString("héllo"), c); }, "33:héllo" },
		{ "mac text", false, [](LanguageValue& c) { MakePascalText(c, "plain"); }, "0:plain" },
		{ "long array", true, [](LanguageValue& c) {
			 MakeLanguageArrayValue(c, lkLongArray, 0, 3);
			 for (int32_t i = 1; i <= 3; ++i)
				 SetNumericArrayElementFromLong(c, i, i * 10);
		 },
			"16:[9:10,9:20,9:30]" },
		{ "text array", true, [](LanguageValue& c) {
			 MakeLanguageArrayValue(c, lkUnicodeTextArray, 0, 2);
			 SetTextArrayElement(c, 1, VString("a"));
			 SetTextArrayElement(c, 2, VString("b"));
		 },
			"34:[33:a,33:b]" },
		{ "two-dimensional array", true, [](LanguageValue& c) { MakeTextGrid(c, "r1"); }, "13:[34:[33:r1],34:[]]" },
		{ "collection", true, [](LanguageValue& c) { MakeCollection(c, { 1, 2 }); }, "42:[1,2]" },
		{ "object", true, [](LanguageValue& c) { MakeObject(c, "k", 5); }, "38:{\"k\":5}" },
		{ "blob", true, [](LanguageValue& c) { MakeBlob(c, "xyz"); }, "30:3" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		VQzVariables& table = c.unicode ? *fUnicode : *fMac;
		const Name name(std::string("v_") + c.what);
		{
			StLanguageValue source;
			c.make(*source);
			ASSERT_EQ(table.SetVariable(&fCollator, name.Bytes(), &*source, 0), kVariableOK);
			// The table keeps a copy: the source is freed here.
		}
		LanguageValue shallow;
		bool declared = true;
		uint32_t counter = 0;
		ASSERT_TRUE(table.GetVariable(&fCollator, name.Bytes(), shallow, &declared, nullptr, &counter));
		EXPECT_EQ(Describe(shallow), c.expected);
		EXPECT_EQ(shallow.fMode, 0);
		EXPECT_FALSE(declared);
		EXPECT_EQ(counter, 1u);

		// An independent copy outlives a reassignment of the variable.
		StLanguageValue copy;
		ASSERT_TRUE(table.CopyVariable(&fCollator, name.Bytes(), *copy));
		StLanguageValue other;
		MakeLong(*other, 1);
		ASSERT_EQ(table.SetVariable(&fCollator, name.Bytes(), &*other, 0), kVariableOK);
		EXPECT_EQ(Describe(*copy), c.expected);
		EXPECT_EQ(ReadVariable(table, &fCollator, name), "9:1");
	}
}

TEST_F(VariablesTest, MissingVariableReadsAsEmpty)
{
	LanguageValue cell;
	std::memset(&cell, 0xAB, sizeof(cell));
	bool declared = true;
	bool callerFlag = true;
	uint32_t counter = 9;
	EXPECT_FALSE(fUnicode->GetVariable(&fCollator, Name("nothing").Bytes(), cell, &declared, &callerFlag, &counter));
	EXPECT_EQ(cell.fKind, lkUndefined);
	EXPECT_EQ(cell.fPayload[0], lkUndefined);
	EXPECT_FALSE(declared);
	EXPECT_FALSE(callerFlag);
	EXPECT_EQ(counter, 0u);
	EXPECT_EQ(fUnicode->GetCellRecord(&fCollator, Name("nothing").Bytes()), nullptr);
	EXPECT_FALSE(fUnicode->MarkVariable(&fCollator, Name("nothing").Bytes()));
}

TEST_F(VariablesTest, TextModeOfTheTableAppliesToUndeclaredVariables)
{
	// A Unicode table turns Mac texts into Unicode texts, a Mac table the other way round,
	// for new and existing variables alike.
	StLanguageValue mac;
	MakePascalText(*mac, "abc");
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("t").Bytes(), &*mac, 0), kVariableOK);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("t")), "33:abc");
	EXPECT_EQ(mac->fKind, lkPascalText); // the caller's cell is left as it was
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("t").Bytes(), &*mac, 0), kVariableOK);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("t")), "33:abc");

	StLanguageValue unicode;
	SetLanguageValueFromString(VString("xyz"), *unicode);
	ASSERT_EQ(fMac->SetVariable(&fCollator, Name("t").Bytes(), &*unicode, 0), kVariableOK);
	EXPECT_EQ(ReadVariable(*fMac, &fCollator, Name("t")), "2:xyz");
}

TEST_F(VariablesTest, DeclaredVariablesKeepTheirKind)
{
	const Name name("n");
	ASSERT_EQ(fUnicode->DeclareVariable(&fCollator, name.Bytes(), lkLongInteger, 0), kVariableOK);
	StLanguageValue real;
	MakeReal(*real, 3.75);
	// Another kind is refused without the convert option, and the variable is unchanged.
	EXPECT_NE(fUnicode->SetVariable(&fCollator, name.Bytes(), &*real, 0), kVariableOK);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, name), "9:0");
	EXPECT_EQ(fUnicode->SetVariable(&fCollator, name.Bytes(), &*real, kSetVariableConvert), kVariableOK);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, name), "9:4");

	// An undeclared variable takes the new kind.
	StLanguageValue text;
	SetLanguageValueFromString(VString("now text"), *text);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("free").Bytes(), &*real, 0), kVariableOK);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("free").Bytes(), &*text, 0), kVariableOK);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("free")), "33:now text");

	// Storing replaces the value as it is, whatever the declaration; the mark stays.
	ASSERT_EQ(fUnicode->StoreVariable(&fCollator, name.Bytes(), &*text), kVariableOK);
	EXPECT_EQ(text->fKind, lkUndefined); // taken over
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, name), "33:now text");
	EXPECT_TRUE(fUnicode->GetCellRecord(&fCollator, name.Bytes())->IsDeclared());
}

TEST_F(VariablesTest, HandedOverCellsBelongToTheTable)
{
	// New variable, existing variable, and an assignment the declared kind refuses: in each
	// case the cell is left empty and its contents are kept or freed by the table (the
	// sanitizer build catches a double free or a leak here).
	ASSERT_EQ(fUnicode->DeclareVariable(&fCollator, Name("typed").Bytes(), lkBoolean, 0), kVariableOK);
	for (const char* target : { "fresh", "fresh", "typed" }) {
		SCOPED_TRACE(target);
		LanguageValue cell;
		MakeCollection(cell, { 7 });
		fUnicode->SetVariable(&fCollator, Name(target).Bytes(), &cell, kSetVariableHandOver);
		EXPECT_EQ(cell.fKind, lkUndefined);
	}
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("fresh")), "42:[7]");
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("typed")), "6:0");
}

TEST_F(VariablesTest, SettingWithoutValueChangesOnlyFlagAndCounter)
{
	EXPECT_EQ(fUnicode->SetVariable(&fCollator, Name("none").Bytes(), nullptr, 0, true), kVariableMissing);
	StLanguageValue v;
	MakeLong(*v, 5);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("x").Bytes(), &*v, 0), kVariableOK);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("x").Bytes(), nullptr, 0, true), kVariableOK);
	const VariableRecord* record = fUnicode->GetCellRecord(&fCollator, Name("x").Bytes());
	EXPECT_TRUE(record->GetCallerFlag());
	EXPECT_EQ(record->fCounter, 2u);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("x")), "9:5");
}

// --- Change counters

TEST_F(VariablesTest, ChangeCounterSteps)
{
	struct Step {
		const char* what;
		int32_t value; // assigned as a long
		int32_t options;
		std::optional<bool> callerFlag;
		std::optional<uint32_t> counter;
		uint32_t expected;
	};
	const Step steps[] = {
		{ "made", 10, 0, {}, {}, 1 },
		{ "same value", 10, 0, {}, {}, 1 },
		{ "new value", 11, 0, {}, {}, 2 },
		{ "same again", 11, 0, {}, {}, 2 },
		{ "same, counted", 11, kSetVariableCountAlways, {}, {}, 3 },
		{ "same, counted again", 11, kSetVariableCountAlways, {}, {}, 4 },
		{ "caller flag set", 11, 0, true, {}, 5 },
		{ "caller flag unchanged", 11, 0, true, {}, 5 },
		{ "caller flag cleared", 11, 0, false, {}, 6 },
		{ "counter given", 12, 0, {}, 100u, 100 },
		{ "counter given, same value", 12, kSetVariableCountAlways, {}, 7u, 7 },
	};
	const Name name("c");
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		StLanguageValue v;
		MakeLong(*v, step.value);
		ASSERT_EQ(fUnicode->SetVariable(&fCollator, name.Bytes(), &*v, step.options, step.callerFlag, step.counter), kVariableOK);
		EXPECT_EQ(fUnicode->GetCellRecord(&fCollator, name.Bytes())->fCounter, step.expected);
	}
}

TEST_F(VariablesTest, CounterComparesValuesByKind)
{
	struct Case {
		const char* what;
		std::function<void(LanguageValue&)> first;
		std::function<void(LanguageValue&)> second;
		bool counts;
	};
	const Case cases[] = {
		{ "equal reals", [](LanguageValue& c) { MakeReal(c, 1.5); }, [](LanguageValue& c) { MakeReal(c, 1.5); }, false },
		{ "different reals", [](LanguageValue& c) { MakeReal(c, 1.5); }, [](LanguageValue& c) { MakeReal(c, 1.25); }, true },
		{ "equal dates", [](LanguageValue& c) { MakeDate(c, 1, 2, 2003); }, [](LanguageValue& c) { MakeDate(c, 1, 2, 2003); }, false },
		{ "different dates", [](LanguageValue& c) { MakeDate(c, 1, 2, 2003); }, [](LanguageValue& c) { MakeDate(c, 1, 2, 2004); }, true },
		{ "equal booleans", [](LanguageValue& c) { MakeBoolean(c, true); }, [](LanguageValue& c) { MakeBoolean(c, true); }, false },
		{ "equal Mac texts", [](LanguageValue& c) { MakePascalText(c, "ab"); }, [](LanguageValue& c) { MakePascalText(c, "ab"); }, false },
		{ "texts differing in case", [](LanguageValue& c) { MakePascalText(c, "ab"); }, [](LanguageValue& c) { MakePascalText(c, "AB"); }, true },
		{ "long then real", [](LanguageValue& c) { MakeLong(c, 1); }, [](LanguageValue& c) { MakeReal(c, 1); }, true },
		{ "equal collections", [](LanguageValue& c) { MakeCollection(c, { 1 }); }, [](LanguageValue& c) { MakeCollection(c, { 1 }); }, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TableHolder table(false);
		StLanguageValue first, second;
		c.first(*first);
		c.second(*second);
		ASSERT_EQ(table->SetVariable(&fCollator, Name("v").Bytes(), &*first, 0), kVariableOK);
		ASSERT_EQ(table->SetVariable(&fCollator, Name("v").Bytes(), &*second, 0), kVariableOK);
		EXPECT_EQ(table->GetCellRecord(&fCollator, Name("v").Bytes())->fCounter, c.counts ? 2u : 1u);
	}
}

TEST_F(VariablesTest, RecordKeepsFlagsCounterAndAddressAcrossKinds)
{
	const Name name("r");
	StLanguageValue v;
	MakeLong(*v, 3);
	ASSERT_EQ(fMac->SetVariable(&fCollator, name.Bytes(), &*v, 0, true, 41u), kVariableOK);
	VariableRecord* record = fMac->GetCellRecord(&fCollator, name.Bytes());
	ASSERT_NE(record, nullptr);
	StLanguageValue text;
	MakePascalText(*text, std::string(255, 'p'));
	ASSERT_EQ(fMac->SetVariable(&fCollator, name.Bytes(), &*text, 0), kVariableOK);
	EXPECT_EQ(fMac->GetCellRecord(&fCollator, name.Bytes()), record);
	EXPECT_TRUE(record->GetCallerFlag());
	EXPECT_EQ(record->fCounter, 42u);
	EXPECT_EQ(ReadVariable(*fMac, &fCollator, name), "0:" + std::string(255, 'p'));
}

// --- Declarations

TEST_F(VariablesTest, DeclarationsRefuseKindsAndChangeNothing)
{
	struct Case {
		bool unicode;
		uBYTE kind;
		int32_t expected;
	};
	const Case cases[] = {
		{ true, lkLongArray, kVariableRefusedKind },
		{ true, lkTwoDimArray, kVariableRefusedKind },
		{ true, lkPascalText, kVariableRefusedKind },
		{ true, lkTextHandle, kVariableRefusedKind },
		{ true, lkFixedPascalText, kVariableRefusedKind },
		{ false, lkUnicodeText, kVariableRefusedKind },
		{ true, 7, kVariableRefusedKind },
		{ true, 12, kVariableRefusedKind },
		{ true, 200, kVariableRefusedKind },
		{ true, lkUnicodeText, kVariableOK },
		{ false, lkPascalText, kVariableOK },
		{ false, lkFixedPascalText, kVariableOK },
		{ true, lkObject, kVariableOK },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(int(c.kind));
		TableHolder table(c.unicode);
		StLanguageValue v;
		MakeLong(*v, 8);
		ASSERT_EQ(table->SetVariable(&fCollator, Name("existing").Bytes(), &*v, 0), kVariableOK);
		EXPECT_EQ(table->DeclareVariable(&fCollator, Name("fresh").Bytes(), c.kind, 10), c.expected);
		EXPECT_EQ(table->DeclareVariable(&fCollator, Name("existing").Bytes(), c.kind, 10), c.expected);
		if (c.expected != kVariableOK) {
			EXPECT_EQ(table->GetCount(), 1u);
			EXPECT_EQ(ReadVariable(*table, &fCollator, Name("existing")), "9:8");
			EXPECT_FALSE(table->GetCellRecord(&fCollator, Name("existing").Bytes())->IsDeclared());
		} else {
			LanguageValue cell;
			ASSERT_TRUE(table->GetVariable(&fCollator, Name("fresh").Bytes(), cell));
			EXPECT_EQ(cell.fKind, c.kind);
			EXPECT_TRUE(table->GetCellRecord(&fCollator, Name("existing").Bytes())->IsDeclared());
		}
	}
}

TEST_F(VariablesTest, RedeclaringConvertsTheValue)
{
	struct Case {
		const char* what;
		std::function<void(LanguageValue&)> make;
		uBYTE kind;
		int32_t width;
		std::string expected;
		uint32_t counter;
	};
	const Case cases[] = {
		{ "long to real", [](LanguageValue& c) { MakeLong(c, 42); }, lkReal, 0, "1:42", 2 },
		{ "real to long", [](LanguageValue& c) { MakeReal(c, 7); }, lkLongInteger, 0, "9:7", 2 },
		{ "text to long: no conversion, empty", [](LanguageValue& c) { SetLanguageValueFromString(VString("12"), c); }, lkLongInteger, 0, "9:0", 2 },
		{ "object to long: empty", [](LanguageValue& c) { MakeObject(c, "a", 1); }, lkLongInteger, 0, "9:0", 2 },
		{ "same kind: unchanged", [](LanguageValue& c) { MakeLong(c, 5); }, lkLongInteger, 0, "9:5", 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TableHolder table(true);
		StLanguageValue v;
		c.make(*v);
		ASSERT_EQ(table->SetVariable(&fCollator, Name("d").Bytes(), &*v, 0), kVariableOK);
		ASSERT_EQ(table->DeclareVariable(&fCollator, Name("d").Bytes(), c.kind, c.width), kVariableOK);
		EXPECT_EQ(ReadVariable(*table, &fCollator, Name("d")), c.expected);
		const VariableRecord* record = table->GetCellRecord(&fCollator, Name("d").Bytes());
		EXPECT_TRUE(record->IsDeclared());
		EXPECT_EQ(record->fCounter, c.counter);
	}
	// A fixed text of another width is converted too.
	const Name fixed("f");
	ASSERT_EQ(fMac->DeclareVariable(&fCollator, fixed.Bytes(), lkFixedPascalText, 10), kVariableOK);
	ASSERT_EQ(fMac->DeclareVariable(&fCollator, fixed.Bytes(), lkFixedPascalText, 20), kVariableOK);
	LanguageValue cell;
	ASSERT_TRUE(fMac->GetVariable(&fCollator, fixed.Bytes(), cell));
	EXPECT_EQ(CellGet<int16_t>(&cell, kFixedWidthOffset), 20);
}

TEST_F(VariablesTest, ReadingAsAnotherKindLeavesTheVariable)
{
	StLanguageValue v;
	MakeLong(*v, 1234);
	ASSERT_EQ(fUnicode->DeclareVariable(&fCollator, Name("n").Bytes(), lkLongInteger, 0), kVariableOK);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("n").Bytes(), &*v, 0), kVariableOK);
	StLanguageValue asReal;
	ASSERT_TRUE(fUnicode->GetVariableAsKind(&fCollator, Name("n").Bytes(), lkReal, 0, *asReal));
	EXPECT_EQ(Describe(*asReal), "1:1234");
	// Numbers are not read as texts: refused, and nothing changes.
	StLanguageValue asText;
	EXPECT_FALSE(fUnicode->GetVariableAsKind(&fCollator, Name("n").Bytes(), lkUnicodeText, 0, *asText));
	EXPECT_EQ(asText->fKind, lkUndefined);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("n")), "9:1234");
	EXPECT_EQ(fUnicode->GetCellRecord(&fCollator, Name("n").Bytes())->fCounter, 2u);

	// A Unicode text read as a Mac text: a copy again, the variable keeps its kind.
	StLanguageValue text;
	SetLanguageValueFromString(VString("77"), *text);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("t").Bytes(), &*text, 0), kVariableOK);
	StLanguageValue asLong;
	ASSERT_TRUE(fUnicode->GetVariableAsKind(&fCollator, Name("t").Bytes(), lkPascalText, 0, *asLong));
	EXPECT_EQ(Describe(*asLong), "0:77");
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("t")), "33:77");
	EXPECT_FALSE(fUnicode->GetVariableAsKind(&fCollator, Name("missing").Bytes(), lkReal, 0, *asLong));
	EXPECT_EQ(asLong->fKind, lkUndefined);
}

// --- Names, index, search and order

TEST_F(VariablesTest, CaseDifferencesAreFoundThroughTheSortedSearch)
{
	StLanguageValue v;
	MakeLong(*v, 1);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("Count").Bytes(), &*v, 0), kVariableOK);
	EXPECT_EQ(fUnicode->FindIndexedVariable(Name("count").Bytes()), nullptr);
	const VQzVariable* found = fUnicode->FindVariable(&fCollator, Name("count").Bytes());
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->GetName(), VString("Count"));
	// Without a collator names compare exactly.
	EXPECT_EQ(fUnicode->FindVariable(nullptr, Name("count").Bytes()), nullptr);
	// Assigning through the other case changes the same variable.
	StLanguageValue w;
	MakeLong(*w, 2);
	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("COUNT").Bytes(), &*w, 0), kVariableOK);
	EXPECT_EQ(fUnicode->GetCount(), 1u);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("Count")), "9:2");
}

TEST_F(VariablesTest, LocalNamesStayOutOfIndexAndNamesBuffer)
{
	StLanguageValue v;
	MakeLong(*v, 1);
	for (const char* name : { "$b", "$a", "$c" })
		ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name(name).Bytes(), &*v, 0), kVariableOK);
	EXPECT_EQ(fUnicode->GetIndexedCount(), 0u);
	EXPECT_TRUE(fUnicode->GetNamesBuffer().empty());
	for (size_t i = 0; i < fUnicode->GetCount(); ++i)
		EXPECT_EQ(fUnicode->GetVariableAt(i)->GetNameOffset(), -1);
	ASSERT_NE(fUnicode->FindVariable(&fCollator, Name("$a").Bytes()), nullptr);

	ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name("glob").Bytes(), &*v, 0), kVariableOK);
	EXPECT_EQ(fUnicode->GetIndexedCount(), 1u);
	const std::vector<uBYTE> expected = { 4, 'g', 'l', 'o', 'b' };
	EXPECT_EQ(fUnicode->GetNamesBuffer(), expected);
	EXPECT_EQ(fUnicode->FindIndexedVariable(Name("glob").Bytes())->GetNameOffset(), 0);
}

TEST_F(VariablesTest, ListingFollowsTheCollatorOrder)
{
	StLanguageValue v;
	MakeLong(*v, 1);
	for (const char* name : { "zeta", "beta", "Alpha", "$m", "alphabet", "Émile", "eve" })
		ASSERT_EQ(fUnicode->DeclareVariable(&fCollator, Name(name).Bytes(), lkLongInteger, 0), kVariableOK);
	std::vector<VString> names = { VString("kept") };
	fUnicode->ListNames(names);
	EXPECT_EQ(Join(names), "kept,$m,Alpha,alphabet,beta,Émile,eve,zeta");
	// Every name is found again, by exact bytes or by the sorted search.
	for (size_t i = 1; i < names.size(); ++i)
		EXPECT_NE(fUnicode->FindVariable(&fCollator, Name(names[i].ToUTF8()).Bytes()), nullptr) << names[i].ToUTF8();
}

TEST_F(VariablesTest, LongNamesAreCutOnCharacterBoundaries)
{
	struct Case {
		const char* what;
		std::string text;
		size_t bytes;
	};
	std::string accents;
	for (int i = 0; i < 200; ++i)
		accents += "é"; // two bytes each
	const Case cases[] = {
		{ "short", "abc", 3 },
		{ "exactly 255", std::string(255, 'n'), 255 },
		{ "ascii past 255", std::string(300, 'n'), 255 },
		{ "two-byte characters", accents, 254 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		uBYTE pascal[256];
		MakeVariableName(VString(c.text.c_str()), pascal);
		EXPECT_EQ(pascal[0], c.bytes);
		EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), c.text.substr(0, c.bytes));
		TableHolder table(true);
		ASSERT_EQ(table->DeclareVariable(&fCollator, pascal, lkReal, 0), kVariableOK);
		ASSERT_NE(table->FindIndexedVariable(pascal), nullptr);
		VString back;
		VariableNameToString(pascal, back);
		EXPECT_EQ(table->FindIndexedVariable(pascal)->GetName(), back);
	}
}

TEST_F(VariablesTest, EmptyOrDuplicateNamesAreRefused)
{
	StLanguageValue v;
	MakeLong(*v, 1);
	const uBYTE empty[1] = { 0 };
	EXPECT_EQ(fUnicode->SetVariable(&fCollator, empty, &*v, 0), kVariableFailed);
	EXPECT_EQ(fUnicode->DeclareVariable(&fCollator, empty, lkReal, 0), kVariableFailed);
	EXPECT_EQ(fUnicode->GetCount(), 0u);
	ASSERT_TRUE(fUnicode->AddVariable(Name("once").Bytes(), 0, nullptr, {}, {}, false));
	EXPECT_FALSE(fUnicode->AddVariable(Name("once").Bytes(), 0, nullptr, {}, {}, false));
	EXPECT_EQ(fUnicode->GetCount(), 1u);
}

// --- Removing

TEST_F(VariablesTest, RemovingByPatternKeepsTheOthersInOrder)
{
	for (const char* name : { "$form_1A_x", "other", "$form_1AB_x", "$form_1A_y", "alpha", "$form_2_x" })
		ASSERT_EQ(fUnicode->DeclareVariable(&fCollator, Name(name).Bytes(), lkLongInteger, 0), kVariableOK);
	EXPECT_EQ(fUnicode->RemoveVariables(&fCollator, Name("$form_1A_@").Bytes()), 2);
	std::vector<VString> names;
	fUnicode->ListNames(names);
	EXPECT_EQ(Join(names), "$form_1AB_x,$form_2_x,alpha,other");

	// An exact name; an indexed one leaves the index too and can be made again.
	EXPECT_EQ(fUnicode->RemoveVariables(&fCollator, Name("other").Bytes()), 1);
	EXPECT_EQ(fUnicode->FindIndexedVariable(Name("other").Bytes()), nullptr);
	EXPECT_EQ(fUnicode->GetIndexedCount(), 1u);
	EXPECT_EQ(fUnicode->RemoveVariables(&fCollator, Name("missing").Bytes()), 0);
	ASSERT_EQ(fUnicode->DeclareVariable(&fCollator, Name("other").Bytes(), lkReal, 0), kVariableOK);
	EXPECT_NE(fUnicode->FindIndexedVariable(Name("other").Bytes()), nullptr);

	// Without a collator: exact names and a trailing wildcard.
	EXPECT_EQ(fUnicode->RemoveVariables(nullptr, Name("$form_@").Bytes()), 2);
	EXPECT_EQ(fUnicode->RemoveVariables(nullptr, Name("ALPHA").Bytes()), 0);
	EXPECT_EQ(fUnicode->RemoveVariables(nullptr, Name("alpha").Bytes()), 1);
	names.clear();
	fUnicode->ListNames(names);
	EXPECT_EQ(Join(names), "other");
}

// Names alike in length and in their first, middle and last bytes, looked up again and again
// in turns: each lookup finds its own variable, also after others were removed and made again.
TEST_F(VariablesTest, RepeatedLookupsOfLookAlikeNamesFindTheirOwnVariable)
{
	const std::vector<std::string> names = { "abcXe", "abcYe", "abcZe", "n", "r", "i", "ab", "ac" };
	auto setAll = [&](int inBase) {
		for (size_t at = 0; at < names.size(); ++at) {
			LanguageValue cell;
			MakeLong(cell, inBase + int(at));
			ASSERT_EQ(fUnicode->SetVariable(&fCollator, Name(names[at]).Bytes(), &cell, kSetVariableHandOver), kVariableOK);
		}
	};
	auto expectAll = [&](int inBase) {
		for (int round = 0; round < 3; ++round) {
			for (size_t at = 0; at < names.size(); ++at) {
				EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name(names[at])), "9:" + std::to_string(inBase + int(at))) << names[at];
				VQzVariable* variable = fUnicode->FindIndexedVariable(Name(names[at]).Bytes());
				ASSERT_NE(variable, nullptr);
				EXPECT_EQ(variable->GetName().ToUTF8(), names[at]);
			}
		}
	};
	setAll(10);
	expectAll(10);

	// Removed names are missing at once, though they were just found.
	EXPECT_EQ(fUnicode->RemoveVariables(nullptr, Name("abc@").Bytes()), 3);
	for (const char* removed : { "abcXe", "abcYe", "abcZe" }) {
		EXPECT_EQ(fUnicode->FindIndexedVariable(Name(removed).Bytes()), nullptr) << removed;
		EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name(removed)), "missing") << removed;
	}
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("abcYe")), "missing");
	setAll(100);
	expectAll(100);
	EXPECT_EQ(fUnicode->FindIndexedVariable(Name("abcWe").Bytes()), nullptr);
	EXPECT_EQ(fUnicode->FindIndexedVariable(Name("abcXee").Bytes()), nullptr);
}

// --- The value hooks' form

TEST_F(VariablesTest, SetVariableValueCopiesOrTakesOver)
{
	LanguageValue cell;
	MakeCollection(cell, { 3 });
	ASSERT_EQ(VQzVariables::SetVariableValue(fUnicode.Get(), &fCollator, Name("p1").Bytes(), cell, 4), 0);
	EXPECT_EQ(Describe(cell), "42:[3]"); // still the caller's
	ASSERT_EQ(VQzVariables::SetVariableValue(fUnicode.Get(), &fCollator, Name("p2").Bytes(), cell, 2), 0);
	EXPECT_EQ(cell.fKind, lkUndefined);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("p1")), "42:[3]");
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("p2")), "42:[3]");
	EXPECT_NE(VQzVariables::SetVariableValue(nullptr, &fCollator, Name("p3").Bytes(), cell, 2), 0);

	// Installed, parameter lists reach the table through the language contexts' services.
	StServiceInstaller<ILanguageValueContexts> installed(LanguageValueContextsSlot(), &VLanguageContextServices::Get());
	MakeLong(cell, 31);
	EXPECT_EQ(GetLanguageValueContexts().SetVariableValue(fUnicode.Get(), &fCollator, Name("p4").Bytes(), cell, 2), 0);
	EXPECT_EQ(ReadVariable(*fUnicode, &fCollator, Name("p4")), "9:31");
}

TEST_F(VariablesTest, StoringTheHeldObjectAgainKeepsOneReference)
{
	// "$o:=$o": the value stored is a new reference to the object the variable holds already;
	// the variable must end with one reference, whichever way the value comes in.
	LanguageValue held;
	MakeObject(held, "k", 1);
	IRefCountable* object = GetCellReference(held);
	ASSERT_EQ(fUnicode->StoreVariable(&fCollator, Name("o").Bytes(), &held), kVariableOK);
	object->Retain(); // the test's own reference
	ASSERT_EQ(object->GetRefCount(), 2);
	// A copy of the variable's value of the caller's own, as reading the variable gives.
	auto ReadVariableCell = [](const VQzVariables& inTable, const VCollator* inCollator, const Name& inName, LanguageValue& outCell) {
		LanguageValue shallow;
		outCell.fKind = lkUndefined;
		return inTable.GetVariable(inCollator, inName.Bytes(), shallow) && AssignLanguageValue(shallow, outCell);
	};
	for (int round = 0; round < 3; ++round) {
		LanguageValue again;
		ASSERT_TRUE(ReadVariableCell(*fUnicode, &fCollator, Name("o"), again));
		EXPECT_EQ(fUnicode->StoreVariable(&fCollator, Name("o").Bytes(), &again), kVariableOK);
		LanguageValue handed;
		ASSERT_TRUE(ReadVariableCell(*fUnicode, &fCollator, Name("o"), handed));
		EXPECT_EQ(fUnicode->SetVariable(&fCollator, Name("o").Bytes(), &handed, kSetVariableHandOver), kVariableOK);
		LanguageValue view;
		ASSERT_TRUE(ReadVariableCell(*fUnicode, &fCollator, Name("o"), view));
		EXPECT_EQ(fUnicode->SetVariable(&fCollator, Name("o").Bytes(), &view, 0), kVariableOK);
		ClearLanguageValue(view);
		EXPECT_EQ(object->GetRefCount(), 2) << "round " << round;
	}
	fUnicode->RemoveVariables(&fCollator, Name("o").Bytes());
	EXPECT_EQ(object->GetRefCount(), 1);
	object->Release();
}

TEST(VariablesCycles, FreeingATableFreesTheCyclesOnlyItReached)
{
	// Objects and collections that hold themselves or each other, stored in a table that is
	// then freed: the cycles only the table reached go with it; a cycle something else still
	// holds stays whole.
	VCollator collator{ DC_ENGLISH_US };
	auto store = [&](VQzVariables& ioTable, const char* inName, IRefCountable* inCounted, uBYTE inKind) {
		LanguageValue cell;
		InitLanguageValue(inKind, 0, cell);
		SetCellReference(cell, RetainRefCountable(inCounted));
		ASSERT_EQ(ioTable.StoreVariable(&collator, Name(inName).Bytes(), &cell), kVariableOK);
	};
	const sLONG objectsBefore = VJSONObject::GetInstanceCount();
	{
		TableHolder table(true);
		// $o.self:=$o
		VRefPtr<VJSONObject> self(new VJSONObject, false);
		self->SetProperty(VString("self"), VJSONValue(self.Get()));
		store(*table, "o", self.Get(), lkObject);
		// $a.b:=$b; $b.list:=New collection($a) - a cycle through a collection, held twice
		VRefPtr<VJSONObject> a(new VJSONObject, false);
		VRefPtr<VJSONObject> b(new VJSONObject, false);
		VRefPtr<VJSONArray> list(new VJSONArray, false);
		list->Push(VJSONValue(a.Get()));
		b->SetProperty(VString("list"), VJSONValue(list.Get()));
		a->SetProperty(VString("b"), VJSONValue(b.Get()));
		store(*table, "a", a.Get(), lkObject);
		store(*table, "b", b.Get(), lkObject);
		store(*table, "alsoA", a.Get(), lkObject);
		// A collection that holds itself.
		VRefPtr<VJSONArray> loop(new VJSONArray, false);
		loop->Push(VJSONValue(loop.Get()));
		store(*table, "c", loop.Get(), lkCollection);
		EXPECT_EQ(VJSONObject::GetInstanceCount(), objectsBefore + 3);
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objectsBefore) << "every cycle went with the table";

	// Held from outside as well (another table, the test): kept with its contents.
	VRefPtr<VJSONObject> kept(new VJSONObject, false);
	VRefPtr<VJSONObject> partner(new VJSONObject, false);
	kept->SetProperty(VString("partner"), VJSONValue(partner.Get()));
	partner->SetProperty(VString("back"), VJSONValue(kept.Get()));
	{
		TableHolder table(true);
		store(*table, "partner", partner.Get(), lkObject);
	}
	EXPECT_TRUE(kept->HasProperty(VString("partner")));
	EXPECT_TRUE(partner->HasProperty(VString("back")));
	partner->Clear(); // the test's own cycle
}

// A table emptied whole is as a new one: no variable found, its generation renewed, the cycles
// only it reached freed as its end frees them, and names made again from nothing (indexed ones
// back in the index, at their sorted places).
TEST(VariablesCycles, RemovingAllVariablesLeavesATableAsANewOne)
{
	VCollator collator{ DC_ENGLISH_US };
	TableHolder table(true);
	const sLONG objectsBefore = VJSONObject::GetInstanceCount();
	VRefPtr<VJSONObject> self(new VJSONObject, false);
	self->SetProperty(VString("self"), VJSONValue(self.Get()));
	LanguageValue cell;
	InitLanguageValue(lkObject, 0, cell);
	SetCellReference(cell, RetainRefCountable(self.Get()));
	ASSERT_EQ(table->StoreVariable(&collator, Name("o").Bytes(), &cell), kVariableOK);
	self = nullptr;
	for (const char* name : { "b", "$l", "a" })
		ASSERT_EQ(table->DeclareVariable(&collator, Name(name).Bytes(), lkLongInteger, 0), kVariableOK);
	const uint64_t generation = table->GetGeneration();
	VQzVariable* const before = table->FindVariable(&collator, Name("a").Bytes());
	ASSERT_NE(before, nullptr);
	table->RemoveAllVariables();
	EXPECT_EQ(table->GetCount(), 0u);
	EXPECT_NE(table->GetGeneration(), generation);
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objectsBefore) << "the cycle went with the variables";
	for (const char* name : { "a", "b", "o", "$l" }) {
		EXPECT_EQ(table->FindVariable(&collator, Name(name).Bytes()), nullptr) << name;
		EXPECT_EQ(table->FindIndexedVariable(Name(name).Bytes()), nullptr) << name;
	}
	LanguageValue read;
	EXPECT_FALSE(table->GetVariable(&collator, Name("a").Bytes(), read));
	// Made again: found, in order, counted from one, not declared.
	for (const char* name : { "b", "A", "$l" }) {
		LanguageValue value;
		InitLanguageValue(lkReal, 0, value);
		ASSERT_EQ(table->StoreVariable(&collator, Name(name).Bytes(), &value), kVariableOK);
	}
	std::vector<VString> names;
	table->ListNames(names);
	EXPECT_EQ(Join(names), "$l,A,b");
	const VQzVariable* again = table->FindVariable(&collator, Name("a").Bytes());
	ASSERT_NE(again, nullptr);
	EXPECT_FALSE(again->IsDeclared());
	EXPECT_EQ(again->GetCounter(), 1u);
	EXPECT_EQ(again->GetCell().fKind, lkReal);
	EXPECT_NE(table->FindIndexedVariable(Name("b").Bytes()), nullptr);
	// An empty table's search answers the first place.
	table->RemoveAllVariables();
	size_t position = 7;
	EXPECT_EQ(table->FindVariable(&collator, Name("z").Bytes(), &position), nullptr);
	EXPECT_EQ(position, 0u);
}

// The records of an emptied table's locals are kept: a later use makes each again from its
// record, as new (undefined until given a value, counted from one, not declared), at the place
// the sorted search would give, whatever subset and order it makes them in; any other addition
// or a removal ends that, and nothing grows however often the table is emptied.
TEST(VariablesKeptLocals, RecordsOfAnEmptiedTableServeItsNextUse)
{
	VCollator collator{ DC_ENGLISH_US };
	TableHolder table(true);
	const sLONG objectsBefore = VJSONObject::GetInstanceCount();
	auto store = [&](const char* inName, double inValue) {
		LanguageValue value;
		InitLanguageValue(lkReal, 0, value);
		CellSet<double>(&value, kValueOffset, inValue);
		ASSERT_EQ(table->StoreVariable(&collator, Name(inName).Bytes(), &value), kVariableOK);
	};
	auto names = [&] {
		std::vector<VString> listed;
		table->ListNames(listed);
		return Join(listed);
	};
	for (const char* name : { "$m", "$c", "$x", "$a" })
		store(name, 1);
	ASSERT_EQ(table->DeclareVariable(&collator, Name("$c").Bytes(), lkLongInteger, 0), kVariableOK);
	LanguageValue object;
	InitLanguageValue(lkObject, 0, object);
	SetCellReference(object, new VJSONObject);
	ASSERT_EQ(table->StoreVariable(&collator, Name("$x").Bytes(), &object), kVariableOK);
	VQzVariable* const recordOfC = table->FindVariable(&collator, Name("$c").Bytes());
	table->RemoveAllVariables(&collator);
	EXPECT_EQ(table->GetCount(), 0u);
	EXPECT_EQ(table->GetSpareCount(), 4u);
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objectsBefore) << "the object went with the call";
	EXPECT_EQ(table->FindVariable(&collator, Name("$c").Bytes()), nullptr);
	EXPECT_EQ(table->FindSpare(&collator, Name("$q").Bytes(), -1), -1);
	EXPECT_EQ(table->FindSpare(nullptr, Name("$c").Bytes(), -1), -1) << "sorted under another collator";
	// Made again out of order, a subset: the places of the sorted search.
	for (const char* name : { "$x", "$c", "$m" }) {
		SCOPED_TRACE(name);
		const int32_t spare = table->FindSpare(&collator, Name(name).Bytes(), 0);
		ASSERT_GE(spare, 0);
		EXPECT_EQ(table->GetLiveSpare(spare), nullptr);
		LanguageValue value;
		InitLanguageValue(lkLongInteger, 0, value);
		VQzVariable* made = table->AddSpare(spare, value);
		ASSERT_NE(made, nullptr);
		EXPECT_EQ(table->GetLiveSpare(spare), made);
		EXPECT_EQ(table->FindSpare(&collator, Name(name).Bytes(), -1), spare);
		EXPECT_EQ(table->FindVariable(&collator, Name(name).Bytes()), made);
		EXPECT_FALSE(made->IsDeclared());
		EXPECT_EQ(made->GetCounter(), 1u);
	}
	EXPECT_EQ(names(), "$c,$m,$x");
	EXPECT_EQ(table->FindVariable(&collator, Name("$c").Bytes()), recordOfC) << "the same record";
	// Emptied again: the search's roads (a declaration, a store) make a kept name again from
	// its record too, and the kept state holds.
	table->RemoveAllVariables(&collator);
	ASSERT_EQ(table->DeclareVariable(&collator, Name("$c").Bytes(), lkLongInteger, 0), kVariableOK);
	EXPECT_EQ(table->FindVariable(&collator, Name("$c").Bytes()), recordOfC);
	EXPECT_TRUE(recordOfC->IsDeclared());
	store("$x", 4);
	EXPECT_GE(table->FindSpare(&collator, Name("$m").Bytes(), -1), 0);
	EXPECT_EQ(names(), "$c,$x");
	// Emptied again: the unused record keeps its place among the others.
	table->RemoveAllVariables(&collator);
	EXPECT_FALSE(recordOfC->IsDeclared());
	EXPECT_EQ(table->GetSpareCount(), 4u);
	const int32_t spareOfA = table->FindSpare(&collator, Name("$a").Bytes(), -1);
	ASSERT_GE(spareOfA, 0);
	LanguageValue value;
	InitLanguageValue(lkReal, 0, value);
	ASSERT_NE(table->AddSpare(spareOfA, value), nullptr);
	// Another addition ends the kept state: the search makes the next one.
	store("$b", 2);
	EXPECT_EQ(table->FindSpare(&collator, Name("$m").Bytes(), -1), -1);
	store("$m", 3);
	EXPECT_EQ(names(), "$a,$b,$m");
	table->RemoveAllVariables(&collator);
	EXPECT_EQ(table->GetSpareCount(), 3u) << "the records of the variables then, no others";
	// A removal drops them.
	const int32_t spareOfB = table->FindSpare(&collator, Name("$b").Bytes(), -1);
	ASSERT_GE(spareOfB, 0);
	InitLanguageValue(lkReal, 0, value);
	ASSERT_NE(table->AddSpare(spareOfB, value), nullptr);
	EXPECT_EQ(table->RemoveVariables(&collator, Name("$b").Bytes()), 1);
	EXPECT_EQ(table->GetSpareCount(), 0u);
	EXPECT_EQ(table->FindSpare(&collator, Name("$a").Bytes(), -1), -1);
	// Names the index holds: a kept one is not found until made again, and the names kept
	// do not grow with the uses.
	table->RemoveAllVariables(&collator);
	for (const char* name : { "g", "$a", "h" })
		store(name, 1);
	table->RemoveAllVariables(&collator);
	EXPECT_EQ(table->FindIndexedVariable(Name("g").Bytes()), nullptr);
	EXPECT_EQ(table->FindVariable(&collator, Name("h").Bytes()), nullptr);
	const size_t namesSize = table->GetNamesBuffer().size();
	for (int round = 0; round < 50; ++round) {
		for (const char* name : { "h", "g" }) {
			const int32_t spare = table->FindSpare(&collator, Name(name).Bytes(), -1);
			ASSERT_GE(spare, 0) << name;
			InitLanguageValue(lkReal, 0, value);
			ASSERT_NE(table->AddSpare(spare, value), nullptr);
			EXPECT_EQ(table->FindIndexedVariable(Name(name).Bytes()), table->GetLiveSpare(spare));
		}
		if (round % 2 == 1)
			store("$new", 1); // made by the search: the next emptying keeps the variables then
		EXPECT_EQ(names(), round % 2 == 1 ? "$new,g,h" : "g,h");
		table->RemoveAllVariables(&collator);
		EXPECT_LE(table->GetNamesBuffer().size(), namesSize);
		// The lookups just made found them by their recent slots: emptied, they are missing.
		EXPECT_EQ(table->FindIndexedVariable(Name("g").Bytes()), nullptr);
		EXPECT_EQ(table->FindVariable(&collator, Name("h").Bytes()), nullptr);
	}
	// The kept records have a bound.
	for (int i = 0; i < 100; ++i)
		store(("v" + std::to_string(i)).c_str(), i);
	for (int round = 0; round < 3; ++round) {
		table->RemoveAllVariables(&collator);
		EXPECT_EQ(table->GetSpareCount(), 64u);
		EXPECT_LE(table->GetIndexedCount(), 64u);
		for (int i = 0; i < 100; ++i)
			store(("v" + std::to_string(i)).c_str(), i);
	}
}

// A kept record's place, answered with the state of the list it was found in, is taken as it
// is only while that list stands: once the list is made again (in another order, or without
// the name), dropped, or the table sorted under another collator, the answer is the search's.
TEST(VariablesKeptLocals, APlaceIsTrustedOnlyInTheListItWasFoundIn)
{
	VCollator collator{ DC_ENGLISH_US };
	VCollator other{ DC_ENGLISH_US };
	struct Change {
		const char* fName;
		std::function<void(VQzVariables&)> fApply; // on the table emptied with "$a", "$b", "$d" kept
		const VCollator* fAfter; // the collator the table is then sorted under
	};
	auto store = [](VQzVariables& ioTable, const VCollator& inCollator, const char* inName) {
		LanguageValue value;
		InitLanguageValue(lkReal, 0, value);
		ASSERT_EQ(ioTable.StoreVariable(&inCollator, Name(inName).Bytes(), &value), kVariableOK);
	};
	const Change changes[] = {
		{ "nothing: the list stands", [](VQzVariables&) {}, &collator },
		{ "made and emptied again from its records", [&](VQzVariables& ioTable) {
			 store(ioTable, collator, "$d");
			 ioTable.RemoveAllVariables(&collator);
		 }, &collator },
		{ "made again with another name, then emptied", [&](VQzVariables& ioTable) {
			 store(ioTable, collator, "$d");
			 store(ioTable, collator, "$c"); // not kept: the next emptying keeps the variables then
			 ioTable.RemoveAllVariables(&collator);
		 }, &collator },
		{ "a removal", [&](VQzVariables& ioTable) {
			 store(ioTable, collator, "$d");
			 ASSERT_EQ(ioTable.RemoveVariables(&collator, Name("$d").Bytes()), 1);
			 store(ioTable, collator, "$b");
			 ioTable.RemoveAllVariables(&collator);
		 }, &collator },
		{ "emptied under another collator", [&](VQzVariables& ioTable) {
			 store(ioTable, other, "$d");
			 store(ioTable, other, "$a");
			 ioTable.RemoveAllVariables(&other);
		 }, &other },
	};
	for (const Change& change : changes) {
		SCOPED_TRACE(change.fName);
		TableHolder table(true);
		for (const char* name : { "$a", "$b", "$d" })
			store(*table, collator, name);
		table->RemoveAllVariables(&collator);
		const uint64_t state = table->GetSparesState();
		EXPECT_NE(state, 0u);
		const int32_t placeOfD = table->FindSpare(&collator, Name("$d").Bytes(), -1);
		ASSERT_EQ(placeOfD, 2);
		change.fApply(*table);
		for (const char* name : { "$d", "$b", "$a", "$c" }) {
			SCOPED_TRACE(name);
			const int32_t searched = table->FindSpare(change.fAfter, Name(name).Bytes(), -1);
			EXPECT_EQ(table->FindSpare(change.fAfter, Name(name).Bytes(), searched, table->GetSparesState()), searched);
			if (std::string(name) == "$d") {
				EXPECT_EQ(table->FindSpare(change.fAfter, Name(name).Bytes(), placeOfD, state), searched) << "the place found before";
			}
		}
	}
	// A table whose records were dropped has no list: no place is trusted.
	TableHolder table(true);
	store(*table, collator, "$a");
	table->RemoveAllVariables(&collator);
	const uint64_t state = table->GetSparesState();
	store(*table, collator, "$a");
	ASSERT_EQ(table->RemoveVariables(&collator, Name("$a").Bytes()), 1);
	EXPECT_EQ(table->GetSparesState(), 0u);
	EXPECT_EQ(table->FindSpare(&collator, Name("$a").Bytes(), 0, state), -1);
}

// A name found missing is made where the search left it, with the text the search made: the
// table then reads as one where StoreVariable made it (order, index, counter, undeclared).
TEST(VariablesFoundOnce, MissesMadeWhereTheSearchLeftThem)
{
	VCollator collator{ DC_ENGLISH_US };
	TableHolder made(true);
	TableHolder stored(true);
	for (const char* name : { "m", "c", "x", "$l", "a", "Z", "$b" }) {
		size_t position = 99;
		VString text;
		ASSERT_EQ(made->FindVariableOrMiss(&collator, Name(name).Bytes(), position, text), nullptr) << name;
		EXPECT_EQ(text, VString(name));
		LanguageValue value;
		InitLanguageValue(lkLongInteger, 0, value);
		ASSERT_TRUE(made->AddFoundMissing(Name(name).Bytes(), std::move(text), position, value)) << name;
		LanguageValue again;
		InitLanguageValue(lkLongInteger, 0, again);
		ASSERT_EQ(stored->StoreVariable(&collator, Name(name).Bytes(), &again), kVariableOK);
		// Found again by the index (or the sorted search for "$" names), not missing.
		size_t unused = 0;
		VString none;
		EXPECT_NE(made->FindVariableOrMiss(&collator, Name(name).Bytes(), unused, none), nullptr) << name;
	}
	std::vector<VString> madeNames, storedNames;
	made->ListNames(madeNames);
	stored->ListNames(storedNames);
	EXPECT_EQ(Join(madeNames), Join(storedNames));
	EXPECT_EQ(made->GetIndexedCount(), stored->GetIndexedCount());
	for (size_t i = 0; i < made->GetCount(); ++i) {
		EXPECT_EQ(made->GetVariableAt(i)->GetCounter(), 1u);
		EXPECT_FALSE(made->GetVariableAt(i)->IsDeclared());
		EXPECT_EQ(made->GetVariableAt(i)->GetNameOffset() >= 0, stored->GetVariableAt(i)->GetNameOffset() >= 0);
	}
	// A name equal under the collator is found, not missed.
	size_t position = 0;
	VString text;
	EXPECT_NE(made->FindVariableOrMiss(&collator, Name("z").Bytes(), position, text), nullptr);
}

// A variable found once is stored into as StoreVariable stores by name: the value taken over,
// counted, whatever the declared kind.
TEST(VariablesFoundOnce, StoresIntoAFoundVariableAsByName)
{
	VCollator collator{ DC_ENGLISH_US };
	TableHolder table(true);
	ASSERT_EQ(table->DeclareVariable(&collator, Name("n").Bytes(), lkLongInteger, 0), kVariableOK);
	VQzVariable* found = table->FindVariable(&collator, Name("n").Bytes());
	ASSERT_NE(found, nullptr);
	const uint32_t counter = found->GetCounter();
	LanguageValue value;
	InitLanguageValue(lkReal, 0, value);
	CellSet<double>(&value, kValueOffset, 2.5);
	ASSERT_EQ(table->StoreFoundVariable(*found, value), kVariableOK);
	EXPECT_EQ(value.fKind, lkUndefined) << "taken over";
	EXPECT_EQ(found->GetCell().fKind, lkReal);
	EXPECT_EQ(CellGet<double>(&found->GetCell(), kValueOffset), 2.5);
	EXPECT_EQ(found->GetCounter(), counter + 1);
	EXPECT_EQ(table->FindVariable(&collator, Name("n").Bytes()), found);
}

// --- Bindings watched

namespace {

// A run's slots as compiled code holds them: three of the scope the table serves and one of
// another scope (a variable of another table, which the table must leave alone).
struct WatchedSlots {
	VQzVariable* fCells[4] = {};
	uBYTE fScopes[4] = { kProcessScope, kLocalScope, kProcessScope, kProcessScope };
	uint64_t fGeneration = 0;
	VariableBindings fBindings;

	WatchedSlots()
	{
		fBindings.fCells = fCells;
		fBindings.fScopes = fScopes;
		fBindings.fCount = 4;
		fBindings.fScope = kProcessScope;
		fBindings.fGeneration = &fGeneration;
	}
	~WatchedSlots() { VQzVariables::Unwatch(fBindings); }
	WatchedSlots(const WatchedSlots&) = delete;
	WatchedSlots& operator=(const WatchedSlots&) = delete;
	void Bind(VQzVariables& ioTable, const VCollator& inCollator, VQzVariable* inOther)
	{
		fCells[0] = ioTable.FindVariable(&inCollator, Name("a").Bytes());
		fCells[1] = inOther;
		fCells[2] = ioTable.FindVariable(&inCollator, Name("b").Bytes());
		fCells[3] = ioTable.FindVariable(&inCollator, Name("c").Bytes());
		fGeneration = ioTable.GetGeneration();
	}
	bool ScopeEmptied() const { return !fCells[0] && !fCells[2] && !fCells[3]; }
	bool ScopeBound() const { return fCells[0] && fCells[2] && fCells[3]; }
};

void StoreLongs(VQzVariables& ioTable, const VCollator& inCollator, std::initializer_list<const char*> inNames)
{
	for (const char* name : inNames) {
		LanguageValue value;
		MakeLong(value, 1);
		ASSERT_EQ(ioTable.StoreVariable(&inCollator, Name(name).Bytes(), &value), kVariableOK) << name;
	}
}

} // namespace

// Every change that may let a variable go empties the slots of the table's scope in each
// watcher and gives it the table's new generation; changes that lose none (stores, additions,
// a missed removal) leave them; a watcher let go, or moved to another table, sees no more.
TEST(VariablesWatched, ChangesThatMayLoseAVariableEmptyTheBoundSlots)
{
	VCollator collator{ DC_ENGLISH_US };
	struct Change {
		const char* fName;
		std::function<void(VQzVariables&)> fDo;
		bool fEmpties;
	};
	const std::vector<Change> changes = {
		{ "delete one", [&](VQzVariables& t) { EXPECT_EQ(t.RemoveVariables(&collator, Name("b").Bytes()), 1); }, true },
		{ "delete by pattern", [&](VQzVariables& t) { EXPECT_EQ(t.RemoveVariables(&collator, Name("@").Bytes()), 3); }, true },
		{ "delete a name missing", [&](VQzVariables& t) { EXPECT_EQ(t.RemoveVariables(&collator, Name("zz").Bytes()), 0); }, false },
		{ "empty", [&](VQzVariables& t) { t.RemoveAllVariables(&collator); }, true },
		// Emptied, made again from the kept records, emptied again (the kept road).
		{ "empty twice", [&](VQzVariables& t) { t.RemoveAllVariables(&collator); StoreLongs(t, collator, { "a", "b", "c" }); t.RemoveAllVariables(&collator); }, true },
		{ "store and add", [&](VQzVariables& t) { StoreLongs(t, collator, { "a", "d", "$e" }); }, false },
	};
	for (const Change& change : changes) {
		SCOPED_TRACE(change.fName);
		TableHolder table(true);
		TableHolder other(true);
		StoreLongs(*table, collator, { "a", "b", "c" });
		StoreLongs(*other, collator, { "x" });
		VQzVariable* const elsewhere = other->FindVariable(&collator, Name("x").Bytes());
		WatchedSlots first;
		WatchedSlots second;
		WatchedSlots letGo;
		WatchedSlots moved;
		for (WatchedSlots* slots : { &first, &second, &letGo, &moved }) {
			table->Watch(slots->fBindings);
			slots->Bind(*table, collator, elsewhere);
			ASSERT_TRUE(slots->ScopeBound());
		}
		table->Watch(first.fBindings); // watched twice: still once in the list
		VQzVariables::Unwatch(letGo.fBindings);
		other->Watch(moved.fBindings);
		const uint64_t before = table->GetGeneration();
		change.fDo(*table);
		for (WatchedSlots* slots : { &first, &second }) {
			EXPECT_EQ(slots->ScopeEmptied(), change.fEmpties);
			EXPECT_EQ(slots->ScopeBound(), !change.fEmpties);
			EXPECT_EQ(slots->fCells[1], elsewhere);
			EXPECT_EQ(slots->fGeneration, table->GetGeneration());
			EXPECT_EQ(slots->fGeneration != before, change.fEmpties);
		}
		for (WatchedSlots* slots : { &letGo, &moved }) {
			EXPECT_TRUE(slots->ScopeBound());
			EXPECT_EQ(slots->fGeneration, before);
		}
		// The one moved is the other table's now.
		EXPECT_EQ(other->RemoveVariables(&collator, Name("x").Bytes()), 1);
		EXPECT_TRUE(moved.ScopeEmptied());
		EXPECT_EQ(moved.fCells[1], elsewhere) << "slots of another scope stay";
		EXPECT_TRUE(letGo.ScopeBound());
	}
}

// A table that ends empties its watchers' slots and lets go of them: their own end (or a
// later Unwatch) touches nothing of it.
TEST(VariablesWatched, ATableThatEndsLetsGoOfItsWatchers)
{
	VCollator collator{ DC_ENGLISH_US };
	WatchedSlots first;
	WatchedSlots second;
	{
		TableHolder table(true);
		StoreLongs(*table, collator, { "a", "b", "c" });
		for (WatchedSlots* slots : { &first, &second }) {
			table->Watch(slots->fBindings);
			slots->Bind(*table, collator, nullptr);
		}
	}
	for (WatchedSlots* slots : { &first, &second }) {
		EXPECT_TRUE(slots->ScopeEmptied());
		EXPECT_EQ(slots->fBindings.fTable, nullptr);
		EXPECT_EQ(slots->fGeneration, 0u);
	}
	VQzVariables::Unwatch(first.fBindings);
}
