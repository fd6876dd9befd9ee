/*
 * Gives the language access to the fields of an engine record. Field operations fetch the engine's
 * own value object through GetEngineFieldValue, which checks the field number first, and then read
 * or change that object directly. Successful writes mark the field through Touch, both in fTouched
 * and in the engine record. Cells are stored by StoreCell, which SetFieldVValue also uses when the
 * value kinds differ. Object and picture fields have their own conversions, tried before the
 * general one.
 */
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/PictureFieldValues.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "values/LanguageConversions.h"
#include "platform/base/VBlob.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/formats/NumberText.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

bool IsTextType(uBYTE inType)
{
	return inType == LFT_ALPHA || inType == LFT_TEXT;
}

// The text of a text field's value; a null value reads empty.
VString TextOf(const VValueSingle& inValue)
{
	VString text;
	if (!inValue.IsNull())
		inValue.GetString(text);
	return text;
}

// The cell in the kind of the field's value cells. A text given to a numeric field is
// read as a number, as the language reads one.
bool ConvertCellToField(const LanguageValue& inCell, uBYTE inCellKind, sWORD inLength, LanguageValue& outCell)
{
	// The text is parsed into a real cell first and that cell is converted to the field's kind:
	// "42" for a long field becomes 42.0 and then the long 42.
	if (IsTextKind(inCell.fKind) && (IsNumericKind(inCellKind) || inCellKind == lkInteger)) {
		VString text;
		LanguageValueToString(inCell, text);
		LanguageValue number;
		number.fKind = lkReal;
		CellSet<double>(&number, kValueOffset, ParseRealText(text));
		return ConvertLanguageValueToKind(number, outCell, inCellKind, inLength, 0);
	}
	return ConvertLanguageValueToKind(inCell, outCell, inCellKind, inLength, 0);
}

} // namespace

// Takes its own reference, so the caller keeps and must release the one it has. The record must
// not be null, since its new state is read here; fWasNew keeps that state even after a save
// changes IsNew.
VDBRecord_dbqz::VDBRecord_dbqz(VDBTableContext* inTableContext, CDBQzRecord* inRecord)
	: VDBRecord(inTableContext, RetainRefCountable(inRecord))
	, fWasNew(inRecord->IsNew())
{
}

VDBRecord_dbqz::~VDBRecord_dbqz()
{
	ReleaseRefCountable(&fEngineRecord);
}

VDBRecord* VDBRecord_dbqz::Clone()
{
	// The local pointer adopts the reference Clone returned and gives it up at the end; the new
	// record lives on the reference its constructor took.
	VRefPtr<CDBQzRecord> copy(fEngineRecord->Clone(), false);
	if (!copy)
		return nullptr;
	auto* clone = new VDBRecord_dbqz(fTableContext, copy.Get());
	// Replaces what the constructor read from the copied engine record, so the clone repeats this
	// record's history.
	clone->fWasNew = fWasNew;
	clone->fTouched = fTouched;
	return clone;
}

sLONG VDBRecord_dbqz::GetRecordNumber() const
{
	return fEngineRecord->GetRecordNumber();
}

bool VDBRecord_dbqz::IsFieldModified(sWORD inField) const
{
	return fEngineRecord->IsFieldModified(inField);
}

void VDBRecord_dbqz::TouchField(sWORD inField)
{
	if (IsValidField(inField))
		Touch(inField);
}

// Does not check the field: callers come here after IsValidField or a successful
// GetEngineFieldValue.
void VDBRecord_dbqz::Touch(sWORD inField)
{
	fTouched.insert(inField);
	fEngineRecord->TouchField(inField);
}

bool VDBRecord_dbqz::IsModified() const
{
	return fEngineRecord->IsModified();
}

// Changes only the language's own set. The engine's modified mark stays as it is, while
// TouchFieldInEngine does the reverse.
void VDBRecord_dbqz::SetFieldTouched(sWORD inField, bool inOn)
{
	if (inOn)
		fTouched.insert(inField);
	else
		fTouched.erase(inField);
}

bool VDBRecord_dbqz::IsNew() const
{
	return fEngineRecord->IsNew();
}

uLONG VDBRecord_dbqz::GetFieldStamp(sWORD inField) const
{
	return fEngineRecord->GetFieldStamp(inField);
}

