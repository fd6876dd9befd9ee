#pragma once

// A process's context on one database: its own SQLite connection to the data file (opened
// at first use, with a small page cache), the records it has locked and what others are
// told about it. Used by its process's task only; the catalog objects are shared.

#include "platform/base/VErrorOr.h"
#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzTypes.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ulmo {
class VValueSingle;
}
class CDBQzContext;
class CDBQzDatabase;
class CDBQzRecord;
class CDBQzTable;
class DBQzConnection;
class DBQzStatement;
class DBQzWalkCursor;
struct DBQzLockHolder;
class CDBQzRemoteBase;

// The page cache each process context's connection may take.
constexpr ulmo::uLONG8 kDBQzContextCacheBytes = 512 * 1024;

// The kinds of the journal's record operations (DBQzJournalOperation.h reads them).
constexpr ulmo::uLONG kDBQzJournalCreate = 1;
constexpr ulmo::uLONG kDBQzJournalModify = 2;
constexpr ulmo::uLONG kDBQzJournalDelete = 3;

// What the deletions of a write transaction learnt of a table's numbers (-1: not known): a
// number that is a record's, and a floor past the last numbers known to be kept.
struct CDBQzDeletionKnowledge {
	ulmo::sLONG8 fLast = -1;
	ulmo::sLONG8 fFloor = -1;
};

class CDBQzBaseContext : public ulmo::IRefCountable {
public:
	// The context this one works for (borrowed), which names the user and the task.
	CDBQzContext* GetOwner() const { return fOwner.Get(); }
	CDBQzDatabase* GetDatabase() const;

	// Data of the caller's own (its process), handed to those refused a record it holds.
	void SetExtraData(ulmo::IRefCountable* inData);
	ulmo::IRefCountable* RetainExtraData() const;
	void GetDescription(DBQzLockHolder& outHolder) const;

	// Gives back every record lock (the records become read-only), drops an open
	// transaction and closes the connection; the next use opens it again.
	void Close();

	// On a remote database, the context's twin on the server, opened at its first use (null
	// with the error when the server refuses it); Close closes it.
	CDBQzRemoteBase* GetRemoteBase(ulmo::VError* outError);
	// The twin when it is open, else null (nothing is opened).
	CDBQzRemoteBase* GetOpenRemoteBase() const { return fRemote.get(); }

	// --- Transactions of the process: the outermost holds the file's write lock (other
	// contexts' writes wait for its end), each nested one is a savepoint of it.
	[[nodiscard]] ulmo::VError StartTransaction();
	// The outermost level commits (durably); a nested one joins the level around it.
	[[nodiscard]] ulmo::VError ValidateTransaction();
	// Undoes the level's work: the living records it saved read their values again from the
	// file, and those it inserted become new records again.
	[[nodiscard]] ulmo::VError CancelTransaction();
	// Sets the open transaction aside with its connection, which keeps the file's write lock:
	// meanwhile the context reads what is committed through a second connection, the level
	// is 0, and a write (which would wait for that lock) is refused at once with
	// VE_DBQZ_TRANSACTION_SUSPENDED. Resume goes back to the transaction. Refused without a
	// transaction, inside a trigger's level and when one is already suspended.
	[[nodiscard]] ulmo::VError SuspendTransaction();
	[[nodiscard]] ulmo::VError ResumeTransaction();
	bool IsTransactionSuspended() const { return bool(fSuspended.fConnection); }
	// The first error of a save, a deletion or a commit inside the open (or suspended)
	// transaction, or the last one once it ended: such a transaction should be cancelled.
	// VE_OK otherwise; a new outermost start clears it.
	ulmo::VError GetTransactionStatus() const { return fTransactionError; }
	void NoteWriteError(ulmo::VError inErr);
	// VE_OK unless the context is in a transaction that SQLite gave up on its own (a full
	// disk, an I/O error): a write then would run as a transaction of its own and outlive the
	// cancel, so it is refused with the error that ended the transaction.
	[[nodiscard]] ulmo::VError CheckTransactionKept(const DBQzConnection& inConnection);

