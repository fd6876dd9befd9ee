#include "database/access/VDBRecord.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "values/LanguageConversions.h"
#include "platform/base/VValue.h"

using namespace ulmo;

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

sLONG VDBRecord::GetFieldText(sWORD inField, sLONG inFlags, VString& outText)
{
	StLanguageValue cell;
	sLONG err = GetFieldValue(inField, inFlags, *cell);
	if (err != kRecordOK)
		return err;
	if (!LanguageValueToString(*cell, outText)) {
		outText.Clear();
		return kRecordWrongKind;
	}
	return kRecordOK;
}

sLONG VDBRecord::SetFieldText(sWORD inField, const VString& inText)
{
	LanguageValue cell;
	SetLanguageValueFromString(inText, cell);
	return SetFieldValue(inField, cell, kRecordTakeValue);
}

// --- The null record

VDBRecord* VDBRecord_null::Clone()
{
	return fTableContext->RetainNullRecord();
}

sLONG VDBRecord_null::GetFieldValue(sWORD inField, sLONG, LanguageValue& outCell)
{
	sWORD length = 0;
	uBYTE type = GetFieldType(inField, &length);
	if (type == LFT_UNDEFINED) {
		outCell.fKind = lkUndefined;
		return kRecordInvalidField;
	}
	uBYTE kind = type == LFT_INTEGER ? uBYTE(lkLongInteger)
		: type == LFT_ALPHA          ? uBYTE(lkUnicodeText)
									 : type;
	if (InitLanguageValue(kind, length, outCell) != kLvOK)
		outCell.fKind = lkUndefined;
	return kRecordOK;
}

sLONG VDBRecord_null::SetFieldValue(sWORD, LanguageValue& ioCell, sLONG inFlags)
{
	if (inFlags & kRecordTakeValue)
		ClearLanguageValue(ioCell);
	return kRecordOK;
}

sLONG VDBRecord_null::GetFieldVValue(sWORD inField, sLONG inFlags, VValueSingle** outValue, bool* outOwned)
{
	*outValue = nullptr;
	*outOwned = true;
	StLanguageValue cell;
	sLONG err = GetFieldValue(inField, inFlags, *cell);
	if (err != kRecordOK)
		return err;
	return MakeVValueFromLanguageValue(*cell, outValue);
}

sLONG VDBRecord_null::SetFieldVValue(sWORD, VValueSingle* inValue, sLONG inFlags)
{
	if (inFlags & kRecordTakeValue)
		delete inValue;
	return kRecordOK;
}

sLONG VDBRecord_null::GetFieldCharOrByte(sWORD inField, sLONG, LanguageValue& outCell, bool)
{
	outCell.fKind = lkUndefined;
	uBYTE type = GetFieldType(inField);
	if (type == LFT_UNDEFINED)
		return kRecordInvalidField;
	return type == LFT_ALPHA || type == LFT_TEXT || type == LFT_BLOB ? kRecordOutOfRange : kRecordWrongKind;
}

sLONG VDBRecord_null::GetFieldTextLength(sWORD inField, sLONG* outLength, bool)
{
	*outLength = 0;
	uBYTE type = GetFieldType(inField);
	if (type == LFT_UNDEFINED)
		return kRecordInvalidField;
	return type == LFT_ALPHA || type == LFT_TEXT ? kRecordOK : kRecordWrongKind;
}

sLONG VDBRecord_null::GetFieldBlobSize(sWORD inField, sLONG8* outSize)
{
	*outSize = 0;
	uBYTE type = GetFieldType(inField);
	if (type == LFT_UNDEFINED)
		return kRecordInvalidField;
	return type == LFT_BLOB ? kRecordOK : kRecordWrongKind;
}
