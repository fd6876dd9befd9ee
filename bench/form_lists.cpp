// Form list lookups by "@" pattern (VFormList_resource::FindRecordByName over 2,000 forms)
// against SQLite matching the same patterns in 2,000 rows with the engine's like function
// (the functions libqzcollation gives sqlite3). Target: no slower. Each iteration is 100
// lookups; the issue's 100,000 lookups are 1,000 iterations.

#include "forms/lists/FormListBlock.h"
#include "forms/lists/VFormList_resource.h"
#include "platform/base/VIntlMgr.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Number of names on both sides: the records of the block and the rows of the SQLite table, so the
// two searches cover the same list.
constexpr int kForms = 2000;
constexpr int kLookups = 100;

std::string NameOf(int inIndex)
{
	return "Form_" + std::to_string(inIndex);
}

// The patterns: a prefix of a name spread over the list, then any run.
std::vector<std::string> Patterns()
{
	std::vector<std::string> patterns;
	// 7919 shares no factor with 2000, so the 100 indexes are all different and jump about the
	// list: 0, then 1919, then 15838 % 2000 = 1838, giving "Form_0@", "Form_1919@", "Form_1838@".
	for (int i = 0; i < kLookups; ++i)
		patterns.push_back(NameOf((i * 7919) % kForms) + "@");
	return patterns;
}

// Lays out the list in memory: a zeroed header whose first long is the record count, then
// fixed-size records, each holding a length byte, the name without a terminator, and the ID.
std::vector<uBYTE> MakeBlock()
{
	std::vector<uBYTE> block(kFormListHeaderSize + size_t(kForms) * kFormRecordSize, 0);
	SetFormRecordLong(block.data(), 0, kForms);
	for (int i = 0; i < kForms; ++i) {
		uBYTE* record = block.data() + kFormListHeaderSize + size_t(i) * kFormRecordSize;
		std::string name = NameOf(i);
		// The length must fit in one byte and the name must end before kFormRecordIDOffset, as the
		// ID is written after it. The longest name here, "Form_1999", takes 9 bytes.
		record[0] = uBYTE(name.size());
		std::memcpy(record + 1, name.data(), name.size());
		SetFormRecordLong(record, kFormRecordIDOffset, i + 1);
	}
	return block;
}

void BM_FindRecordByName(benchmark::State& ioState)
{
	VFormList_resource list(nullptr, nullptr, nullptr, MakeBlock(), 0);
	// Converted before the timed loop, so only the lookups are measured.
	std::vector<VString> patterns;
	for (const std::string& pattern : Patterns())
		patterns.emplace_back(pattern.c_str());
	for (auto _ : ioState)
		for (const VString& pattern : patterns)
			benchmark::DoNotOptimize(list.FindRecordByName(pattern));
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kLookups);
}
BENCHMARK(BM_FindRecordByName)->Unit(benchmark::kMillisecond);

void BM_SQLiteLikeMatch(benchmark::State& ioState)
{
	sqlite3* db = nullptr;
	sqlite3_open(":memory:", &db);
	// SQLite resolves function names when a statement is prepared, so this has to come before the
	// SELECT below.
	DBQzSQLFunctions::Register(db);
	sqlite3_exec(db, "CREATE TABLE forms(name TEXT)", nullptr, nullptr, nullptr);
	// One transaction for all the rows; otherwise each insert would commit by itself.
	sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
	sqlite3_stmt* insert = nullptr;
	sqlite3_prepare_v2(db, "INSERT INTO forms VALUES (?)", -1, &insert, nullptr);
	for (int i = 0; i < kForms; ++i) {
		std::string name = NameOf(i);
		// SQLite takes its own copy, since name is gone at the end of each turn.
		sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
		sqlite3_step(insert);
		sqlite3_reset(insert);
	}
	sqlite3_finalize(insert);
	sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
	std::string collation = DBQzCollation::MakeName(VIntlMgr::GetDefaultMgr()->GetDialectCode(), 0);
	sqlite3_stmt* find = nullptr;
	// LIMIT 1 ends the search at the first match, so one step is one lookup. The collation name is
	// part of the SQL text; the pattern is the only bound value.
	sqlite3_prepare_v2(db, ("SELECT rowid FROM forms WHERE qz_like(name, ?, '" + collation + "') LIMIT 1").c_str(), -1, &find, nullptr);
	std::vector<std::string> patterns = Patterns();
	for (auto _ : ioState) {
		for (const std::string& pattern : patterns) {
			sqlite3_bind_text(find, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
			benchmark::DoNotOptimize(sqlite3_step(find));
			sqlite3_reset(find);
		}
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kLookups);
	// The statement goes first: sqlite3_close refuses a connection that still has one open.
	sqlite3_finalize(find);
	sqlite3_close(db);
}
BENCHMARK(BM_SQLiteLikeMatch)->Unit(benchmark::kMillisecond);

} // namespace
