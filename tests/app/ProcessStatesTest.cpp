// The application's state stacks, one for each process number: a push adds an entry for the
// current process only, a pop takes the top one, and a pop without push changes nothing.

#include "app/application/VQzApplication.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// The current process for the scope, the previous one back after it.
class StCurrentProcess {
public:
	explicit StCurrentProcess(sLONG inProcess)
		: fPrevious(CurrentProcessNumber.exchange(inProcess))
	{}
	~StCurrentProcess() { CurrentProcessNumber.store(fPrevious); }

private:
	sLONG fPrevious;
};

} // namespace

TEST(ProcessStates, EachProcessHasAStackOfItsOwn)
{
	const char* args[] = { "qz" };
	VQzApplication application(1, args);
	{
		StCurrentProcess process(3);
		application.PushProcessState();
		application.PushProcessState();
	}
	{
		StCurrentProcess process(5);
		application.PopProcessState(); // none of its own: nothing
		application.PushProcessState();
	}
	EXPECT_EQ(application.CountProcessStates(3), 2u);
	EXPECT_EQ(application.CountProcessStates(5), 1u);
	{
		StCurrentProcess process(3);
		application.PopProcessState();
		EXPECT_EQ(application.CountProcessStates(3), 1u);
		application.PopProcessState();
		application.PopProcessState();
		EXPECT_EQ(application.CountProcessStates(3), 0u);
	}
	EXPECT_EQ(application.CountProcessStates(5), 1u);
}
