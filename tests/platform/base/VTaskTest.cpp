#include "TaskTestSupport.h"

#include "platform/base/VRoundRobinFiberScheduler.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTaskMgr.h"

#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(QZ_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <unistd.h>
#endif

using namespace ulmo;
using namespace ulmo::test;

TEST(VTask, PreemptiveTasksRunInParallel)
{
	// Each task signals its own event and then waits for the other's: this completes only
	// when both run at the same time.
	VSyncEvent a, b;
	auto first = StartTask(eTaskStylePreemptive, [&](VTask*) {
		a.Unlock();
		return b.Lock(kLongWait) ? 1 : -1;
	});
	auto second = StartTask(eTaskStylePreemptive, [&](VTask*) {
		b.Unlock();
		return a.Lock(kLongWait) ? 2 : -2;
	});
	ASSERT_TRUE(first->WaitForDeath(kLongWait));
	ASSERT_TRUE(second->WaitForDeath(kLongWait));
	EXPECT_EQ(first->GetExitCode(), 1);
	EXPECT_EQ(second->GetExitCode(), 2);
	EXPECT_NE(first->GetSystemID(), second->GetSystemID());
	EXPECT_NE(first->GetSystemID(), VTask::GetMain()->GetSystemID());
}

TEST(VTask, StatesFromCreationToDeath)
{
	VSyncEvent go;
	std::atomic<sLONG> seenState{ -1 };
	auto task = MakeTask(eTaskStylePreemptive, [&](VTask* self) {
		seenState = self->GetState();
		go.Lock(kLongWait);
		return 7;
	});
	EXPECT_EQ(task->GetState(), TS_CREATING);
	EXPECT_FALSE(task->WaitForDeath(0));
	ASSERT_TRUE(task->Run());
	EXPECT_FALSE(task->Run()) << "a task runs once";
	EXPECT_FALSE(task->WaitForDeath(20));
	go.Unlock();
	ASSERT_TRUE(task->WaitForDeath(kLongWait));
	EXPECT_EQ(seenState.load(), TS_RUNNING);
	EXPECT_EQ(task->GetState(), TS_DEAD);
	EXPECT_EQ(task->GetExitCode(), 7);
	EXPECT_TRUE(task->WaitForDeath(0));
}

TEST(VTask, KillBeforeRunEndsTheTaskWithoutRunningIt)
{
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber }) {
		bool ran = false;
		auto task = MakeTask(style, [&](VTask*) { ran = true; return 0; });
		task->Kill();
		EXPECT_EQ(task->GetState(), TS_DEAD);
		EXPECT_FALSE(task->Run());
		EXPECT_FALSE(ran);
	}
}

TEST(VTask, KillEndsASleepAndMarksTheTaskDying)
{
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber }) {
		VSyncEvent started;
		auto task = StartTask(style, [&](VTask* self) {
			started.Unlock();
			VTask::Sleep(600000);
			return self->IsDying() ? 1 : 0;
		});
		ASSERT_TRUE(started.Lock(kLongWait));
		EXPECT_FALSE(task->IsDying());
		task->Kill();
		EXPECT_TRUE(task->IsDying());
		ASSERT_TRUE(task->WaitForDeath(kLongWait)) << "style " << style;
		EXPECT_EQ(task->GetExitCode(), 1);
	}
}

TEST(VTask, ExitFromAThreadUnwindsIt)
{
	struct Guard {
		std::atomic<bool>* fDone;
		~Guard() { *fDone = true; }
	};
	std::atomic<bool> unwound{ false };
	auto task = StartTask(eTaskStylePreemptive, [&](VTask* self) {
		Guard guard{ &unwound };
		self->Exit();
		return 5;
	});
	ASSERT_TRUE(task->WaitForDeath(kLongWait));
	EXPECT_TRUE(unwound);
	EXPECT_EQ(task->GetExitCode(), 0);
}

