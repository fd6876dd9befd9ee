// Semaphores: holders and others, time-outs, release at the holder's end, and exact mutual
// exclusion between threads and fibers.

#include "ProcessTestSupport.h"

#include "platform/base/VSystem.h"
#include "runtime/tasks/VQzSemaphore.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ulmo;
using namespace processtest;

namespace {

// Drives one VQzSemaphoreList through numeric owner keys and checks who gets a name, who is
// refused and when a name becomes free. Some tests pass bare numbers as keys, others start
// processes and use the process number, so that a holder's end or an abort takes part. SetUp
// installs the manager before a test body starts processes, and TearDown takes it out before the
// fixture's members are destroyed. Waiters run on their own thread or process and report through
// an atomic that stays -1 until their lock call has returned.
class SemaphoreTest : public ::testing::Test {
protected:
	void SetUp() override { VQzTaskManager::Set(&fManager); }
	void TearDown() override { VQzTaskManager::Set(nullptr); }

	VQzTaskManager fManager;
	VRefPtr<VQzSemaphoreList> fList{ new VQzSemaphoreList, false };
};

TEST_F(SemaphoreTest, TheHolderTakesItsNameAgainAndOthersAreRefused)
{
	const VString name("job");
	// Starts at -1 so that the 0 expected below shows that Test writes the owner even for a free
	// name.
	sLONG owner = -1;
	EXPECT_FALSE(fList->Test(name, owner));
	EXPECT_EQ(owner, 0);
	EXPECT_TRUE(fList->TryLock(name, 3));
	EXPECT_TRUE(fList->TryLock(name, 3));
	EXPECT_FALSE(fList->TryLock(name, 4));
	EXPECT_TRUE(fList->Test(name, owner));
	EXPECT_EQ(owner, 3);
	EXPECT_FALSE(fList->Clear(name, 4)); // only the holder clears
	EXPECT_TRUE(fList->Test(name, owner));
	// One clear frees the name although key 3 took it twice: repeated locks by the holder are not
	// counted, so the second clear finds nothing to release.
	EXPECT_TRUE(fList->Clear(name, 3));
	EXPECT_FALSE(fList->Clear(name, 3));
	EXPECT_TRUE(fList->TryLock(name, 4));
	std::vector<VString> names;
	fList->ListNames(names);
	ASSERT_EQ(names.size(), 1u);
	EXPECT_EQ(names[0].ToUTF8(), "job");
}

TEST_F(SemaphoreTest, ATimeOutOfZeroFailsAtOnceAndAShortOneWaitsItOut)
{
	ASSERT_TRUE(fList->TryLock(VString("s"), 1));
	EXPECT_FALSE(fList->LockWithTimeout(VString("s"), 2, 0));
	// A negative time-out behaves like 0: refused without waiting.
	EXPECT_FALSE(fList->LockWithTimeout(VString("s"), 2, -5));
	EXPECT_TRUE(fList->LockWithTimeout(VString("s"), 1, 0)); // its own
	// The time-out is in milliseconds and the clock in microseconds: 20 ms may measure as little
	// as 19000. There is no upper bound, since a loaded machine can wake the waiter late.
	sLONG8 start = VSystem::GetCurrentMicroseconds();
	EXPECT_FALSE(fList->LockWithTimeout(VString("s"), 2, 20));
	EXPECT_GE(VSystem::GetCurrentMicroseconds() - start, 19000);
}

TEST_F(SemaphoreTest, AWaiterGetsTheNameWhenItIsCleared)
{
	ASSERT_TRUE(fList->TryLock(VString("s"), 1));
	std::atomic<int> got{ -1 };
	std::thread waiter([&] { got.store(fList->LockWithTimeout(VString("s"), 2, 10000) ? 1 : 0); });
	VTask::Sleep(20);
	EXPECT_EQ(got.load(), -1);
	EXPECT_TRUE(fList->Clear(VString("s"), 1));
	// Joining first ensures that the result has been stored before it is read.
	waiter.join();
	EXPECT_EQ(got.load(), 1);
	// The name stays with key 2 although the thread that took it has ended: ownership follows the
	// key, not the thread.
	sLONG owner = 0;
	EXPECT_TRUE(fList->Test(VString("s"), owner));
	EXPECT_EQ(owner, 2);
}

TEST_F(SemaphoreTest, TheHoldersEndWakesAWaiterThatThenGetsIt)
{
	std::atomic<int> gate{ 0 };
	sLONG holder = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			EXPECT_TRUE(fList->TryLock(VString("a"), inProcess->GetNumber()));
			EXPECT_TRUE(fList->TryLock(VString("b"), inProcess->GetNumber()));
			while (gate.load() == 0)
				VTask::Sleep(1);
		},
		0, VString("Holder"), kNewProcessType, kProcessWaitForStart, nullptr);
	ASSERT_GE(holder, 1);
	// "b" is taken after "a", so seeing "b" held means both are.
	ASSERT_TRUE(WaitUntil([&] { sLONG owner; return fList->Test(VString("b"), owner); }));
	std::atomic<int> got{ -1 };
	std::thread waiter([&] { got.store(fList->LockWithTimeout(VString("a"), 100, 10000) ? 1 : 0); });
	VTask::Sleep(20);
	gate.store(1);
	// Waits here before the join, because a join would block this thread and keep the holder's
	// fiber from running to its end.
	ASSERT_TRUE(WaitUntil([&] { return got.load() != -1; }));
	waiter.join();
	EXPECT_EQ(got.load(), 1);
	sLONG owner = 0;
	EXPECT_TRUE(fList->Test(VString("a"), owner));
	EXPECT_EQ(owner, 100);
	EXPECT_FALSE(fList->Test(VString("b"), owner));
}