void VDBRecord_dbqz::TouchFieldInEngine(sWORD inField)
{
	fEngineRecord->TouchField(inField);
}

// The value stays the engine record's property and must not be deleted by callers. They use it
// without a null test once the answer is VE_OK.
VError VDBRecord_dbqz::GetEngineFieldValue(sWORD inField, VValueSingle** outValue)
{
	*outValue = nullptr;
	if (!IsValidField(inField))
		return VE_DBQZ_FIELD_INVALID;
	*outValue = QZ_TRY(fEngineRecord->GetFieldValue(inField));
	return VE_OK;
}

bool VDBRecord_dbqz::IsFieldEmpty(sWORD inField)
{
	VValueSingle* value = nullptr;
	// An invalid field or a failed read counts as empty, like a null value.
	if (GetEngineFieldValue(inField, &value) != VE_OK || value->IsNull())
		return true;
	switch (value->GetValueKind()) {
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG: return value->GetLong() == 0;
		case VK_REAL: return value->GetReal() == 0.0;
		// Only the date part decides: a value with date 0/0/0 is empty whatever its time of day.
		case VK_TIME: {
			sWORD year, month, day, hour, minute, second, millisecond;
			static_cast<VTime*>(value)->GetLocalTime(year, month, day, hour, minute, second, millisecond);
			return year == 0 && month == 0 && day == 0;
		}
		case VK_DURATION: return static_cast<VDuration*>(value)->ConvertToSeconds() == 0;
		case VK_STRING:
		case VK_TEXT: {
			VString text;
			value->GetString(text);
			return text.IsEmpty();
		}
		case VK_BLOB: return static_cast<VBlob*>(value)->GetSize() == 0;
		default: return false; // booleans, 64-bit integers and floats are never empty
	}
}

namespace {

// An object field keeps its object as JSON text; the language sees the object (a null
// object for an empty field or a text that holds no object).
void ReadObjectCell(const VValueSingle& inValue, LanguageValue& outCell)
{
	// The cell is made a null object first, so the early return below leaves it defined. A text
	// such as "[1,2]" parses but is no object and takes that return.
	outCell.fKind = lkObject;
	outCell.fMode = 0;
	SetCellReference(outCell, nullptr);
	VString text;
	if (!inValue.IsNull())
		inValue.GetString(text);
	VJSONValue json;
	if (text.IsEmpty() || VJSONImporter::ParseString(text, json) != VE_OK || !json.IsObject())
		return;
	// The parsed value lets go of the object at the end of this function, so the cell needs a
	// reference of its own.
	SetCellReference(outCell, RetainRefCountable(json.GetObject()));
}

// An object, or the null object, into an object field: its JSON text, or no value.
VError StoreObjectCell(const LanguageValue& inCell, VValueSingle& ioValue)
{
	auto* object = static_cast<VJSONObject*>(GetCellReference(inCell));
	if (!object) {
		// The text is emptied as well as the null flag set, so no old JSON stays behind the flag.
		ioValue.FromString(VString());
		ioValue.SetNull(true);
		return VE_OK;
	}
	VString text;
	if (VJSONValue(object).Stringify(text) != VE_OK)
		return VE_DBQZ_FIELD_NO_VALUE;
	ioValue.FromString(text);
	ioValue.SetNull(false);
	return VE_OK;
}

} // namespace

bool VDBRecord_dbqz::IsPictureField(sWORD inField) const
{
	// The leading :: is needed to reach the free function; without it the name would find this
	// method.
	return fTableContext && ::IsPictureField(fTableContext->GetTableProxy(), inField);
}

bool VDBRecord_dbqz::IsObjectField(sWORD inField) const
{
	sWORD length = 0;
	return fTableContext && GetFieldTypeAndLength(fTableContext->GetTableProxy(), inField, &length, true) == LFT_OBJECT;
}

