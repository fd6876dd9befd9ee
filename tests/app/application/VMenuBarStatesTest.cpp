// The per-process stacks of menu-bar states: what a state records, pushes and pops by
// process, a pop of an empty stack, locks seen across stacks.

#include "app/application/VMenuBarStates.h"
#include "forms/menus/VTreeMenuManager.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Pushes and pops menu-bar states while switching the current process number, which alone decides
// whose stack a push or pop works on. Reading a top state or a count names its process instead, so
// one stack can be inspected while another process is current. The fixture gives back the process
// number and drops what the shared menu manager keeps for process 41.
class MenuBarStatesTest : public ::testing::Test {
protected:
	void SetUp() override { fSaved = CurrentProcessNumber.load(); }
	void TearDown() override
	{
		CurrentProcessNumber.store(fSaved);
		GetTreeMenuManager()->ForgetProcess(41);
	}
	sLONG fSaved = 0;
};

} // namespace

TEST_F(MenuBarStatesTest, StacksByProcessAndEmptyPops)
{
	VMenuBarStates states;
	CurrentProcessNumber.store(41);
	// Set before the push, because the state copies the form bar's number when it is made.
	GetTreeMenuManager()->GetProcessMenuBars(41).fFormSource.SetNumber(7);
	states.PushMenuBarState(true);
	VMenuBarState* top = states.GetTopState(41);
	ASSERT_NE(top, nullptr);
	EXPECT_EQ(top->GetProcessNumber(), 41);
	EXPECT_EQ(top->GetFormMenuBarNumber(), 7) << "the form bar of the process when made";
	EXPECT_TRUE(top->GetDisableMenus());
	states.PushMenuBarState(false);
	EXPECT_EQ(states.CountStates(41), 2u);

	CurrentProcessNumber.store(42);
	// Process 42 has pushed nothing, so both of its pops meet an empty stack.
	states.PopMenuBarState();
	EXPECT_EQ(states.CountStates(41), 2u) << "another process's pop leaves the stack alone";
	states.PopMenuBarState();
	EXPECT_EQ(states.CountStates(42), 0u);

	CurrentProcessNumber.store(41);
	states.PopMenuBarState();
	states.PopMenuBarState();
	states.PopMenuBarState(); // one more than was pushed
	EXPECT_EQ(states.CountStates(41), 0u);
	EXPECT_EQ(states.GetTopState(41), nullptr);
}

TEST_F(MenuBarStatesTest, AnyLockedStateOfAnyProcess)
{
	VMenuBarStates states;
	EXPECT_FALSE(states.IsAnyMenuBarStateLocked());
	CurrentProcessNumber.store(41);
	states.PushMenuBarState(false);
	states.PushMenuBarState(false);
	CurrentProcessNumber.store(42);
	states.PushMenuBarState(false);
	EXPECT_FALSE(states.IsAnyMenuBarStateLocked());
	// Process 42 is current here, so the lock is found in a stack other than the current one.
	states.GetTopState(41)->SetLocked(true);
	EXPECT_TRUE(states.IsAnyMenuBarStateLocked());
	CurrentProcessNumber.store(41);
	// Only the upper of process 41's two states was locked; one pop leaves an unlocked state in
	// each stack.
	states.PopMenuBarState();
	EXPECT_FALSE(states.IsAnyMenuBarStateLocked()) << "the locked state went with its pop";
}
