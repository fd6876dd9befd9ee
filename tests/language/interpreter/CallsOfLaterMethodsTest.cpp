// Code that calls a method the code's database did not have when the code was tokenized: the
// call finds the method once it exists, and raises the unknown-method error while it does not.

#include "InterpretedHarness.h"

#include "platform/base/VErrorContext.h"
#include "runtime/errors/LanguageErrors.h"

#include <string>

namespace {

class CallsOfLaterMethodsTest : public InterpretedTest {
protected:
	// A run of its own: the errors an earlier run left on the task are not this one's.
	int16_t RunAlone(const std::string& inText)
	{
		ulmo::VErrorTaskContext::GetCurrent()->GetContext()->Flush();
		return Run(inText);
	}
};

} // namespace

TEST_F(CallsOfLaterMethodsTest, ACallFindsItsMethodWhenItRunsAndFailsLoudlyWithoutIt)
{
	// The parser's database never learns "Later": every text below is tokenized without it.
	struct Case {
		const char* fText;
		const char* fLocal; // its value once "Later" exists
	};
	const Case cases[] = {
		{ "$r:=Later(2)\n$after:=1", "r" }, // in an expression
		{ "$r:=1+Later (2;3)\n$after:=1", "r" }, // a blank before "(", two arguments
		{ "<>seen:=0\nLater(4)\n$r:=<>seen\n$after:=1", "r" }, // a line of its own
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(RunAlone(c.fText), kErrorNoMethod);
		EXPECT_EQ(Local("after"), "<none>") << "the run stops at the call";
	}

	fDb.AddMethodText("Later", "<>seen:=$1\n$0:=$1*10");
	const char* results[] = { "20", "21", "4" };
	for (size_t i = 0; i < std::size(cases); ++i) {
		SCOPED_TRACE(cases[i].fText);
		EXPECT_EQ(RunAlone(cases[i].fText), 0);
		EXPECT_EQ(Local(cases[i].fLocal), results[i]);
		EXPECT_EQ(Local("after"), "1");
	}
}
