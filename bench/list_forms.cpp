// A list form over 100,000 customers in process 1 of an application opened as the program opens
// it (bench/list_forms.sh builds it and fills the data file), each against SQLite's C API
// doing the same work on the same file:
// - scrolling: the rows' walk of 30-row screens at 20 places of the selection (each row's
//   record loaded, the detail objects reloaded, onDisplayDetail run; painting is form_draw's),
//   against reading the same rows' shown fields by row id. Target: within 5x.
// - type-ahead "Smi" (three characters: two search without the wildcard; the list searches
//   "Smi@" on the indexed Name in its selection, scrolls to the row and highlights it), against finding the first match of "Smi@" through the index with the
//   collation of libqzcollation's functions. Target: within 2x. Once over the selection of all
//   records, once over the selection sorted by Name.
// - deleting 1,000 highlighted records (mode 2), against deleting them by row id in one
//   transaction on a copy of the data file. Target: within 3x.
// The application comes from QZ_LIST_BENCH_APP (the structure file), the data file from
// QZ_LIST_BENCH_DATA (QZ_LIST_BENCH_DATA.orig its copy before any run); without them nothing runs.

#include "ApplicationBench.h"
#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "database/access/StructureAccess.h"
#include "language/parser/StructureCodeNames.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "language/datasources/VDataSource_variable.h"
#include "forms/entry/saisierec_list.h"
#include "values/LanguageConversions.h"
#include "language/context/VDBLanguageContext.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "platform/base/VFile.h"
#include "platform/base/VProcess.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSortingCriteria.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/paint/VRegion.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kPlaces = 20;
constexpr int kScreenRows = 30;
constexpr int kDeleted = 1000;
constexpr int kDeleteRounds = 5;

// What process 1 opened.
struct ListSession {
	VQzDatabase_application_impl* fDatabase = nullptr;
	VDBLanguageContext* fLanguage = nullptr;
	VDBQzTableProxy* fTable = nullptr;
	std::string fData;
	std::string fCollation;
};

ListSession sSession;

// The output form in list mode over the table's whole selection, sized for 30 rows.
struct BenchList {
	saisierec_list fList{ sSession.fDatabase, sSession.fLanguage, sSession.fTable };
	VDBTableContext* fTable = nullptr;

	explicit BenchList(int32_t inMode)
	{
		VDBBaseContext* base = sSession.fLanguage->GetBaseContext();
		fTable = base ? base->RetainTableContext(sSession.fTable) : nullptr;
		VFormInfo form;
		if (!fTable || !sSession.fDatabase->FindFormInfo(sSession.fTable, VString("Forms/Customers.json"), form) || !fList.LoadForm(form, VString(), true, true, 0))
			std::abort();
		fTable->SelectAllRecords(0);
		fList.SetHighlightMode(inMode);
		fList.SetModify(true);
		const int32_t height = fList.GetRowHeight(true);
		fList.SetWindowSize(420, int16_t(fList.GetHeaderMarker() + kScreenRows * height + (fList.GetFooterMarker() - fList.GetDetailMarker())));
		(void)fList.Synchronize();
	}
	~BenchList() { ReleaseRefCountable(&fTable); }

	// The first row of place inPlace.
	int32_t PlaceRow(int inPlace) const { return int32_t(int64_t(fTable->CountRecordsInSelection() - kScreenRows) * inPlace / (kPlaces - 1)); }

	void WalkScreen(int32_t inFirstRow)
	{
		(void)fList.ScrollVerticallyTo(inFirstRow * fList.GetRowHeight(true));
		if (fList.GetScrollY() != inFirstRow * fList.GetRowHeight(true))
			std::abort();
		const MacRect detail = fList.GetDetailRect();
		const VRegion region(VRect{ double(detail.fLeft), double(detail.fTop), double(detail.fRight), double(detail.fBottom) });
		fList.DrawRows(nullptr, detail, region, false);
	}
};

sqlite3* OpenData(const std::string& inPath)
{
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(inPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
		std::abort();
	// The engine's functions, and its collation made when a statement first needs it.
	DBQzSQLFunctions::Register(db);
	sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* inDB, int, const char* inName) { DBQzCollation::Install(inDB, inName, &sqlite3_create_collation_v2); });
	sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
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

