// Requests between processes (pause, delay, resume, abort) that the target consumes itself,
// hiding, the queries by name and kind, and the process list.

#include "ProcessTestSupport.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VMessage.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;
using namespace processtest;

namespace {

// Gives each test its own task manager and counting processes that serve as targets for the
// requests.
class ProcessControlTest : public ::testing::Test {
protected:
	void SetUp() override { VQzTaskManager::Set(&fManager); }
	// The processes use fCounter and fStop of this fixture, so they must all have ended before it
	// goes. fStop lets the counters leave their loop, the abort ends whatever is still paused or
	// delayed, and only then is the manager taken away.
	void TearDown() override
	{
		fStop.store(1);
		EXPECT_TRUE(AbortAllProcesses());
		VQzTaskManager::Set(nullptr);
	}

	// A cooperative process that counts, looking at its requests at every step.
	sLONG StartCounter(const char* inName = "Counter", sLONG inType = kNewProcessType)
	{
		return NewLanguageProcess(
			[this](VQzTask* inProcess, IRefCountable*) {
				while (fStop.load() == 0 && !inProcess->GetTask()->IsDying()) {
					fCounter.fetch_add(1);
					// Pausing and delaying take hold here, inside the target. A loop without this
					// call would leave the requests pending.
					inProcess->HandlePendingRequests();
					// Gives the other cooperative processes their turn, and sets the pace at which
					// fCounter grows.
					VTask::Sleep(1);
				}
			},
			0, VString(inName), inType, kProcessWaitForStart, nullptr);
	}

	// Gives -1 when no process has the number. The false makes the pointer take over the reference
	// that FindProcessByNumber returns.
	sLONG UserStateOf(sLONG inNumber)
	{
		VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
		return process ? process->GetTask()->GetUserState() : -1;
	}

	// The counter stands still over a few milliseconds of others running.
	bool CounterStands()
	{
		sLONG before = fCounter.load();
		VTask::Sleep(30);
		return fCounter.load() == before;
	}

