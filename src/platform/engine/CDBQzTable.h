#pragma once

// A table of the catalog: one SQL table "t<number>" in the data file, its fields one
// column each. Numbers start at 1; a deleted field leaves an empty slot whose number a
// later field may take with a new UUID.

#include "platform/base/VErrorOr.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/DBQzTypes.h"

#include <atomic>
#include <string>
#include <vector>

namespace ulmo {
class VProgressIndicator;
}
class CDBQzDatabase;
class CDBQzContext;
class CDBQzBaseContext;
struct CDBQzDeletionKnowledge;
class CDBQzRecord;
class CDBQzRelation;
class CDBQzQuery;
class CDBQzSelection;
class CDBQzSet;
struct DBQzLockHolder;

class CDBQzTable : public ulmo::IRefCountable {
public:
	ulmo::sWORD GetNumber() const { return fNumber; }
	void GetName(ulmo::VString& outName) const;
	ulmo::VString GetName() const;
	ulmo::VUUID GetUUID() const { return fUUID; }
	ulmo::sLONG GetSpecialKind() const { return fSpecialKind; }
	// The owning database (borrowed); null once the table was deleted or the database closed.
	CDBQzDatabase* GetDatabase() const { return fDatabase.load(std::memory_order_acquire); }
	bool IsDeleted() const { return GetDatabase() == nullptr; }

	// Field slots, deleted ones included.
	ulmo::sWORD CountFieldSlots() const;
	// Field of a slot, retained; null for an empty slot or a number out of range.
	CDBQzField* RetainField(ulmo::sLONG inNumber) const;
	// The fields of the occupied slots, in number order.
	void GetFields(std::vector<ulmo::VRefPtr<CDBQzField>>& outFields) const;
	// Changes whenever the table's definition changes (name, properties, any field).
	ulmo::uLONG GetStructureStamp() const;
	// Stamp of every field slot in number order (element 0 is field 1), 0 for empty slots.
	void GetFieldStamps(std::vector<ulmo::uLONG>& outStamps) const;

	void GetOutgoingRelations(std::vector<ulmo::VRefPtr<CDBQzRelation>>& outRelations) const;
	void GetIncomingRelations(std::vector<ulmo::VRefPtr<CDBQzRelation>>& outRelations) const;

	// Renames: only the catalog changes, never the SQL schema.
	[[nodiscard]] ulmo::VError SetName(const ulmo::VString& inName, CDBQzContext* inContext);

	// Adds a field in the given slot (0: a new slot after the last one), with the given UUID
	// (null: a new one). A subtable field also makes its storage table, named inStorageName,
	// and the relation between them.
	CDBQzField* CreateField(CDBQzContext* inContext, const ulmo::VString& inName, const DBQzFieldDefinition& inDefinition, ulmo::sWORD inNumber, ulmo::VError* outError, const ulmo::VString* inStorageName = nullptr, const ulmo::VUUID* inUUID = nullptr);
	// Drops the column and empties the slot; relations that use the field go with it.
	[[nodiscard]] ulmo::VError DeleteField(CDBQzContext* inContext, CDBQzField* inField);

	// The property bag: a new copy, retained; null when the object has no properties.
	ulmo::VValueBag* RetainProperties() const;
	// Stores a copy of the bag (null or empty: no properties).
	[[nodiscard]] ulmo::VError SetProperties(const ulmo::VValueBag* inBag, CDBQzContext* inContext);
	// The stored form of the bag.
	void GetPropertiesData(std::vector<ulmo::uBYTE>& outData) const;
	[[nodiscard]] ulmo::VError SetPropertiesData(const std::vector<ulmo::uBYTE>& inData, CDBQzContext* inContext);

	// --- Records, through the calling process's base context
	// A record by number. With inForWrite it takes the record's lock, or comes read-only when
	// another context holds it. The error for a number out of 0..kDBQzMaxRecordNumber or a
	// record that does not exist (VE_DBQZ_RECORD_NOT_FOUND).
	[[nodiscard]] ulmo::ErrorOr<ulmo::VRefPtr<CDBQzRecord>> LoadRecord(CDBQzBaseContext* inContext, ulmo::sLONG inNumber, bool inForWrite);
	// A new record, numbered when first saved, retained; it draws the table's next sequence
	// number (given to the fields with the auto-sequence option). The error when none can be made.
	[[nodiscard]] ulmo::ErrorOr<ulmo::VRefPtr<CDBQzRecord>> NewRecord(CDBQzBaseContext* inContext);
	// NewRecord made of a record object of the table that nothing else holds (its context's):
	// it draws the next sequence number and BecomeNew. False with the error, unchanged.
	[[nodiscard]] bool RenewRecord(CDBQzRecord& ioRecord, ulmo::VError* outError);
	// Deletes a record its context holds, with its subrecords, in one transaction.
	[[nodiscard]] ulmo::VError DeleteRecord(CDBQzRecord* inRecord) { return DeleteRecord(inRecord, true); }
	// inJournal false: the caller notes the deletion in the journal once its own step holds.
	[[nodiscard]] ulmo::VError DeleteRecord(CDBQzRecord* inRecord, bool inJournal);
	[[nodiscard]] ulmo::VError CountRecords(CDBQzBaseContext* inContext, ulmo::sLONG8* outCount);
	// False when no context holds the record.
	bool GetLockHolder(ulmo::sLONG inNumber, DBQzLockHolder& outHolder) const;
	// Deletes a record by number: VE_DBQZ_RECORD_LOCKED when another context holds it.
	[[nodiscard]] ulmo::VError DeleteRecordByNumber(CDBQzBaseContext* inContext, ulmo::sLONG inNumber);
	// Deletes every record in one transaction, or none when another context holds one;
	// refused inside the context's own transaction.
	[[nodiscard]] ulmo::VError DeleteAllRecords(CDBQzBaseContext* inContext, ulmo::VProgressIndicator* inProgress = nullptr);

