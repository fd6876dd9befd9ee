// Engine queries and sorts on a 1M-record table against the same SQL through SQLite's C API
// on the same file, with the same collation and functions registered:
// - equality on an indexed long field and on an indexed alpha field;
// - begins-with "Ab@" on the alpha field (the engine's prefix range takes the index);
// - sorting the whole table by the long field and by the alpha field, and selections out
//   of number order or holding a part of the table;
// - one language-expression criterion over 100k candidates (records per second): the
//   cheapest criterion written in C++, and the same criterion written in the language as
//   a query formula, evaluated per record by the interpreter.
// Compare the times of each pair.

#include "database/access/CDBQzContextOwner.h"
#include "language/context/CurrentFieldAccess.h"
#include "database/access/EngineQueryBuilding.h"
#include "language/parser/StructureCodeNames.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSortingCriteria.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include "EngineBench.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

// Table 1, records 0 to 999999: 1 Number (long, indexed), 2 Name (alpha, indexed), 3 Amount (real).
class Files : public bench::EngineFolder {
public:
	// Times queries and sorts through the engine and through raw SQLite statements over one file
	// of a million records. The first call of Files::Get fills, indexes and closes that file, and
	// both sides then open it: engine benchmarks through an EngineSession, SQLite ones through
	// OpenRaw. RunQuery, RunSort and RunRaw hold the timed loops, and the short functions choose
	// the field, value or SQL text. Two further benchmarks filter by an expression, one in C++ and
	// one run by the interpreter, which needs a language process set up and taken down around the
	// loop. Failures abort the program.
	static Files& Get()
	{
		static Files files;
		return files;
	}

	// SQL on the raw connection must name this same collation, or SQLite cannot use the index on
	// the alpha field.
	std::string fCollation;

private:
	// Rows go in before the indexes, so each index is built once over the full table. Record 26
	// shows the naming: 26 % 26 = 0 gives A and 26 / 26 = 1 gives b, hence "Ab customer 26"; its
	// Number is 26 and its Amount 13. Closing at the end leaves the file for the sessions to open.
	Files()
		: EngineFolder("queries")
	{
		VRefPtr<CDBQzDatabase> database = CreateDatabase("Sales", { { "Number", DBK_LONG }, { "Name", DBK_STRING }, { "Amount", DBK_REAL } });
		fCollation = database->GetCollationName();
		VRefPtr<CDBQzTable> table(database->RetainTable(1), false);
		VError err = VE_OK;
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		VRefPtr<CDBQzBaseContext> base(context->OpenBaseContext(), false);
		DBQzConnection* connection = nullptr;
		if (err != VE_OK || base->GetConnection(&connection) != VE_OK)
			std::abort();
		// The rows in one statement: names cycle through mixed-case two-letter prefixes.
		if (connection->Execute("WITH RECURSIVE n(value) AS (SELECT 0 UNION ALL SELECT value + 1 FROM n WHERE value < 999999) "
								"INSERT INTO main.t1(rowid, f1, f2, f3) SELECT value, value % 50000, "
								"char(65 + value % 26) || char(97 + (value / 26) % 26) || ' customer ' || value, value * 0.5 FROM n")
			!= VE_OK)
			std::abort();
		base = nullptr;
		for (sWORD number : { 1, 2 }) {
			VRefPtr<CDBQzIndex> index(database->CreateIndex(nullptr, table.Get(), { number }, false, VString("by field"), &err), false);
			if (err != VE_OK)
				std::abort();
		}
		database->Close();
	}
};

struct EngineSession : bench::EngineSession {
	EngineSession()
		: bench::EngineSession(Files::Get())
	{}
};

// The caller owns the connection and closes it. It is read-only and opened without SQLite's
// connection mutex, so only one thread at a time may use it.
sqlite3* OpenRaw()
{
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(Files::Get().fData.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
		std::abort();
	// SQLite calls this when a statement names a collation it does not know yet. Without it,
	// preparing a statement that names the database's collation would fail.
	sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* inDB, int, const char* inName) { DBQzCollation::Install(inDB, inName, &sqlite3_create_collation_v2); });
	DBQzSQLFunctions::Register(db);
	return db;
}

