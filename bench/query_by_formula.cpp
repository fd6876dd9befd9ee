// A table's query by formula (the interpreter's tokens through the table context, the
// process's engine context linked to its language context) on a 1M-record table, against
// the same SQL through SQLite's C API on the same file:
// - "[Sales]Number>100" on an indexed long field against SELECT rowid ... WHERE f1 > 100
//   ORDER BY rowid (a query's records come in record order), and without the ORDER BY;
// - "[Sales]Plain>100" on the same values without index against the full scan;
// - "([Sales]Plain%7)=0", which only the language can answer (records per second).
// Compare the times of each pair.

#include "app/ProgramEntry.h"
#include "database/access/CDBQzContextOwner.h"
#include "language/parser/StructureCodeNames.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_value.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzConnection.h"

#include "EngineBench.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Table 1 "Sales", records 0 to 999999: 1 Number (long, indexed), 2 Plain (long), both
// value % 50000.
class Files : public bench::EngineFolder {
public:
	// Built on the first call and kept until the program ends, so the million records are written
	// once however many benchmarks run. Whoever calls first pays for it, which is why callers
	// reach it before their timed loop.
	static Files& Get()
	{
		static Files files;
		return files;
	}

private:
	Files()
		: EngineFolder("formulas")
	{
		// Creation order gives the names the SQL relies on: the first table is t1, Number is f1
		// and Plain is f2.
		VRefPtr<CDBQzDatabase> database = CreateDatabase("Sales", { { "Number", DBK_LONG }, { "Plain", DBK_LONG } });
		VRefPtr<CDBQzTable> table(database->RetainTable(1), false);
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		VRefPtr<CDBQzBaseContext> base(context->OpenBaseContext(), false);
		DBQzConnection* connection = nullptr;
		if (base->GetConnection(&connection) != VE_OK)
			std::abort();
		// The recursion starts at 0 and stops once value reaches 999999, giving 1,000,000 rows.
		// Each of the 50,000 distinct values occurs 20 times, so "> 100" matches 49,899 values, or
		// 997,980 records, and "% 7 = 0" matches 7,143 values, or 142,860 records.
		if (connection->Execute("WITH RECURSIVE n(value) AS (SELECT 0 UNION ALL SELECT value + 1 FROM n WHERE value < 999999) "
								"INSERT INTO main.t1(rowid, f1, f2) SELECT value, value % 50000, value % 50000 FROM n")
			!= VE_OK)
			std::abort();
		// The connection came from this base context and must not be used past this point.
		base = nullptr;
		VError err = VE_OK;
		// Made after the fill, so the insert has no index to keep up. It covers field 1 alone:
		// Plain must stay without one, or the full-scan pair would no longer measure a scan.
		VRefPtr<CDBQzIndex> index(database->CreateIndex(nullptr, table.Get(), { 1 }, false, VString("Number"), &err), false);
		if (err != VE_OK)
			std::abort();
		// Only the paths are used from here on; Process and RunSQL each open the files for
		// themselves.
		database->Close();
	}
};

// A process on the database: its database, language and engine contexts linked as a
// process's are, and the table context of Sales.
class Process {
public:
	Process()
	{
		if (!StartRuntime())
			std::abort();
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		if (manager->OpenDatabase(Files::Get().fStructure, Files::Get().fData, &raw) != VE_OK)
			std::abort();
		fEngine.Adopt(raw);
		fDatabase = std::make_unique<VQzDatabase>(fEngine.Get());
		if (!fDatabase->BuildTableProxies())
			std::abort();
		// The host database and host code database are process-wide, and the destructor clears
		// both. Two Process objects must therefore not overlap: the first to go would take the
		// hosts away from the other.
		VQzDatabase::SetHostDatabase(fDatabase.get());
		AddStructureCodeNames(fDatabase.get(), fNames);
		SetHostCodeDatabase(&fNames);
		fRoot.Adopt(NewInterpretedModeRoot(NewInterpretedRoot(fDatabase.get(), nullptr)));
		fDatabase->SetLanguageRoot(fRoot.Get());
		// A single engine context carries everything: its base context goes into fProcess,
		// fLanguage is created on fProcess, and Install then ties the engine context back to
		// fLanguage. That link lets a formula the engine cannot answer alone reach the language.
		fOwner.Adopt(fEngine->NewContext());
		VRefPtr<CDBQzBaseContext> base(fOwner->OpenBaseContext(), false);
		fProcess.Adopt(new VDBBaseContext_dbqz(fDatabase.get(), base.Get()));
		fLanguage.Adopt(fDatabase->CreateLanguageContext(fProcess.Get(), nullptr));
		if (!fLanguage)
			std::abort();
		CDBQzContextOwner::Install(fOwner.Get(), fLanguage.Get());
		// Borrowed from fProcess and never released here, so it is valid only as long as fProcess
		// is.
		fSales = dynamic_cast<VDBTableContext_dbqz_Table*>(fProcess->GetTableContextByNumber(1, true));
		if (!fSales)
			std::abort();
	}
	// Takes down the constructor's links in about the reverse order. The engine context forgets
	// its owner before the language context goes, the hosts are cleared before the objects they
	// point to are destroyed, and the engine closes last, once everything opened on it has been
	// dropped.
	~Process()
	{
		fOwner->SetContextOwner(nullptr);
		fLanguage = nullptr;
		fProcess->ReleaseDependencies();
		fProcess = nullptr;
		fDatabase->SetLanguageRoot(nullptr);
		SetHostCodeDatabase(nullptr);
		VQzDatabase::SetHostDatabase(nullptr);
		fRoot = nullptr;
		fDatabase.reset();
		fOwner = nullptr;
		fEngine->Close();
	}

