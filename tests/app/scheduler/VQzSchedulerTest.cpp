// The main-task scheduler running language processes: slices in number order, waits on
// values, statuses and events, wakes from threads, and the registration of processes.

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/win32/ShellTraps.h"
#include "app/windows/FormWindows.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "platform/base/VMessage.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageRoot.h"
#include "platform/base/VTaskMgr.h"
#include "widgets/treeview/VTreeViewStack.h"
#include "platform/emulation/MacPorts.h"
#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "support/PascalText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

class SchedulerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		fScheduler = VQzScheduler::Get();
		VQzTaskManager::Set(&fManager);
	}

	void TearDown() override
	{
		RunUntilAllEnded();
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}

	void RunUntilAllEnded()
	{
		fScheduler->RunWhile([] { return IsAnyProcessAlive(); });
	}

	sLONG Start(const char* inName, std::function<void()> inRoutine, sLONG inFlags = 0)
	{
		return NewLanguageProcess([routine = std::move(inRoutine)](VQzTask*, IRefCountable*) { routine(); }, 0, VString(inName), kNewProcessType, inFlags, nullptr);
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzScheduler* fScheduler = nullptr;
	VQzTaskManager fManager;
};

TEST_F(SchedulerTest, ProcessesTakeSlicesInNumberOrder)
{
	std::vector<sLONG> record;
	for (sLONG n = 1; n <= 3; ++n) {
		ASSERT_EQ(Start("P", [&record, n] {
			for (int round = 0; round < 3; ++round) {
				record.push_back(n);
				VTask::YieldNow();
			}
		}),
			n);
	}
	RunUntilAllEnded();
	EXPECT_EQ(record, (std::vector<sLONG>{ 1, 2, 3, 1, 2, 3, 1, 2, 3 }));
	// Ended processes leave the table after their last slice.
	for (sLONG n = 1; n <= 3; ++n)
		EXPECT_FALSE(fScheduler->HasProcessRecord(n));
	EXPECT_TRUE(fScheduler->HasProcessRecord(0));
}

// A yield point's hook runs just before the processor goes to another process, and only then:
// the yields within a slice give nothing away and call nothing.
TEST_F(SchedulerTest, AYieldPointsHookRunsOnlyWhenTheSliceIsGivenAway)
{
	struct Watch {
		int fHooks = 0;
		bool fArmed = false;
		int fOtherRuns = 0;
		int fYields = 0;
		int fSwitchesUnseen = 0;
		bool fDone = false;
	} watch;
	ASSERT_EQ(Start("yielder", [&watch] {
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
		while (std::chrono::steady_clock::now() < end) {
			const int before = watch.fOtherRuns;
			watch.fArmed = false;
			VTask::Yield(
				[](void* inWatch) {
					Watch& w = *static_cast<Watch*>(inWatch);
					++w.fHooks;
					w.fArmed = true;
				},
				&watch);
			++watch.fYields;
			if (watch.fOtherRuns != before && !watch.fArmed)
				++watch.fSwitchesUnseen;
		}
		watch.fDone = true;
	}),
		1);
	ASSERT_EQ(Start("other", [&watch] {
		while (!watch.fDone) {
			++watch.fOtherRuns;
			VTask::YieldNow();
		}
	}),
		2);
	RunUntilAllEnded();
	EXPECT_EQ(watch.fSwitchesUnseen, 0);
	EXPECT_GE(watch.fHooks, 2) << "an 80 ms run spans several slices";
	EXPECT_GE(watch.fOtherRuns, watch.fHooks);
	EXPECT_GT(watch.fYields, 10 * watch.fHooks) << "yields within a slice call no hook";
}

// Under this scheduler running code's yield points come once the coarse clock moves: a process
// busy in a loop that offers one at every step gives the main task its turns a slice at a time,
// through far fewer yields than one every budget of steps.
TEST_F(SchedulerTest, ABusyLoopYieldsByTheClockAndTheMainTaskStillRuns)
{
	EXPECT_TRUE(VYieldPacer::PacedByClock());
	struct Watch {
		int fMainPasses = 0;
		long fSteps = 0;
		uint32_t fYields = 0;
		bool fDone = false;
	} watch;
	ASSERT_EQ(Start("busy", [&watch] {
		VYieldPacer pacer;
		// Until the main task has run a few times (bounded, should the yields never come).
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (watch.fMainPasses < 6) {
			++watch.fSteps;
			if (pacer.Due())
				VTask::Yield();
			if (watch.fSteps % 4096 == 0 && std::chrono::steady_clock::now() > end)
				break;
		}
		watch.fYields = pacer.GetYields();
		watch.fDone = true;
	}),
		1);
	fScheduler->RunWhile([&watch] {
		++watch.fMainPasses;
		return !watch.fDone;
	});
	EXPECT_GE(watch.fMainPasses, 6) << "the main task ran while the process was busy";
	EXPECT_LT(watch.fYields, uint32_t(watch.fSteps / VYieldPacer::kStepsPerYield / 10)) << watch.fSteps << " steps";
}