	VQzTaskManager fManager;
	std::atomic<sLONG> fCounter{ 0 };
	std::atomic<int> fStop{ 0 };
};

TEST_F(ProcessControlTest, APausedProcessStopsUntilResumed)
{
	sLONG number = StartCounter();
	ASSERT_GE(number, 1);
	// Proves that the process runs at all; otherwise a counter that stands still would say nothing
	// about the pause.
	ASSERT_TRUE(WaitUntil([&] { return fCounter.load() > 3; }));
	PauseProcess(number);
	// PauseProcess only leaves a request, and the state changes when the target handles it.
	ASSERT_TRUE(WaitUntil([&] { return UserStateOf(number) == kPausedUserState; }));
	EXPECT_TRUE(CounterStands());
	ResumeProcess(number);
	// Read after the resume, so the counter may already have moved; three more steps are required
	// from this value on.
	sLONG paused = fCounter.load();
	EXPECT_TRUE(WaitUntil([&] { return fCounter.load() > paused + 3; }));
	EXPECT_EQ(UserStateOf(number), 0);
}

TEST_F(ProcessControlTest, ADelayOfZeroDoesNothingAndADelayTakesOverAPause)
{
	sLONG number = StartCounter();
	ASSERT_GE(number, 1);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	DelayProcess(number, 0);
	DelayProcess(number, -5);
	// Neither zero nor a negative length leaves a request behind.
	EXPECT_FALSE(process->HasRequest(kProcessDelayRequest));

	PauseProcess(number);
	ASSERT_TRUE(WaitUntil([&] { return UserStateOf(number) == kPausedUserState; }));
	DelayProcess(number, 200);
	// Woken at once, it takes the delay, and runs again once it is over, unresumed.
	EXPECT_TRUE(WaitUntil([&] { return UserStateOf(number) == kDelayedUserState; }));
	// The delay must outlast the 30 milliseconds this check sleeps, or the counter would start
	// again during it.
	EXPECT_TRUE(CounterStands());
	sLONG before = fCounter.load();
	// If the pause were still in force after the delay, the counter would stand here for good,
	// since the test calls no ResumeProcess.
	EXPECT_TRUE(WaitUntil([&] { return fCounter.load() > before + 3; }));
}

// A delay lasts its length whatever else wakes the task: a wake left by a semaphore, a
// worker, a form's call or another wait, a message it executes meanwhile, a resume asked
// before the delay began. A resume or an abort request ends it.
TEST_F(ProcessControlTest, OnlyAResumeOrAnAbortEndsADelayEarly)
{
	struct Case {
		const char* fName;
		std::function<void(VQzTask*)> fBefore; // while the process runs, before its delay
		std::function<void(VQzTask*)> fDuring;
		// Whether fDuring is expected to cut the delay short.
		bool fEnds;
	};
	auto nothing = [](VQzTask*) {};
	std::atomic<int> executed{ 0 };
	const Case cases[] = {
		{ "a bare wake", nothing, [](VQzTask* inProcess) { inProcess->GetTask()->SetMessageQueueEvent(); }, false },
		{ "a message", nothing,
			[&executed](VQzTask* inProcess) {
				VRefPtr<VMessage> message(new VFunctionMessage([&executed] { executed.fetch_add(1); }), false);
				ASSERT_EQ(message->PostTo(inProcess->GetTask()), VE_OK);
				// A failed ASSERT leaves only this lambda; the test itself goes on with its
				// checks.
				ASSERT_TRUE(WaitUntil([&executed] { return executed.load() == 1; })) << "executed during the delay";
			},
			false },
		{ "a resume before the delay", [](VQzTask* inProcess) { ResumeProcess(inProcess->GetNumber()); }, nothing, false },
		{ "a resume", nothing, [](VQzTask* inProcess) { ResumeProcess(inProcess->GetNumber()); }, true },
		{ "an abort request", nothing,
			[](VQzTask* inProcess) {
				// Sets the request alone instead of calling Abort, then wakes the task to look at
				// it. As the bare wake of the first case ends nothing, it must be the request that
				// ends the delay.
				inProcess->SetRequest(kProcessAbortRequest);
				inProcess->GetTask()->SetMessageQueueEvent();
			},
			true },
	};
	for (const Case& c : cases) {
		// The process refers to both flags, which live for one turn of the loop, so its death is
		// waited for at the end of the turn.
		std::atomic<bool> go{ false }, ended{ false };
		sLONG number = NewLanguageProcess(
			[&](VQzTask* inProcess, IRefCountable*) {
				// This loop does not call HandlePendingRequests, so a resume asked by fBefore is
				// still there when the delay begins.
				while (!go.load())
					VTask::Sleep(1);
				// Called by a process on itself, it returns only when the delay is over. The
				// length is far beyond the 50 milliseconds watched below, so ended becoming true
				// there means an early end.
				DelayProcess(inProcess->GetNumber(), 60000);
				ended.store(true);
			},
			0, VString("Delayed"), kNewProcessType, kProcessWaitForStart, nullptr);
		ASSERT_GE(number, 1) << c.fName;
		VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
		c.fBefore(process.Get());
		go.store(true);
		// fDuring may act only once the delay has begun; before that, a resume would be the case
		// of the one asked too early.
		ASSERT_TRUE(WaitUntil([&] { return UserStateOf(number) == kDelayedUserState; })) << c.fName;
		c.fDuring(process.Get());
		if (c.fEnds) {
			EXPECT_TRUE(WaitUntil([&] { return ended.load(); })) << c.fName;
		} else {
			VTask::Sleep(50);
			EXPECT_FALSE(ended.load()) << c.fName;
			EXPECT_EQ(UserStateOf(number), kDelayedUserState) << c.fName;
			// Lets the process finish, and shows that the earlier wake has not made the delay deaf
			// to a real resume.
			ResumeProcess(number);
			EXPECT_TRUE(WaitUntil([&] { return ended.load(); })) << c.fName;
		}
		ASSERT_TRUE(process->GetTask()->WaitForDeath(10000)) << c.fName;
	}
}

TEST_F(ProcessControlTest, ControlOfTheCallingProcessAndOfUnknownNumbers)
{
	// Tells how far the process got: 1 when its resume of itself left no delay request, 2 when it
	// did, 3 when its pause has ended.
	std::atomic<int> resumedSelf{ 0 };
	sLONG number = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			ResumeProcess(inProcess->GetNumber()); // nothing on itself
			resumedSelf.store(inProcess->HasRequest(kProcessDelayRequest) ? 2 : 1);
			PauseProcess(inProcess->GetNumber()); // pauses at once, until resumed
			resumedSelf.store(3);
		},
		0, VString("Self"), kNewProcessType, kProcessWaitForStart, nullptr);
	ASSERT_GE(number, 1);
	ASSERT_TRUE(WaitUntil([&] { return UserStateOf(number) == kPausedUserState; }));
	// Still 1 and not 3, so PauseProcess has held its caller inside the call.
	EXPECT_EQ(resumedSelf.load(), 1);
	ResumeProcess(number);
	EXPECT_TRUE(WaitUntil([&] { return resumedSelf.load() == 3; }));

	// None of these numbers belongs to a process here. The calls have to return without effect,
	// and HideProcess reports 0.
	for (sLONG bad : { -1, 0, 77 }) {
		PauseProcess(bad);
		ResumeProcess(bad);
		DelayProcess(bad, 10);
		ShowProcess(bad);
		EXPECT_EQ(HideProcess(bad), 0);
	}
}

