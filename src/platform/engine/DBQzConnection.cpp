#include "platform/engine/DBQzConnection.h"

#include "platform/base/VTask.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzArrayOfValues.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/DBQzFaults.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <strings.h>
#include <unistd.h>
#include <utility>

using namespace ulmo;

namespace {

std::mutex sBusyYieldMutex;
DBQzConnection::BusyYield sBusyYield;

// How long one read snapshot lasts before the next read begins a fresh one: the log's
// pages it still needs cannot be checkpointed meanwhile. The clock is read every few loads
// (DBQzConnection::kSnapshotClockReads).
constexpr auto kSnapshotLife = std::chrono::milliseconds(100);

// The transaction statements (which SQLite counts as read-only) and those that write.
bool StartsWrite(sqlite3_stmt* inStatement, const std::string& inSQL)
{
	if (!sqlite3_stmt_readonly(inStatement))
		return true;
	size_t start = inSQL.find_first_not_of(" \t\r\n");
	if (start == std::string::npos)
		return false;
	for (const char* word : { "BEGIN", "SAVEPOINT", "COMMIT", "END", "ROLLBACK", "RELEASE" }) {
		size_t length = std::strlen(word);
		if (inSQL.size() - start >= length && strncasecmp(inSQL.c_str() + start, word, length) == 0)
			return true;
	}
	return false;
}

// Statements after which what a transaction learnt no longer holds: BEGIN, COMMIT, END and
// ROLLBACK (TO a savepoint too); SAVEPOINT and RELEASE keep it.
bool EndsTransaction(const std::string& inSQL)
{
	size_t start = inSQL.find_first_not_of(" \t\r\n");
	if (start == std::string::npos)
		return false;
	for (const char* word : { "BEGIN", "COMMIT", "END", "ROLLBACK" }) {
		size_t length = std::strlen(word);
		if (inSQL.size() - start >= length && strncasecmp(inSQL.c_str() + start, word, length) == 0)
			return true;
	}
	return false;
}

// Epochs are numbered across connections: a context that moves to another connection never
// takes that one's epoch for the one it learnt under.
uLONG8 NextTransactionEpoch()
{
	static std::atomic<uLONG8> sEpochs{ 0 };
	return sEpochs.fetch_add(1, std::memory_order_relaxed) + 1;
}

uLONG ReadBigEndian32(const unsigned char* p)
{
	return (uLONG(p[0]) << 24) | (uLONG(p[1]) << 16) | (uLONG(p[2]) << 8) | uLONG(p[3]);
}

// Checks the 100-byte header of an existing file before SQLite sees it, so that a file
// that is not a database or was cut short is refused with a clear error.
VError CheckFileHeader(const std::string& inPath, VError inNotOurs)
{
	std::error_code ec;
	auto size = std::filesystem::file_size(inPath, ec);
	if (ec)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	if (size == 0)
		return inNotOurs; // an empty database, without a catalog: SQLite would write one
	if (size < 100)
		return VE_DBQZ_NOT_A_DATABASE;
	unsigned char header[100];
	std::ifstream in(inPath, std::ios::binary);
	if (!in.read(reinterpret_cast<char*>(header), sizeof(header)))
		return VE_DBQZ_CANNOT_OPEN_FILE;
	if (std::memcmp(header, "SQLite format 3", 16) != 0)
		return VE_DBQZ_NOT_A_DATABASE;
	uLONG pageSize = (uLONG(header[16]) << 8) | header[17];
	if (pageSize == 1)
		pageSize = 65536;
	if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
		return VE_DBQZ_FILE_CORRUPTED;
	// The size in the header is valid when its version stamp matches the change counter.
	// Pages still in a write-ahead log are not in the file yet: skip the check then.
	uLONG changeCounter = ReadBigEndian32(header + 24);
	uLONG pageCount = ReadBigEndian32(header + 28);
	uLONG validFor = ReadBigEndian32(header + 92);
	bool hasLog = std::filesystem::exists(inPath + "-wal", ec) && std::filesystem::file_size(inPath + "-wal", ec) > 0;
	if (!hasLog && pageCount != 0 && changeCounter == validFor && uLONG8(pageCount) * pageSize > size)
		return VE_DBQZ_FILE_CORRUPTED;
	return VE_OK;
}

// Checks a file before it is opened or attached.
VError CheckBeforeOpen(const std::string& inPath, DBQzOpenMode inMode, VError inNotOurs)
{
	std::error_code ec;
	bool exists = std::filesystem::exists(inPath, ec);
	if (inMode == DBQzOpenMode::kCreate)
		return exists ? VE_DBQZ_FILE_ALREADY_EXISTS : VE_OK;
	if (!exists)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	return CheckFileHeader(inPath, inNotOurs);
}

// The file as a URI, with the options of its mode. A read-only file whose log holds
// nothing is opened immutable: SQLite then neither makes a log nor shared memory.
std::string MakeURI(const std::string& inPath, DBQzOpenMode inMode)
{
	std::string uri = "file:";
	for (char c : inPath) {
		if (c == '%' || c == '?' || c == '#') {
			char escaped[4];
			std::snprintf(escaped, sizeof(escaped), "%%%02X", unsigned(static_cast<unsigned char>(c)));
			uri += escaped;
		} else {
			uri += c;
		}
	}
	if (inMode == DBQzOpenMode::kRead) {
		std::error_code ec;
		bool logged = std::filesystem::exists(inPath + "-wal", ec) && std::filesystem::file_size(inPath + "-wal", ec) > 0;
		uri += logged ? "?mode=ro" : "?mode=ro&immutable=1";
	} else {
		uri += inMode == DBQzOpenMode::kCreate ? "?mode=rwc" : "?mode=rw";
	}
	return uri;
}

} // namespace

