// The data source kinds that stand on another source or on nothing: null, object, element,
// query-by-example and context-parameter sources, and the parameter kind declaration.

#include "language/datasources/VDataSource_contextParameter.h"
#include "language/datasources/VDataSource_element.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_field_qbe.h"
#include "language/datasources/VDataSource_null.h"
#include "language/datasources/VDataSource_object.h"
#include "language/datasources/VDataSource_parameter.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "values/VQzPointer.h"

#include "language/interpreter/calcblock.h"
#include "values/LanguageArray.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <gtest/gtest.h>

#include <map>

using namespace ulmo;

namespace {

// Overwrites kind, mode and payload without clearing the cell first, so it suits only cells that
// own nothing, such as fresh ones or raw memory.
void SetLong(LanguageValue& outCell, int32_t inValue)
{
	outCell.fKind = lkLongInteger;
	outCell.fMode = 0;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

// Like SetLong it releases nothing; it also serves to bring an uninitialised cell into a valid
// state, as the frame test does with values[1].
void SetReal(LanguageValue& outCell, double inValue)
{
	outCell.fKind = lkReal;
	outCell.fMode = 0;
	CellSet<double>(&outCell, kValueOffset, inValue);
}

// A long array 10, 20, 30 whose current element is 3, in a cell the test keeps.
class ElementSourceTest : public ::testing::Test {
protected:
	// Runs before each test of the fixture, so a test may change the array or its current element
	// without disturbing the next one.
	void SetUp() override
	{
		ASSERT_EQ(MakeLanguageArrayValue(*fArray, lkLongArray, 0, 3), kLvOK);
		// Array elements count from 1, so i * 10 puts 10, 20 and 30 in elements 1 to 3.
		for (int32_t i = 1; i <= 3; ++i) {
			LanguageValue value;
			SetLong(value, i * 10);
			ASSERT_EQ(SetLanguageArrayElement(*fArray, i, -1, value, kSetElementConvert), kLvOK);
		}
		SetArrayCurrentElement(*fArray, 3);
		// The source works on fArray itself rather than on a copy: the tests write through element
		// sources and then look at fArray directly.
		fContainer = VRefPtr<VDataSource>(new VDataSource_value(*fArray, false, VDataSource::kConvert), false);
	}
	// Expects rather than asserts, so a failed read is reported and the test goes on; -999 is a
	// value that no element holds, which makes such a failure easy to tell apart.
	int32_t Read(VDataSource* inSource)
	{
		int32_t value = -999;
		EXPECT_EQ(inSource->GetLong(value), kDsOK);
		return value;
	}

	// Declared before fContainer so that it is destroyed after it; the container refers to this
	// cell for as long as it lives.
	StLanguageValue fArray;
	VRefPtr<VDataSource> fContainer;
};

} // namespace

TEST(NullDataSource, DesignatesNothing)
{
	// Two option bits are set so that the comparison with the clone's flags below has something
	// other than zero to carry over.
	VRefPtr<VDataSource> source(new VDataSource_null(VDataSource::kConvert | VDataSource::kLenient), false);
	StLanguageValue cell;
	EXPECT_EQ(source->GetValue(*cell), kDsNoValue);
	EXPECT_EQ(cell->fKind, lkUndefined);
	EXPECT_EQ(source->SetLong(5), kDsNotWritable);
	// True although the write just above was refused: a caller must go by the result of the write,
	// not by this answer.
	EXPECT_TRUE(source->IsWritable());
	EXPECT_EQ(source->GetKind(nullptr), lkUndefined);
	VRefPtr<VDataSource> clone(source->Clone(), false);
	ASSERT_TRUE(clone);
	EXPECT_EQ(clone->GetOptionFlags(), source->GetOptionFlags());
}

TEST_F(ElementSourceTest, ModesReadAndSelectElements)
{
	// The three sources share one container and keep no value of their own, so what one of them
	// changes shows in the next read of the others.
	VRefPtr<VDataSource> number(MakeElementModeSource(fContainer.Get(), VDataSource_element::kModeCurrentNumber, VDataSource::kConvert), false);
	VRefPtr<VDataSource> current(MakeElementModeSource(fContainer.Get(), VDataSource_element::kModeCurrentElement, VDataSource::kConvert), false);
	VRefPtr<VDataSource> second(MakeElementSource(fContainer.Get(), 2, false, VDataSource::kConvert), false);
	// With element 3 current, the number mode gives the position 3 while the element mode gives
	// what is stored there, 30.
	EXPECT_EQ(Read(number.Get()), 3);
	EXPECT_EQ(Read(current.Get()), 30);
	EXPECT_EQ(Read(second.Get()), 20);
	// Writing a number through the current-number mode selects that element.
	EXPECT_EQ(number->SetLong(1), kDsOK);
	// The write of 1 moved the selection and left the elements alone. The current source was not
	// made anew, yet it now reads 10 instead of 30, because it looks up the selection at each
	// read.
	EXPECT_EQ(GetArrayCurrentElement(*fArray), 1);
	EXPECT_EQ(Read(current.Get()), 10);
	// A boolean selects nothing.
	EXPECT_EQ(number->SetBoolean(true), kDsWrongKind);
	// Element 2 goes from 20 to 25 in the test's own cell, with no separate flush needed.
	EXPECT_EQ(second->SetLong(25), kDsOK);
	EXPECT_EQ(GetNumericArrayElementAsLong(*fArray, 2), 25);
	// The array has three elements, so 4 is the first position past the end; a write there is
	// refused like a read and does not grow the array.
	VRefPtr<VDataSource> past(MakeElementSource(fContainer.Get(), 4, false, VDataSource::kConvert), false);
	StLanguageValue cell;
	EXPECT_EQ(past->GetValue(*cell), kDsOutOfRange);
	EXPECT_EQ(past->SetLong(1), kDsOutOfRange);
	// Array writes are refused in collection mode.
	VRefPtr<VDataSource> collectionMode(MakeElementSource(fContainer.Get(), 1, true, VDataSource::kConvert), false);
	EXPECT_EQ(collectionMode->SetLong(1), kDsWrongKind);
	// RetainParentSource gives the caller a reference, which the VRefPtr releases. The parent is
	// the very container passed in, not a clone.
	VRefPtr<VDataSource> parent(second->RetainParentSource(), false);
	EXPECT_EQ(parent.Get(), fContainer.Get());
}

TEST(ElementSources, CollectionsObjectsBlobsAndOtherKinds)
{
	StLanguageValue collectionCell;
	// The raw pointer stays usable while collectionCell holds the collection, which lets the test
	// inspect entries without going through a source.
	VJSONArray* collection = new VJSONArray;
	collection->Push(VJSONValue(true));
	collection->Push(VJSONValue(Real(7)));
	collectionCell->fKind = lkCollection;
	// SetCellReference adds no reference of its own, so the one from new passes to the cell and
	// the test must not release it.
	SetCellReference(*collectionCell, collection);
	VRefPtr<VDataSource> container(new VDataSource_value(*collectionCell, false, VDataSource::kConvert), false);
	// In collection mode positions count from 0: 0 is the boolean, 1 the number, and 2 is already
	// past the two entries. Outside that mode array elements count from 1.
	VRefPtr<VDataSource> first(MakeElementSource(container.Get(), 0, true, VDataSource::kConvert), false);
	VRefPtr<VDataSource> lenientFirst(MakeElementSource(container.Get(), 0, true, VDataSource::kConvert | VDataSource::kLenient), false);
	VRefPtr<VDataSource> third(MakeElementSource(container.Get(), 2, true, VDataSource::kConvert), false);
	bool flag = false;
	EXPECT_EQ(first->GetBoolean(flag), kDsOK);
	EXPECT_TRUE(flag);
	StLanguageValue cell;
	EXPECT_EQ(third->GetValue(*cell), kDsOutOfRange);
	// With the lenient bit a 1 over a boolean stays a boolean; without it becomes a number.
	EXPECT_EQ(lenientFirst->SetLong(1), kDsOK);
	EXPECT_TRUE(collection->GetNth(0).IsBool());
	EXPECT_EQ(first->SetLong(1), kDsOK);
	EXPECT_TRUE(collection->GetNth(0).IsNumber());
	// Outside collection mode a collection takes no write.
	VRefPtr<VDataSource> plain(MakeElementSource(container.Get(), 1, false, VDataSource::kConvert), false);
	// Position 1 exists, so the refusal comes from the mode and not from the range.
	EXPECT_EQ(plain->SetLong(1), kDsWrongKind);

	// Objects: an index source's text names the property, its number picks the position.
	StLanguageValue objectCell;
	// The order of the two properties matters: "a" takes position 0 and "b" position 1, which the
	// lookup by number relies on.
	VJSONObject* object = new VJSONObject;
	object->SetProperty("a", VJSONValue(Real(1)));
	object->SetProperty("b", VJSONValue(Real(2)));
	objectCell->fKind = lkObject;
	SetCellReference(*objectCell, object);
	VRefPtr<VDataSource> objectSource(new VDataSource_value(*objectCell, false, VDataSource::kConvert), false);
	StLanguageValue nameCell;
	SetLanguageValueFromString("b", *nameCell);
	VRefPtr<VDataSource> nameSource(new VDataSource_value(*nameCell, true, VDataSource::kConvert), false);
	VRefPtr<VDataSource> byName(MakeElementSourceByIndexSource(objectSource.Get(), nameSource.Get(), true, VDataSource::kConvert), false);
	StLanguageValue indexCell;
	// Number 1 picks the second property, "b", since positions count from 0; it therefore reads
	// the same 2 as the lookup by name.
	SetLong(*indexCell, 1);
	VRefPtr<VDataSource> indexSource(new VDataSource_value(*indexCell, true, VDataSource::kConvert), false);
	VRefPtr<VDataSource> byIndex(MakeElementSourceByIndexSource(objectSource.Get(), indexSource.Get(), true, VDataSource::kConvert), false);
	double real = 0;
	EXPECT_EQ(byName->GetReal(real), kDsOK);
	EXPECT_EQ(real, 2);
	EXPECT_EQ(byIndex->GetReal(real), kDsOK);
	EXPECT_EQ(real, 2);
	// An undefined value leaves the property alone.
	StLanguageValue undefined;
	// Reports success although nothing is stored, so a caller cannot tell from the result that the
	// property kept its old value.
	EXPECT_EQ(byName->SetValue(*undefined, 0), kDsOK);
	EXPECT_EQ(object->GetProperty("b").GetNumber(), 2);
	EXPECT_EQ(byName->SetReal(5), kDsOK);
	EXPECT_EQ(object->GetProperty("b").GetNumber(), 5);

	// A BLOB's byte reads as a long; outside it 0 and -7.
	StLanguageValue blobCell;
	ASSERT_EQ(InitLanguageValue(lkBlob, 0, *blobCell), kLvOK);
	// Grows the empty BLOB to two bytes, both filled with 0x41, so that byte 1 is the last valid
	// position and byte 2 the first invalid one.
	ASSERT_EQ(ResizeBlobValue(*blobCell, 2, true, 0x41), kLvOK);
	VRefPtr<VDataSource> blobSource(new VDataSource_value(*blobCell, false, VDataSource::kConvert), false);
	VRefPtr<VDataSource> byte(MakeElementSource(blobSource.Get(), 1, false, VDataSource::kConvert), false);
	VRefPtr<VDataSource> pastByte(MakeElementSource(blobSource.Get(), 2, false, VDataSource::kConvert), false);
	int32_t value = 0;
	EXPECT_EQ(byte->GetLong(value), kDsOK);
	EXPECT_EQ(value, 0x41);
	EXPECT_EQ(pastByte->GetLong(value), kDsOutOfRange);
	// Only the low byte is kept: 0x142 is 322, and 322 - 256 = 66, which is 0x42. The value is not
	// refused for being too large.
	EXPECT_EQ(byte->SetLong(0x142), kDsOK);
	// The handle is fetched from the cell and dereferenced again after the write instead of
	// reusing an earlier address, which a change to the BLOB could have made stale.
	EXPECT_EQ(uBYTE((*GetCellHandle(*blobCell, kBlobHandleOffset))[1]), 0x42);

	// A long container holds no element: undefined, 0, and writes do nothing.
	StLanguageValue longCell;
	SetLong(*longCell, 4);
	VRefPtr<VDataSource> longSource(new VDataSource_value(*longCell, false, VDataSource::kConvert), false);
	VRefPtr<VDataSource> none(MakeElementSource(longSource.Get(), 1, false, VDataSource::kConvert), false);
	StLanguageValue read;
	// A container of a kind without elements differs from a position out of range: the read
	// succeeds and gives an undefined value, where an array would answer kDsOutOfRange.
	EXPECT_EQ(none->GetValue(*read), kDsOK);
	EXPECT_EQ(read->fKind, lkUndefined);
	EXPECT_EQ(none->SetLong(3), kDsOK);
	// The write above answered kDsOK, so only looking at the cell shows that the 4 is still there.
	EXPECT_EQ(CellGet<int32_t>(&*longCell, kValueOffset), 4);
}

TEST(ObjectDataSource, ReadsAndReplacesItsObject)
{
	VRefPtr<VJSONObject> first(new VJSONObject, false);
	VRefPtr<VDataSource> source(new VDataSource_object(first.Get(), VDataSource::kConvert), false);
	VJSONObject* read = nullptr;
	EXPECT_EQ(source->GetObjectValue(read), kDsOK);
	EXPECT_EQ(read, first.Get());
	// GetObjectValue hands out a reference along with the pointer; without this release the object
	// would outlive the test.
	ReleaseRefCountable(&read);
	EXPECT_EQ(source->GetKind(nullptr), lkObject);
	EXPECT_EQ(source->SetLong(1), kDsWrongKind);
	VRefPtr<VJSONObject> second(new VJSONObject, false);
	EXPECT_EQ(source->SetObjectValue(second.Get()), kDsOK);
	// Comparing pointers shows that the source took the given object itself, not a copy of its
	// properties.
	EXPECT_EQ(static_cast<VDataSource_object*>(source.Get())->GetObject(), second.Get());
	VRefPtr<VDataSource> clone(source->Clone(), false);
	// The clone designates the same object as its source, so a change to the object's properties
	// is seen through both.
	EXPECT_EQ(static_cast<VDataSource_object*>(clone.Get())->GetObject(), second.Get());
}

TEST(QueryByExampleSource, KeepsItsCriterionNotTheField)
{
	// Without a table the field counts as a text field.
	VRefPtr<VDataSource> source(new VDataSource_field_qbe(nullptr, 1, 0x1FF), false);
	// Only the low eight bits of the flags are kept: 0x1FF loses its ninth bit and becomes 0xFF.
	EXPECT_EQ(source->GetOptionFlags(), 0xFFu);
	EXPECT_EQ(source->GetKind(nullptr), lkUnicodeText);
	// Succeeds with no table at all, because the text is stored in the source and comes back
	// unchanged, including the @.
	EXPECT_EQ(source->SetString("Sm@"), kDsOK);
	VString text;
	EXPECT_EQ(source->GetString(text), kDsOK);
	EXPECT_EQ(text, VString("Sm@"));
	EXPECT_EQ(source->SetLong(3), kDsWrongKind);
	EXPECT_EQ(source->GetStamp(), 0u);
	VRefPtr<VDataSource> clone(source->Clone(), false);
	EXPECT_EQ(clone->GetString(text), kDsOK);
	// text still held "Sm@" from the earlier read, so its being empty shows both that the clone
	// begins without a criterion and that the read overwrote the string.
	EXPECT_TRUE(text.IsEmpty());
}

TEST(ParameterSources, DeclareKindAndFrameLookup)
{
	// Raw memory for two cells: no constructor runs on them, so each needs a valid kind before
	// anything reads or clears it.
	MemHandle cells = NewMemHandle(int32_t(2 * sizeof(LanguageValue)));
	ASSERT_TRUE(cells);
	// Points straight into the handle's block, so it holds only as long as the block is neither
	// moved nor disposed of.
	auto* values = reinterpret_cast<LanguageValue*>(*cells);
	values[0].fKind = lkUndefined;
	values[0].fMode = 0;
	SetReal(values[1], 2.5);
	// The frame has one parameter, and parameter 1 is values[1]; values[0] is not reached through
	// it. That is why the block has two cells for a count of 1.
	calcblock frame(nullptr, nullptr, 1, reinterpret_cast<LanguageValue**>(cells));
	VRefPtr<VDataSource_parameter> parameter(new VDataSource_parameter(&frame, 1, VDataSource::kConvert), false);
	EXPECT_TRUE(parameter->CanChangeKind());
	// The refused array kind fixes nothing: the parameter can still be declared a long integer
	// right after.
	EXPECT_EQ(parameter->DeclareKind(lkRealArray, 0), kDsBadArgument);
	EXPECT_EQ(parameter->DeclareKind(lkLongInteger, 0), kDsOK);
	// The cell held the real 2.5, so the declaration itself changed the kind, before any write.
	EXPECT_EQ(values[1].fKind, lkLongInteger);
	EXPECT_FALSE(parameter->CanChangeKind());
	// A fixed kind converts what is written.
	EXPECT_EQ(parameter->SetReal(7.0), kDsOK);
	EXPECT_EQ(values[1].fKind, lkLongInteger);
	VRefPtr<VDataSource_parameter> past(new VDataSource_parameter(&frame, 2, VDataSource::kConvert), false);
	// Parameter 2 is beyond the frame's count of 1, so there is no cell to declare.
	EXPECT_EQ(past->DeclareKind(lkLongInteger, 0), kDsNoValue);
	// Without a context the frame runs nowhere: nothing to read.
	VRefPtr<VDataSource_contextParameter> inFrame(new VDataSource_contextParameter(nullptr, &frame, 1, VDataSource::kConvert), false);
	StLanguageValue cell;
	EXPECT_EQ(inFrame->GetValue(*cell), kDsNoValue);
	EXPECT_EQ(inFrame->GetParameterCell(), nullptr);
	EXPECT_FALSE(inFrame->CanChangeKind());
	// The cells must be cleared before the block goes, since disposing of the handle frees only
	// their memory and runs no destructor for what they may hold.
	ClearLanguageValue(values[0]);
	ClearLanguageValue(values[1]);
	DisposeMemHandle(cells);
}

TEST(VariableSources, NumbersWrittenToAnArraySelectAnElement)
{
	struct Case {
		uBYTE fKind;
		double fValue;
		int32_t fElement;
	};
	// Reals round to the nearest whole number, halves away from zero: 3.6 gives 4, 2.5 gives 3 and
	// -2.5 gives -3. Truncation would give 3, 2 and -2. Negative results pass through; no range is
	// applied here.
	for (const Case& c : { Case{ lkReal, 3.6, 4 }, Case{ lkReal, -2.5, -3 }, Case{ lkInteger, 5, 5 }, Case{ lkReservedReal, 2.5, 3 }, Case{ lkLongInteger, 7, 7 } }) {
		LanguageValue value;
		value.fKind = c.fKind;
		value.fMode = 0;
		// The payload must be written at the width of its kind: 16 bits for lkInteger, 32 for
		// lkLongInteger, and a double for the two real kinds.
		if (c.fKind == lkInteger)
			CellSet<int16_t>(&value, kValueOffset, int16_t(c.fValue));
		else if (c.fKind == lkLongInteger)
			CellSet<int32_t>(&value, kValueOffset, int32_t(c.fValue));
		else
			CellSet<double>(&value, kValueOffset, c.fValue);
		EXPECT_EQ(GetElementNumberOfValue(value), c.fElement) << int(c.fKind);
	}
}

namespace {

// A record of two fields: 1 a long integer, 2 a text; writes converted to the field's kind.
class TwoFieldRecord : public VFieldRecordAccess {
public:
	// Gives both fields a valid empty value, so the first write and the destructor can clear them
	// like any other.
	TwoFieldRecord()
	{
		(void)InitLanguageValue(lkLongInteger, 0, fFields[0]);
		(void)InitLanguageValue(lkUnicodeText, 0, fFields[1]);
	}
	// Fields count from 1. Whatever outCell held is dropped without being released, so the caller
	// must pass a cell that owns nothing.
	int32_t GetFieldValue(int16_t inField, LanguageValue& outCell) override
	{
		if (inField < 1 || inField > 2)
			return -1;
		outCell.fKind = lkUndefined;
		return AssignLanguageValue(fFields[inField - 1], outCell) ? 0 : -3;
	}
	// Converts into a temporary cell first and touches the field only once that worked, so a value
	// that cannot be converted answers -2 and leaves the field as it was. ioCell is not cleared
	// here.
	int32_t SetFieldValue(int16_t inField, LanguageValue& ioCell, int32_t) override
	{
		if (inField < 1 || inField > 2)
			return -1;
		LanguageValue& field = fFields[inField - 1];
		StLanguageValue converted;
		if (!ConvertLanguageValueToKind(ioCell, converted.Get(), field.fKind, 0, kConvertNumbersAndBooleans))
			return -2;
		ClearLanguageValue(field);
		CopyLanguageValue(converted.Get(), field);
		// The field has taken over the converted content; marking the temporary undefined keeps
		// its destructor from releasing what the field now holds.
		converted->fKind = lkUndefined;
		return 0;
	}
	uBYTE GetFieldKind(int16_t inField, int16_t* outLength) override
	{
		if (outLength)
			*outLength = 0;
		return inField >= 1 && inField <= 2 ? fFields[inField - 1].fKind : uBYTE(lkUndefined);
	}
	// Does no range check, unlike the overrides above: only 1 and 2 are valid.
	LanguageValue& Field(int16_t inField) { return fFields[inField - 1]; }

protected:
	// Protected, so a record cannot live on the stack or be deleted directly; the tests hold it in
	// a VRefPtr, whose release ends it.
	~TwoFieldRecord() override
	{
		ClearLanguageValue(fFields[0]);
		ClearLanguageValue(fFields[1]);
	}

private:
	LanguageValue fFields[2];
};

} // namespace

TEST(FieldSources, JSONWritesTakeTheFieldsKind)
{
	VRefPtr<TwoFieldRecord> record(new TwoFieldRecord, false);
	VRefPtr<VDataSource> number(new VDataSource_field(record.Get(), 1, VDataSource::kConvert), false);
	VRefPtr<VDataSource> text(new VDataSource_field(record.Get(), 2, VDataSource::kConvert), false);
	// A known starting value: the refused write below must leave this 5 rather than 12 or an empty
	// field.
	ASSERT_EQ(number->SetLong(5), kDsOK);
	// A text expected of a long integer field is refused and writes nothing.
	EXPECT_EQ(number->SetJSONValue(VJSONValue(VString("12")), lkUnicodeText), kDsWrongKind);
	EXPECT_EQ(CellGet<int32_t>(&record->Field(1), kValueOffset), 5);
	// Kind 12: the field converts the JSON value itself.
	ASSERT_EQ(number->SetJSONValue(VJSONValue(Real(7)), 12), kDsOK);
	EXPECT_EQ(CellGet<int32_t>(&record->Field(1), kValueOffset), 7);
	ASSERT_EQ(text->SetJSONValue(VJSONValue(VString("abc")), lkUnicodeText), kDsOK);
	VString read;
	ASSERT_EQ(text->GetString(read), kDsOK);
	EXPECT_EQ(read.ToUTF8(), "abc");
	VJSONValue json;
	ASSERT_EQ(number->GetJSONValue(json), kDsOK);
	ASSERT_TRUE(json.IsNumber());
	// The field stores a 32-bit integer, but JSON has a single number type, so the 7 comes back as
	// a real.
	EXPECT_EQ(json.GetNumber(), 7.0);
}

// A dialog's variable is the process variable of its name; a name is cut to 255 bytes.
TEST(VariableSources, DialogVariablesAreProcessVariablesByName)
{
	VDataSource_DialQz source(nullptr, "vName");
	EXPECT_EQ(source.GetScope(), kPointerProcess);
	// The name is length-prefixed: byte 0 holds 5 and the characters start at byte 1, hence the +
	// 1 and the explicit length.
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.GetName() + 1), source.GetName()[0]), "vName");
	EXPECT_FALSE(source.IsElement());
	// 300 characters do not fit, as the length lives in one byte and 255 is the most it can say.
	const std::string longName(300, 'x');
	VDataSource_DialQz cut(nullptr, longName.c_str());
	EXPECT_EQ(cut.GetName()[0], 255);
	VDataSource_DialQz none(nullptr, nullptr);
	EXPECT_EQ(none.GetName()[0], 0);
	LanguageValue cell;
	EXPECT_EQ(source.GetValue(cell), -1) << "no language context";
}

