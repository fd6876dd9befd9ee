// Column data sources: the sources texts make, variable scopes, array cells and rows, the
// bag forms and their formula blobs.

#include "../FormulaNamesTest.h"
#include "database/application/VQzDatabase.h"
#include "forms/listbox/gridview/GridData.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"

#include "platform/base/VBlob.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Data sources are reference counted, so the owning pointer gives up its reference instead of
// deleting the object, which another holder may still use.
struct GridDataReleaser {
	void operator()(VGridData* inData) const
	{
		if (inData)
			inData->Release();
	}
};
using GridDataPtr = std::unique_ptr<VGridData, GridDataReleaser>;

// Decodes the bytes as UTF-8, which the cases with a lozenge need: its three bytes E2 97 8A must
// become one character before the prefix can be recognised.
VString TextOfUTF8(const char* inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

std::string NameOf(const VGridVariable& inVariable)
{
	VString name;
	inVariable.GetStoredName(name);
	return name.ToUTF8();
}

TEST(GridVariableTest, ScopeComesFromTheNamePrefix)
{
	struct Case {
		// The prefix sets the scope and is cut from the stored name: "<>hdr" is stored as "hdr"
		// with interprocess scope. A lone "<" is no prefix, so "<x" stays whole and has process
		// scope, as does an empty name.
		const char* fName;
		uint8_t fScope;
		const char* fStored;
		// The name saved while "<>" is the interprocess prefix in force, then while "◊" is.
		const char* fSaved;
		const char* fSavedWithLozenge;
	};
	const Case cases[] = {
		{ "$x", kGridLocalScope, "x", "$x", "$x" },
		{ "\xE2\x97\x8Ax", kGridInterprocessScope, "x", "<>x", "\xE2\x97\x8Ax" },
		{ "<>hdr", kGridInterprocessScope, "hdr", "<>hdr", "\xE2\x97\x8Ahdr" },
		{ "<x", kGridProcessScope, "<x", "<x", "<x" },
		{ "x", kGridProcessScope, "x", "x", "x" },
		{ "", kGridProcessScope, "", "", "" },
	};
	// The host database is shared by the whole process. The previous one is kept so that it can be
	// put back at the end; otherwise later tests would reach a pointer to the local host after it
	// is destroyed.
	VQzDatabase* previous = VQzDatabase::GetHostDatabase();
	VQzDatabase host(nullptr);
	VQzDatabase::SetHostDatabase(&host);
	// The pass without settings must come first, since it relies on the default prefix "<>". Once
	// the settings are given to the host they stay for the rest of the test.
	for (bool lozenge : { false, true }) {
		if (lozenge) {
			VRefPtr<VValueBag> settings(new VValueBag, false);
			// The prefix is looked up under nested elements, so each level has to be created in
			// turn. U+25CA is the same character as the bytes E2 97 8A in the cases.
			settings->AddNewElement("com.qz")->AddNewElement("database")->AddNewElement("misc")->SetString("interprocess_prefix", VString(u"\u25CA"));
			host.SetSettings(settings.Get());
		}
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.fName) + (lozenge ? " (lozenge in force)" : ""));
			// The unknown scope asks the constructor to find the scope from the name's prefix.
			VRefPtr<VGridVariable> variable(new VGridVariable(TextOfUTF8(c.fName), kGridUnknownScope), false);
			EXPECT_EQ(variable->GetScope(), c.fScope);
			EXPECT_EQ(NameOf(*variable), c.fStored);
			// Saved with the prefix in force, loaded back the same.
			VValueBag bag;
			variable->SaveToBag(bag);
			VString saved;
			bag.GetString("name", saved);
			EXPECT_EQ(saved.ToUTF8(), lozenge ? c.fSavedWithLozenge : c.fSaved);
			// Loading happens under the same prefix as saving, so scope and stored name must both
			// survive the round trip, although the bag keeps them together in one text.
			VRefPtr<VGridVariable> loaded(new VGridVariable(), false);
			loaded->LoadFromBag(bag);
			EXPECT_EQ(loaded->GetScope(), c.fScope);
			EXPECT_EQ(NameOf(*loaded), c.fStored);
		}
	}
	VQzDatabase::SetHostDatabase(previous);
}

using GridDataFromText = FormulaNamesTest;