	// A record's creation, change (both with its image as the context now reads it) or
	// deletion, for the journal in use: written at once outside transactions, else when the
	// outermost level commits, between a transaction's start and validation (a cancelled
	// level's go). The data file then names the last operation it holds. A journal that cannot
	// be written is stopped (the database's journal path becomes empty); the data stays as saved.
	void NoteJournalOperation(ulmo::uLONG inKind, ulmo::sLONG inTable, ulmo::sLONG inRecord);

	// 0 outside transactions; the levels of trigger calls in progress do not count.
	ulmo::sLONG GetTransactionLevel() const { return fTransactionLevel - ulmo::sLONG(fTriggerSteps.size()); }

	// A write that calls a trigger: a level of its own (the transaction when none is open),
	// which the trigger's code cannot validate or cancel. EndTriggerStep keeps it for VE_OK,
	// else undoes it as a cancel does, and answers the step's error.
	[[nodiscard]] ulmo::VError BeginTriggerStep();
	[[nodiscard]] ulmo::VError EndTriggerStep(ulmo::VError inErr);

	// A pass over many records (a walk of a selection): outside transactions its loads share
	// one read snapshot, refreshed once a commit of this process returned, ended when the
	// last pass ends, by a write and by the deferred work. Passes nest.
	void BeginReadPass() { ++fReadPasses; }
	void EndReadPass();
	// Called before each load: holds the pass's snapshot.
	void PrepareRead();
	// A load of a walk (inWalker: who walks, one cursor each): while the pass holds a read
	// snapshot, the records come from one statement over the table's rows in number order,
	// stepped forward from load to load, so that a walk in rising number order costs a
	// step per record; a number behind the cursor or far ahead of it is sought again. The
	// position is only trusted within the snapshot it was read in: a write, a commit, the
	// deferred work or the snapshot's end make the next load seek. The record reads its
	// values from the cursor's row when asked for (DBQzWalkCursor); the fields the table's
	// walks read are selected from the start of the next one. Without a snapshot (inside a
	// transaction) it is LoadRecord, and answers as it does.
	[[nodiscard]] ulmo::ErrorOr<ulmo::VRefPtr<CDBQzRecord>> LoadWalkedRecord(const void* inWalker, CDBQzTable* inTable, ulmo::sLONG inNumber, bool inForWrite);
	// The same load read into ioRecord (a record of this context that nothing else holds),
	// when it may (IsUnchangedAndUnsaved, HasShape) and the walk holds a snapshot: the step
	// from the row before costs a cursor step. False otherwise, with VE_OK
	// when the record is as it was (then LoadWalkedRecord makes a new one), else with the
	// load's error, and ioRecord then stands for no record.
	[[nodiscard]] bool LoadWalkedRecordInto(const void* inWalker, CDBQzRecord& ioRecord, ulmo::sLONG inNumber, bool inForWrite, ulmo::VError* outError);
	void EndWalkCursor(const void* inWalker);

	// Whether each commit of this context waits for its changes to reach the disk (the
	// default). Without, a commit is as whole and as ordered in the write-ahead log, and
	// survives the process; it reaches the disk with the next commit that waits, or the next
	// checkpoint. For writes whose loss in a system crash the next opening handles. Inside
	// a transaction of its own nothing changes: the outer commit decides.
	[[nodiscard]] ulmo::VError SetFlushEachCommit(bool inFlush);

	// Deferred work: kept statements are reset (no read snapshot stays open) and the
	// write-ahead log is checkpointed as far as no reader needs it.
	[[nodiscard]] ulmo::VError DoDeferredWork();
	ulmo::sLONG CountDeferredWork() const { return fDeferredWorkCount; }

