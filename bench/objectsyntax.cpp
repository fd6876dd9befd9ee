// The object-notation conversion of a 100,000-line method (parse, rewrite into command calls,
// emit the tokens) against python3's ast.parse of a 100,000-line module of the same
// statements. The target: at least as many lines a second as Python.
#include "PythonTiming.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzParser.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "values/tokens/VQzTokens.h"

#include <benchmark/benchmark.h>

namespace {

// A multiple of 8, so the lines repeat in 12,500 whole cycles and every If gets its End if.
constexpr int kLines = 100000;

const char* const kMethodLines[] = {
	"$o.a.b:=$o.a.b+1",
	"$c[1]:=$c.length",
	"$x:=$o.f($y;2)",
	"$c.push($o.a)",
	"If ($o.flag=1)",
	"$n:=$o.list[2].count*2",
	"End if",
	"$s:=$o.name+\"-\"+$o.kind",
};

// Line for line the counterpart of kMethodLines, with pass filling the place of End if. The Python
// program puts each line between double quotes, so the lines themselves may hold only single
// quotes.
const char* const kPythonLines[] = {
	"o.a.b = o.a.b + 1",
	"c[1] = c.length",
	"x = o.f(y, 2)",
	"c.push(o.a)",
	"if o.flag == 1:",
	"    n = o.list[2].count * 2",
	"    pass",
	"s = o.name + '-' + o.kind",
};

void BM_ObjectSyntaxConversion(benchmark::State& state)
{
	VListLanguageCatalog catalog;
	VListCodeDatabase database;
	database.SetAcceptsDotSyntax(true);
	// Both settings point at locals of this function. They are made before the text is tokenized
	// and cleared at the end, before the locals go.
	SetProgramLanguageCatalog(&catalog);
	SetHostCodeDatabase(&database);
	ulmo::VString text;
	for (int i = 0; i < kLines; ++i) {
		if (i)
			text.AppendUniChar('\r');
		text += kMethodLines[i % 8];
	}
	// Tokenizing happens once and is not timed; each pass converts the same tokens with a new
	// parser and a new error list.
	VQzTokens* tokens = TokenizeText(text, 0);
	for (auto _ : state) {
		VQzParser parser(&database);
		ACompilerErrorList errors;
		VQzTokens* result = parser.TransformTokens(ulmo::VString("bench"), tokens, tokens->GetCount(), &errors);
		if (!result) {
			state.SkipWithError("the method did not convert");
			// Leaves the loop but not the function, so the tokens are still released and the two
			// settings cleared.
			break;
		}
		result->Release();
	}
	tokens->Release();
	state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
	SetProgramLanguageCatalog(nullptr);
	SetHostCodeDatabase(nullptr);
}
BENCHMARK(BM_ObjectSyntaxConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PythonAstParse(benchmark::State& state)
{
	std::string program = "import ast, time\nlines = [";
	for (const char* line : kPythonLines)
		program += "\"" + std::string(line) + "\",";
	// The program prints only the seconds spent in ast.parse; starting Python and building the
	// source stay out of that figure.
	program += "]\nsource = '\\n'.join(lines[i % 8] for i in range(" + std::to_string(kLines) + ")) + '\\n'\n"
		+ "start = time.perf_counter()\nast.parse(source)\nprint(time.perf_counter() - start)\n";
	qzbench::RunPythonTimed(state, "ast_parse", program);
	state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PythonAstParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
