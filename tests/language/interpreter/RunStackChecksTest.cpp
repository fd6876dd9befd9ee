// The stack of running methods checks what its users rely on where asserts are on (the debug
// and sanitizer builds): a run takes off only the entry it pushed, so popping more than was
// pushed stops the program with the condition it broke.

#include "language/interpreter/VDBLanguageContext_interpreted.h"

#include <gtest/gtest.h>

namespace {

#if QZ_ASSERTS_ON
TEST(RunStackChecksDeathTest, PoppingMoreThanWasPushedStops)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	ulmo::VRefPtr<AStack> stack(new AStack, false);
	stack->PushEntry().fSerial = NextExecutionStackSerial();
	stack->Pop();
	EXPECT_TRUE(stack->IsEmpty());
	EXPECT_DEATH(stack->Pop(), "check failed: !fEntries.empty\\(\\)");
}
#endif

} // namespace