VError VDBRecord_dbqz::GetFieldValue(sWORD inField, sLONG, LanguageValue& outCell)
{
	VValueSingle* value = nullptr;
	VError err = GetEngineFieldValue(inField, &value);
	// An object field holds JSON text in the engine, so it has to be recognised by its field type
	// before the general conversion, which sees only the value.
	if (err == VE_OK && IsObjectField(inField)) {
		ReadObjectCell(*value, outCell);
		return VE_OK;
	}
	if (err == VE_OK && IsPictureField(inField)) {
		ReadPictureFieldCell(*value, outCell);
		return VE_OK;
	}
	if (err == VE_OK)
		err = RecordErrorOfValueCode(SetLanguageValueFromVValue(*value, outCell));
	if (err != VE_OK)
		outCell.fKind = lkUndefined;
	return err;
}

VError VDBRecord_dbqz::StoreCell(sWORD inField, VValueSingle& ioValue, const LanguageValue& inCell)
{
	if (inCell.fKind == lkObject && IsObjectField(inField)) {
		VError err = StoreObjectCell(inCell, ioValue);
		if (err == VE_OK)
			Touch(inField);
		return err;
	}
	if (inCell.fKind == lkPicture && IsPictureField(inField)) {
		VError err = StorePictureFieldCell(inCell, ioValue);
		if (err == VE_OK)
			Touch(inField);
		return err;
	}
	// Stored into a copy, so that a failure leaves the field as it was.
	std::unique_ptr<VValueSingle> stored(ioValue.CloneSingle());
	int32_t err = CopyLanguageValueIntoVValue(inCell, *stored);
	// Only a wrong kind earns a second try, with the cell converted to the field's own kind. If
	// the conversion fails, the code stays kLvWrongKind and the caller gets that error.
	if (err == kLvWrongKind) {
		sWORD length = 0;
		uBYTE kind = GetFieldTypeAndLength(fTableContext->GetTableProxy(), inField, &length, true);
		StLanguageValue converted;
		if (ConvertCellToField(inCell, kind, length, *converted))
			err = CopyLanguageValueIntoVValue(*converted, *stored);
	}
	if (err != kLvOK)
		return err == kLvWrongKind ? VE_DBQZ_FIELD_WRONG_KIND : VE_DBQZ_FIELD_NO_VALUE;
	// The copy of a null field starts out null, so the flag is cleared on the copy and again on
	// the field's value after the transfer.
	stored->SetNull(false);
	ioValue.FromValue(*stored);
	ioValue.SetNull(false);
	Touch(inField);
	return VE_OK;
}

VError VDBRecord_dbqz::SetFieldValue(sWORD inField, LanguageValue& ioCell, sLONG inFlags)
{
	VValueSingle* value = nullptr;
	VError err = GetEngineFieldValue(inField, &value);
	if (err == VE_OK)
		err = StoreCell(inField, *value, ioCell);
	// Reached on errors too, and only after StoreCell has read the cell, so content handed over is
	// freed on each path.
	if (inFlags & kRecordTakeValue)
		ClearLanguageValue(ioCell);
	return err;
}

VError VDBRecord_dbqz::GetFieldVValue(sWORD inField, sLONG, VValueSingle** outValue, bool* outOwned)
{
	*outOwned = false;
	return GetEngineFieldValue(inField, outValue);
}

VError VDBRecord_dbqz::SetFieldVValue(sWORD inField, VValueSingle* inValue, sLONG inFlags)
{
	// Ownership is taken before the first return, so a value handed over is deleted on the error
	// paths as well.
	std::unique_ptr<VValueSingle> taken((inFlags & kRecordTakeValue) ? inValue : nullptr);
	if (!inValue)
		return VE_DBQZ_FIELD_NO_VALUE_GIVEN;
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	// Equal kinds are copied directly and keep the null state; other kinds pass through a cell so
	// that StoreCell can convert them.
	if (value->GetValueKind() == inValue->GetValueKind()) {
		value->FromValue(*inValue);
		value->SetNull(inValue->IsNull());
		Touch(inField);
		return VE_OK;
	}
	StLanguageValue cell;
	if (SetLanguageValueFromVValue(*inValue, *cell) != kLvOK)
		return VE_DBQZ_FIELD_WRONG_KIND;
	return StoreCell(inField, *value, *cell);
}