// A value source's formula is the one constant token of its value; a field source without its
// table has none.
TEST(ValueSources, FormulasAreTheValuesConstant)
{
	// Takes over the handle: copies its bytes and then disposes of it. The size is passed
	// explicitly, so zero bytes inside the formula are kept. A null handle gives an empty string.
	auto bytes = [](MemHandle inHandle) {
		std::string text = inHandle ? std::string(*inHandle, size_t(GetMemHandleSize(inHandle))) : std::string();
		DisposeMemHandle(inHandle);
		return text;
	};
	LanguageValue number;
	SetReal(number, 2.5);
	VQzFormulaBuilder expected;
	ASSERT_TRUE(expected.AppendValueLiteral(number));
	const std::string constant = bytes(expected.MakeFormulaHandle());
	// Needed because a null handle also turns into an empty string: without this check, two
	// missing formulas would compare as equal.
	ASSERT_FALSE(constant.empty());
	VDataSource_value value(number, false, VDataSource::kConvert);
	EXPECT_EQ(bytes(value.MakeFormula()), constant);
	VDataSource_const_value fixed(number, VDataSource::kConvert);
	EXPECT_EQ(bytes(fixed.MakeFormula()), constant);

	VRefPtr<TwoFieldRecord> record(new TwoFieldRecord, false);
	VRefPtr<VDataSource> field(new VDataSource_field(record.Get(), 1, VDataSource::kConvert), false);
	EXPECT_EQ(field->MakeFormula(), nullptr) << "no table to name";
}