	// --- Engine internals
	// The connection, opened on first use.
	[[nodiscard]] ulmo::VError GetConnection(DBQzConnection** outConnection)
	{
		if (!fConnection)
			return OpenConnection(outConnection);
		*outConnection = fConnection.Get();
		return ulmo::VE_OK;
	}
	// A statement of the connection prepared once and kept, reset and ready for binding.
	// The SQL text holds only the engine's own identifiers.
	DBQzStatement* GetStatement(const std::string& inSQL, ulmo::VError* outError);
	// The kept statement of a record write: an INSERT (inInsert) or UPDATE of the table's
	// columns whose bits (1 << (field - 1)) inColumns holds; null when none is kept yet.
	DBQzStatement* FindWriteStatement(ulmo::sLONG inTable, bool inInsert, ulmo::uLONG8 inColumns) const
	{
		// A save loop writes the same columns record after record.
		if (fLastWrite.fStatement && fLastWrite.fColumns == inColumns && fLastWrite.fTable == inTable && fLastWrite.fInsert == inInsert)
			return fLastWrite.fStatement;
		return FindKeptWriteStatement(inTable, inInsert, inColumns);
	}
	// The kept statement found last, when it is a write of the table (an INSERT with
	// inInsert), and its columns; null otherwise.
	DBQzStatement* GetLastWriteStatement(ulmo::sLONG inTable, bool inInsert, ulmo::uLONG8* outColumns) const
	{
		*outColumns = fLastWrite.fColumns;
		return fLastWrite.fTable == inTable && fLastWrite.fInsert == inInsert ? fLastWrite.fStatement : nullptr;
	}
	// Prepares the SQL as GetStatement does and keeps it under that key.
	DBQzStatement* KeepWriteStatement(ulmo::sLONG inTable, bool inInsert, ulmo::uLONG8 inColumns, const std::string& inSQL, ulmo::VError* outError);
	// A read by an index's key kept for CDBQzIndex::ReadKey: the index's number and fields,
	// the fields read and its statement (in fStatements).
	struct KeyRead {
		ulmo::sLONG fIndex = 0;
		std::vector<ulmo::sWORD> fKeyFields;
		ulmo::uLONG8 fFields = 0;
		DBQzStatement* fStatement = nullptr;
	};
	// The kept read, reset and ready for binding; null when none is kept yet.
	const KeyRead* FindKeyRead(ulmo::sLONG inIndex, const std::vector<ulmo::sWORD>& inKeyFields, ulmo::uLONG8 inFields);
	// Prepares the SQL as GetStatement does and keeps it with the read.
	const KeyRead* KeepKeyRead(KeyRead inRead, const std::string& inSQL, ulmo::VError* outError);
	// Buffers for the fields of the write being made and its texts in UTF-8 (used by one
	// write at a time).
	std::vector<ulmo::sLONG>& GetWriteColumns() { return fWriteColumns; }
	std::vector<std::string>& GetWriteTexts() { return fWriteTexts; }
	// The UTF-8 a new record's write bound for a text not null, by parameter, kept with a
	// reference to the text's buffer while that buffer is shared with others: a shared buffer
	// does not change, so the same buffer and length bind the same bytes again unconverted
	// (a save loop setting the same text record after record).
	struct KeptText {
		std::string fBytes;
		const ulmo::UniChar* fBuffer = nullptr; // retained; null while none is kept
		ulmo::VIndex fLength = 0;
		size_t fSize = 0;
	};
	std::vector<KeptText>& GetKeptWriteTexts() { return fKeptWriteTexts; }
	// The empty values a new record's write binds for fields that refuse null, kept until
	// the statement ran.
	std::vector<std::unique_ptr<ulmo::VValueSingle>>& GetWriteEmpties() { return fWriteEmpties; }
	// Runs constant SQL of the engine's own (a transaction's begin or end) through a kept
	// statement: each save runs them, and preparing costs more than running.
	[[nodiscard]] ulmo::VError RunStatement(const char* inSQL);
	// Records that hold a lock of this context, told when the context closes. The library's
	// own (hidden), as NoteSavedRecord and ForgetRecord: a record's renewal and save, defined
	// beside them, take them in line.
	[[gnu::visibility("hidden")]] void AddLockingRecord(CDBQzRecord* inRecord);
	[[gnu::visibility("hidden")]] void RemoveLockingRecord(CDBQzRecord* inRecord);
	// True while the locks of the records saved are kept to the end of a transaction.
	bool KeepsSavedLocks() const { return fTransactionLevel > 0; }
	// A record was saved: inside a transaction its lock outlives the record object until the
	// transaction ends, and a cancel of the level sets it back (inWasNew: it was inserted).
	// inLockTaken: the record took the transaction's hold of its lock with its own. A record
	// the transaction inserted holds none before the end (CDBQzRecord::fLockDeferred).
	[[gnu::visibility("hidden")]] void NoteSavedRecord(CDBQzRecord* inRecord, bool inWasNew, bool inLockTaken = false);
	// The record object goes.
	[[gnu::visibility("hidden")]] void ForgetRecord(CDBQzRecord* inRecord);
	// The transaction ended: the living records it inserted enter their locks in the lock
	// table (CDBQzRecord::fLockDeferred).
	void EnterDeferredLocks();
	// A save of the record inside the open transaction is kept for a cancel.
	bool HasSavedRecord(const CDBQzRecord* inRecord) const;
	// Inside the context's transaction, a table's sequence number used by a save is written
	// once, when the outermost level commits, instead of by each save: true when it was kept
	// for then, false when the caller must write it now.
	bool KeepSequenceForCommit(ulmo::sLONG inTable, ulmo::sLONG8 inNext);
	// The same, for a caller that found the connection inside its SQL transaction.
	bool KeepSequenceInTransaction(ulmo::sLONG inTable, ulmo::sLONG8 inNext)
	{
		// A save loop keeps the same table's number record after record.
		if (fTransactionLevel > 0 && !fKeptSequences.empty() && fKeptSequences.back().first == inTable) {
			if (fKeptSequences.back().second < inNext)
				fKeptSequences.back().second = inNext;
			return true;
		}
		return KeepSequenceForCommit(inTable, inNext);
	}
	// Inside the connection's write transaction, the number a new record of the table this
	// context inserted into last takes while no row of the connection changed since: the one
	// after that record's, which the insert's own look (past the last record and the floor)
	// would find. -1 when it is not known.
	ulmo::sLONG8 GetKnownNextNumber(ulmo::sLONG inTable, const DBQzConnection& inConnection) const;
	void NoteInsertedNumber(ulmo::sLONG inTable, ulmo::sLONG8 inNumber, const DBQzConnection& inConnection);
	void ForgetKnownNextNumber() { fKnownNext.fTable = -1; }
	// The number the insert being written binds for its record: -1 to let it look.
	ulmo::sLONG8 GetInsertNumber() const { return fInsertNumber; }
	void SetInsertNumber(ulmo::sLONG8 inNumber) { fInsertNumber = inNumber; }
	// Made while the database had no data file: the context reaches the structure's own
	// records for its whole life, also once a data file opened.
	bool ReachesOwnRecords() const { return fOwnRecords; }

