// A record list box over the current selection of [People] (five fields, a million records by
// default) in an application opened as the program opens it (bench/record_listbox.sh builds it
// and fills the data file), each against SQLite's C API doing the same work on the same file:
// - one window from the middle: the view scrolled from the top to row 500,001, loading the 22
//   rows around it, against selecting the same 22 rows' five columns (ORDER BY rec LIMIT 22
//   OFFSET 500000). Target: within 3x.
// - paging: the view scrolled one page (11 rows) further each iteration, only the rows that
//   enter the window loaded, against reading those 11 rows.
// - a header sort by Name and the window loaded again, against making the same order into a
//   temporary table (ORDER BY f COLLATE the engine's collation, rec). Target: within 1.5x.
// The application comes from QZ_RECORD_LISTBOX_APP (the structure file), the data file from
// QZ_RECORD_LISTBOX_DATA; without them nothing runs.

#include "ApplicationBench.h"
#include "database/access/VDBTableContext.h"
#include "database/application/FormServices.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr int32_t kRowHeight = 20;
constexpr int32_t kMiddleRow = 500000;

const char* const kForm = R"({"pages": [{"objects": {
	"people": {"type": "listbox", "listboxType": "currentSelection", "table": 1, "left": 0, "top": 0, "width": 500, "height": 200,
		"rowHeight": "20px", "showHeaders": false, "showFooters": false, "scrollbarHorizontal": "hidden",
		"columns": [{"name": "cName", "width": 100, "dataSource": "[People]Name"}, {"name": "cCity", "width": 100, "dataSource": "[People]City"},
			{"name": "cAge", "width": 60, "dataSource": "[People]Age"}, {"name": "cBirth", "width": 80, "dataSource": "[People]Birth"},
			{"name": "cActive", "width": 60, "dataSource": "[People]Active"}]}}}]})";

struct Session {
	std::string fData;
	std::string fCollation;
	VFormGrid_Field* fGrid = nullptr;
	VDBTableContext* fTable = nullptr;
} sSession;

void ScrollToRow(int32_t inTopRow) { sSession.fGrid->ScrollView(-1, (inTopRow - 1) * kRowHeight, false); }

void Refresh()
{
	bool redrawn = false;
	(void)sSession.fGrid->SynchronizeWithData(redrawn, 0);
}

sqlite3* OpenData()
{
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(sSession.fData.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
		std::abort();
	DBQzSQLFunctions::Register(db);
	sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* inDB, int, const char* inName) { DBQzCollation::Install(inDB, inName, &sqlite3_create_collation_v2); });
	return db;
}

sqlite3_stmt* Prepare(sqlite3* inDB, const std::string& inSQL)
{
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(inDB, inSQL.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
		std::fprintf(stderr, "%s: %s\n", inSQL.c_str(), sqlite3_errmsg(inDB));
		std::abort();
	}
	return statement;
}

// Every column of every row the statement gives, read as the list box reads them.
int64_t ReadRows(sqlite3_stmt* inStatement)
{
	int64_t rows = 0;
	while (sqlite3_step(inStatement) == SQLITE_ROW) {
		for (int column = 0; column < 5; ++column)
			benchmark::DoNotOptimize(sqlite3_column_text(inStatement, column));
		++rows;
	}
	sqlite3_reset(inStatement);
	return rows;
}

