// The application's event-call method as its code sees it: a method installs it with the
// language's command, the user's clicks and keys run it in its own process with the event
// variables set, and the query command names it.

#include "MethodDatabase.h"
#include "support/WindowEventsFixture.h"

#include "app/ProgramEntry.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/BackgroundEventProcess.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VOnEventCallBackController.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

using namespace ulmo;

namespace {

class EventMethods : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		ASSERT_TRUE(StartRuntime());
		// Every event seen leaves its variables in interprocess variables, and counts.
		fHost.AddMethodText("OnEvent",
			"<>count:=<>count+1\r<>down:=Mousedown\r<>x:=Mousex\r<>y:=Mousey\r<>proc:=Mouseproc\r<>key:=Keycode\r<>mods:=Modifiers\r<>ran:=process_current");
		fHost.AddMethodText("Install", "<>count:=0\revent_call_method_set(\"OnEvent\";\"Watcher\")");
		fHost.AddMethodText("InstallBroken", "<>count:=0\revent_call_method_set(\"Broken\")");
		fHost.AddMethodText("Broken", "<>count:=<>count+1\rerror_throw(77;\"broken\")");
		fHost.AddMethodText("Stop", "event_call_method_set(\"\")");
		fHost.AddMethodText("Ask", "If (event_call_method_get=\"OnEvent\")\r<>asked:=1\rElse\r<>asked:=2\rEnd if");
		fHost.BecomeHost();
	}

	void TearDown() override
	{
		fHost.GetEventCallController()->Stop();
		StopBackgroundEventProcess();
		WindowEventsFixture::TearDown();
		fHost.StopBeingHost();
	}

	// Runs the method in a process of its own, as the application's code runs, until it ends.
	void RunInProcess(const char* inMethod)
	{
		std::atomic<bool> done{ false };
		VString name(inMethod);
		sLONG number = NewLanguageProcess([&](VQzTask* inProcess, IRefCountable*) {
			(void)fHost.ExecuteProjectMethodByName(inProcess->GetOwnLanguageContext(), name);
			done.store(true);
		},
			0, name, kNewProcessType, kProcessDatabaseContext | kProcessLanguageContext, nullptr);
		ASSERT_GT(number, 0);
		ASSERT_TRUE(RunUntil([&] { return done.load(); })) << inMethod;
	}

	sLONG Interprocess(const char* inName)
	{
		sLONG value = 0;
		GetRuntimeLanguage().ReadInterprocessLong(fHost.GetTestContext(), VString(inName), value);
		return value;
	}

	// Installs the event method as the application's code does, and lets its process reach
	// its first wait.
	sLONG InstallFromCode()
	{
		RunInProcess("Install");
		VOnEventCallBackController* controller = fHost.GetEventCallController();
		EXPECT_TRUE(RunUntil([&] { return controller->IsRunning(); }));
		Settle();
		return controller->GetProcessNumber();
	}

	MethodDatabase fHost;
};

TEST_F(EventMethods, AnInstalledMethodRunsForClicksAndKeysWithTheEventVariables)
{
	sLONG listener = StartListener();
	NewWindow(listener, { 100, 100, 300, 300 }); // content from 100, 120
	sLONG watcher = InstallFromCode();
	ASSERT_GT(watcher, 0);
	EXPECT_EQ(EventOwnerProcess.load(), watcher);

	struct Case {
		const char* fName;
		std::function<void()> fInject;
		sLONG fDown, fX, fY, fProcess, fKey, fModifiers;
	};
	const Case cases[] = {
		{ "right click in the window", [] { VWindowMgr::Get().InjectMouseDown({ 150.7, 160.2 }, VMouseButton::kRight, kShiftKey); }, 1, 50, 40, listener, 0, 0x1200 },
		{ "letter key", [] { VWindowMgr::Get().InjectKey('q', kCommandKey); }, 0, 0, 0, 0, 'q', 0x100 },
		{ "function key F2", [] { VWindowMgr::Get().InjectKey(kFirstFunctionKey + 1); }, 0, 0, 0, 0, -0x78, 0 },
	};
	sLONG count = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		test.fInject();
		++count;
		ASSERT_TRUE(RunUntil([&] { return Interprocess("count") == count; }));
		EXPECT_EQ(Interprocess("ran"), watcher);
		EXPECT_EQ(Interprocess("down"), test.fDown);
		EXPECT_EQ(Interprocess("x"), test.fX);
		EXPECT_EQ(Interprocess("y"), test.fY);
		EXPECT_EQ(Interprocess("proc"), test.fProcess);
		EXPECT_EQ(Interprocess("key"), test.fKey);
		EXPECT_EQ(Interprocess("mods"), test.fModifiers);
	}
	// The method passed the click on: the window's process had it too.
	ASSERT_TRUE(RunUntil([&] { return !TakenBy(listener).empty(); }));
	EXPECT_TRUE(TakenBy(listener)[0].fEvent.IsMouseDown());
}

TEST_F(EventMethods, TheQueryNamesTheRunningMethodAndAnEmptyNameStopsIt)
{
	RunInProcess("Ask");
	EXPECT_EQ(Interprocess("asked"), 2) << "nothing installed yet";
	sLONG watcher = InstallFromCode();
	ASSERT_GT(watcher, 0);
	RunInProcess("Ask");
	EXPECT_EQ(Interprocess("asked"), 1);

	RunInProcess("Stop");
	VOnEventCallBackController* controller = fHost.GetEventCallController();
	ASSERT_TRUE(RunUntil([&] { return controller->GetProcessNumber() == -1; }));
	EXPECT_EQ(EventOwnerProcess.load(), -1);
	RunInProcess("Ask");
	EXPECT_EQ(Interprocess("asked"), 2);
	// Stopped, no key runs the method any more.
	VWindowMgr::Get().InjectKey('z');
	Settle();
	EXPECT_EQ(Interprocess("count"), 0);
}

TEST_F(EventMethods, AMethodThatFailsEndsTheProcessAtItsFirstEvent)
{
	RunInProcess("InstallBroken");
	VOnEventCallBackController* controller = fHost.GetEventCallController();
	ASSERT_TRUE(RunUntil([&] { return controller->IsRunning(); }));
	Settle();
	VWindowMgr::Get().InjectKey('k');
	ASSERT_TRUE(RunUntil([&] { return controller->GetProcessNumber() == -1; }));
	EXPECT_EQ(Interprocess("count"), 1);
	EXPECT_EQ(EventOwnerProcess.load(), -1);
}

TEST_F(EventMethods, TheVariablesReadZeroBeforeTheFirstEvent)
{
	sLONG watcher = InstallFromCode();
	VRefPtr<VQzTask> process{ FindProcessByNumber(watcher), false };
	ASSERT_TRUE(process);
	ASSERT_TRUE(process->GetOwnLanguageContext());
	for (const char* name : { "Mousedown", "Mousex", "Mousey", "Mouseproc", "Keycode", "Modifiers" }) {
		uBYTE pascal[32] = { uBYTE(std::strlen(name)) };
		std::memcpy(pascal + 1, name, pascal[0]);
		StLanguageValue cell;
		ASSERT_EQ(process->GetOwnLanguageContext()->CopyVariableValue(1, pascal, 0, *cell), 0) << name;
		EXPECT_EQ(cell->fKind, lkLongInteger) << name;
		int32_t value = -1;
		ASSERT_TRUE(LanguageValueToLong(*cell, &value, true)) << name;
		EXPECT_EQ(value, 0) << name;
	}
}

} // namespace