// Goes by the field's declared type, not the value's kind, so an object field is refused although
// its value is text. The output is cleared on each error, which is why the first error is not
// returned directly.
VError VDBRecord_dbqz::GetFieldText(sWORD inField, sLONG, VString& outText)
{
	VValueSingle* value = nullptr;
	VError err = GetEngineFieldValue(inField, &value);
	if (err == VE_OK && !IsTextType(GetFieldType(inField)))
		err = VE_DBQZ_FIELD_WRONG_KIND;
	if (err != VE_OK) {
		outText.Clear();
		return err;
	}
	outText = TextOf(*value);
	return VE_OK;
}

VError VDBRecord_dbqz::SetFieldText(sWORD inField, const VString& inText)
{
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	if (!IsTextType(GetFieldType(inField)))
		return VE_DBQZ_FIELD_WRONG_KIND;
	value->FromString(inText);
	value->SetNull(false);
	Touch(inField);
	return VE_OK;
}

VError VDBRecord_dbqz::GetFieldCharOrByte(sWORD inField, sLONG inIndex, LanguageValue& outCell, bool inUnicode)
{
	outCell.fKind = lkUndefined;
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	uBYTE type = GetFieldType(inField);
	if (IsTextType(type)) {
		VString text = TextOf(*value);
		if (!inUnicode) {
			LanguageValue cell;
			SetLanguageValueFromString(text, cell);
			VError err = RecordErrorOfValueCode(GetTextCharacter(cell, inIndex, outCell, false));
			// The temporary cell owns its text, so the result is held in err until the cell has
			// been freed.
			ClearLanguageValue(cell);
			return err;
		}
		// Positions start at 1: in "abc", index 3 gives "c" and index 4 answers an empty text with
		// the error.
		if (inIndex < 1 || inIndex > text.GetLength()) {
			InitLanguageValue(lkUnicodeText, 0, outCell);
			return VE_DBQZ_FIELD_OUT_OF_RANGE;
		}
		SetLanguageValueFromString(VString(text.GetUniChar(inIndex)), outCell);
		return VE_OK;
	}
	if (type == LFT_BLOB) {
		auto* blob = static_cast<VBlob*>(value);
		// Set to a long 0 before the checks, so a bad index or failed read still leaves a defined
		// cell.
		outCell.fKind = lkLongInteger;
		CellSet<int32_t>(&outCell, kValueOffset, 0);
		if (inIndex < 1 || VSize(inIndex) > blob->GetSize())
			return VE_DBQZ_FIELD_OUT_OF_RANGE;
		uBYTE byte = 0;
		VSize read = 0;
		if (blob->GetData(&byte, 1, VSize(inIndex - 1), &read) != VE_OK || read != 1)
			return VE_DBQZ_FIELD_NO_VALUE;
		CellSet<int32_t>(&outCell, kValueOffset, byte);
		return VE_OK;
	}
	return VE_DBQZ_FIELD_WRONG_KIND;
}

VError VDBRecord_dbqz::SetFieldCharOrByte(sWORD inField, sLONG inIndex, const LanguageValue& inCell, bool inUnicode)
{
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	uBYTE type = GetFieldType(inField);
	if (IsTextType(type)) {
		VString text = TextOf(*value);
		VString replacement;
		if (!inUnicode) {
			if (!LanguageValueToString(inCell, replacement))
				return VE_DBQZ_FIELD_WRONG_KIND;
			LanguageValue cell;
			SetLanguageValueFromString(text, cell);
			VError err = RecordErrorOfValueCode(SetTextCharacter(cell, inIndex, replacement, false));
			if (err == VE_OK)
				LanguageValueToString(cell, text);
			ClearLanguageValue(cell);
			if (err != VE_OK)
				return err;
		} else {
			if (inIndex < 1 || inIndex > text.GetLength())
				return VE_DBQZ_FIELD_OUT_OF_RANGE;
			if (!LanguageValueToString(inCell, replacement))
				return VE_DBQZ_FIELD_WRONG_KIND;
			// An empty replacement has no character to put in and counts as out of range. From a
			// longer one only the first UTF-16 unit is used: "xyz" writes "x", and the text keeps
			// its length.
			if (replacement.IsEmpty())
				return VE_DBQZ_FIELD_OUT_OF_RANGE;
			text.SetUniChar(inIndex, replacement.GetUniChar(1));
		}
		// The field's value is written only here, after the checks have passed, so a refused
		// replacement leaves it unchanged.
		value->FromString(text);
		value->SetNull(false);
		Touch(inField);
		return VE_OK;
	}
	if (type == LFT_BLOB) {
		int16_t number = 0;
		if (!LanguageValueToInteger(inCell, &number, false))
			return VE_DBQZ_FIELD_WRONG_KIND;
		auto* blob = static_cast<VBlob*>(value);
		if (inIndex < 1 || VSize(inIndex) > blob->GetSize())
			return VE_DBQZ_FIELD_OUT_OF_RANGE;
		// Keeps the low eight bits: 300 is stored as 44 and -1 as 255.
		uBYTE byte = uBYTE(number);
		// The BLOB is changed in place and marked before the write, so the field counts as touched
		// even when PutData fails.
		Touch(inField);
		return blob->PutData(&byte, 1, VSize(inIndex - 1)) == VE_OK ? VE_OK : VE_DBQZ_FIELD_NO_VALUE;
	}
	return VE_DBQZ_FIELD_WRONG_KIND;
}

