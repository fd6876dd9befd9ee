#pragma once

// A connection to SQLite over the engine's files, and its prepared statements.
// Values always travel as bound parameters; the only SQL text built at run time holds
// object numbers ("t12", "f3") formatted from integers, never names or values.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzFaults.h"
#include "platform/engine/DBQzTypes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

class DBQzConnection;

// Something that reads across the loads of a read snapshot (a walk's cursor): told before the
// snapshot ends, while its rows can still be read, so that it keeps what it still needs and
// leaves no read open past it.
class DBQzSnapshotReader {
public:
	virtual void SnapshotEnds() = 0;

protected:
	~DBQzSnapshotReader() = default;
};

enum class DBQzOpenMode {
	kCreate, // the file must not exist yet and is made
	kWrite, // an existing file, read and written
	kRead // an existing file, never written (nor its log and shared memory)
};

// One column of a statement's current row, reached in one call: valid until the statement
// steps or resets.
class DBQzColumn {
public:
	explicit DBQzColumn(sqlite3_value* inValue)
		: fValue(inValue)
	{}
	bool IsNull() const;
	ulmo::sLONG8 GetLong8() const;
	ulmo::Real GetReal() const;
	void GetString(ulmo::VString& outValue) const;
	void GetBlob(std::vector<ulmo::uBYTE>& outBytes) const;
	// The bytes in place (null when there are none), as long as the column is valid.
	const void* GetBlobBytes(ulmo::VSize* outCount) const;

private:
	sqlite3_value* fValue;
};

class DBQzStatement {
public:
	DBQzStatement() = default;
	DBQzStatement(const DBQzStatement&) = delete;
	DBQzStatement& operator=(const DBQzStatement&) = delete;
	~DBQzStatement();

	bool IsPrepared() const { return fStatement != nullptr; }
	// For binding or reading many values in a row with SQLite's own calls (a record's write,
	// the engine's reads of many rows), where each call counts.
	sqlite3_stmt* GetHandle() const { return fStatement; }

	// Parameters count from 1.
	void BindLong8(int inIndex, ulmo::sLONG8 inValue);
	void BindString(int inIndex, const ulmo::VString& inValue);
	void BindUTF8(int inIndex, const std::string& inValue);
	void BindUTF8(int inIndex, const char* inBytes, int inCount);
	// The bytes are not copied: they must stay as they are until the statement resets.
	void BindUTF8Kept(int inIndex, const std::string& inValue);
	void BindUTF8Kept(int inIndex, const char* inBytes, int inCount);
	void BindBlob(int inIndex, const void* inBytes, ulmo::VSize inCount);
	// Not copied either, as BindUTF8Kept.
	void BindBlobKept(int inIndex, const void* inBytes, ulmo::VSize inCount);
	void BindUUID(int inIndex, const ulmo::VUUID& inUUID) { BindBlob(inIndex, inUUID.GetBytes().data(), inUUID.GetBytes().size()); }
	void BindReal(int inIndex, ulmo::Real inValue);
	void BindNull(int inIndex);

	// Runs one step; outHasRow tells whether a row is available. Errors are the engine's.
	[[nodiscard]] ulmo::VError Step(bool* outHasRow = nullptr);
	// Whether a step may call sqlite3_step at once, without Step's other work (no read
	// snapshot to end, no fault armed): a caller stepping the statement in its own line
	// (a save loop's INSERT) then takes ErrorOfStep for a result but SQLITE_ROW or SQLITE_DONE.
	bool StepsDirectly() const;
	// The error of sqlite3_step's result, the statement reset.
	[[nodiscard]] ulmo::VError ErrorOfStep(int inResult);
	// Steps until done (for statements that return no rows).
	[[nodiscard]] ulmo::VError Run();
	void Reset();
	// Reset, the values bound staying bound: a parameter bound without a copy must be bound
	// again before the next step.
	void ResetKeepingBindings();

	// Columns count from 0.
	ulmo::sLONG8 GetLong8(int inColumn) const;
	void GetString(int inColumn, ulmo::VString& outValue) const;
	std::string GetUTF8(int inColumn) const;
	void GetBlob(int inColumn, std::vector<ulmo::uBYTE>& outBytes) const;
	ulmo::VUUID GetUUID(int inColumn) const;
	ulmo::Real GetReal(int inColumn) const;
	bool IsNull(int inColumn) const;
	DBQzColumn GetColumn(int inColumn) const;

	// A pointer SQLite hands only to functions asking for the same type (sqlite3_bind_pointer).
	void BindPointer(int inIndex, void* inPointer, const char* inType);

private:
	friend class DBQzConnection;

