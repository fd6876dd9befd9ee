// Tokenizing a 10,000-line method; the target is at least a million lines a minute on one
// core (about 16,700 lines a second).
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "values/tokens/VQzTokens.h"

#include <benchmark/benchmark.h>

namespace {

// Repeats the eight sample lines in order until inLines are written: 10,000 lines make 1,250 full
// rounds. Zero gives an empty text.
ulmo::VString MakeMethod(int inLines)
{
	static const char* const kLines[] = {
		"$total:=$total+[Employees]Salary*1.05  // running sum",
		"If ($i>10) & ($name#\"\")",
		"alert_show(\"Name: \"+$name;text_substring($name;1;text_length($name)-1))",
		"Compute total ($i;->$total;!2019-02-03!;?12:30:00?)",
		"End if",
		"For ($i;1;100)",
		"<>count:=<>count+0x1F",
		"End for",
	};
	ulmo::VString text;
	for (int i = 0; i < inLines; ++i) {
		// The separator goes before every line but the first, so the text has no trailing return
		// that could count as one more line.
		if (i)
			text.AppendUniChar('\r');
		text += kLines[i % 8];
	}
	return text;
}

void BM_TokenizeMethod(benchmark::State& state)
{
	// The commands, table, field and method named in the sample lines are declared here, so keep
	// both in step.
	VListLanguageCatalog catalog;
	catalog.SetCommand(12, "a <== text_substring : 3 : a ; L ; L'");
	catalog.SetCommand(16, "L <== text_length : 3 : a");
	catalog.SetCommand(41, "alert_show : 29 : a ; a'");
	VListCodeDatabase database;
	database.AddTable(1, "Employees");
	database.AddField(1, 1, "Name");
	database.AddField(1, 2, "Salary");
	database.AddMethod("Compute total");
	SetProgramLanguageCatalog(&catalog);
	SetHostCodeDatabase(&database);
	const int lines = int(state.range(0));
	ulmo::VString text = MakeMethod(lines);
	for (auto _ : state) {
		VQzTokens* tokens = TokenizeText(text, 0);
		benchmark::DoNotOptimize(tokens);
		// Released in each round, so the time measured includes freeing the tokens.
		tokens->Release();
	}
	// Ten rounds of 10,000 lines in 2 seconds would show 50,000.
	state.counters["lines/s"] = benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
	// Both pointers lead to locals of this function, so they are cleared before those go away.
	SetProgramLanguageCatalog(nullptr);
	SetHostCodeDatabase(nullptr);
}
BENCHMARK(BM_TokenizeMethod)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
