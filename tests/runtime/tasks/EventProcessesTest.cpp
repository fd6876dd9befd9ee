// The event-call process, which runs the installed method for every mouse-down and key-down
// with the event variables, and the background event process of application events.

#include "support/WindowEventsFixture.h"

#include "runtime/tasks/BackgroundEventProcess.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VOnEventCallBackController.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using namespace ulmo;

namespace {

// A method of the test: a function run in the event process.
class TestMethod : public IRefCountable {
public:
	// The function is moved in and may refer to locals of the test, which must then outlive every
	// run of the method.
	explicit TestMethod(std::function<sLONG()> inRun)
		: fRun(std::move(inRun))
	{}
	// Its result becomes the result of ExecuteMethod: the tests return 0 to keep the event process
	// going and -1 to end it.
	std::function<sLONG()> fRun;
};

// The language's side: finds the test's methods by name, records the event variables and
// the database methods run.
class TestHost : public VNoEventProcessHost {
public:
	// Searches in the order of adding, so of two methods with the same name the earlier one is
	// found. The pointer handed out has been retained for the caller, while fMethods keeps its own
	// reference. An unknown name gives null.
	IRefCountable* FindMethod(VQzDatabase*, const VString& inName) override
	{
		for (auto& [name, method] : fMethods) {
			if (name == inName)
				return RetainRefCountable(method.Get());
		}
		return nullptr;
	}
	void SetEventVariables(VQzTask*, const VEventCallVariables& inValues) override { fVariables.push_back(inValues); }
	// Notes the process number before the run, so fRunIn has an entry for a failing method too.
	// The cast holds because FindMethod hands out nothing but TestMethod objects.
	sLONG ExecuteMethod(VQzTask* inProcess, IRefCountable* inMethod) override
	{
		fRunIn.push_back(inProcess->GetNumber());
		return static_cast<TestMethod*>(inMethod)->fRun();
	}
	// Slot 14 is the one database method this host can have, and only after a test sets
	// fHasActivationMethod.
	bool HasDatabaseMethod(VQzDatabase*, sLONG inSlot) override { return fHasActivationMethod && inSlot == 14; }
	void ExecuteDatabaseMethod(VQzDatabase*, sLONG inSlot, sLONG inParameter) override { fDatabaseMethods.emplace_back(inSlot, inParameter); }
	bool IsApplicationRunning() override { return true; }
	bool HasFormWindow(sLONG) override { return fHasFormWindow.load(); }
	void HandleApplicationCommand(const VQzEvent& inEvent) override { fCommands.push_back(inEvent.fCommand); }

	std::vector<std::pair<VString, VRefPtr<TestMethod>>> fMethods;
	std::vector<VEventCallVariables> fVariables;
	std::vector<sLONG> fRunIn;
	bool fHasActivationMethod = false;
	std::atomic<bool> fHasFormWindow{ false };
	std::vector<OsType> fCommands;
	// Slot and parameter of each run, in order: activation gives { 14, 1 }, deactivation { 14, 2
	// }.
	std::vector<std::pair<sLONG, sLONG>> fDatabaseMethods;
};

// Puts fHost in the place of the language for one test, so that whatever the event processes look
// up or run ends in its records.
class EventProcesses : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		// Install returns the host that was there before, which TearDown puts back.
		fHostInstalled = EventProcessHostSlot().Install(&fHost);
		AddMethod("OnEvent", [] { return 0; });
	}

	// The order matters: both processes are told to stop and the base is torn down while fHost is
	// still installed, since they may call it until then. The slot must not keep pointing at
	// fHost, which goes away with the fixture. The pass-on flag is shared by all tests, so it is
	// set again in case a method cleared it.
	void TearDown() override
	{
		// An empty method name is the request to stop.
		fController->Install(nullptr, VString(), VString());
		StopBackgroundEventProcess();
		WindowEventsFixture::TearDown();
		EventProcessHostSlot().Install(fHostInstalled);
		EventPassOnFlag.store(true);
	}

	void AddMethod(const char* inName, std::function<sLONG()> inRun)
	{
		fHost.fMethods.emplace_back(VString(inName), VRefPtr<TestMethod>::Make(std::move(inRun)));
	}

	// Installs the method and lets the process reach its first wait.
	sLONG InstallEventCall(const char* inMethod = "OnEvent")
	{
		// Install returns before the process is sure to run, so the running state is waited for
		// before the number is read.
		EXPECT_TRUE(fController->Install(nullptr, VString("Events"), VString(inMethod)));
		EXPECT_TRUE(RunUntil([&] { return fController->IsRunning(); }));
		Settle();
		return fController->GetProcessNumber();
	}

	TestHost fHost;
	IEventProcessHost* fHostInstalled = nullptr;
	VRefPtr<VOnEventCallBackController> fController = VRefPtr<VOnEventCallBackController>::Make();
};