	sqlite3_stmt* fStatement = nullptr;
	DBQzConnection* fConnection = nullptr;
	bool fWrites = false; // writes or controls a transaction: never runs inside a read snapshot
	bool fEndsTransaction = false; // begins, commits or undoes one (or back to a savepoint)
};

// Resets a statement kept in a context's cache when the scope ends, so that it holds no
// read transaction open.
struct DBQzStatementUse {
	DBQzStatement* fStatement;
	// A statement whose every parameter is bound at each use keeps its bindings (clearing
	// them costs about as much as binding).
	bool fKeepBindings = false;
	~DBQzStatementUse()
	{
		if (fStatement && fKeepBindings)
			fStatement->ResetKeepingBindings();
		else if (fStatement)
			fStatement->Reset();
	}
};

class DBQzConnection : public ulmo::IRefCountable {
public:
	// Opens a file as the connection's main schema. An existing file is checked before
	// SQLite sees it; an empty one is refused with inNotOurs (it holds no catalog) and
	// nothing is written. Write-ahead logging is turned on by UseWriteAheadLog.
	[[nodiscard]] static ulmo::VError Open(const std::string& inPath, DBQzOpenMode inMode, ulmo::VError inNotOurs, DBQzConnection** outConnection);
	// Another connection to a file that a connection of this process has open and checked.
	// The file is not read first: closing a descriptor of it would drop every lock SQLite
	// holds on it in this process.
	[[nodiscard]] static ulmo::VError OpenAgain(const std::string& inPath, DBQzOpenMode inMode, DBQzConnection** outConnection);

	// Attaches another file under a schema name (a fixed identifier of the engine's own).
	[[nodiscard]] ulmo::VError Attach(const std::string& inPath, const char* inSchema, DBQzOpenMode inMode, ulmo::VError inNotOurs);

	// Write-ahead logging with a full sync of the log at each commit, so that committed
	// work survives a crash. Writes the file: only once it is known to be ours.
	[[nodiscard]] ulmo::VError UseWriteAheadLog(const char* inSchema);

	// False when the file, or the folder where its log goes, cannot be written (read-only
	// permissions or mount).
	static bool CanWrite(const std::string& inPath);

	// Whether a table of the schema has the column, asked of the schema SQLite has read (no
	// statement is prepared).
	bool HasColumn(const char* inSchema, const char* inTable, const char* inColumn) const;

	[[nodiscard]] ulmo::VError Prepare(const std::string& inSQL, DBQzStatement& outStatement);
	// Prepare for a statement one user holds at a time (a walk's cursor keeps its own across
	// its steps, so a context's kept statements cannot serve it): the statement of the SQL
	// given back last, when one was, reset and unbound; else a new one.
	[[nodiscard]] ulmo::VError PrepareReused(const std::string& inSQL, DBQzStatement& outStatement);
	// The user is done with the statement (prepared from inSQL): it is reset and kept for the
	// next PrepareReused of the same SQL, and ioStatement holds none. The fewest recently
	// given back go past kReusedStatements.
	void GiveBackStatement(const std::string& inSQL, DBQzStatement& ioStatement);
	// Runs constant SQL of the engine's own (no values, no names in it).
	[[nodiscard]] ulmo::VError Execute(const std::string& inSQL);

	// A read transaction shared by the loads of a walk, instead of one per statement. Begun
	// outside transactions only (never inside a write) on a file in write-ahead logging,
	// where it blocks no writer. It is ended and begun again once a commit of this process
	// returned or after a short while, so that no read misses a commit that returned and
	// the log can be checkpointed; a statement that writes or opens a transaction ends it.
	void HoldReadSnapshot()
	{
		// Inline while the snapshot is fresh: one read in kSnapshotClockReads looks at the clock.
		if (fReadSnapshot && sCommits.load(std::memory_order_acquire) == fSnapshotCommits && ++fSnapshotReads % kSnapshotClockReads != 0)
			return;
		RenewReadSnapshot();
	}
	void EndReadSnapshot();
	bool HoldsReadSnapshot() const { return fReadSnapshot; }
	// Moves each time a snapshot ends: a position read under one is stale under the next.
	ulmo::uLONG8 GetSnapshotNumber() const { return fSnapshotNumber; }
	// Moves each time a transaction begins or ends and each time writes are undone (back to a
	// savepoint too): what was learnt of the file under one holds while it stays the same.
	ulmo::uLONG8 GetTransactionEpoch() const { return fTransactionEpoch; }
	// Readers told when the snapshot ends, before it does.
	void AddSnapshotReader(DBQzSnapshotReader* inReader) { fSnapshotReaders.push_back(inReader); }
	void RemoveSnapshotReader(DBQzSnapshotReader* inReader);