TEST_F(ProcessControlTest, AbortingKillsTheTaskAndItsWorker)
{
	sLONG number = StartCounter();
	ASSERT_GE(number, 1);
	// This reference keeps the object usable after the abort, when its task is dying.
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	VRefPtr<VQzWorker> own(NewProcessWorker(process.Get()), false);
	MethodToken method;
	VRefPtr<VQzWorker> named(GetOrCreateWorker(VString("N"), &method), false);
	// A named worker served by this process: abort kills it.
	process->SetWorker(named.Get());
	process->Abort();
	// The worker is killed by the time Abort returns, whereas the task may take a while to die and
	// is waited for.
	EXPECT_TRUE(named->IsKilled());
	EXPECT_TRUE(process->GetTask()->WaitForDeath(10000));
}

TEST_F(ProcessControlTest, HidingNamesAndCounts)
{
	sLONG first = StartCounter("Alpha");
	sLONG second = StartCounter("Beta two", -25);
	// Numbers are given out from 1 upwards, and the literal 1 and 2 below rely on it.
	ASSERT_EQ(first, 1);
	ASSERT_EQ(second, 2);
	HideProcess(1); // process 1 is never hidden
	HideProcess(2);
	VRefPtr<VQzTask> one(FindProcessByNumber(1), false);
	VRefPtr<VQzTask> two(FindProcessByNumber(2), false);
	EXPECT_FALSE(one->IsHidden());
	EXPECT_TRUE(two->IsHidden());
	ShowProcess(2);
	EXPECT_FALSE(two->IsHidden());

	EXPECT_EQ(FindProcessByName(VString("Beta two")), 2);
	// The @ stands for any rest of the name, and case is ignored: "beta@" finds "Beta two".
	EXPECT_EQ(FindProcessByName(VString("beta@")), 2);
	// Matches both names, and the process with the lower number is returned.
	EXPECT_EQ(FindProcessByName(VString("@")), 1);
	// No match gives 0, which is no process's number here.
	EXPECT_EQ(FindProcessByName(VString("Gamma")), 0);
	EXPECT_EQ(CountUserProcesses(), 1); // type -25 is the system's
}

TEST_F(ProcessControlTest, TheProcessListDescribesEveryTask)
{
	sLONG number = StartCounter("Listed");
	ASSERT_GE(number, 1);
	HideProcess(number); // below 2: stays visible
	VRefPtr<VJSONArray> list(GetProcessesAsJSON(), false);
	ASSERT_TRUE(list);
	// Both pointers are borrowed from the list, which has to stay alive while they are read.
	const VJSONObject* main = nullptr;
	const VJSONObject* listed = nullptr;
	for (VSize i = 0; i < list->GetCount(); ++i) {
		const VJSONObject* entry = (*list)[i].GetObject();
		ASSERT_NE(entry, nullptr);
		// The main task is recognised by its type code -39, not by its name.
		if (entry->GetProperty(VString("type")).GetNumber() == -39)
			main = entry;
		if (entry->GetProperty(VString("name")).GetString().ToUTF8() == "Listed")
			listed = entry;
	}
	ASSERT_NE(main, nullptr);
	ASSERT_NE(listed, nullptr);
	std::vector<std::string> keys;
	for (VIndex i = 0; i < main->GetCount(); ++i)
		keys.push_back(main->GetNameAt(i).ToUTF8());
	// Comparing the vectors checks the order of the properties along with their names.
	EXPECT_EQ(keys, (std::vector<std::string>{ "name", "sessionID", "number", "ID", "visible", "systemID", "type", "state", "cpuUsage", "cpuTime", "preemptive" }));
	// The main task is no language process: it has number 0, is not visible and has an empty
	// session.
	EXPECT_EQ(main->GetProperty(VString("number")).GetNumber(), 0);
	EXPECT_FALSE(main->GetProperty(VString("visible")).GetBool());
	EXPECT_EQ(main->GetProperty(VString("sessionID")).GetString().ToUTF8(), "");
	EXPECT_FALSE(main->GetProperty(VString("preemptive")).GetBool());

	EXPECT_EQ(listed->GetProperty(VString("number")).GetNumber(), number);
	EXPECT_EQ(listed->GetProperty(VString("type")).GetNumber(), kNewProcessType);
	EXPECT_TRUE(listed->GetProperty(VString("visible")).GetBool());
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	// The ID is the process's unique one, a separate property from the number checked above.
	EXPECT_EQ(listed->GetProperty(VString("ID")).GetNumber(), process->GetUniqueID());
}