VError VDBRecord_dbqz::GetFieldTextLength(sWORD inField, sLONG* outLength, bool inUnicode)
{
	*outLength = 0;
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	if (!IsTextType(GetFieldType(inField)))
		return VE_DBQZ_FIELD_WRONG_KIND;
	VString text = TextOf(*value);
	// The Unicode length counts UTF-16 units; the other branch needs a cell because the legacy
	// character rules work on cells.
	if (inUnicode) {
		*outLength = text.GetLength();
		return VE_OK;
	}
	LanguageValue cell;
	SetLanguageValueFromString(text, cell);
	int32_t length = 0;
	VError err = RecordErrorOfValueCode(GetTextLength(cell, &length, false));
	ClearLanguageValue(cell);
	*outLength = length;
	return err;
}

VError VDBRecord_dbqz::GetFieldBlobSize(sWORD inField, sLONG8* outSize)
{
	*outSize = 0;
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	// This test is what makes the cast to VBlob below valid.
	if (GetFieldType(inField) != LFT_BLOB)
		return VE_DBQZ_FIELD_WRONG_KIND;
	*outSize = sLONG8(static_cast<VBlob*>(value)->GetSize());
	return VE_OK;
}

VError VDBRecord_dbqz::SetFieldBlobSize(sWORD inField, sLONG8 inSize, bool inFill, uBYTE inFillByte)
{
	VValueSingle* value = nullptr;
	QZ_TRY(GetEngineFieldValue(inField, &value));
	if (GetFieldType(inField) != LFT_BLOB)
		return VE_DBQZ_FIELD_WRONG_KIND;
	auto* blob = static_cast<VBlob*>(value);
	// Read before the resize, because the fill starts where the old content ended.
	VSize oldSize = blob->GetSize();
	Touch(inField);
	if (inSize < 0 || blob->SetSize(VSize(inSize)) != VE_OK)
		return VE_MEMORY_FULL;
	blob->SetNull(false);
	// Only added bytes are filled: growing from 10 to 16 writes 6 bytes at offset 10. If that
	// write fails, the BLOB already has its new size.
	if (inFill && VSize(inSize) > oldSize) {
		std::vector<uBYTE> fill(VSize(inSize) - oldSize, inFillByte);
		if (blob->PutData(fill.data(), fill.size(), oldSize) != VE_OK)
			return VE_MEMORY_FULL;
	}
	return VE_OK;
}

void VDBRecord_dbqz::ApplyEngineFieldUpdates()
{
	CDBQzTable* table = fEngineRecord->GetTableDefinition();
	if (!table)
		return;
	std::vector<VRefPtr<CDBQzField>> fields;
	table->GetFields(fields);
	// The fields come from the engine's table, not from the proxy's slots. UpdateField does the
	// engine's part, so only fTouched is filled here instead of calling Touch.
	for (const auto& field : fields) {
		fEngineRecord->UpdateField(field.Get(), 0);
		fTouched.insert(sWORD(field->GetNumber()));
	}
}

bool VDBRecord_dbqz::SaveIfNew()
{
	// A record that is not new is not saved at all, and a failed save also answers false, so the
	// caller cannot tell the two apart.
	return fEngineRecord->IsNew() && fEngineRecord->Save() == VE_OK;
}
