// Object properties read and written through a ds source over a variable.

#include "language/datasources/VDataSource_ds.h"
#include "language/datasources/VDataSource_element.h"

#include "values/tokens/VQzFormulaBuilder.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"
#include "values/LanguageArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A variable cell with its source; the ds sources are made over it.
struct Variable {
	// The cell needs a kind and a mode before anything uses it: the source works on this very
	// cell, and the destructor clears it according to its kind.
	Variable()
	{
		fCell.fKind = lkUndefined;
		fCell.fMode = 0;
		// The false makes the pointer take over the reference that new gives instead of adding
		// one; the same holds for the other sources made with new here.
		fSource = VRefPtr<VDataSource_cell>(new VDataSource_cell(fCell), false);
	}
	// The value is released while fSource still exists. The members go afterwards in reverse
	// order, so fSource drops its reference before the cell it points at disappears.
	~Variable() { ClearLanguageValue(fCell); }
	// The variable holds the JSON text's object or collection ("null" for a null object).
	void HoldObject(const std::string& inJSON)
	{
		// A failing ASSERT_EQ returns from this helper alone, which is why it is void; the calling
		// test carries on.
		VJSONValue value;
		ASSERT_EQ(VJSONImporter::ParseUTF8(inJSON, value), VE_OK);
		ASSERT_EQ(fSource->SetObjectValue(value.GetObject()), kDsOK);
	}
	// The text "null" gives a null collection, which differs from an empty one in storage but also
	// reads a length of 0.
	void HoldCollection(const std::string& inJSON)
	{
		VJSONValue value;
		ASSERT_EQ(VJSONImporter::ParseUTF8(inJSON, value), VE_OK);
		ASSERT_EQ(fSource->SetCollection(value.GetArray()), kDsOK);
	}
	// Makes a new source on every call. Two calls with the same name still see each other's
	// writes, because the value lives in fCell and not in the source.
	VRefPtr<VDataSource_ds> Property(const char* inName, uint32_t inFlags = VDataSource::kConvert) { return VRefPtr<VDataSource_ds>(new VDataSource_ds(fSource.Get(), inName, inFlags), false); }
	std::string Text()
	{
		// Reads through the variable's own source, not through a ds, so a test sees what a write
		// really left in the parent. Stringify adds no blanks, hence the compact expected texts.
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
	// A missing property has a result code of its own, apart from the kDsWrongKind of an
	// unsuitable parent, and the receiving cell stays undefined.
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
	// The null object cannot take a property, so the write has to put a new object into the
	// variable itself. Text reads the variable and would still give null if the object stayed in
	// the source.
	EXPECT_EQ(v.Property("p")->SetLong(7), kDsOK);
	EXPECT_EQ(v.Text(), R"({"p":7})");
	int32_t number = 0;
	// A second source finds the value, which shows that it went through the parent.
	EXPECT_EQ(v.Property("p")->GetLong(number), kDsOK);
	EXPECT_EQ(number, 7);
	// A ds over a ds writes into the inner property's object.
	Variable w;
	w.HoldObject(R"({"o": {}})");
	// The pointer returned by Property("o") dies at the end of this statement, yet outer is used
	// below: a ds has to hold its own reference to its parent.
	VRefPtr<VDataSource_ds> outer(new VDataSource_ds(w.Property("o").Get(), "q", VDataSource::kConvert), false);
	EXPECT_EQ(outer->SetLong(1), kDsOK);
	EXPECT_EQ(w.Text(), R"({"o":{"q":1}})");
	// RetainParentSource returns a reference the caller owns, so it is taken over with false;
	// adding another would leak the parent.
	VRefPtr<VDataSource> parent(outer->RetainParentSource(), false);
	EXPECT_EQ(static_cast<VDataSource_ds*>(parent.Get())->GetPropertyName(), VString("o"));
}

// A collection answers to the names "length" and "__LockerID" itself. Another name, or a parent
// holding a text, gives kDsWrongKind and not kDsNoValue.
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
		// The fValue of a failing row is a filler: it is compared only when a value is expected.
		if (c.fResult == kDsOK) {
			EXPECT_EQ(cell->fKind, lkLongInteger);
			EXPECT_EQ(CellGet<int32_t>(&cell.Get(), kValueOffset), c.fValue) << c.fName;
		}
	}
	Variable nullCollection;
	nullCollection.HoldCollection("null");
	// Starts at -1 so that the 0 expected below can only have been written by GetLong.
	int32_t count = -1;
	EXPECT_EQ(nullCollection.Property("length")->GetLong(count), kDsOK);
	EXPECT_EQ(count, 0);
	// An object's "length" is an ordinary property.
	Variable object;
	object.HoldObject(R"({"length": 9})");
	EXPECT_EQ(object.Property("length")->GetLong(count), kDsOK);
	EXPECT_EQ(count, 9);
}