// The processes' yields take the scheduler's own path; once it is removed, fibers yield
// through the toolkit's scheduler again and still take turns.
TEST(SchedulerRemoval, FibersYieldThroughTheToolkitAgainAfterTheSchedulerGoes)
{
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(nullptr));
	VQzScheduler::RemoveMainTaskScheduler();
	std::vector<sLONG> record;
	std::vector<VRefPtr<VTask>> fibers;
	for (sLONG n = 1; n <= 2; ++n) {
		auto body = [&record, n](VTask*) {
			for (int round = 0; round < 2; ++round) {
				record.push_back(n);
				VTask::YieldNow();
			}
			return 0;
		};
		fibers.emplace_back(new VTask(0, eTaskStyleFiber, body), false);
		ASSERT_TRUE(fibers.back()->Run());
	}
	for (auto& fiber : fibers)
		ASSERT_TRUE(fiber->WaitForDeath(10000));
	EXPECT_EQ(record, (std::vector<sLONG>{ 1, 2, 1, 2 }));
}

// The tree views' stack check records each process's lowest free stack, never raising it.
TEST_F(SchedulerTest, TheStackCheckRecordsAProcesssLowestFreeStack)
{
	sLONG shallow = -1, deep = -1, afterDeep = -1, lowestAfterDeep = -1, lowestAtEnd = -1;
	std::function<void(int)> descend;
	descend = [&](int inDepth) {
		volatile char frame[512];
		frame[0] = char(inDepth);
		if (inDepth > 0)
			descend(inDepth - 1);
		else
			deep = CheckFreeStackSize();
		(void)frame[0];
	};
	sLONG number = Start("Stack", [&] {
		shallow = CheckFreeStackSize();
		descend(16);
		lowestAfterDeep = fScheduler->GetProcessLowestFreeStack(VQzTaskManager::GetTaskProcessNumber(VTask::GetCurrent()));
		afterDeep = CheckFreeStackSize();
		lowestAtEnd = fScheduler->GetProcessLowestFreeStack(VQzTaskManager::GetTaskProcessNumber(VTask::GetCurrent()));
	});
	ASSERT_GT(number, 0);
	RunUntilAllEnded();
	ASSERT_GT(shallow, 0);
	EXPECT_LT(deep, shallow);
	EXPECT_EQ(lowestAfterDeep, deep);
	EXPECT_GT(afterDeep, deep);
	EXPECT_EQ(lowestAtEnd, deep);
}

TEST_F(SchedulerTest, ShortTimedWaitInAProcessLastsATick)
{
	std::atomic<sLONG> never{ 0 };
	sLONG8 elapsed = 0;
	Start("Waiter", [&] {
		sLONG8 start = VQzScheduler::Now();
		VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
		scheduler->WaitWhileEqualFor(&never, 0, 10);
		elapsed = VQzScheduler::Now() - start;
	});
	RunUntilAllEnded();
	EXPECT_GE(elapsed, VQzScheduler::TicksToClock(1));
	// On the main task the same wait is one pass over the processes.
	fScheduler->WaitWhileEqualFor(&never, 0, 10);
}

TEST_F(SchedulerTest, RegistrationRefusesNumberZeroAndOccupiedEntries)
{
	auto fiber = [] { return VRefPtr<VTask>(new VTask(0, eTaskStyleFiber, [](VTask*) { return 0; }), false); };
	std::atomic<sLONG> gate{ 0 };
	ASSERT_EQ(Start("Occupant", [&] {
		VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
		scheduler->WaitWhileEqual(&gate, 0);
	}),
		1);
	VRefPtr<VTask> zero = fiber();
	VRefPtr<VTask> occupied = fiber();
	EXPECT_EQ(fScheduler->AddProcess(0, zero.Get(), 1, 0), -1);
	EXPECT_EQ(fScheduler->AddProcess(1, occupied.Get(), 1, 0), -1);
	// A refused task is never run: whoever waits for it sees it end.
	EXPECT_EQ(zero->GetState(), TS_DEAD);
	EXPECT_EQ(occupied->GetState(), TS_DEAD);

	// A number far beyond the table grows it with empty entries in between.
	VRefPtr<VTask> far = fiber();
	EXPECT_EQ(fScheduler->AddProcess(7, far.Get(), 1, 0), 7);
	EXPECT_TRUE(fScheduler->HasProcessRecord(7));
	EXPECT_FALSE(fScheduler->HasProcessRecord(5));
	EXPECT_EQ(fScheduler->GetProcessRecord(-1), nullptr);
	fScheduler->RunWhile([&] { return far->GetState() != TS_DEAD; });
	EXPECT_FALSE(fScheduler->HasProcessRecord(7));
	gate.store(1);
	RunUntilAllEnded();
}

