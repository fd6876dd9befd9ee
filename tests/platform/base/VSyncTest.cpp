/*
 * Exercises the recursive lock, the event and the atomic operations from preemptive threads and
 * from fibers, because a fiber that waits must let the others on its thread go on. The tasks work
 * on locals captured by reference, so the final results are read once WaitForDeath has reported
 * the tasks finished. The waits have time limits, so a lost wake-up shows as a failed assertion.
 */
#include "TaskTestSupport.h"

#include "platform/base/VCriticalSection.h"
#include "platform/base/VInterlocked.h"
#include "platform/base/VSyncEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;
using namespace ulmo::test;

TEST(VCriticalSection, ExcludesThreadsAndIsRecursive)
{
	VCriticalSection lock;
	// Not atomic on purpose: only the lock keeps the increments whole.
	sLONG8 counter = 0;
	std::vector<VRefPtr<VTask>> tasks;
	constexpr int kTasks = 4, kRounds = 20000;
	for (int t = 0; t < kTasks; ++t) {
		tasks.push_back(StartTask(eTaskStylePreemptive, [&](VTask*) {
			for (int i = 0; i < kRounds; ++i) {
				StLocker<VCriticalSection> outer(lock);
				// The second locker takes a lock this task already holds; without recursion it
				// would wait for itself.
				StLocker<VCriticalSection> inner(lock); // recursive
				// Read and write are separate steps, so two tasks inside the lock together would
				// both store the same v + 1 and lose a round.
				sLONG8 v = counter;
				counter = v + 1;
			}
			return 0;
		}));
	}
	for (auto& task : tasks)
		ASSERT_TRUE(task->WaitForDeath(kLongWait * 3));
	// Four tasks of 20000 rounds must give 80000; a smaller sum means lost increments.
	EXPECT_EQ(counter, sLONG8(kTasks) * kRounds);
	EXPECT_EQ(lock.GetUseCount(), 0);
}

// Threads and fibers taking turns: an unlock that failed to wake a waiter (a thread asleep on
// the condition or a fiber parked in the scheduler) leaves a task waiting for good.
TEST(VCriticalSection, ThreadsAndFibersContendingAreAllWoken)
{
	VCriticalSection lock;
	sLONG8 counter = 0;
	constexpr int kRounds = 5000;
	auto work = [&](bool inYieldWhileHolding) {
		// The flag is captured by value because the parameter is gone by the time the returned
		// lambda runs; lock and counter are shared by reference.
		return [&, inYieldWhileHolding](VTask*) {
			for (int i = 0; i < kRounds; ++i) {
				StLocker<VCriticalSection> locker(lock);
				sLONG8 v = counter;
				// The yield falls between the read and the write with the lock held, so the other
				// fibers get to run and must queue behind the lock. It happens at i = 0, 64, 128
				// and so on, 79 times in 5000 rounds.
				if (inYieldWhileHolding && i % 64 == 0)
					VTask::YieldNow();
				counter = v + 1;
			}
			return 0;
		};
	};
	std::vector<VRefPtr<VTask>> tasks;
	for (int t = 0; t < 2; ++t)
		tasks.push_back(StartTask(eTaskStylePreemptive, work(false)));
	// Of the three fibers, the first alone yields while holding the lock.
	for (int t = 0; t < 3; ++t)
		tasks.push_back(StartTask(eTaskStyleFiber, work(t == 0)));
	for (auto& task : tasks)
		ASSERT_TRUE(task->WaitForDeath(kLongWait * 3));
	EXPECT_EQ(counter, sLONG8(5) * kRounds);
}

