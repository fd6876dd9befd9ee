// Records as the language sees them: the null record of a table context, and engine
// records read and written as cells, toolkit values, text, characters and BLOB bytes,
// saved and read again after reopening; record locks between two processes.

#include "RecordTestSupport.h"

#include "values/LanguageConversions.h"
#include "platform/base/VBlob.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzRecordLocks.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace recordtest;

namespace {

// Nothing the cell held before is released, so use this on a fresh cell or one without storage of
// its own.
void SetLong(LanguageValue& outCell, int32_t inValue)
{
	outCell.fKind = lkLongInteger;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

std::string Text(const LanguageValue& inCell)
{
	VString text;
	LanguageValueToString(inCell, text);
	return text.ToUTF8();
}

// For BLOB fields only, as the value is cast without a check. A read that fails gives no bytes,
// just like an empty BLOB, so a comparison with an empty list would not tell them apart.
std::vector<uBYTE> BlobBytes(VDBRecord* inRecord, sWORD inField)
{
	VValueSingle* value = nullptr;
	bool owned = false;
	std::vector<uBYTE> bytes;
	if (inRecord->GetFieldVValue(inField, 0, &value, &owned) != VE_OK)
		return bytes;
	auto* blob = static_cast<VBlob*>(value);
	bytes.resize(blob->GetSize());
	if (!bytes.empty()) {
		EXPECT_EQ(blob->GetData(bytes.data(), bytes.size()), VE_OK);
	}
	if (owned)
		delete value;
	return bytes;
}

using RecordsTest = InvoicesTest;

// --- The null record

TEST_F(RecordsTest, NullRecordReadsEmptyValuesOfTheFieldsTypes)
{
	// No record has been loaded or made in either table, so both contexts answer their null
	// record.
	VDBRecord* null = Table(kInvoices)->GetCurrentRecord();
	VDBRecord* customers = Table(kCustomers)->GetCurrentRecord();
	// One row lists what each way of reading a field answers: the value, a character or byte, the
	// text length and the BLOB size. The null record still knows its table's fields, so character
	// 1 of a text is out of range, on a number it is the wrong kind, and a field number that does
	// not exist is invalid.
	struct Case {
		VDBRecord* record;
		sWORD field;
		VError result;
		uBYTE kind;
		VError charResult;
		VError lengthResult;
		VError sizeResult;
	} cases[] = {
		{ customers, kCustomerName, VE_OK, lkUnicodeText, VE_DBQZ_FIELD_OUT_OF_RANGE, VE_OK, VE_DBQZ_FIELD_WRONG_KIND },
		{ customers, kCustomerNotes, VE_OK, lkTextHandle, VE_DBQZ_FIELD_OUT_OF_RANGE, VE_OK, VE_DBQZ_FIELD_WRONG_KIND },
		{ null, kInvoiceNumber, VE_OK, lkLongInteger, VE_DBQZ_FIELD_WRONG_KIND, VE_DBQZ_FIELD_WRONG_KIND, VE_DBQZ_FIELD_WRONG_KIND },
		{ null, kInvoiceTotal, VE_OK, lkReal, VE_DBQZ_FIELD_WRONG_KIND, VE_DBQZ_FIELD_WRONG_KIND, VE_DBQZ_FIELD_WRONG_KIND },
		{ null, kInvoiceData, VE_OK, lkBlob, VE_DBQZ_FIELD_OUT_OF_RANGE, VE_DBQZ_FIELD_WRONG_KIND, VE_OK },
		{ null, 0, VE_DBQZ_FIELD_INVALID, lkUndefined, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID },
		{ null, -1, VE_DBQZ_FIELD_INVALID, lkUndefined, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID },
		{ null, kInvoiceData + 1, VE_DBQZ_FIELD_INVALID, lkUndefined, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID },
		{ null, kInvoiceDeletedSlot, VE_DBQZ_FIELD_INVALID, lkUndefined, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID, VE_DBQZ_FIELD_INVALID },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.field);
		EXPECT_EQ(c.record->GetRecordNumber(), -1);
		StLanguageValue cell;
		EXPECT_EQ(c.record->GetFieldValue(c.field, 0, *cell), c.result);
		EXPECT_EQ(cell->fKind, c.kind);
		if (c.kind == lkLongInteger) {
			EXPECT_EQ(CellGet<int32_t>(&cell.Get(), kValueOffset), 0);
		}
		StLanguageValue character;
		// The cell, the length and the size below start with values a reader would never answer
		// here, which shows that they are reset on failure too.
		character->fKind = lkLongInteger;
		EXPECT_EQ(c.record->GetFieldCharOrByte(c.field, 1, *character, true), c.charResult);
		EXPECT_EQ(character->fKind, lkUndefined);
		sLONG length = 99;
		EXPECT_EQ(c.record->GetFieldTextLength(c.field, &length, true), c.lengthResult);
		EXPECT_EQ(length, 0);
		sLONG8 size = 99;
		EXPECT_EQ(c.record->GetFieldBlobSize(c.field, &size), c.sizeResult);
		EXPECT_EQ(size, 0);
		VValueSingle* value = nullptr;
		bool owned = false;
		EXPECT_EQ(c.record->GetFieldVValue(c.field, 0, &value, &owned), c.result);
		// The null record has no values of its own to lend, so the caller owns what it gets, even
		// when that is a null pointer after an error; deleting null does nothing.
		EXPECT_TRUE(owned);
		EXPECT_EQ(value != nullptr, c.result == 0);
		delete value;
	}
}

TEST_F(RecordsTest, NullRecordRefusesChangesAndTakesOverWhatItIsGiven)
{
	VDBRecord* null = Table(kInvoices)->GetCurrentRecord();
	LanguageValue cell;
	SetLanguageValueFromString(VString("kept by nobody"), cell);
	// Taking the value counts as success although nothing is stored: the caller has given the cell
	// away and must not free it again.
	EXPECT_EQ(null->SetFieldValue(kInvoiceCustomer, cell, kRecordTakeValue), VE_OK);
	EXPECT_EQ(cell.fKind, lkUndefined); // freed: the sanitizer build finds a leak otherwise
	EXPECT_EQ(null->SetFieldVValue(kInvoiceCustomer, new VString("taken"), kRecordTakeValue), VE_OK);
	// Changing a single character or the BLOB size hands nothing over, and here the refusal is
	// reported instead of being swallowed.
	EXPECT_EQ(null->SetFieldCharOrByte(kInvoiceCustomer, 1, cell, true), VE_DBQZ_FIELD_NOT_WRITABLE);
	EXPECT_EQ(null->SetFieldBlobSize(kInvoiceData, 3, true, 1), VE_DBQZ_FIELD_NOT_WRITABLE);
	EXPECT_FALSE(null->SaveIfNew());

	VString text("left alone");
	EXPECT_EQ(null->GetFieldText(kInvoiceTotal, 0, text), VE_DBQZ_FIELD_WRONG_KIND);
	// A field of the wrong kind empties the text, while the invalid field number below leaves it
	// alone. An engine record empties it in both cases.
	EXPECT_TRUE(text.IsEmpty());
	text = VString("left alone");
	EXPECT_EQ(null->GetFieldText(0, 0, text), VE_DBQZ_FIELD_INVALID);
	EXPECT_EQ(text.ToUTF8(), "left alone");

	int32_t before = null->GetRefCount();
	VRefPtr<VDBRecord> clone(null->Clone(), false);
	// There is nothing to copy in a null record, so its clone is the same object with one more
	// reference, which the pointer adopts and gives back.
	EXPECT_EQ(clone.Get(), null);
	EXPECT_EQ(null->GetRefCount(), before + 1);
}

// --- Engine records

class EngineRecordsTest : public InvoicesTest {
protected:
	// Each test starts with a new invoice that is not saved and has no values yet.
	void SetUp() override
	{
		InvoicesTest::SetUp();
		ASSERT_TRUE(Table(kInvoices)->New());
		fRecord = Current(kInvoices);
	}
	// Borrowed from the table context, which keeps it as its current record. After Reopen that
	// context is gone, so tests fetch the record anew and leave this pointer alone.
	VDBRecord* fRecord = nullptr;
};

TEST_F(EngineRecordsTest, InvalidFieldsAnswerMinusOneAndTouchNothing)
{
	// The casts give the list one element type: an enumerator plus 1 is an int and would not match
	// the rest.
	for (sWORD field : { sWORD(0), sWORD(-1), sWORD(kInvoiceData + 1), sWORD(kInvoiceDeletedSlot) }) {
		SCOPED_TRACE(field);
		StLanguageValue cell;
		EXPECT_EQ(fRecord->GetFieldValue(field, 0, *cell), VE_DBQZ_FIELD_INVALID);
		EXPECT_EQ(cell->fKind, lkUndefined);
		LanguageValue number;
		SetLong(number, 1);
		EXPECT_EQ(fRecord->SetFieldValue(field, number, 0), VE_DBQZ_FIELD_INVALID);
		VString text("x");
		EXPECT_EQ(fRecord->GetFieldText(field, 0, text), VE_DBQZ_FIELD_INVALID);
		EXPECT_TRUE(text.IsEmpty());
		EXPECT_EQ(fRecord->SetFieldText(field, VString("x")), VE_DBQZ_FIELD_INVALID);
		EXPECT_EQ(fRecord->GetFieldCharOrByte(field, 1, *cell, true), VE_DBQZ_FIELD_INVALID);
		EXPECT_EQ(fRecord->SetFieldCharOrByte(field, 1, number, true), VE_DBQZ_FIELD_INVALID);
		sLONG length = 5;
		EXPECT_EQ(fRecord->GetFieldTextLength(field, &length, true), VE_DBQZ_FIELD_INVALID);
		sLONG8 size = 5;
		EXPECT_EQ(fRecord->GetFieldBlobSize(field, &size), VE_DBQZ_FIELD_INVALID);
		EXPECT_EQ(fRecord->SetFieldBlobSize(field, 4, false, 0), VE_DBQZ_FIELD_INVALID);
		// With kRecordTakeValue the value belongs to the record from the call on, even if the
		// field is refused; deleting it here would free it twice.
		EXPECT_EQ(fRecord->SetFieldVValue(field, new VLong(3), kRecordTakeValue), VE_DBQZ_FIELD_INVALID);
		fRecord->TouchField(field);
		EXPECT_FALSE(fRecord->IsFieldTouched(field));
	}
	// After all the refused calls on four field numbers the record must still count as unchanged.
	EXPECT_FALSE(fRecord->IsModified());
	// A missing value on a valid field has an error of its own, apart from that of an invalid
	// field.
	EXPECT_EQ(fRecord->SetFieldVValue(kInvoiceNumber, nullptr, 0), VE_DBQZ_FIELD_NO_VALUE_GIVEN);
}

TEST_F(EngineRecordsTest, BlobBytesBySizeAndIndex)
{
	EXPECT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 3, true, 7), VE_OK);
	EXPECT_EQ(BlobBytes(fRecord, kInvoiceData), (std::vector<uBYTE>{ 7, 7, 7 }));
	LanguageValue byte;
	SetLong(byte, 300); // the low byte is written
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceData, 3, byte, false), VE_OK);
	StLanguageValue read;
	EXPECT_EQ(fRecord->GetFieldCharOrByte(kInvoiceData, 3, *read, false), VE_OK);
	EXPECT_EQ(read->fKind, lkLongInteger);
	// 300 is 256 + 44, so 44 is what stays in the byte.
	EXPECT_EQ(CellGet<int32_t>(&read.Get(), kValueOffset), 44);
	// Bytes count from 1, so 4 is past the end of three bytes and 0, tried below, is before the
	// start. The cell still becomes a long integer 0, so the error code is the only sign that no
	// byte was read.
	EXPECT_EQ(fRecord->GetFieldCharOrByte(kInvoiceData, 4, *read, false), VE_DBQZ_FIELD_OUT_OF_RANGE);
	EXPECT_EQ(read->fKind, lkLongInteger);
	EXPECT_EQ(CellGet<int32_t>(&read.Get(), kValueOffset), 0);
	EXPECT_EQ(fRecord->GetFieldCharOrByte(kInvoiceData, 0, *read, false), VE_DBQZ_FIELD_OUT_OF_RANGE);
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceData, 4, byte, false), VE_DBQZ_FIELD_OUT_OF_RANGE);
	LanguageValue yes;
	yes.fKind = lkBoolean;
	yes.fPayload[0] = 1;
	// Only a number is accepted for a byte; a Boolean is refused although its payload also holds a
	// 1.
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceData, 1, yes, false), VE_DBQZ_FIELD_WRONG_KIND);

	// Growing fills just the added bytes: 7, 7, 44 stay and three bytes of 255 follow.
	EXPECT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 6, true, 255), VE_OK);
	EXPECT_EQ(BlobBytes(fRecord, kInvoiceData), (std::vector<uBYTE>{ 7, 7, 44, 255, 255, 255 }));
	// Shrinking cuts the end off, and the fill byte 9 appears nowhere.
	EXPECT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 2, true, 9), VE_OK);
	EXPECT_EQ(BlobBytes(fRecord, kInvoiceData), (std::vector<uBYTE>{ 7, 7 }));
	// Without the fill flag the added bytes are zero and the 9 is ignored.
	EXPECT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 4, false, 9), VE_OK);
	EXPECT_EQ(BlobBytes(fRecord, kInvoiceData), (std::vector<uBYTE>{ 7, 7, 0, 0 }));
	sLONG8 size = 0;
	EXPECT_EQ(fRecord->GetFieldBlobSize(kInvoiceData, &size), VE_OK);
	EXPECT_EQ(size, 4);
	// A negative size is answered as memory that cannot be had, not as a wrong field or kind.
	EXPECT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, -1, false, 0), VE_MEMORY_FULL);
	EXPECT_EQ(fRecord->GetFieldBlobSize(kInvoiceTotal, &size), VE_DBQZ_FIELD_WRONG_KIND);
	// The size was 4 before the call, so a refused read is seen to reset it.
	EXPECT_EQ(size, 0);
	EXPECT_EQ(fRecord->SetFieldBlobSize(kInvoiceTotal, 4, false, 0), VE_DBQZ_FIELD_WRONG_KIND);
	EXPECT_TRUE(fRecord->IsFieldTouched(kInvoiceData));
	// A refused change must not mark the field, or a later save would take it for changed.
	EXPECT_FALSE(fRecord->IsFieldTouched(kInvoiceTotal));
}