// With kLenient the property's present kind decides how a boolean or number is stored. Over the
// boolean b, 1 becomes true and 0 becomes false, but 2 fits no boolean and is stored as a number.
// Over the number n, true becomes 1. Without the flag, 1 simply replaces the boolean.
TEST(DataSourceDs, LenientWritesKeepBooleansAndNumbers)
{
	struct Case {
		uint32_t fFlags;
		const char* fProperty;
		// Chooses the setter: true writes fNumber != 0 with SetBoolean, false writes fNumber with
		// SetLong.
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
		// Every case starts from the same object, since the outcome depends on the kind the
		// property has before the write.
		v.HoldObject(R"({"b": false, "n": 4})");
		auto ds = v.Property(c.fProperty, c.fFlags);
		EXPECT_EQ(c.fWriteBoolean ? ds->SetBoolean(c.fNumber != 0) : ds->SetLong(c.fNumber), kDsOK);
		EXPECT_EQ(v.Text(), c.fResult) << c.fProperty << " " << c.fNumber;
	}
}

// With kHandOver the source owns the cell's value as soon as it is called, even if the write then
// fails; a caller that also cleared the value on failure would release it twice.
TEST(DataSourceDs, HandedOverCellIsReleasedWhenParentIsNoObject)
{
	Variable v;
	ASSERT_EQ(v.fSource->SetLong(3), kDsOK);
	LanguageValue cell;
	cell.fKind = lkObject;
	cell.fMode = 0;
	VJSONObject* object = new VJSONObject;
	// The cell takes over the reference from new without adding one, so the count is still 1 here.
	SetCellReference(cell, object);
	// Raises the count to 2. Without this reference the release inside SetValue would delete the
	// object, and its count could not be read below.
	object->Retain();
	EXPECT_EQ(v.Property("p")->SetValue(cell, VDataSource::kHandOver), kDsWrongKind);
	// The cell is reset as well, so clearing it later releases nothing.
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
	// The clone comes with a reference of its own, taken over here, and reads through the same
	// parent as the source it was made from.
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
	// Counts instead of calling the base class, so the notification ends here.
	void NotifyChanged() override { ++fChanges; }
	int fChanges = 0;
};

TEST(DataSourceDs, ContainerIsToldOfChangesOnlyWhenAsked)
{
	for (uint32_t flags : { VDataSource::kConvert, VDataSource::kConvert | VDataSource::kNotifyContainer }) {
		Variable v;
		v.HoldObject(R"({"a": 1})");
		// Built over v's cell, so it sees the object v holds while counting its notifications
		// separately from v.fSource.
		VRefPtr<CountingSource> parent(new CountingSource(v.fCell), false);
		VRefPtr<VDataSource_ds> ds(new VDataSource_ds(parent.Get(), "a", flags), false);
		EXPECT_EQ(ds->SetLong(2), kDsOK);
		ds->NotifyChanged();
		// With the flag, the write and the explicit NotifyChanged together reach the parent twice;
		// without it, neither does.
		EXPECT_EQ(parent->fChanges, (flags & VDataSource::kNotifyContainer) ? 2 : 0);
	}
}

