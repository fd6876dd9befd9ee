// The workers that run blocking calls beside the tasks: calls made one after another are all
// served by the one worker the first made; calls at the same time each get a worker of their
// own, so that one waiting does not hold the others; a fiber waiting for a quick call keeps its
// turn.

#include "../base/TaskTestSupport.h"

#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using namespace ulmo;

TEST(BesideTask, CallsInTurnShareAWorkerAndCallsAtOnceGetOneEach)
{
	std::set<std::thread::id> workers;
	for (int i = 0; i < 200; ++i)
		RunBesideTask([&] { workers.insert(std::this_thread::get_id()); });
	EXPECT_EQ(workers.size(), 1u) << "a worker back from its call takes the next one";
	EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u);

	// Three calls that each wait until all three run: only workers of their own let them end.
	std::atomic<int> running{ 0 };
	std::vector<std::thread> callers;
	for (int i = 0; i < 3; ++i)
		callers.emplace_back([&] {
			RunBesideTask([&] {
				++running;
				const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
				while (running.load() < 3 && std::chrono::steady_clock::now() < deadline)
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
			});
		});
	for (std::thread& caller : callers)
		caller.join();
	EXPECT_EQ(running.load(), 3);
}

// A call given a turn to keep ends within it without any other fiber running meanwhile; one
// that lasts longer lets the others run while it goes on (here it ends only once they ran).
TEST(BesideTask, AQuickCallKeepsTheTurnAndASlowOneGivesItAway)
{
	std::atomic<int> otherTurns{ 0 };
	std::atomic<bool> over{ false };
	int turnsDuringQuickCall = -1;
	bool otherRanDuringSlowCall = false;
	VRefPtr<VTask> caller = test::StartTask(eTaskStyleFiber, [&](VTask*) {
		const int before = otherTurns.load();
		RunBesideTask([] {}, std::chrono::seconds(20));
		turnsDuringQuickCall = otherTurns.load() - before;

		const int start = otherTurns.load();
		RunBesideTask(
			[&] {
				const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
				while (otherTurns.load() == start && std::chrono::steady_clock::now() < deadline)
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
			},
			std::chrono::milliseconds(5));
		otherRanDuringSlowCall = otherTurns.load() != start;
		over = true;
		return 0;
	});
	VRefPtr<VTask> other = test::StartTask(eTaskStyleFiber, [&](VTask*) {
		while (!over.load()) {
			++otherTurns;
			VTask::YieldNow();
		}
		return 0;
	});
	ASSERT_TRUE(caller->WaitForDeath(test::kLongWait));
	ASSERT_TRUE(other->WaitForDeath(test::kLongWait));
	EXPECT_EQ(turnsDuringQuickCall, 0);
	EXPECT_TRUE(otherRanDuringSlowCall);
}