// Rows of a prepared statement, its one text parameter bound.
void RunRaw(benchmark::State& ioState, const std::string& inSQL, const char* inText, sqlite3_int64 inNumber)
{
	Files::Get();
	sqlite3* db = OpenRaw();
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(db, inSQL.c_str(), -1, &statement, nullptr) != SQLITE_OK)
		std::abort();
	size_t rows = 0;
	for (auto _ : ioState) {
		// Text is bound when given, otherwise the number, and that only if the statement has a
		// parameter, since the plain sorts have none. SQLITE_STATIC makes no copy, so the text has
		// to stay alive through the stepping; the callers pass literals.
		if (inText)
			sqlite3_bind_text(statement, 1, inText, -1, SQLITE_STATIC);
		else if (sqlite3_bind_parameter_count(statement) > 0)
			sqlite3_bind_int64(statement, 1, inNumber);
		std::vector<sLONG> numbers;
		while (sqlite3_step(statement) == SQLITE_ROW)
			numbers.push_back(sLONG(sqlite3_column_int64(statement, 0)));
		// A statement must be reset before it can be bound and stepped again.
		sqlite3_reset(statement);
		rows = numbers.size();
		benchmark::DoNotOptimize(numbers.data());
	}
	ioState.counters["rows"] = double(rows);
	// Finalizing comes first, because sqlite3_close refuses a connection that still has
	// statements.
	sqlite3_finalize(statement);
	sqlite3_close(db);
}

void RunQuery(benchmark::State& ioState, sLONG inField, sLONG inComparison, const VValueSingle& inValue)
{
	EngineSession session;
	VRefPtr<CDBQzField> field = session.Field(inField);
	size_t rows = 0;
	for (auto _ : ioState) {
		CDBQzQuery query(session.fTable);
		if (query.AddCriterion(field.Get(), inComparison, inValue) != VE_OK)
			std::abort();
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> selection(query.Execute(session.fBase.Get(), &err), false);
		if (err != VE_OK)
			std::abort();
		rows = size_t(selection->GetCount());
	}
	ioState.counters["rows"] = double(rows);
}

// Number repeats every 50,000 records, so 1234 matches 20 of them: 1234, 51234 and so on to
// 951234.
void BM_EngineEqualLong(benchmark::State& ioState) { RunQuery(ioState, 1, DBQ_LIKE_EQUAL, VLong(1234)); }
void BM_SQLiteEqualLong(benchmark::State& ioState) { RunRaw(ioState, "SELECT rowid FROM t1 WHERE f1 = ?1 ORDER BY rowid", nullptr, 1234); }
void BM_EngineEqualAlpha(benchmark::State& ioState) { RunQuery(ioState, 2, DBQ_LIKE_EQUAL, VString("Ab customer 26")); }
void BM_SQLiteEqualAlpha(benchmark::State& ioState) { RunRaw(ioState, "SELECT rowid FROM t1 WHERE f2 COLLATE " + Files::Get().fCollation + " = ?1 ORDER BY rowid", "Ab customer 26", 0); }
// A name begins with Ab when its record number leaves 26 on division by 676, which holds for 1,480
// records.
void BM_EngineBeginsWith(benchmark::State& ioState) { RunQuery(ioState, 2, DBQ_LIKE_EQUAL, VString("Ab@")); }
void BM_SQLiteBeginsWith(benchmark::State& ioState)
{
	const std::string& c = Files::Get().fCollation;
	// The two comparisons bound a range that the index can serve, from Ab up to Ab followed by
	// U+FFFF; qz_like then tests the rows in it against the pattern Ab@.
	RunRaw(ioState, "SELECT rowid FROM t1 WHERE f2 COLLATE " + c + " >= 'Ab' AND f2 COLLATE " + c + " < 'Ab' || char(65535) AND qz_like(f2, ?1, '" + c + "') ORDER BY rowid", "Ab@", 0);
}

