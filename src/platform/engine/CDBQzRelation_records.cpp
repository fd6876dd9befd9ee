/*
 * Finds the records related to a given one by running an engine query on the other side's field.
 * The three methods check that the relation is still valid, then hand SelectEqual the source field
 * to read and the target field to search. Selections come back retained, or null with the error.
 */
#include "platform/engine/CDBQzRelation.h"

#include "platform/base/VValue.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

namespace {

constexpr char16_t kRelationWildChar = u'@';

// The records of inTarget's table whose value equals inSource's value in the record (with
// inPattern, a text holding the wildcard matches as a pattern); the engine query binds the
// value and lets SQLite use the target field's index.
CDBQzSelection* SelectEqual(CDBQzRecord* inRecord, CDBQzField* inSource, CDBQzField* inTarget, CDBQzBaseContext* inContext, VError* outError, bool inPattern = false)
{
	*outError = VE_OK;
	CDBQzTable* table = inTarget ? inTarget->GetTable() : nullptr;
	// The record must belong to the source field's table, since its value is read by that field's
	// number.
	if (!inRecord || !inSource || !table || inRecord->GetTableDefinition() != inSource->GetTable()) {
		*outError = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	ErrorOr<VValueSingle*> read = inRecord->GetFieldValue(inSource->GetNumber());
	if (!read) {
		*outError = read.GetError();
		return nullptr;
	}
	VValueSingle* value = read.GetValue();
	// A null value relates to nothing: the result is an empty selection without an error, not a
	// null pointer.
	if (value->IsNull())
		return table->NewSelection();
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(table), false);
	sLONG comparison = DBQ_EQUAL;
	// Only a text that holds the wildcard becomes a pattern: "ab@" is compared with
	// DBQ_LIKE_EQUAL, "ab" and all numbers with DBQ_EQUAL.
	if (inPattern && (value->GetValueKind() == VK_STRING || value->GetValueKind() == VK_TEXT)) {
		VString text;
		value->GetString(text);
		if (text.View().find(kRelationWildChar) != std::u16string_view::npos)
			comparison = DBQ_LIKE_EQUAL;
	}
	*outError = query->AddCriterion(inTarget, comparison, *value);
	return *outError == VE_OK ? query->Execute(inContext, outError) : nullptr;
}

} // namespace

CDBQzSelection* CDBQzRelation::SelectOneRecords(CDBQzRecord* inManyRecord, CDBQzBaseContext* inContext, VError* outError) const
{
	VError err = VE_OK;
	CDBQzSelection* selection = IsValid() ? SelectEqual(inManyRecord, fStart.Get(), fEnd.Get(), inContext, &err) : nullptr;
	// A deleted relation never reaches SelectEqual, so its error is set here.
	if (!IsValid())
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (outError)
		*outError = err;
	return selection;
}

CDBQzSelection* CDBQzRelation::SelectOneRecordsMatching(CDBQzRecord* inManyRecord, CDBQzBaseContext* inContext, VError* outError) const
{
	VError err = IsValid() ? VE_OK : VE_DBQZ_INVALID_ARGUMENT;
	CDBQzSelection* selection = IsValid() ? SelectEqual(inManyRecord, fStart.Get(), fEnd.Get(), inContext, &err, true) : nullptr;
	if (outError)
		*outError = err;
	return selection;
}

CDBQzSelection* CDBQzRelation::SelectManyRecords(CDBQzRecord* inOneRecord, CDBQzBaseContext* inContext, VError* outError) const
{
	VError err = VE_OK;
	// The fields swap roles: the one record's end value is looked up in the many-table's start
	// field.
	CDBQzSelection* selection = IsValid() ? SelectEqual(inOneRecord, fEnd.Get(), fStart.Get(), inContext, &err) : nullptr;
	if (!IsValid())
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (outError)
		*outError = err;
	return selection;
}
