#include "platform/engine/CDBQzRelation.h"

#include "platform/base/VValue.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

namespace {

// The records of inTarget's table whose value equals inSource's value in the record; the
// engine query binds the value and lets SQLite use the target field's index.
CDBQzSelection* SelectEqual(CDBQzRecord* inRecord, CDBQzField* inSource, CDBQzField* inTarget, CDBQzBaseContext* inContext, VError* outError)
{
	*outError = VE_OK;
	CDBQzTable* table = inTarget ? inTarget->GetTable() : nullptr;
	if (!inRecord || !inSource || !table || inRecord->GetTableDefinition() != inSource->GetTable()) {
		*outError = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	VValueSingle* value = inRecord->GetFieldValue(inSource->GetNumber(), outError);
	if (!value)
		return nullptr;
	if (value->IsNull())
		return table->NewSelection();
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(table), false);
	*outError = query->AddCriterion(inTarget, DBQ_EQUAL, *value);
	return *outError == VE_OK ? query->Execute(inContext, outError) : nullptr;
}

} // namespace

CDBQzSelection* CDBQzRelation::SelectOneRecords(CDBQzRecord* inManyRecord, CDBQzBaseContext* inContext, VError* outError) const
{
	VError err = VE_OK;
	CDBQzSelection* selection = IsValid() ? SelectEqual(inManyRecord, fStart.Get(), fEnd.Get(), inContext, &err) : nullptr;
	if (!IsValid())
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (outError)
		*outError = err;
	return selection;
}

CDBQzSelection* CDBQzRelation::SelectManyRecords(CDBQzRecord* inOneRecord, CDBQzBaseContext* inContext, VError* outError) const
{
	VError err = VE_OK;
	CDBQzSelection* selection = IsValid() ? SelectEqual(inOneRecord, fEnd.Get(), fStart.Get(), inContext, &err) : nullptr;
	if (!IsValid())
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (outError)
		*outError = err;
	return selection;
}
