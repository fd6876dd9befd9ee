/*
 * Copies the SQLite files through the backup API, moves the journal aside and puts it back, and
 * replays journal operations into the data file. SwitchJournal and PutJournalBack are a pair: the
 * second takes the file the first set aside and adds to it what the newer journal has gathered.
 * Both hold fJournalMutex and finish with fJournalPath and fJournalLength describing the journal
 * then in use. IntegrateJournal first sorts a journal into settled operations, then writes them in
 * one step together with the number of the last one settled, from which a later run goes on.
 */
#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"
#include "platform/engine/DBQzSQL.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

struct SQLiteHandle {
	sqlite3* fDB = nullptr;
	// sqlite3_open_v2 can hand back a handle even when it fails, and closing null does nothing, so
	// this one call covers every way out of SnapshotOf.
	~SQLiteHandle() { sqlite3_close_v2(fDB); }
};

// A data table's record number column.
constexpr const char* kRecordColumn = "rec";

// The column number of a journal image's column name ("f12"), 0 for any other name.
sLONG ColumnNumberOf(const std::string& inName)
{
	sLONG number = 0;
	if (inName.size() < 2 || inName[0] != 'f')
		return 0;
	// The whole rest of the name must be a number above zero: "f12" gives 12, while "f", "f12x",
	// "f-3" and a number too large for sLONG give 0.
	auto [end, ec] = std::from_chars(inName.data() + 1, inName.data() + inName.size(), number);
	return ec == std::errc() && end == inName.data() + inName.size() && number > 0 ? number : 0;
}

// Replaying twice leaves the same row: a delete goes by rowid, and a save replaces the whole row.
// The SQL is built in a first pass and the values bound in a second, so both must skip the same
// columns. An image of rec, f3 and f12 binds the record to ?1, f3 to ?2 and f12 to ?3.
VError ReplayOperation(DBQzConnection& ioConnection, const DBQzJournal::Operation& inOperation, sLONG inTable)
{
	DBQzStatement statement;
	std::string table = "data." + DBQzSQL::TableName(inTable);
	VError err = VE_OK;
	if (inOperation.fKind == DBQzJournal::kDeleteRecord) {
		err = ioConnection.Prepare("DELETE FROM " + table + " WHERE rowid = ?1", statement);
		if (err == VE_OK) {
			statement.BindLong8(1, inOperation.fRecord);
			err = statement.Run();
		}
		return err;
	}
	// Names of the SQL text are formatted again from their numbers: never the journal's text.
	std::string sql = "INSERT OR REPLACE INTO " + table + "(rowid";
	std::string values = "?1";
	int index = 1;
	for (const DBQzJournal::ImageColumn& column : inOperation.fImage) {
		if (column.fName == kRecordColumn)
			continue; // the record number, bound as the rowid
		sLONG number = ColumnNumberOf(column.fName);
		if (number == 0)
			return VE_DBQZ_JOURNAL_DAMAGED;
		sql += ", " + DBQzSQL::ColumnName(number);
		values += ", ?" + std::to_string(++index);
	}
	if (ioConnection.Prepare(sql + ") VALUES(" + values + ")", statement) != VE_OK)
		return VE_DBQZ_JOURNAL_DAMAGED; // a column the data file lacks
	statement.BindLong8(1, inOperation.fRecord);
	index = 1;
	for (const DBQzJournal::ImageColumn& column : inOperation.fImage) {
		if (column.fName == kRecordColumn)
			continue;
		++index;
		switch (column.fType) {
			case SQLITE_INTEGER:
				statement.BindLong8(index, column.fInteger);
				break;
			case SQLITE_FLOAT:
				statement.BindReal(index, column.fReal);
				break;
			case SQLITE_TEXT:
				statement.BindUTF8(index, reinterpret_cast<const char*>(column.fBytes.data()), int(column.fBytes.size()));
				break;
			case SQLITE_BLOB:
				statement.BindBlob(index, column.fBytes.data(), column.fBytes.size());
				break;
			default:
				statement.BindNull(index);
				break;
		}
	}
	return statement.Run();
}

VError SnapshotOf(const std::string& inSource, const std::string& inDestination);

