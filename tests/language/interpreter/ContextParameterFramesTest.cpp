// A parameter of a method running anywhere on the process's stack, read and written through a
// context-parameter source while a method it called runs; a frame that no longer runs gives
// nothing.

#include "InterpretedHarness.h"

#include "language/datasources/VDataSource_contextParameter.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"

using namespace ulmo;

namespace {

class ContextParameterFramesTest : public InterpretedTest {};

} // namespace

TEST_F(ContextParameterFramesTest, ACallersParameterIsReachedWhileItsCalleeRuns)
{
	fDatabase.AddMethod(VString("Deepest"));
	fDb.AddMethodText("Deepest", "alert_show(\"deepest\")");
	fDatabase.AddMethod(VString("Middle"));
	fDb.AddMethodText("Middle", "Deepest\n$2:=$2+1\nalert_show(\"back\")");
	calcblock* middle = nullptr;
	std::string readInDeepest, readBack;
	int32_t pastCount = 0;
	// The hook runs inside alert_show, while the calling methods are still on the stack. Results
	// go into the captured locals and are checked after Run returns.
	sHook = [&](CommandCallBlock&) {
		AStack* stack = fInterpreted->GetExecutionStack();
		// Three frames are the text given to Run, Middle and Deepest, so the entry at 1 is Middle.
		// Its frame is kept for the check made after the run.
		if (stack->Count() == 3) {
			middle = stack->At(1).fState->fFrame;
			VRefPtr<VDataSource_contextParameter> second(new VDataSource_contextParameter(fContext.Get(), middle, 2, VDataSource::kConvert), false);
			StLanguageValue cell;
			EXPECT_EQ(second->GetValue(*cell), kDsOK);
			readInDeepest = DisplayValue(*cell);
			// Middle resumes after this write and adds 1, so its second alert reads 41. Had the
			// write missed Middle's parameter, the sum would be 7+1=8.
			EXPECT_EQ(second->SetLong(40), kDsOK);
			// Middle received two parameters, so number 3 lies past its count and should read as
			// kDsNoValue.
			VRefPtr<VDataSource_contextParameter> past(new VDataSource_contextParameter(fContext.Get(), middle, 3, VDataSource::kConvert), false);
			StLanguageValue none;
			pastCount = past->GetValue(*none);
		} else if (stack->Count() == 2) {
			// Deepest has returned by now, which leaves Middle on top of the stack.
			StLanguageValue cell;
			VRefPtr<VDataSource_contextParameter> second(new VDataSource_contextParameter(fContext.Get(), stack->Top()->fState->fFrame, 2, VDataSource::kConvert), false);
			EXPECT_EQ(second->GetValue(*cell), kDsOK);
			readBack = DisplayValue(*cell);
		}
	};
	EXPECT_EQ(Run("Middle(\"a\";7)"), 0);
	EXPECT_EQ(readInDeepest, "7");
	EXPECT_EQ(readBack, "41") << "the write reached Middle's own parameter";
	EXPECT_EQ(pastCount, kDsNoValue);
	// Middle has ended: its frame runs nowhere.
	ASSERT_NE(middle, nullptr);
	VRefPtr<VDataSource_contextParameter> ended(new VDataSource_contextParameter(fContext.Get(), middle, 2, VDataSource::kConvert), false);
	EXPECT_EQ(ended->GetParameterCell(), nullptr);
}
