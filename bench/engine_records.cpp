// The engine's records against SQLite's C API doing the same work on the same file:
// - loading 100k records by number read-only and reading five fields of each, against a
//   prepared SELECT by row id reading the same five columns;
// - saving 10k new records, each in its own commit, against a prepared INSERT in autocommit
//   with the engine's pragmas (write-ahead log, full sync, the same page cache);
// - deleting the last 10k records in one transaction, one by one from the end (each the
//   table's last then) and as a selection from the end and in order, against a prepared
//   DELETE by row id (rolled back after each).
// Compare the times of each pair.

#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzFaults.h"

#include "EngineBench.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kLoadedRecords = 100'000;
constexpr int kSavedRecords = 10'000;
constexpr sLONG kDeletedRecords = 10'000;

// Table 1, records 0 to 99999: 1 Number (long), 2 Amount (real), 3 Name (alpha), 4 Code (long8), 5 City (alpha),
// 6 Notes (text, never read here).
class Files : public bench::EngineFolder {
public:
	static Files& Get()
	{
		static Files files;
		return files;
	}

	std::string fRawData; // a copy of the data file for SQLite alone

private:
	Files()
		: EngineFolder("records")
	{
		fRawData = fFolder + "/raw.qzd";
		VRefPtr<CDBQzDatabase> database = CreateDatabase("Sales", { { "Number", DBK_LONG }, { "Amount", DBK_REAL }, { "Name", DBK_STRING }, { "Code", DBK_LONG8 }, { "City", DBK_STRING }, { "Notes", DBK_TEXT } });
		VRefPtr<CDBQzTable> table(database->RetainTable(1), false);
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		VRefPtr<CDBQzBaseContext> base(context->OpenBaseContext(), false);
		DBQzConnection* connection = nullptr;
		if (base->GetConnection(&connection) != VE_OK || connection->BeginWrite() != VE_OK)
			std::abort();
		for (sLONG i = 0; i < kLoadedRecords; ++i) {
			VRefPtr<CDBQzRecord> record = table->NewRecord(base.Get()).ValueOr(nullptr);
			if (!record)
				std::abort();
			Fill(record.Get(), i);
			if (record->Save() != VE_OK)
				std::abort();
		}
		if (connection->Commit() != VE_OK)
			std::abort();
		base = nullptr;
		database->Close();
		std::filesystem::copy_file(fData, fRawData);
	}

public:
	static void Fill(CDBQzRecord* inRecord, sLONG inIndex)
	{
		inRecord->GetFieldValue(1).GetValue()->FromLong(inIndex);
		inRecord->GetFieldValue(2).GetValue()->FromReal(inIndex * 0.5);
		inRecord->GetFieldValue(3).GetValue()->FromString(VString("Customer " + std::to_string(inIndex)));
		inRecord->GetFieldValue(4).GetValue()->FromLong8(sLONG8(inIndex) * 1000003);
		inRecord->GetFieldValue(5).GetValue()->FromString(VString("Lyon"));
		inRecord->GetFieldValue(6).GetValue()->FromString(VString("A note that no benchmark reads, long enough to take some room in the row."));
		// Each setter makes its value not null.
		for (sLONG field = 1; field <= 6; ++field)
			inRecord->TouchField(field);
	}
};

struct EngineSession : bench::EngineSession {
	EngineSession()
		: bench::EngineSession(Files::Get())
	{}
};