TEST(DataSourceDs, FormulaOfNestedSourcesEndsWithBothAttributes)
{
	Variable v;
	// The variable stays undefined: the formula is made from the property names and needs no
	// value. The cell source adds no token of its own, so just the two members are expected.
	VRefPtr<VDataSource_ds> outer(new VDataSource_ds(v.Property("o").Get(), "q", VDataSource::kConvert), false);
	MemHandle formula = outer->MakeFormula();
	ASSERT_NE(formula, nullptr);
	VQzFormulaBuilder expected;
	expected.AppendMemberToken("o");
	expected.AppendMemberToken("q");
	MemHandle reference = expected.MakeFormulaHandle();
	ASSERT_NE(reference, nullptr);
	ASSERT_EQ(GetMemHandleSize(formula), GetMemHandleSize(reference));
	// The length is passed explicitly because a formula is binary and may contain zero bytes, at
	// which a plain C string would end.
	EXPECT_EQ(std::string(*formula, size_t(GetMemHandleSize(formula))), std::string(*reference, size_t(GetMemHandleSize(reference))));
	// MakeFormula and MakeFormulaHandle both leave their handle to the caller.
	DisposeMemHandle(formula);
	DisposeMemHandle(reference);
}

} // namespace

namespace {

// Each listed source as "name" (ds), "#n" (an element) or "current" (the current element
// number), with what it reads as JSON text.
std::vector<std::string> DescribeSources(const std::vector<VRefPtr<VDataSource>>& inSources)
{
	std::vector<std::string> out;
	for (const VRefPtr<VDataSource>& source : inSources) {
		std::string text;
		if (auto* property = dynamic_cast<VDataSource_ds*>(source.Get())) {
			text = property->GetPropertyName().ToUTF8();
		} else if (auto* element = dynamic_cast<VDataSource_element*>(source.Get())) {
			// These two only receive what GetIndexOrName reports about a name; the description
			// uses the returned index alone.
			VString name;
			bool hasName = false;
			text = element->GetMode() == VDataSource_element::kModeCurrentNumber ? std::string("current") : "#" + std::to_string(element->GetIndexOrName(name, hasName));
		} else {
			text = "?";
		}
		VJSONValue value;
		VString json;
		// A source that cannot be read keeps its bare name, without "=", so a failed read shows up
		// as a different description.
		if (source->GetJSONValue(value) == kDsOK && value.Stringify(json) == VE_OK)
			text += "=" + json.ToUTF8();
		out.push_back(text);
	}
	return out;
}

} // namespace

TEST(DataSourceDs, PropertySourcesOfObjectsAndCollections)
{
	struct Case {
		const char* fJSON;
		bool fCollection;
		bool fShared;
		// Limits the elements listed, not the length reported: with 2, [5, 6, 7] still gives
		// length=3 but stops after #1.
		int32_t fMaxIndex;
		std::vector<std::string> fSources;
	};
	// Properties are listed by name, so b, a, c comes out as a, b, c. "__LockerID" stands first,
	// and only for a shared value. Collection elements count from 0.
	const Case cases[] = {
		{ R"({"b": 1, "a": "x", "c": {"d": 2}})", false, false, 100, { "a=\"x\"", "b=1", "c={\"d\":2}" } },
		{ R"({"b": 1})", false, true, 100, { "__LockerID", "b=1" } },
		{ "null", false, false, 100, {} },
		{ "[5, 6, 7]", true, false, 100, { "length=3", "#0=5", "#1=6", "#2=7" } },
		{ "[5, 6, 7]", true, false, 2, { "length=3", "#0=5", "#1=6" } },
		{ "[5]", true, true, 100, { "__LockerID", "length=1", "#0=5" } },
	};
	for (const Case& c : cases) {
		Variable v;
		if (c.fCollection)
			v.HoldCollection(c.fJSON);
		else
			v.HoldObject(c.fJSON);
		// Declared after v and therefore released before it, which is why a shared value is
		// detached from the locker at the end of the loop body.
		VRefPtr<VStorageLocker> locker(new VStorageLocker, false);
		if (c.fShared) {
			// The storage is set on the very object in the cell. The casts rely on fCollection
			// matching what was stored above, and on the null row not being shared.
			LanguageValue& cell = v.fCell;
			if (c.fCollection)
				static_cast<VJSONArray*>(GetCellReference(cell))->SetStorage(locker.Get());
			else
				static_cast<VJSONObject*>(GetCellReference(cell))->SetStorage(locker.Get());
		}
		std::vector<VRefPtr<VDataSource>> sources;
		v.fSource->ListPropertySources(c.fMaxIndex, true, sources);
		std::vector<std::string> described = DescribeSources(sources);
		// The locker's number is its own: only its place is checked.
		for (std::string& text : described)
			if (text.rfind("__LockerID", 0) == 0)
				text = "__LockerID";
		// EXPECT and not ASSERT: a mismatch must not leave the test before the storage is detached
		// below.
		EXPECT_EQ(described, c.fSources) << c.fJSON << " " << c.fMaxIndex;
		if (c.fShared) {
			if (c.fCollection)
				static_cast<VJSONArray*>(GetCellReference(v.fCell))->SetStorage(nullptr);
			else
				static_cast<VJSONObject*>(GetCellReference(v.fCell))->SetStorage(nullptr);
		}
	}
}

