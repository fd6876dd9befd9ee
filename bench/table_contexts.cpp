// Records through a process's table context against SQLite's C API doing the same work:
// - 100k records made, five fields set and saved in one transaction, against prepared
//   INSERTs in one transaction (same pragmas);
// - a selection of 1M records walked read-only, one field read per record, against a
//   SELECT scan of that column (making the selection is timed on its own); a scan of every
//   column of the record is measured beside it, for a walk that reads every field.
// Compare the times of each pair.

#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"

#include "EngineBench.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// Both saving benchmarks write this many records and report it as items, so their rates compare
// directly.
constexpr int kSavedRecords = 100'000;
constexpr int kWalkedRecords = 1'000'000;

// A folder with a database of table 1 "Sales": 1 Number (long), 2 Amount (real), 3 Name
// (alpha), 4 Code (long8), 5 City (alpha). With inRows, rows 0..inRows-1 written by SQLite.
struct Files : bench::EngineFolder {
	// With 0 the table stays empty, which the saving benchmarks start from. Otherwise row i gets
	// rowid i, f1 = i and f2 = i * 0.5, so row 3 holds 3 and 1.5, and f3 to f5 are not given.
	explicit Files(int inRows)
		: EngineFolder("contexts")
	{
		// Closed at once, because the file is opened again next, either directly by SQLite or by a
		// Process.
		CreateDatabase("Sales", { { "Number", DBK_LONG }, { "Amount", DBK_REAL }, { "Name", DBK_STRING }, { "Code", DBK_LONG8 }, { "City", DBK_STRING } })->Close();
		if (inRows > 0) {
			sqlite3* db = OpenRaw(fData);
			sqlite3_stmt* insert = nullptr;
			// One transaction around all the rows; without it each INSERT would commit by itself
			// and filling a million rows would take far longer.
			sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
			sqlite3_prepare_v2(db, "INSERT INTO t1(rowid, f1, f2) VALUES(?1, ?1, ?2)", -1, &insert, nullptr);
			for (int i = 0; i < inRows; ++i) {
				sqlite3_bind_int(insert, 1, i);
				sqlite3_bind_double(insert, 2, i * 0.5);
				if (sqlite3_step(insert) != SQLITE_DONE)
					std::abort();
				// A stepped statement must be reset before it can be bound again.
				sqlite3_reset(insert);
			}
			// Finalized before the close, since sqlite3_close refuses a connection that still has
			// statements.
			sqlite3_finalize(insert);
			sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
			sqlite3_close(db);
		}
	}

