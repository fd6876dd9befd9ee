// A structure's project methods: finding 2,000 methods by name in a list of 2,000 (the name
// index: exact names through its hash, other spellings through a hash of the collator's
// primary keys), and in the names list the tokenizer tools use, against a std::unordered_map
// of the same names; reading the code of 2,000 stored methods as tokens, the first time (a
// store just opened) and again, against SQLite selecting the same 2,000 blobs from the file.

#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VFile.h"
#include "platform/base/VIntlMgr.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace ulmo;

namespace {

// MakeStructure writes one store file per process, and the benchmarks of the method list and of
// the stored code open it read-only through Structure, while the SQLite one queries the same file
// directly. The map and the tokenizer's names list are filled in memory instead. NameOf yields the
// same name for the same number, so the code that stores names and the code that looks them up
// agree without sharing a table.
constexpr sLONG kMethods = 2000;

std::string NameOf(sLONG inIndex)
{
	// 10007 is prime and does not divide 7919, so numbers 1 to 2000 give distinct names in
	// scattered order: 1 gives Method_7919_x, 2 gives Method_5831_x (15838 - 10007).
	return "Method_" + std::to_string(inIndex * 7919 % 10007) + "_x";
}

std::string Folder()
{
	// Made on the first call and then reused. The process id in the name keeps two runs at the
	// same time from writing to one file.
	static std::string folder = [] {
		std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz-bench-methods-" + std::to_string(getpid()));
		std::filesystem::create_directories(path);
		return path.string();
	}();
	return folder;
}

VRefPtr<VFile> StructureFile()
{
	return VRefPtr<VFile>(new VFile(VString((Folder() + "/Methods.QzB").c_str())), false);
}

// The store, its database object and its method list.
struct Structure {
	// Declared first, so it is destroyed last, after the store it opened has been closed.
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	// Stays null when the store does not open or the method list does not initialise; this is how
	// a failed construction shows.
	std::unique_ptr<VQzDatabase> fDatabase;

	explicit Structure(bool inReadOnly)
	{
		fStore = fManager.OpenDBQz(StructureFile().Get(), nullptr, inReadOnly);
		if (!fStore)
			return;
		fDatabase = std::make_unique<VQzDatabase>(fStore->GetResourceDatabase());
		fDatabase->SetResourceContainer(fStore);
		if (!fDatabase->InitMethodList())
			fDatabase.reset();
	}
	~Structure()
	{
		// The database is built on the store's resource database, so it goes first. Left to the
		// member destructors, it would outlive the store, which is closed in this body.
		fDatabase.reset();
		if (fStore)
			fStore->CloseAndDelete(true);
	}
};

// A structure of 2,000 methods, each with ten lines of code, made once.
bool MakeStructure()
{
	// The static keeps the result, failure included: the file is built at most once, and after a
	// failed attempt each later caller gets false without a retry.
	static bool made = [] {
		{
			// The inner scope closes the new container and destroys its manager before the same
			// file is opened again for writing.
			CPseudoResManager manager;
			CPseudoResDBQz* store = manager.CreateDBContainer(StructureFile().Get(), 0, 0, false);
			if (!store)
				return false;
			store->CloseAndDelete(true);
		}
		Structure structure(false);
		if (!structure.fDatabase)
			return false;
		// Tokenized and serialised a single time; all 2,000 methods store the same bytes, so
		// reading costs the same for each.
		VRefPtr<VQzTokens> code(TokenizeText(VString("$a:=1\r$b:=$a+2\r$c:=\"text\"+String($b)\rIf ($a=1)\r$d:=$a*$b\rEnd if\r$e:=Length($c)\r$f:=$e+$d\r$g:=Substring($c;1;2)\r$0:=$g"), 0), false);
		VTokensStreamBuffer stream;
		if (!code || !code->WriteToBuffer(stream, true, false))
			return false;
		VMethodList_resource* list = structure.fDatabase->GetMethodList();
		for (sLONG n = 1; n <= kMethods; ++n) {
			// The resource number and the number in the method list are both n, which lets
			// RetainMethodTokens and the SQL query reach the code with the loop counter alone.
			if (structure.fStore->AddResourceData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kMethodCodeResType, n, nullptr, nullptr, false) != 0)
				return false;
			MethodListEntry entry;
			if (!entry.SetName(VString(NameOf(n).c_str())) || !list->AddMethod(n, entry))
				return false;
		}
		return true;
	}();
	return made;
}

void FindByName(benchmark::State& ioState, bool inOtherCase)
{
	if (!MakeStructure()) {
		ioState.SkipWithError("cannot make the structure");
		return;
	}
	Structure structure(true);
	VMethodList_resource* list = structure.fDatabase ? structure.fDatabase->GetMethodList() : nullptr;
	// Names are prepared, and their case changed if asked, before the timed loop, so only the
	// lookups are measured.
	std::vector<VString> names;
	for (sLONG n = 1; n <= kMethods; ++n) {
		VString name(NameOf(n).c_str());
		if (inOtherCase)
			VIntlMgr::GetDefaultMgr()->ToUpperLowerCase(name, false, true);
		names.push_back(name);
	}
	for (auto _ : ioState) {
		sLONG found = 0;
		for (const VString& name : names)
			found += list->FindIndexByName(name) != 0;
		// An index of 0 counts as a miss, and one miss is enough to mark the run as an error
		// instead of reporting its time.
		if (found != kMethods)
			ioState.SkipWithError("a method was not found");
		benchmark::DoNotOptimize(found);
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kMethods);
}

void BM_FindMethodsByName(benchmark::State& ioState)
{
	FindByName(ioState, false);
}
BENCHMARK(BM_FindMethodsByName);

