// Command bodies called through the shipped catalogue's table with hand-made call blocks:
// the cases methods cannot reach through the interpreter (more arguments than it passes),
// and the registration flags.

#include "language/commands/AggregateCommands.h"
#include "language/commands/ShippedCatalogTest.h"
#include "language/registry/CallBlockHarness.h"
#include "language/registry/LanguageCatalog.h"
#include "values/LanguageArray.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"
#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ulmo;

namespace {

class CommandBodyTest : public ShippedCatalogTest {
protected:
	LanguageValue& LongArray(const std::string& inName, std::vector<int32_t> inValues)
	{
		LanguageValue array;
		EXPECT_EQ(MakeLanguageArrayValue(array, lkLongArray, 0, int32_t(inValues.size())), kLvOK);
		for (size_t i = 0; i < inValues.size(); ++i)
			SetNumericArrayElementFromLong(array, int32_t(i + 1), inValues[i]);
		LanguageValue& reference = Var(inName, array);
		ClearLanguageValue(array);
		return reference;
	}

	std::vector<int32_t> Elements(const std::string& inName)
	{
		std::vector<int32_t> values;
		const LanguageValue& array = VarValue(inName);
		for (int32_t i = 1; i <= GetLanguageArraySize(array); ++i)
			values.push_back(GetNumericArrayElementAsLong(array, i));
		return values;
	}
};

} // namespace

// The sort table holds the first array and 127 companions: one more raises 52, and nothing
// is sorted nor written, the arrays before it included.
TEST_F(CommandBodyTest, ArraySortPastTheTableRaises52AndSortsNothing)
{
	for (int32_t companions : { 127, 128, 200 }) {
		std::vector<LanguageValue*> parameters = { &LongArray("a", { 2, 1 }) };
		for (int32_t i = 1; i <= companions; ++i)
			parameters.push_back(&LongArray("c" + std::to_string(i), { i, -i }));
		Run(229, parameters);
		std::vector<int32_t> errors = TakeErrors();
		if (companions <= 127) {
			EXPECT_TRUE(errors.empty());
			EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 1, 2 }));
			EXPECT_EQ(Elements("c127"), (std::vector<int32_t>{ -127, 127 }));
		} else {
			EXPECT_EQ(errors, std::vector<int32_t>{ 52 }) << companions;
			EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 2, 1 })) << companions;
			EXPECT_EQ(Elements("c1"), (std::vector<int32_t>{ 1, -1 })) << companions;
			EXPECT_EQ(Elements("c128"), (std::vector<int32_t>{ 128, -128 })) << companions;
		}
	}
}

// Each number carries its flag: 0 for the commands that must run cooperatively.
TEST_F(CommandBodyTest, RegistrationFlags)
{
	for (int32_t number : { 218, 282, 293, 308, 352, 360, 392, 623, 1087, 1124 })
		EXPECT_FALSE(sCatalog->IsPreemptiveCommand(number)) << number;
	for (int32_t number : { 1, 26, 8, 34, 94, 214, 219, 229, 718, 907, 1509, 1445, 393, 1066, 1488, 12, 15, 233, 1011, 1012, 1019, 1141, 1554 })
		EXPECT_TRUE(sCatalog->IsPreemptiveCommand(number)) << number;
}

// The bodies of this theme are the program's: none is left to a tool's stand-in.
TEST_F(CommandBodyTest, EveryBuiltNumberHasABody)
{
	const int32_t numbers[] = { 1, 2, 3, 4, 26, 27, 28, 218, 219, 220, 221, 222, 223, 224, 279, 280, 1221, 1222, 1223, 274, 227, 228, 230, 907, 229, 718,
		214, 215, 82, 1509, 295, 259, 89, 226, 282, 283, 284, 285, 286, 293, 301, 305, 306, 307, 352, 604, 1216, 1488, 294, 315, 304, 1470, 308, 1124, 1087, 157,
		8, 9, 94, 95, 98, 99, 539, 17, 18, 19, 20, 21, 22, 100, 34, 623, 10, 11, 1066, 33, 178, 23, 24, 25, 114, 393, 102, 179, 180, 392, 1445,
		16, 12, 231, 232, 234, 233, 15, 13, 14, 91, 90, 360, 1554, 1141, 1142, 1019, 1011, 1012 };
	for (int32_t number : numbers) {
		const VQzLanguageCommand* command = sCatalog->GetCommand(number);
		EXPECT_TRUE(command && command->GetBody()) << number;
	}
}

