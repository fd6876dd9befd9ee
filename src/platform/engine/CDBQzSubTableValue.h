#pragma once

// The subrecords one record holds in one of its subtable fields: rows of the field's storage
// table whose owner field holds the record's number. They are read when the value is made,
// kept in memory with their changes (new, changed and deleted subrecords), and written by
// Save inside the transaction that saves the owner. A subrecord's number in the language is
// its 0-based index among all; the subselection lists some of them in an order.

#include "platform/base/VRefCountable.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzTypes.h"

#include <vector>

class CDBQzBaseContext;
class CDBQzField;
class CDBQzRecord;
class CDBQzTable;

class CDBQzSubTableValue : public ulmo::IRefCountable {
public:
	// The subrecords of the owner (none for a new one) in the subtable field of its table,
	// retained; null with the error for a field that is not a subtable field of it.
	static CDBQzSubTableValue* Load(CDBQzBaseContext* inContext, CDBQzRecord* inOwner, ulmo::sLONG inField, ulmo::VError* outError);

	CDBQzTable* GetStorageTable() const { return fStorage.Get(); }
	ulmo::sLONG CountSubRecords(bool inSelected) const;
	// 1-based, among all or in the subselection; borrowed, null out of range.
	CDBQzRecord* GetSubRecord(ulmo::sLONG inIndex, bool inSelected) const;
	// The 0-based index among all of the subselection's 1-based entry, -1 out of range.
	ulmo::sLONG GetIndexOfSelected(ulmo::sLONG inIndex) const;
	// A new subrecord at the end of all and of the subselection (borrowed).
	CDBQzRecord* AddSubRecord(ulmo::VError* outError);
	// Deletes the subselection's 1-based entry (from the file at the next Save).
	[[nodiscard]] ulmo::VError DeleteSubRecord(ulmo::sLONG inIndex);
	void SelectAllSubRecords();
	// The subselection becomes the subrecords of the 1-based indexes among all.
	[[nodiscard]] ulmo::VError SetSubSelection(const std::vector<ulmo::sLONG>& inIndexes);
	// Orders the subselection by the fields (null first), keeping the order of equal ones.
	[[nodiscard]] ulmo::VError SortSubRecords(const std::vector<DBQzSortField>& inFields);
	// Something to write: a new, changed or deleted subrecord.
	bool IsModified() const;
	// Writes the deletions, then every new or changed subrecord with the owner's number; the
	// caller holds the transaction.
	[[nodiscard]] ulmo::VError Save(ulmo::sLONG inOwnerNumber);

	// --- Snapshots: a subrecord opened for input is given its values back when the input is
	// cancelled.
	// Whether the record is one of the subrecords held (not deleted).
	bool HoldsSubRecord(const CDBQzRecord* inSubRecord) const;
	// A copy of a held subrecord's values and changed marks (retained); null with the error
	// for a record that is not held.
	CDBQzRecord* TakeSnapshot(const CDBQzRecord* inSubRecord, ulmo::VError* outError) const;
	// The held subrecord takes back the values and changed marks of its snapshot; an error,
	// nothing changed, for a record no longer held or a snapshot of another table.
	[[nodiscard]] ulmo::VError RestoreSnapshot(CDBQzRecord* inSubRecord, const CDBQzRecord& inSnapshot);

private:
	CDBQzSubTableValue() = default;
	~CDBQzSubTableValue() override;

	ulmo::VRefPtr<CDBQzTable> fStorage;
	ulmo::sLONG fOwnerField = 0;
	ulmo::VRefPtr<CDBQzBaseContext> fContext;
	bool fWritable = false;
	std::vector<ulmo::VRefPtr<CDBQzRecord>> fRecords;
	std::vector<ulmo::sLONG> fSelection; // 0-based indexes into fRecords
	std::vector<ulmo::VRefPtr<CDBQzRecord>> fDeleted;
};