	// Runs the formula; the count found.
	int32_t Query(VQzTokens& inFormula)
	{
		// Declared before settings, whose data source writes into it, so it is also destroyed
		// after them.
		StLanguageValue count;
		VQuerySettings settings;
		settings.SetDestinationToVariable(VRefPtr<VDataSource>(new VDataSource_value(*count, true, 0), false).Get());
		if (!fSales->QueryByFormula(fLanguage.Get(), inFormula.GetBuffer(1), 0, nullptr, settings))
			std::abort();
		return CellGet<int32_t>(&*count, kValueOffset);
	}

	VRefPtr<VQzTokens> Tokens(const char* inText)
	{
		int32_t result = 0;
		VRefPtr<VQzTokens> tokens(TokenizeText(VString(inText), 1, &result), false);
		if (!tokens || tokens->GetCount() != 1)
			std::abort();
		return tokens;
	}

private:
	VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fDatabase;
	VListCodeDatabase fNames;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<CDBQzContext> fOwner;
	VRefPtr<VDBBaseContext_dbqz> fProcess;
	VRefPtr<VDBLanguageContext> fLanguage;
	VDBTableContext_dbqz_Table* fSales = nullptr;
};

void RunFormula(benchmark::State& ioState, const char* inFormula)
{
	// Opening the database and tokenizing stay outside the loop; only the query is timed.
	Process process;
	VRefPtr<VQzTokens> formula = process.Tokens(inFormula);
	int32_t found = 0;
	for (auto _ : ioState)
		found = process.Query(*formula);
	ioState.counters["found"] = found;
	// Counts the records examined, not those found: 4 iterations in 2 seconds give 2,000,000
	// records/s. The 1e6 must follow the number of rows Files inserts.
	ioState.counters["records/s"] = benchmark::Counter(double(ioState.iterations()) * 1e6, benchmark::Counter::kIsRate);
}

void RunSQL(benchmark::State& ioState, const char* inSQL)
{
	Files::Get();
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(Files::Get().fData.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
		std::abort();
	sqlite3_stmt* statement = nullptr;
	// Prepared once, so the loop times running the statement and not compiling it.
	if (sqlite3_prepare_v2(db, inSQL, -1, &statement, nullptr) != SQLITE_OK)
		std::abort();
	size_t found = 0;
	for (auto _ : ioState) {
		// A new vector each iteration: gathering the record numbers is part of the measured work,
		// as a query has to deliver its result too.
		std::vector<sLONG> numbers;
		while (sqlite3_step(statement) == SQLITE_ROW)
			numbers.push_back(sLONG(sqlite3_column_int64(statement, 0)));
		// Without the reset the next iteration would not start again from the first row.
		sqlite3_reset(statement);
		found = numbers.size();
		benchmark::DoNotOptimize(numbers.data());
	}
	ioState.counters["found"] = double(found);
	// Finalized first, since sqlite3_close refuses a connection that still has statements.
	sqlite3_finalize(statement);
	sqlite3_close(db);
}

void BM_FormulaOnIndexedLong(benchmark::State& ioState) { RunFormula(ioState, "[Sales]Number>100"); }
void BM_SQLiteOnIndexedLong(benchmark::State& ioState) { RunSQL(ioState, "SELECT rowid FROM t1 WHERE f1 > 100 ORDER BY rowid"); }
// Without ORDER BY, SQLite may give the rows in index order; the gap to the previous benchmark is
// the price of record order.
void BM_SQLiteOnIndexedLongAnyOrder(benchmark::State& ioState) { RunSQL(ioState, "SELECT rowid FROM t1 WHERE f1 > 100"); }
void BM_FormulaOnPlainLong(benchmark::State& ioState) { RunFormula(ioState, "[Sales]Plain>100"); }
void BM_SQLiteFullScan(benchmark::State& ioState) { RunSQL(ioState, "SELECT rowid FROM t1 WHERE f2 > 100"); }
void BM_FormulaThroughTheLanguage(benchmark::State& ioState) { RunFormula(ioState, "([Sales]Plain%7)=0"); }

} // namespace

BENCHMARK(BM_FormulaOnIndexedLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteOnIndexedLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteOnIndexedLongAnyOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaOnPlainLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteFullScan)->Unit(benchmark::kMillisecond);
// A single pass already evaluates the formula on a million records.
BENCHMARK(BM_FormulaThroughTheLanguage)->Unit(benchmark::kMillisecond)->Iterations(1);