TEST(VCriticalSection, OwnedByTheTaskNotTheThread)
{
	VCriticalSection lock;
	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	EXPECT_EQ(lock.GetUseCount(), 2);
	// Both start as true, so the false expected below can come only from the task's own calls.
	std::atomic<bool> otherTry{ true }, otherUnlock{ true };
	auto thread = StartTask(eTaskStylePreemptive, [&](VTask*) {
		otherTry = lock.TryToLock();
		otherUnlock = lock.Unlock();
		return 0;
	});
	ASSERT_TRUE(thread->WaitForDeath(kLongWait));
	EXPECT_FALSE(otherTry);
	EXPECT_FALSE(otherUnlock) << "only the owner unlocks";

	// A fiber on the same thread is another task: it is kept out too.
	bool fiberTry = true;
	// The lock is still held twice by the main task here, so a lock that recorded its thread as
	// owner would let this fiber in.
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask*) { fiberTry = lock.TryToLock(); return 0; });
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_FALSE(fiberTry);
	// Two unlocks match the two locks, and a third is refused because nobody owns the lock. The
	// lock and unlock that follow show that the refused call left the count intact.
	EXPECT_TRUE(lock.Unlock());
	EXPECT_TRUE(lock.Unlock());
	EXPECT_FALSE(lock.Unlock());
	EXPECT_TRUE(lock.TryToLock());
	EXPECT_TRUE(lock.Unlock());
}

TEST(VCriticalSection, FibersWaitingForALockLetTheOthersRun)
{
	VCriticalSection lock;
	std::vector<std::string> record;
	auto holder = StartTask(eTaskStyleFiber, [&](VTask*) {
		StLocker<VCriticalSection> locker(lock);
		record.push_back("A holds");
		// The first yield lets B reach the lock and C run while A still holds it.
		VTask::YieldNow();
		VTask::YieldNow();
		record.push_back("A releases");
		return 0;
	});
	auto waiter = StartTask(eTaskStyleFiber, [&](VTask*) {
		record.push_back("B waits");
		StLocker<VCriticalSection> locker(lock);
		record.push_back("B holds");
		return 0;
	});
	auto bystander = StartTask(eTaskStyleFiber, [&](VTask*) {
		record.push_back("C runs");
		return 0;
	});
	ASSERT_TRUE(holder->WaitForDeath(kLongWait));
	ASSERT_TRUE(waiter->WaitForDeath(kLongWait));
	ASSERT_TRUE(bystander->WaitForDeath(kLongWait));
	// "C runs" before "A releases" shows that B's wait parks the fiber. If it blocked the thread
	// instead, A could not resume to release the lock.
	EXPECT_EQ(record, (std::vector<std::string>{ "A holds", "B waits", "C runs", "A releases", "B holds" }));
}

TEST(VCriticalSection, AFiberWaitsForAThreadWithoutBlockingTheMainThread)
{
	VCriticalSection lock;
	VSyncEvent held, release;
	auto thread = StartTask(eTaskStylePreemptive, [&](VTask*) {
		StLocker<VCriticalSection> locker(lock);
		held.Unlock();
		release.Lock(kLongWait);
		return 0;
	});
	// The fiber must not start before the thread owns the lock, or it could take the lock at once
	// and set got too early.
	ASSERT_TRUE(held.Lock(kLongWait));
	std::atomic<bool> got{ false };
	auto waiter = StartTask(eTaskStyleFiber, [&](VTask*) {
		StLocker<VCriticalSection> locker(lock);
		got = true;
		return 0;
	});
	bool otherRan = false;
	auto other = StartTask(eTaskStyleFiber, [&](VTask*) { otherRan = true; return 0; });
	// Waiting here gives the fibers their turn: other can finish only if the waiter, started
	// before it, has not blocked the thread they share.
	ASSERT_TRUE(other->WaitForDeath(kLongWait));
	EXPECT_TRUE(otherRan);
	EXPECT_FALSE(got);
	release.Unlock();
	ASSERT_TRUE(waiter->WaitForDeath(kLongWait));
	EXPECT_TRUE(got);
	ASSERT_TRUE(thread->WaitForDeath(kLongWait));
}

