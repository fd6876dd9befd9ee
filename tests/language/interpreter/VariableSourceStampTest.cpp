// A variable source's stamp is its variable's change counter: it moves when a method writes
// the variable a new value, when the source notes a change and when its lock bit changes; it
// stays while nothing writes. The lock bit is set and cleared with the value kept. A frame on
// the call stack gives a local variable source that run's locals.

#include "InterpretedHarness.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "values/VQzPointer.h"
#include "values/LanguageConversions.h"

using namespace ulmo;

namespace {

class VariableSourceStampTest : public InterpretedTest {};

} // namespace

TEST_F(VariableSourceStampTest, TheStampFollowsTheVariablesChanges)
{
	ASSERT_EQ(Run("vCount:=1"), 0);
	const uBYTE name[] = { 6, 'v', 'C', 'o', 'u', 'n', 't' };
	VRefPtr<VDataSource_variable> source(new VDataSource_variable(fContext.Get(), kPointerProcess, name, VDataSource::kConvert), false);
	const uint32_t first = source->GetStamp();
	EXPECT_NE(first, 0u);
	EXPECT_EQ(source->GetStamp(), first) << "nothing wrote it";
	ASSERT_EQ(Run("vCount:=2"), 0);
	const uint32_t second = source->GetStamp();
	EXPECT_NE(second, first);
	source->NotifyChanged();
	EXPECT_NE(source->GetStamp(), second) << "a noted change counts";
	// The lock bit: set and cleared with the value kept; the counter moves with the bit.
	EXPECT_FALSE(source->GetStateFlag());
	const uint32_t beforeLock = source->GetStamp();
	source->SetStateFlag(true);
	EXPECT_TRUE(source->GetStateFlag());
	EXPECT_NE(source->GetStamp(), beforeLock);
	ASSERT_EQ(Run("vSeen:=vCount"), 0);
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "vSeen"), "2") << "the value stays";
	source->SetStateFlag(false);
	EXPECT_FALSE(source->GetStateFlag());

	const uBYTE missing[] = { 3, 'v', 'N', 'o' };
	VRefPtr<VDataSource_variable> none(new VDataSource_variable(fContext.Get(), kPointerProcess, missing, VDataSource::kConvert), false);
	EXPECT_EQ(none->GetStamp(), 0u);
	EXPECT_FALSE(none->GetStateFlag());
	none->SetStateFlag(true);
	EXPECT_FALSE(none->GetStateFlag()) << "nothing is made";
	VRefPtr<VDataSource_variable> loose(new VDataSource_variable(nullptr, kPointerProcess, name, VDataSource::kConvert), false);
	EXPECT_EQ(loose->GetStamp(), 0u);
}

TEST_F(VariableSourceStampTest, AFrameOnTheStackGivesALocalSourceThatRunsLocals)
{
	fDatabase.AddMethod(VString("Inner"));
	fDb.AddMethodText("Inner", "$v:=\"inner\"\nalert_show(\"x\")");
	fDatabase.AddMethod(VString("Outer"));
	fDb.AddMethodText("Outer", "$v:=\"outer\"\nInner");
	std::string outer, inner, elsewhere;
	sHook = [&](CommandCallBlock&) {
		AStack* stack = fInterpreted->GetExecutionStack();
		if (stack->Count() != 3)
			return;
		const uBYTE name[] = { 1, 'v' };
		VRefPtr<VDataSource_variable> local(new VDataSource_variable(fContext.Get(), kPointerLocal, name, VDataSource::kConvert), false);
		auto read = [&]() {
			StLanguageValue cell;
			return local->GetValue(*cell) == kDsOK ? DisplayValue(*cell) : std::string("<none>");
		};
		local->SetExecutionFrame(stack->At(1).fState->fFrame);
		outer = read();
		local->SetExecutionFrame(stack->At(2).fState->fFrame);
		inner = read();
		calcblock* gone = reinterpret_cast<calcblock*>(&outer);
		local->SetExecutionFrame(gone);
		local->SetExecutionFrame(nullptr);
		elsewhere = read();
	};
	EXPECT_EQ(Run("Outer"), 0);
	EXPECT_EQ(outer, "outer");
	EXPECT_EQ(inner, "inner");
	EXPECT_EQ(elsewhere, "inner") << "a frame off the stack and null change nothing";
}