void BM_ListBoxWindowFromTheMiddle(benchmark::State& ioState)
{
	Refresh();
	int64_t loaded = 0;
	for (auto _ : ioState) {
		ioState.PauseTiming();
		ScrollToRow(1);
		const int64_t before = sSession.fGrid->GetLoadedRowCount();
		ioState.ResumeTiming();
		ScrollToRow(kMiddleRow + 1);
		loaded += sSession.fGrid->GetLoadedRowCount() - before;
	}
	ioState.counters["rows_loaded"] = benchmark::Counter(double(loaded), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListBoxWindowFromTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_SQLiteWindowFromTheMiddle(benchmark::State& ioState)
{
	sqlite3* db = OpenData();
	sqlite3_stmt* rows = Prepare(db, "SELECT f1, f2, f3, f4, f5 FROM t1 ORDER BY rec LIMIT 22 OFFSET " + std::to_string(kMiddleRow - 11));
	for (auto _ : ioState)
		benchmark::DoNotOptimize(ReadRows(rows));
	sqlite3_finalize(rows);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteWindowFromTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_ListBoxPageByPage(benchmark::State& ioState)
{
	Refresh();
	int32_t top = kMiddleRow;
	ScrollToRow(top);
	const int64_t before = sSession.fGrid->GetLoadedRowCount();
	for (auto _ : ioState) {
		top += 11;
		ScrollToRow(top);
	}
	ioState.counters["rows_loaded"] = benchmark::Counter(double(sSession.fGrid->GetLoadedRowCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListBoxPageByPage)->Unit(benchmark::kMicrosecond);

void BM_SQLitePageByPage(benchmark::State& ioState)
{
	sqlite3* db = OpenData();
	sqlite3_stmt* rows = Prepare(db, "SELECT f1, f2, f3, f4, f5 FROM t1 ORDER BY rec LIMIT 11 OFFSET ?1");
	int32_t offset = kMiddleRow;
	for (auto _ : ioState) {
		offset += 11;
		sqlite3_bind_int(rows, 1, offset);
		benchmark::DoNotOptimize(ReadRows(rows));
	}
	sqlite3_finalize(rows);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLitePageByPage)->Unit(benchmark::kMicrosecond);

void BM_ListBoxHeaderSort(benchmark::State& ioState)
{
	int32_t direction = 1;
	for (auto _ : ioState) {
		if (!sSession.fGrid->SortByColumns({ { 1, direction } }))
			ioState.SkipWithError("the sort was refused");
		Refresh();
		direction = 3 - direction;
	}
}
BENCHMARK(BM_ListBoxHeaderSort)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SQLiteSortIntoTemporaryTable(benchmark::State& ioState)
{
	sqlite3* db = OpenData();
	const char* directions[] = { "", " DESC" };
	int turn = 0;
	for (auto _ : ioState) {
		const std::string sql = "DROP TABLE IF EXISTS temp.s; CREATE TEMP TABLE s AS SELECT rec FROM t1 ORDER BY f1 COLLATE " + sSession.fCollation + directions[turn] + ", rec;";
		if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
			ioState.SkipWithError(sqlite3_errmsg(db));
		turn = 1 - turn;
	}
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteSortIntoTemporaryTable)->Unit(benchmark::kMillisecond)->Iterations(4);

// The collation the structure declares, as the engine registers it.
std::string StructureCollation(const char* inStructure)
{
	sqlite3* db = nullptr;
	std::string collation;
	if (sqlite3_open_v2(inStructure, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
		sqlite3_stmt* statement = nullptr;
		if (sqlite3_prepare_v2(db, "SELECT value FROM qz_info WHERE key = 'collation'", -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
			collation = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
		sqlite3_finalize(statement);
	}
	sqlite3_close(db);
	return collation;
}

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	const char* application = std::getenv("QZ_RECORD_LISTBOX_APP");
	const char* data = std::getenv("QZ_RECORD_LISTBOX_DATA");
	if (!application || !data) {
		std::fprintf(stderr, "bench_record_listbox: run by bench/record_listbox.sh (QZ_RECORD_LISTBOX_APP and QZ_RECORD_LISTBOX_DATA)\n");
		return 0;
	}
	sSession.fData = data;
	sSession.fCollation = StructureCollation(application);
	const int status = RunOverApplication("bench_record_listbox", application, "People", true, [](const OpenedApplication& inOpened) {
		RegisterJSONFormObjectReaders();
		VJSONValue description;
		if (VJSONImporter::ParseUTF8(kForm, description) != VE_OK || !description.GetObject())
			return;
		VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Form", nullptr, description.GetObject()), false);
		VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
		VFormContext context(inOpened.fDatabase, inOpened.fLanguage, inOpened.fTable, false);
		if (!info || !context.LoadForm(*info, VString(), true, false, 0)) {
			std::fprintf(stderr, "bench_record_listbox: the form does not load\n");
			return;
		}
		sSession.fGrid = dynamic_cast<VFormGrid_Field*>(context.FindReferencedFormObject("people"));
		sSession.fTable = inOpened.fLanguage->GetBaseContext()->GetTableContext(inOpened.fTable, true);
		if (!sSession.fGrid || !sSession.fTable || sSession.fGrid->GetGridView()->GetVisibleRowCapacity() != 11) {
			std::fprintf(stderr, "bench_record_listbox: no list box of 11 rows\n");
			return;
		}
		sSession.fTable->SelectAllRecords(0);
		benchmark::RunSpecifiedBenchmarks();
	});
	benchmark::Shutdown();
	return status;
}