std::atomic<uLONG8> DBQzConnection::sCommits{ 0 };

// --- DBQzStatement

DBQzStatement::~DBQzStatement()
{
	if (fStatement)
		sqlite3_finalize(fStatement);
}

void DBQzStatement::BindLong8(int inIndex, sLONG8 inValue)
{
	sqlite3_bind_int64(fStatement, inIndex, inValue);
}

void DBQzStatement::BindString(int inIndex, const VString& inValue)
{
	sqlite3_bind_text16(fStatement, inIndex, inValue.GetCPointer(), int(inValue.GetLength() * sizeof(UniChar)), SQLITE_TRANSIENT);
}

void DBQzStatement::BindUTF8(int inIndex, const std::string& inValue)
{
	sqlite3_bind_text(fStatement, inIndex, inValue.data(), int(inValue.size()), SQLITE_TRANSIENT);
}

void DBQzStatement::BindUTF8(int inIndex, const char* inBytes, int inCount)
{
	sqlite3_bind_text(fStatement, inIndex, inBytes, inCount, SQLITE_TRANSIENT);
}

void DBQzStatement::BindUTF8Kept(int inIndex, const std::string& inValue)
{
	sqlite3_bind_text(fStatement, inIndex, inValue.data(), int(inValue.size()), SQLITE_STATIC);
}

void DBQzStatement::BindUTF8Kept(int inIndex, const char* inBytes, int inCount)
{
	sqlite3_bind_text(fStatement, inIndex, inBytes, inCount, SQLITE_STATIC);
}

void DBQzStatement::BindBlob(int inIndex, const void* inBytes, VSize inCount)
{
	// A zero-length blob is still a blob, not null.
	if (inCount == 0)
		sqlite3_bind_zeroblob(fStatement, inIndex, 0);
	else
		sqlite3_bind_blob64(fStatement, inIndex, inBytes, inCount, SQLITE_TRANSIENT);
}

void DBQzStatement::BindBlobKept(int inIndex, const void* inBytes, VSize inCount)
{
	if (inCount == 0)
		sqlite3_bind_zeroblob(fStatement, inIndex, 0);
	else
		sqlite3_bind_blob64(fStatement, inIndex, inBytes, inCount, SQLITE_STATIC);
}

void DBQzStatement::BindReal(int inIndex, Real inValue)
{
	sqlite3_bind_double(fStatement, inIndex, inValue);
}

void DBQzStatement::BindNull(int inIndex)
{
	sqlite3_bind_null(fStatement, inIndex);
}

void DBQzStatement::BindPointer(int inIndex, void* inPointer, const char* inType)
{
	sqlite3_bind_pointer(fStatement, inIndex, inPointer, inType, nullptr);
}