TEST_F(GridDataFromText, KindByWhatTheTextNames)
{
	// The table and the field must be known before the texts are parsed, or "[People]Name" could
	// not resolve to a field.
	fCode.AddTable(1, VString("People"));
	fCode.AddField(1, 2, VString("Name"));
	struct Case {
		const char* fText;
		// Decides between a variable and an array for the same text: "x" gives a variable when
		// false and an array when true.
		bool fAsArray;
		int32_t fKind; // -1: no source
		uint8_t fScope;
		const char* fName;
		// Only looked at for expressions. "a+(b" still makes a source, one that is not valid,
		// while the empty text makes none at all.
		bool fValid = true;
	};
	// A constant index is dropped and leaves the plain variable, so "x{2}" names x. An index that
	// is itself a name, as in "x{y}", makes the whole text an expression. A field followed by an
	// operator is an expression too.
	const Case cases[] = {
		{ "$x", false, kGridDataVariable, kGridLocalScope, "x" },
		{ "<>x", false, kGridDataVariable, kGridInterprocessScope, "x" },
		{ "x", false, kGridDataVariable, kGridProcessScope, "x" },
		{ "x{2}", false, kGridDataVariable, kGridProcessScope, "x" },
		{ "x", true, kGridDataArray, kGridProcessScope, "x" },
		{ "$t{1}", true, kGridDataArray, kGridLocalScope, "t" },
		{ "[People]Name", false, kGridDataField, 0, "" },
		{ "[People]Name+\"!\"", false, kGridDataExpression, 0, "" },
		{ "x+1", false, kGridDataExpression, 0, "" },
		{ "x{y}", false, kGridDataExpression, 0, "" },
		{ "a+(b", false, kGridDataExpression, 0, "", false },
		{ "", false, -1, 0, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		GridDataPtr data(MakeGridDataFromText(TextOfUTF8(c.fText), c.fAsArray));
		if (c.fKind < 0) {
			EXPECT_EQ(data, nullptr);
			// The checks below dereference the source, so a case without one has to end at this
			// point.
			continue;
		}
		ASSERT_NE(data, nullptr);
		EXPECT_EQ(data->GetDataKind(), c.fKind);
		if (c.fKind == kGridDataVariable) {
			const VGridVariable& variable = *static_cast<VGridDataVariable&>(*data).GetVariable();
			EXPECT_EQ(variable.GetScope(), c.fScope);
			EXPECT_EQ(NameOf(variable), c.fName);
		} else if (c.fKind == kGridDataArray) {
			auto& array = static_cast<VGridDataArray&>(*data);
			// Level 0 is the array that the text names; its scope and its name without prefix are
			// read separately, so "$t{1}" gives local scope and "t".
			EXPECT_EQ(array.GetLevelScope(0), c.fScope);
			VString name;
			array.GetLevelNameWithoutPrefix(name, 0);
			EXPECT_EQ(name.ToUTF8(), c.fName);
		} else if (c.fKind == kGridDataField) {
			EXPECT_EQ(data->GetDeclaredType(), 0);
		} else {
			EXPECT_EQ(static_cast<VGridDataExpression&>(*data).IsValid(), c.fValid);
		}
	}
}

// A blob of the tag, a size and the bytes given.
VBlobWithPtr FormulaBlob(int32_t inTag, int32_t inSize, const std::vector<uBYTE>& inBytes)
{
	std::vector<uBYTE> bytes(8);
	// The header is eight bytes: the tag at offset 0 and the size at offset 4, both in the
	// machine's byte order. The size is written as given and not derived from the bytes, which
	// lets a case claim 0x7FFFFFFF while the blob holds 8 + 2 = 10 bytes.
	std::memcpy(bytes.data(), &inTag, 4);
	std::memcpy(bytes.data() + 4, &inSize, 4);
	bytes.insert(bytes.end(), inBytes.begin(), inBytes.end());
	return VBlobWithPtr(bytes.data(), bytes.size());
}

TEST_F(GridDataFromText, FormulaBlobsAreCheckedAgainstTheirBytes)
{
	// An intact formula goes through the bag first, so the failures further down can be put down
	// to the damaged data and not to the reader.
	GridDataPtr made(MakeGridDataFromText(VString("x+1"), false));
	ASSERT_NE(made, nullptr);
	VValueBag saved;
	made->SaveToBag(saved);
	MemHandle formula = nullptr;
	int32_t tag = 0;
	ASSERT_EQ(ReadFormulaFromBag(saved, &formula, &tag), VE_OK);
	ASSERT_NE(formula, nullptr);
	EXPECT_EQ(tag, kGridFormulaTag);
	MemHandle original = static_cast<VGridDataExpression&>(*made).GetFormula();
	// The sizes must match before the bytes are compared, because memcmp reads that many bytes
	// from both handles.
	ASSERT_EQ(GetMemHandleSize(formula), GetMemHandleSize(original));
	EXPECT_EQ(std::memcmp(*formula, *original, size_t(GetMemHandleSize(formula))), 0);
	// The handle read from the bag belongs to the caller and is disposed of. The one from
	// GetFormula is only borrowed from the expression and is left alone.
	DisposeMemHandleAndClear(&formula);

	struct Case {
		const char* fWhat;
		std::function<void(VValueBag&)> fSetData;
	};
	// Each case fails at a different point: a size larger than the blob, a size below zero, a size
	// that fits its 20 bytes but whose tokens are unreadable, two bytes where the tag alone takes
	// four, and characters such as the space and "!" that base64 does not have.
	const Case cases[] = {
		{ "2 GB claimed in 10 bytes", [](VValueBag& ioBag) { ioBag.SetAttribute(VValueBag::CDataAttributeName, FormulaBlob(kGridFormulaTag, 0x7FFFFFFF, { 1, 2 })); } },
		{ "a negative size", [](VValueBag& ioBag) { ioBag.SetAttribute(VValueBag::CDataAttributeName, FormulaBlob(kGridFormulaTag, -8, { 1, 2 })); } },
		{ "tokens that do not read", [](VValueBag& ioBag) { ioBag.SetAttribute(VValueBag::CDataAttributeName, FormulaBlob(kGridFormulaTag, 20, std::vector<uBYTE>(20, 0xFF))); } },
		{ "no room for the tag", [](VValueBag& ioBag) { ioBag.SetAttribute(VValueBag::CDataAttributeName, VBlobWithPtr("\x18\0", 2)); } },
		{ "text that is no base64", [](VValueBag& ioBag) { ioBag.SetCData(VString("not a blob!")); } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VValueBag bag;
		c.fSetData(bag);
		// A failed read must leave the caller's handle as it was. The value 1 is no real handle,
		// so it is only compared and never disposed of.
		formula = reinterpret_cast<MemHandle>(1);
		EXPECT_NE(ReadFormulaFromBag(bag, &formula, &tag), VE_OK);
		EXPECT_EQ(formula, reinterpret_cast<MemHandle>(1));
		// The element's text is parsed in place of the formula.
		bag.SetString("string", VString("x+1"));
		// Both classes go through the same fallback: the bag holds an unreadable formula next to
		// the text "x+1". Loading has to recover from the text, and saving again has to write a
		// formula that reads.
		for (VGridData* made : { static_cast<VGridData*>(new VGridDataExpression()), static_cast<VGridData*>(new VGridDataField()) }) {
			GridDataPtr loaded(made);
			loaded->LoadFromBag(bag);
			VValueBag again;
			loaded->SaveToBag(again);
			// Starts as null, so a non-null handle afterwards can only come from the read.
			MemHandle reparsed = nullptr;
			EXPECT_EQ(ReadFormulaFromBag(again, &reparsed, &tag), VE_OK);
			EXPECT_NE(reparsed, nullptr);
			DisposeMemHandleAndClear(&reparsed);
		}
	}
}

TEST_F(GridDataFromText, AnExpressionThatDoesNotParseShowsTheMessageOnItsFirstRow)
{
	// The bag holds text and no formula data, so loading has to parse "a+(b" and fails on the open
	// parenthesis.
	VValueBag bag;
	bag.SetString("string", VString("a+(b"));
	GridDataPtr expression(new VGridDataExpression());
	expression->LoadFromBag(bag);
	EXPECT_FALSE(static_cast<VGridDataExpression&>(*expression).IsValid());
	// The message appears once, on row 1. Later rows still return a cell, with an empty text, so
	// callers do not get null for them.
	const char* expected[] = { "Invalid Expression", "", "" };
	for (int32_t row = 1; row <= 3; ++row) {
		std::unique_ptr<VGridCellValue> cell(expression->GetCellValue(row, 0));
		ASSERT_NE(cell, nullptr);
		VString text;
		cell->GetString(text);
		EXPECT_EQ(text.ToUTF8(), expected[row - 1]) << row;
	}
	// A valid one reads its rows from the cache.
	GridDataPtr valid(MakeGridDataFromText(VString("x+1"), false));
	auto& cached = static_cast<VGridDataExpression&>(*valid);
	// The cache needs its slots before a row can be stored. With two slots from the start of the
	// list, rows 1 and 2 are in the window; only row 2 is filled.
	cached.Resize(2);
	cached.StoreValueForRow(2, VGridCellValue(VLong(42)));
	std::unique_ptr<VGridCellValue> row2(valid->GetCellValue(2, 0));
	std::unique_ptr<VGridCellValue> row1(valid->GetCellValue(1, 0));
	EXPECT_EQ(row2->GetLong(), 42);
	// A row without a cached value gives an empty cell, not null. Array sources differ: they
	// return null for a row they do not have.
	EXPECT_EQ(row1->GetKind(), VK_EMPTY);
}

// A language array held in a cell, read and written through a data source over it.
class ArrayCell {
public:
	// Builds the array in a local object, lets the caller fill it, then moves its value into the
	// cell. The source is made over that same cell, so writes through it change what the test
	// reads back. The fill function runs only inside the constructor, so it may capture locals by
	// reference.
	explicit ArrayCell(uBYTE inKind, const std::function<void(VDataSource_array&)>& inFill)
	{
		VDataSource_array array(inKind, 0);
		inFill(array);
		(void)array.TakeValue(fCell.Get());
		fSource = new VDataSource_cell(fCell.Get());
	}
	// The source refers to fCell, and the body of a destructor runs before members are destroyed,
	// so the source is released while the cell still exists. For the same reason the tests declare
	// an ArrayCell before the columns that use it.
	~ArrayCell() { fSource->Release(); }
	VDataSource* Source() const { return fSource; }
	int32_t Size() const
	{
		// A new view is made on every call, so the size is the cell's present one even after a
		// column has changed the array.
		VDataSource_array array(fSource);
		return array.GetArraySize();
	}

private:
	StLanguageValue fCell;
	// Holds the reference obtained from new, given back in the destructor. Source() returns the
	// pointer without adding one.
	VDataSource* fSource;
};

TEST(GridDataArrayTest, CellsByArrayKindAndDeclaredType)
{
	ArrayCell longs(lkLongArray, [](VDataSource_array& ioArray) {
		(void)ioArray.AppendNumber(5);
		(void)ioArray.AppendNumber(3600);
	});
	GridDataPtr data(MakeArrayDataFromSource(longs.Source()));
	struct Case {
		uint8_t fDeclared;
		uint8_t fValueKind;
		ValueKind fCellKind;
	};
	// The same long elements are read under two declared types. As type 3 the element 3600 is a
	// long; as a time it becomes a duration, and the column's value kind changes along with it.
	for (const Case& c : { Case{ 3, lkLongInteger, VK_LONG }, Case{ kDeclaredTime, lkTime, VK_DURATION } }) {
		SCOPED_TRACE(int(c.fDeclared));
		data->SetDeclaredType(c.fDeclared);
		EXPECT_EQ(data->GetValueKind(), c.fValueKind);
		std::unique_ptr<VGridCellValue> cell(data->GetCellValue(2, 0));
		ASSERT_NE(cell, nullptr);
		EXPECT_EQ(cell->GetKind(), c.fCellKind);
	}
	// With two elements, row 3 is just past the end and -1 lies below the array; both give null
	// instead of an empty cell.
	EXPECT_EQ(std::unique_ptr<VGridCellValue>(data->GetCellValue(3, 0)), nullptr);
	EXPECT_EQ(std::unique_ptr<VGridCellValue>(data->GetCellValue(-1, 0)), nullptr);

	VRefPtr<VJSONObject> object(new VJSONObject, false);
	// The "valueType" property of the object decides the type of its cell. The column itself still
	// reports the object type, so cells of one column can differ from each other.
	object->SetProperty(VString("valueType"), VJSONValue(VString("integer")));
	ArrayCell objects(lkObjectArray, [&](VDataSource_array& ioArray) { (void)ioArray.AppendObject(object.Get()); });
	GridDataPtr objectColumn(MakeArrayDataFromSource(objects.Source()));
	std::unique_ptr<VGridCellValue> objectCell(objectColumn->GetCellValue(1, 0));
	ASSERT_NE(objectCell, nullptr);
	EXPECT_TRUE(objectCell->HasObject());
	EXPECT_EQ(objectCell->GetValueType(), kGridLongInteger);
	EXPECT_EQ(objectColumn->GetValueType(), kGridObject);
}

TEST(GridDataArrayTest, RowsLevelsAndCounts)
{
	ArrayCell shared(lkTextArray, [](VDataSource_array& ioArray) {
		(void)ioArray.AppendString(VString("a"));
		(void)ioArray.AppendString(VString("b"));
	});
	ArrayCell other(lkRealArray, [](VDataSource_array& ioArray) { (void)ioArray.AppendReal(1.5); });
	GridDataPtr first(MakeArrayDataFromSource(shared.Source()));
	GridDataPtr second(MakeArrayDataFromSource(shared.Source()));
	// One list of handled arrays: the array both columns show grows once.
	std::vector<VDataSource*> handled;
	// The first call adds two rows, 2 + 2 = 4, and notes the array in the list. The second column
	// shows the same array, finds it noted and leaves it alone, yet still reports success. Without
	// the shared list the array would end with 6 elements.
	EXPECT_TRUE(first->InsertRows(1, 2, &handled));
	EXPECT_TRUE(second->InsertRows(1, 2, &handled));
	EXPECT_EQ(shared.Size(), 4);
	// With no list there is nothing to check against, so the row is deleted at once: 4 - 1 = 3.
	EXPECT_TRUE(second->DeleteRows(1, 1, nullptr));
	EXPECT_EQ(shared.Size(), 3);

	auto& array = static_cast<VGridDataArray&>(*first);
	VRefPtr<VGridVariable> level(new VGridVariable(other.Source()), false);
	// The level is stored even though the column is not hierarchical; it just does not count until
	// the flag is set.
	array.AddLevel(level.Get());
	// Not hierarchical: the first level alone counts.
	EXPECT_EQ(array.GetLevelCount(), 1);
	// Index -1 means the last level in force. That is level 0 while only one counts, and the added
	// level once the column is hierarchical. An index past the last one gives null.
	EXPECT_EQ(array.GetLevelVariable(-1), array.GetLevelVariable(0));
	array.SetHierarchical(true);
	EXPECT_EQ(array.GetLevelCount(), 2);
	EXPECT_EQ(array.GetLevelVariable(-1), level.Get());
	EXPECT_EQ(array.GetLevelVariable(2), nullptr);
	// True asks for the largest count among the levels and false for the smallest: the text array
	// has 3 elements left and the real array has 1.
	EXPECT_EQ(array.GetElementCount(true), 3);
	EXPECT_EQ(array.GetElementCount(false), 1);
	// A clone takes over both levels but not the hierarchical flag, so the flag has to be set on
	// the copy before its second level shows.
	GridDataPtr copy(array.Clone());
	EXPECT_FALSE(copy->IsHierarchical());
	copy->SetHierarchical(true);
	EXPECT_EQ(copy->GetLevelCount(), 2);
	array.SetHierarchical(false);
	// Setting the flag again afterwards proves that the extra level is really removed and not
	// merely hidden, as it was before the flag was first set.
	array.DropExtraLevels();
	array.SetHierarchical(true);
	EXPECT_EQ(array.GetLevelCount(), 1);

	GridDataPtr empty(MakeEmptyArrayData());
	auto& none = static_cast<VGridDataArray&>(*empty);
	// With no array to look at, the smallest count stays at the highest 32-bit integer and the
	// largest at -1. A caller must not take either for a number of rows.
	EXPECT_EQ(none.GetElementCount(false), 2147483647);
	EXPECT_EQ(none.GetElementCount(true), -1);
	EXPECT_EQ(none.GetValueKind(), lkFixedPascalText);
	EXPECT_EQ(std::unique_ptr<VGridCellValue>(none.GetCellValue(1, 0)), nullptr);
}

std::vector<std::string> CellTexts(VGridData& ioData, int32_t inRows)
{
	std::vector<std::string> texts;
	// Rows count from 1. A missing cell adds an empty text, so the result always has inRows
	// entries but cannot tell a missing cell from an empty one.
	for (int32_t row = 1; row <= inRows; ++row) {
		std::unique_ptr<VGridCellValue> cell(ioData.GetCellValue(row, 0));
		VString text;
		if (cell)
			cell->GetString(text);
		texts.push_back(text.ToUTF8());
	}
	return texts;
}

TEST(GridDataArrayTest, CellsWrittenAndRowsMoved)
{
	ArrayCell texts(lkTextArray, [](VDataSource_array& ioArray) {
		for (const char* text : { "a", "b", "c" })
			(void)ioArray.AppendString(VString(text));
	});
	GridDataPtr column(MakeArrayDataFromSource(texts.Source()));
	EXPECT_FALSE(column->IsReadOnly());
	// The new VString is given away with the call, so the test does not delete it, not even when
	// the write is refused.
	EXPECT_EQ(column->SetCellVValue(2, new VString("B"), 0), 0);
	// Writing past the end does not grow the array: row 4 of three is refused.
	EXPECT_EQ(column->SetCellVValue(4, new VString("past the end"), 0), kGridCellRefused);
	EXPECT_EQ(column->SetCellValue(1, VGridCellValue(), 0), kGridCellRefused);
	// The target is the row's place after the move: a, B, c becomes B, c, a, with "a" ending up as
	// row 3.
	EXPECT_TRUE(column->MoveRow(1, 3));
	EXPECT_EQ(CellTexts(*column, 3), (std::vector<std::string>{ "B", "c", "a" }));

	// An object array's element takes the cell's properties over its own.
	VRefPtr<VJSONObject> element(new VJSONObject, false);
	element->SetProperty(VString("valueType"), VJSONValue(VString("integer")));
	element->SetProperty(VString("value"), VJSONValue(1.0));
	ArrayCell objects(lkObjectArray, [&](VDataSource_array& ioArray) { (void)ioArray.AppendObject(element.Get()); });
	GridDataPtr objectColumn(MakeArrayDataFromSource(objects.Source()));
	VRefPtr<VJSONObject> written(new VJSONObject, false);
	written->SetProperty(VString("value"), VJSONValue(7.0));
	// The written object has no "valueType" of its own, so the type read back later can only come
	// from the element it was merged into.
	written->SetProperty(VString("max"), VJSONValue(5.0));
	EXPECT_EQ(objectColumn->SetCellValue(1, VGridCellValue(written.Get()), 0), 0);
	std::unique_ptr<VGridCellValue> read(objectColumn->GetCellValue(1, 0));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->GetValueType(), kGridLongInteger);
	EXPECT_EQ(read->GetLong(), 7);
	// The merged element holds 7 with a maximum of 5. The write is accepted all the same; being
	// out of range is something the cell reports afterwards.
	EXPECT_FALSE(read->IsInRange());
	// An element of an object array is written from an object, so a cell holding a plain number is
	// refused.
	EXPECT_EQ(objectColumn->SetCellValue(1, VGridCellValue(VLong(3)), 0), kGridCellRefused);

	// Element 0 takes a copy of the object in place of its own: nothing of the object it held
	// stays, and later changes of the cell's object stay out of it.
	{
		VRefPtr<VJSONObject> held(new VJSONObject, false);
		// This label marks the object held before the write. If element 0 were merged like a row,
		// the label would still be found at the end.
		held->SetProperty(VString("label"), VJSONValue(VString("held")));
		VDataSource_array array(objects.Source());
		ASSERT_EQ(array.SetElementObject(0, held.Get()), kDsOK);
		ASSERT_EQ(array.Flush(), kDsOK);
	}
	EXPECT_EQ(objectColumn->SetCellValue(0, VGridCellValue(written.Get()), 0), 0);
	// The change comes after the write, so reading 7 and not 8 from element 0 shows that it does
	// not share the cell's object.
	written->SetProperty(VString("value"), VJSONValue(8.0));
	std::unique_ptr<VGridCellValue> zero(objectColumn->GetCellValue(0, 0));
	ASSERT_NE(zero, nullptr);
	EXPECT_NE(zero->GetObject(), written.Get());
	EXPECT_EQ(zero->GetLong(), 7);
	Real max = 0;
	EXPECT_TRUE(zero->GetObject()->GetPropertyAsReal(VString("max"), max));
	EXPECT_EQ(max, 5.0);
	VString label;
	EXPECT_FALSE(zero->GetObject()->GetPropertyAsString(VString("label"), label)) << label.ToUTF8();
}

std::vector<int> Booleans(VDataSource* inSource)
{
	VDataSource_array array(inSource);
	std::vector<int> values;
	for (int32_t i = 1; i <= array.GetArraySize(); ++i) {
		// 2 is neither false nor true, so an element that could not be read shows up in the
		// comparison instead of passing for false.
		uBYTE value = 2;
		(void)array.GetElementBoolean(i, &value);
		values.push_back(value);
	}
	return values;
}

std::vector<int32_t> Longs(VDataSource* inSource)
{
	VDataSource_array array(inSource);
	std::vector<int32_t> values;
	for (int32_t i = 1; i <= array.GetArraySize(); ++i) {
		// Like the 2 for booleans, -1 marks a failed read, as no array in these tests holds it.
		int32_t value = -1;
		(void)array.GetElementLong(i, &value);
		values.push_back(value);
	}
	return values;
}

void AppendBooleans(VDataSource_array& ioArray, std::initializer_list<bool> inValues)
{
	for (bool value : inValues)
		(void)ioArray.AppendBoolean(value);
}

TEST(GridDataArrayTest, SelectionsKeptInBooleanArrays)
{
	struct Case {
		// Elements count from 1. Here 0 and below stand for the whole array, so start -3 in mode 2
		// clears everything although the count is 1.
		int32_t fStart;
		int32_t fCount;
		// Mode 0 replaces the selection by the range, 1 adds the range and 2 takes it out. From 1
		// 0 1 0 0, start 2 and count 2 give 0 1 1 0 0 in mode 0. A count of 0 in that mode leaves
		// nothing selected.
		int32_t fMode;
		std::vector<int> fAfter;
		// True only if at least one element took another value, so selecting what is already
		// selected reports false.
		bool fChanged;
	};
	// Each case starts from 1 0 1 0 0.
	const Case cases[] = {
		{ 2, 2, 0, { 0, 1, 1, 0, 0 }, true },
		{ 0, 2, 0, { 1, 1, 1, 1, 1 }, true }, // start 0: the whole array, whatever the count
		{ 1, 0, 0, { 0, 0, 0, 0, 0 }, true },
		{ 4, 10, 1, { 1, 0, 1, 1, 1 }, true }, // cut at the array's end
		{ 1, 1, 2, { 0, 0, 1, 0, 0 }, true },
		{ -3, 1, 2, { 0, 0, 0, 0, 0 }, true },
		{ 1, 1, 1, { 1, 0, 1, 0, 0 }, false }, // already selected
		{ 6, 3, 1, { 1, 0, 1, 0, 0 }, false }, // beyond the end
		{ 1, 2147483647, 1, { 1, 1, 1, 1, 1 }, true },
		{ 0, 5, 3, { 1, 0, 1, 0, 0 }, false }, // no such mode
	};
	// The count of 2147483647 from element 1 would overflow a 32-bit sum of start and count, so
	// the range has to be cut to the array without that sum; the result is all five selected.
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "start " << c.fStart << " count " << c.fCount << " mode " << c.fMode);
		ArrayCell selection(lkBooleanArray, [](VDataSource_array& ioArray) { AppendBooleans(ioArray, { true, false, true, false, false }); });
		// Starts as the opposite of what is expected, so a call that never writes it fails the
		// case.
		bool changed = !c.fChanged;
		SelectRangeInBooleanArray(selection.Source(), c.fStart, c.fCount, c.fMode, changed);
		EXPECT_EQ(Booleans(selection.Source()), c.fAfter);
		EXPECT_EQ(changed, c.fChanged);
	}
	// The program's own boolean arrays take the same modes; a start of 0 or below is the range
	// from 1 for the count, not the whole array.
	const Case own[] = {
		{ 2, 2, 0, { 0, 1, 1, 0, 0 }, true },
		{ 0, 2, 0, { 1, 1, 0, 0, 0 }, true },
		{ -3, 1, 2, { 0, 0, 1, 0, 0 }, true },
		{ 4, 10, 1, { 1, 0, 1, 1, 1 }, true },
		{ 1, 2147483647, 1, { 1, 1, 1, 1, 1 }, true },
		{ 2147483647, 2147483647, 1, { 1, 0, 1, 0, 0 }, false },
		{ 1, 1, 1, { 1, 0, 1, 0, 0 }, false },
		{ 0, 5, 3, { 1, 0, 1, 0, 0 }, false },
	};
	// Start -3 with count 1 in mode 2 shows the difference from above: it becomes the range from 1
	// to 1 and gives 0 0 1 0 0, where the language array was cleared. With start and count both
	// 2147483647 the range lies beyond the end and nothing changes.
	for (const Case& c : own) {
		SCOPED_TRACE(testing::Message() << "own: start " << c.fStart << " count " << c.fCount << " mode " << c.fMode);
		// The vector counts from 0 and the start from 1, so start 2 with count 2 touches indexes 1
		// and 2.
		std::vector<bool> array{ true, false, true, false, false };
		bool changed = !c.fChanged;
		SelectRangeInArrayBoolean(array, c.fStart, c.fCount, c.fMode, changed);
		EXPECT_EQ(std::vector<int>(array.begin(), array.end()), c.fAfter);
		EXPECT_EQ(changed, c.fChanged);
	}
	// Only a boolean array keeps a selection.
	ArrayCell longs(lkLongArray, [](VDataSource_array& ioArray) { (void)ioArray.AppendNumber(0); });
	// Set to true beforehand, so the check proves that the flag is written even when the kind of
	// array is refused.
	bool changed = true;
	SelectRangeInBooleanArray(longs.Source(), 1, 1, 1, changed);
	EXPECT_FALSE(changed);
	EXPECT_EQ(Longs(longs.Source()), (std::vector<int32_t>{ 0 }));
}