// The main thread's stack is read without the process's memory map: its bottom is the one
// glibc finds through the map, under the limit in force and under a lower one that is no whole
// number of pages; its top is the map's end, at most the program's arguments and environment
// above glibc's. An unlimited stack and another thread are left to glibc.
TEST(VTask, TheMainThreadsStackIsTheRangeTheMemoryMapGives)
{
	ASSERT_EQ(gettid(), getpid());
	rlimit saved{};
	ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
	const rlim_t inForce = saved.rlim_cur == RLIM_INFINITY ? rlim_t(8) << 20 : saved.rlim_cur;
	for (rlim_t soft : { inForce, (rlim_t(4) << 20) + 123 }) {
		if (saved.rlim_max != RLIM_INFINITY && soft > saved.rlim_max)
			continue;
		rlimit limit = saved;
		limit.rlim_cur = soft;
		ASSERT_EQ(setrlimit(RLIMIT_STACK, &limit), 0);
		char* bottom = nullptr;
		VSize bytes = 0;
		const bool read = VTask::GetMainThreadStack(bottom, bytes);
		pthread_attr_t attr;
		ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
		void* address = nullptr;
		size_t size = 0;
		pthread_attr_getstack(&attr, &address, &size);
		pthread_attr_destroy(&attr);
		(void)setrlimit(RLIMIT_STACK, &saved);
		ASSERT_TRUE(read) << soft;
		EXPECT_EQ(uintptr_t(bottom), uintptr_t(address)) << soft;
		const uintptr_t top = uintptr_t(bottom) + bytes;
		const uintptr_t glibcTop = uintptr_t(address) + size;
		EXPECT_GE(top, glibcTop) << soft;
		EXPECT_LT(top - glibcTop, uintptr_t(2) << 20) << soft;
	}
	if (saved.rlim_max == RLIM_INFINITY) {
		rlimit unlimited = saved;
		unlimited.rlim_cur = RLIM_INFINITY;
		ASSERT_EQ(setrlimit(RLIMIT_STACK, &unlimited), 0);
		char* bottom = nullptr;
		VSize bytes = 0;
		const bool read = VTask::GetMainThreadStack(bottom, bytes);
		(void)setrlimit(RLIMIT_STACK, &saved);
		EXPECT_FALSE(read);
	}
	bool onThread = true;
	std::thread([&] {
		char* bottom = nullptr;
		VSize bytes = 0;
		onThread = VTask::GetMainThreadStack(bottom, bytes);
	}).join();
	EXPECT_FALSE(onThread);
}

TEST(VTask, AnExceptionEndsOnlyItsTask)
{
	auto task = StartTask(eTaskStylePreemptive, [](VTask*) -> sLONG { throw std::runtime_error("boom"); });
	ASSERT_TRUE(task->WaitForDeath(kLongWait));
	EXPECT_EQ(task->GetExitCode(), -1);
}

// A fiber's stack leaves no poisoned shadow behind when it goes: whatever is mapped at its
// address next (SQLite's shared-memory index, say) would read as a stack overflow.
TEST(VTask, AFiberLeavesNoPoisonedStackBehind)
{
#if defined(QZ_SANITIZE)
	constexpr VSize kStack = 256 * 1024;
	for (bool exits : { false, true }) {
		const char* bottom = nullptr;
		auto task = StartTask(
			eTaskStyleFiber,
			[&](VTask* self) {
				volatile char buffer[64] = {};
				// The stacks are whole pages: the bottom is the page below the free space. (The
				// buffer may be on the sanitizer's fake stack; the frame is on the real one.)
				const char* frame = static_cast<const char*>(__builtin_frame_address(0));
				uintptr_t free = uintptr_t(frame - VTask::GetCurrentFreeStackSize());
				bottom = reinterpret_cast<const char*>(free - free % uintptr_t(sysconf(_SC_PAGESIZE)));
				VTask::YieldNow();
				if (exits)
					self->Exit();
				return sLONG(buffer[0]);
			},
			kStack);
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
		ASSERT_NE(bottom, nullptr);
		// The top frames too, which never return.
		const void* poisoned = __asan_region_is_poisoned(const_cast<char*>(bottom), kStack);
		EXPECT_EQ(poisoned, nullptr) << "exits " << exits << ", " << (bottom + kStack - static_cast<const char*>(poisoned)) << " bytes below the top";
	}
#else
	GTEST_SKIP() << "only the sanitizer build keeps a shadow of the stacks";
#endif
}

