// Object properties read and written through a ds source over a variable.

#include "forms/datasources/VDataSource_ds.h"

#include "language/tokens/VQzFormulaBuilder.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// A variable cell with its source; the ds sources are made over it.
struct Variable {
	Variable()
	{
		fCell.fKind = lkUndefined;
		fCell.fMode = 0;
		fSource = VRefPtr<VDataSource_cell>(new VDataSource_cell(fCell), false);
	}
	~Variable() { ClearLanguageValue(fCell); }
	// The variable holds the JSON text's object or collection ("null" for a null object).
	void HoldObject(const std::string& inJSON)
	{
		VJSONValue value;
		ASSERT_EQ(VJSONImporter::ParseUTF8(inJSON, value), VE_OK);
		ASSERT_EQ(fSource->SetObjectValue(value.GetObject()), kDsOK);
	}
	void HoldCollection(const std::string& inJSON)
	{
		VJSONValue value;
		ASSERT_EQ(VJSONImporter::ParseUTF8(inJSON, value), VE_OK);
		ASSERT_EQ(fSource->SetCollectionValue(value.GetArray()), kDsOK);
	}
	VRefPtr<VDataSource_ds> Property(const char* inName, uint32_t inFlags = VDataSource::kConvert) { return VRefPtr<VDataSource_ds>(new VDataSource_ds(fSource.Get(), inName, inFlags), false); }
	std::string Text()
	{
		VJSONValue value;
		EXPECT_EQ(fSource->GetJSONValue(value), kDsOK);
		VString text;
		EXPECT_EQ(value.Stringify(text), VE_OK);
		return text.ToUTF8();
	}
	LanguageValue fCell;
	VRefPtr<VDataSource_cell> fSource;
};

TEST(DataSourceDs, ReadsAndWritesTheParentsProperty)
{
	Variable v;
	v.HoldObject(R"({"a": 5, "s": "x"})");
	int32_t number = 0;
	EXPECT_EQ(v.Property("a")->GetLong(number), kDsOK);
	EXPECT_EQ(number, 5);
	StLanguageValue missing;
	EXPECT_EQ(v.Property("nope")->GetValue(missing.Get()), kDsNoValue);
	EXPECT_EQ(missing->fKind, lkUndefined);
	EXPECT_EQ(v.Property("s")->SetString("y"), kDsOK);
	EXPECT_EQ(v.Text(), R"({"a":5,"s":"y"})");
	// An undefined value writes nothing and succeeds.
	LanguageValue empty;
	empty.fKind = lkUndefined;
	empty.fMode = 0;
	EXPECT_EQ(v.Property("a")->SetValue(empty, 0), kDsOK);
	EXPECT_EQ(v.Text(), R"({"a":5,"s":"y"})");
}

TEST(DataSourceDs, WriteThroughNullObjectMakesOne)
{
	Variable v;
	v.HoldObject("null");
	EXPECT_EQ(v.Property("p")->SetLong(7), kDsOK);
	EXPECT_EQ(v.Text(), R"({"p":7})");
	int32_t number = 0;
	EXPECT_EQ(v.Property("p")->GetLong(number), kDsOK);
	EXPECT_EQ(number, 7);
	// A ds over a ds writes into the inner property's object.
	Variable w;
	w.HoldObject(R"({"o": {}})");
	VRefPtr<VDataSource_ds> outer(new VDataSource_ds(w.Property("o").Get(), "q", VDataSource::kConvert), false);
	EXPECT_EQ(outer->SetLong(1), kDsOK);
	EXPECT_EQ(w.Text(), R"({"o":{"q":1}})");
	VRefPtr<VDataSource> parent(outer->RetainParentSource(), false);
	EXPECT_EQ(static_cast<VDataSource_ds*>(parent.Get())->GetPropertyName(), VString("o"));
}

TEST(DataSourceDs, CollectionPseudoProperties)
{
	struct Case {
		const char* fCollection; // null: a text
		const char* fName;
		int32_t fResult;
		int32_t fValue;
	};
	const Case cases[] = {
		{ "[1, 2, 3]", "length", kDsOK, 3 },
		{ "[]", "length", kDsOK, 0 },
		{ "[1]", "__LockerID", kDsOK, 0 },
		{ "[1]", "other", kDsWrongKind, 0 },
		{ nullptr, "length", kDsWrongKind, 0 },
	};
	for (const Case& c : cases) {
		Variable v;
		if (c.fCollection)
			v.HoldCollection(c.fCollection);
		else
			ASSERT_EQ(v.fSource->SetString("abc"), kDsOK);
		StLanguageValue cell;
		EXPECT_EQ(v.Property(c.fName)->GetValue(cell.Get()), c.fResult) << c.fName;
		if (c.fResult == kDsOK) {
			EXPECT_EQ(cell->fKind, lkLongInteger);
			EXPECT_EQ(CellGet<int32_t>(&cell.Get(), kValueOffset), c.fValue) << c.fName;
		}
	}
	Variable nullCollection;
	nullCollection.HoldCollection("null");
	int32_t count = -1;
	EXPECT_EQ(nullCollection.Property("length")->GetLong(count), kDsOK);
	EXPECT_EQ(count, 0);
	// An object's "length" is an ordinary property.
	Variable object;
	object.HoldObject(R"({"length": 9})");
	EXPECT_EQ(object.Property("length")->GetLong(count), kDsOK);
	EXPECT_EQ(count, 9);
}