namespace {

// Answers the field number times the aggregate kind, or the error it is told to.
class FakeFieldAggregates : public IFieldAggregates {
public:
	int32_t ComputeFieldAggregate(CommandCallBlock&, const LanguageValue& inFieldReference, int32_t inKind, LanguageValue& outValue) override
	{
		if (fError != 0)
			return fError;
		InitLanguageValue(lkReal, 0, outValue);
		CellSet<double>(&outValue, kValueOffset, double(CellGet<int16_t>(&inFieldReference, kFieldReferenceFieldOffset)) * inKind);
		return 0;
	}
	int32_t fError = 0;
};

} // namespace

// Fields reach the database layer's aggregates; without them a field raises 48.
TEST_F(CommandBodyTest, FieldAggregatesGoThroughTheInstalledSeam)
{
	LanguageValue& field = NewCell(lkUndefined);
	MakeFieldReferenceCell(field, 1, 3);
	{
		StServiceInstaller<IFieldAggregates> none(FieldAggregatesSlot(), nullptr);
		Run(1, { &field });
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 48 });
	}

	FakeFieldAggregates aggregates;
	StServiceInstaller<IFieldAggregates> installed(FieldAggregatesSlot(), &aggregates);
	Run(2, { &field });
	EXPECT_TRUE(TakeErrors().empty());
	EXPECT_EQ(fResult.fKind, lkReal);
	EXPECT_EQ(CellGet<double>(&fResult, kValueOffset), 6.0);
	Run(27, { &field });
	EXPECT_EQ(CellGet<double>(&fResult, kValueOffset), 21.0);
	aggregates.fError = 28;
	Run(26, { &field });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 28 });
}

// --- Objects and JSON text

namespace {

constexpr int32_t kJSONTextToValue = 1218;
constexpr int32_t kCollectionFillFromArrays = 1563;
constexpr int32_t kObjectPropertiesSet = 1220;

// The star marker "*" as a parameter.
LanguageValue& StarMarker()
{
	static LanguageValue sCell;
	MakeOperatorReferenceCell(sCell, 3);
	return sCell;
}

} // namespace

// Date texts become dates only when the process's date mode is 2.
TEST_F(CommandBodyTest, JSONTextToValueReadsDatesByTheDateMode)
{
	struct Row {
		int32_t fMode;
		uBYTE fKind;
	};
	for (Row row : { Row{ 1, lkUnicodeText }, Row{ 2, lkDate } }) {
		fFrame->GetLanguageContext()->SetDateConversionMode(row.fMode);
		Run(kJSONTextToValue, { &Text("\"2020-01-02\"") });
		EXPECT_EQ(fResult.fKind, row.fKind) << "mode " << row.fMode;
		ClearLanguageValue(fResult);
		fResult.fKind = lkUndefined;
	}
}

// The star after the kind records the lines of the values in one more property.
TEST_F(CommandBodyTest, JSONTextToValueWithTheStarRecordsPathsAndLines)
{
	Run(kJSONTextToValue, { &Text("{\n\"a\":1,\n\"b\":[2]\n}"), &Long(38), &StarMarker() });
	ASSERT_EQ(fResult.fKind, lkObject);
	auto* object = static_cast<VJSONObject*>(GetCellReference(fResult));
	VJSONValue lines = object->GetProperty(VJSONImporter::sNameOfThePropertyWithPathsAndLines);
	ASSERT_TRUE(lines.IsObject());
	EXPECT_EQ(lines.GetObject()->GetProperty(VString("b")).GetNumber(), 3);
	EXPECT_TRUE(TakeErrors().empty());
}