// A cell whose variable is made anew each time its stamp moves.
class StampedCell : public VDataSource_cell {
public:
	using VDataSource_cell::VDataSource_cell;
	// The column compares this value to find out whether its variable was replaced, so changing
	// fStamp imitates a new variable while the cell stays the same.
	uint32_t GetVariableInfo() override { return fStamp; }
	uint32_t fStamp = 5;
};

TEST(GridDataArrayTest, ArrayRoutinesOfTheFirstLevelAndOfEveryLevel)
{
	ArrayCell flags(lkBooleanArray, [](VDataSource_array& ioArray) { AppendBooleans(ioArray, { false, true, false }); });
	GridDataPtr flagColumn(MakeArrayDataFromSource(flags.Source()));
	auto& flagArray = static_cast<VGridDataArray&>(*flagColumn);
	// Each of these routines acts only on an array of its own kind and on elements that exist; in
	// other cases it quietly leaves the array as it is.
	flagArray.FillBooleans(true);
	EXPECT_EQ(Booleans(flags.Source()), (std::vector<int>{ 1, 1, 1 }));
	flagArray.SetBooleanAt(2, false);
	flagArray.SetBooleanAt(4, false); // no element 4: nothing grows
	flagArray.SetNumberAt(1, 0); // not a number array
	EXPECT_EQ(Booleans(flags.Source()), (std::vector<int>{ 1, 0, 1 }));

	ArrayCell numbers(lkLongArray, [](VDataSource_array& ioArray) {
		(void)ioArray.AppendNumber(1);
		(void)ioArray.AppendNumber(2);
	});
	ArrayCell reals(lkRealArray, [](VDataSource_array& ioArray) { (void)ioArray.AppendReal(0.5); });
	GridDataPtr numberColumn(MakeArrayDataFromSource(numbers.Source()));
	auto& numberArray = static_cast<VGridDataArray&>(*numberColumn);
	numberArray.SetNumberAt(2, 6);
	numberArray.SetNumberAt(3, 9);
	// Neither boolean routine may touch a long array, so the numbers stay 1 and 6; the 9 for the
	// missing element 3 is dropped as well.
	numberArray.FillBooleans(true);
	numberArray.SetBooleanAt(1, true);
	EXPECT_EQ(Longs(numbers.Source()), (std::vector<int32_t>{ 1, 6 }));
	GridDataPtr realColumn(MakeArrayDataFromSource(reals.Source()));
	// Number writes also reach real arrays, where the integer 4 is kept as 4.0.
	static_cast<VGridDataArray&>(*realColumn).SetNumberAt(1, 4);
	double real = 0;
	EXPECT_EQ(VDataSource_array(reals.Source()).GetElementReal(1, &real), kDsOK);
	EXPECT_EQ(real, 4.0);

	// Levels: the long array (2 elements), the boolean array (3), then a cell holding no array.
	StLanguageValue plain;
	// Setting the kind by hand makes the cell hold a plain long, which gives the hierarchy a level
	// that is no array.
	plain->fKind = lkLongInteger;
	VRefPtr<VDataSource> notArray(new VDataSource_cell(plain.Get()), false);
	VRefPtr<VGridVariable> second(new VGridVariable(flags.Source()), false);
	VRefPtr<VGridVariable> third(new VGridVariable(notArray.Get()), false);
	numberArray.AddLevel(second.Get());
	// Not hierarchical: the first level alone.
	EXPECT_EQ(numberArray.SetCurrentElements(2, false), 1);
	EXPECT_EQ(VDataSource_array(numbers.Source()).GetCurrentElement(), 2);
	EXPECT_EQ(VDataSource_array(flags.Source()).GetCurrentElement(), 0);
	EXPECT_TRUE(numberArray.ResizeArrays(4));
	EXPECT_EQ(numbers.Size(), 4);
	// The boolean array is the second level and does not count yet, so it keeps its three elements
	// while the first grows to 4.
	EXPECT_EQ(flags.Size(), 3);
	numberArray.SetHierarchical(true);
	// The long array has 4 elements and the boolean array 3, so 3 is returned, and both can take
	// element 3 as the current one.
	EXPECT_EQ(numberArray.SetCurrentElements(3, true), 3); // the smallest count of the arrays
	EXPECT_EQ(VDataSource_array(flags.Source()).GetCurrentElement(), 3);
	EXPECT_EQ(numberArray.SetCurrentElements(5, false), 2); // no array that long
	// Element 5 exists in neither array, so the current element stays at the 3 set before.
	EXPECT_EQ(VDataSource_array(numbers.Source()).GetCurrentElement(), 3);
	EXPECT_EQ(numberArray.SetCurrentElements(-1, true), 3);
	// A third level that cannot be resized: the two before it are, then it stops.
	numberArray.AddLevel(third.Get());
	// The failure does not undo the levels already handled: both arrays keep their new size of 6
	// although the result is false.
	EXPECT_FALSE(numberArray.ResizeArrays(6));
	EXPECT_EQ(numbers.Size(), 6);
	EXPECT_EQ(flags.Size(), 6);
	// The failed resize must not turn the plain value into an array.
	EXPECT_EQ(plain->fKind, lkLongInteger);

	// Current variables: each bound level's stamp is the one its change test last saw.
	StLanguageValue stampedValue;
	VRefPtr<StampedCell> stamped(new StampedCell(stampedValue.Get()), false);
	GridDataPtr stampedColumn(MakeArrayDataFromSource(stamped.Get()));
	auto& stampedArray = static_cast<VGridDataArray&>(*stampedColumn);
	// No change test has run yet, so there is no remembered stamp to match 5.
	EXPECT_FALSE(stampedArray.AreVariablesCurrent());
	EXPECT_FALSE(stampedArray.AreVariablesCurrent()); // asking remembers nothing
	// This call reports the change and remembers the stamp 5, which is why the next question is
	// answered with true. The order matters: AreVariablesCurrent alone would go on returning
	// false.
	EXPECT_TRUE(stampedArray.HasVariableChanged());
	EXPECT_TRUE(stampedArray.AreVariablesCurrent());
	stamped->fStamp = 6;
	EXPECT_FALSE(stampedArray.AreVariablesCurrent());
	// The level has a name but is not bound to a source, so there is no stamp that could be out of
	// date.
	GridDataPtr unbound(MakeArrayData(VString("names"), kGridProcessScope));
	EXPECT_TRUE(static_cast<VGridDataArray&>(*unbound).AreVariablesCurrent());
}

