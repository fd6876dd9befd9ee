#pragma once

// A record of a table as one base context sees it: its number (a row id of "t<table>"),
// its values as toolkit values (SQL NULL is the null value), which of them were changed,
// and whether it holds the record's lock. BLOB and picture values are read when first
// asked for; so are the values of a record a walk loaded, from the walk's row (see
// DBQzWalkCursor). Save writes only the changed columns, with bound values.

#include "platform/base/VErrorOr.h"
#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VTime;
class VValueSingle;
}
class CDBQzBaseContext;
class CDBQzField;
class CDBQzTable;
class DBQzConnection;
class DBQzStatement;
class DBQzTriggerManager;
class DBQzWalkCursor;
struct DBQzRemoteRecord;
struct DBQzLockHolder;
enum DBQzTriggerEvent : ulmo::sLONG;

constexpr ulmo::sLONG kDBQzNoRecord = -1;
constexpr ulmo::sLONG kDBQzNewRecord = -3; // made, not saved yet
constexpr ulmo::sLONG kDBQzMaxRecordNumber = 0x7FFFFFFE;

class CDBQzRecord : public ulmo::IRefCountable {
public:
	// kDBQzNewRecord before the first save, kDBQzNoRecord once deleted.
	ulmo::sLONG GetRecordNumber() const { return fNumber; }
	bool IsNew() const { return fNumber == kDBQzNewRecord; }
	// Loaded without its lock (asked for, or another context holds it), or its lock given
	// back: it may be changed in memory but not saved or deleted.
	bool IsReadOnly() const { return !fHoldsLock && !IsNew(); }
	bool IsModified() const;
	bool IsFieldModified(ulmo::sLONG inField) const;
	// The table (borrowed).
	CDBQzTable* GetTableDefinition() const { return fTable.Get(); }
	CDBQzBaseContext* GetContext() const { return fContext.Get(); }
	// The number drawn from the table's sequence for a new record (0 for a loaded one).
	ulmo::sLONG8 GetSequenceNumber() const { return fSequence; }

	// The value of a field, owned by the record, to be read or changed in place (then
	// TouchField); never null. VE_DBQZ_INVALID_NUMBER for an empty slot or a number out of
	// range, or the error of a value read when first asked for (a BLOB, a gone record).
	ulmo::ErrorOr<ulmo::VValueSingle*> GetFieldValue(ulmo::sLONG inField)
	{
		// Inline for a value at hand (made here, or read already): the rest reads it first.
		if (inField >= 1 && size_t(inField) <= fColumns.size()) [[likely]] {
			Column& column = fColumns[size_t(inField - 1)];
			if (column.fKind != 0 && (column.fLoaded || fNumber < 0)) [[likely]] {
				fSetFields |= FieldBit(inField); // handed out: it may change
				return column.fValue.get();
			}
		}
		return ReadFieldValue(inField);
	}
	// The field was changed: Save writes it.
	void TouchField(ulmo::sLONG inField)
	{
		if (inField >= 1 && size_t(inField) <= fColumns.size() && fColumns[size_t(inField - 1)].fKind != 0) {
			fSetFields |= FieldBit(inField);
			fColumns[size_t(inField - 1)].fTouched = true;
			fColumns[size_t(inField - 1)].fStamp++;
			fMayBeTouched = true;
		}
	}
	// The field's value counts as changed (Save writes it) whether or not it was; a value not
	// read yet is read first, so that the save writes what the file holds. inFlags is kept
	// for the call form (0). Nothing for a field of another table, an empty slot, or a value
	// that cannot be read.
	void UpdateField(const CDBQzField* inField, ulmo::sLONG inFlags);
	// Moves each time the field is touched.
	ulmo::uLONG GetFieldStamp(ulmo::sLONG inField) const;

	// Writes the changes in one transaction (a new record is inserted and gets its number
	// and its lock). A failure changes neither the file nor the record.
	[[nodiscard]] ulmo::VError Save();
	// Who holds the lock of a record loaded read-only because another context holds it: the
	// lock table's entry, or for a server's record the holder the server named at the load
	// (the extra data a bag of "user_name", "host_name" and "task_name"). False when none does.
	bool GetLockHolder(DBQzLockHolder& outHolder) const;
	// A copy of the values that holds no lock (read-only for a saved record), retained.
	CDBQzRecord* Clone() const;
	// Gives the lock back; the record becomes read-only.
	void Unlock();
	// Takes the values of the other record of the same table (which keeps copies).
	void TakeContentsFrom(const CDBQzRecord& inOther);