// Hot (a save loop's path): kept with the rest of it in the library's .text.hot, each
// function from a cache line's start (the loop's speed then moves less with the layout).
[[gnu::hot, gnu::aligned(64)]] VError DBQzStatement::Step(bool* outHasRow)
{
	if (outHasRow)
		*outHasRow = false;
	if (!fStatement)
		return VE_DBQZ_SQL_FAILURE;
	if (fWrites) {
		if (fConnection->fReadSnapshot)
			fConnection->EndReadSnapshot();
		if (fEndsTransaction)
			fConnection->fTransactionEpoch = NextTransactionEpoch();
	}
	if (DBQzFaults::CallFails())
		return fConnection->ErrorFromResult(SQLITE_IOERR);
	int rc = sqlite3_step(fStatement);
	if (rc == SQLITE_ROW) {
		if (outHasRow)
			*outHasRow = true;
		return VE_OK;
	}
	if (rc == SQLITE_DONE)
		return VE_OK;
	return ErrorOfStep(rc);
}

VError DBQzStatement::ErrorOfStep(int inResult)
{
	VError err = fConnection->ErrorFromResult(inResult);
	sqlite3_reset(fStatement);
	return err;
}

VError DBQzStatement::Run()
{
	bool hasRow = true;
	VError err = VE_OK;
	while (err == VE_OK && hasRow)
		err = Step(&hasRow);
	return err;
}

void DBQzStatement::Reset()
{
	if (fStatement) {
		sqlite3_reset(fStatement);
		sqlite3_clear_bindings(fStatement);
	}
}

void DBQzStatement::ResetKeepingBindings()
{
	if (fStatement)
		sqlite3_reset(fStatement);
}

sLONG8 DBQzStatement::GetLong8(int inColumn) const
{
	return sqlite3_column_int64(fStatement, inColumn);
}

void DBQzStatement::GetString(int inColumn, VString& outValue) const
{
	// A short text of ASCII characters (names, most of all) is widened here: SQLite's own
	// conversion to UTF-16 allocates and transcodes every value.
	constexpr int kWidened = 64;
	if (sqlite3_column_type(fStatement, inColumn) == SQLITE_TEXT) {
		const unsigned char* text = sqlite3_column_text(fStatement, inColumn);
		int count = sqlite3_column_bytes(fStatement, inColumn);
		if (text && count <= kWidened) {
			UniChar wide[kWidened];
			int i = 0;
			for (; i < count && text[i] < 0x80; ++i)
				wide[i] = UniChar(text[i]);
			if (i == count) {
				outValue = VString(wide, VIndex(count));
				return;
			}
		}
	}
	const void* chars = sqlite3_column_text16(fStatement, inColumn);
	int bytes = sqlite3_column_bytes16(fStatement, inColumn);
	if (!chars)
		outValue.Clear();
	else
		outValue = VString(static_cast<const UniChar*>(chars), VIndex(bytes / int(sizeof(UniChar))));
}

std::string DBQzStatement::GetUTF8(int inColumn) const
{
	const unsigned char* chars = sqlite3_column_text(fStatement, inColumn);
	int bytes = sqlite3_column_bytes(fStatement, inColumn);
	return chars ? std::string(reinterpret_cast<const char*>(chars), size_t(bytes)) : std::string();
}

void DBQzStatement::GetBlob(int inColumn, std::vector<uBYTE>& outBytes) const
{
	const void* bytes = sqlite3_column_blob(fStatement, inColumn);
	int count = sqlite3_column_bytes(fStatement, inColumn);
	if (bytes && count > 0)
		outBytes.assign(static_cast<const uBYTE*>(bytes), static_cast<const uBYTE*>(bytes) + count);
	else
		outBytes.clear();
}

VUUID DBQzStatement::GetUUID(int inColumn) const
{
	const void* bytes = sqlite3_column_blob(fStatement, inColumn);
	int count = sqlite3_column_bytes(fStatement, inColumn);
	VUUID uuid;
	if (bytes && count == int(sizeof(VUUID::Bytes))) {
		VUUID::Bytes raw;
		std::memcpy(raw.data(), bytes, raw.size());
		uuid.FromBytes(raw);
	}
	return uuid;
}

Real DBQzStatement::GetReal(int inColumn) const
{
	return sqlite3_column_double(fStatement, inColumn);
}

bool DBQzStatement::IsNull(int inColumn) const
{
	return sqlite3_column_type(fStatement, inColumn) == SQLITE_NULL;
}

DBQzColumn DBQzStatement::GetColumn(int inColumn) const
{
	return DBQzColumn(sqlite3_column_value(fStatement, inColumn));
}

// --- DBQzColumn (the connection is used by one task at a time, which the value calls need)