TEST_F(SemaphoreTest, AKilledWaiterGivesUp)
{
	// Nothing clears key 999's lock, so the waiter cannot succeed.
	ASSERT_TRUE(fList->TryLock(VString("s"), 999));
	std::atomic<int> got{ -1 };
	sLONG number = NewLanguageProcess([&](VQzTask* inProcess, IRefCountable*) { got.store(fList->LockWithTimeout(VString("s"), inProcess->GetNumber(), 10000) ? 1 : 0); }, 0, VString("Waiter"), kNewProcessType, kProcessWaitForStart, nullptr);
	ASSERT_GE(number, 1);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	ASSERT_TRUE(process);
	ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->GetUserState() == 7; }));
	process->Abort();
	ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	// 0 rather than -1 shows that the lock call returned false to the process's body, which still
	// ran its store.
	EXPECT_EQ(got.load(), 0);
}

TEST_F(SemaphoreTest, ThreadsAndFibersCountExactlyUnderOneName)
{
	constexpr int kRounds = 10000;
	int counter = 0; // guarded by the semaphore alone
	auto work = [&](sLONG inKey) {
		for (int i = 0; i < kRounds; ++i) {
			while (!fList->LockWithTimeout(VString("count"), inKey, 60000)) {}
			// A plain int on purpose: two owners at once could lose an update and leave the total
			// short.
			counter = counter + 1;
			EXPECT_TRUE(fList->Clear(VString("count"), inKey));
			// Yields after the clear, so the name is not held by this fiber while others run.
			if (i % 64 == 0)
				VTask::YieldNow();
		}
	};
	std::vector<VRefPtr<VTask>> fibers;
	for (int i = 0; i < 4; ++i) {
		sLONG number = NewLanguageProcess([&](VQzTask* inProcess, IRefCountable*) { work(inProcess->GetNumber()); }, 0, VString("Fiber"), kNewProcessType, kProcessWaitForStart, nullptr);
		ASSERT_GE(number, 1);
		VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
		// A process that has already ended is not found, and then there is nothing to wait for.
		if (process)
			fibers.emplace_back(process->GetTask());
	}
	std::vector<std::thread> threads;
	// Keys 1000 to 1003 stay clear of the four fibers' process numbers; a shared key would count
	// as the same holder and let both in.
	for (int i = 0; i < 4; ++i)
		threads.emplace_back([&, i] { work(1000 + i); });
	for (auto& fiber : fibers)
		EXPECT_TRUE(fiber->WaitForDeath(120000));
	for (auto& thread : threads)
		thread.join();
	// Four fibers and four threads, 10000 rounds each: 80000.
	EXPECT_EQ(counter, 8 * kRounds);
}

TEST(SemaphoreNames, LocalNamesLoseTheirMark)
{
	// Only a leading mark counts: "$x" gives kind 1 and "x", while "x$" keeps its mark and gives
	// kind 2. A lone "$" is kind 1 with an empty name.
	const std::tuple<const char*, sLONG, const char*> cases[] = { { "$x", 1, "x" }, { "$", 1, "" }, { "x$", 2, "x$" }, { "", 2, "" } };
	for (auto [name, kind, plain] : cases) {
		VString out;
		EXPECT_EQ(SplitSemaphoreName(VString(name), out), kind) << name;
		EXPECT_EQ(out.ToUTF8(), plain) << name;
	}
}

} // namespace