namespace {

// A record access whose fields keep change stamps: a noted change moves the field's stamp.
class StampedRecord : public TwoFieldRecord {
public:
	// Indexing the map adds a missing field with stamp 0, so a field never listed reads as 0
	// rather than failing.
	uint32_t GetFieldStamp(int16_t inField) override { return fStamps[inField]; }
	void NotifyFieldChanged(int16_t inField) override { ++fStamps[inField]; }
	std::map<int16_t, uint32_t> fStamps;
};

} // namespace

TEST(FieldSources, StampsAndNotedChangesAreTheFields)
{
	VRefPtr<StampedRecord> record(new StampedRecord, false);
	// The two stamps start far apart, so a source that asked for the wrong field would show at
	// once.
	record->fStamps = { { 1, 7 }, { 2, 40 } };
	VRefPtr<VDataSource> number(new VDataSource_field(record.Get(), 1, VDataSource::kConvert), false);
	VRefPtr<VDataSource> text(new VDataSource_field(record.Get(), 2, VDataSource::kConvert), false);
	EXPECT_EQ(number->GetStamp(), 7u);
	EXPECT_EQ(text->GetStamp(), 40u);
	number->NotifyChanged();
	EXPECT_EQ(number->GetStamp(), 8u);
	EXPECT_EQ(text->GetStamp(), 40u) << "the other field keeps its stamp";
	// A source without a record has no stamp to ask for and answers 0; noting a change on it must
	// simply return.
	VRefPtr<VDataSource> loose(new VDataSource_field(nullptr, 1, VDataSource::kConvert), false);
	EXPECT_EQ(loose->GetStamp(), 0u);
	loose->NotifyChanged();
}
