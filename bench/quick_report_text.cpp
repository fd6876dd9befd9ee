// A list report of 100,000 records, sorted on three levels with sums at every level and a grand
// total, written to a delimited text file, against SQLite running the same ordered query with
// window-function subtotals over the same rows (an in-memory table) and writing its CSV.
// The report reads its rows from memory through the reports' database interface; the peer
// reads SQLite's table. Compare the two times (target: within 3x).

#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRGenerator.h"
#include "printing/quickreport/VQROutput.h"

#include "QuickReportRows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kRecords = 100000;
using qzbench::Rows;

std::string OutputPath(const char* inName)
{
	return "/tmp/qz_bench_" + std::string(inName) + "_" + std::to_string(::getpid()) + ".txt";
}

void QuickReportToText(benchmark::State& ioState)
{
	Rows rows(kRecords);
	const std::string path = OutputPath("quick_report");
	for (auto _ : ioState) {
		ioState.PauseTiming();
		rows.Reset();
		VQRDocument document(&rows);
		qzbench::MakeSortedReport(document);
		auto settings = std::make_unique<VQROutput_TextFile::Settings>();
		settings->fPath = path;
		document.SetOutputSettings(std::move(settings));
		ioState.ResumeTiming();
		if (!MakeQRGenerator(document)->Generate())
			std::abort();
	}
	std::remove(path.c_str());
}

void SqliteWindowSubtotals(benchmark::State& ioState)
{
	Rows rows(kRecords);
	sqlite3* db = nullptr;
	if (sqlite3_open(":memory:", &db) != SQLITE_OK || sqlite3_exec(db, "CREATE TABLE sales(region TEXT, city TEXT, year INTEGER, amount REAL)", nullptr, nullptr, nullptr) != SQLITE_OK)
		std::abort();
	sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
	sqlite3_stmt* insert = nullptr;
	sqlite3_prepare_v2(db, "INSERT INTO sales VALUES(?,?,?,?)", -1, &insert, nullptr);
	for (const auto& record : rows.fRecords) {
		sqlite3_bind_text(insert, 1, record[0].fText.c_str(), -1, SQLITE_TRANSIENT);
		sqlite3_bind_text(insert, 2, record[1].fText.c_str(), -1, SQLITE_TRANSIENT);
		sqlite3_bind_int(insert, 3, int(record[2].fNumber));
		sqlite3_bind_double(insert, 4, record[3].fNumber);
		sqlite3_step(insert);
		sqlite3_reset(insert);
	}
	sqlite3_finalize(insert);
	sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
	const char* query = "SELECT region, city, year, amount, SUM(amount) OVER (PARTITION BY region, city, year), SUM(amount) OVER (PARTITION BY region, city), "
						"SUM(amount) OVER (PARTITION BY region), SUM(amount) OVER () FROM sales ORDER BY region, city, year";
	const std::string path = OutputPath("sqlite");
	for (auto _ : ioState) {
		std::FILE* file = std::fopen(path.c_str(), "wb");
		sqlite3_stmt* select = nullptr;
		sqlite3_prepare_v2(db, query, -1, &select, nullptr);
		while (sqlite3_step(select) == SQLITE_ROW) {
			for (int column = 0; column < 8; ++column) {
				if (column)
					std::fputc(',', file);
				std::fputs(reinterpret_cast<const char*>(sqlite3_column_text(select, column)), file);
			}
			std::fputs("\r\n", file);
		}
		sqlite3_finalize(select);
		std::fclose(file);
	}
	sqlite3_close(db);
	std::remove(path.c_str());
}

} // namespace

BENCHMARK(QuickReportToText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SqliteWindowSubtotals)->Unit(benchmark::kMillisecond)->Iterations(3);