	// --- Engine internals
	struct Column {
		ulmo::sLONG fKind = 0; // 0: empty slot
		ulmo::uLONG fOptions = 0;
		std::unique_ptr<ulmo::VValueSingle> fValue;
		bool fLoaded = false; // read from the file (a saved record reads the others on demand)
		bool fTouched = false;
		ulmo::uLONG fStamp = 0;
	};
	// A record of the table for the context, its columns from the catalog, values null.
	CDBQzRecord(CDBQzTable* inTable, CDBQzBaseContext* inContext);
	// Any value may be changed through them.
	std::vector<Column>& GetColumns()
	{
		fSetFields = ~ulmo::uLONG8(0);
		return fColumns;
	}
	void SetNumber(ulmo::sLONG inNumber) { fNumber = inNumber; }
	void SetSequence(ulmo::sLONG8 inSequence) { fSequence = inSequence; }
	// Takes the lock of the record's number (inTakes times: each given back once); false
	// when another context holds it.
	bool TakeLock(ulmo::sLONG inTakes = 1);
	// Called when the context closes: the lock is gone.
	void LoseLock()
	{
		fHoldsLock = false;
		fLockDeferred = false;
	}
	// The record was deleted: the lock goes and the number becomes kDBQzNoRecord.
	void Forget();
	// Reads the columns a SELECT listed (inColumns, in the statement's order), the first
	// of them at inFirstColumn.
	void ReadRow(DBQzStatement& inRow, const std::vector<ulmo::sLONG>& inColumns, int inFirstColumn = 0);
	// With a cursor, the values not read yet come from its row (null: the record is on no
	// row). Set by the cursor, on a record whose values are all unread.
	void SetCursor(DBQzWalkCursor* inCursor) { fCursor = inCursor; }
	DBQzWalkCursor* GetCursor() const { return fCursor; }
	// Whether a load may read another record of the same table into this object instead of
	// making one: loaded, unchanged, no save of it kept for a cancel...
	bool IsUnchangedAndUnsaved() const;
	// The same answer without looking at each field, when no field was touched since the
	// record was loaded or last read another row (false may mean only that it cannot tell).
	bool IsSurelyUnchangedAndUnsaved() const { return !fMayBeTouched && fNumber >= 0 && fLastSaved < 0; }
	// ... and of the shape the load reads for.
	bool HasShape(const std::vector<ulmo::sLONG>& inShape) const;
	// Becomes record inNumber of the same table, with no lock, before its row is read: every
	// stamp moves, every value waits to be read.
	void BecomeRecord(ulmo::sLONG inNumber);
	// BecomeRecord for a record that stays bound to its cursor, which moved on to row
	// inNumber: surely unchanged and unsaved, it holds no drawn sequence number.
	void FollowCursor(ulmo::sLONG inNumber)
	{
		if (fHoldsLock)
			Unlock();
		fNumber = inNumber;
		++fStampBase;
		for (auto& column : fColumns)
			column.fLoaded = false;
	}
	// The kind of every field slot (0 for an empty one).
	void GetShape(std::vector<ulmo::sLONG>& outShape) const;
	// A cancelled transaction undid the save: the values come again from the file, or, for
	// a record the transaction inserted, the record is new again with all its values to write.
	[[nodiscard]] ulmo::VError ReadAgain();
	void MakeNewAgain();
	// A record of a server's database: takes the values of the server's image of it (every
	// value then read) and, when the image says the context's twin holds it, that hold.
	void TakeRemoteImage(DBQzRemoteRecord& ioImage);

private:
	~CDBQzRecord() override;
	// GetFieldValue of a value still to read (or of no field).
	ulmo::ErrorOr<ulmo::VValueSingle*> ReadFieldValue(ulmo::sLONG inField);
	[[nodiscard]] ulmo::VError LoadLazy(ulmo::sLONG inField);
	// Runs the INSERT or UPDATE; a new record's sequence number too with inWriteSequence.
	[[nodiscard]] ulmo::VError WriteChanges(bool inWriteSequence);
	// WriteChanges of any record, its columns and statement found field by field (the rest
	// of WriteChanges is a new record's write with a kept statement).
	[[nodiscard]] ulmo::VError WriteChangesOfFields(bool inWriteSequence);
	// Fields declared unique with no unique index of their own: the values about to be written
	// (columns, 1-based) must not be in another record. A unique index refuses them itself.
	[[nodiscard]] ulmo::VError CheckUniqueValues(const std::vector<ulmo::sLONG>& inColumns);
	// Save in a level of its own that the table's trigger can refuse.
	[[nodiscard, gnu::cold]] ulmo::VError SaveWithTrigger(DBQzTriggerManager& ioTriggers, DBQzTriggerEvent inEvent, DBQzConnection& ioConnection);