void BM_FindMethodsByNameOtherCase(benchmark::State& ioState)
{
	FindByName(ioState, true);
}
BENCHMARK(BM_FindMethodsByNameOtherCase);

void BM_UnorderedMapOfNames(benchmark::State& ioState)
{
	std::unordered_map<std::u16string, sLONG> map;
	std::vector<VString> names;
	for (sLONG n = 1; n <= kMethods; ++n) {
		names.emplace_back(NameOf(n).c_str());
		map.emplace(std::u16string(names.back().View()), n);
	}
	// Each lookup builds a temporary std::u16string key from the VString, so the time includes
	// that copy as well as the hash.
	for (auto _ : ioState) {
		sLONG found = 0;
		for (const VString& name : names)
			found += map.find(std::u16string(name.View())) != map.end();
		benchmark::DoNotOptimize(found);
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kMethods);
}
BENCHMARK(BM_UnorderedMapOfNames);

// The names list qzlang and qzapp tokenize against: 2,000 names found in another case.
void BM_ListCodeDatabaseFindMethodByName(benchmark::State& ioState)
{
	VListCodeDatabase database;
	std::vector<VString> names;
	for (sLONG n = 1; n <= kMethods; ++n) {
		database.AddMethod(VString(NameOf(n).c_str()));
		VString name(NameOf(n).c_str());
		// The database holds the names as NameOf spells them, while the lookups use the converted
		// spelling, so each has to match across case.
		VIntlMgr::GetDefaultMgr()->ToUpperLowerCase(name, false, true);
		names.push_back(name);
	}
	for (auto _ : ioState) {
		sLONG found = 0;
		VString stored;
		bool visible = false, flagged = false;
		for (const VString& name : names)
			found += database.FindMethodByName(name, stored, visible, flagged);
		if (found != kMethods)
			ioState.SkipWithError("a method was not found");
		benchmark::DoNotOptimize(found);
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kMethods);
}
BENCHMARK(BM_ListCodeDatabaseFindMethodByName);

// Counts the methods whose tokens come back non-null. Each reference is released at once, so this
// loop holds at most one at a time.
sLONG RetainAll(VQzDatabase* inDatabase)
{
	sLONG read = 0;
	for (sLONG n = 1; n <= kMethods; ++n) {
		sWORD error = 0;
		VQzTokens* tokens = inDatabase->RetainMethodTokens(n, &error);
		if (tokens) {
			++read;
			tokens->Release();
		}
	}
	return read;
}

void BM_RetainMethodTokensFirstTime(benchmark::State& ioState)
{
	if (!MakeStructure()) {
		ioState.SkipWithError("cannot make the structure");
		return;
	}
	for (auto _ : ioState) {
		ioState.PauseTiming();
		// A new Structure for each iteration means no objects from the previous pass are reused.
		// Opening and closing it stay outside the timing. First time refers to these objects: the
		// system may already have the file's pages in memory.
		auto structure = std::make_unique<Structure>(true);
		ioState.ResumeTiming();
		if (RetainAll(structure->fDatabase.get()) != kMethods)
			ioState.SkipWithError("code missing");
		ioState.PauseTiming();
		structure.reset();
		ioState.ResumeTiming();
	}
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kMethods);
}
BENCHMARK(BM_RetainMethodTokensFirstTime)->Unit(benchmark::kMillisecond);

void BM_RetainMethodTokensAgain(benchmark::State& ioState)
{
	if (!MakeStructure()) {
		ioState.SkipWithError("cannot make the structure");
		return;
	}
	Structure structure(true);
	// An untimed pass over all the methods, so that the loop measures only repeated reads.
	RetainAll(structure.fDatabase.get());
	for (auto _ : ioState)
		if (RetainAll(structure.fDatabase.get()) != kMethods)
			ioState.SkipWithError("code missing");
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kMethods);
}
BENCHMARK(BM_RetainMethodTokensAgain)->Unit(benchmark::kMillisecond);

void BM_SQLiteSelectsTheBlobs(benchmark::State& ioState)
{
	if (!MakeStructure()) {
		ioState.SkipWithError("cannot make the structure");
		return;
	}
	sqlite3* db = nullptr;
	sqlite3_open_v2((Folder() + "/Methods.QzB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
	sqlite3_stmt* select = nullptr;
	// Prepared once and rebound for each method: f1 is matched with the resource type, f2 with the
	// method number, and f3 returns the data.
	sqlite3_prepare_v2(db, "SELECT f3 FROM t1 WHERE f1 = ?1 AND f2 = ?2", -1, &select, nullptr);
	std::vector<char> copy;
	for (auto _ : ioState) {
		sLONG read = 0;
		for (sLONG n = 1; n <= kMethods; ++n) {
			sqlite3_bind_int64(select, 1, sqlite3_int64(kMethodCodeResType));
			sqlite3_bind_int(select, 2, n);
			if (sqlite3_step(select) == SQLITE_ROW) {
				const char* bytes = static_cast<const char*>(sqlite3_column_blob(select, 0));
				// SQLite's blob pointer is valid only until the statement is stepped, reset or
				// finalized, so the bytes are copied first. The vector keeps its capacity between
				// rows.
				copy.assign(bytes, bytes + sqlite3_column_bytes(select, 0));
				++read;
			}
			// A stepped statement must be reset before new values can be bound to it for the next
			// method.
			sqlite3_reset(select);
		}
		if (read != kMethods)
			ioState.SkipWithError("a blob is missing");
	}
	// The statement is finalized first, since sqlite3_close refuses to close a connection that
	// still has one.
	sqlite3_finalize(select);
	sqlite3_close(db);
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kMethods);
}
BENCHMARK(BM_SQLiteSelectsTheBlobs)->Unit(benchmark::kMillisecond);

} // namespace
