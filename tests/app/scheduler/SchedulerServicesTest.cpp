// The scheduler's services around the slices: the statistics of the main task's time, the
// shell's window routines taken out while process switching is suspended, and the server's
// idle step with its activity signal.

#include "app/scheduler/SchedulerSeams.h"
#include "app/scheduler/VQzScheduler.h"
#include "platform/base/VTaskMgr.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

sLONG8 MicrosOf(clockid_t inClock)
{
	timespec ts;
	clock_gettime(inClock, &ts);
	return sLONG8(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
sLONG8 ThreadMicros() { return MicrosOf(CLOCK_THREAD_CPUTIME_ID); }
sLONG8 WallMicros() { return MicrosOf(CLOCK_MONOTONIC); }

class SchedulerScopeTest : public ::testing::Test {
protected:
	void Install()
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
	}
	void Remove()
	{
		if (!VQzScheduler::Get())
			return;
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}
	void TearDown() override { Remove(); }

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
};

using MainStatisticsTest = SchedulerScopeTest;

TEST_F(MainStatisticsTest, CategoriesAreSharedOutOverWindowsOfMoreThanThreeSeconds)
{
	Install();
	VQzScheduler& scheduler = *VQzScheduler::Get();
	sLONG8 now = 0;
	scheduler.SetStatisticsClock([&now] { return now; });
	scheduler.SetStatisticsOn(true);
	// At each time (microseconds): leave for a category (>= 0) or enter again (-1).
	struct Step {
		sLONG8 at;
		sLONG leaveFor;
		bool windowShown; // the statistics show a closed window afterwards
	} steps[] = {
		{ 1000, 1, false }, // the main task's own work: 1,000
		{ 2000000, -1, false }, // a process slice: 1,999,000
		{ 3000000, 2, false }, // own work 1,000,000; exactly 3 s: the window stays open
		{ 3000001, -1, false }, // the system wait: 1
		{ 3000001, 0, true }, // more than 3 s: the window closes
		{ 3000002, -1, true },
	};
	for (const Step& step : steps) {
		now = step.at;
		if (step.leaveFor >= 0)
			scheduler.LeaveMainAccounting(step.leaveFor);
		else
			scheduler.EnterMainAccounting();
		VQzScheduler::VMainStatistics shown = scheduler.GetStatistics();
		EXPECT_EQ(shown.fCounts[0] != 0, step.windowShown) << step.at;
	}
	VQzScheduler::VMainStatistics shown = scheduler.GetStatistics();
	EXPECT_DOUBLE_EQ(shown.fMillisecondsPerSecond[0], 1001000 / 3000.0);
	EXPECT_DOUBLE_EQ(shown.fMillisecondsPerSecond[1], 1999000 / 3000.0);
	EXPECT_DOUBLE_EQ(shown.fMillisecondsPerSecond[2], 1 / 3000.0);
	EXPECT_EQ(shown.fCounts[0], 3);
	EXPECT_EQ(shown.fCounts[1], 1);
	EXPECT_EQ(shown.fCounts[2], 1);
	EXPECT_EQ(scheduler.GetMainAccountingDepth(), 1);
}

TEST_F(MainStatisticsTest, EverySliceOfAProcessIsCounted)
{
	Install();
	VQzScheduler& scheduler = *VQzScheduler::Get();
	sLONG8 now = 0;
	scheduler.SetStatisticsClock([&now] { return ++now; });
	scheduler.SetStatisticsOn(true);
	NewLanguageProcess(
		[](VQzTask*, IRefCountable*) {
			for (int i = 0; i < 4; ++i)
				VTask::YieldNow();
		},
		0, VString("Yielder"), kNewProcessType, 0, nullptr);
	scheduler.RunWhile([] { return IsAnyProcessAlive(); });
	// The window closes at the next accounting past 3 s.
	now += 3000000;
	scheduler.EnterMainAccounting();
	scheduler.LeaveMainAccounting(0);
	VQzScheduler::VMainStatistics shown = scheduler.GetStatistics();
	EXPECT_EQ(shown.fCounts[1], 5) << "the first slice and one after each yield";
	EXPECT_GT(shown.fMillisecondsPerSecond[1], 0);

	// Off: nothing more is measured.
	scheduler.SetStatisticsOn(false);
	sLONG8 before = now;
	scheduler.EnterMainAccounting();
	scheduler.LeaveMainAccounting(0);
	EXPECT_EQ(now, before);
}

TEST_F(MainStatisticsTest, AProcessSliceIsChargedToItsProcess)
{
	Install();
	VRefPtr<VTask> spinner;
	Real user = 0, system = 0;
	// The time spent before the readings is shared out now, not into them.
	VTask::FlushCPUAccounting();
	VTask::GetMain()->GetCPUTimes(user, system);
	sLONG8 mainBefore = sLONG8((user + system) * 1e6);
	sLONG8 threadBefore = ThreadMicros();
	NewLanguageProcess(
		[&](VQzTask*, IRefCountable*) {
			spinner = VRefPtr<VTask>(VTask::GetCurrent());
			VTask::YieldNow();
			// One slice of 20 ms of the thread's time, without a yield.
			volatile uint64_t x = 0;
			sLONG8 start = ThreadMicros();
			while (ThreadMicros() - start < 20000) {
				for (int i = 0; i < 1000; ++i)
					x = x + i;
			}
			// The slice ends by a yield, not by the end of the process.
			VTask::YieldNow();
		},
		0, VString("Spinner"), kNewProcessType, 0, nullptr);
	VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	ASSERT_TRUE(spinner);
	spinner->GetCPUTimes(user, system);
	sLONG8 spinnerMicros = sLONG8((user + system) * 1e6);
	// Shares are estimated within windows of about a millisecond: allow for that.
	EXPECT_GE(spinnerMicros, 18000);
	VTask::GetMain()->GetCPUTimes(user, system);
	sLONG8 mainMicros = sLONG8((user + system) * 1e6) - mainBefore;
	// Shares follow wall time within each window, so a loaded machine blurs them by a few
	// milliseconds; charging the spin twice would add all of its 20.
	EXPECT_LE(mainMicros + spinnerMicros, ThreadMicros() - threadBefore + 9000) << "the spin is charged once";
}

// Slices are counted without a clock read and the thread's time shared out later by those
// counts: whatever ends a slice, its time goes to its process, processes that only yield get
// next to nothing, and the shares add up to the thread's time.
TEST_F(MainStatisticsTest, TheTimeOfEachSliceGoesToItsProcess)
{
	Install();
	auto spin = [&](sLONG8 inMicros) {
		volatile uint64_t x = 0;
		sLONG8 start = ThreadMicros();
		while (ThreadMicros() - start < inMicros) {
			for (int i = 0; i < 100; ++i)
				x = x + i;
		}
	};
	auto cpuMicros = [](VTask* inTask) {
		Real user = 0, system = 0;
		inTask->GetCPUTimes(user, system);
		return sLONG8((user + system) * 1e6);
	};
	struct Case {
		const char* name;
		int slices;
		sLONG8 spinPerSlice; // microseconds of the thread's time
	} cases[] = {
		// 100 ms spun in all: what starting and ending six processes really costs (some
		// milliseconds under the sanitizers on a busy machine) stays well under a quarter of it.
		{ "one slice that the process's end closes", 1, 100000 },
		{ "short slices among processes that only yield", 40, 2500 },
	};
	// Slices are measured in cycles of the wall clock, so a slice that waited off the processor
	// (preempted, a page read from disk, the machine's own host) counts its wait: the shares
	// are only exact over a run whose wall time is its thread's time (WallMicros).
	for (const Case& c : cases) {
		sLONG8 spinnerMicros = 0, yieldersMicros = 0, mainMicros = 0, threadSpent = 0;
		bool preempted = true;
		for (int attempt = 0; attempt < 10 && preempted; ++attempt) {
			VRefPtr<VTask> spinner;
			std::vector<VRefPtr<VTask>> yielders;
			VTask::FlushCPUAccounting();
			sLONG8 mainBefore = cpuMicros(VTask::GetMain());
			sLONG8 threadBefore = ThreadMicros();
			sLONG8 wallBefore = WallMicros();
			NewLanguageProcess(
				[&](VQzTask*, IRefCountable*) {
					spinner = VRefPtr<VTask>(VTask::GetCurrent());
					VTask::YieldNow();
					// The last slice ends with the process.
					for (int slice = 0; slice < c.slices; ++slice) {
						if (slice != 0)
							VTask::YieldNow();
						spin(c.spinPerSlice);
					}
				},
				0, VString("Spinner"), kNewProcessType, 0, nullptr);
			for (int i = 0; i < 5; ++i) {
				NewLanguageProcess(
					[&](VQzTask*, IRefCountable*) {
						yielders.emplace_back(VTask::GetCurrent());
						for (int slice = 0; slice <= c.slices; ++slice)
							VTask::YieldNow();
					},
					0, VString("Yielder"), kNewProcessType, 0, nullptr);
			}
			VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
			// Waits off the processor of a few milliseconds change no share beyond what is allowed.
			preempted = WallMicros() - wallBefore - (ThreadMicros() - threadBefore) > 5000;
			ASSERT_TRUE(spinner) << c.name;
			ASSERT_EQ(yielders.size(), 5u) << c.name;
			spinnerMicros = cpuMicros(spinner.Get());
			yieldersMicros = 0;
			for (const auto& yielder : yielders)
				yieldersMicros += cpuMicros(yielder.Get());
			mainMicros = cpuMicros(VTask::GetMain()) - mainBefore;
			threadSpent = ThreadMicros() - threadBefore;
			// Nothing is charged twice and nothing is lost, preempted or not.
			EXPECT_NEAR(double(mainMicros + spinnerMicros + yieldersMicros), double(threadSpent), 3000.0) << c.name;
		}
		// A machine too busy for one exact run in ten leaves only the totals checked.
		if (preempted)
			continue;
		sLONG8 spun = c.slices * c.spinPerSlice;
		EXPECT_GE(spinnerMicros, spun * 3 / 4) << c.name;
		EXPECT_LE(yieldersMicros, spun / 4) << c.name;
		EXPECT_LE(mainMicros, spun / 4) << c.name;
	}
}

// Records what the scheduler does with the shell's window routines.
class TrapRecorder : public IShellTraps {
public:
	void InstallShellTraps() override { fLog += "+"; }
	void RemoveShellTraps() override { fLog += "-"; }
	std::string fLog;
};

using ProcessSwitchingTest = SchedulerScopeTest;

TEST_F(ProcessSwitchingTest, SuspendingTakesTheShellTrapsOutUntilResumed)
{
	TrapRecorder traps;
	StServiceInstaller<IShellTraps> installed(ShellTrapsSlot(), &traps);
	Install();
	VQzScheduler& scheduler = *VQzScheduler::Get();
	EXPECT_EQ(traps.fLog, "+");
	EXPECT_TRUE(scheduler.AreShellTrapsInstalled());
	EXPECT_EQ(scheduler.GetSwitchingSuspension(), 0);

	struct Step {
		bool suspend;
		const char* log;
		sLONG suspension;
		bool trapsIn;
	} steps[] = {
		{ true, "+-", 1, false },
		{ true, "+-", 2, false }, // nested: taken out once
		{ false, "+-+", 1, true },
		{ false, "+-++", 0, true },
		{ false, "+-+++", 0, true }, // never below 0
	};
	for (const Step& step : steps) {
		if (step.suspend)
			scheduler.SuspendProcessSwitching();
		else
			scheduler.ResumeProcessSwitching();
		EXPECT_EQ(traps.fLog, step.log);
		EXPECT_EQ(scheduler.GetSwitchingSuspension(), step.suspension);
		EXPECT_EQ(scheduler.AreShellTrapsInstalled(), step.trapsIn);
	}
	Remove();
	EXPECT_EQ(traps.fLog, "+-+++-");
}

class StubServer : public ISchedulerServer {
public:
	bool IsRemoteClient() override { return fRemote; }
	bool RunIdleStep() override
	{
		++fSteps;
		return fWorks;
	}
	bool fRemote = false;
	bool fWorks = false;
	int fSteps = 0;
};

using ServerIdleTest = SchedulerScopeTest;

TEST_F(ServerIdleTest, TheIdleStepRunsLocallyAndItsWorkSignalsTheQueue)
{
	StubServer server;
	StServiceInstaller<ISchedulerServer> installed(SchedulerServerSlot(), &server);
	Install();
	VQzScheduler& scheduler = *VQzScheduler::Get();
	VRefPtr<VTask> listener(new VTask(0, eTaskStylePreemptive, [](VTask*) { return 0; }), false);
	scheduler.SetServerActivityQueue(listener.Get());
	struct Case {
		bool remote;
		bool works;
		bool stepRuns;
		bool signalled;
	} cases[] = {
		{ false, false, true, false },
		{ false, true, true, true },
		{ true, true, false, false }, // a client of a remote server has no server work
	};
	for (const Case& c : cases) {
		server.fRemote = c.remote;
		server.fWorks = c.works;
		server.fSteps = 0;
		uLONG stamp = listener->GetMessageQueueStamp();
		scheduler.MainIdlePass(false, false);
		EXPECT_EQ(server.fSteps > 0, c.stepRuns) << c.remote << c.works;
		EXPECT_EQ(listener->GetMessageQueueStamp() != stamp, c.signalled) << c.remote << c.works;
		EXPECT_EQ(scheduler.GetMainAccountingDepth(), 1);
	}
	scheduler.SetServerActivityQueue(nullptr);
}

} // namespace