	[[nodiscard]] ulmo::VError BeginWrite();
	[[nodiscard]] ulmo::VError Commit();
	void Rollback();
	// True inside a transaction that may write (a read snapshot is none).
	bool InTransaction() const;
	// One write of the engine's own: a transaction of its own, or the named savepoint inside
	// the transaction already open. EndWriteStep commits or releases it when inErr is VE_OK
	// and undoes it otherwise; it answers the step's error.
	[[nodiscard]] ulmo::VError BeginWriteStep(const char* inSavepoint, bool& outNested);
	[[nodiscard]] ulmo::VError EndWriteStep(const char* inSavepoint, bool inNested, ulmo::VError inErr);

	// PRAGMA integrity_check of one schema: VE_OK when it answers "ok".
	[[nodiscard]] ulmo::VError CheckIntegrity(const char* inSchema, std::string* outReport = nullptr);

	// Maps a SQLite result code to the engine's error.
	[[nodiscard]] ulmo::VError ErrorFromResult(int inResult) const;

	sqlite3* GetHandle() const { return fDB; }
	// Row id of the last INSERT, and the rows changed by the last statement.
	ulmo::sLONG8 GetLastInsertID() const;
	ulmo::sLONG8 CountChanges() const;

	// Pages in the write-ahead log past which a commit checkpoints it (passively). Set here,
	// not by the pragma: the pragma would replace the hook that counts commits.
	void SetCheckpointPages(int inPages) { fCheckpointPages = inPages; }

	// Longest time a statement waits for another connection's lock before it fails.
	void SetBusyTimeout(std::chrono::milliseconds inTimeout) { fBusyTimeout = inTimeout; }
	std::chrono::milliseconds GetBusyTimeout() const { return fBusyTimeout; }
	// Beside a suspended transaction of the same context, which holds the file's write lock
	// until it resumes: a statement that would wait for the lock fails at once with
	// VE_DBQZ_TRANSACTION_SUSPENDED.
	void RefuseWaits() { fRefuseWaits = true; }

	// Called while another connection holds the lock, until the time-out; answers true when
	// it let other work run. Without one (or when it answers false) the waiting task sleeps
	// a little, and a cooperative task's sleep lets the other fibers run.
	using BusyYield = std::function<bool()>;
	static void SetBusyYield(BusyYield inYield);

private:
	friend class DBQzStatement;
	DBQzConnection() = default;
	~DBQzConnection() override;

	static int BusyHandler(void* inConnection, int inCount);
	// HoldReadSnapshot past its inline part: the snapshot is begun, or looked at again.
	void RenewReadSnapshot();

	// Commits of any connection of the process to a file in write-ahead logging, counted once
	// they returned: a read snapshot older than the count is stale.
	static std::atomic<ulmo::uLONG8> sCommits;
	static constexpr ulmo::uLONG kSnapshotClockReads = 64;
	static int CommittedToLog(void* inConnection, sqlite3* inDB, const char* inSchema, int inPages);

	struct ReusedStatement {
		std::string fSQL;
		sqlite3_stmt* fStatement;
		bool fWrites;
		bool fEndsTransaction;
	};
	static constexpr size_t kReusedStatements = 16;
	std::vector<ReusedStatement> fReused; // the latest given back last
	// The read snapshot's begin and end, prepared at their first use: each walk runs them.
	sqlite3_stmt* fBeginRead = nullptr;
	sqlite3_stmt* fCommitRead = nullptr;
	// Steps the kept statement of constant SQL once (preparing it first), then resets it;
	// false when it did not run to its end.
	bool RunKept(sqlite3_stmt*& ioStatement, const char* inSQL);

	int fCheckpointPages = 1000;
	bool fRefuseWaits = false;
	bool fReadSnapshot = false;
	ulmo::uLONG8 fSnapshotCommits = 0; // commits of the process when the snapshot began
	std::chrono::steady_clock::time_point fSnapshotStart;
	ulmo::uLONG fSnapshotReads = 0;
	ulmo::uLONG8 fSnapshotNumber = 0;
	ulmo::uLONG8 fTransactionEpoch = 0;
	std::vector<DBQzSnapshotReader*> fSnapshotReaders;
	int fSnapshotUse = -1; // unknown, 0 never (no write-ahead log), 1 may hold one

	sqlite3* fDB = nullptr;
	std::chrono::milliseconds fBusyTimeout{ 5000 };
	std::chrono::steady_clock::time_point fBusyStart;
};

inline bool DBQzStatement::StepsDirectly() const
{
	// An armed fault counts the call in Step.
	return fStatement && !(fWrites && fConnection->HoldsReadSnapshot()) && !DBQzFaults::gArmed.load(std::memory_order_relaxed);
}