// The bytes of a journal past its two header lines.
bool ReadOperationBytes(const std::string& inPath, uLONG8 inLength, std::string& outBytes)
{
	std::ifstream in(inPath, std::ios::binary);
	std::string line;
	if (!std::getline(in, line) || !std::getline(in, line))
		return false;
	// inLength counts the header lines too. With a header of 60 bytes and a length of 200, 140
	// bytes are read; a length of 60 gives an empty text and success.
	uLONG8 start = uLONG8(in.tellg());
	if (inLength < start)
		return false;
	outBytes.resize(inLength - start);
	in.read(outBytes.data(), std::streamsize(outBytes.size()));
	return bool(in) || outBytes.empty();
}

} // namespace

VError CDBQzDatabase::SnapshotDataFile(const std::string& inDestination)
{
	if (!fHasData)
		return VE_DBQZ_NO_DATA_FILE;
	return SnapshotOf(fDataPath, inDestination);
}

VError CDBQzDatabase::SnapshotStructureFile(const std::string& inDestination) const
{
	return SnapshotOf(fStructurePath, inDestination);
}

namespace {

VError SnapshotOf(const std::string& inSource, const std::string& inDestination)
{
	SQLiteHandle source;
	SQLiteHandle destination;
	std::error_code ec;
	fs::remove(inDestination, ec);
	if (sqlite3_open_v2(inSource.c_str(), &source.fDB, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || sqlite3_open_v2(inDestination.c_str(), &destination.fDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	sqlite3_backup* backup = sqlite3_backup_init(destination.fDB, "main", source.fDB, "main");
	if (!backup)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	// All pages in one step: one read transaction, so one consistent state of the file.
	int rc = SQLITE_OK;
	// Another connection's lock is waited out for about five seconds, 1000 tries of 5 ms. Any
	// other result ends the loop, SQLITE_DONE being the one that means success.
	for (int tries = 0; tries < 1000; ++tries) {
		rc = sqlite3_backup_step(backup, -1);
		if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	// The backup is finished before its result is judged, as it has to be released ahead of the
	// two connections it uses.
	int finished = sqlite3_backup_finish(backup);
	if (rc != SQLITE_DONE || finished != SQLITE_OK)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	// The copy stands alone: its log folded into it.
	sqlite3_exec(destination.fDB, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
	return VE_OK;
}

} // namespace

VError CDBQzDatabase::SwitchJournal(const std::string& inNewPath, const std::string& inAsidePath)
{
	std::lock_guard<std::mutex> guard(fJournalMutex);
	if (!fJournalOn.load(std::memory_order_relaxed) || fJournalPath.empty())
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	std::error_code ec;
	fs::remove(inAsidePath, ec);
	// A hard link gives the old journal a second name without copying it; the copy serves where
	// linking fails, as across file systems. Renaming the fresh journal over the old name later
	// leaves the content under inAsidePath untouched.
	if (link(fJournalPath.c_str(), inAsidePath.c_str()) != 0 && !fs::copy_file(fJournalPath, inAsidePath, ec))
		return VE_DBQZ_CANNOT_OPEN_FILE;
	std::string fresh = inNewPath + ".new";
	VError err = DBQzJournal::Create(fresh, fDataUUID);
	if (err == VE_OK) {
		fs::rename(fresh, inNewPath, ec);
		if (ec)
			err = VE_DBQZ_CANNOT_OPEN_FILE;
	}
	DBQzJournal::State state;
	if (err == VE_OK)
		err = DBQzJournal::ReadState(inNewPath, state);
	if (err != VE_OK) {
		fs::remove(fresh, ec);
		fs::remove(inAsidePath, ec);
		return err;
	}
	// With an unchanged path the rename has already replaced the old journal, and removing the
	// name here would delete the new one.
	if (inNewPath != fJournalPath)
		fs::remove(fJournalPath, ec); // kept aside
	fJournalPath = inNewPath;
	fJournalLength = state.fLength;
	return VE_OK;
}

VError CDBQzDatabase::PutJournalBack(const std::string& inAsidePath, const std::string& inFormerPath)
{
	std::lock_guard<std::mutex> guard(fJournalMutex);
	if (!fJournalOn.load(std::memory_order_relaxed) || fJournalPath.empty())
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	DBQzJournal::State aside;
	VError err = DBQzJournal::ReadState(inAsidePath, aside);
	std::string later;
	if (err == VE_OK && !ReadOperationBytes(fJournalPath, fJournalLength, later))
		err = VE_DBQZ_JOURNAL_NOT_FOUND;
	if (err != VE_OK)
		return err;
	std::error_code ec;
	// Bytes past the last whole operation are cut off, so that the later operations follow
	// directly. An aside length of 5000 and 840 later bytes make a journal of 5840, the length
	// stored at the end.
	fs::resize_file(inAsidePath, aside.fLength, ec);
	{
		std::ofstream out(inAsidePath, std::ios::binary | std::ios::app);
		out.write(later.data(), std::streamsize(later.size()));
		out.flush();
		if (ec || !out)
			return VE_DBQZ_CANNOT_OPEN_FILE;
	}
	fs::rename(inAsidePath, inFormerPath, ec);
	if (ec)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	if (fJournalPath != inFormerPath)
		fs::remove(fJournalPath, ec);
	fJournalPath = inFormerPath;
	fJournalLength = aside.fLength + later.size();
	return VE_OK;
}

VError CDBQzDatabase::IntegrateJournal(const std::string& inPath, uLONG8 inUpTo, uLONG8* outCount)
{
	*outCount = 0;
	if (!fHasData)
		return VE_DBQZ_NO_DATA_FILE;
	VError err = CheckWritable();
	DBQzJournal::Reader reader;
	if (err == VE_OK)
		err = reader.Open(inPath);
	if (err != VE_OK)
		return err;
	if (reader.GetDataUUID() != fDataUUID)
		return VE_DBQZ_JOURNAL_OF_ANOTHER_DATA;
	// The highest operation number the data file holds already; operations up to it are read but
	// not replayed.
	uLONG8 held = 0;
	if ((err = ReadHeldJournalOperation(&held)) != VE_OK)
		return err;
	// Whole transactions only: the operations of one wait for its validation. The data file
	// holds the journal through the last operation settled, a validation or cancel included, so
	// that the journal attaches once its operations are in.
	std::vector<DBQzJournal::Operation> ready;
	// Say held is 10 and the journal has 11 alone, 12 start, 13 a record, 14 validate, 15 start,
	// 16 a record. Then 11 and 13 are ready, settled is 14, and 16 stays in pending and is
	// dropped. With inUpTo at 13, only 11 is ready and settled is 11.
	std::vector<DBQzJournal::Operation> pending;
	bool inTransaction = false;
	uLONG8 settled = held;
	DBQzJournal::Operation operation;
	while (reader.Next(operation, &err)) {
		if (inUpTo > 0 && operation.fNumber > inUpTo)
			break;
		if (operation.fOlderForm)
			return VE_DBQZ_JOURNAL_OLDER_FORM;
		switch (operation.fKind) {
			case DBQzJournal::kStartTransaction:
				pending.clear();
				inTransaction = true;
				break;
			case DBQzJournal::kValidateTransaction:
				for (DBQzJournal::Operation& inner : pending)
					ready.push_back(std::move(inner));
				pending.clear();
				inTransaction = false;
				settled = std::max(settled, operation.fNumber);
				break;
			case DBQzJournal::kCancelTransaction:
				pending.clear();
				inTransaction = false;
				settled = std::max(settled, operation.fNumber);
				break;
			default:
				if (!inTransaction)
					settled = std::max(settled, operation.fNumber);
				// The operation is moved from here, so its number has to be read before this
				// point.
				if (operation.fNumber > held)
					(inTransaction ? pending : ready).push_back(std::move(operation));
				break;
		}
	}
	if (err != VE_OK)
		return err;
	// Compares settled and not ready: a cancelled transaction leaves nothing to replay but still
	// moves the number on.
	if (settled == held)
		return VE_OK;
	DBQzCatalogLock lock;
	bool nested = false;
	if ((err = fConnection->BeginWriteStep("qz_integrate", nested)) != VE_OK)
		return err;
	for (const DBQzJournal::Operation& replayed : ready) {
		sLONG table = 0;
		for (const auto& candidate : fTables)
			if (candidate && candidate->GetUUID() == replayed.fTable)
				table = candidate->GetNumber();
		err = table > 0 ? ReplayOperation(*fConnection, replayed, table) : VE_DBQZ_JOURNAL_DAMAGED;
		if (err != VE_OK)
			break;
	}
	// The number goes in within the same write step as the records, so the two cannot disagree.
	if (err == VE_OK) {
		DBQzStatement last;
		err = fConnection->Prepare("INSERT OR REPLACE INTO data.qz_info(key, value) VALUES(?1, ?2)", last);
		if (err == VE_OK) {
			last.BindUTF8(1, GetJournalOperationKey());
			last.BindLong8(2, sLONG8(settled));
			err = last.Run();
		}
	}
	err = fConnection->EndWriteStep("qz_integrate", nested, err);
	if (err == VE_OK)
		*outCount = ready.size();
	return err;
}