TEST_F(SchedulerTest, EachProcessKeepsItsResourceFileAndPortAcrossSwitches)
{
	qztest::TempFolder folder("qz-switch");
	auto open = [&](const std::string& inName) {
		qztest::Pascal path(folder.Path(inName));
		CreateResFile(path);
		return OpenResFile(path);
	};
	ResFileRefNum first = open("first.rsrc");
	ResFileRefNum second = open("second.rsrc");
	ASSERT_NE(first, -1);
	ASSERT_NE(second, -1);
	GrafPort* ports[2] = { reinterpret_cast<GrafPort*>(0x100), reinterpret_cast<GrafPort*>(0x200) };

	// Each process takes the file current at its creation, or none of its own (0x20).
	struct Seen {
		ResFileRefNum fFile;
		GrafPtr fPort;
	};
	std::vector<Seen> seen[3];
	auto body = [&](int inIndex, ResFileRefNum inUse, GrafPtr inPort) {
		return [&, inIndex, inUse, inPort] {
			GrafPtr port = nullptr;
			GetPort(&port);
			seen[inIndex].push_back({ CurResFile(), port });
			UseResFile(inUse);
			SetPort(inPort);
			for (int round = 0; round < 2; ++round) {
				VTask::YieldNow();
				GetPort(&port);
				seen[inIndex].push_back({ CurResFile(), port });
			}
		};
	};
	UseResFile(first);
	sLONG a = Start("A", body(0, first, ports[0]));
	UseResFile(second);
	sLONG b = Start("B", body(1, second, ports[1]));
	sLONG c = Start("C", body(2, first, nullptr), kProcessNoLayer);
	ASSERT_EQ(std::vector<sLONG>({ a, b, c }), std::vector<sLONG>({ 1, 2, 3 }));
	UseResFile(first);
	SetPort(ports[1]);
	RunUntilAllEnded();

	auto files = [](const std::vector<Seen>& inSeen) {
		std::vector<ResFileRefNum> files;
		for (const Seen& entry : inSeen)
			files.push_back(entry.fFile);
		return files;
	};
	auto portsOf = [](const std::vector<Seen>& inSeen) {
		std::vector<GrafPtr> found;
		for (const Seen& entry : inSeen)
			found.push_back(entry.fPort);
		return found;
	};
	EXPECT_EQ(files(seen[0]), std::vector<ResFileRefNum>(3, first));
	EXPECT_EQ(files(seen[1]), std::vector<ResFileRefNum>(3, second));
	// C's first slice finds the file B left current; then it keeps the one it chose.
	EXPECT_EQ(files(seen[2]), (std::vector<ResFileRefNum>{ second, first, first }));
	// A process starts with no port; then it finds its own after every switch.
	EXPECT_EQ(portsOf(seen[0]), (std::vector<GrafPtr>{ nullptr, ports[0], ports[0] }));
	EXPECT_EQ(portsOf(seen[1]), (std::vector<GrafPtr>{ nullptr, ports[1], ports[1] }));
	EXPECT_EQ(portsOf(seen[2]), (std::vector<GrafPtr>{ nullptr, nullptr, nullptr }));
	SetPort(nullptr);
	CloseResFile(second);
	CloseResFile(first);
}

TEST(SchedulerSettings, EncodesAndDecodesTheTimingSettings)
{
	struct Case {
		VSchedulerTiming fTiming; // ticks between, min time, max time
		sLONG fCode;
	};
	const Case cases[] = {
		{ { 0, 256, 4096 }, -3 },
		{ { 0, 0, 2048 }, -2 },
		{ { 5, 0, 256 }, -1 },
		{ { 25, 512, 30000 }, 20 | 100 << 8 | 2 << 16 },
		{ { 3, 1024, 2560 }, 3 | 10 << 8 | 4 << 16 },
		// A negative tick count makes anything but a preset's code the defaults' code.
		{ { -5, 256, 0 }, -2 },
	};
	for (const Case& test : cases)
		EXPECT_EQ(VQzScheduler::EncodeSchedulerSettings(test.fTiming), test.fCode) << test.fTiming.fTicksBetween;
	EXPECT_EQ(156692, 20 | 100 << 8 | 2 << 16);

	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(events.Get()));
	VQzScheduler* scheduler = VQzScheduler::Get();
	scheduler->SetTimingSettings({ 1, 768, 4096 });
	EXPECT_EQ(scheduler->DecodeSchedulerSettings(-3), (VSchedulerTiming{ 0, 256, 4096 }));
	EXPECT_EQ(scheduler->DecodeSchedulerSettings(-1), (VSchedulerTiming{ 5, 0, 256 }));
	EXPECT_EQ(scheduler->DecodeSchedulerSettings(3 | 10 << 8 | 4 << 16), (VSchedulerTiming{ 3, 1024, 2560 }));
	// Min time 512 above max time 0: the current min time stays.
	EXPECT_EQ(scheduler->DecodeSchedulerSettings(131072), (VSchedulerTiming{ 0, 768, 0 }));
	// Fields beyond their caps are capped.
	EXPECT_EQ(scheduler->DecodeSchedulerSettings(0x7F | 0x7F << 8 | 0x7F << 16), (VSchedulerTiming{ 20, 25600, 25600 }));
	VQzScheduler::RemoveMainTaskScheduler();

	EXPECT_EQ(VQzScheduler::FindSchedulerPreset({ 5, 0, 256 }), 2);
	EXPECT_EQ(VQzScheduler::FindSchedulerPreset({ 5, 0, 255 }), 3);
	EXPECT_EQ(VQzScheduler::GetSchedulerPreset(0), (VSchedulerTiming{ 0, 256, 4096 }));
	EXPECT_EQ(VQzScheduler::GetSchedulerPreset(3), (VSchedulerTiming{ 0, 0, 0 }));
}