	// --- Relation states of the process (CDBQzBaseContext_relations.cpp), by relation
	// number, in the engine's values: 1 automatic, 2 manual, 3 as the structure defines it
	// (what an unset or unknown state reads as).
	void SetRelationOneState(ulmo::sLONG inRelation, ulmo::sLONG inState);
	void SetRelationManyState(ulmo::sLONG inRelation, ulmo::sLONG inState);
	ulmo::sLONG GetRelationOneState(ulmo::sLONG inRelation) const;
	ulmo::sLONG GetRelationManyState(ulmo::sLONG inRelation) const;

private:
	friend class CDBQzContext;
	friend class CDBQzDatabase; // closes the twins of a remote database
	[[nodiscard, gnu::cold]] ulmo::VError OpenConnection(DBQzConnection** outConnection);
	// A transaction step of the twin on the server; the level follows the twin's.
	[[nodiscard]] ulmo::VError RunRemoteTransactionStep(ulmo::VError (CDBQzRemoteBase::*inStep)(ulmo::sLONG*));
	DBQzStatement* FindKeptWriteStatement(ulmo::sLONG inTable, bool inInsert, ulmo::uLONG8 inColumns) const;
	[[nodiscard]] ulmo::VError WriteKeptSequences();
	void NoteInsertedRecord(ulmo::sLONG inTable, ulmo::sLONG inNumber);
	void KeepRecordFloor(ulmo::sLONG inTable, ulmo::sLONG8 inFloor);
	[[nodiscard]] ulmo::VError WriteKeptRecordFloors();
	// The table's knowledge for the connection's write transaction, forgotten once the
	// transaction begins, ends or undoes writes (its epoch moves); null outside one.
	CDBQzDeletionKnowledge* FindDeletionKnowledge(ulmo::sLONG inTable, const DBQzConnection& inConnection);
	friend class CDBQzTable;
	[[nodiscard]] ulmo::VError ValidateLevel(bool inOutermost);
	[[nodiscard]] ulmo::VError CancelLevel(bool inOutermost);
	// True while the innermost level is a trigger step.
	bool IsInTriggerStep() const { return !fTriggerSteps.empty() && fTriggerSteps.back().fLevel == fTransactionLevel; }
	explicit CDBQzBaseContext(CDBQzContext* inOwner);
	~CDBQzBaseContext() override;