TEST(DataSourceDs, LenientWritesKeepBooleansAndNumbers)
{
	struct Case {
		uint32_t fFlags;
		const char* fProperty;
		bool fWriteBoolean;
		int32_t fNumber;
		const char* fResult;
	};
	const uint32_t lenient = VDataSource::kConvert | VDataSource::kLenient;
	const Case cases[] = {
		{ lenient, "b", false, 1, R"({"b":true,"n":4})" },
		{ lenient, "b", false, 0, R"({"b":false,"n":4})" },
		{ lenient, "b", false, 2, R"({"b":2,"n":4})" },
		{ lenient, "n", true, 1, R"({"b":false,"n":1})" },
		{ VDataSource::kConvert, "b", false, 1, R"({"b":1,"n":4})" },
	};
	for (const Case& c : cases) {
		Variable v;
		v.HoldObject(R"({"b": false, "n": 4})");
		auto ds = v.Property(c.fProperty, c.fFlags);
		EXPECT_EQ(c.fWriteBoolean ? ds->SetBoolean(c.fNumber != 0) : ds->SetLong(c.fNumber), kDsOK);
		EXPECT_EQ(v.Text(), c.fResult) << c.fProperty << " " << c.fNumber;
	}
}

TEST(DataSourceDs, HandedOverCellIsReleasedWhenParentIsNoObject)
{
	Variable v;
	ASSERT_EQ(v.fSource->SetLong(3), kDsOK);
	LanguageValue cell;
	cell.fKind = lkObject;
	cell.fMode = 0;
	VJSONObject* object = new VJSONObject;
	SetCellReference(cell, object);
	object->Retain();
	EXPECT_EQ(v.Property("p")->SetValue(cell, VDataSource::kHandOver), kDsWrongKind);
	EXPECT_EQ(cell.fKind, lkUndefined);
	// Only the test's own reference is left.
	EXPECT_EQ(object->GetRefCount(), 1);
	object->Release();
}

TEST(DataSourceDs, CloneReadsTheSameProperty)
{
	Variable v;
	v.HoldObject(R"({"a": "t"})");
	auto ds = v.Property("a");
	VRefPtr<VDataSource> copy(ds->Clone(), false);
	VString text;
	EXPECT_EQ(copy->GetString(text), kDsOK);
	EXPECT_EQ(text, VString("t"));
	EXPECT_EQ(copy->GetKind(nullptr), lkUnicodeText);
	EXPECT_TRUE(copy->CanChangeKind());
}

// A variable's source that counts the changes it is told of.
class CountingSource : public VDataSource_cell {
public:
	using VDataSource_cell::VDataSource_cell;
	void NotifyChanged() override { ++fChanges; }
	int fChanges = 0;
};

TEST(DataSourceDs, ContainerIsToldOfChangesOnlyWhenAsked)
{
	for (uint32_t flags : { VDataSource::kConvert, VDataSource::kConvert | VDataSource::kNotifyContainer }) {
		Variable v;
		v.HoldObject(R"({"a": 1})");
		VRefPtr<CountingSource> parent(new CountingSource(v.fCell), false);
		VRefPtr<VDataSource_ds> ds(new VDataSource_ds(parent.Get(), "a", flags), false);
		EXPECT_EQ(ds->SetLong(2), kDsOK);
		ds->NotifyChanged();
		EXPECT_EQ(parent->fChanges, (flags & VDataSource::kNotifyContainer) ? 2 : 0);
	}
}

TEST(DataSourceDs, FormulaOfNestedSourcesEndsWithBothAttributes)
{
	Variable v;
	VRefPtr<VDataSource_ds> outer(new VDataSource_ds(v.Property("o").Get(), "q", VDataSource::kConvert), false);
	MemHandle formula = outer->MakeFormula();
	ASSERT_NE(formula, nullptr);
	VQzFormulaBuilder expected;
	expected.AppendMemberToken("o");
	expected.AppendMemberToken("q");
	MemHandle reference = expected.MakeFormulaHandle();
	ASSERT_NE(reference, nullptr);
	ASSERT_EQ(GetMemHandleSize(formula), GetMemHandleSize(reference));
	EXPECT_EQ(std::string(*formula, size_t(GetMemHandleSize(formula))), std::string(*reference, size_t(GetMemHandleSize(reference))));
	DisposeMemHandle(formula);
	DisposeMemHandle(reference);
}

} // namespace