TEST_F(EngineRecordsTest, CellsConvertToTheFieldsKind)
{
	// Every case starts from a text cell. readBack is given only where the field reads as text
	// again; the numbers and the object are compared after the loop.
	struct Case {
		sWORD field;
		const char* text;
		VError result;
		uBYTE kind;
		const char* readBack;
	} cases[] = {
		{ kInvoiceNumber, "42", VE_OK, lkLongInteger, nullptr },
		{ kInvoiceTotal, "12.5", VE_OK, lkReal, nullptr },
		{ kInvoiceCustomer, "Ann", VE_OK, lkUnicodeText, "Ann" },
		// An object field takes the object the text holds and reads as that object.
		{ kInvoiceExtra, "{\"a\":1}", 0, lkObject, nullptr },
		{ kInvoiceData, "bytes", VE_DBQZ_FIELD_WRONG_KIND, lkBlob, nullptr },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		LanguageValue cell;
		SetLanguageValueFromString(VString(c.text), cell);
		EXPECT_EQ(fRecord->SetFieldValue(c.field, cell, kRecordTakeValue), c.result);
		// The cell is emptied in each case, the refused BLOB included: ownership moves with the
		// call, not with its success.
		EXPECT_EQ(cell.fKind, lkUndefined);
		// The touched mark follows success, so Data stays untouched in the last case.
		EXPECT_EQ(fRecord->IsFieldTouched(c.field), c.result == 0);
		StLanguageValue read;
		EXPECT_EQ(fRecord->GetFieldValue(c.field, 0, *read), VE_OK);
		// The kind read is the field's own, not the kind written: "42" was put in as text and
		// comes back as a long integer.
		EXPECT_EQ(read->fKind, c.kind);
		if (c.readBack) {
			EXPECT_EQ(Text(*read), c.readBack);
		}
	}
	StLanguageValue read;
	ASSERT_EQ(fRecord->GetFieldValue(kInvoiceNumber, 0, *read), VE_OK);
	EXPECT_EQ(CellGet<int32_t>(&read.Get(), kValueOffset), 42);
	ASSERT_EQ(fRecord->GetFieldValue(kInvoiceTotal, 0, *read), VE_OK);
	EXPECT_EQ(CellGet<double>(&read.Get(), kValueOffset), 12.5);
	StLanguageValue object;
	ASSERT_EQ(fRecord->GetFieldValue(kInvoiceExtra, 0, *object), VE_OK);
	ASSERT_EQ(object->fKind, lkObject);
	VString json;
	ASSERT_NE(GetCellReference(*object), nullptr);
	// The cell holds a reference to the object, so it is wrapped as a JSON value and compared by
	// its text.
	ASSERT_EQ(VJSONValue(static_cast<VJSONObject*>(GetCellReference(*object))).Stringify(json), VE_OK);
	EXPECT_EQ(json.ToUTF8(), "{\"a\":1}");

	// Toolkit values: the same kind is copied, another converted, a refused one changes nothing.
	EXPECT_EQ(fRecord->SetFieldVValue(kInvoiceTotal, new VLong(7), kRecordTakeValue), VE_OK);
	EXPECT_EQ(fRecord->SetFieldVValue(kInvoiceCustomer, new VString("Bob"), kRecordTakeValue), VE_OK);
	// A BLOB has no conversion to a long, and the 42 stored earlier must survive the attempt, as
	// checked below.
	EXPECT_EQ(fRecord->SetFieldVValue(kInvoiceNumber, new VBlobWithPtr("ab", 2), kRecordTakeValue), VE_DBQZ_FIELD_WRONG_KIND);
	VValueSingle* value = nullptr;
	bool owned = true;
	ASSERT_EQ(fRecord->GetFieldVValue(kInvoiceTotal, 0, &value, &owned), VE_OK);
	// The engine record lends the value it holds, so the caller must not delete it. The flag
	// starts as true to show that the call really sets it.
	EXPECT_FALSE(owned);
	// The long 7 was converted on the way in and is held as a real.
	EXPECT_EQ(value->GetReal(), 7.0);
	ASSERT_EQ(fRecord->GetFieldVValue(kInvoiceNumber, 0, &value, &owned), VE_OK);
	EXPECT_EQ(value->GetLong(), 42);
	VString text;
	EXPECT_EQ(fRecord->GetFieldText(kInvoiceCustomer, 0, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "Bob");
}

TEST_F(EngineRecordsTest, TextsByCharacter)
{
	EXPECT_EQ(fRecord->SetFieldText(kInvoiceCustomer, VString("abc")), VE_OK);
	// Setting text directly works on text fields only. The same field takes a text through
	// SetFieldValue, which converts it.
	EXPECT_EQ(fRecord->SetFieldText(kInvoiceTotal, VString("1")), VE_DBQZ_FIELD_WRONG_KIND);
	sLONG length = 0;
	EXPECT_EQ(fRecord->GetFieldTextLength(kInvoiceCustomer, &length, true), VE_OK);
	EXPECT_EQ(length, 3);
	// The flag chooses between Unicode and the older character set; for these three plain letters
	// both count the same.
	EXPECT_EQ(fRecord->GetFieldTextLength(kInvoiceCustomer, &length, false), VE_OK);
	EXPECT_EQ(length, 3);
	EXPECT_EQ(fRecord->GetFieldTextLength(kInvoiceNumber, &length, true), VE_DBQZ_FIELD_WRONG_KIND);
	// Length was 3 from the call before, so the reset on a wrong kind is visible.
	EXPECT_EQ(length, 0);

	// Characters count from 1 in both character sets: 3 is the last one of "abc", while 0 and 4
	// are out of range.
	struct Case {
		sLONG index;
		bool unicode;
		VError result;
		const char* character;
	} reads[] = {
		{ 2, true, VE_OK, "b" },
		{ 3, true, VE_OK, "c" },
		{ 4, true, VE_DBQZ_FIELD_OUT_OF_RANGE, "" },
		{ 0, true, VE_DBQZ_FIELD_OUT_OF_RANGE, "" },
		{ 1, false, VE_OK, "a" },
		{ 4, false, VE_DBQZ_FIELD_OUT_OF_RANGE, "" },
	};
	for (const Case& c : reads) {
		SCOPED_TRACE(c.index);
		StLanguageValue cell;
		EXPECT_EQ(fRecord->GetFieldCharOrByte(kInvoiceCustomer, c.index, *cell, c.unicode), c.result);
		// Out of range still leaves a cell that reads as an empty text, so the code using it gets
		// a value along with the error.
		EXPECT_EQ(Text(*cell), c.character);
	}
	StLanguageValue cell;
	EXPECT_EQ(fRecord->GetFieldCharOrByte(kInvoiceTotal, 1, *cell, true), VE_DBQZ_FIELD_WRONG_KIND);
	// On a field that is not text the cell is left undefined instead, as there is no character of
	// a fitting kind to give.
	EXPECT_EQ(cell->fKind, lkUndefined);

	LanguageValue z, empty, number;
	SetLanguageValueFromString(VString("Zed"), z);
	SetLanguageValueFromString(VString(), empty);
	SetLong(number, 5);
	// Only the first character of the text given is used: "abc" becomes "Zbc", and the write at 3
	// makes it "ZbZ".
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceCustomer, 1, z, true), VE_OK);
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceCustomer, 3, z, false), VE_OK);
	// Writing one past the end does not append; the text keeps its length.
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceCustomer, 4, z, true), VE_DBQZ_FIELD_OUT_OF_RANGE);
	// An empty text has no character to write and is answered as out of range, whereas a number is
	// the wrong kind.
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceCustomer, 2, empty, true), VE_DBQZ_FIELD_OUT_OF_RANGE);
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceCustomer, 2, number, true), VE_DBQZ_FIELD_WRONG_KIND);
	EXPECT_EQ(fRecord->SetFieldCharOrByte(kInvoiceTotal, 1, z, true), VE_DBQZ_FIELD_WRONG_KIND);
	// Writing a character only reads the cell, so the test still owns both texts and frees them.
	// The long integer owns no storage.
	ClearLanguageValue(z);
	ClearLanguageValue(empty);
	VString text;
	EXPECT_EQ(fRecord->GetFieldText(kInvoiceCustomer, 0, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "ZbZ");
	text = VString("stale");
	EXPECT_EQ(fRecord->GetFieldText(kInvoiceTotal, 0, text), VE_DBQZ_FIELD_WRONG_KIND);
	EXPECT_TRUE(text.IsEmpty());
}