	ulmo::VRefPtr<CDBQzContext> fOwner;
	ulmo::VRefPtr<DBQzConnection> fConnection;
	std::unique_ptr<CDBQzRemoteBase> fRemote;
	bool fOwnRecords = false; // reaches the structure's own records, not the data file's
	std::unordered_map<std::string, std::unique_ptr<DBQzStatement>> fStatements;
	// Record writes by (table, insert, columns), into fStatements: the SQL is built once.
	std::map<std::tuple<ulmo::sLONG, bool, ulmo::uLONG8>, DBQzStatement*> fWriteStatements;
	struct LastWrite {
		ulmo::sLONG fTable = 0;
		bool fInsert = false;
		ulmo::uLONG8 fColumns = 0;
		DBQzStatement* fStatement = nullptr;
	};
	mutable LastWrite fLastWrite; // the entry of fWriteStatements found last
	std::vector<KeyRead> fKeyReads; // into fStatements, as fWriteStatements
	void ClearStatements();
	std::vector<ulmo::sLONG> fWriteColumns;
	std::vector<std::string> fWriteTexts;
	std::vector<KeptText> fKeptWriteTexts; // their buffers released when the context goes
	std::vector<std::unique_ptr<ulmo::VValueSingle>> fWriteEmpties;
	CDBQzRecord* fFirstLocking = nullptr; // the records holding a lock, linked through them
	struct SavedRecord {
		CDBQzRecord* fRecord; // null once the object went
		ulmo::sLONG fLevel;
		bool fWasNew;
		ulmo::sLONG8 fPrevious; // the same record's save before, -1 for none
	};
	// Saves inside the open transaction, in order. Each living record knows its latest one
	// there (CDBQzRecord::fLastSaved), which chains to the ones before: a record object that
	// goes is found at once however many saves the transaction holds. The saves of objects
	// that went at the end are dropped (a save loop renewing one object keeps one entry).
	std::vector<SavedRecord> fSavedRecords;
	void ClearSavedRecords();
	// Chains the saves again once some were taken out.
	void IndexSavedRecords();
	// A level's cancel: the saves from inCancelled up go, their records made new again (the
	// level inserted them) or read again.
	void SetBackSavedRecords(ulmo::sLONG inCancelled);
	std::deque<std::pair<ulmo::sLONG, ulmo::sLONG>> fTransactionLocks; // (table, record) held to the end
	ulmo::sLONG fTransactionLevel = 0;
	struct TriggerStep {
		ulmo::sLONG fLevel;
		bool fOutermost; // it began the SQL transaction
	};
	std::vector<TriggerStep> fTriggerSteps;
	struct PendingJournalOperation {
		ulmo::sLONG fLevel;
		std::pair<ulmo::uLONG, std::vector<ulmo::uBYTE>> fOperation;
	};
	std::vector<PendingJournalOperation> fPendingJournal;
	void WriteJournal(const std::vector<std::pair<ulmo::uLONG, std::vector<ulmo::uBYTE>>>& inOperations);
	std::vector<std::unique_ptr<DBQzWalkCursor>> fWalkCursors;
	// The fields the walks of a table read (by field slot), for its structure stamp.
	struct WalkFields {
		ulmo::uLONG fStructureStamp = 0;
		std::vector<bool> fWanted;
	};
	std::unordered_map<ulmo::sLONG, WalkFields> fWalkFields;
	// The walker's cursor over the table, positioned in the pass's snapshot when it holds
	// one; null when it does not (VE_OK) or with the load's error.
	DBQzWalkCursor* PrepareWalk(const void* inWalker, CDBQzTable* inTable, ulmo::sLONG inNumber, ulmo::VError* outError);
	// The cursor goes; the fields it read are kept for the table's next walk.
	void DropWalkCursor(std::vector<std::unique_ptr<DBQzWalkCursor>>::iterator inCursor);
	// (table, next sequence number) to write at the commit, for the open transaction.
	std::vector<std::pair<ulmo::sLONG, ulmo::sLONG8>> fKeptSequences;
	// (table, lowest number a new record may take) past the records of the levels cancelled
	// in the open transaction: written when it ends, either way.
	std::vector<std::pair<ulmo::sLONG, ulmo::sLONG8>> fKeptRecordFloors;
	std::vector<std::pair<ulmo::sLONG, CDBQzDeletionKnowledge>> fDeletionKnowledge;
	ulmo::uLONG8 fDeletionEpoch = 0; // the connection's transaction epoch it was learnt in
	struct KnownNext {
		ulmo::sLONG fTable = -1;
		ulmo::sLONG8 fNumber = 0;
		ulmo::uLONG8 fEpoch = 0; // the connection's transaction epoch and changes then
		ulmo::sLONG8 fChanges = 0;
	};
	KnownNext fKnownNext;
	ulmo::sLONG8 fInsertNumber = -1;
	// Per level of the open transaction and table, the number after the last record inserted
	// there (whatever became of the record object): what a cancel of the level keeps.
	struct InsertedFloor {
		ulmo::sLONG fLevel;
		ulmo::sLONG fTable;
		ulmo::sLONG8 fNext;
	};
	std::vector<InsertedFloor> fInsertedFloors;
	ulmo::sLONG fDeferredWorkCount = 0;
	ulmo::sLONG fReadPasses = 0;
	ulmo::VError fTransactionError = ulmo::VE_OK;
	struct Suspension {
		ulmo::VRefPtr<DBQzConnection> fConnection; // null when none is suspended
		std::unordered_map<std::string, std::unique_ptr<DBQzStatement>> fStatements;
		std::vector<std::pair<ulmo::sLONG, ulmo::sLONG8>> fKeptSequences;
		std::vector<std::pair<ulmo::sLONG, ulmo::sLONG8>> fKeptRecordFloors;
		std::vector<InsertedFloor> fInsertedFloors;
		ulmo::sLONG fLevel = 0;
	};
	Suspension fSuspended;
	mutable std::mutex fExtraMutex; // the extra data is read by other tasks
	ulmo::VRefPtr<ulmo::IRefCountable> fExtraData;
	std::unordered_map<ulmo::sLONG, ulmo::sLONG> fRelationOneStates;
	std::unordered_map<ulmo::sLONG, ulmo::sLONG> fRelationManyStates;
};
