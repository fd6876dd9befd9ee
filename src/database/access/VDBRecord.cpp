/*
 * Translates value-cell codes into field errors and field errors into plain numbers, and gives
 * records a default text access built on value cells. The default text methods go through the
 * virtual GetFieldValue and SetFieldValue, so they work for any subclass that supplies those two.
 * The null record looks only at the field's type in the context's table proxy: reads answer an
 * empty value or an error, and value writes store nothing.
 */
#include "database/access/VDBRecord.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VValue.h"

using namespace ulmo;

VError RecordErrorOfValueCode(int32_t inValueCode)
{
	switch (inValueCode) {
		case kLvOK: return VE_OK;
		case kLvWrongKind: return VE_DBQZ_FIELD_WRONG_KIND;
		case kLvNoMemory: return VE_MEMORY_FULL;
		case kLvBadSize: return VE_DBQZ_FIELD_NO_VALUE_GIVEN;
		case kLvOutOfRange:
		case kLvEmptyReplacement: return VE_DBQZ_FIELD_OUT_OF_RANGE;
		default: return VE_DBQZ_FIELD_NO_VALUE;
	}
}

// Chains with RecordErrorOfValueCode: kLvOutOfRange becomes VE_DBQZ_FIELD_OUT_OF_RANGE and then
// -7. A code or error not listed ends as "no value", -4.
sLONG RecordErrorNumberOf(VError inError)
{
	switch (inError) {
		case VE_OK: return 0;
		case VE_DBQZ_FIELD_INVALID: return -1;
		case VE_DBQZ_FIELD_WRONG_KIND: return -2;
		case VE_MEMORY_FULL: return -3;
		case VE_DBQZ_FIELD_NO_VALUE_GIVEN: return -5;
		case VE_DBQZ_FIELD_NOT_WRITABLE: return -6;
		case VE_DBQZ_FIELD_OUT_OF_RANGE: return -7;
		default: return -4;
	}
}

// Being within the count is not enough, because a slot in the middle can be without a field.
bool VDBRecord::IsValidField(sWORD inField) const
{
	VDBQzTableProxy* proxy = fTableContext ? fTableContext->GetTableProxy() : nullptr;
	return proxy && inField >= 1 && inField <= CountFields(proxy) && !IsFieldMissing(proxy, inField);
}

uBYTE VDBRecord::GetFieldType(sWORD inField, sWORD* outLength) const
{
	if (outLength)
		*outLength = 0;
	if (!IsValidField(inField))
		return LFT_UNDEFINED;
	return GetFieldTypeAndLength(fTableContext->GetTableProxy(), inField, outLength, false);
}

VError VDBRecord::GetFieldText(sWORD inField, sLONG inFlags, VString& outText)
{
	StLanguageValue cell;
	QZ_TRY(GetFieldValue(inField, inFlags, *cell));
	if (!LanguageValueToString(*cell, outText)) {
		outText.Clear();
		return VE_DBQZ_FIELD_WRONG_KIND;
	}
	return VE_OK;
}

VError VDBRecord::SetFieldText(sWORD inField, const VString& inText)
{
	LanguageValue cell;
	SetLanguageValueFromString(inText, cell);
	// The flag hands the cell's content to SetFieldValue, which frees it on success and on
	// failure, so nothing is cleared here.
	return SetFieldValue(inField, cell, kRecordTakeValue);
}

// --- The null record

VDBRecord* VDBRecord_null::Clone()
{
	return fTableContext->RetainNullRecord();
}

VError VDBRecord_null::GetFieldValue(sWORD inField, sLONG, LanguageValue& outCell)
{
	sWORD length = 0;
	uBYTE type = GetFieldType(inField, &length);
	if (type == LFT_UNDEFINED) {
		outCell.fKind = lkUndefined;
		return VE_DBQZ_FIELD_INVALID;
	}
	// Integer fields are read as long cells and alpha fields as Unicode text; for the other types
	// the type number itself serves as the cell kind.
	uBYTE kind = type == LFT_INTEGER ? uBYTE(lkLongInteger)
		: type == LFT_ALPHA          ? uBYTE(lkUnicodeText)
									 : type;
	if (InitLanguageValue(kind, length, outCell) != kLvOK)
		outCell.fKind = lkUndefined;
	return VE_OK;
}

VError VDBRecord_null::SetFieldValue(sWORD, LanguageValue& ioCell, sLONG inFlags)
{
	// Nothing is stored, but content handed over must still be freed or it would leak.
	if (inFlags & kRecordTakeValue)
		ClearLanguageValue(ioCell);
	return VE_OK;
}

VError VDBRecord_null::GetFieldVValue(sWORD inField, sLONG inFlags, VValueSingle** outValue, bool* outOwned)
{
	*outValue = nullptr;
	*outOwned = true;
	StLanguageValue cell;
	QZ_TRY(GetFieldValue(inField, inFlags, *cell));
	return RecordErrorOfValueCode(MakeVValueFromLanguageValue(*cell, outValue));
}

VError VDBRecord_null::SetFieldVValue(sWORD, VValueSingle* inValue, sLONG inFlags)
{
	if (inFlags & kRecordTakeValue)
		delete inValue;
	return VE_OK;
}

VError VDBRecord_null::GetFieldCharOrByte(sWORD inField, sLONG, LanguageValue& outCell, bool)
{
	outCell.fKind = lkUndefined;
	uBYTE type = GetFieldType(inField);
	if (type == LFT_UNDEFINED)
		return VE_DBQZ_FIELD_INVALID;
	// An empty text or BLOB has no position to read, so even index 1 is out of range; a date
	// field, say, is the wrong kind.
	return type == LFT_ALPHA || type == LFT_TEXT || type == LFT_BLOB ? VE_DBQZ_FIELD_OUT_OF_RANGE : VE_DBQZ_FIELD_WRONG_KIND;
}

VError VDBRecord_null::GetFieldTextLength(sWORD inField, sLONG* outLength, bool)
{
	*outLength = 0;
	uBYTE type = GetFieldType(inField);
	if (type == LFT_UNDEFINED)
		return VE_DBQZ_FIELD_INVALID;
	return type == LFT_ALPHA || type == LFT_TEXT ? VE_OK : VE_DBQZ_FIELD_WRONG_KIND;
}

VError VDBRecord_null::GetFieldBlobSize(sWORD inField, sLONG8* outSize)
{
	*outSize = 0;
	uBYTE type = GetFieldType(inField);
	if (type == LFT_UNDEFINED)
		return VE_DBQZ_FIELD_INVALID;
	return type == LFT_BLOB ? VE_OK : VE_DBQZ_FIELD_WRONG_KIND;
}