// The pragmas of a base context's connection, on the copy of the file.
sqlite3* OpenRaw()
{
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(Files::Get().fRawData.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
		std::abort();
	sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
	return db;
}

void BM_EngineLoadFiveFields(benchmark::State& state)
{
	EngineSession session;
	for (auto _ : state) {
		for (sLONG number = 0; number < kLoadedRecords; ++number) {
			ErrorOr<VRefPtr<CDBQzRecord>> loaded = session.fTable->LoadRecord(session.fBase.Get(), number, false);
			if (!loaded)
				std::abort();
			VRefPtr<CDBQzRecord> record = loaded.ReleaseValue();
			VString name, city;
			benchmark::DoNotOptimize(record->GetFieldValue(1).GetValue()->GetLong());
			benchmark::DoNotOptimize(record->GetFieldValue(2).GetValue()->GetReal());
			record->GetFieldValue(3).GetValue()->GetString(name);
			benchmark::DoNotOptimize(record->GetFieldValue(4).GetValue()->GetLong8());
			record->GetFieldValue(5).GetValue()->GetString(city);
			benchmark::DoNotOptimize(name.GetLength() + city.GetLength());
		}
	}
	state.SetItemsProcessed(state.iterations() * kLoadedRecords);
}
BENCHMARK(BM_EngineLoadFiveFields)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQLiteSelectFiveColumns(benchmark::State& state)
{
	sqlite3* db = OpenRaw();
	sqlite3_stmt* select = nullptr;
	if (sqlite3_prepare_v2(db, "SELECT f1, f2, f3, f4, f5 FROM t1 WHERE rowid = ?1", -1, &select, nullptr) != SQLITE_OK)
		std::abort();
	for (auto _ : state) {
		for (sLONG number = 0; number < kLoadedRecords; ++number) {
			sqlite3_bind_int64(select, 1, number);
			if (sqlite3_step(select) != SQLITE_ROW)
				std::abort();
			// Texts as the engine keeps them: UTF-16 strings.
			VString name(static_cast<const UniChar*>(sqlite3_column_text16(select, 2)), VIndex(sqlite3_column_bytes16(select, 2) / 2));
			VString city(static_cast<const UniChar*>(sqlite3_column_text16(select, 4)), VIndex(sqlite3_column_bytes16(select, 4) / 2));
			benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
			benchmark::DoNotOptimize(sqlite3_column_double(select, 1));
			benchmark::DoNotOptimize(sqlite3_column_int64(select, 3));
			benchmark::DoNotOptimize(name.GetLength() + city.GetLength());
			sqlite3_reset(select);
		}
	}
	state.SetItemsProcessed(state.iterations() * kLoadedRecords);
	sqlite3_finalize(select);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteSelectFiveColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EngineSaveEachInItsCommit(benchmark::State& state)
{
	EngineSession session;
	for (auto _ : state) {
		for (int i = 0; i < kSavedRecords; ++i) {
			VRefPtr<CDBQzRecord> record = session.fTable->NewRecord(session.fBase.Get()).ValueOr(nullptr);
			if (!record)
				std::abort();
			Files::Fill(record.Get(), i);
			if (record->Save() != VE_OK)
				std::abort();
		}
	}
	state.SetItemsProcessed(state.iterations() * kSavedRecords);
}
BENCHMARK(BM_EngineSaveEachInItsCommit)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLiteInsertAutocommit(benchmark::State& state)
{
	sqlite3* db = OpenRaw();
	sqlite3_stmt* insert = nullptr;
	if (sqlite3_prepare_v2(db, "INSERT INTO t1(f1, f2, f3, f4, f5, f6) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &insert, nullptr) != SQLITE_OK)
		std::abort();
	const std::string notes = "A note that no benchmark reads, long enough to take some room in the row.";
	for (auto _ : state) {
		for (int i = 0; i < kSavedRecords; ++i) {
			std::string name = "Customer " + std::to_string(i);
			sqlite3_bind_int(insert, 1, i);
			sqlite3_bind_double(insert, 2, i * 0.5);
			sqlite3_bind_text(insert, 3, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
			sqlite3_bind_int64(insert, 4, sLONG8(i) * 1000003);
			sqlite3_bind_text(insert, 5, "Lyon", 4, SQLITE_STATIC);
			sqlite3_bind_text(insert, 6, notes.c_str(), int(notes.size()), SQLITE_STATIC);
			if (sqlite3_step(insert) != SQLITE_DONE)
				std::abort();
			sqlite3_reset(insert);
		}
	}
	state.SetItemsProcessed(state.iterations() * kSavedRecords);
	sqlite3_finalize(insert);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteInsertAutocommit)->Unit(benchmark::kMillisecond)->Iterations(1);

// The last records deleted in one transaction, undone after: one by one from the last down
// (each is the table's last when deleted), or as a selection from the end or in order.
void EngineDeleteLast(benchmark::State& state, bool inFromTheEnd, bool inSelection)
{
	EngineSession session;
	DBQzConnection* connection = nullptr;
	if (session.fBase->GetConnection(&connection) != VE_OK)
		std::abort();
	std::vector<sLONG> numbers;
	for (sLONG i = 0; i < kDeletedRecords; ++i)
		numbers.push_back(inFromTheEnd ? kLoadedRecords - 1 - i : kLoadedRecords - kDeletedRecords + i);
	auto deleteAll = [&] {
		if (connection->BeginWrite() != VE_OK)
			std::abort();
		if (inSelection) {
			VRefPtr<CDBQzSelection> selection(session.fTable->NewSelection(), false);
			selection->SetRecordNumbers(numbers);
			if (selection->DeleteRecords(session.fBase.Get()) != VE_OK)
				std::abort();
		} else {
			for (sLONG number : numbers)
				if (session.fTable->DeleteRecordByNumber(session.fBase.Get(), number) != VE_OK)
					std::abort();
		}
		connection->Rollback();
	};
	for (auto _ : state)
		deleteAll();
	state.SetItemsProcessed(state.iterations() * kDeletedRecords);
	// The SQLite calls (prepares and steps) a deletion costs, counted by the fault switch
	// armed past reach, in one more run outside the timing.
	DBQzFaults::Arm(DBQzFaults::Kind::kCallFails, std::numeric_limits<sLONG8>::max());
	deleteAll();
	state.counters["sqlite_calls_per_delete"] = double(DBQzFaults::GetCount()) / kDeletedRecords;
	DBQzFaults::Disarm();
}

void BM_EngineDeleteFromTheEnd(benchmark::State& state)
{
	EngineDeleteLast(state, true, false);
}
BENCHMARK(BM_EngineDeleteFromTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EngineDeleteSelectionFromTheEnd(benchmark::State& state)
{
	EngineDeleteLast(state, true, true);
}
BENCHMARK(BM_EngineDeleteSelectionFromTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EngineDeleteSelectionInOrder(benchmark::State& state)
{
	EngineDeleteLast(state, false, true);
}
BENCHMARK(BM_EngineDeleteSelectionInOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SQLiteDeleteFromTheEnd(benchmark::State& state)
{
	sqlite3* db = OpenRaw();
	sqlite3_stmt* remove = nullptr;
	if (sqlite3_prepare_v2(db, "DELETE FROM t1 WHERE rowid = ?1", -1, &remove, nullptr) != SQLITE_OK)
		std::abort();
	for (auto _ : state) {
		sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
		for (sLONG i = 0; i < kDeletedRecords; ++i) {
			sqlite3_bind_int64(remove, 1, kLoadedRecords - 1 - i);
			if (sqlite3_step(remove) != SQLITE_DONE)
				std::abort();
			sqlite3_reset(remove);
		}
		sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
	}
	state.SetItemsProcessed(state.iterations() * kDeletedRecords);
	sqlite3_finalize(remove);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteDeleteFromTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