// The selection sorted: every inStep-th record in number order, or the whole table reversed
// (inStep 0).
void RunSort(benchmark::State& ioState, sLONG inField, int64_t inStep = 1)
{
	EngineSession session;
	VRefPtr<CDBQzSelection> all = session.fTable->SelectAllRecords(session.fBase.Get()).ValueOr(nullptr);
	VRefPtr<CDBQzSortingCriteria> criteria(new CDBQzSortingCriteria(session.fTable), false);
	if (!all || criteria->AddField(session.Field(inField).Get(), nullptr, true) != VE_OK)
		std::abort();
	std::vector<sLONG> numbers;
	// inStep 0 is tested first, which also keeps the remainder from dividing by zero. A step of 16
	// keeps 0, 16, 32 and so on, 62,500 numbers in all.
	for (sLONG number : all->GetRecordNumbers())
		if (inStep == 0 || number % inStep == 0)
			numbers.push_back(number);
	if (inStep == 0)
		std::reverse(numbers.begin(), numbers.end());
	all->SetRecordNumbers(numbers);
	for (auto _ : ioState) {
		// Sort rearranges the selection it is given, so each pass needs a fresh clone; with one
		// shared object the second pass would start from sorted data. The cloning is not timed.
		ioState.PauseTiming();
		VRefPtr<CDBQzSelection> selection = all->Clone().ValueOr(nullptr);
		ioState.ResumeTiming();
		if (criteria->Sort(session.fBase.Get(), selection.Get()) != VE_OK)
			std::abort();
	}
	ioState.counters["rows"] = double(numbers.size());
}

void BM_EngineSortLong(benchmark::State& ioState) { RunSort(ioState, 1); }
// Each Number is shared by 20 records, so rowid as the second key settles the order among equals.
void BM_SQLiteSortLong(benchmark::State& ioState) { RunRaw(ioState, "SELECT rowid FROM t1 ORDER BY f1, rowid", nullptr, 0); }
void BM_EngineSortAlpha(benchmark::State& ioState) { RunSort(ioState, 2); }
void BM_SQLiteSortAlpha(benchmark::State& ioState) { RunRaw(ioState, "SELECT rowid FROM t1 ORDER BY f2 COLLATE " + Files::Get().fCollation + ", rowid", nullptr, 0); }
// The whole table out of number order.
void BM_EngineSortAlphaReversed(benchmark::State& ioState) { RunSort(ioState, 2, 0); }
void BM_EngineSortLongReversed(benchmark::State& ioState) { RunSort(ioState, 1, 0); }
// Every n-th record: a part of the table, by the index or through the join.
void BM_EngineSortAlphaEvery(benchmark::State& ioState) { RunSort(ioState, 2, ioState.range(0)); }
void BM_SQLiteSortAlphaEvery(benchmark::State& ioState)
{
	RunRaw(ioState, "SELECT rowid FROM t1 WHERE rowid % " + std::to_string(ioState.range(0)) + " = 0 ORDER BY f2 COLLATE " + Files::Get().fCollation + ", rowid", nullptr, 0);
}
void BM_EngineSortLongEvery(benchmark::State& ioState) { RunSort(ioState, 1, ioState.range(0)); }
void BM_SQLiteSortLongEvery(benchmark::State& ioState)
{
	RunRaw(ioState, "SELECT rowid FROM t1 WHERE rowid % " + std::to_string(ioState.range(0)) + " = 0 ORDER BY f1, rowid", nullptr, 0);
}

// A criterion the language would answer: here the cheapest one, reading a field.
class FieldExpression : public DBQzLanguageExpression {
public:
	sLONG Retain() override { return ++fCount; }
	sLONG Release() override { return --fCount; } // lives on the stack
	VValue* Evaluate(CDBQzBaseContext*, void*, CDBQzRecord*, VError* outError, const DBQzCurrents*) override
	{
		*outError = VE_OK;
		return nullptr;
	}
	bool EvaluateAsBoolean(CDBQzBaseContext*, void*, CDBQzRecord* inRecord, VError* outError) override
	{
		*outError = VE_OK;
		// Field 1 is Number. Of records 0 to 99,999, 14,286 pass: there are 7,143 multiples of 7
		// from 0 to 49,999, and each is met twice.
		return inRecord->GetFieldValue(1).GetValue()->GetLong() % 7 == 0;
	}
	VError GetDescription(VString&) override { return VE_OK; }
	VError WriteToStream(VStream&) override { return VE_OK; }
	void PrepareTable(CDBQzBaseContext*, void*, sLONG, void*, const DBQzCurrents*) override {}

private:
	sLONG fCount = 1;
};