TEST(GridDataArrayTest, PerRecordSourcesWriteThroughTheirSource)
{
	StLanguageValue value;
	VRefPtr<VDataSource> cell(new VDataSource_cell(value.Get()), false);
	GridDataPtr variable(new VGridDataVariable(new VGridVariable(cell.Get())));
	auto& cache = static_cast<VGridDataVariable&>(*variable);
	// The write below is read back from the cache, so the window must already include row 2.
	cache.Resize(3);
	// One write reaches two places: the variable, whose kind becomes a long, and the cached row,
	// which then gives 7 without evaluating anything.
	EXPECT_EQ(variable->SetCellValue(2, VGridCellValue(VLong(7)), 0), 0);
	EXPECT_EQ(value->fKind, lkLongInteger);
	EXPECT_EQ(std::unique_ptr<VGridCellValue>(variable->GetCellValue(2, 0))->GetLong(), 7);
	EXPECT_EQ(variable->GetValueKind(), lkLongInteger);

	// Unbound: refused, and nothing cached.
	GridDataPtr expression(new VGridDataExpression());
	// The slot for row 2 exists, so finding it empty after the refusal shows that the value was
	// not cached, and not that there was no room for it.
	static_cast<VGridDataExpression&>(*expression).Resize(3);
	EXPECT_EQ(expression->SetCellValue(2, VGridCellValue(VLong(7)), 0), kGridCellRefused);
	EXPECT_EQ(std::unique_ptr<VGridCellValue>(expression->GetCellValue(2, 0))->GetKind(), VK_EMPTY);
	EXPECT_TRUE(expression->IsReadOnly());
	GridDataPtr field(new VGridDataField());
	// Neither a new field nor a new expression is bound to anything that could be written, so both
	// report read-only and refuse the value.
	EXPECT_TRUE(field->IsReadOnly());
	EXPECT_EQ(field->SetCellValue(1, VGridCellValue(VLong(7)), 0), kGridCellRefused);
}