TEST_F(EventProcesses, KeyDownsSetTheKeyCodeAndModifiers)
{
	sLONG number = InstallEventCall();
	ASSERT_GT(number, 0);
	// Holds the event-call process's number while it runs and -1 once it has ended, as the later
	// tests check.
	EXPECT_EQ(EventOwnerProcess.load(), number);
	struct Case {
		uint32_t fKey;
		uint32_t fModifiers;
		// For characters this is the low byte: 'a' is 97 and 0x20AC gives 0xAC. Function keys
		// count up from -0x7A, so F12 is -0x7A + 11 = -0x6F.
		sLONG fKeyCode;
		// The bits of keys held together add up, as in 0x900 for command with alt.
		sLONG fLanguageModifiers;
	};
	const Case cases[] = {
		{ 'a', 0, 97, 0 },
		{ 'A', kShiftKey, 65, 0x200 },
		{ kFirstFunctionKey, 0, -0x7A, 0 }, // F1
		{ kFirstFunctionKey + 11, kCommandKey | kAltKey, -0x6F, 0x900 }, // F12
		{ kKeyLeftArrow, kControlKey, 28, 0x1000 },
		{ 0x20AC, 0, 0xAC, 0 }, // the low byte of a character beyond one byte
	};
	for (const Case& test : cases) {
		// If key-ups were seen, each case would leave two records, and the exact count below would
		// fail.
		VWindowMgr::Get().InjectKey(test.fKey, test.fModifiers, false); // key-ups are not seen
		VWindowMgr::Get().InjectKey(test.fKey, test.fModifiers);
	}
	ASSERT_TRUE(RunUntil([&] { return fHost.fVariables.size() == std::size(cases); }));
	// The wait above ends as soon as the count is reached. Settling gives a surplus call time to
	// show before the count is checked again.
	Settle();
	ASSERT_EQ(fHost.fVariables.size(), std::size(cases));
	for (size_t index = 0; index < std::size(cases); ++index) {
		const VEventCallVariables& seen = fHost.fVariables[index];
		EXPECT_EQ(seen.fKeyCode, cases[index].fKeyCode) << index;
		EXPECT_EQ(seen.fModifiers, cases[index].fLanguageModifiers) << index;
		EXPECT_EQ(seen.fMouseDown, 0) << index;
	}
	// Each of the six calls ran in the process whose number the install gave.
	EXPECT_EQ(fHost.fRunIn, std::vector<sLONG>(std::size(cases), number));
}

TEST_F(EventProcesses, MouseDownsGiveTheWindowsPointProcessAndRightButton)
{
	sLONG listener = StartListener();
	NewWindow(listener, { 100, 100, 300, 300 }); // content from 100, 120
	InstallEventCall();
	VWindowMgr::Get().InjectMouseDown({ 150.7, 160.2 }, VMouseButton::kRight, kAltKey);
	VWindowMgr::Get().InjectMouseUp({ 150.7, 160.2 }, VMouseButton::kRight);
	ASSERT_TRUE(RunUntil([&] { return fHost.fVariables.size() == 1; }));
	// The point is in the content's coordinates with the fraction dropped: 150.7 - 100 gives 50
	// and 160.2 - 120 gives 40. The modifiers are 0x800 for alt plus 0x1000 for the right button,
	// the same bit the control key sets.
	EXPECT_EQ(fHost.fVariables[0], (VEventCallVariables{ 1, 50, 40, listener, 0, 0x1800 }));
}

TEST_F(EventProcesses, AMethodClearingThePassOnFlagKeepsTheClickFromItsWindow)
{
	sLONG listener = StartListener();
	NewWindow(listener, { 0, 0, 100, 100 });
	// Captured by reference, so the installed method changes its behaviour without a new install.
	bool passOn = false;
	AddMethod("Filter", [&] {
		if (!passOn)
			EventPassOnFlag.store(false);
		return 0;
	});
	InstallEventCall("Filter");
	VWindowMgr::Get().InjectMouseDown({ 50, 50 });
	ASSERT_TRUE(RunUntil([&] { return fHost.fVariables.size() == 1; }));
	// That a click does not arrive can't be waited for, so everything pending is given time to run
	// first.
	Settle();
	EXPECT_TRUE(TakenBy(listener).empty());
	// Nothing in this test sets the flag back to true, so the second click getting through shows
	// that clearing it holds for one event only.
	passOn = true;
	VWindowMgr::Get().InjectMouseDown({ 50, 50 });
	ASSERT_TRUE(RunUntil([&] { return TakenBy(listener).size() == 1; }));
	EXPECT_TRUE(TakenBy(listener)[0].fEvent.IsMouseDown());
}