// A shared collection another task holds in use: filling it from arrays waits for nothing and
// changes nothing; it raises -10721 instead.
TEST_F(CommandBodyTest, SharedValuesOutsideUseAreRefused)
{
	VRefPtr<VJSONArray> shared(VJSONArray::NewShared(), false);
	LanguageValue collection;
	collection.fKind = lkUndefined;
	bool owned = false;
	SetLanguageValueFromJSON(VJSONValue(shared.Get()), collection, 0, &owned);
	LanguageValue array;
	ASSERT_EQ(MakeLanguageArrayValue(array, lkLongArray, 0, 2), kLvOK);
	Var("a", array);
	ClearLanguageValue(array);
	Run(kCollectionFillFromArrays, { &collection, &VarRef("a") });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ -10721 });
	EXPECT_EQ(shared->GetCount(), 0u);

	// Inside Use the same call fills it.
	shared->Use();
	Run(kCollectionFillFromArrays, { &collection, &VarRef("a") });
	shared->EndUse();
	EXPECT_TRUE(TakeErrors().empty());
	EXPECT_EQ(shared->GetCount(), 2u);

	VRefPtr<VJSONObject> object(VJSONObject::NewShared(), false);
	LanguageValue objectCell;
	objectCell.fKind = lkUndefined;
	SetLanguageValueFromJSON(VJSONValue(object.Get()), objectCell, 0, &owned);
	Var("o", objectCell);
	Run(kObjectPropertiesSet, { &VarRef("o"), &Text("a"), &Long(1) });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ -10721 });
	EXPECT_TRUE(object->IsEmpty());
	ClearLanguageValue(objectCell);
	ClearLanguageValue(collection);
}

// array_elements_insert, array_elements_delete and the declarations change a whole variable's
// array where its context keeps it (the same storage after, each edit counted as one change: no copy in and
// out, which made filling an array element by element quadratic); an edit refused counts
// nothing; a context that keeps no cells gets the array written back.
TEST_F(CommandBodyTest, ArrayEditsChangeAKeptVariableWhereItIs)
{
	fContext->fKeepsCells = true;
	fContext->fWriteModes.clear(); // the system variables'
	LanguageValue& a = LongArray("a", { 1, 2, 3 });
	const MemHandle storage = GetArrayHandle(*fContext->GetVariableCell(1, reinterpret_cast<const uBYTE*>("\001a"), 0));
	Run(227, { &a, &Long(2) });
	EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 1, 0, 2, 3 }));
	Run(227, { &a, &Long(9), &Long(2) });
	Run(228, { &a, &Long(1), &Long(2) });
	EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 2, 3, 0, 0 }));
	EXPECT_TRUE(TakeErrors().empty());
	EXPECT_EQ(GetArrayHandle(*fContext->GetVariableCell(1, reinterpret_cast<const uBYTE*>("\001a"), 0)), storage);
	EXPECT_EQ(fContext->fCountedChanges, (std::vector<std::string>{ "a", "a", "a" }));
	EXPECT_TRUE(fContext->fWriteModes.empty());
	Run(228, { &a, &Long(0) });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 53 });
	EXPECT_EQ(fContext->fCountedChanges.size(), 3u);
	EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 2, 3, 0, 0 }));
	// A declaration of the array's own kind resizes it where it is; another kind makes a new one.
	Run(221, { &a, &Long(6) });
	EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 2, 3, 0, 0, 0, 0 }));
	Run(221, { &a, &Long(-1) });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 59 });
	Run(221, { &a, &Long(4) });
	EXPECT_EQ(GetArrayHandle(*fContext->GetVariableCell(1, reinterpret_cast<const uBYTE*>("\001a"), 0)), storage);
	EXPECT_EQ(fContext->fCountedChanges.size(), 5u);
	EXPECT_TRUE(fContext->fWriteModes.empty());
	Run(219, { &a, &Long(2) });
	EXPECT_EQ(fContext->fWriteModes.size(), 1u);
	EXPECT_EQ(VarValue("a").fKind, lkRealArray);
	Run(221, { &a, &Long(4) });
	fContext->fWriteModes.clear();
	fContext->fKeepsCells = false;
	Run(228, { &a, &Long(4) });
	EXPECT_EQ(Elements("a"), (std::vector<int32_t>{ 0, 0, 0 }));
	EXPECT_EQ(fContext->fWriteModes.size(), 1u);
	EXPECT_EQ(fContext->fCountedChanges.size(), 5u);
}