// A column's "datasource" element of that kind with the child given.
VValueBag SourceBag(sLONG inKind, const char* inChild, const std::function<void(VValueBag&)>& inFill)
{
	VValueBag column;
	VValueBag* source = column.AddNewElement("datasource");
	source->SetLong("kind", inKind);
	// A null child name leaves the element out altogether, which is how a source with a kind but
	// no content is made.
	if (inChild)
		inFill(*source->AddNewElement(inChild));
	return column;
}

TEST(GridDataBagTest, SourcesOfTheDatasourceElement)
{
	VValueBag arrays = SourceBag(kGridDataArray, "array", [](VValueBag& ioArray) {
		// The order of the "variable" elements is the order of the levels, and each name carries
		// its scope in its prefix.
		ioArray.AddNewElement("variable")->SetString("name", VString("<>level1"));
		ioArray.AddNewElement("variable")->SetString("name", VString("$level2"));
		ioArray.SetLong("value_kind", 3);
	});
	GridDataPtr array(MakeGridDataFromBag("datasource", arrays));
	ASSERT_NE(array, nullptr);
	ASSERT_EQ(array->GetDataKind(), kGridDataArray);
	auto& levels = static_cast<VGridDataArray&>(*array);
	EXPECT_EQ(levels.GetLevelScope(0), kGridInterprocessScope);
	EXPECT_EQ(levels.GetLevelScope(1), kGridLocalScope);
	// Asking for a level past the last one is allowed and gives the unknown scope.
	EXPECT_EQ(levels.GetLevelScope(2), kGridUnknownScope);
	EXPECT_EQ(array->GetDeclaredType(), 3);
	VValueBag saved;
	array->SaveToBag(saved);
	const VBagArray* variables = saved.GetElements("variable");
	ASSERT_NE(variables, nullptr);
	ASSERT_EQ(variables->GetCount(), 2);
	VString name;
	// GetNth counts from 1, so 2 is the second level. Its name comes back with the "$" that was
	// cut off on loading.
	variables->GetNth(2)->GetString("name", name);
	EXPECT_EQ(name.ToUTF8(), "$level2");
	sLONG kind = 0;
	EXPECT_TRUE(saved.GetLong("value_kind", kind));
	EXPECT_EQ(kind, 3);

	// An array element without variables is its own level; the default type is not saved.
	GridDataPtr single(MakeGridDataFromBag("datasource", SourceBag(kGridDataArray, "array", [](VValueBag& ioArray) { ioArray.SetString("name", VString("names")); })));
	ASSERT_NE(single, nullptr);
	single->GetDataName(name);
	EXPECT_EQ(name.ToUTF8(), "names");
	VValueBag singleSaved;
	single->SaveToBag(singleSaved);
	// The type is left out when it is the default; a reader has to take a missing "value_kind" as
	// that default and not as an error.
	EXPECT_FALSE(singleSaved.GetLong("value_kind", kind));

	GridDataPtr variable(MakeGridDataFromBag("datasource", SourceBag(kGridDataVariable, "variable", [](VValueBag& ioVariable) { ioVariable.SetString("name", VString("$v")); })));
	ASSERT_NE(variable, nullptr);
	EXPECT_EQ(static_cast<VGridDataVariable&>(*variable).GetVariable()->GetScope(), kGridLocalScope);

	// Another kind, or a missing element of the kind, makes no source.
	EXPECT_EQ(GridDataPtr(MakeGridDataFromBag("datasource", SourceBag(7, "array", [](VValueBag&) {}))), nullptr);
	EXPECT_EQ(GridDataPtr(MakeGridDataFromBag("datasource", SourceBag(kGridDataVariable, "array", [](VValueBag&) {}))), nullptr);
	EXPECT_EQ(GridDataPtr(MakeGridDataFromBag("datasource", SourceBag(kGridDataField, nullptr, [](VValueBag&) {}))), nullptr);
	EXPECT_EQ(GridDataPtr(MakeGridDataFromBag("datasource", VValueBag())), nullptr);
}

} // namespace