TEST_F(EngineRecordsTest, EmptinessFollowsTheValue)
{
	EXPECT_TRUE(fRecord->IsFieldEmpty(kInvoiceTotal)); // null
	// A slot whose field was deleted also counts as empty, since this question has no error to
	// answer with.
	EXPECT_TRUE(fRecord->IsFieldEmpty(kInvoiceDeletedSlot));
	// Zero, a text without characters and a BLOB without bytes are empty even though they are set
	// and not null; -1 and 0.5 are not. The values are made here and each is handed over to the
	// record in the loop.
	struct Case {
		sWORD field;
		VValueSingle* value;
		bool empty;
	} cases[] = {
		{ kInvoiceTotal, new VReal(0.0), true },
		{ kInvoiceTotal, new VReal(0.5), false },
		{ kInvoiceNumber, new VLong(0), true },
		{ kInvoiceNumber, new VLong(-1), false },
		{ kInvoiceCustomer, new VString(""), true },
		{ kInvoiceCustomer, new VString("x"), false },
		{ kInvoiceData, new VBlobWithPtr, true },
		{ kInvoiceData, new VBlobWithPtr("x", 1), false },
	};
	for (const Case& c : cases) {
		ASSERT_EQ(fRecord->SetFieldVValue(c.field, c.value, kRecordTakeValue), VE_OK);
		EXPECT_EQ(fRecord->IsFieldEmpty(c.field), c.empty) << c.field;
	}
}