TEST(SchedulerSettings, ReadsTheTimingsOfTheShellSettingsFile)
{
	qztest::TempFolder folder{ "qz-timing" };
	const VSchedulerTiming defaults;
	const VSchedulerTiming earlier{ 1, 768, 4096 };
	struct Case {
		const char* fText; // null: no file
		VSchedulerTiming fBefore;
		VSchedulerTiming fExpected;
	};
	const Case cases[] = {
		{ "[Qz]\nMAXTIME=4096\nMINTIME=256\nTICKSBETWEEN=3\n", defaults, { 3, 256, 4096 } },
		// Each missing key keeps the value it had.
		{ "[Qz]\nMINTIME=512\n", defaults, { 0, 512, 2048 } },
		{ "[Qz]\nMAXTIME=1024\n", earlier, { 1, 768, 1024 } },
		// Names in any case; keys of other sections do not count.
		{ "[qz]\nticksbetween=7\n[All]\nMAXTIME=99\n", defaults, { 7, 0, 2048 } },
		{ "[All]\nMAXTIME=99\nMINTIME=99\n", earlier, earlier },
		{ nullptr, earlier, earlier },
	};
	int index = 0;
	for (const Case& test : cases) {
		std::string path = folder.Path("Qz" + std::to_string(index++) + ".INI");
		if (test.fText)
			std::ofstream(path) << test.fText;
		EXPECT_EQ(VQzScheduler::ReadShellTimingSettings(path, test.fBefore), test.fExpected) << index;
	}
	// No settings file known yet: nothing is read.
	EXPECT_EQ(VQzScheduler::ReadShellTimingSettings(std::string(), earlier), earlier);
}

TEST_F(SchedulerTest, ThreadMessagesReachACooperativeProcessWithoutTimeOuts)
{
	// Long idle waits: a lost wake would leave the receiver to its time-out.
	fScheduler->SetTimingSettings({ 0, 0, 30000 });
	constexpr sLONG kMessages = 10000;
	std::atomic<sLONG> executed{ 0 };
	sLONG timeouts = 0;
	std::atomic<VTask*> receiverTask{ nullptr };
	sLONG receiver = Start("Receiver", [&] {
		receiverTask.store(VTask::GetCurrent());
		while (executed.load() < kMessages && timeouts == 0) {
			if (VTask::GetCurrent()->ExecuteMessagesWithTimeout(1000) == 0)
				++timeouts;
		}
	});
	ASSERT_EQ(receiver, 1);
	fScheduler->RunWhile([&] { return receiverTask.load() == nullptr; });
	VTask* target = receiverTask.load();
	sLONG poster = Start(
		"Poster", [&] {
			for (sLONG i = 0; i < kMessages; ++i) {
				VRefPtr<VMessage> message(new VFunctionMessage([&] { executed.fetch_add(1); }), false);
				if (message->PostTo(target) != VE_OK)
					break;
				VTaskMgr::Get()->WakeMainTask();
			}
		},
		kProcessPreemptive);
	ASSERT_EQ(poster, 2);
	RunUntilAllEnded();
	EXPECT_EQ(executed.load(), kMessages);
	EXPECT_EQ(timeouts, 0);
}

