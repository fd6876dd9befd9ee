// The debugger's step-into request is taken by the commands that start a process or post a
// call, also when they fail (the error numbers are checked through qzlang, where the errors
// wait on a context).

#include "language/commands/ShippedCatalogTest.h"
#include "runtime/tasks/ProcessControl.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class ProcessStepIntoTest : public ShippedCatalogTest {
protected:
	void TearDown() override { StepIntoProcessRequest() = false; }
};

TEST_F(ProcessStepIntoTest, StartingCommandsTakeTheRequest)
{
	for (int32_t command : { 317, 1389, 1391 }) {
		SCOPED_TRACE(command);
		StepIntoProcessRequest() = true;
		if (command == 1391)
			Run(command, { &Long(0), &Text("No such method") });
		else if (command == 1389)
			Run(command, { &Text("w"), &Text("No such method") });
		else
			Run(command, { &Text("No such method"), &Long(0), &Text("p") });
		(void)TakeErrors();
		EXPECT_FALSE(StepIntoProcessRequest().load());
	}
	EXPECT_FALSE(TakeStepIntoProcessRequest());
	StepIntoProcessRequest() = true;
	EXPECT_TRUE(TakeStepIntoProcessRequest());
	EXPECT_FALSE(StepIntoProcessRequest().load());
}

} // namespace
