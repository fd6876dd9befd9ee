/*
 * Keeps the subrecords of one owner record in memory, from Load until Save writes the changes
 * back. fRecords holds every live subrecord, fSelection lists indexes into it, and fDeleted keeps
 * removed rows that the table still has. Adding, deleting, sorting and selecting touch only these
 * lists, so each removal from fRecords must also correct fSelection. Save writes the deletions
 * first and then the new or changed subrecords.
 */
#include "platform/engine/CDBQzSubTableValue.h"

#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include <algorithm>

using namespace ulmo;

CDBQzSubTableValue::~CDBQzSubTableValue() = default;

CDBQzSubTableValue* CDBQzSubTableValue::Load(CDBQzBaseContext* inContext, CDBQzRecord* inOwner, sLONG inField, VError* outError)
{
	*outError = VE_OK;
	CDBQzTable* table = inOwner ? inOwner->GetTableDefinition() : nullptr;
	// The false argument makes the pointer take over the reference that RetainField already added,
	// instead of adding another.
	VRefPtr<CDBQzField> field(table ? table->RetainField(inField) : nullptr, false);
	VRefPtr<CDBQzRelation> relation(field && field->GetKind() == DBK_SUBTABLE ? field->RetainSubtableRelation() : nullptr, false);
	CDBQzField* owner = relation ? relation->GetStartField() : nullptr;
	if (!owner || !owner->GetTable() || !inContext) {
		*outError = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	VRefPtr<CDBQzSubTableValue> value(new CDBQzSubTableValue, false);
	value->fStorage = VRefPtr<CDBQzTable>(owner->GetTable());
	value->fOwnerField = owner->GetNumber();
	value->fContext = VRefPtr<CDBQzBaseContext>(inContext);
	value->fWritable = !inOwner->IsReadOnly();
	// An owner without a record number has no stored rows, so the query is skipped and the value
	// starts empty.
	if (inOwner->GetRecordNumber() >= 0) {
		VError err = value->fStorage->CheckRecordAccess(inContext);
		DBQzStatement* select = err == VE_OK ? inContext->GetStatement("SELECT rowid FROM main." + DBQzSQL::TableName(value->fStorage->GetNumber()) + " WHERE " + DBQzSQL::ColumnName(value->fOwnerField) + " = ?1 ORDER BY rowid", &err) : nullptr;
		// The numbers are collected first, so the statement is no longer in use when LoadRecord
		// runs.
		std::vector<sLONG> numbers;
		if (err == VE_OK) {
			inContext->PrepareRead();
			DBQzStatementUse use{ select };
			select->BindLong8(1, inOwner->GetRecordNumber());
			bool hasRow = false;
			while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
				numbers.push_back(sLONG(select->GetLong8(0)));
		}
		for (size_t i = 0; i < numbers.size() && err == VE_OK; ++i) {
			ErrorOr<VRefPtr<CDBQzRecord>> record = value->fStorage->LoadRecord(inContext, numbers[i], value->fWritable);
			err = record.GetError();
			if (record)
				value->fRecords.push_back(record.ReleaseValue());
		}
		// One record that fails to load drops the whole value; a partial list is never returned.
		if (err != VE_OK) {
			*outError = err;
			return nullptr;
		}
	}
	value->SelectAllSubRecords();
	return value.Forget();
}

sLONG CDBQzSubTableValue::CountSubRecords(bool inSelected) const
{
	return sLONG(inSelected ? fSelection.size() : fRecords.size());
}

// With fSelection { 2, 0 }, entry 1 gives 2, entry 2 gives 0, and entries 0 and 3 give -1.
sLONG CDBQzSubTableValue::GetIndexOfSelected(sLONG inIndex) const
{
	return inIndex >= 1 && size_t(inIndex) <= fSelection.size() ? fSelection[size_t(inIndex - 1)] : -1;
}

CDBQzRecord* CDBQzSubTableValue::GetSubRecord(sLONG inIndex, bool inSelected) const
{
	// Both ways lead to a 0-based index; the -1 of a bad entry, or of inIndex 0, fails the range
	// test below and gives null.
	sLONG index = inSelected ? GetIndexOfSelected(inIndex) : inIndex - 1;
	return index >= 0 && size_t(index) < fRecords.size() ? fRecords[size_t(index)].Get() : nullptr;
}

CDBQzRecord* CDBQzSubTableValue::AddSubRecord(VError* outError)
{
	*outError = fWritable ? VE_OK : VE_DBQZ_RECORD_READ_ONLY;
	if (*outError != VE_OK)
		return nullptr;
	ErrorOr<VRefPtr<CDBQzRecord>> made = fStorage->NewRecord(fContext.Get());
	*outError = made.GetError();
	if (made.IsError())
		return nullptr;
	VRefPtr<CDBQzRecord> record = made.ReleaseValue();
	fRecords.push_back(record);
	// Taken after the push, so size - 1 is the new record's own index.
	fSelection.push_back(sLONG(fRecords.size() - 1));
	return record.Get();
}

VError CDBQzSubTableValue::DeleteSubRecord(sLONG inIndex)
{
	sLONG index = GetIndexOfSelected(inIndex);
	if (index < 0)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (!fWritable)
		return VE_DBQZ_RECORD_READ_ONLY;
	// A new subrecord has no row to delete, so it is simply dropped. This has to come before the
	// erase, while the index still finds the record.
	if (!fRecords[size_t(index)]->IsNew())
		fDeleted.push_back(fRecords[size_t(index)]);
	fRecords.erase(fRecords.begin() + index);
	// The subselection loses the entry; the indexes after it move down by one.
	fSelection.erase(fSelection.begin() + (inIndex - 1));
	// With fSelection { 3, 0, 2 }, deleting entry 2 removes record 0, leaves { 3, 2 } and then
	// lowers it to { 2, 1 }.
	for (sLONG& selected : fSelection) {
		if (selected > index)
			--selected;
	}
	return VE_OK;
}

void CDBQzSubTableValue::SelectAllSubRecords()
{
	fSelection.resize(fRecords.size());
	for (size_t i = 0; i < fSelection.size(); ++i)
		fSelection[i] = sLONG(i);
}

VError CDBQzSubTableValue::SetSubSelection(const std::vector<sLONG>& inIndexes)
{
	// All indexes are checked before anything is cleared, so an error keeps the old subselection.
	// An empty list is valid and selects nothing.
	for (sLONG index : inIndexes) {
		if (index < 1 || size_t(index) > fRecords.size())
			return VE_DBQZ_INVALID_ARGUMENT;
	}
	fSelection.clear();
	for (sLONG index : inIndexes)
		fSelection.push_back(index - 1);
	return VE_OK;
}

VError CDBQzSubTableValue::SortSubRecords(const std::vector<DBQzSortField>& inFields)
{
	// The fields are checked up front because the comparison below cannot report an error; there,
	// a value that cannot be read counts as null.
	for (const DBQzSortField& sort : inFields) {
		VRefPtr<CDBQzField> field(fStorage->RetainField(sort.fField), false);
		if (!field)
			return VE_DBQZ_FIELD_DELETED;
	}
	// Only fSelection is reordered. fRecords keeps its order, so the index of a subrecord among
	// all does not change.
	std::stable_sort(fSelection.begin(), fSelection.end(), [&](sLONG inLeft, sLONG inRight) {
		for (const DBQzSortField& sort : inFields) {
			VValueSingle* left = fRecords[size_t(inLeft)]->GetFieldValue(sort.fField).ValueOr(nullptr);
			VValueSingle* right = fRecords[size_t(inRight)]->GetFieldValue(sort.fField).ValueOr(nullptr);
			bool leftNull = !left || left->IsNull();
			bool rightNull = !right || right->IsNull();
			int order = 0;
			// Two nulls are equal and leave the decision to the next field.
			if (leftNull || rightNull)
				order = leftNull == rightNull ? 0 : (leftNull ? -1 : 1);
			else
				order = left->CompareTo(*right) == CR_SMALLER ? -1 : (left->CompareTo(*right) == CR_BIGGER ? 1 : 0);
			// Descending reverses the null order too, so nulls then come last.
			if (order != 0)
				return sort.fAscending ? order < 0 : order > 0;
		}
		return false;
	});
	return VE_OK;
}

bool CDBQzSubTableValue::IsModified() const
{
	if (!fDeleted.empty())
		return true;
	return std::any_of(fRecords.begin(), fRecords.end(), [](const VRefPtr<CDBQzRecord>& r) { return r->IsNew() || r->IsModified(); });
}

VError CDBQzSubTableValue::Save(sLONG inOwnerNumber)
{
	// With a read-only value or a negative owner number nothing can be written, which is an error
	// only if there are changes.
	if (!fWritable || inOwnerNumber < 0)
		return IsModified() ? VE_DBQZ_RECORD_READ_ONLY : VE_OK;
	VError err = VE_OK;
	// An entry leaves fDeleted only after its row is deleted, so a failure keeps it and the ones
	// not yet reached.
	while (!fDeleted.empty() && err == VE_OK) {
		err = fStorage->DeleteRecord(fDeleted.back().Get());
		if (err == VE_OK)
			fDeleted.pop_back();
	}
	for (size_t i = 0; i < fRecords.size() && err == VE_OK; ++i) {
		CDBQzRecord* record = fRecords[i].Get();
		if (!record->IsNew() && !record->IsModified())
			continue;
		ErrorOr<VValueSingle*> read = record->GetFieldValue(fOwnerField);
		if (!read)
			return read.GetError();
		VValueSingle* owner = read.GetValue();
		// The owner field is written only when it differs, as for a subrecord just added. The
		// value is changed in place, so TouchField must mark the field for the record.
		if (owner->IsNull() || owner->GetLong() != inOwnerNumber) {
			owner->FromLong(inOwnerNumber);
			owner->SetNull(false);
			record->TouchField(fOwnerField);
		}
		err = record->Save();
	}
	return err;
}

bool CDBQzSubTableValue::HoldsSubRecord(const CDBQzRecord* inSubRecord) const
{
	// Compares by identity: another record object for the same row is not held, nor is a subrecord
	// that was deleted.
	return inSubRecord && std::any_of(fRecords.begin(), fRecords.end(), [inSubRecord](const VRefPtr<CDBQzRecord>& r) { return r.Get() == inSubRecord; });
}

CDBQzRecord* CDBQzSubTableValue::TakeSnapshot(const CDBQzRecord* inSubRecord, VError* outError) const
{
	*outError = HoldsSubRecord(inSubRecord) ? VE_OK : VE_DBQZ_INVALID_ARGUMENT;
	return *outError == VE_OK ? inSubRecord->Clone() : nullptr;
}

VError CDBQzSubTableValue::RestoreSnapshot(CDBQzRecord* inSubRecord, const CDBQzRecord& inSnapshot)
{
	// HoldsSubRecord comes first because it also rejects null, before inSubRecord is dereferenced.
	if (!HoldsSubRecord(inSubRecord) || inSnapshot.GetTableDefinition() != inSubRecord->GetTableDefinition() || &inSnapshot == inSubRecord)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (!fWritable)
		return VE_DBQZ_RECORD_READ_ONLY;
	// The contents are replaced inside the same object, so its place in fRecords and pointers to
	// it stay valid.
	inSubRecord->TakeContentsFrom(inSnapshot);
	return VE_OK;
}
