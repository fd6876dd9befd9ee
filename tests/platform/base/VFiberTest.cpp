#include "TaskTestSupport.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VRoundRobinFiberScheduler.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTaskMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;
using namespace ulmo::test;

namespace {

// A scheduler that runs the fibers in the order the test gives, one turn each per pass,
// to show that fibers change hands only where the scheduler says.
class OrderedScheduler : public IFiberScheduler {
public:
	std::vector<VTask*> fOrder;
	sLONG fYieldIfSliceOverCalls = 0;

	void RunPass()
	{
		for (VTask* task : fOrder)
			task->YieldToFiber();
	}
	void YieldIfSliceOver() override { ++fYieldIfSliceOverCalls; }
	void YieldToOthers() override
	{
		if (VTask::GetCurrent()->IsFiber())
			VTask::GetMain()->YieldToFiber();
	}
	void WaitWhileEqual(const std::atomic<sLONG>* inVariable, sLONG inValue) override
	{
		while (inVariable->load() == inValue)
			YieldToOthers();
	}
	void WaitWhileEqualFor(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG) override { WaitWhileEqual(inVariable, inValue); }
	void AdjustBusyCount(bool) override {}
	bool MayWaitForSystemEvents() override { return true; }
	void UpdateCurrentProcessWindows() override {}
	void AdjustNoInterruptCount(bool) override {}
	void WakeMainTask() override {}
	void RequestSystemEventPoll() override {}
	void AdjustMessageLoopCount(bool) override {}
};

// Installs a scheduler for one test and puts the toolkit's back afterwards.
struct SchedulerScope {
	explicit SchedulerScope(IFiberScheduler* inScheduler) { VTaskMgr::Get()->SetFiberScheduler(inScheduler); }
	~SchedulerScope() { VTaskMgr::Get()->SetFiberScheduler(nullptr); }
};

std::vector<VRefPtr<VTask>> StartRecordingFibers(std::vector<int>& ioRecord, int inCount, int inRounds)
{
	std::vector<VRefPtr<VTask>> fibers;
	for (int n = 1; n <= inCount; ++n) {
		fibers.push_back(StartTask(eTaskStyleFiber, [&ioRecord, n, inRounds](VTask*) {
			for (int round = 0; round < inRounds; ++round) {
				ioRecord.push_back(n);
				VTask::YieldNow();
			}
			return n;
		}));
	}
	return fibers;
}

} // namespace

TEST(VFiber, FibersInterleaveAtYieldsInRoundRobinOrder)
{
	std::vector<int> record;
	auto fibers = StartRecordingFibers(record, 3, 3);
	for (auto& fiber : fibers) {
		EXPECT_EQ(fiber->GetTaskStyle(), eTaskStyleFiber);
		ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	}
	EXPECT_EQ(record, (std::vector<int>{ 1, 2, 3, 1, 2, 3, 1, 2, 3 }));
	for (int n = 0; n < 3; ++n) {
		EXPECT_EQ(fibers[n]->GetState(), TS_DEAD);
		EXPECT_EQ(fibers[n]->GetExitCode(), n + 1);
	}
}

TEST(VFiber, FibersRunOnlyWhenAndInTheOrderTheSchedulerPicks)
{
	VRefPtr<OrderedScheduler> scheduler(new OrderedScheduler, false);
	SchedulerScope scope(scheduler.Get());
	std::vector<int> record;
	auto fibers = StartRecordingFibers(record, 3, 2);

	// Nothing runs until the scheduler switches.
	VSystem::Delay(20);
	EXPECT_TRUE(record.empty());

	scheduler->fOrder = { fibers[2].Get(), fibers[0].Get(), fibers[1].Get() };
	scheduler->RunPass();
	EXPECT_EQ(record, (std::vector<int>{ 3, 1, 2 }));
	scheduler->fOrder = { fibers[1].Get() };
	scheduler->RunPass();
	EXPECT_EQ(record, (std::vector<int>{ 3, 1, 2, 2 }));
	scheduler->fOrder = { fibers[0].Get(), fibers[1].Get(), fibers[2].Get() };
	scheduler->RunPass(); // 2 has finished its rounds and ends
	EXPECT_EQ(record, (std::vector<int>{ 3, 1, 2, 2, 1, 3 }));
	EXPECT_EQ(fibers[1]->GetState(), TS_DEAD);
	scheduler->RunPass(); // 1 and 3 end; a dead fiber is skipped
	for (auto& fiber : fibers)
		EXPECT_EQ(fiber->GetState(), TS_DEAD);
	EXPECT_EQ(record.size(), 6u);
}