void BM_EngineExpressionOver100k(benchmark::State& ioState)
{
	EngineSession session;
	FieldExpression expression;
	VRefPtr<CDBQzField> amount = session.Field(3);
	for (auto _ : ioState) {
		CDBQzQuery query(session.fTable);
		// Amount is half the record number, so the first criterion leaves records 0 to 99,999 for
		// the expression. The || chain adds the parts in order and stops at the first error.
		if (query.AddCriterion(amount.Get(), DBQ_LESS, VReal(50000)) != VE_OK || query.AddConjunction(DBQ_AND) != VE_OK || query.AddExpression(&expression, 0) != VE_OK)
			std::abort();
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> selection(query.Execute(session.fBase.Get(), &err), false);
		if (err != VE_OK)
			std::abort();
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * 100'000);
}

// The same criterion as method code: "([Sales]Number%7)=0", compiled from the query formula
// into an expression criterion and run by the interpreter in a process on the database.
void BM_LanguageExpressionOver100k(benchmark::State& ioState)
{
	EngineSession session;
	VQzDatabase database(session.fDatabase.Get());
	if (!database.BuildTableProxies())
		std::abort();
	// This and the next installs leave shared pointers to locals of this function. They come
	// before TokenizeText, which has to recognise [Sales] and its fields, and are cleared at the
	// end.
	VQzDatabase::SetHostDatabase(&database);
	VListCodeDatabase names;
	AddStructureCodeNames(&database, names);
	SetHostCodeDatabase(&names);
	InstallCurrentFieldAccess();
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	database.SetLanguageRoot(root.Get());
	{
		// The inner block ends the contexts, the tokens and the frame before the root is detached
		// and the shared pointers are cleared.
		VRefPtr<CDBQzContext> owner(session.fDatabase->NewContext(), false);
		VRefPtr<CDBQzBaseContext> engine(owner->OpenBaseContext(), false);
		VRefPtr<VDBBaseContext_dbqz> base(new VDBBaseContext_dbqz(&database, engine.Get()), false);
		VRefPtr<VDBLanguageContext> language(database.CreateLanguageContext(base.Get(), nullptr), false);
		VRefPtr<VQzTokens> tokens(TokenizeText(VString("[Sales]Amount<50000 & (([Sales]Number%7)=0)"), 0), false);
		if (!language || !tokens || tokens->GetCount() < 1)
			std::abort();
		CDBQzContextOwner::Install(owner.Get(), language.Get());
		calcblock frame(language.Get(), nullptr, 0, nullptr);
		calcblock* previous = language->SwapCurrentFrame(&frame);
		size_t rows = 0;
		for (auto _ : ioState) {
			VRefPtr<CDBQzQuery> query(BuildEngineQueryFromFormula(language.Get(), tokens->GetBuffer(1), 0, nullptr, session.fTable), false);
			// The description confirms the split that the timing rests on: Amount, field 3 of
			// table 1, as a plain criterion and the rest as expression 0. Had the whole formula
			// become one expression, the count of 100,000 candidates per pass would no longer
			// hold.
			if (!query || query->Describe() != "( 1.3 17 6:50000 ) and ( expression 0 )")
				std::abort();
			VError err = VE_OK;
			VRefPtr<CDBQzSelection> selection(query->Execute(engine.Get(), &err), false);
			if (err != VE_OK || !selection)
				std::abort();
			rows = size_t(selection->GetCount());
		}
		// The former frame is put back while this one still exists. The owner link is cut next,
		// because owner is declared before the language context and so outlives it.
		language->SwapCurrentFrame(previous);
		owner->SetContextOwner(nullptr);
		ioState.counters["rows"] = double(rows);
		ioState.SetItemsProcessed(int64_t(ioState.iterations()) * 100'000);
	}
	// Undone in the reverse order of the set-up, since database and names are locals that the
	// shared pointers would otherwise outlive.
	database.SetLanguageRoot(nullptr);
	FieldAccessSlot().Install(nullptr);
	SetHostCodeDatabase(nullptr);
	VQzDatabase::SetHostDatabase(nullptr);
}

} // namespace

BENCHMARK(BM_EngineEqualLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SQLiteEqualLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineEqualAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SQLiteEqualAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBeginsWith)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteBeginsWith)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSortLong)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SQLiteSortLong)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineSortAlpha)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SQLiteSortAlpha)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineSortAlphaReversed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineSortLongReversed)->Unit(benchmark::kMillisecond)->Iterations(3);
// Each Arg makes a separate run and arrives as range(0); the three sort 250,000, 62,500 and 15,625
// records.
BENCHMARK(BM_EngineSortAlphaEvery)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_SQLiteSortAlphaEvery)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_EngineSortLongEvery)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_SQLiteSortLongEvery)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_EngineExpressionOver100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LanguageExpressionOver100k)->Unit(benchmark::kMillisecond)->Iterations(3);