	// The bit of a field in fSetFields: field i and the fields 64, 128... after it share one.
	static ulmo::uLONG8 FieldBit(ulmo::sLONG inField) { return ulmo::uLONG8(1) << ((inField - 1) & 63); }
	// Becomes a new record of the same table, with the drawn sequence number and every value
	// null (auto-sequence fields set), as NewRecord makes one: the number, lock and kept
	// saves of the record it was go as when it is destroyed (CDBQzTable::RenewRecord).
	void BecomeNew(ulmo::sLONG8 inSequence);
	// BecomeNew's reset of the fields of the bits, each set one's value reset as a new
	// record's, for a record with auto-sequence fields or more than 64 fields (then a bit
	// stands for every 64th field from its own); the others' is in BecomeNew's line.
	void ResetFieldsOf(ulmo::uLONG8 inBits, ulmo::sLONG8 inSequence);
	// After a new record's INSERT: its sequence number.
	[[nodiscard]] ulmo::VError WriteSequence();
	// Save and Unlock of a record of a server's database: one engine request each.
	[[nodiscard, gnu::cold]] ulmo::VError SaveRemote();
	[[gnu::cold]] void ReleaseRemoteHold();

	ulmo::VRefPtr<CDBQzTable> fTable;
	ulmo::VRefPtr<CDBQzBaseContext> fContext;
	friend class CDBQzBaseContext;
	friend class CDBQzTable; // RenewRecord
	ulmo::sLONG fNumber = kDBQzNewRecord;
	ulmo::sLONG8 fLastSaved = -1; // its latest save kept by its context's transaction
	ulmo::sLONG8 fSequence = 0;
	ulmo::sLONG8 fDrawnSequence = 0; // kept past the first save for MakeNewAgain
	bool fHoldsLock = false;
	// Of a server's database: its lock is its twin's hold on the server, no entry here.
	bool fRemote = false;
	std::unique_ptr<DBQzLockHolder> fRemoteHolder; // who held it when the server read it
	// Inserted by its context's open transaction: no other connection sees the row before
	// the commit, so the lock has no entry in the lock table until then (the context enters
	// it when the transaction ends, EnterDeferredLocks).
	bool fLockDeferred = false;
	bool fChecksUnique = false; // a field is declared unique
	// False only while no column is touched: set with every fTouched, cleared when all are.
	bool fMayBeTouched = false;
	// Added to every column's stamp: moving it moves them all at once.
	ulmo::uLONG fStampBase = 0;
	std::vector<Column> fColumns; // slot i-1 holds field i
	// Fields (FieldBit) whose value or touched mark may differ from a new record's: set when
	// a value is handed out, touched or read, cleared by BecomeNew, which resets only these.
	ulmo::uLONG8 fSetFields = 0;
	// Fields a new record may write whatever was set: auto-sequence ones and those refusing null.
	ulmo::uLONG8 fAlwaysWritten = 0;
	// Up to 64 fields, those of a slot that is not empty; all bits past that.
	ulmo::uLONG8 fValueFields = 0;
	ulmo::uLONG8 fSequenceFields = 0; // auto-sequence ones, up to 64 fields
	// Sets the masks above and fChecksUnique from the columns' kinds and options.
	void NoteShape();
	DBQzWalkCursor* fCursor = nullptr; // the walk's row its unread values come from
	CDBQzRecord* fPreviousLocking = nullptr; // in its context's list of locking records
	CDBQzRecord* fNextLocking = nullptr;
};

// The toolkit value of a field kind (null for a kind without values) and its SQL forms.
ulmo::VValueSingle* DBQzMakeFieldValue(ulmo::sLONG inKind);
void DBQzBindFieldValue(DBQzStatement& ioStatement, int inIndex, ulmo::sLONG inKind, const ulmo::VValueSingle& inValue);
// The text a date is stored as, "YYYY-MM-DDTHH:MM:SS.mmmZ" (VTime::GetXMLString's), made
// without a VString: false for a null date or one outside the years 0 to 9999.
bool DBQzFormatStoredDate(const ulmo::VTime& inDate, char (&outText)[24]);
void DBQzReadFieldValue(const DBQzStatement& inRow, int inColumn, ulmo::sLONG inKind, ulmo::VValueSingle& outValue);
// Makes the value null as a null column reads: a text or BLOB emptied too.
void DBQzClearToNull(ulmo::VValueSingle& ioValue);