TEST_F(EngineRecordsTest, TouchedFieldsAndTheWasNewFlag)
{
	EXPECT_TRUE(fRecord->IsNew());
	EXPECT_TRUE(fRecord->WasNewWhenLoaded());
	// The touched mark is kept by the record for the language. It can be set without the engine
	// counting the field as modified, while TouchField below does both.
	fRecord->SetFieldTouched(kInvoiceTotal, true);
	EXPECT_TRUE(fRecord->IsFieldTouched(kInvoiceTotal));
	EXPECT_FALSE(fRecord->IsFieldModified(kInvoiceTotal)); // the engine is not told
	fRecord->TouchField(kInvoiceNumber);
	EXPECT_TRUE(fRecord->IsFieldModified(kInvoiceNumber));
	uLONG stamp = fRecord->GetFieldStamp(kInvoiceNumber);
	fRecord->TouchFieldInEngine(kInvoiceNumber);
	// Telling the engine again raises the field's stamp by one even though the value is the same.
	EXPECT_EQ(fRecord->GetFieldStamp(kInvoiceNumber), stamp + 1);
	fRecord->ClearTouchedFields();
	EXPECT_FALSE(fRecord->IsFieldTouched(kInvoiceNumber));

	VRefPtr<VDBRecord> clone(fRecord->Clone(), false);
	ASSERT_TRUE(clone);
	// Unlike the null record, an engine record is cloned into an engine record of its own. It is
	// taken before the save, so the clone is still a new one.
	EXPECT_NE(clone->GetEngineRecord(), fRecord->GetEngineRecord());
	EXPECT_TRUE(clone->WasNewWhenLoaded());

	EXPECT_TRUE(fRecord->SaveIfNew());
	EXPECT_FALSE(fRecord->IsNew());
	// Record numbers start at 0, so the first record saved gets 0, while -1 stands for none.
	EXPECT_EQ(fRecord->GetRecordNumber(), 0);
	// The save ends IsNew but not this flag, which tells later code that the record began as a new
	// one. It lasts until ClearWasNew.
	EXPECT_TRUE(fRecord->WasNewWhenLoaded());
	fRecord->ClearWasNew();
	EXPECT_FALSE(fRecord->WasNewWhenLoaded());
	// The record is no longer new, so there is nothing to save and the answer is false, although
	// nothing failed.
	EXPECT_FALSE(fRecord->SaveIfNew());
}

