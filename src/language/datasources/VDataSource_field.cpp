/*
 * Reads and writes one field of a table through a VFieldRecordAccess that the provider in the
 * service slot supplies. VDataSource_field holds a reference to that access for values and kinds,
 * and a separate table proxy for pointers and formulas, so one can be missing while the other
 * still works. Results of reads and writes pass through FromRecordResult before the caller sees
 * them.
 */
#include "language/datasources/VDataSource_field.h"

#include "database/access/StructureAccess.h"
#include "language/objects/VQzPointerContexts.h"
#include "values/tokens/VQzFormulaBuilder.h"

namespace {

// A record's "invalid field" and "no value" both read as no value there.
int32_t FromRecordResult(int32_t inResult)
{
	return inResult == -4 ? kDsNoValue : inResult;
}

} // namespace

QZ_DEFINE_SERVICE_SLOT(IFieldRecordAccessProvider, VNoFieldRecordAccess, FieldRecordAccessProviderSlot);

VFieldRecordAccess* RetainFieldRecordAccess(VDBBaseContext* inBaseContext, VDBQzTableProxy* inTable)
{
	return inBaseContext && inTable ? FieldRecordAccessProviderSlot().Get().RetainFieldRecordAccess(inBaseContext, inTable) : nullptr;
}

// The proxy is kept without a reference and may be null; reading and writing do not depend on it.
VDataSource_field::VDataSource_field(VFieldRecordAccess* inTable, int16_t inField, uint32_t inFlags, VDBQzTableProxy* inTableProxy)
	: VDataSource(inFlags)
	, fTable(inTable)
	, fField(inField)
	, fTableProxy(inTableProxy)
{
	if (fTable)
		fTable->Retain();
}

VDataSource_field::~VDataSource_field()
{
	if (fTable)
		fTable->Release();
}

int32_t VDataSource_field::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!fTable)
		return kDsNoValue;
	int32_t result = FromRecordResult(fTable->GetFieldValue(fField, outCell));
	// A failed read may have left something in the cell, so it is cleared before returning.
	if (result != kDsOK)
		ClearLanguageValue(outCell);
	outCell.fMode = 0;
	return result;
}

int32_t VDataSource_field::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	if (!fTable) {
		if (inMode & kHandOver)
			ClearLanguageValue(ioCell);
		return kDsNoValue;
	}
	int32_t result = FromRecordResult(fTable->SetFieldValue(fField, ioCell, inMode));
	// Cleared whatever the result, so a handed-over value does not stay with the caller after a
	// failed write.
	if (inMode & kHandOver)
		ClearLanguageValue(ioCell);
	return result;
}

uBYTE VDataSource_field::GetKind(int16_t* outLength)
{
	if (outLength)
		*outLength = 0;
	return fTable ? fTable->GetFieldKind(fField, outLength) : uBYTE(lkUndefined);
}

VQzPointer* VDataSource_field::MakePointer()
{
	return fTableProxy && fField > 0 ? MakePointerToField(fTableProxy, fField) : nullptr;
}

MemHandle VDataSource_field::MakeFormula()
{
	// The token is made of a table number, which comes from the proxy, and a positive field
	// number.
	if (!fTableProxy || fField <= 0)
		return nullptr;
	VQzFormulaBuilder builder;
	return builder.AppendTableToken(GetTableNumber(fTableProxy), fField) ? builder.MakeFormulaHandle() : nullptr;
}