TEST_F(EventProcesses, InstallingAgainSwapsTheMethodAndAnEmptyNameStops)
{
	sLONG number = InstallEventCall();
	std::vector<sLONG> ran;
	AddMethod("Second", [&] {
		ran.push_back(2);
		return 0;
	});
	ASSERT_TRUE(fController->Install(nullptr, VString("Renamed"), VString("Second")));
	// The running process is kept: the same number now serves another method.
	EXPECT_EQ(fController->GetProcessNumber(), number);
	VString name;
	fController->GetRunningMethodName(name);
	EXPECT_EQ(name, VString("Second"));
	// The name alone could change without effect; a key proves that the process really runs the
	// new method.
	VWindowMgr::Get().InjectKey('x');
	ASSERT_TRUE(RunUntil([&] { return !ran.empty(); }));

	ASSERT_TRUE(fController->Install(nullptr, VString(), VString()));
	// The process ends some time after Install has returned, so both signs of its end are waited
	// for.
	ASSERT_TRUE(RunUntil([&] { return !fController->IsRunning() && fController->GetProcessNumber() == -1; }));
	fController->GetRunningMethodName(name);
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_EQ(EventOwnerProcess.load(), -1);
}

TEST_F(EventProcesses, AFailingMethodEndsTheProcessAndTheNextInstallMakesANewOne)
{
	AddMethod("Failing", [] { return -1; });
	sLONG first = InstallEventCall("Failing");
	VWindowMgr::Get().InjectKey('x');
	// No Install asks for this end: the result -1 alone makes the process leave and give up its
	// number.
	ASSERT_TRUE(RunUntil([&] { return fController->GetProcessNumber() == -1; }));
	EXPECT_EQ(EventOwnerProcess.load(), -1);
	sLONG second = InstallEventCall();
	// The new number must be positive, but nothing is expected about how it relates to the first.
	EXPECT_GT(second, 0);
	EXPECT_TRUE(fController->IsRunning());
	(void)first;
}

TEST_F(EventProcesses, OneBackgroundProcessRunsTheActivationMethod)
{
	sLONG number = StartBackgroundEventProcess();
	ASSERT_GT(number, 0);
	// Asked again at once and again after settling, so a second start finds the process both when
	// just made and when waiting.
	EXPECT_EQ(StartBackgroundEventProcess(), number);
	Settle();
	EXPECT_EQ(StartBackgroundEventProcess(), number);
	auto command = [&](OsType inCommand) {
		VSystemEvent event;
		event.fKind = sLONG(kCommandEventKind);
		event.fCommand = inCommand;
		// The process number is what directs the event to the background process.
		event.fProcess = number;
		fEvents->PostEvent(event);
	};
	command(kActivateApplicationCommand); // no method 14: nothing runs
	// The first activation has to be consumed before the method appears, or it would run too and
	// leave three records instead of two.
	Settle();
	fHost.fHasActivationMethod = true;
	command(kActivateApplicationCommand);
	command(kDeactivateApplicationCommand);
	ASSERT_TRUE(RunUntil([&] { return fHost.fDatabaseMethods.size() == 2; }));
	EXPECT_EQ(fHost.fDatabaseMethods, (std::vector<std::pair<sLONG, sLONG>>{ { 14, 1 }, { 14, 2 } }));
	StopBackgroundEventProcess();
	// Stopping is a request as well; the number turns -1 when the process has ended.
	ASSERT_TRUE(RunUntil([&] { return BackgroundEventProcessNumber.load() == -1; }));
}