bool DBQzColumn::IsNull() const
{
	return sqlite3_value_type(fValue) == SQLITE_NULL;
}

sLONG8 DBQzColumn::GetLong8() const
{
	return sqlite3_value_int64(fValue);
}

Real DBQzColumn::GetReal() const
{
	return sqlite3_value_double(fValue);
}

void DBQzColumn::GetString(VString& outValue) const
{
	// An ASCII text (most names and codes) is widened straight into the string: SQLite's own
	// conversion to UTF-16 allocates and transcodes every value.
	if (sqlite3_value_type(fValue) == SQLITE_TEXT) {
		const unsigned char* text = sqlite3_value_text(fValue);
		int count = sqlite3_value_bytes(fValue);
		int i = 0;
		while (text && i < count && text[i] < 0x80)
			++i;
		if (text && i == count) {
			outValue.FromUTF8(reinterpret_cast<const char*>(text), VSize(count));
			return;
		}
	}
	const void* chars = sqlite3_value_text16(fValue);
	int bytes = sqlite3_value_bytes16(fValue);
	if (!chars)
		outValue.Clear();
	else
		outValue = VString(static_cast<const UniChar*>(chars), VIndex(bytes / int(sizeof(UniChar))));
}

const void* DBQzColumn::GetBlobBytes(VSize* outCount) const
{
	const void* bytes = sqlite3_value_blob(fValue);
	int count = sqlite3_value_bytes(fValue);
	*outCount = bytes && count > 0 ? VSize(count) : 0;
	return *outCount ? bytes : nullptr;
}

void DBQzColumn::GetBlob(std::vector<uBYTE>& outBytes) const
{
	const void* bytes = sqlite3_value_blob(fValue);
	int count = sqlite3_value_bytes(fValue);
	if (bytes && count > 0)
		outBytes.assign(static_cast<const uBYTE*>(bytes), static_cast<const uBYTE*>(bytes) + count);
	else
		outBytes.clear();
}

// --- DBQzConnection

sLONG8 DBQzConnection::GetLastInsertID() const
{
	return sqlite3_last_insert_rowid(fDB);
}

sLONG8 DBQzConnection::CountChanges() const
{
	return sqlite3_changes64(fDB);
}

DBQzConnection::~DBQzConnection()
{
	for (ReusedStatement& reused : fReused)
		sqlite3_finalize(reused.fStatement);
	sqlite3_finalize(fBeginRead);
	sqlite3_finalize(fCommitRead);
	if (fDB)
		sqlite3_close_v2(fDB);
}

VError DBQzConnection::Open(const std::string& inPath, DBQzOpenMode inMode, VError inNotOurs, DBQzConnection** outConnection)
{
	*outConnection = nullptr;
	VError err = CheckBeforeOpen(inPath, inMode, inNotOurs);
	if (err != VE_OK)
		return err;
	return OpenAgain(inPath, inMode, outConnection);
}

VError DBQzConnection::OpenAgain(const std::string& inPath, DBQzOpenMode inMode, DBQzConnection** outConnection)
{
	*outConnection = nullptr;
	VError err = VE_OK;
	VRefPtr<DBQzConnection> connection(new DBQzConnection, false);
	int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
	flags |= inMode == DBQzOpenMode::kRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (inMode == DBQzOpenMode::kCreate ? SQLITE_OPEN_CREATE : 0);
	int rc = DBQzFaults::CallFails() ? SQLITE_IOERR : sqlite3_open_v2(MakeURI(inPath, inMode).c_str(), &connection->fDB, flags, DBQzFaults::GetVFSName());
	if (rc != SQLITE_OK)
		return rc == SQLITE_CANTOPEN ? VE_DBQZ_CANNOT_OPEN_FILE : connection->ErrorFromResult(rc);
	sqlite3_extended_result_codes(connection->fDB, 1);
	sqlite3_busy_handler(connection->fDB, &DBQzConnection::BusyHandler, connection.Get());
	sqlite3_wal_hook(connection->fDB, &DBQzConnection::CommittedToLog, connection.Get());
	// SQLite's own rollbacks (after a full disk, say) as well as the engine's.
	sqlite3_rollback_hook(
		connection->fDB, [](void* inConnection) { static_cast<DBQzConnection*>(inConnection)->fTransactionEpoch = NextTransactionEpoch(); }, connection.Get());
	connection->fTransactionEpoch = NextTransactionEpoch();
	// Text indexes name the database's collation: made when a statement first needs it.
	sqlite3_collation_needed(connection->fDB, nullptr, [](void*, sqlite3* inDB, int, const char* inName) {
		DBQzCollation::Install(inDB, inName, &sqlite3_create_collation_v2);
	});
	if ((rc = DBQzSQLFunctions::Register(connection->fDB)) != SQLITE_OK)
		return connection->ErrorFromResult(rc);
	if ((rc = DBQzArraysOfValues::RegisterTable(connection->fDB)) != SQLITE_OK)
		return connection->ErrorFromResult(rc);
	// The first read of a file SQLite cannot take for a database tells us here.
	err = connection->Execute("SELECT count(*) FROM main.sqlite_schema");
	if (err != VE_OK)
		return err;
	*outConnection = connection.Forget();
	return VE_OK;
}