// A fiber's yield holds no reference on the scheduler: one replaced while the fiber waits
// inside it must live until the fiber has come back out of it.
TEST(VFiber, AReplacedSchedulerLivesUntilTheFibersInsideItHaveLeft)
{
	struct Tracked : OrderedScheduler {
		bool* fGone = nullptr;
		sLONG fReturns = 0;
		void YieldToOthers() override
		{
			OrderedScheduler::YieldToOthers();
			++fReturns; // this object, after the fiber is resumed
		}
		~Tracked() override { *fGone = true; }
	};
	bool gone = false;
	auto* scheduler = new Tracked;
	scheduler->fGone = &gone;
	std::vector<int> record;
	VRefPtr<VTask> fiber;
	{
		SchedulerScope scope(scheduler);
		scheduler->Release(); // the manager's reference is the only one left
		fiber = StartRecordingFibers(record, 1, 2)[0];
		scheduler->fOrder = { fiber.Get() };
		scheduler->RunPass(); // the fiber now waits inside the scheduler's yield
		ASSERT_EQ(record, std::vector<int>{ 1 });
	}
	// Replaced by the toolkit's, which resumes the fiber inside the old one.
	EXPECT_FALSE(gone);
	fiber->YieldToFiber();
	EXPECT_TRUE(gone) << "released once its last caller left";
	ASSERT_TRUE(fiber->WaitForDeath(10000));
	EXPECT_EQ(record, (std::vector<int>{ 1, 1 }));
}

namespace {
sLONG sShortcutCalls = 0;

struct CountingShortcut : IFiberYieldShortcut {
	void YieldFiberNow() override
	{
		++sShortcutCalls;
		VTask::GetMain()->YieldToFiber();
	}
};
}

// A scheduler's shortcut takes the fibers' YieldNow in place of its YieldToOthers, never the
// main task's, and goes with that scheduler: the next one installed gets the yields again.
TEST(VFiber, AYieldShortcutServesTheFibersUntilItsSchedulerIsReplaced)
{
	struct Counting : OrderedScheduler {
		sLONG fYields = 0;
		void YieldToOthers() override
		{
			++fYields;
			OrderedScheduler::YieldToOthers();
		}
	};
	VRefPtr<Counting> first(new Counting, false);
	VRefPtr<Counting> second(new Counting, false);
	SchedulerScope scope(first.Get());
	sShortcutCalls = 0;
	CountingShortcut shortcut;
	FiberYieldShortcutSlot().Install(&shortcut);
	std::vector<int> record;
	VRefPtr<VTask> fiber = StartRecordingFibers(record, 1, 2)[0];
	fiber->YieldToFiber();
	EXPECT_EQ(sShortcutCalls, 1);
	EXPECT_EQ(first->fYields, 0);
	VTask::YieldNow();
	EXPECT_EQ(first->fYields, 1) << "the main task yields through the scheduler";
	EXPECT_EQ(sShortcutCalls, 1);

	VTaskMgr::Get()->SetFiberScheduler(second.Get());
	fiber->YieldToFiber();
	EXPECT_EQ(sShortcutCalls, 1) << "cleared with the scheduler it came with";
	EXPECT_EQ(second->fYields, 1);
	fiber->YieldToFiber();
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_EQ(record, (std::vector<int>{ 1, 1 }));
}

TEST(VFiber, YieldSwitchesOnlyWhenTheSliceIsOver)
{
	VRefPtr<VRoundRobinFiberScheduler> scheduler(new VRoundRobinFiberScheduler, false);
	SchedulerScope scope(scheduler.Get());
	struct Case {
		sLONG8 fSlice;
		std::vector<int> fExpected;
	};
	const Case cases[] = {
		{ 0, { 1, 2, 1, 2 } }, // every yield switches
		{ 3600LL * 1000000, { 1, 1, 2, 2 } }, // the slice never ends: each runs to its end
	};
	for (const Case& c : cases) {
		scheduler->SetSliceLength(c.fSlice);
		std::vector<int> record;
		std::vector<VRefPtr<VTask>> fibers;
		for (int n = 1; n <= 2; ++n) {
			fibers.push_back(StartTask(eTaskStyleFiber, [&record, n](VTask*) {
				record.push_back(n);
				VTask::Yield();
				record.push_back(n);
				return 0;
			}));
		}
		for (auto& fiber : fibers)
			ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
		EXPECT_EQ(record, c.fExpected) << "slice " << c.fSlice;
	}
}