TEST_F(EngineRecordsTest, ValuesSurviveSavingAndReopening)
{
	LanguageValue cell;
	// The number goes in as text, so the conversion is part of what has to survive the file.
	SetLanguageValueFromString(VString("314"), cell);
	ASSERT_EQ(fRecord->SetFieldValue(kInvoiceNumber, cell, kRecordTakeValue), VE_OK);
	ASSERT_EQ(fRecord->SetFieldText(kInvoiceCustomer, VString("Ann")), VE_OK);
	ASSERT_EQ(fRecord->SetFieldVValue(kInvoiceTotal, new VReal(9.25), kRecordTakeValue), VE_OK);
	ASSERT_EQ(fRecord->SetFieldText(kInvoiceExtra, VString("{\"n\":2}")), VE_DBQZ_FIELD_WRONG_KIND); // an object is no text field
	ASSERT_EQ(fRecord->SetFieldVValue(kInvoiceExtra, new VString("{\"n\":2}"), kRecordTakeValue), VE_OK);
	ASSERT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 3, true, 255), VE_OK);
	ASSERT_EQ(fRecord->GetEngineRecord()->Save(), VE_OK);
	ASSERT_TRUE(Table(kCustomers)->New());
	ASSERT_EQ(Current(kCustomers)->SetFieldText(kCustomerName, VString("Ann")), VE_OK);
	ASSERT_EQ(Current(kCustomers)->SetFieldText(kCustomerNotes, VString("long notes")), VE_OK);
	ASSERT_EQ(Current(kCustomers)->GetEngineRecord()->Save(), VE_OK);

	// Contexts and files are closed here, so what follows comes from disk. fRecord must not be
	// used from here on.
	Reopen();
	ASSERT_TRUE(Table(kInvoices)->Load(0, false));
	VDBRecord* record = Current(kInvoices);
	// A record loaded from the file was not new, unlike the one that wrote it.
	EXPECT_FALSE(record->WasNewWhenLoaded());
	StLanguageValue read;
	ASSERT_EQ(record->GetFieldValue(kInvoiceNumber, 0, *read), VE_OK);
	EXPECT_EQ(CellGet<int32_t>(&read.Get(), kValueOffset), 314);
	ASSERT_EQ(record->GetFieldValue(kInvoiceTotal, 0, *read), VE_OK);
	EXPECT_EQ(CellGet<double>(&read.Get(), kValueOffset), 9.25);
	VString text;
	EXPECT_EQ(record->GetFieldText(kInvoiceCustomer, 0, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "Ann");
	EXPECT_EQ(BlobBytes(record, kInvoiceData), (std::vector<uBYTE>{ 255, 255, 255 }));
	ASSERT_TRUE(Table(kCustomers)->Load(0, false));
	EXPECT_EQ(Current(kCustomers)->GetFieldText(kCustomerNotes, 0, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "long notes");
	// Photo was never set, and the null that the file keeps for it reads as empty.
	EXPECT_TRUE(Current(kCustomers)->IsFieldEmpty(kCustomerPhoto));

	// What SQLite holds, column by column.
	EXPECT_EQ(qztest::RunSQLite3(DataPath(), "SELECT typeof(f1), typeof(f2), typeof(f4), typeof(f6), typeof(f7) FROM t2;"), "integer|text|real|text|blob\n");
	// Columns are named by field number, which is why f3 and f5, the subtable and the deleted
	// slot, are not asked for above. A field that was never set is stored as null.
	EXPECT_EQ(qztest::RunSQLite3(DataPath(), "SELECT typeof(f1), typeof(f2), typeof(f3) FROM t1;"), "text|text|null\n");
}

// Every field counts as changed: the next save writes them all, values never read included,
// so that what the file held comes back as it was; the null record has nothing to update.
TEST_F(EngineRecordsTest, EngineFieldUpdatesTouchEveryFieldAndTheSaveKeepsTheValues)
{
	ASSERT_EQ(fRecord->SetFieldText(kInvoiceCustomer, VString("Ann")), VE_OK);
	ASSERT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 2, true, 7), VE_OK);
	ASSERT_EQ(fRecord->GetEngineRecord()->Save(), VE_OK);
	Reopen();
	// Loaded for writing, because the record is saved again below and a record without its lock is
	// refused.
	ASSERT_TRUE(Table(kInvoices)->Load(0, true));
	VDBRecord* record = Current(kInvoices);
	// Loading by itself must change nothing, otherwise the checks after the update would prove
	// little.
	ASSERT_FALSE(record->IsModified());

	record->ApplyEngineFieldUpdates();
	// The list has the fields that exist and hold a value of their own; the subtable is left out
	// and the deleted slot is checked apart.
	for (sWORD field : { kInvoiceNumber, kInvoiceCustomer, kInvoiceTotal, kInvoiceExtra, kInvoiceData }) {
		EXPECT_TRUE(record->IsFieldTouched(field)) << field;
		EXPECT_TRUE(record->IsFieldModified(field)) << field;
	}
	EXPECT_FALSE(record->IsFieldTouched(kInvoiceDeletedSlot));
	ASSERT_EQ(record->GetEngineRecord()->Save(), VE_OK);
	// The test never read the BLOB after loading, so its two bytes of 7 show that the save fetched
	// it and did not write null over it.
	EXPECT_EQ(qztest::RunSQLite3(DataPath(), "SELECT f2, hex(f7) FROM t2;"), "Ann|0707\n");

	// RetainNullRecord answers a reference the caller has to release, so the pointer adopts it
	// without adding another.
	VRefPtr<VDBRecord> null(Table(kCustomers)->RetainNullRecord(), false);
	null->ApplyEngineFieldUpdates();
	EXPECT_FALSE(null->IsModified());
}

