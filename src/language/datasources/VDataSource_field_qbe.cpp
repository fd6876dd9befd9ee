/*
 * Holds one search criterion and hands it back as a value; the table and field serve only to look
 * up the field's type. Each access asks for that type again, then works on the boolean criterion
 * or on the text. GetValue and GetKind make the same choice, so the kind announced is the kind
 * read.
 */
#include "language/datasources/VDataSource_field_qbe.h"

#include "database/access/StructureAccess.h"
#include "values/LanguageConversions.h"

using namespace ulmo;

// Flags of 0x104, for example, are kept as 0x04.
VDataSource_field_qbe::VDataSource_field_qbe(VDBQzTableProxy* inTable, int16_t inField, uint32_t inFlags)
	: VDataSource(inFlags & 0xFF)
	, fTable(inTable)
	, fField(inField)
{}

VDataSource_field_qbe::VDataSource_field_qbe(const VDataSource_field_qbe& inModel)
	: VDataSource_field_qbe(inModel.fTable, inModel.fField, inModel.GetOptionFlags())
{}

uBYTE VDataSource_field_qbe::GetFieldType() const
{
	sWORD length = 0;
	// Without a table the type is undefined, so the source behaves as a text one.
	return fTable ? GetFieldTypeAndLength(fTable, fField, &length, false) : uBYTE(lkUndefined);
}

bool VDataSource_field_qbe::IsBooleanField() const
{
	return GetFieldType() == lkBoolean;
}

int32_t VDataSource_field_qbe::GetValue(LanguageValue& outCell)
{
	outCell.fMode = 0;
	if (IsBooleanField()) {
		outCell.fKind = lkLongInteger;
		CellSet<int32_t>(&outCell, kValueOffset, fBooleanCriterion);
		return kDsOK;
	}
	SetLanguageValueFromString(fCriterion, outCell);
	return kDsOK;
}

int32_t VDataSource_field_qbe::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	int32_t result = kDsOK;
	if (IsBooleanField()) {
		// Converting into a local leaves the earlier criterion in place when the value does not
		// convert.
		int32_t criterion = 0;
		if (LanguageValueToLong(ioCell, &criterion, true))
			fBooleanCriterion = criterion;
		else
			result = kDsWrongKind;
	} else if (!IsTextKind(ioCell.fKind) || !LanguageValueToString(ioCell, fCriterion)) {
		result = kDsWrongKind;
	}
	// A handed-over cell is cleared on refusal too.
	if (inMode & kHandOver)
		ClearLanguageValue(ioCell);
	return result;
}

int32_t VDataSource_field_qbe::SetString(const VString& inText)
{
	if (IsBooleanField())
		return kDsWrongKind;
	fCriterion = inText;
	return kDsOK;
}

uBYTE VDataSource_field_qbe::GetKind(int16_t* outLength)
{
	if (outLength)
		*outLength = 0;
	return IsBooleanField() ? uBYTE(lkLongInteger) : uBYTE(lkUnicodeText);
}