TEST_F(EventProcesses, TheBackgroundProcessOffersEventsToItsDialogsFirstAndStepsThemWhenIdle)
{
	sLONG number = StartBackgroundEventProcess();
	ASSERT_GT(number, 0);
	Settle();
	VWindow* window = NewWindow(number, { 0, 0, 100, 100 });
	auto form = VRefPtr<VQzFormRecord>::Make(number, window);
	// Marks the form as a dialog of the process, which makes it a candidate for events and idle
	// steps.
	form->fDialog = true;
	fManager.SetFormContext(form.Get(), window);
	auto command = [&] {
		VSystemEvent event;
		event.fKind = sLONG(kCommandEventKind);
		event.fCommand = MakeOsType("Test");
		// Ties the event to the dialog's window.
		event.fWindowRef = fManager.GetReferenceOfWindow(window);
		event.fProcess = number;
		fEvents->PostEvent(event);
	};
	command();
	ASSERT_TRUE(RunUntil([&] { return form->fDialogEventCount == 1; }));
	Settle();
	EXPECT_TRUE(fHost.fCommands.empty()) << "the delegate took it";
	// A refused event goes on to HandleApplicationCommand. The dialog's count still reaches 2,
	// because it is asked before the host.
	form->fDelegateTakesEvents = false;
	command();
	ASSERT_TRUE(RunUntil([&] { return fHost.fCommands.size() == 1; }));
	EXPECT_EQ(form->fDialogEventCount, 2);
	// Without events, the process's dialogs get their step.
	sLONG steps = form->fDialogStepCount;
	// A wake with no event posted, so the process finds nothing to handle and turns to its
	// dialogs.
	ProcessEventsSlot().Get().WakeProcess(number);
	ASSERT_TRUE(RunUntil([&] { return form->fDialogStepCount > steps; }));
	// Takes the form out of the window before the test's reference to it ends.
	fManager.SetFormContext(nullptr, window);
}

// The background process's clock, moved by the test.
std::atomic<sLONG8> FakeTicks{ 1000 };

struct FakeTickClock : IBackgroundTickClock {
	sLONG8 GetTicks() override { return FakeTicks.load(); }
};
FakeTickClock ReadFakeTicks;

class BackgroundIdleEnd : public EventProcesses {
protected:
	void SetUp() override
	{
		// The clock is replaced before a test starts the background process, so the process
		// measures idle time in fake ticks from the beginning.
		EventProcesses::SetUp();
		BackgroundTickClockSlot().Install(&ReadFakeTicks);
	}

	void TearDown() override
	{
		// The base tells the process to stop before its clock is taken away.
		EventProcesses::TearDown();
		BackgroundTickClockSlot().Install(nullptr);
	}

	// Moves the clock and lets the process look at it (it is woken without an event).
	void Advance(sLONG8 inTicks)
	{
		// The clock only moves forward and is not set back between cases, so differences count and
		// not its value.
		FakeTicks.fetch_add(inTicks);
		// After the process has ended the number is -1 and there is nobody to wake.
		if (sLONG number = BackgroundEventProcessNumber.load(); number != -1)
			ProcessEventsSlot().Get().WakeProcess(number);
		Settle();
	}

	// No activation method is installed in these tests, so the event has no effect other than
	// counting as activity.
	void PostActivation(sLONG inProcess)
	{
		VSystemEvent event;
		event.fKind = sLONG(kCommandEventKind);
		event.fCommand = kActivateApplicationCommand;
		event.fProcess = inProcess;
		fEvents->PostEvent(event);
		Settle();
	}
};

TEST_F(BackgroundIdleEnd, EndsOnceIdleLongerThanTheLimitWithoutAFormWindow)
{
	const struct {
		const char* fName;
		bool fFormWindow;
		bool fEventMidway;
		// Ticks added after two halves of the limit. With 0 the idle time is exactly the limit and
		// the process stays; with 1 it is over and the process ends. After an event midway, 1
		// makes it only half the limit plus one.
		sLONG8 fSecondStep;
		bool fEnds;
	} cases[] = {
		{ "idle exactly the limit", false, false, 0, false },
		{ "idle one tick past the limit", false, false, 1, true },
		{ "a form window keeps it", true, false, 1000, false },
		{ "an event starts the count again", false, true, 1, false },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.fName);
		fHost.fHasFormWindow.store(test.fFormWindow);
		sLONG number = StartBackgroundEventProcess();
		ASSERT_GT(number, 0);
		Settle();
		Advance(kBackgroundIdleTicks / 2);
		if (test.fEventMidway)
			PostActivation(number);
		Advance(kBackgroundIdleTicks / 2);
		Advance(test.fSecondStep);
		if (test.fEnds) {
			EXPECT_TRUE(RunUntil([&] { return BackgroundEventProcessNumber.load() == -1; }));
		} else {
			Settle();
			EXPECT_EQ(BackgroundEventProcessNumber.load(), number);
			// A process that stayed must be gone before the next case, or the next start would
			// return it with its idle time already running.
			StopBackgroundEventProcess();
			ASSERT_TRUE(RunUntil([&] { return BackgroundEventProcessNumber.load() == -1; }));
		}
	}
}

} // namespace