	// --- Selections and sets of the table's records
	// Every record in number order; the error when the records cannot be read.
	[[nodiscard]] ulmo::ErrorOr<ulmo::VRefPtr<CDBQzSelection>> SelectAllRecords(CDBQzBaseContext* inContext);
	// The same, and the first record loaded (retained, null when there is none).
	CDBQzSelection* SelectAllRecordsAndLoadFirst(CDBQzBaseContext* inContext, bool inForWrite, CDBQzRecord** outFirst, ulmo::VError* outError);
	// --- Queries
	// An empty query of the table, retained.
	CDBQzQuery* NewQuery();
	// The operand that stands for the table's records themselves, their record numbers: a
	// value criterion on it (CDBQzQuery::SetValueCriterion) finds the record of that number.
	DBQzQueryOperand GetQueryOperand() const;

	// Empty ones, retained.
	CDBQzSelection* NewSelection();
	CDBQzSet* NewSet();

	// --- Engine internals
	// Kind and options of every field slot (kind 0 for an empty one), under one lock:
	// what each record of the table is made from.
	struct FieldShape {
		ulmo::sLONG fKind = 0;
		ulmo::uLONG fOptions = 0;
	};
	void GetFieldShapes(std::vector<FieldShape>& outShapes) const;
	// VE_OK when the context may read and write the table's records.
	[[nodiscard]] ulmo::VError CheckRecordAccess(CDBQzBaseContext* inContext) const;
	// The next sequence number has been used: written by the save that uses it.
	static std::string SequenceKey(ulmo::sLONG inTable);
	// The key in qz_info of the lowest number a new record of the table may take: past the
	// numbers of records saved by cancelled transactions and of the last records deleted.
	static std::string RecordFloorKey(ulmo::sLONG inTable);

private:
	// Raises the floor past a deleted number that was the table's last.
	// With ioKnown (inside a transaction) the floor is looked at only when what the
	// transaction's deletions learnt does not settle it.
	[[nodiscard]] ulmo::VError KeepFloorPastDeleted(CDBQzBaseContext* inContext, ulmo::sLONG inNumber, CDBQzDeletionKnowledge* ioKnown) const;
	friend class CDBQzDatabase;
	friend class CDBQzField;
	[[nodiscard]] ulmo::VError DrawSequenceNumber(CDBQzBaseContext* inContext, ulmo::sLONG8* outNumber)
	{
		// One atomic step once the table's counter was read.
		if (fNextSequence.load(std::memory_order_relaxed) != 0) {
			*outNumber = fNextSequence.fetch_add(1, std::memory_order_relaxed);
			return ulmo::VE_OK;
		}
		return DrawFirstSequenceNumber(inContext, outNumber);
	}
	CDBQzTable() = default;
	~CDBQzTable() override;

	// Null once detached; read without the catalog lock on every record operation.
	std::atomic<CDBQzDatabase*> fDatabase{ nullptr };
	ulmo::sWORD fNumber = 0;
	ulmo::VUUID fUUID;
	ulmo::VString fName;
	ulmo::sLONG fSpecialKind = DBT_REGULAR;
	ulmo::uLONG fStamp = 1;
	std::vector<ulmo::uBYTE> fProperties;
	std::vector<ulmo::VRefPtr<CDBQzField>> fFields; // slot i-1 holds field i
	// 0 until read from the data file (under the catalog lock); from then on only counts up,
	// so that a draw is one atomic step without the catalog lock.
	std::atomic<ulmo::sLONG8> fNextSequence{ 0 };
	// DrawSequenceNumber while the counter is not read yet.
	[[nodiscard]] ulmo::VError DrawFirstSequenceNumber(CDBQzBaseContext* inContext, ulmo::sLONG8* outNumber);
};