// A value the record reads when first asked for (a BLOB) whose row went meanwhile: each read
// answers the engine's error, not that of a field without a value.
TEST_F(EngineRecordsTest, AReadOfAGoneRowAnswersTheEnginesError)
{
	ASSERT_EQ(fRecord->SetFieldBlobSize(kInvoiceData, 2, true, 7), VE_OK);
	ASSERT_EQ(fRecord->GetEngineRecord()->Save(), VE_OK);
	Reopen();
	// The load succeeds while the row is there, but the BLOB's bytes stay in the file until they
	// are asked for.
	ASSERT_TRUE(Table(kInvoices)->Load(0, false));
	VDBRecord* record = Current(kInvoices);
	// The row is deleted directly in the file, so the record in memory does not learn of it.
	ASSERT_EQ(qztest::RunSQLite3(DataPath(), "DELETE FROM t2;"), "");

	StLanguageValue cell;
	EXPECT_EQ(record->GetFieldValue(kInvoiceData, 0, *cell), VE_DBQZ_RECORD_NOT_FOUND);
	EXPECT_EQ(cell->fKind, lkUndefined);
	sLONG8 size = 0;
	EXPECT_EQ(record->GetFieldBlobSize(kInvoiceData, &size), VE_DBQZ_RECORD_NOT_FOUND);
	// Emptiness is a yes or no without an error, so a value that cannot be read counts as empty.
	// Use one of the reads above where the difference matters.
	EXPECT_TRUE(record->IsFieldEmpty(kInvoiceData));
}