TEST(VTask, DataKeysArePerTaskAndTheirDestructorRunsAtDeath)
{
	static std::atomic<int> sDestroyed{ 0 };
	auto destroy = [](void* inData) {
		++sDestroyed;
		delete static_cast<int*>(inData);
	};
	VTaskDataKey key = VTask::CreateDataKey(destroy);
	VTaskDataKey plainKey = VTask::CreateDataKey();
	EXPECT_NE(key, plainKey);
	// The first keys' data is kept apart from the others': a key made after a dozen more is
	// kept with the later ones.
	for (int i = 0; i < 12; ++i)
		VTask::CreateDataKey();
	VTaskDataKey lateKey = VTask::CreateDataKey(destroy);
	sDestroyed = 0;
	int mainValue = 0;
	VTask::SetCurrentData(plainKey, &mainValue);

	for (VTaskDataKey tested : { key, lateKey }) {
		for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber }) {
			SCOPED_TRACE(tested == key ? "first keys" : "later keys");
			std::atomic<bool> sawOwn{ false }, sawNoneFirst{ false }, keptOnSameValue{ false };
			auto task = StartTask(style, [&](VTask*) {
				sawNoneFirst = VTask::GetCurrentData(tested) == nullptr && VTask::GetCurrentData(plainKey) == nullptr;
				VTask::SetCurrentData(tested, new int(1));
				VTask::SetCurrentData(tested, new int(2)); // the replaced value is destroyed
				sawOwn = *static_cast<int*>(VTask::GetCurrentData(tested)) == 2;
				// Setting the value already there destroys nothing.
				int before = sDestroyed.load();
				VTask::SetCurrentData(tested, VTask::GetCurrentData(tested));
				keptOnSameValue = sDestroyed.load() == before && *static_cast<int*>(VTask::GetCurrentData(tested)) == 2;
				return 0;
			});
			ASSERT_TRUE(task->WaitForDeath(kLongWait));
			EXPECT_TRUE(sawNoneFirst);
			EXPECT_TRUE(sawOwn);
			EXPECT_TRUE(keptOnSameValue);
			EXPECT_EQ(task->GetData(tested), nullptr);
		}
	}
	EXPECT_EQ(sDestroyed.load(), 8);
	EXPECT_EQ(VTask::GetCurrentData(plainKey), &mainValue);
	EXPECT_EQ(VTask::GetCurrentData(key), nullptr);
	EXPECT_EQ(VTask::GetCurrentData(lateKey), nullptr);
	VTask::SetCurrentData(plainKey, nullptr);
}

namespace {

// A task data value that knows which of two destructors should end it.
struct KeyedValue {
	int fDestructor;
};
std::atomic<int> sKeyedDestroyed[2];
std::atomic<int> sKeyedWrongDestructor{ 0 };
thread_local int tKeyedDestroyedHere = 0;

template <int Destructor>
void DestroyKeyedValue(void* inData)
{
	auto* value = static_cast<KeyedValue*>(inData);
	if (value->fDestructor != Destructor)
		++sKeyedWrongDestructor;
	++sKeyedDestroyed[Destructor];
	++tKeyedDestroyedHere;
	delete value;
}

} // namespace