void BM_ListScrollRows(benchmark::State& ioState)
{
	BenchList list(2);
	int64_t rows = 0;
	for (auto _ : ioState)
		for (int place = 0; place < kPlaces; ++place) {
			list.WalkScreen(list.PlaceRow(place));
			rows += kScreenRows;
		}
	// The last row's onDisplayDetail ran with its record loaded: vShown holds its name.
	const uBYTE name[] = "\6vShown";
	VRefPtr<VDataSource_variable> shown(new VDataSource_variable(sSession.fLanguage, 1, name, VDataSource::kConvert), false);
	StLanguageValue value;
	VString text;
	VString expected;
	auto* table = dynamic_cast<VDBTableContext_dbqz_Table*>(list.fTable);
	if (table && table->GoToSelectedRecord(list.PlaceRow(kPlaces - 1) + kScreenRows - 1, 4))
		table->GetCurrentEngineRecord()->GetFieldValue(2).GetValue()->GetString(expected);
	if (shown->GetValue(value.Get()) != 0 || !LanguageValueToString(value.Get(), text) || text.IsEmpty() || text != expected || !list.fList.GetFailedRows().empty())
		ioState.SkipWithError("the rows' display events did not run");
	ioState.SetLabel(text.ToUTF8());
	ioState.SetItemsProcessed(rows);
}
BENCHMARK(BM_ListScrollRows)->Unit(benchmark::kMillisecond);

void BM_SQLiteReadShownFields(benchmark::State& ioState)
{
	std::vector<sLONG> numbers;
	{
		BenchList list(2);
		for (int place = 0; place < kPlaces; ++place)
			for (int32_t row = list.PlaceRow(place); row < list.PlaceRow(place) + kScreenRows; ++row)
				numbers.push_back(list.fTable->GetRecordNumberAt(row));
	}
	sqlite3* db = OpenData(sSession.fData);
	sqlite3_stmt* read = Prepare(db, "SELECT f2, f3, f4 FROM t1 WHERE rec = ?1");
	size_t bytes = 0;
	for (auto _ : ioState)
		for (sLONG number : numbers) {
			sqlite3_bind_int64(read, 1, number);
			if (sqlite3_step(read) != SQLITE_ROW)
				std::abort();
			bytes += size_t(sqlite3_column_bytes(read, 0)) + size_t(sqlite3_column_bytes(read, 1)) + size_t(sqlite3_column_int(read, 2));
			sqlite3_reset(read);
		}
	benchmark::DoNotOptimize(bytes);
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * int64_t(numbers.size()));
	sqlite3_finalize(read);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteReadShownFields)->Unit(benchmark::kMillisecond);

void BM_ListTypeAhead(benchmark::State& ioState)
{
	BenchList list(2);
	for (auto _ : ioState) {
		if (!list.fList.FindRowByTypedText(VString("Smi")))
			std::abort();
		ioState.PauseTiming();
		list.fList.ClearHighlight(false);
		(void)list.fList.ScrollVerticallyTo(0);
		ioState.ResumeTiming();
	}
}
BENCHMARK(BM_ListTypeAhead)->Unit(benchmark::kMicrosecond);

// The same in the list sorted by Name: the first match is SQLite's, 1 in 20 rows down.
void BM_ListTypeAheadSorted(benchmark::State& ioState)
{
	BenchList list(2);
	auto* table = dynamic_cast<VDBTableContext_dbqz_Table*>(list.fTable);
	VRefPtr<CDBQzSortingCriteria> byName(new CDBQzSortingCriteria(table->GetEngineTable()), false);
	VRefPtr<CDBQzField> name(table->GetEngineTable()->RetainField(2), false);
	if (byName->AddField(name.Get(), nullptr, true) != VE_OK || byName->Sort(table->GetEngineContext(), table->GetCurrentSelection()) != VE_OK)
		std::abort();
	(void)list.fList.Synchronize();
	for (auto _ : ioState) {
		if (!list.fList.FindRowByTypedText(VString("Smi")))
			std::abort();
		ioState.PauseTiming();
		list.fList.ClearHighlight(false);
		(void)list.fList.ScrollVerticallyTo(0);
		ioState.ResumeTiming();
	}
}
BENCHMARK(BM_ListTypeAheadSorted)->Unit(benchmark::kMicrosecond);