// Processes with windows of the window layer.
class ProcessWindowsTest : public ProcessControlTest {
protected:
	void SetUp() override
	{
		// The task manager comes first and is taken away last, so it is there for as long as
		// windows refer to processes.
		ProcessControlTest::SetUp();
		VQzWindowManager::SetApplicationManager(&fWindows);
	}
	void TearDown() override
	{
		// Walks a copy, because disposing of a window may change the manager's own list.
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows())) {
			if (WindowRecord* record = GetMacWindowOfWindow(window))
				MacDisposeWindow(record);
		}
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
		ProcessControlTest::TearDown();
	}
	// Each window is made in front of all others and invisible. It gets its state, with the owning
	// process, before it is shown, and has to be shown for Order to list it.
	VWindow* Open(sLONG inProcess, const char* inTitle)
	{
		WindowRecord* record = NewCWindow({ 100, 100, 300, 250 }, VString(inTitle), false, kDocumentProc, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		CreateWindowState(window, inProcess, GetKindOfMacWindow(record));
		ShowWindow(window);
		return window;
	}
	// The titles of the windows, front to back.
	static std::string Order()
	{
		std::string order;
		for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly); VWindow* window = iterator.Current(); iterator.Next()) {
			VString title;
			window->GetTitle(title);
			order += title.ToUTF8();
		}
		return order;
	}

	VQzWindowManager fWindows;
};

TEST_F(ProcessWindowsTest, BringingAProcessForwardRaisesAllItsWindowsUnlessItIsHidden)
{
	sLONG first = StartCounter("First");
	sLONG second = StartCounter("Second");
	ASSERT_EQ(second, 2);
	Open(first, "a");
	Open(second, "B");
	Open(second, "C");
	Open(first, "d");
	// Opened as a, B, C, d, each in front of the last. Capitals belong to the second process.
	ASSERT_EQ(Order(), "dCBa");

	const sLONG nobody[] = { 0, -1, 9 };
	for (sLONG number : nobody) {
		BringProcessToFront(number, nullptr);
		EXPECT_EQ(Order(), "dCBa") << number;
	}
	BringProcessToFront(second, nullptr);
	std::string order = Order();
	// Both capitals now hold the first two places, in either order, and the windows of the other
	// process keep theirs behind them.
	EXPECT_EQ(order.substr(2), "da") << order;
	EXPECT_EQ(GetWindowProcess(GetFrontManagedWindow(false)), second);

	// A hidden process brings nothing forward.
	BringProcessToFront(first, nullptr);
	EXPECT_EQ(GetWindowProcess(GetFrontManagedWindow(false)), first);
	HideProcess(second);
	BringProcessToFront(second, nullptr);
	EXPECT_EQ(GetWindowProcess(GetFrontManagedWindow(false)), first);
}

TEST(ProcessStates, MapAndTypeTables)
{
	// Pairs of task state and expected process state. Several states share a result, such as 3 and
	// 4 giving 2, and the last one, 10, gives 0.
	const std::pair<sLONG, sLONG> states[] = { { 0, 0 }, { 1, 1 }, { 2, 5 }, { 3, 2 }, { 4, 2 }, { 5, 4 }, { 6, 3 }, { 7, 4 }, { 8, 4 }, { 9, 7 }, { 10, 0 } };
	for (auto [user, language] : states)
		EXPECT_EQ(MapTaskStateToProcessState(user), language) << user;

	// The task is never started; the type code is read from the object alone.
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [](VTask*) { return 0; }), false);
	EXPECT_EQ(GetTaskTypeCode(task.Get()), -40);
	// The last kind gives -40, the same code as the task had before a kind was set.
	const std::pair<OsType, sLONG> kinds[] = { { MakeOsType("WKPL"), -41 }, { MakeOsType("DBQC"), -49 }, { MakeOsType("HTLF"), -58 }, { MakeOsType("qzut"), -40 } };
	for (auto [kind, type] : kinds) {
		task->SetKind(kind);
		EXPECT_EQ(GetTaskTypeCode(task.Get()), type) << kind;
	}
	EXPECT_EQ(GetTaskTypeCode(VTask::GetMain()), -39);

	VString text;
	// A null task is accepted and leaves the text empty.
	GetTaskSystemID(nullptr, text);
	EXPECT_TRUE(text.IsEmpty());
	GetTaskSystemID(VTask::GetMain(), text);
	EXPECT_EQ(text.ToUTF8(), std::to_string(VTask::GetMain()->GetSystemID()));
}

} // namespace
