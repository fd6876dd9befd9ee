// The structure's resource store against SQLite used directly on the same file: a lookup of
// a loaded resource (one map lookup) and of a missing one (through the composite index)
// against a prepared SELECT by type and id, additions against raw inserts, and opening a
// store of 50,000 resources after a clean close and after a crash (the counter recomputed).

#include "ResourceStoreBench.h"

#include "platform/base/VFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr sLONG kTypes = 10;
constexpr sLONG kPerType = 5000; // 50,000 resources

ResType TypeOf(sLONG inIndex) { return qzbench::BenchResourceType(inIndex); }

std::string Folder()
{
	static std::string folder = [] {
		std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz-bench-resources-" + std::to_string(getpid()));
		std::filesystem::create_directories(path);
		return path.string();
	}();
	return folder;
}

VRefPtr<VFile> FileAt(const std::string& inPath) { return qzbench::BenchFileAt(inPath); }

// A closed store of 50,000 resources of 64 bytes, filled in one transaction by SQLite.
std::string FilledStore()
{
	static std::string path = qzbench::FillResourceStore(Folder() + "/Filled.QzB", kTypes, kPerType, 64, false);
	return path;
}

void BM_GetPseudoResourceHit(benchmark::State& state)
{
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.OpenDBQz(FileAt(FilledStore()).Get(), nullptr, true);
	if (!store) {
		state.SkipWithError("no store");
		return;
	}
	for (sLONG id = 1; id <= 1000; ++id)
		(void)manager.GetPseudoResource(TypeOf(3), id);
	sLONG id = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(manager.GetPseudoResource(TypeOf(3), id++ % 1000 + 1));
	store->CloseAndDelete(false);
}
BENCHMARK(BM_GetPseudoResourceHit);

void BM_GetPseudoResourceMiss(benchmark::State& state)
{
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.OpenDBQz(FileAt(FilledStore()).Get(), nullptr, true);
	if (!store) {
		state.SkipWithError("no store");
		return;
	}
	sLONG id = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(manager.GetPseudoResource(TypeOf(3), kPerType + 1 + id++ % 1000));
	store->CloseAndDelete(false);
}
BENCHMARK(BM_GetPseudoResourceMiss);

// The same question asked of SQLite directly, with a statement prepared once.
void BM_PreparedSelectByTypeAndID(benchmark::State& state)
{
	sqlite3* db = nullptr;
	sqlite3_open_v2(FilledStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
	sqlite3_stmt* select = nullptr;
	sqlite3_prepare_v2(db, "SELECT f3 FROM t1 WHERE f1 = ?1 AND f2 = ?2", -1, &select, nullptr);
	sLONG id = 0;
	const bool hit = state.range(0) != 0;
	for (auto _ : state) {
		sqlite3_bind_int64(select, 1, sLONG(TypeOf(3)));
		sqlite3_bind_int64(select, 2, hit ? id++ % 1000 + 1 : kPerType + 1 + id++ % 1000);
		benchmark::DoNotOptimize(sqlite3_step(select));
		sqlite3_reset(select);
	}
	sqlite3_finalize(select);
	sqlite3_close(db);
}
BENCHMARK(BM_PreparedSelectByTypeAndID)->Arg(1)->Arg(0);

// Additions each in its own transaction (synced one by one), or grouped in one as bulk
// paths do, the group's end included.
void BM_AddResources(benchmark::State& state)
{
	const std::string bytes(64, 'a');
	const bool grouped = state.range(1) != 0;
	sLONG round = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::string file = Folder() + "/Add" + std::to_string(round++) + ".QzB";
		CPseudoResManager manager;
		CPseudoResDBQz* store = manager.CreateDBContainer(FileAt(file).Get(), 0, 0, false);
		state.ResumeTiming();
		{
			std::optional<StPseudoResChanges> changes;
			if (grouped)
				changes.emplace(store);
			for (sLONG id = 1; id <= state.range(0); ++id)
				(void)store->AddResourceData(bytes.data(), sLONG(bytes.size()), TypeOf(0), id, nullptr, nullptr, true);
			if (changes && changes->End() != kPseudoResOK)
				state.SkipWithError("the group was not kept");
		}
		state.PauseTiming();
		store->CloseAndDelete(true);
		std::filesystem::remove(file);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AddResources)->Args({ 1000, 0 })->Args({ 10000, 1 })->Unit(benchmark::kMillisecond);

void BM_RawInsertsInOneTransaction(benchmark::State& state)
{
	sLONG round = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::string file = Folder() + "/Raw" + std::to_string(round++) + ".db";
		sqlite3* db = nullptr;
		sqlite3_open(file.c_str(), &db);
		sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t1(rec INTEGER PRIMARY KEY, f1 INTEGER, f2 INTEGER, f3 BLOB, f4 INTEGER, f5 INTEGER);"
						 "CREATE UNIQUE INDEX i1 ON t1(f1, f2); CREATE INDEX i2 ON t1(f1); CREATE INDEX i3 ON t1(f5);",
			nullptr, nullptr, nullptr);
		state.ResumeTiming();
		sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
		sqlite3_stmt* insert = nullptr;
		sqlite3_prepare_v2(db, "INSERT INTO t1(f1, f2, f3, f4, f5) VALUES(?1, ?2, zeroblob(64), 1, ?2)", -1, &insert, nullptr);
		for (sLONG id = 1; id <= state.range(0); ++id) {
			sqlite3_bind_int64(insert, 1, sLONG(TypeOf(0)));
			sqlite3_bind_int64(insert, 2, id);
			sqlite3_step(insert);
			sqlite3_reset(insert);
		}
		sqlite3_finalize(insert);
		sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
		state.PauseTiming();
		sqlite3_close(db);
		std::filesystem::remove(file);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RawInsertsInOneTransaction)->Arg(10000)->Unit(benchmark::kMillisecond);

// Opening for writing: after a clean close the counter is read; after a crash (no counter
// stored) it is the highest stamp of the table.
void BM_OpenStore(benchmark::State& state)
{
	const bool clean = state.range(0) != 0;
	std::string file = FilledStore();
	for (auto _ : state) {
		CPseudoResManager manager;
		CPseudoResDBQz* store = manager.OpenDBQz(FileAt(file).Get(), nullptr, false);
		if (!store) {
			state.SkipWithError("no store");
			return;
		}
		state.PauseTiming();
		if (clean)
			store->CloseAndDelete(true);
		else
			delete store;
		state.ResumeTiming();
	}
}
BENCHMARK(BM_OpenStore)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
