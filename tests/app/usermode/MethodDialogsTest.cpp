// The names of the processes the execute-method dialog and the About command start: one
// counter for both, incremented before each use.

#include "app/usermode/MethodDialogs.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(MethodDialogsTest, AboutAndExecutedMethodsShareOneProcessCounter)
{
	SetMethodProcessCounter(1);
	EXPECT_EQ(NextMethodProcessName(true).ToUTF8(), "M_2");
	EXPECT_EQ(NextMethodProcessName(false).ToUTF8(), "P_3");
	EXPECT_EQ(NextMethodProcessName(false).ToUTF8(), "P_4");
	SetMethodProcessCounter(0);
	EXPECT_EQ(NextMethodProcessName(false).ToUTF8(), "P_1");
	SetMethodProcessCounter(0);
}

