// A called method's locals as a variable source sees them (a form object bound to a local:
// its stamp is the local's change counter, its value the local's): walked and compiled, over
// calls whose locals stay in the call's frame and calls that a command reads them in by name.
// Each call's locals are new: a local's counter starts again from 1, and a local the call has
// not made yet is none.

#include "InterpretedHarness.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "values/LanguageConversions.h"
#include "values/VQzPointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class CompiledCalleeLocalStampsTest : public InterpretedTest {
protected:
	void TearDown() override
	{
		sHook = nullptr;
		SetMethodCompilationEnabled(true);
		InterpretedTest::TearDown();
	}
	// What the hook command saw of the innermost method's locals, each "name=stamp:value", the
	// run walked then compiled.
	std::vector<std::string> SeenBothWays(const std::string& inText, const std::vector<std::string>& inLocals)
	{
		std::vector<std::string> seen;
		std::string* into = nullptr;
		sHook = [&](CommandCallBlock&) {
			AStack* stack = fInterpreted->GetExecutionStack();
			calcblock* frame = stack->At(stack->Count() - 1).fState->fFrame;
			for (const std::string& name : inLocals) {
				uBYTE pascal[256] = { uBYTE(name.size()) };
				std::memcpy(pascal + 1, name.data(), name.size());
				VRefPtr<VDataSource_variable> local(new VDataSource_variable(fContext.Get(), kPointerLocal, pascal, VDataSource::kConvert), false);
				local->SetExecutionFrame(frame);
				StLanguageValue cell;
				*into += name + "=" + std::to_string(local->GetStamp()) + ":" + (local->GetValue(*cell) == kDsOK ? DisplayValue(*cell) : std::string("<none>")) + " ";
			}
			*into += "| ";
		};
		for (bool compiled : { false, true }) {
			SetMethodCompilationEnabled(compiled);
			seen.emplace_back();
			into = &seen.back();
			*into += std::to_string(Run(inText)) + ": ";
		}
		return seen;
	}
};

} // namespace

// A callee's locals stored once or more on calls that keep them in the frame, read by name on
// every third call: each call's counters start from 1, and a local the call makes late is none
// before it.
TEST_F(CompiledCalleeLocalStampsTest, EachCallsLocalsCountFromOne)
{
	fDatabase.AddMethod(VString("Inner"));
	fDb.AddMethodText("Inner", "If ($1%3=0)\nalert_show(\"before\")\nEnd if\n$v:=\"a\"+value_to_text($1)\n$v:=$v+\"b\"\n$n:=$1\n$n:=$n+1\n$n:=$n*2\n"
							   "If ($1%3=0)\nalert_show(\"x\")\nEnd if\nIf ($1%2=0)\n$late:=$1\nEnd if");
	const std::vector<std::string> seen = SeenBothWays("For ($i;1;9)\nInner($i)\nEnd for", { "v", "n", "late" });
	EXPECT_EQ(seen[1], seen[0]);
	EXPECT_NE(seen[0].find("v=2:a3b n=3:8 late=0:<none> |"), std::string::npos) << seen[0];
}

// The same with a declared local and a text that takes a value of its own kind only on some
// calls: the declaration counts nothing, each store counts one.
TEST_F(CompiledCalleeLocalStampsTest, DeclaredLocalsCountTheirStores)
{
	fDatabase.AddMethod(VString("Declaring"));
	fDb.AddMethodText("Declaring", "variable_declare_text($t)\nvariable_declare_long($k)\nIf ($1%2=0)\n$t:=\"t\"\n$k:=$1+0.5\nEnd if\n$k:=$k+1\n"
								   "If ($1%4=0)\nalert_show(\"x\")\nEnd if");
	const std::vector<std::string> seen = SeenBothWays("For ($i;1;12)\nDeclaring($i)\nEnd for", { "t", "k" });
	EXPECT_EQ(seen[1], seen[0]);
}

// Texts beside objects and a collection, which the end of a call lets go another way: their
// counters start from 1 on the next call too.
TEST_F(CompiledCalleeLocalStampsTest, LocalsBesideObjectsCountFromOne)
{
	fDatabase.AddMethod(VString("Mixed"));
	fDb.AddMethodText("Mixed", "$t:=\"a\"\n$o:=object_create(\"k\";$1)\n$o:=object_create(\"k\";$1+1)\n$u:=$t+\"!\"\n$u:=$u+\"?\"\n$c:=collection_create($1)\n"
							   "If ($1%3=0)\nalert_show(\"x\")\nEnd if");
	const std::vector<std::string> seen = SeenBothWays("For ($i;1;9)\nMixed($i)\nEnd for", { "t", "o", "u", "c" });
	EXPECT_EQ(seen[1], seen[0]);
}