void BM_SQLiteFirstPrefixMatch(benchmark::State& ioState)
{
	sqlite3* db = OpenData(sSession.fData);
	const std::string collation = sSession.fCollation;
	sqlite3_stmt* find = Prepare(db, "SELECT rec FROM t1 WHERE f2 COLLATE " + collation + " >= ?1 AND f2 COLLATE " + collation + " < ?2 AND qz_like(f2, ?3, '" + collation + "') ORDER BY f2 COLLATE " + collation + " LIMIT 1");
	const std::u16string upper = u"Smi\uFFFF";
	for (auto _ : ioState) {
		sqlite3_bind_text(find, 1, "Smi", 3, SQLITE_STATIC);
		sqlite3_bind_text16(find, 2, upper.data(), int(upper.size() * 2), SQLITE_STATIC);
		sqlite3_bind_text(find, 3, "Smi@", 4, SQLITE_STATIC);
		if (sqlite3_step(find) != SQLITE_ROW)
			std::abort();
		benchmark::DoNotOptimize(sqlite3_column_int64(find, 0));
		sqlite3_reset(find);
	}
	sqlite3_finalize(find);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteFirstPrefixMatch)->Unit(benchmark::kMicrosecond);

// Round r deletes every 7th of rows [r * 7000, (r + 1) * 7000) of the remaining selection.
void BM_ListDeleteHighlighted(benchmark::State& ioState)
{
	BenchList list(2);
	int round = 0;
	for (auto _ : ioState) {
		ioState.PauseTiming();
		const int32_t first = 7 * kDeleted * round++;
		for (int i = 0; i < kDeleted; ++i)
			list.fList.SetHighlight(first + 7 * i, kHighlightToggle, false);
		if (list.fList.GetHighlightCount() != kDeleted)
			std::abort();
		const sLONG before = list.fTable->CountRecordsInSelection();
		ioState.ResumeTiming();
		if (!list.fList.DeleteHighlighted(false))
			std::abort();
		ioState.PauseTiming();
		if (list.fTable->CountRecordsInSelection() != before - kDeleted)
			std::abort();
		ioState.ResumeTiming();
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kDeleted);
}
BENCHMARK(BM_ListDeleteHighlighted)->Unit(benchmark::kMillisecond)->Iterations(kDeleteRounds);

void BM_SQLiteDeleteInOneTransaction(benchmark::State& ioState)
{
	// A copy of the data file as the list found it: rows are record numbers from 0.
	const std::string copy = sSession.fData + ".copy";
	std::filesystem::copy_file(sSession.fData + ".orig", copy, std::filesystem::copy_options::overwrite_existing);
	sqlite3* db = OpenData(copy);
	sqlite3_stmt* remove = Prepare(db, "DELETE FROM t1 WHERE rec = ?1");
	int round = 0;
	for (auto _ : ioState) {
		const int first = 7 * kDeleted * round++;
		sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
		for (int i = 0; i < kDeleted; ++i) {
			sqlite3_bind_int64(remove, 1, first + 7 * i);
			if (sqlite3_step(remove) != SQLITE_DONE || sqlite3_changes(db) != 1)
				std::abort();
			sqlite3_reset(remove);
		}
		sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kDeleted);
	sqlite3_finalize(remove);
	sqlite3_close(db);
	std::filesystem::remove(copy);
}
BENCHMARK(BM_SQLiteDeleteInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(kDeleteRounds);

// The collation of the index on Name, as the engine declared it.
std::string IndexCollation(const std::string& inData)
{
	sqlite3* db = OpenData(inData);
	sqlite3_stmt* sql = Prepare(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql LIKE '%(f2 COLLATE%'");
	std::string collation;
	if (sqlite3_step(sql) == SQLITE_ROW) {
		std::string text = reinterpret_cast<const char*>(sqlite3_column_text(sql, 0));
		size_t at = text.find("COLLATE ");
		if (at != std::string::npos)
			collation = text.substr(at + 8, text.find(')', at) - at - 8);
	}
	sqlite3_finalize(sql);
	sqlite3_close(db);
	return collation;
}

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	const char* application = std::getenv("QZ_LIST_BENCH_APP");
	const char* data = std::getenv("QZ_LIST_BENCH_DATA");
	if (!application || !data) {
		std::fprintf(stderr, "bench_list_forms: run by bench/list_forms.sh (QZ_LIST_BENCH_APP and QZ_LIST_BENCH_DATA)\n");
		return 0;
	}
	sSession.fData = data;
	sSession.fCollation = IndexCollation(data);
	const int status = RunOverApplication("bench_list_forms", application, "Customers", false, [](const OpenedApplication& inOpened) {
		sSession.fDatabase = inOpened.fDatabase;
		sSession.fLanguage = inOpened.fLanguage;
		sSession.fTable = inOpened.fTable;
		benchmark::RunSpecifiedBenchmarks();
	});
	benchmark::Shutdown();
	return status;
}