TEST(GridDataArrayTest, BooleanElementsReadInOnePass)
{
	ArrayCell flags(lkBooleanArray, [](VDataSource_array& ioArray) { AppendBooleans(ioArray, { true, false, false, true, true }); });
	GridDataPtr column(MakeArrayDataFromSource(flags.Source()));
	const auto& array = static_cast<const VGridDataArray&>(*column);
	// As many as asked, never past the array; each as the element read alone gives it.
	for (const int32_t count : { 0, 3, 5, 9 }) {
		std::vector<bool> read;
		ASSERT_TRUE(array.GetBooleanElements(count, read)) << count;
		// Checked before the loop, which would otherwise compare too few elements and still pass.
		ASSERT_EQ(read.size(), size_t(std::min(count, 5))) << count;
		for (int32_t i = 1; i <= int32_t(read.size()); ++i) {
			bool one = false;
			ASSERT_TRUE(array.GetBooleanElement(i, one));
			// Elements count from 1 and the vector from 0, so element i is at i - 1.
			EXPECT_EQ(read[size_t(i - 1)], one) << count << " " << i;
		}
	}
	std::vector<bool> first;
	ASSERT_TRUE(array.GetBooleanElements(5, first));
	// The loop only compares two routines with each other, and both could be wrong in the same
	// way; this compares with the values put in.
	EXPECT_EQ(first, (std::vector<bool>{ true, false, false, true, true }));
	// Another kind of array gives nothing.
	ArrayCell longs(lkLongArray, [](VDataSource_array& ioArray) { (void)ioArray.AppendNumber(1); });
	GridDataPtr numbers(MakeArrayDataFromSource(longs.Source()));
	std::vector<bool> none{ true };
	// Success is told by the return value alone. What the vector holds after a refusal is not
	// checked, so callers should not rely on it.
	EXPECT_FALSE(static_cast<const VGridDataArray&>(*numbers).GetBooleanElements(1, none));
}