TEST(DataSourceDs, PropertySourcesOfArraysAndOtherValues)
{
	Variable v;
	// Fills the cell directly; fSource sees the array because it refers to the same cell.
	ASSERT_EQ(MakeLanguageArrayValue(v.fCell, lkLongArray, 0, 3), 0);
	std::vector<VRefPtr<VDataSource>> sources;
	v.fSource->ListPropertySources(10, true, sources);
	// The current element number, then elements 0 to 3 (element 0 included).
	ASSERT_EQ(sources.size(), 5u);
	std::vector<std::string> described = DescribeSources(sources);
	// rfind with position 0 tests for a prefix, so the values after "=" are left unchecked.
	EXPECT_EQ(described.front().rfind("current", 0), 0u);
	EXPECT_EQ(described[1].rfind("#0", 0), 0u);
	EXPECT_EQ(described[4].rfind("#3", 0), 0u);
	sources.clear();
	// The current element number does not count against the limit: 1 gives that entry plus one
	// element, so 2 sources.
	v.fSource->ListPropertySources(1, false, sources);
	EXPECT_EQ(sources.size(), 2u);

	// Numbers and unreadable values have no parts.
	Variable number;
	ASSERT_EQ(number.fSource->SetLong(4), kDsOK);
	sources.clear();
	number.fSource->ListPropertySources(10, true, sources);
	EXPECT_TRUE(sources.empty());
	// The base class lists nothing by default, which a source without readable parts relies on.
	VRefPtr<VDataSource> base(new VDataSource, false);
	base->ListPropertySources(10, true, sources);
	EXPECT_TRUE(sources.empty());
}

// The number belongs to one property and grows when that property is written or reported as
// changed. Only the order of two stamps matters, so they are compared with greater-than and not
// with an exact step.
TEST(DataSourceDs, VariableInfoIsThePropertysStamp)
{
	Variable v;
	v.HoldObject(R"({"p": 1, "q": 2})");
	VRefPtr<VDataSource_ds> p = v.Property("p");
	VRefPtr<VDataSource_ds> q = v.Property("q");
	const uint32_t before = p->GetVariableInfo();
	const uint32_t other = q->GetVariableInfo();
	EXPECT_NE(before, 0u);
	p->NotifyChanged();
	const uint32_t touched = p->GetVariableInfo();
	EXPECT_GT(touched, before);
	EXPECT_EQ(p->GetStamp(), touched);
	// The sibling in the same object keeps its stamp.
	EXPECT_EQ(q->GetVariableInfo(), other);
	// A write moves it too.
	EXPECT_EQ(p->SetLong(3), kDsOK);
	EXPECT_GT(p->GetVariableInfo(), touched);
	// A property not there yet, a null object, a parent that holds no object: 0.
	EXPECT_EQ(v.Property("none")->GetVariableInfo(), 0u);
	Variable empty;
	empty.HoldObject("null");
	EXPECT_EQ(empty.Property("p")->GetVariableInfo(), 0u);
	// There is no object here to carry a stamp; the call just has to return.
	empty.Property("p")->NotifyChanged();
	Variable number;
	ASSERT_EQ(number.fSource->SetLong(4), kDsOK);
	EXPECT_EQ(number.Property("p")->GetVariableInfo(), 0u);
}
