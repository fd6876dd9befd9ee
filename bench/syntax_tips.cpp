// The syntax tips of a one-letter word with the all flag, over the whole catalogue and a
// structure of 200 tables, 10,000 times, beside Python 3 filtering the same names by the
// prefix ([n for n in names if n.startswith(p)]) 10,000 times: the commands, keywords,
// constants and tables. Python times its own loop.

#include "app/ProgramEntry.h"
#include "design/language/SyntaxTips.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kTables = 200;
constexpr int kRounds = 10000;
const char* const kWord = "T";

void FillStructure(VListCodeDatabase& ioDatabase)
{
	char name[32];
	for (int table = 1; table <= kTables; ++table) {
		std::snprintf(name, sizeof(name), "%s%03d", table % 2 ? "Table" : "Invoice", table);
		ioDatabase.AddTable(int16_t(table), VString(name));
	}
}

// The names the tips are made of, as Python is given them.
std::vector<std::string> NameList(const VLegacyLanguage& inCatalog, const VListCodeDatabase& inDatabase)
{
	std::vector<std::string> names;
	for (int32_t n = 1; n <= inCatalog.GetRecordCount(); ++n)
		if (const VQzLanguageCommand* command = inCatalog.GetCommand(n); command && !command->IsEmpty() && !command->IsHidden())
			names.push_back(command->GetName().ToUTF8());
	for (const VString& keyword : inCatalog.GetKeywords())
		names.push_back(keyword.ToUTF8());
	if (const VQzConstantsManager* constants = GetConstantsManager()) {
		std::vector<VString> all;
		constants->CompleteConstantNames(VString(), all, true);
		for (const VString& name : all)
			names.push_back(name.ToUTF8());
	}
	for (int16_t table = 1; table <= inDatabase.CountTables(); ++table) {
		VString reference;
		inDatabase.GetTableReferenceText(table, reference);
		names.push_back(reference.ToUTF8().substr(1, reference.GetLength() - 2));
	}
	return names;
}

std::string PythonList(const std::vector<std::string>& inNames)
{
	std::string list = "[";
	for (const std::string& name : inNames) {
		list += "'";
		for (char c : name)
			list += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
		list += "',";
	}
	return list + "]";
}

void BM_SyntaxTipsAll(benchmark::State& ioState)
{
	if (!StartRuntime()) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	VListCodeDatabase database;
	FillStructure(database);
	const VLegacyLanguage& catalog = GetLanguageCatalogue();
	size_t count = 0;
	for (auto _ : ioState) {
		for (int round = 0; round < kRounds; ++round) {
			bool valueExpected = false;
			count = GetTipsForLine(catalog, &database, VString(kWord), VString(kWord), 0, valueExpected, false, true).size();
			benchmark::DoNotOptimize(count);
		}
	}
	ioState.counters["tips"] = double(count);
}
BENCHMARK(BM_SyntaxTipsAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SyntaxTipsPython(benchmark::State& ioState)
{
	if (!StartRuntime()) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	VListCodeDatabase database;
	FillStructure(database);
	// Inside a function, as Python's users write it (locals, not module globals).
	const std::string program = "import time\ndef main():\n    names = " + PythonList(NameList(GetLanguageCatalogue(), database)) + "\n    p = '" + kWord
		+ "'\n    start = time.perf_counter()\n    for _ in range(" + std::to_string(kRounds)
		+ "):\n        found = [n for n in names if n.startswith(p)]\n    print(time.perf_counter() - start)\nmain()\n";
	qzbench::RunPythonTimed(ioState, "syntax_tips", program);
}
BENCHMARK(BM_SyntaxTipsPython)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