TEST_F(InvoicesTest, TwoProcessesShareARecordByItsLock)
{
	// The customers get numbers 0, 1 and 2 in this order, so the record 2 fought over below is
	// "Cid".
	for (const char* name : { "Ann", "Bob", "Cid" }) {
		ASSERT_TRUE(Table(kCustomers)->New());
		ASSERT_EQ(Current(kCustomers)->SetFieldText(kCustomerName, VString(name)), VE_OK);
		ASSERT_EQ(Current(kCustomers)->GetEngineRecord()->Save(), VE_OK);
	}
	// The second context has its own engine context on the same open database, which makes it a
	// separate holder of locks.
	VRefPtr<EngineDatabaseContext> processB = NewProcess("Process B");
	auto* tableA = Table(kCustomers);
	auto* tableB = static_cast<EngineTableContext*>(processB->GetTableContextByNumber(kCustomers, true));

	ASSERT_TRUE(tableA->Load(2, true));
	EXPECT_FALSE(tableA->GetCurrentRecord()->GetEngineRecord()->IsReadOnly());
	// A load for writing does not fail when another process has the lock; it gives a read-only
	// record. Callers have to look at IsReadOnly and not just at the result.
	ASSERT_TRUE(tableB->Load(2, true));
	VDBRecord* recordB = tableB->GetCurrentRecord();
	EXPECT_TRUE(recordB->GetEngineRecord()->IsReadOnly());
	ASSERT_EQ(recordB->SetFieldText(kCustomerName, VString("Dan")), VE_OK); // in memory only
	// The refusal comes at the save, not when the field is set, so changes made to a read-only
	// record are lost.
	EXPECT_EQ(recordB->GetEngineRecord()->Save(), VE_DBQZ_RECORD_READ_ONLY);
	DBQzLockHolder holder;
	ASSERT_TRUE(tableA->GetEngineTable()->GetLockHolder(2, holder));
	EXPECT_EQ(holder.fTaskName.ToUTF8(), "Process A");

	tableA->UseNullRecord(); // A unloads the record: its lock goes
	// B has to load again: the record it had stays read-only even when the lock becomes free.
	ASSERT_TRUE(tableB->Load(2, true));
	recordB = tableB->GetCurrentRecord();
	EXPECT_FALSE(recordB->GetEngineRecord()->IsReadOnly());
	ASSERT_EQ(recordB->SetFieldText(kCustomerName, VString("Dan")), VE_OK);
	EXPECT_EQ(recordB->GetEngineRecord()->Save(), VE_OK);
	// The question is put through A's table but finds B, so the locks are seen across processes.
	ASSERT_TRUE(tableA->GetEngineTable()->GetLockHolder(2, holder));
	EXPECT_EQ(holder.fTaskName.ToUTF8(), "Process B");
	// A load without a lock works while B still holds the record, and it brings the name B saved.
	ASSERT_TRUE(tableA->Load(2, false));
	VString name;
	EXPECT_EQ(tableA->GetCurrentRecord()->GetFieldText(kCustomerName, 0, name), VE_OK);
	EXPECT_EQ(name.ToUTF8(), "Dan");
}

} // namespace