TEST(VFiber, FreeStackShrinksWithRecursion)
{
	constexpr VSize kStack = 64 * 1024;
	std::vector<sLONG> freeSizes;
	std::function<void(int)> recurse = [&](int depth) {
		volatile char frame[512];
		frame[0] = char(depth);
		freeSizes.push_back(VTask::GetCurrentFreeStackSize());
		if (depth > 0)
			recurse(depth - 1);
		(void)frame[0];
	};
	auto fiber = StartTask(
		eTaskStyleFiber, [&](VTask*) { recurse(5); return 0; }, kStack);
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	ASSERT_EQ(freeSizes.size(), 6u);
	EXPECT_GT(freeSizes.front(), 0);
	EXPECT_LE(VSize(freeSizes.front()), kStack);
	for (size_t i = 1; i < freeSizes.size(); ++i)
		EXPECT_LT(freeSizes[i], freeSizes[i - 1]) << "depth step " << i;
	// The fiber's stack is its own: the main thread has far more left.
	EXPECT_GT(VTask::GetCurrentFreeStackSize(), sLONG(kStack));
}

TEST(VFiber, ExitUnwindsTheFiberAndGoesBackToTheMainTask)
{
	struct Guard {
		bool* fDestroyed;
		~Guard() { *fDestroyed = true; }
	};
	bool destroyed = false;
	bool afterExit = false;
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask* self) {
		Guard guard{ &destroyed };
		self->Exit();
		afterExit = true;
		return 1;
	});
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_TRUE(destroyed);
	EXPECT_FALSE(afterExit);
	EXPECT_EQ(VTask::GetCurrent(), VTask::GetMain());
}

// A fiber's first frames are laid out when it is made, on the stack of whoever makes it; they
// must not live in memory that goes with the maker, which may end long before the fiber does.
TEST(VFiber, AFiberOutlivesTheFiberThatStartedIt)
{
	constexpr int kGenerations = 4;
	std::vector<VRefPtr<VTask>> generations(kGenerations);
	std::vector<int> ended;
	std::function<sLONG(VTask*)> routine;
	routine = [&](VTask*) {
		int generation = int(ended.size());
		if (generation + 1 < kGenerations)
			generations[generation + 1] = StartTask(eTaskStyleFiber, routine);
		ended.push_back(generation); // ends before the fiber it started gets its first turn
		return sLONG(generation);
	};
	generations[0] = StartTask(eTaskStyleFiber, routine);
	for (int generation = 0; generation < kGenerations; ++generation) {
		ASSERT_TRUE(generations[generation]->WaitForDeath(kLongWait));
		EXPECT_EQ(generations[generation]->GetExitCode(), generation);
	}
	EXPECT_EQ(ended, (std::vector<int>{ 0, 1, 2, 3 }));
}

TEST(VFiber, KilledBeforeItsFirstTurnNeverRunsItsRoutine)
{
	bool ran = false;
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask*) { ran = true; return 0; });
	fiber->Kill();
	EXPECT_EQ(fiber->GetState(), TS_DYING);
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_FALSE(ran);
}

TEST(VFiber, CurrentTaskAndStyleFollowTheSwitches)
{
	VTask* main = VTask::GetMain();
	EXPECT_EQ(VTask::GetCurrent(), main);
	EXPECT_TRUE(VTask::IsCurrentMain());
	EXPECT_TRUE(main->IsCooperative());
	VTask* seen = nullptr;
	bool seenMain = true;
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask* self) {
		seen = VTask::GetCurrent();
		seenMain = VTask::IsCurrentMain();
		VTask::YieldNow();
		return VTask::GetCurrent() == self ? 0 : 1;
	});
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_EQ(seen, fiber.Get());
	EXPECT_FALSE(seenMain);
	EXPECT_EQ(fiber->GetExitCode(), 0);
	EXPECT_EQ(VTask::GetCurrent(), main);
	EXPECT_EQ(fiber->GetSystemID(), main->GetSystemID());
}