TEST_F(SchedulerTest, KillingAProcessEndsItsStatusWait)
{
	std::atomic<sLONG> status{ 1 };
	sLONG result = 0;
	sLONG waiter = Start("Waiter", [&] { result = VQzScheduler::Get()->WaitForStatus(&status); });
	ASSERT_EQ(waiter, 1);
	for (int pass = 0; pass < 3; ++pass)
		fScheduler->MainIdlePass(false, true);
	VQzProcessInfo* record = fScheduler->GetProcessRecord(waiter);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fStatus, &status);
	KillProcess(waiter);
	RunUntilAllEnded();
	EXPECT_EQ(result, kAbortedStatusWait);
	EXPECT_EQ(kAbortedStatusWait, -10052);
	EXPECT_FALSE(fScheduler->HasProcessRecord(waiter));

	// A status that drops to 0 ends the wait as well.
	status.store(2);
	Start("Again", [&] { result = VQzScheduler::Get()->WaitForStatus(&status); });
	fScheduler->MainIdlePass(false, true);
	std::thread([&] {
		status.store(0);
		VTaskMgr::Get()->WakeMainTask();
	}).join();
	RunUntilAllEnded();
	EXPECT_EQ(result, 0);
}

TEST_F(SchedulerTest, AWakeBeforeTheWaitIsNotLost)
{
	std::thread([&] { fScheduler->WakeMainTask(); }).join();
	VSystemEvent event;
	// The wait that follows ends at once, without sleeping.
	EXPECT_FALSE(fEvents->WaitForEvent(600, event));
	EXPECT_EQ(fEvents->GetWaitCount(), 0);
	EXPECT_EQ(fEvents->GetWakeCount(), 1);
	// Taken once: the next look finds nothing.
	EXPECT_FALSE(fEvents->WaitForEvent(0, event));
	EXPECT_EQ(fEvents->GetWakeCount(), 1);
	// From the main task (cooperative) there is nothing to wake.
	fScheduler->WakeMainTask();
	EXPECT_FALSE(fEvents->WaitForEvent(0, event));
	EXPECT_EQ(fEvents->GetWakeCount(), 1);
}

// A message a thread posts to the main task wakes it out of its wait for system events (a
// request thread asking it to make a process waited for the wait's end before).
TEST_F(SchedulerTest, AMessageFromAThreadWakesTheMainTasksWait)
{
	std::atomic<bool> ran{ false };
	std::thread([&] {
		VRefPtr<VMessage> message(new VFunctionMessage([&] { ran.store(true); }), false);
		EXPECT_EQ(message->PostTo(VTask::GetMain()), VE_OK);
	}).join();
	VSystemEvent event;
	EXPECT_FALSE(fEvents->WaitForEvent(60, event));
	EXPECT_EQ(fEvents->GetWaitCount(), 0) << "the wait slept";
	EXPECT_EQ(fEvents->GetWakeCount(), 1);
	EXPECT_FALSE(ran.load());
	VTask::GetCurrent()->ExecuteMessages(true);
	EXPECT_TRUE(ran.load());
}

TEST_F(SchedulerTest, ThreadsWakeProcessesWaitingOnValues)
{
	fScheduler->SetTimingSettings({ 0, 0, 30000 });
	std::atomic<sLONG> value{ 0 };
	sLONG seen = 0;
	Start("Waiter", [&] {
		VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
		scheduler->WaitWhileEqual(&value, 0);
		seen = value.load();
	});
	for (int pass = 0; pass < 2; ++pass)
		fScheduler->MainIdlePass(false, true);
	EXPECT_EQ(seen, 0);
	std::thread signaller([&] {
		value.store(5);
		VTaskMgr::Get()->WakeMainTask();
	});
	RunUntilAllEnded();
	signaller.join();
	EXPECT_EQ(seen, 5);

	// The main task itself waiting for a thread.
	std::atomic<sLONG> flag{ 0 };
	std::thread setter([&] {
		flag.store(1);
		VTaskMgr::Get()->WakeMainTask();
	});
	fScheduler->WaitWhileEqual(&flag, 0);
	setter.join();
	EXPECT_EQ(flag.load(), 1);
}

TEST_F(SchedulerTest, EventsGoToTheProcessThatWaitsForThem)
{
	std::vector<sLONG> mainEvents;
	fScheduler->SetMainEventHandler([&](const VSystemEvent& inEvent) { mainEvents.push_back(inEvent.fKind); });
	VSystemEvent received;
	bool got = false;
	sLONG number = Start("Listener", [&] { got = VQzScheduler::Get()->GetNextProcessEvent(600, received); });
	ASSERT_EQ(number, 1);
	fScheduler->MainIdlePass(false, true);
	std::thread poster([&] {
		fEvents->PostEvent({ 11, 0, 0 });
		fEvents->PostEvent({ 7, 42, number });
	});
	RunUntilAllEnded();
	poster.join();
	ASSERT_TRUE(got);
	EXPECT_EQ(received.fKind, 7);
	EXPECT_EQ(received.fMessage, 42);
	EXPECT_EQ(mainEvents, std::vector<sLONG>{ 11 });
}