TEST(VTask, DataKeysMadeWhileOtherTasksReplaceValuesKeepTheirOwnDestructors)
{
	// Tasks make keys with two destructors in turn while the others make theirs, and replace
	// values under their own keys and under keys another task made: each replaced value goes at
	// once, in the task that replaced it, to its key's destructor, and so does each value left
	// at death. Enough keys are made to go past the first blocks of the key table.
	constexpr int kTasks = 4;
	constexpr int kKeysEach = 150;
	sKeyedDestroyed[0] = 0;
	sKeyedDestroyed[1] = 0;
	sKeyedWrongDestructor = 0;
	std::atomic<int> made{ 0 }, replacedElsewhere{ 0 }, ready{ 0 };
	std::mutex keysLock;
	std::vector<std::pair<VTaskDataKey, int>> keys; // every key made so far, with its destructor
	std::vector<VRefPtr<VTask>> tasks;
	for (int t = 0; t < kTasks; ++t)
		tasks.push_back(StartTask(eTaskStylePreemptive, [&, t](VTask*) {
			++ready;
			while (ready.load() < kTasks)
				std::this_thread::yield();
			for (int k = 0; k < kKeysEach; ++k) {
				const int which = (k + t) % 2;
				VTaskDataKey key = VTask::CreateDataKey(which ? &DestroyKeyedValue<1> : &DestroyKeyedValue<0>);
				if (key <= 0)
					return -1;
				std::pair<VTaskDataKey, int> other{ 0, 0 };
				{
					std::lock_guard<std::mutex> lock(keysLock);
					if (!keys.empty())
						other = keys[size_t(k * 7 + t) % keys.size()];
					keys.emplace_back(key, which);
				}
				for (auto [used, destructor] : { std::pair{ key, which }, other }) {
					if (used == 0 || VTask::GetCurrentData(used))
						continue;
					VTask::SetCurrentData(used, new KeyedValue{ destructor });
					const int before = tKeyedDestroyedHere;
					VTask::SetCurrentData(used, new KeyedValue{ destructor });
					made += 2;
					if (tKeyedDestroyedHere != before + 1)
						++replacedElsewhere;
				}
			}
			return 0;
		}));
	for (auto& task : tasks) {
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
		EXPECT_EQ(task->GetExitCode(), 0);
	}
	EXPECT_EQ(keys.size(), size_t(kTasks * kKeysEach));
	std::sort(keys.begin(), keys.end());
	EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first == b.first; }), keys.end()) << "a key handed out twice";
	EXPECT_EQ(replacedElsewhere.load(), 0);
	EXPECT_EQ(sKeyedWrongDestructor.load(), 0);
	EXPECT_EQ(sKeyedDestroyed[0].load() + sKeyedDestroyed[1].load(), made.load());
	EXPECT_GT(sKeyedDestroyed[0].load(), 0);
	EXPECT_GT(sKeyedDestroyed[1].load(), 0);
}

TEST(VTask, UserStatesPopBackToTheirToken)
{
	auto task = MakeTask(eTaskStylePreemptive, [](VTask*) { return 0; });
	EXPECT_EQ(task->GetUserState(), 0);
	sLONG outer = task->PushUserState(3);
	sLONG inner = task->PushUserState(7);
	task->PushUserState(1);
	EXPECT_EQ(task->GetUserState(), 1);
	task->PopUserState(inner); // removes 7 and what came after it
	EXPECT_EQ(task->GetUserState(), 3);
	task->PopUserState(inner); // already gone: nothing changes
	EXPECT_EQ(task->GetUserState(), 3);
	task->PopUserState(outer);
	EXPECT_EQ(task->GetUserState(), 0);
	task->PopUserState(-1);
	EXPECT_EQ(task->GetUserState(), 0);
}

TEST(VTask, IdentityKindAndName)
{
	auto a = MakeTask(eTaskStylePreemptive, [](VTask*) { return 0; });
	auto b = MakeTask(eTaskStyleFiber, [](VTask*) { return 0; });
	EXPECT_NE(a->GetID(), b->GetID());
	EXPECT_NE(a->GetID(), VTask::GetMain()->GetID());
	a->SetKind(MakeOsType("qzut"));
	a->SetKindData(12);
	a->SetName("Worker");
	EXPECT_EQ(a->GetKind(), MakeOsType("qzut"));
	EXPECT_EQ(a->GetKindData(), 12);
	EXPECT_EQ(a->GetName(), VString("Worker"));
	EXPECT_EQ(VTask::GetMain()->GetKind(), kTASK_KIND_MAIN);
	EXPECT_EQ(b->GetStackSize(), VSize(512 * 1024)) << "default fiber stack";
}

TEST(VTask, ThreadsMadeElsewhereGetATaskOfTheirOwn)
{
	VTask* seen = nullptr;
	VTask* seenAgain = nullptr;
	ETaskStyle style = eTaskStyleMain;
	std::thread thread([&] {
		seen = VTask::GetCurrent();
		seenAgain = VTask::GetCurrent();
		style = seen->GetTaskStyle();
		EXPECT_EQ(seen->GetKind(), kTASK_KIND_ADOPTED);
		VTask::Sleep(1);
	});
	thread.join();
	EXPECT_NE(seen, nullptr);
	EXPECT_EQ(seen, seenAgain);
	EXPECT_NE(seen, VTask::GetMain());
	EXPECT_EQ(style, eTaskStylePreemptive);
}