// Each fiber has its own error contexts: what one raised and keeps is not the next one's, and
// the emptiness told by the count of error events follows the switches between them.
TEST(VFiber, EachFiberFindsItsOwnContextEmptyOrNotAcrossSwitches)
{
	constexpr VError kRaised = MakeVError(MakeOsType("test"), 9);
	std::vector<std::string> record;
	auto note = [&record](const char* inWho) { record.push_back(std::string(inWho) + (VErrorTaskContext::IsCurrentContextEmpty() ? " empty" : " raised")); };
	auto raiser = StartTask(eTaskStyleFiber, [&](VTask*) {
		vThrowError(kRaised);
		for (int round = 0; round < 2; ++round) {
			note("raiser");
			VTask::YieldNow();
		}
		vFlushErrors();
		note("raiser");
		return 0;
	});
	auto quiet = StartTask(eTaskStyleFiber, [&](VTask*) {
		for (int round = 0; round < 3; ++round) {
			note("quiet");
			note("quiet"); // the same fiber again, no switch between
			VTask::YieldNow();
		}
		return 0;
	});
	ASSERT_TRUE(raiser->WaitForDeath(kLongWait));
	ASSERT_TRUE(quiet->WaitForDeath(kLongWait));
	EXPECT_EQ(record, (std::vector<std::string>{ "raiser raised", "quiet empty", "quiet empty", "raiser raised", "quiet empty", "quiet empty", "raiser empty", "quiet empty", "quiet empty" }));
	EXPECT_TRUE(VErrorTaskContext::IsCurrentContextEmpty());
}

TEST(VFiber, SleepingFiberLetsTheOthersRunAndAKillEndsTheSleep)
{
	std::vector<std::string> record;
	auto sleeper = StartTask(eTaskStyleFiber, [&](VTask* self) {
		record.push_back("sleep");
		VTask::Sleep(600000);
		record.push_back(self->IsDying() ? "killed" : "woke");
		return 0;
	});
	auto worker = StartTask(eTaskStyleFiber, [&](VTask*) {
		record.push_back("work");
		return 0;
	});
	ASSERT_TRUE(worker->WaitForDeath(kLongWait));
	EXPECT_FALSE(sleeper->WaitForDeath(30));
	sleeper->Kill();
	ASSERT_TRUE(sleeper->WaitForDeath(kLongWait));
	EXPECT_EQ(record, (std::vector<std::string>{ "sleep", "work", "killed" }));
}

TEST(VFiber, FiberCPUTimeIsCounted)
{
	// The thread's clock counts the main task too, so the fiber spins without yielding.
	auto threadMicros = [] {
		timespec ts;
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
		return sLONG8(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
	};
	sLONG8 mainBefore = 0;
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask*) {
		VTask::YieldNow();
		volatile uint64_t x = 0;
		sLONG8 start = threadMicros();
		while (threadMicros() - start < 20000) {
			for (int i = 0; i < 1000; ++i)
				x = x + i;
		}
		VTask::YieldNow();
		return 0;
	});
	Real user = 0, system = 0;
	// The thread's span encloses the main task's measured span.
	sLONG8 threadBefore = threadMicros();
	VTask::GetMain()->GetCPUTimes(user, system);
	mainBefore = sLONG8((user + system) * 1e6);
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	fiber->GetCPUTimes(user, system);
	sLONG8 fiberMicros = sLONG8((user + system) * 1e6);
	// Shares are estimated within windows of about a millisecond: allow for that.
	EXPECT_GE(fiberMicros, 18000);
	EXPECT_GE(user, 0.0);
	EXPECT_GE(system, 0.0);
	// The spin is charged to the fiber only: the shares add up to the thread's time.
	VTask::GetMain()->GetCPUTimes(user, system);
	sLONG8 mainMicros = sLONG8((user + system) * 1e6) - mainBefore;
	sLONG8 threadMicrosSpent = threadMicros() - threadBefore;
	EXPECT_LE(mainMicros + fiberMicros, threadMicrosSpent + 1000);
}

TEST(VFiber, TheCPUTimeSumIsTheTwoTimesOfEachStyle)
{
	auto spin = [](VTask*) {
		VTask::YieldNow();
		timespec ts;
		auto micros = [&ts] {
			clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
			return sLONG8(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
		};
		volatile uint64_t x = 0;
		sLONG8 start = micros();
		while (micros() - start < 40000)
			x = x + 1;
		// Kept alive for the reading: a dead thread's times cannot be read.
		while (!VTask::GetCurrent()->IsDying())
			VTask::Sleep(2);
		return 0;
	};
	for (ETaskStyle style : { eTaskStyleFiber, eTaskStylePreemptive }) {
		SCOPED_TRACE(style == eTaskStyleFiber ? "fiber" : "thread");
		auto task = StartTask(style, spin);
		// The clock ticks of /proc count in hundredths: 40 ms of spinning shows as 30 ms or more.
		Real total = 0;
		for (int i = 0; i < 400 && total < 0.03; ++i) {
			VTask::Sleep(5);
			total = task->GetCPUTime();
		}
		Real user = 0, system = 0;
		task->GetCPUTimes(user, system);
		EXPECT_GE(total, 0.03);
		EXPECT_NEAR(total, user + system, 0.02);
		task->Kill();
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
	}
}