TEST_F(SchedulerTest, AResumedProcessServesItsMessageFirst)
{
	std::vector<std::string> record;
	std::atomic<sLONG> stop{ 0 };
	sLONG number = Start("Worker", [&] {
		while (stop.load() == 0) {
			record.push_back("own");
			VTask::YieldNow();
		}
	});
	fScheduler->MainIdlePass(false, true);
	VRefPtr<VMessage> message(new VFunctionMessage([&] { record.push_back("message"); }), false);
	fScheduler->SetProcessMessage(number, message.Get());
	EXPECT_TRUE(fScheduler->HasPendingProcessMessage(number));
	fScheduler->MainIdlePass(false, true);
	fScheduler->MainIdlePass(false, true);
	stop.store(1);
	RunUntilAllEnded();
	ASSERT_GE(record.size(), 3u);
	EXPECT_EQ(record[0], "own");
	EXPECT_EQ(record[1], "message");
	EXPECT_EQ(record[2], "own");
}

// A fiber that ends may hand the processor straight to another process's fiber (VTask::Exit):
// that process is resumed outside its slice, still finds its own record (and the message
// left for it), and when it ends there its record goes at its turn without a switch.
TEST_F(SchedulerTest, AProcessResumedByAnotherFibersEndKeepsToItsOwnRecord)
{
	struct Case {
		bool messageForSecond;
		std::vector<std::string> expected;
	} cases[] = {
		{ true, { "first yields", "second yields", "message", "second ends" } },
		{ false, { "first yields", "second yields", "second ends" } },
	};
	for (const Case& c : cases) {
		std::vector<std::string> record;
		auto process = [&](sLONG inNumber, TaskRunProc inBody) {
			VRefPtr<VTask> task(new VTask(0, eTaskStyleFiber, std::move(inBody)), false);
			task->SetKind(kProcessTaskKind);
			task->SetKindData(inNumber);
			EXPECT_EQ(fScheduler->AddProcess(inNumber, task.Get(), 1, -1), inNumber);
			return task;
		};
		VRefPtr<VTask> second;
		VRefPtr<VTask> first = process(1, [&](VTask* inSelf) {
			record.push_back("first yields");
			VTask::YieldNow();
			inSelf->Exit(second.Get());
			return 0;
		});
		second = process(2, [&](VTask*) {
			record.push_back("second yields");
			VTask::YieldNow();
			record.push_back("second ends");
			return 0;
		});
		fScheduler->MainIdlePass(false, false);
		VRefPtr<VMessage> message(new VFunctionMessage([&] { record.push_back("message"); }), false);
		if (c.messageForSecond)
			fScheduler->SetProcessMessage(2, message.Get());
		fScheduler->RunWhile([&] { return fScheduler->HasProcessRecord(1) || fScheduler->HasProcessRecord(2); });
		EXPECT_EQ(record, c.expected) << "message: " << c.messageForSecond;
		EXPECT_EQ(first->GetState(), TS_DEAD);
		EXPECT_EQ(second->GetState(), TS_DEAD);
	}
}

// The main task hands a message to a process and runs processes from that one round until
// the message is done: at once when the process is ready, else after the others have run.
TEST_F(SchedulerTest, RunningUntilAProcesssMessageIsDoneStartsAtThatProcess)
{
	std::vector<std::string> record;
	std::atomic<sLONG> stop{ 0 };
	std::atomic<sLONG> go{ 0 };
	std::atomic<sLONG> release{ 0 };
	std::atomic<sLONG> flag{ 0 };
	auto looping = [&](const char* inName, bool inSetsFlag) {
		return [&, inName, inSetsFlag] {
			while (stop.load() == 0) {
				record.push_back(inName);
				if (inSetsFlag && release.load() != 0)
					flag.store(1);
				VTask::YieldNow();
			}
		};
	};
	sLONG first = Start("First", looping("1", true));
	sLONG second = Start("Second", looping("2", false));
	sLONG third = Start("Third", [&] {
		while (stop.load() == 0) {
			record.push_back("3");
			if (go.load() != 0 && flag.load() == 0)
				fScheduler->WaitWhileEqual(&flag, 0); // until the first process sets it
			else
				VTask::YieldNow();
		}
	});
	ASSERT_EQ(std::vector<sLONG>({ first, second, third }), std::vector<sLONG>({ 1, 2, 3 }));
	fScheduler->MainIdlePass(false, true);
	EXPECT_EQ(record, std::vector<std::string>({ "1", "2", "3" }));

	auto message = [&](const char* inText) { return VRefPtr<VMessage>(new VFunctionMessage([&record, inText] { record.push_back(inText); }), false); };
	record.clear();
	auto toSecond = message("message to 2");
	fScheduler->SetProcessMessage(second, toSecond.Get());
	fScheduler->RunUntilProcessMessageDone(second);
	EXPECT_EQ(record, std::vector<std::string>({ "message to 2" }));
	EXPECT_FALSE(fScheduler->HasPendingProcessMessage(second));

	// The third process waits on a value only the first sets: the round goes on from 3 to 1
	// and 2, and back to 3, which serves the message at its next resumption.
	go.store(1);
	fScheduler->MainIdlePass(false, true); // 3 now waits
	record.clear();
	release.store(1);
	auto toThird = message("message to 3");
	fScheduler->SetProcessMessage(third, toThird.Get());
	fScheduler->RunUntilProcessMessageDone(third);
	EXPECT_EQ(record, std::vector<std::string>({ "1", "2", "3", "1", "2", "message to 3" }));
	EXPECT_FALSE(fScheduler->HasPendingProcessMessage(third));
	stop.store(1);
	RunUntilAllEnded(); // the processes read this test's variables
}

