/*
 * Gives field data sources access to whichever record a table context holds as current. No record
 * pointer is kept between calls: each value access fetches it again and also requires
 * HasCurrentRecord, since a pointer alone is not taken as proof of a current record. The provider
 * builds an access from a base context and a table.
 */
#include "forms/entry/VTableContextFieldAccess.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "values/LanguageValue.h"

#include "platform/base/VValue.h"

using namespace ulmo;

namespace {
// Returned before the caller's cell is touched, for reads and writes alike.
constexpr int32_t kNoCurrentRecord = -4;
}

// Only the table context is retained; the table is a plain pointer and must outlive this access.
VTableContextFieldAccess::VTableContextFieldAccess(VDBTableContext* inTableContext, VDBQzTableProxy* inTable)
	: fTableContext(RetainRefCountable(inTableContext))
	, fTable(inTable)
{}

VTableContextFieldAccess::~VTableContextFieldAccess() { ReleaseRefCountable(&fTableContext); }

int32_t VTableContextFieldAccess::GetFieldValue(int16_t inField, LanguageValue& outCell)
{
	VDBRecord* record = fTableContext ? fTableContext->GetCurrentRecord() : nullptr;
	if (!record || !fTableContext->HasCurrentRecord())
		return kNoCurrentRecord;
	return RecordErrorNumberOf(record->GetFieldValue(inField, 0, outCell));
}

int32_t VTableContextFieldAccess::SetFieldValue(int16_t inField, LanguageValue& ioCell, int32_t)
{
	VDBRecord* record = fTableContext ? fTableContext->GetCurrentRecord() : nullptr;
	if (!record || !fTableContext->HasCurrentRecord())
		return kNoCurrentRecord;
	// The record copies the value; the caller frees its cell.
	return RecordErrorNumberOf(record->SetFieldValue(inField, ioCell, 0));
}

uBYTE VTableContextFieldAccess::GetFieldKind(int16_t inField, int16_t* outLength)
{
	sWORD length = 0;
	// The kind comes from the table, so it is known even without a current record. Without a table
	// the length stays 0.
	const uBYTE kind = fTable ? GetFieldTypeAndLength(fTable, inField, &length, true) : uBYTE(lkUndefined);
	if (outLength)
		*outLength = length;
	return kind;
}

uint32_t VTableContextFieldAccess::GetFieldStamp(int16_t inField) { return fTableContext ? uint32_t(fTableContext->GetFieldStamp(inField)) : 0; }

void VTableContextFieldAccess::NotifyFieldChanged(int16_t inField)
{
	VDBRecord* record = fTableContext ? fTableContext->GetCurrentRecord() : nullptr;
	if (record && fTableContext->HasCurrentRecord())
		record->TouchField(inField);
}

// False also covers a missing record and a failed read, so it does not prove that the field holds
// a value.
bool VTableContextFieldAccess::IsFieldNull(int16_t inField)
{
	VDBRecord* record = fTableContext ? fTableContext->GetCurrentRecord() : nullptr;
	if (!record || !fTableContext->HasCurrentRecord())
		return false;
	VValueSingle* value = nullptr;
	bool owned = false;
	if (record->GetFieldVValue(inField, 0, &value, &owned) != VE_OK || !value)
		return false;
	// Read before the delete, since the record may have handed over ownership of the value.
	const bool null = value->IsNull();
	if (owned)
		delete value;
	return null;
}

VFieldRecordAccess* VTableContextFieldAccessProvider::RetainFieldRecordAccess(VDBBaseContext* inBaseContext, VDBQzTableProxy* inTable)
{
	if (!inBaseContext || !inTable)
		return nullptr;
	VDBTableContext* table = inBaseContext->RetainTableContext(inTable);
	if (!table)
		return nullptr;
	VFieldRecordAccess* access = new VTableContextFieldAccess(table, inTable);
	// The access took its own reference in its constructor; keeping this one as well would leak
	// the table context.
	ReleaseRefCountable(&table);
	return access;
}
