// Statistics and column reads over a 1M-record selection against the same SQL through SQLite's
// C API on the same file:
// - the sum of a real field (the engine's aggregate over the selection's members) against
//   SUM over the table;
// - a long field read in selection order (what a selection-to-array transfer reads) against
//   the plain column scan: over every record (a run of consecutive numbers, read by one scan)
//   and over every other record (members rising and dense, read by a scan of their range
//   that keeps them) against the scan of the same rows.
// Compare the times of each pair.

#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzStatistics.h"
#include "platform/engine/DBQzConnection.h"

#include "EngineBench.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

using namespace ulmo;

namespace {

// Table 1, records 0 to 999999: 1 Number (long), 2 Amount (real).
class Files : public bench::EngineFolder {
public:
	static Files& Get()
	{
		static Files files;
		return files;
	}

private:
	Files()
		: EngineFolder("statistics")
	{
		VRefPtr<CDBQzDatabase> database = CreateDatabase("Sales", { { "Number", DBK_LONG }, { "Amount", DBK_REAL } });
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		VRefPtr<CDBQzBaseContext> base(context->OpenBaseContext(), false);
		DBQzConnection* connection = nullptr;
		if (base->GetConnection(&connection) != VE_OK)
			std::abort();
		if (connection->Execute("WITH RECURSIVE n(value) AS (SELECT 0 UNION ALL SELECT value + 1 FROM n WHERE value < 999999) "
								"INSERT INTO main.t1(rowid, f1, f2) SELECT value, value % 50000, value * 0.5 FROM n")
			!= VE_OK)
			std::abort();
		base = nullptr;
		database->Close();
	}
};

struct EngineSession : bench::EngineSession {
	EngineSession()
		: bench::EngineSession(Files::Get())
	{
		ErrorOr<VRefPtr<CDBQzSelection>> all = fTable->SelectAllRecords(fBase.Get());
		if (all.IsError())
			std::abort();
		fAll = all.ReleaseValue();
	}
	VRefPtr<CDBQzSelection> fAll;
};

sqlite3* OpenRaw()
{
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(Files::Get().fData.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
		std::abort();
	return db;
}

void BM_EngineSum(benchmark::State& ioState)
{
	EngineSession session;
	VRefPtr<CDBQzStatistics> statistics(new CDBQzStatistics(session.fTable), false);
	if (statistics->Configure(session.Field(2).Get(), DBS_SUM) != VE_OK)
		std::abort();
	double sum = 0;
	for (auto _ : ioState) {
		if (statistics->Compute(session.fBase.Get(), session.fAll.Get()) != VE_OK || !statistics->GetValue())
			std::abort();
		sum = statistics->GetValue()->GetReal();
	}
	ioState.counters["sum"] = sum;
}

void BM_SQLiteSum(benchmark::State& ioState)
{
	Files::Get();
	sqlite3* db = OpenRaw();
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(db, "SELECT SUM(f2) FROM t1", -1, &statement, nullptr) != SQLITE_OK)
		std::abort();
	double sum = 0;
	for (auto _ : ioState) {
		if (sqlite3_step(statement) == SQLITE_ROW)
			sum = sqlite3_column_double(statement, 0);
		sqlite3_reset(statement);
	}
	ioState.counters["sum"] = sum;
	sqlite3_finalize(statement);
	sqlite3_close(db);
}

void BM_EngineColumnInSelectionOrder(benchmark::State& ioState)
{
	EngineSession session;
	for (auto _ : ioState) {
		std::vector<sLONG> values;
		values.reserve(size_t(session.fAll->GetCount()));
		VError err = session.fAll->ReadColumns(session.fBase.Get(), { 1 }, 0, -1 + session.fAll->GetCount(), [&](const std::vector<VValueSingle*>& inRow) {
			values.push_back(inRow[0]->GetLong());
			return VE_OK;
		});
		if (err != VE_OK)
			std::abort();
		benchmark::DoNotOptimize(values.data());
	}
}

void BM_EngineColumnEveryOtherRecord(benchmark::State& ioState)
{
	EngineSession session;
	std::vector<sLONG> numbers;
	for (sLONG n = 0; n < session.fAll->GetCount(); n += 2)
		numbers.push_back(n);
	VRefPtr<CDBQzSelection> half(new CDBQzSelection(session.fTable), false);
	half->SetRecordNumbers(numbers);
	for (auto _ : ioState) {
		std::vector<sLONG> values;
		values.reserve(size_t(half->GetCount()));
		VError err = half->ReadColumns(session.fBase.Get(), { 1 }, 0, half->GetCount() - 1, [&](const std::vector<VValueSingle*>& inRow) {
			values.push_back(inRow[0]->GetLong());
			return VE_OK;
		});
		if (err != VE_OK)
			std::abort();
		benchmark::DoNotOptimize(values.data());
	}
}

void ScanColumn(benchmark::State& ioState, const char* inSQL, size_t inRows)
{
	Files::Get();
	sqlite3* db = OpenRaw();
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(db, inSQL, -1, &statement, nullptr) != SQLITE_OK)
		std::abort();
	for (auto _ : ioState) {
		std::vector<sLONG> values;
		values.reserve(inRows);
		while (sqlite3_step(statement) == SQLITE_ROW)
			values.push_back(sLONG(sqlite3_column_int64(statement, 0)));
		sqlite3_reset(statement);
		benchmark::DoNotOptimize(values.data());
	}
	sqlite3_finalize(statement);
	sqlite3_close(db);
}

void BM_SQLiteColumnScan(benchmark::State& ioState) { ScanColumn(ioState, "SELECT f1 FROM t1", 1000000); }
void BM_SQLiteColumnScanEveryOtherRow(benchmark::State& ioState) { ScanColumn(ioState, "SELECT f1 FROM t1 WHERE rowid % 2 = 0", 500000); }

} // namespace

BENCHMARK(BM_EngineSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineColumnInSelectionOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteColumnScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineColumnEveryOtherRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteColumnScanEveryOtherRow)->Unit(benchmark::kMillisecond);
