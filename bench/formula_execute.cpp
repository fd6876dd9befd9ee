// formula_execute of one text against the same statement written in the method: each run is
// a method looping 1,000 times over the statement, in the interpreted context, with the
// process's formula cache on (a hit parses nothing).

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"

#include <benchmark/benchmark.h>

using namespace ulmo;

namespace {

// Must equal the upper bound of the For loop in the method text below: it is what turns runs into
// statements in the reported rate.
constexpr int kStatementsPerRun = 1000;

void BM_Statement(benchmark::State& state, const char* inStatement)
{
	// Static, so the runtime is started once although this function runs for both statements.
	static bool sStarted = StartRuntime();
	VListCodeDatabase code;
	SetHostCodeDatabase(&code);
	// The method is three lines parted by carriage returns: For, the statement, End for.
	VString text("For($i;1;1000)\r");
	text += VString(inStatement);
	text += VString("\rEnd for");
	VRefPtr<VQzTokens> method(TokenizeText(text, 0), false);
	VQzDatabase database(nullptr);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	// The context below is created through the database, so the root is set first.
	database.SetLanguageRoot(root.Get());
	root->SetFormulaCacheSize(16);
	{
		// The inner block releases the base, the context and the descriptor before the root and
		// the code database are unset after it.
		VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
		VRefPtr<VDBLanguageContext> context(database.CreateLanguageContext(base.Get(), nullptr), false);
		// A null context or one of another kind both end as null here, so the single test below
		// covers them.
		auto* interpreted = context ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext()) : nullptr;
		if (!sStarted || !method || !interpreted) {
			state.SkipWithError("no interpreted context");
			return;
		}
		VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&database, VString("bench")), false);
		for (auto _ : state) {
			VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
			calcblock frame(context.Get(), nullptr, 0, nullptr);
			// The frame lives on this iteration's stack, so the previous one is put back before
			// the error is looked at; leaving by break then keeps no pointer to a dead frame.
			calcblock* previous = context->SwapCurrentFrame(&frame);
			int16_t error = interpreted->ExecuteMethodTokens(frame, method.Get(), descriptor.Get(), 0, locals.Get());
			context->SwapCurrentFrame(previous);
			if (error != 0) {
				state.SkipWithError("the method failed");
				break;
			}
		}
		state.SetItemsProcessed(state.iterations() * kStatementsPerRun);
	}
	database.SetLanguageRoot(nullptr);
	SetHostCodeDatabase(nullptr);
}

} // namespace

// 100 runs of 1,000 statements: 100,000 executions of the text each.
BENCHMARK_CAPTURE(BM_Statement, written, "x:=x*6+36")->Iterations(100)->Unit(benchmark::kMillisecond);
// The same assignment as the written case, passed as text, so the gap between the two times is the
// cost of going through formula_execute.
BENCHMARK_CAPTURE(BM_Statement, formula_execute, "formula_execute(\"x:=x*6+36\")")->Iterations(100)->Unit(benchmark::kMillisecond);
