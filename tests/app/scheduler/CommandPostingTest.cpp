// Commands posted to "the process of the user's window" (-1): an edit command goes to the
// process of the active window and names it, nothing is posted without one; another command
// goes to the front document window's process, the front process without one.

#include "support/WindowEventsFixture.h"

#include "app/application/ApplicationActions.h"
#include "runtime/windows/VQzCommand.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class CommandPosting : public WindowEventsFixture {
protected:
	// The command codes the process took, in order.
	std::vector<OsType> Commands(sLONG inProcess) const
	{
		std::vector<OsType> commands;
		for (const Taken& taken : TakenBy(inProcess, false))
			if (taken.fEvent.fKind == sLONG(kCommandEventKind))
				commands.push_back(taken.fEvent.fCommand);
		return commands;
	}
	// The window the process's first command named.
	sLONG FirstCommandWindow(sLONG inProcess) const { return FirstCommand(inProcess).fWindowReference; }
	// The process's first command as it took it.
	VQzCommand FirstCommand(sLONG inProcess) const
	{
		for (const Taken& taken : TakenBy(inProcess, false))
			if (taken.fEvent.fKind == sLONG(kCommandEventKind))
				return GetEventCommand(taken.fEvent);
		return {};
	}
};

} // namespace

TEST_F(CommandPosting, AnEditCommandWithoutAnActiveWindowPostsNothing)
{
	const sLONG a = StartListener();
	EXPECT_FALSE(PostCommandToProcess(-1, MakeOsType("COPY"), 0, 0));
	Settle();
	EXPECT_TRUE(Commands(a).empty());
	EXPECT_TRUE(Commands(1).empty());
}

TEST_F(CommandPosting, AnEditCommandGoesToTheActiveWindowsProcess)
{
	const sLONG a = StartListener();
	const sLONG b = StartListener();
	NewWindow(a, { 0, 0, 100, 100 });
	VWindow* windowB = NewWindow(b, { 200, 0, 300, 100 });
	UpdateActiveWindow(false);
	ASSERT_EQ(GetActiveManagedWindow(), windowB);
	EXPECT_TRUE(PostCommandToProcess(-1, MakeOsType("COPY"), 0, 0));
	ASSERT_TRUE(RunUntil([&] { return Commands(b).size() == 1; }));
	EXPECT_EQ(Commands(b), std::vector<OsType>{ MakeOsType("COPY") });
	EXPECT_EQ(FirstCommandWindow(b), GetWindowReference(windowB)) << "the command names its window";
	EXPECT_TRUE(Commands(a).empty());
}

TEST_F(CommandPosting, AnotherCommandGoesToTheFrontDocumentWindowsProcess)
{
	const sLONG a = StartListener();
	const sLONG b = StartListener();
	NewWindow(b, { 200, 0, 300, 100 });
	NewWindow(a, { 0, 0, 100, 100 });
	EXPECT_TRUE(PostCommandToProcess(-1, MakeOsType("MENU"), 0, 7));
	ASSERT_TRUE(RunUntil([&] { return Commands(a).size() == 1; }));
	EXPECT_TRUE(Commands(b).empty());

	// A process named is taken as it is.
	EXPECT_TRUE(PostCommandToProcess(b, MakeOsType("MENU"), 0, 8));
	ASSERT_TRUE(RunUntil([&] { return Commands(b).size() == 1; }));
}

TEST_F(CommandPosting, TheCommandCarriesBothParametersAndNamesOnlyItsTargetWindow)
{
	const sLONG a = StartListener();
	VWindow* window = NewWindow(a, { 0, 0, 100, 100 });
	UpdateActiveWindow(false);
	ASSERT_EQ(GetActiveManagedWindow(), window);
	struct Case {
		const char* fWhat;
		sLONG fProcess; // 0: the listener named
		OsType fCode;
		sLONG fShort;
		sLONG fLong;
		bool fNamesWindow;
	};
	const Case cases[] = {
		{ "a process named: no window", 0, MakeOsType("MENU"), 5, 9, false },
		{ "the active window's process", -1, MakeOsType("COPY"), 7, -3, true },
		{ "the front document window's process", -1, MakeOsType("HELP"), -2, 40, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		fTaken.clear();
		ASSERT_TRUE(PostCommandToProcess(c.fProcess == 0 ? a : c.fProcess, c.fCode, c.fShort, c.fLong));
		ASSERT_TRUE(RunUntil([&] { return FirstCommand(a).fCode != 0; }));
		const VQzCommand command = FirstCommand(a);
		EXPECT_EQ(command.fCode, c.fCode);
		EXPECT_EQ(command.fShortParameter, c.fShort);
		EXPECT_EQ(command.fLongParameter, c.fLong);
		EXPECT_EQ(command.fWindowReference, c.fNamesWindow ? GetWindowReference(window) : 0);
	}
}