VError DBQzConnection::Attach(const std::string& inPath, const char* inSchema, DBQzOpenMode inMode, VError inNotOurs)
{
	VError err = CheckBeforeOpen(inPath, inMode, inNotOurs);
	if (err != VE_OK)
		return err;
	DBQzStatement attach;
	err = Prepare(std::string("ATTACH DATABASE ?1 AS ") + inSchema, attach);
	if (err == VE_OK) {
		attach.BindUTF8(1, MakeURI(inPath, inMode));
		err = attach.Run();
	}
	if (err == VE_OK)
		err = Execute(std::string("SELECT count(*) FROM ") + inSchema + ".sqlite_schema");
	return err;
}

VError DBQzConnection::UseWriteAheadLog(const char* inSchema)
{
	VError err = Execute(std::string("PRAGMA ") + inSchema + ".journal_mode=WAL");
	if (err == VE_OK)
		err = Execute(std::string("PRAGMA ") + inSchema + ".synchronous=FULL");
	return err;
}

bool DBQzConnection::CanWrite(const std::string& inPath)
{
	std::error_code ec;
	std::filesystem::path folder = std::filesystem::absolute(inPath, ec).parent_path();
	return access(inPath.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK) == 0;
}

bool DBQzConnection::HasColumn(const char* inSchema, const char* inTable, const char* inColumn) const
{
	return sqlite3_table_column_metadata(fDB, inSchema, inTable, inColumn, nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
}

VError DBQzConnection::Prepare(const std::string& inSQL, DBQzStatement& outStatement)
{
	if (outStatement.fStatement) {
		sqlite3_finalize(outStatement.fStatement);
		outStatement.fStatement = nullptr;
	}
	outStatement.fConnection = this;
	int rc = DBQzFaults::CallFails() ? SQLITE_IOERR : sqlite3_prepare_v2(fDB, inSQL.c_str(), int(inSQL.size()), &outStatement.fStatement, nullptr);
	if (rc != SQLITE_OK) {
		outStatement.fStatement = nullptr;
		return ErrorFromResult(rc);
	}
	outStatement.fWrites = StartsWrite(outStatement.fStatement, inSQL);
	outStatement.fEndsTransaction = outStatement.fWrites && EndsTransaction(inSQL);
	return VE_OK;
}

VError DBQzConnection::PrepareReused(const std::string& inSQL, DBQzStatement& outStatement)
{
	auto found = std::find_if(fReused.rbegin(), fReused.rend(), [&inSQL](const ReusedStatement& inReused) { return inReused.fSQL == inSQL; });
	if (found == fReused.rend())
		return Prepare(inSQL, outStatement);
	if (outStatement.fStatement)
		sqlite3_finalize(outStatement.fStatement);
	outStatement.fConnection = this;
	outStatement.fStatement = found->fStatement;
	outStatement.fWrites = found->fWrites;
	outStatement.fEndsTransaction = found->fEndsTransaction;
	fReused.erase(std::next(found).base());
	return VE_OK;
}

void DBQzConnection::GiveBackStatement(const std::string& inSQL, DBQzStatement& ioStatement)
{
	sqlite3_stmt* statement = std::exchange(ioStatement.fStatement, nullptr);
	if (!statement)
		return;
	if (ioStatement.fConnection != this) {
		sqlite3_finalize(statement);
		return;
	}
	sqlite3_reset(statement);
	sqlite3_clear_bindings(statement);
	if (fReused.size() >= kReusedStatements) {
		sqlite3_finalize(fReused.front().fStatement);
		fReused.erase(fReused.begin());
	}
	fReused.push_back({ inSQL, statement, ioStatement.fWrites, ioStatement.fEndsTransaction });
}

VError DBQzConnection::Execute(const std::string& inSQL)
{
	DBQzStatement statement;
	VError err = Prepare(inSQL, statement);
	if (err == VE_OK)
		err = statement.Run();
	return err;
}

VError DBQzConnection::BeginWrite()
{
	return Execute("BEGIN IMMEDIATE");
}

VError DBQzConnection::BeginWriteStep(const char* inSavepoint, bool& outNested)
{
	outNested = InTransaction();
	return Execute(outNested ? std::string("SAVEPOINT ") + inSavepoint : std::string("BEGIN IMMEDIATE"));
}

VError DBQzConnection::EndWriteStep(const char* inSavepoint, bool inNested, VError inErr)
{
	if (inErr == VE_OK)
		inErr = Execute(inNested ? std::string("RELEASE ") + inSavepoint : std::string("COMMIT"));
	if (inErr != VE_OK) {
		if (inNested) {
			(void)Execute(std::string("ROLLBACK TO ") + inSavepoint);
			(void)Execute(std::string("RELEASE ") + inSavepoint);
		} else {
			Rollback();
		}
	}
	return inErr;
}

VError DBQzConnection::Commit()
{
	VError err = Execute("COMMIT");
	if (err != VE_OK)
		Rollback();
	return err;
}

void DBQzConnection::Rollback()
{
	EndReadSnapshot();
	fTransactionEpoch = NextTransactionEpoch();
	if (InTransaction())
		sqlite3_exec(fDB, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool DBQzConnection::InTransaction() const
{
	return sqlite3_get_autocommit(fDB) == 0 && !fReadSnapshot;
}

void DBQzConnection::RenewReadSnapshot()
{
	if (fReadSnapshot) {
		// A commit returned since it began, or this read is one that looks at the clock.
		bool stale = sCommits.load(std::memory_order_acquire) != fSnapshotCommits || std::chrono::steady_clock::now() - fSnapshotStart >= kSnapshotLife;
		if (!stale)
			return;
		EndReadSnapshot();
	}
	if (sqlite3_get_autocommit(fDB) == 0)
		return; // a transaction of its own reads what it wrote
	if (fSnapshotUse < 0) {
		// Outside the log a reader's lock would hold writers back.
		sqlite3_stmt* mode = nullptr;
		fSnapshotUse = 0;
		if (sqlite3_prepare_v2(fDB, "PRAGMA main.journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW) {
			const unsigned char* text = sqlite3_column_text(mode, 0);
			fSnapshotUse = text && strcasecmp(reinterpret_cast<const char*>(text), "wal") == 0 ? 1 : 0;
		}
		sqlite3_finalize(mode);
	}
	if (fSnapshotUse == 0)
		return;
	// The count is taken before the snapshot begins: a commit in between makes it stale.
	uLONG8 commits = sCommits.load(std::memory_order_acquire);
	if (!RunKept(fBeginRead, "BEGIN"))
		return;
	fReadSnapshot = true;
	fSnapshotCommits = commits;
	fSnapshotStart = std::chrono::steady_clock::now();
	fSnapshotReads = 0;
}

bool DBQzConnection::RunKept(sqlite3_stmt*& ioStatement, const char* inSQL)
{
	if (!ioStatement && sqlite3_prepare_v2(fDB, inSQL, -1, &ioStatement, nullptr) != SQLITE_OK) {
		ioStatement = nullptr;
		return false;
	}
	int rc = sqlite3_step(ioStatement);
	sqlite3_reset(ioStatement);
	return rc == SQLITE_DONE;
}

void DBQzConnection::EndReadSnapshot()
{
	if (!fReadSnapshot)
		return;
	// The readers still read in the snapshot (a reader may go meanwhile: a copy is walked).
	std::vector<DBQzSnapshotReader*> readers = fSnapshotReaders;
	for (DBQzSnapshotReader* reader : readers) {
		if (std::find(fSnapshotReaders.begin(), fSnapshotReaders.end(), reader) != fSnapshotReaders.end())
			reader->SnapshotEnds();
	}
	fReadSnapshot = false;
	++fSnapshotNumber;
	// A read transaction left open would pass for a write one: undone when it cannot end.
	if (sqlite3_get_autocommit(fDB) == 0 && !RunKept(fCommitRead, "COMMIT"))
		sqlite3_exec(fDB, "ROLLBACK", nullptr, nullptr, nullptr);
}

void DBQzConnection::RemoveSnapshotReader(DBQzSnapshotReader* inReader)
{
	std::erase(fSnapshotReaders, inReader);
}

int DBQzConnection::CommittedToLog(void* inConnection, sqlite3* inDB, const char* inSchema, int inPages)
{
	sCommits.fetch_add(1, std::memory_order_acq_rel);
	// What SQLite's own hook does, which this one replaces.
	if (inPages >= static_cast<DBQzConnection*>(inConnection)->fCheckpointPages)
		(void)sqlite3_wal_checkpoint_v2(inDB, inSchema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
	return SQLITE_OK;
}

VError DBQzConnection::CheckIntegrity(const char* inSchema, std::string* outReport)
{
	DBQzStatement check;
	VError err = Prepare(std::string("PRAGMA ") + inSchema + ".integrity_check", check);
	std::string report;
	bool hasRow = false;
	while (err == VE_OK && (err = check.Step(&hasRow)) == VE_OK && hasRow) {
		if (!report.empty())
			report += '\n';
		report += check.GetUTF8(0);
	}
	if (outReport)
		*outReport = report;
	if (err != VE_OK)
		return err;
	return report == "ok" ? VE_OK : VE_DBQZ_FILE_CORRUPTED;
}

VError DBQzConnection::ErrorFromResult(int inResult) const
{
	// The system's reason comes first: a full disk may show as an I/O error of the log's
	// shared memory or a file that cannot be made.
	if ((inResult & 0xFF) == SQLITE_IOERR || (inResult & 0xFF) == SQLITE_CANTOPEN) {
		int error = fDB ? sqlite3_system_errno(fDB) : 0;
		if (error == ENOSPC || error == EDQUOT)
			return VE_DBQZ_DISK_FULL;
	}
	switch (inResult & 0xFF) {
		case SQLITE_OK:
		case SQLITE_ROW:
		case SQLITE_DONE:
			return VE_OK;
		case SQLITE_BUSY:
		case SQLITE_LOCKED:
			return fRefuseWaits ? VE_DBQZ_TRANSACTION_SUSPENDED : VE_DBQZ_BUSY_TIMEOUT;
		case SQLITE_NOTADB:
			return VE_DBQZ_NOT_A_DATABASE;
		case SQLITE_CORRUPT:
			return VE_DBQZ_FILE_CORRUPTED;
		case SQLITE_CANTOPEN:
			return VE_DBQZ_CANNOT_OPEN_FILE;
		case SQLITE_FULL:
			return VE_DBQZ_DISK_FULL;
		case SQLITE_READONLY:
			return VE_DBQZ_READ_ONLY;
		case SQLITE_NOMEM:
			return VE_MEMORY_FULL;
		case SQLITE_INTERRUPT:
			return VE_DBQZ_INTERRUPTED;
		case SQLITE_CONSTRAINT:
			return inResult == SQLITE_CONSTRAINT_UNIQUE || inResult == SQLITE_CONSTRAINT_PRIMARYKEY ? VE_DBQZ_DUPLICATE_KEY : VE_DBQZ_SQL_FAILURE;
		default:
			return VE_DBQZ_SQL_FAILURE;
	}
}

void DBQzConnection::SetBusyYield(BusyYield inYield)
{
	std::lock_guard<std::mutex> lock(sBusyYieldMutex);
	sBusyYield = std::move(inYield);
}

int DBQzConnection::BusyHandler(void* inConnection, int inCount)
{
	auto* connection = static_cast<DBQzConnection*>(inConnection);
	if (connection->fRefuseWaits)
		return 0; // the lock is the context's own: waiting would never end
	auto now = std::chrono::steady_clock::now();
	if (inCount == 0)
		connection->fBusyStart = now;
	else if (now - connection->fBusyStart >= connection->fBusyTimeout)
		return 0; // give up: the statement fails with SQLITE_BUSY

	BusyYield yield;
	{
		std::lock_guard<std::mutex> lock(sBusyYieldMutex);
		yield = sBusyYield;
	}
	if (yield && yield())
		return 1;
	// A cooperative task's sleep lets the other fibers run: the main thread never blocks.
	VTask::Sleep(2);
	return 1;
}