	// The pragmas of a base context's connection.
	static sqlite3* OpenRaw(const std::string& inPath)
	{
		sqlite3* db = nullptr;
		// No create flag, so a wrong path fails here instead of giving a new empty database.
		// NOMUTEX leaves out the connection's own lock: one thread at a time may use it.
		if (sqlite3_open_v2(inPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
			std::abort();
		// WAL mode is kept in the file, while the other two settings last only as long as this
		// connection. A negative cache size counts KiB, here 512, not pages.
		sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
		return db;
	}
};

// One process on the database: its database context and the table context of table 1.
struct Process {
	explicit Process(const Files& inFiles)
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		if (manager->OpenDatabase(inFiles.fStructure, inFiles.fData, &raw) != VE_OK)
			std::abort();
		fEngine.Adopt(raw);
		fDatabase = std::make_unique<VQzDatabase>(raw);
		if (!fDatabase->BuildTableProxies())
			std::abort();
		fOwner.Adopt(fEngine->NewContext());
		VRefPtr<CDBQzBaseContext> base(fOwner->OpenBaseContext(), false);
		fBase.Adopt(new VDBBaseContext_dbqz(fDatabase.get(), base.Get()));
		fTable = static_cast<VDBTableContext_dbqz_Table*>(fBase->GetTableContextByNumber(1, true));
	}
	~Process()
	{
		// Released from the innermost outwards: the table's base context, the context it was
		// opened from, then the database object over the engine. Members are destroyed only after
		// this body, so without these lines Close would run while all three still exist.
		fBase = nullptr;
		fOwner = nullptr;
		fDatabase.reset();
		fEngine->Close();
	}

	VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fDatabase;
	VRefPtr<CDBQzContext> fOwner;
	VRefPtr<VDBBaseContext_dbqz> fBase;
	// Not owned: it comes from fBase and is not to be used once fBase is released.
	VDBTableContext_dbqz_Table* fTable = nullptr;
};

// Times the span from StartTransaction to ValidateTransaction. The inner block ends while the
// clock is paused, so tearing down the process is not counted, and files, declared outside it,
// outlives the process that has it open.
void BM_TableContextSaveInOneTransaction(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		Files files(0);
		{
			Process process(files);
			// The texts are made once, as the reference binds constant texts.
			const VString customer("Customer"), city("Lyon");
			state.ResumeTiming();
			if (!process.fBase->StartTransaction())
				std::abort();
			for (int i = 0; i < kSavedRecords; ++i) {
				if (!process.fTable->CreateRecord(0))
					std::abort();
				// Each setter makes its value not null.
				CDBQzRecord* record = process.fTable->GetCurrentEngineRecord();
				record->GetFieldValue(1).GetValue()->FromLong(i);
				record->TouchField(1);
				record->GetFieldValue(2).GetValue()->FromReal(i * 0.5);
				record->TouchField(2);
				record->GetFieldValue(3).GetValue()->FromString(customer);
				record->TouchField(3);
				// Widened before multiplying: from i = 2148 the product passes the 32-bit limit,
				// and the last one is 99,999,299,997.
				record->GetFieldValue(4).GetValue()->FromLong8(sLONG8(i) * 1000003);
				record->TouchField(4);
				record->GetFieldValue(5).GetValue()->FromString(city);
				record->TouchField(5);
				if (!process.fTable->SaveCurrentRecord(0))
					std::abort();
			}
			if (!process.fBase->ValidateTransaction())
				std::abort();
			state.PauseTiming();
		}
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kSavedRecords);
}
BENCHMARK(BM_TableContextSaveInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLiteInsertInOneTransaction(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		Files files(0);
		sqlite3* db = Files::OpenRaw(files.fData);
		state.ResumeTiming();
		sqlite3_stmt* insert = nullptr;
		if (sqlite3_prepare_v2(db, "INSERT INTO t1(f1, f2, f3, f4, f5) VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr) != SQLITE_OK)
			std::abort();
		sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
		for (int i = 0; i < kSavedRecords; ++i) {
			sqlite3_bind_int(insert, 1, i);
			sqlite3_bind_double(insert, 2, i * 0.5);
			// SQLITE_STATIC makes SQLite use the literal without copying it, which is right as
			// literals live as long as the program. The lengths are bytes without the ending zero.
			sqlite3_bind_text(insert, 3, "Customer", 8, SQLITE_STATIC);
			sqlite3_bind_int64(insert, 4, sLONG8(i) * 1000003);
			sqlite3_bind_text(insert, 5, "Lyon", 4, SQLITE_STATIC);
			if (sqlite3_step(insert) != SQLITE_DONE)
				std::abort();
			sqlite3_reset(insert);
		}
		// Inside the timed span, as ValidateTransaction is in the other benchmark: with
		// synchronous=FULL this is where the log is synced to disk.
		sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
		sqlite3_finalize(insert);
		// Closing the last connection can copy the log back into the database file, so it is kept
		// out of the time.
		state.PauseTiming();
		sqlite3_close(db);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kSavedRecords);
}
BENCHMARK(BM_SQLiteInsertInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

// Filled on the first call and shared by the walking and scanning benchmarks. They call it before
// their loops, so the filling is never timed, and they must leave its rows unchanged because the
// walks abort on any other count.
Files& WalkedFiles()
{
	static Files files(kWalkedRecords);
	return files;
}

void BM_TableContextWalkSelection(benchmark::State& state)
{
	Process process(WalkedFiles());
	for (auto _ : state) {
		// The selection is the walk's input (BM_TableContextSelectAllRecords times it).
		state.PauseTiming();
		process.fTable->SelectAllRecords(0x10 | 0x04);
		sLONG count = process.fTable->CountRecordsInSelection();
		if (count != kWalkedRecords)
			std::abort();
		state.ResumeTiming();
		double sum = 0;
		for (sLONG i = 0; i < count; ++i) {
			if (!process.fTable->GoToSelectedRecord(i, 0x04))
				std::abort();
			// Field 2 is Amount, i * 0.5, so a full walk adds up to 249,999,750,000, the same sum
			// BM_SQLiteScanColumn reaches.
			sum += process.fTable->GetCurrentEngineRecord()->GetFieldValue(2).GetValue()->GetReal();
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kWalkedRecords);
}
BENCHMARK(BM_TableContextWalkSelection)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableContextSelectAllRecords(benchmark::State& state)
{
	Process process(WalkedFiles());
	for (auto _ : state) {
		process.fTable->SelectAllRecords(0x10 | 0x04);
		if (process.fTable->CountRecordsInSelection() != kWalkedRecords)
			std::abort();
		state.PauseTiming();
		// Emptied off the clock, so that a further iteration would build the selection again from
		// nothing.
		process.fTable->ReduceSelection(0);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kWalkedRecords);
}
BENCHMARK(BM_TableContextSelectAllRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLiteScanColumn(benchmark::State& state)
{
	sqlite3* db = Files::OpenRaw(WalkedFiles().fData);
	sqlite3_stmt* select = nullptr;
	if (sqlite3_prepare_v2(db, "SELECT f2 FROM t1", -1, &select, nullptr) != SQLITE_OK)
		std::abort();
	for (auto _ : state) {
		double sum = 0;
		while (sqlite3_step(select) == SQLITE_ROW)
			sum += sqlite3_column_double(select, 0);
		// Rewinds the statement so that another iteration scans from the first row again.
		sqlite3_reset(select);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kWalkedRecords);
	sqlite3_finalize(select);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteScanColumn)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLiteScanRecordColumns(benchmark::State& state)
{
	sqlite3* db = Files::OpenRaw(WalkedFiles().fData);
	sqlite3_stmt* select = nullptr;
	// Rowid order is the table's own storage order, so no sort is needed, and the bound 0 takes in
	// every row since rowids start at 0.
	if (sqlite3_prepare_v2(db, "SELECT rowid, f1, f2, f3, f4, f5 FROM t1 WHERE rowid >= ?1 ORDER BY rowid", -1, &select, nullptr) != SQLITE_OK)
		std::abort();
	for (auto _ : state) {
		double sum = 0;
		sLONG8 numbers = 0;
		size_t bytes = 0;
		sqlite3_bind_int64(select, 1, 0);
		while (sqlite3_step(select) == SQLITE_ROW) {
			// Result columns count from 0 with the rowid first, so f4 is column 4. A NULL reads as
			// 0. Rowid and f1 alone add up to 999,999,000,000, hence the 64-bit total.
			numbers += sqlite3_column_int64(select, 0) + sqlite3_column_int64(select, 1) + sqlite3_column_int64(select, 4);
			sum += sqlite3_column_double(select, 2);
			// Asking for the UTF-16 length makes SQLite convert the text first, so that work is
			// part of the measured scan.
			bytes += size_t(sqlite3_column_bytes16(select, 3)) + size_t(sqlite3_column_bytes16(select, 5));
		}
		sqlite3_reset(select);
		benchmark::DoNotOptimize(sum);
		benchmark::DoNotOptimize(numbers);
		benchmark::DoNotOptimize(bytes);
	}
	state.SetItemsProcessed(state.iterations() * kWalkedRecords);
	sqlite3_finalize(select);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteScanRecordColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
