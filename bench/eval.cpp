// Evaluating "$a + $b * 2" in the interpreted context: locals of a running method, read
// through the context's variable dispatch, combined by the operators.

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/objects/VQzVariables.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace ulmo;

namespace {

// Stores a real under inName among the given locals. The name passes as a Pascal string, whose
// length byte and text share the 256-byte buffer.
void SetLocal(VQzVariables& ioLocals, VDBLanguageContext* inContext, const char* inName, double inValue)
{
	uBYTE name[256];
	ConvertToPascalUTF8(VString(inName), name, 256);
	LanguageValue cell;
	cell.fKind = lkReal;
	cell.fMode = 0;
	CellSet<double>(&cell, kValueOffset, inValue);
	ioLocals.SetVariable(inContext->GetCollator(), name, &cell, 0);
}

// Evaluates one expression over and over. The text is tokenized once before the loop, so the
// timing covers building a cursor and running it, not parsing.
void BM_EvaluateLocals(benchmark::State& state, const char* inExpression, double inExpected)
{
	VListLanguageCatalog catalog;
	VListCodeDatabase code;
	// Both must outlive the evaluations. They live on this function's stack, so the globals that
	// point to them are reset at the end.
	SetProgramLanguageCatalog(&catalog);
	SetHostCodeDatabase(&code);
	VRefPtr<VQzTokens> tokens(TokenizeText(VString(inExpression), 0), false);

	VQzDatabase database(nullptr);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	database.SetLanguageRoot(root.Get());
	{
		VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
		VRefPtr<VDBLanguageContext> context(database.CreateLanguageContext(base.Get(), nullptr), false);
		auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
		if (!tokens || !interpreted) {
			state.SkipWithError("no interpreted context");
			return;
		}
		// A method run in progress, so that $a and $b are its locals.
		VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
		SetLocal(*locals, context.Get(), "a", 3);
		SetLocal(*locals, context.Get(), "b", 4);
		calcblock frame(context.Get(), nullptr, 0, nullptr);
		MethodExecState run;
		run.InitFromFrame(frame);
		run.fLocals = locals.Get();
		// The stack entry holds plain pointers to run and locals, so it is popped before either
		// goes out of scope.
		AStackEntry entry;
		entry.fState = &run;
		entry.fSerial = NextExecutionStackSerial();
		entry.fLocals = locals.Get();
		interpreted->GetExecutionStack()->Push(entry);

		MemHandle line = tokens->GetBuffer(1);
		LanguageValue result;
		// Starting undefined makes the check after the loop fail if Run leaves no value.
		result.fKind = lkUndefined;
		for (auto _ : state) {
			// Each evaluation needs a fresh cursor at the start of the line, so its construction
			// is part of the measured time.
			calculLink cursor(run, line);
			cursor.Run(&result);
			benchmark::DoNotOptimize(result);
		}
		// Checked once, outside the timing. Exact comparison works because small whole numbers are
		// exact in a double.
		if (result.fKind != lkReal || CellGet<double>(&result, kValueOffset) != inExpected)
			state.SkipWithError("wrong value");
		ClearLanguageValue(result);
		interpreted->GetExecutionStack()->Pop();
		state.SetItemsProcessed(state.iterations());
		state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	}
	database.SetLanguageRoot(nullptr);
	SetProgramLanguageCatalog(nullptr);
	SetHostCodeDatabase(nullptr);
}

} // namespace

// Operators apply from left to right without precedence: with a = 3 and b = 4, 3 + 4 gives 7, then
// 7 * 2 gives 14, not 11.
BENCHMARK_CAPTURE(BM_EvaluateLocals, locals, "$a + $b * 2", 14)->Iterations(10000000);
// The same arithmetic without variables, so the gap to the run above is the cost of reading the
// locals.
BENCHMARK_CAPTURE(BM_EvaluateLocals, literals, "3 + 4 * 2", 14)->Iterations(10000000);