TEST_F(SchedulerTest, SuspendedProcessesDoNotRun)
{
	std::atomic<sLONG> runs{ 0 };
	std::atomic<sLONG> stop{ 0 };
	sLONG number = Start("Counter", [&] {
		while (stop.load() == 0) {
			runs.fetch_add(1);
			VTask::YieldNow();
		}
	});
	fScheduler->MainIdlePass(false, true);
	EXPECT_EQ(runs.load(), 1);
	fScheduler->AdjustProcessSuspendCount(number, true);
	EXPECT_TRUE(fScheduler->IsProcessSuspended(number));
	fScheduler->MainIdlePass(false, true);
	EXPECT_EQ(runs.load(), 1);
	fScheduler->AdjustProcessSuspendCount(number, false);
	fScheduler->MainIdlePass(false, true);
	EXPECT_EQ(runs.load(), 2);
	stop.store(1);
	RunUntilAllEnded();
}

TEST_F(SchedulerTest, BusyCountsHoldBackTheSystemWait)
{
	EXPECT_TRUE(fScheduler->MayWaitForSystemEvents());
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t) {
		threads.emplace_back([&] {
			for (int i = 0; i < 1000; ++i) {
				fScheduler->AdjustBusyCount(false);
				fScheduler->AdjustBusyCount(true);
			}
			fScheduler->AdjustBusyCount(false);
		});
	}
	for (auto& thread : threads)
		thread.join();
	EXPECT_EQ(fScheduler->GetTotalBusyCount(), 4);
	EXPECT_FALSE(fScheduler->MayWaitForSystemEvents());
	for (int t = 0; t < 4; ++t)
		fScheduler->AdjustBusyCount(true);
	EXPECT_TRUE(fScheduler->MayWaitForSystemEvents());
	fScheduler->HoldOffSystemEventWait();
	EXPECT_FALSE(fScheduler->MayWaitForSystemEvents());
	fScheduler->EndHoldOff();
	EXPECT_TRUE(fScheduler->MayWaitForSystemEvents());
}

class ProcessWindowsTest : public SchedulerTest {
protected:
	void SetUp() override
	{
		SchedulerTest::SetUp();
		VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1000, 800) });
		VQzWindowManager::SetApplicationManager(&fWindows);
		InstallShellTraps();
	}
	void TearDown() override
	{
		SchedulerTest::TearDown();
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows()))
			CloseWindow(window);
		RemoveShellTraps();
		VQzWindowManager::SetApplicationManager(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
	}
	VQzWindowManager fWindows;
};

// A process's windows, the bottom one its last run left open among them, are disposed of
// when its record goes; a window of no process stays.
TEST_F(ProcessWindowsTest, AnEndedProcessTakesItsWindowsWithIt)
{
	WindowRecord* kept = CreateEmulatedWindow({ 10, 10, 60, 110 }, VString("Kept"), 8, 0, nullptr, kCreateWindowVisibleFlag, 8);
	ASSERT_TRUE(kept);
	const uintptr_t keptHandle = EmuGetNativeHandleOfWindow(kept);
	std::vector<uintptr_t> handles;
	sLONG number = Start("Windows", [&handles] {
		for (int16_t top : { 100, 200 }) {
			WindowRecord* record = CreateEmulatedWindow({ top, 10, int16_t(top + 50), 110 }, VString("Form"), 8, 0, nullptr, kCreateWindowVisibleFlag, 8);
			if (record)
				handles.push_back(EmuGetNativeHandleOfWindow(record));
		}
		VTask::YieldNow();
	});
	ASSERT_GE(number, 1);
	fScheduler->MainIdlePass(false, true);
	ASSERT_EQ(handles.size(), 2u);
	for (uintptr_t handle : handles) {
		ASSERT_NE(EmuGetWindowOfNativeHandle(handle), nullptr);
		EXPECT_EQ(GetMacWindowProcess(EmuGetWindowOfNativeHandle(handle)), number);
	}
	RunUntilAllEnded();
	EXPECT_FALSE(fScheduler->HasProcessRecord(number));
	for (uintptr_t handle : handles)
		EXPECT_EQ(EmuGetWindowOfNativeHandle(handle), nullptr) << "the record is disposed of";
	EXPECT_EQ(EmuGetWindowOfNativeHandle(keptHandle), kept);
	EXPECT_EQ(VWindowMgr::Get().GetWindows().size(), 1u);
}