TEST(VTaskMgr, ListsRunningTasksAndKillsThemAll)
{
	VTaskMgr* mgr = VTaskMgr::Get();
	uLONG stamp = mgr->GetStamp();
	sLONG count = mgr->GetTaskCount();
	std::vector<VRefPtr<VTask>> started;
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber, eTaskStylePreemptive }) {
		started.push_back(StartTask(style, [](VTask* self) {
			while (!self->IsDying())
				self->WaitAndExecuteMessages(-1);
			return 0;
		}));
	}
	EXPECT_NE(mgr->GetStamp(), stamp);
	EXPECT_EQ(mgr->GetTaskCount(), count + 3);
	std::vector<VRefPtr<VTask>> tasks;
	mgr->GetTasks(tasks);
	ASSERT_FALSE(tasks.empty());
	EXPECT_EQ(tasks.front().Get(), VTask::GetMain());
	for (auto& task : started) {
		EXPECT_TRUE(std::find(tasks.begin(), tasks.end(), task) != tasks.end());
		VRefPtr<VTask> found(mgr->RetainTask(task->GetID()), false);
		EXPECT_EQ(found, task);
	}
	tasks.clear();

	EXPECT_TRUE(mgr->KillAllTasks(kLongWait));
	for (auto& task : started)
		EXPECT_EQ(task->GetState(), TS_DEAD);
	EXPECT_EQ(mgr->GetTaskCount(), count);
	EXPECT_EQ(mgr->RetainTask(started[0]->GetID()), nullptr);
}

// The counts run from the machine's start, as /proc/uptime does: another process, started
// at another time, reads the same.
TEST(VSystem, TheClocksCountFromTheMachinesStart)
{
	for (int attempt = 0; attempt < 3; ++attempt) {
		const uLONG before = VSystem::GetTickCount();
		std::ifstream uptime("/proc/uptime");
		double seconds = -1;
		uptime >> seconds;
		const uLONG after = VSystem::GetTickCount();
		ASSERT_GE(seconds, 0.0);
		const uLONG machine = uLONG(uLONG8(seconds * 1000));
		// /proc/uptime has hundredths of a second.
		if (after - before > 5)
			continue;
		EXPECT_LE(sLONG(machine - before), 20) << "uptime " << machine << " ms, count " << before;
		EXPECT_GE(sLONG(machine - before), -20) << "uptime " << machine << " ms, count " << before;
		const double ticks = double(VSystem::GetCurrentTicks());
		EXPECT_NEAR(ticks, double(uLONG8(seconds * 60) & 0xFFFFFFFFu), 3.0);
		return;
	}
	FAIL() << "the clock could not be read twice within 5 ms";
}

TEST(VSystem, ClocksNamesAndMachine)
{
	uLONG ms = VSystem::GetTickCount();
	uLONG ticks = VSystem::GetCurrentTicks();
	VSystem::Delay(50);
	uLONG ms2 = VSystem::GetTickCount();
	uLONG ticks2 = VSystem::GetCurrentTicks();
	EXPECT_GE(ms2 - ms, 50u);
	EXPECT_GE(ticks2 - ticks, 2u); // 50 ms is 3 ticks; one may straddle
	// Both come from the same clock: ticks are milliseconds * 60 / 1000.
	EXPECT_NEAR(double(VSystem::GetCurrentTicks()), double(VSystem::GetTickCount()) * 60 / 1000, 2.0);

	VString host, login, user, os;
	VSystem::GetHostName(host);
	VSystem::GetLoginUserName(login);
	VSystem::GetCurrentUserName(user);
	VSystem::GetOSVersionString(os);
	EXPECT_FALSE(host.IsEmpty());
	EXPECT_FALSE(login.IsEmpty());
	EXPECT_FALSE(user.IsEmpty());
	EXPECT_TRUE(os.BeginsWith("Linux"));
	EXPECT_GT(VSystem::GetPhysicalMemSize(), VSystem::GetApplicationPhysicalMemSize());
	EXPECT_GT(VSystem::GetApplicationPhysicalMemSize(), 0);
	EXPECT_GE(VSystem::GetNumberOfProcessors(), 1);
	sLONG r = VSystem::Random();
	EXPECT_GE(r, 0);
}