TEST(VSyncEvent, SignalsAcrossThreadsAndFibersUntilReset)
{
	VSyncEvent event;
	EXPECT_FALSE(event.TryToLock());
	EXPECT_FALSE(event.Lock(20)) << "times out while not signalled";

	std::vector<VRefPtr<VTask>> waiters;
	std::atomic<int> through{ 0 };
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber, eTaskStylePreemptive, eTaskStyleFiber }) {
		waiters.push_back(StartTask(style, [&](VTask*) {
			if (event.Lock(kLongWait))
				++through;
			return 0;
		}));
	}
	// These 20 ms give the waiters time to reach the event, and the count of zero then shows that
	// none passed early.
	EXPECT_FALSE(waiters[0]->WaitForDeath(20));
	EXPECT_EQ(through.load(), 0);
	// The signal comes from another thread, so the parked fibers must be woken from outside their
	// own thread. One Unlock has to release all four waiters.
	auto signaller = StartTask(eTaskStylePreemptive, [&](VTask*) { return event.Unlock() ? 1 : 0; });
	for (auto& task : waiters)
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
	ASSERT_TRUE(signaller->WaitForDeath(kLongWait));
	EXPECT_EQ(through.load(), 4);
	EXPECT_TRUE(event.TryToLock());
	EXPECT_TRUE(event.Lock(0)) << "stays signalled";
	// Waiting does not use up the signal; it lasts until this call.
	event.Reset();
	EXPECT_FALSE(event.TryToLock());
	EXPECT_FALSE(event.Lock(0));
}

TEST(VInterlocked, Operations)
{
	sLONG v = 5;
	// Increment, Decrement and Add return the new value, so 5 - 7 gives -2. Exchange and
	// CompareExchange return the value from before.
	EXPECT_EQ(VInterlocked::Increment(&v), 6);
	EXPECT_EQ(VInterlocked::Decrement(&v), 5);
	EXPECT_EQ(VInterlocked::Add(&v, -7), -2);
	EXPECT_EQ(VInterlocked::Exchange(&v, 9), -2);
	// The expected value comes before the new one: v is 9, not 1, so 3 is not stored.
	EXPECT_EQ(VInterlocked::CompareExchange(&v, 1, 3), 9) << "no store on mismatch";
	EXPECT_EQ(v, 9);
	EXPECT_EQ(VInterlocked::CompareExchange(&v, 9, 3), 9);
	EXPECT_EQ(v, 3);

	sLONG flags = 0;
	// The result is the bit's former state, so setting bit 1 twice gives false, then true.
	EXPECT_FALSE(VInterlocked::TestAndSet(&flags, 1));
	EXPECT_TRUE(VInterlocked::TestAndSet(&flags, 1));
	EXPECT_FALSE(VInterlocked::TestAndSet(&flags, 31));
	// Bit 1 is 0x2 and bit 31 is 0x80000000; the cast avoids comparing a negative number.
	EXPECT_EQ(uLONG(flags), 0x80000002u);
	EXPECT_TRUE(VInterlocked::TestAndClear(&flags, 1));
	EXPECT_FALSE(VInterlocked::TestAndClear(&flags, 1));
	EXPECT_TRUE(VInterlocked::Test(&flags, 31));
	EXPECT_FALSE(VInterlocked::Test(&flags, 1));

	int a = 1, b = 2;
	void* slot = &a;
	EXPECT_EQ(VInterlocked::ExchangeVoidPtr(&slot, &b), &a);
	EXPECT_EQ(slot, &b);

	// Increments from several threads are not lost.
	sLONG counter = 0;
	std::vector<VRefPtr<VTask>> tasks;
	for (int t = 0; t < 4; ++t)
		tasks.push_back(StartTask(eTaskStylePreemptive, [&](VTask*) {
			for (int i = 0; i < 50000; ++i)
				VInterlocked::Increment(&counter);
			return 0;
		}));
	for (auto& task : tasks)
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
	EXPECT_EQ(VInterlocked::Get(&counter), 200000);
}