class LanguageProcessTest : public SchedulerTest {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		SchedulerTest::SetUp();
	}
};

TEST_F(LanguageProcessTest, MakesAndClosesTheLanguageContextThroughTheDatabase)
{
	VQzDatabase database(nullptr);
	const sLONG flags = kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart;
	VRefPtr<VQzTask> process;
	auto start = [&](bool& outHadContext) {
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(flags, &database), false);
		bool* had = &outHadContext; // the entry may run after this call returns
		VRefPtr<VQzTask>* seen = &process;
		return NewProcessWithOptions(
			[had, seen](VQzTask* inProcess, IRefCountable*) {
				*had = inProcess->GetLanguageContext() != nullptr && inProcess->GetBaseContext() != nullptr;
				seen->Set(inProcess);
			},
			0, VString("Ctx"), kNewProcessType, options.Get(), nullptr, nullptr);
	};
	// Without a language root the database makes no context: the start fails.
	bool hadContext = false;
	EXPECT_EQ(start(hadContext), -1);
	EXPECT_FALSE(ProcessExists(1));

	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	ASSERT_TRUE(root);
	database.SetLanguageRoot(root.Get());
	sLONG number = start(hadContext);
	EXPECT_EQ(number, 1);
	RunUntilAllEnded();
	EXPECT_TRUE(hadContext);
	ASSERT_TRUE(process);
	EXPECT_EQ(process->GetOwnLanguageContext(), nullptr);
	EXPECT_EQ(process->GetBaseContext(), nullptr);
}

// The debug log, when on, gets a process record when a process's language context is made
// and its end when the entry routine has returned, with the name and the log UUID.
TEST_F(LanguageProcessTest, TheDebugLogRecordsTheStartAndStopOfProcessesWithALanguageContext)
{
	struct Logger : VDebugLogger {
		std::vector<std::string> fLines;
		void Note(const char* inWhat, VDebugLoggerInfo* inRecord)
		{
			fLines.push_back(std::string(inWhat) + " " + std::to_string(inRecord->GetKind()) + " p" + std::to_string(inRecord->fProcess) + " " + inRecord->fText.ToUTF8() + " [" + inRecord->fExtra.ToUTF8() + "] " + std::to_string(inRecord->fStartDepth) + "/" + std::to_string(inRecord->fEndDepth));
		}
		void WriteStartRecord(VDebugLoggerInfo* inRecord) override
		{
			Note("start", inRecord);
			VDebugLogger::WriteStartRecord(inRecord);
		}
		void WriteRecord(VDebugLoggerInfo* inRecord) override
		{
			Note("end", inRecord);
			VDebugLogger::WriteRecord(inRecord);
		}
	};
	VQzDatabase database(nullptr);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	ASSERT_TRUE(root);
	database.SetLanguageRoot(root.Get());
	VRefPtr<Logger> logger(new Logger, false);
	VUUID logID(true);
	VString logText;
	logID.GetString(logText);
	auto run = [&](const char* inName, sLONG inFlags, const VUUID& inLogID) {
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(inFlags | kProcessWaitForStart, &database, VUUID(), inLogID), false);
		sLONG number = NewProcessWithOptions([](VQzTask*, IRefCountable*) {}, 0, VString(inName), kNewProcessType, options.Get(), nullptr, nullptr);
		RunUntilAllEnded();
		return number;
	};
	const sLONG withContext = kProcessDatabaseContext | kProcessLanguageContext;
	run("Unlogged", withContext, logID); // the log is off
	root->SetDebugLogger(logger.Get());
	sLONG logged = run("Logged", withContext, logID);
	sLONG plain = run("Plain", withContext, VUUID());
	run("NoContext", kProcessDatabaseContext, logID);
	root->SetDebugLogger(nullptr);
	ASSERT_EQ(logged, 1);
	ASSERT_EQ(plain, 1);
	const std::string uuid = logText.ToUTF8();
	const std::vector<std::string> expected{
		"start 8 p1 Logged [" + uuid + "] 0/-1",
		"end 8 p1 Logged [" + uuid + "] 0/0",
		"start 8 p1 Plain [] 0/-1",
		"end 8 p1 Plain [] 0/0",
	};
	EXPECT_EQ(logger->fLines, expected);
}

} // namespace