// A loop of quick steps yields at its first step and then at least every kStepsPerYield
// steps; a loop of slow steps yields within kStepsPerClockRead steps once the coarse clock
// has moved on.
TEST(VYieldPacer, FirstStepThenBoundedGapsAndSoonAfterTheClockMoves)
{
	VYieldPacer quick;
	EXPECT_TRUE(quick.Due());
	sLONG sinceLast = 0;
	sLONG longestGap = 0;
	sLONG dueCount = 0;
	for (sLONG step = 0; step < 100 * VYieldPacer::kStepsPerYield; ++step) {
		++sinceLast;
		if (quick.Due()) {
			++dueCount;
			longestGap = std::max(longestGap, sinceLast);
			sinceLast = 0;
		}
	}
	EXPECT_LE(longestGap, VYieldPacer::kStepsPerYield);
	EXPECT_GE(dueCount, 100);

	VYieldPacer slow;
	EXPECT_TRUE(slow.Due());
	for (int round = 0; round < 3; ++round) {
		sLONG8 before = VYieldPacer::GetCoarseClockTicks();
		while (VYieldPacer::GetCoarseClockTicks() == before)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		bool due = false;
		for (sLONG step = 0; step < VYieldPacer::kStepsPerClockRead && !due; ++step)
			due = slow.Due();
		EXPECT_TRUE(due) << "round " << round;
	}
}

// While the clock stands still between reads the steps are quick: the reads space out to one
// every kMostStepsPerClockRead steps, none at the budget's yield; once steps turn slow, a yield comes within that many
// steps of the clock moving, and the reads come every kStepsPerClockRead steps again.
TEST(VYieldPacer, QuickStepsReadTheClockSeldomSlowOnesOften)
{
	// Quick steps until a stretch of them between two clock ticks is seen.
	VYieldPacer pacer;
	EXPECT_TRUE(pacer.Due());
	bool quickStretch = false;
	for (int attempt = 0; attempt < 100 && !quickStretch; ++attempt) {
		const sLONG8 before = VYieldPacer::GetCoarseClockTicks();
		const uint32_t readsBefore = pacer.GetClockReads();
		for (sLONG step = 0; step < 16 * VYieldPacer::kStepsPerYield; ++step)
			pacer.Due();
		quickStretch = VYieldPacer::GetCoarseClockTicks() == before;
		// One read within each budget (the budget's own yield reads no clock), and the few of
		// the widening after the clock was last seen moving.
		if (quickStretch) {
			EXPECT_LE(pacer.GetClockReads() - readsBefore, uint32_t(16 * VYieldPacer::kStepsPerYield / (2 * VYieldPacer::kMostStepsPerClockRead) + 3));
		}
	}
	ASSERT_TRUE(quickStretch);
	// Slow steps now: a yield within the widest spacing once the clock moves, then within
	// kStepsPerClockRead after each move.
	for (int round = 0; round < 3; ++round) {
		const sLONG8 before = VYieldPacer::GetCoarseClockTicks();
		while (VYieldPacer::GetCoarseClockTicks() == before)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		const sLONG most = round == 0 ? VYieldPacer::kMostStepsPerClockRead : VYieldPacer::kStepsPerClockRead;
		bool due = false;
		for (sLONG step = 0; step < most && !due; ++step)
			due = pacer.Due();
		EXPECT_TRUE(due) << "round " << round;
	}
}

// Steps known to be short, counted without the clock, come due exactly every kStepsPerYield
// steps however the clock moves, also when several are counted at once or ahead of the next
// check, which then catches up.
TEST(VYieldPacer, StepsCountedWithoutTheClockComeDueOnTheBudget)
{
	VYieldPacer counted;
	EXPECT_TRUE(counted.Due());
	std::vector<sLONG> dues;
	for (sLONG step = 1; step <= 4 * VYieldPacer::kStepsPerYield; ++step)
		if (counted.DueByCount())
			dues.push_back(step);
	const sLONG n = VYieldPacer::kStepsPerYield;
	EXPECT_EQ(dues, (std::vector<sLONG>{ n, 2 * n, 3 * n, 4 * n }));

	for (sLONG ahead : { n - 5, n - 4 }) {
		VYieldPacer batched;
		EXPECT_TRUE(batched.Due());
		batched.Count(ahead);
		EXPECT_EQ(batched.DueByCount(4), ahead + 4 >= n) << ahead;
	}
	VYieldPacer threes;
	EXPECT_TRUE(threes.Due());
	int calls = 1;
	while (!threes.DueByCount(3) && calls < n)
		++calls;
	EXPECT_EQ(calls, (n + 2) / 3) << "due on the call that passes step " << n;
	VYieldPacer caught;
	EXPECT_TRUE(caught.Due());
	caught.Count(n);
	EXPECT_TRUE(caught.Due()) << "the steps counted ahead reach the budget";
}

// A scheduler whose slices last a tick or more, installed for a scope: the pacers pace by the
// clock while it is in charge.
class ClockPacedScope {
public:
	ClockPacedScope()
		: fPrevious(VTaskMgr::Get()->RetainFiberScheduler(), false)
		, fScheduler(new Scheduler, false)
	{
		VTaskMgr::Get()->SetFiberScheduler(fScheduler.Get());
	}
	~ClockPacedScope() { VTaskMgr::Get()->SetFiberScheduler(fPrevious.Get()); }

private:
	class Scheduler : public VRoundRobinFiberScheduler {
	public:
		bool TakesYieldsByTheClock() const override { return true; }
	};
	VRefPtr<IFiberScheduler> fPrevious;
	VRefPtr<Scheduler> fScheduler;
};

TEST(VYieldPacer, TheInstalledSchedulerChoosesThePacing)
{
	EXPECT_FALSE(VYieldPacer::PacedByClock()) << "the toolkit's scheduler looks at every budget";
	{
		ClockPacedScope byClock;
		EXPECT_TRUE(VYieldPacer::PacedByClock());
	}
	EXPECT_FALSE(VYieldPacer::PacedByClock());
}

// Paced by the clock, quick steps yield at the first step and then only when the coarse clock
// has moved: a stretch of many steps between two of its ticks yields at most once (for the
// tick before it) and reads the clock about once every kMostStepsPerClockReadByClock steps;
// once the clock moves, a yield comes within that many steps, then within kStepsPerClockRead
// steps of each move while the steps are slow. Steps counted several at a time alike.
TEST(VYieldPacer, ByTheClockYieldsComeOnlyOnceTheClockMoves)
{
	ClockPacedScope byClock;
	struct Case {
		const char* fName;
		sLONG fStepsACall;
	};
	for (const Case& c : { Case{ "Due", 1 }, Case{ "DueByCount", 3 } }) {
		SCOPED_TRACE(c.fName);
		VYieldPacer pacer;
		auto step = [&] { return c.fStepsACall == 1 ? pacer.Due() : pacer.DueByCount(c.fStepsACall); };
		EXPECT_TRUE(step());
		const sLONG calls = 64 * VYieldPacer::kMostStepsPerClockReadByClock / c.fStepsACall;
		bool quickStretch = false;
		for (int attempt = 0; attempt < 100 && !quickStretch; ++attempt) {
			const sLONG8 before = VYieldPacer::GetCoarseClockTicks();
			const uint32_t yieldsBefore = pacer.GetYields();
			const uint32_t readsBefore = pacer.GetClockReads();
			for (sLONG n = 0; n < calls; ++n)
				step();
			quickStretch = VYieldPacer::GetCoarseClockTicks() == before;
			if (quickStretch) {
				EXPECT_LE(pacer.GetYields() - yieldsBefore, 1u) << "by the budget: " << calls * c.fStepsACall / VYieldPacer::kStepsPerYield;
				EXPECT_LE(pacer.GetClockReads() - readsBefore, uint32_t(64 + 10));
			}
		}
		ASSERT_TRUE(quickStretch);
		for (int round = 0; round < 3; ++round) {
			const sLONG8 before = VYieldPacer::GetCoarseClockTicks();
			while (VYieldPacer::GetCoarseClockTicks() == before)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			const sLONG most = (round == 0 ? VYieldPacer::kMostStepsPerClockReadByClock : VYieldPacer::kStepsPerClockRead) / c.fStepsACall + 1;
			bool due = false;
			for (sLONG n = 0; n < most && !due; ++n)
				due = step();
			EXPECT_TRUE(due) << "round " << round;
		}
	}
}
