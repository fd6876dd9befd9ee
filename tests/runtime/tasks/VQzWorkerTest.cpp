// Workers over the toolkit's fiber scheduler: queue order, one process per named worker,
// killing and the successor of a dying name, the process's own worker, failing calls.

#include "ProcessTestSupport.h"

#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ulmo;
using namespace processtest;

namespace {

class WorkerTest : public ::testing::Test {
protected:
	void SetUp() override { VQzTaskManager::Set(&fManager); }
	void TearDown() override
	{
		fGate.store(1);
		ClearAllWorkers();
		EXPECT_TRUE(AbortAllProcesses());
		VQzTaskManager::Set(nullptr);
	}

	VRefPtr<VQzWorker> Worker(const char* inName)
	{
		VRefPtr<VQzWorker> worker(GetOrCreateWorker(VString(inName), &fMethod), false);
		EXPECT_TRUE(worker);
		return worker;
	}

	void Post(VQzWorker* inWorker, int inID, sWORD inResult = 0, std::atomic<int>* inGate = nullptr)
	{
		VRefPtr<VQzWorkerMessage> call(new LoggedCall(fLog, inID, inResult, inGate), false);
		inWorker->Post(call.Get());
	}

	sLONG CountWorkerProcesses()
	{
		sLONG count = 0;
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
			if (it.GetCurrentTask()->GetType() == kWorkerProcessType && it.GetCurrentTask()->GetTask()->GetState() < TS_DYING)
				++count;
		}
		return count;
	}

	VQzTaskManager fManager;
	MethodToken fMethod;
	CallLog fLog;
	std::atomic<int> fGate{ 0 };
};

TEST_F(WorkerTest, CallsPostedBeforeTheStartRunInOrderInOneProcess)
{
	VRefPtr<VQzWorker> worker = Worker("W");
	EXPECT_EQ(VRefPtr<VQzWorker>(GetOrCreateWorker(VString("W"), nullptr), false).Get(), worker.Get());
	Post(worker.Get(), 1);
	Post(worker.Get(), 2);
	EXPECT_FALSE(worker->IsIdle());
	worker->StartIfNeeded();
	worker->StartIfNeeded(); // starting or running: no second process
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 4; }));
	auto entries = fLog.Get();
	ASSERT_EQ(entries.size(), 4u);
	EXPECT_EQ(entries[0].first, 1);
	EXPECT_EQ(entries[2].first, 2);
	EXPECT_GE(entries[0].second, 1);
	EXPECT_EQ(entries[0].second, entries[2].second);
	EXPECT_EQ(GetProcessType(entries[0].second), kWorkerProcessType);
	EXPECT_EQ(CountWorkerProcesses(), 1);

	// The process stays and serves later calls as they come.
	Post(worker.Get(), 3);
	worker->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 6; }));
	EXPECT_EQ(fLog.Get()[4].second, entries[0].second);
	EXPECT_EQ(CountWorkerProcesses(), 1);
}

TEST_F(WorkerTest, ANewNameWithoutMethodMakesNothing)
{
	EXPECT_EQ(GetOrCreateWorker(VString("none"), nullptr), nullptr);
	EXPECT_EQ(GetOrCreateWorker(VString(), &fMethod), nullptr);
	EXPECT_EQ(FindWorker(VString("none")), nullptr);
	// Names are exact: a differently cased name is another worker.
	VRefPtr<VQzWorker> lower = Worker("w");
	VRefPtr<VQzWorker> upper = Worker("W");
	EXPECT_NE(lower.Get(), upper.Get());
	EXPECT_EQ(CountProcesses(), 0);
}

TEST_F(WorkerTest, AKilledBusyNameStartsItsSuccessorOnlyAfterTheOldProcessEnded)
{
	VRefPtr<VQzWorker> old = Worker("busy");
	Post(old.Get(), 1, 0, &fGate);
	old->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 1; }));
	sLONG oldNumber = fLog.Get()[0].second;

	KillWorker(old.Get());
	EXPECT_TRUE(old->IsKilled());
	EXPECT_TRUE(IsWorkerNameDying(VString("busy")));
	EXPECT_EQ(FindWorker(VString("busy")), nullptr);
	Post(old.Get(), 99); // dropped: the worker is killed
	EXPECT_FALSE(old->HasMessages());

	VRefPtr<VQzWorker> successor = Worker("busy");
	EXPECT_NE(successor.Get(), old.Get());
	Post(successor.Get(), 2);
	successor->StartIfNeeded();
	VTask::Sleep(30);
	EXPECT_EQ(fLog.Count(), 1u); // waits for the dying process
	EXPECT_EQ(CountWorkerProcesses(), 1);

	fGate.store(1);
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 4; }));
	auto entries = fLog.Get();
	EXPECT_EQ(entries[1].first, -1); // the old call ended first
	EXPECT_EQ(entries[2].first, 2);
	EXPECT_NE(entries[2].second, oldNumber);
	EXPECT_TRUE(WaitUntil([&] { return !IsWorkerNameDying(VString("busy")); }));
}

TEST_F(WorkerTest, AFailingCallEndsTheProcessAndTheCallsLeftStartAnother)
{
	VRefPtr<VQzWorker> worker = Worker("fails");
	Post(worker.Get(), 1, 5);
	Post(worker.Get(), 2);
	worker->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 4; }));
	auto entries = fLog.Get();
	EXPECT_EQ(entries[2].first, 2);
	EXPECT_NE(entries[2].second, entries[0].second);
	VRefPtr<VQzWorker> same(FindWorker(VString("fails")), false);
	EXPECT_EQ(same.Get(), worker.Get());
}

TEST_F(WorkerTest, KillingAProcesssOwnWorkerOnlyEmptiesItsQueue)
{
	std::atomic<int> started{ 0 };
	sLONG number = NewLanguageProcess(
		[&](VQzTask*, IRefCountable*) {
			started.store(1);
			while (fGate.load() == 0)
				VTask::Sleep(1);
		},
		0, VString("Owner"), kNewProcessType, kProcessWaitForStart, nullptr);
	ASSERT_GE(number, 1);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	VRefPtr<VQzWorker> own(NewProcessWorker(process.Get()), false);
	ASSERT_TRUE(own);
	EXPECT_EQ(VRefPtr<VQzWorker>(NewProcessWorker(process.Get()), false).Get(), own.Get());
	EXPECT_EQ(own->GetName().ToUTF8(), "Owner");
	VRefPtr<VQzWorker> found(FindWorker(VString("Owner")), false);
	EXPECT_EQ(found.Get(), own.Get());

	Post(own.Get(), 1);
	Post(own.Get(), 2);
	own->StartIfNeeded(); // served by its process only: nothing starts
	EXPECT_EQ(own->CountMessages(), 2u);
	KillWorker(own.Get());
	EXPECT_EQ(own->CountMessages(), 0u);
	EXPECT_FALSE(own->IsKilled());
	found.Adopt(FindWorker(VString("Owner")));
	EXPECT_EQ(found.Get(), own.Get());
	Post(own.Get(), 3);
	EXPECT_EQ(own->CountMessages(), 1u);
	// Its process serves it where it handles events.
	EXPECT_EQ(own->ProcessMessages(nullptr), 0);
	EXPECT_EQ(fLog.Count(), 2u);
	EXPECT_EQ(CountProcesses(), 1);
}

// A call that acts on its own worker while the worker serves the calls queued before it.
class WorkerActionCall : public VQzWorkerMessage {
public:
	WorkerActionCall(std::function<void()> inAction)
		: fAction(std::move(inAction))
	{}
	sWORD Execute(VDBLanguageContext*, void*) override
	{
		fAction();
		return 0;
	}

private:
	std::function<void()> fAction;
};

TEST_F(WorkerTest, ACallThatClearsOrKillsItsWorkerDropsTheCallsQueuedAfterIt)
{
	const std::pair<const char*, std::function<void(VQzWorker*)>> actions[] = {
		{ "clear", [](VQzWorker* inWorker) { inWorker->ClearMessages(); } },
		{ "kill", [](VQzWorker* inWorker) { KillWorker(inWorker); } },
	};
	for (const auto& [name, action] : actions) {
		SCOPED_TRACE(name);
		CallLog log;
		VRefPtr<VQzWorker> worker = Worker(name);
		VRefPtr<VQzWorkerMessage> first(new LoggedCall(log, 1), false), second(new LoggedCall(log, 2), false);
		VRefPtr<VQzWorkerMessage> acting(new WorkerActionCall([&, w = worker.Get()] { action(w); }), false);
		worker->Post(first.Get());
		worker->Post(acting.Get());
		worker->Post(second.Get());
		EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
		EXPECT_EQ(log.Count(), 2u);
		EXPECT_EQ(worker->CountMessages(), 0u);
	}
}

// However the queue emptied (calls taken one by one, cleared, served in a batch, served after
// a failure put the rest back), the next call queued is its first again: it signals the
// queue's event, which wakes the serving process; the calls after it find it signalled.
TEST_F(WorkerTest, TheFirstCallQueuedAfterTheQueueEmptiedSignalsTheQueuesEvent)
{
	const std::pair<const char*, std::function<void(VQzWorker*)>> ways[] = {
		{ "popped",
			[](VQzWorker* inWorker) {
				while (VQzWorkerMessage* message = inWorker->PopMessage())
					message->Release();
			} },
		{ "cleared", [](VQzWorker* inWorker) { inWorker->ClearMessages(); } },
		{ "served", [](VQzWorker* inWorker) { EXPECT_EQ(inWorker->ProcessMessages(nullptr), 0); } },
		{ "served after a failure",
			[this](VQzWorker* inWorker) {
				Post(inWorker, 3, 7);
				Post(inWorker, 4);
				EXPECT_EQ(inWorker->ProcessMessages(nullptr), 7);
				EXPECT_EQ(inWorker->ProcessMessages(nullptr), 0);
			} },
	};
	for (const auto& [name, empty] : ways) {
		SCOPED_TRACE(name);
		VRefPtr<VQzWorker> worker = Worker(name);
		for (int round = 0; round < 2; ++round) {
			Post(worker.Get(), 1);
			Post(worker.Get(), 2);
			empty(worker.Get());
			ASSERT_EQ(worker->CountMessages(), 0u);
			EXPECT_FALSE(worker->GetMessageEvent().TryToLock());
			Post(worker.Get(), 5);
			EXPECT_TRUE(worker->GetMessageEvent().TryToLock()) << "round " << round;
			worker->ClearMessages();
		}
	}
}

TEST_F(WorkerTest, CallsPostedWhileABatchRunsComeAfterItAndAFailureKeepsTheRest)
{
	VRefPtr<VQzWorker> worker = Worker("batch");
	VRefPtr<VQzWorkerMessage> posting(new WorkerActionCall([&] { Post(worker.Get(), 9); }), false);
	Post(worker.Get(), 1);
	worker->Post(posting.Get());
	Post(worker.Get(), 2, 7);
	Post(worker.Get(), 3);
	// The failing call 2 ends the run; 3 and the 9 posted meanwhile stay queued, in order.
	EXPECT_EQ(worker->ProcessMessages(nullptr), 7);
	EXPECT_EQ(worker->CountMessages(), 2u);
	EXPECT_TRUE(worker->GetMessageEvent().TryToLock()); // the calls put back still wait
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	std::vector<int> order;
	for (const auto& entry : fLog.Get())
		if (entry.first > 0)
			order.push_back(entry.first);
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3, 9 }));
}

// Each batch takes the queue's block and leaves the queue the block of the batch before: calls
// put back by a failure, calls posted while a batch runs and the next round's calls keep their
// order over many batches.
TEST_F(WorkerTest, BatchesOneAfterAnotherKeepTheOrderOfTheCallsPutBackAndPostedMeanwhile)
{
	VRefPtr<VQzWorker> worker = Worker("rounds");
	for (int round = 0; round < 3; ++round) {
		SCOPED_TRACE(round);
		const int base = 10 * round;
		VRefPtr<VQzWorkerMessage> posting(new WorkerActionCall([&, base] { Post(worker.Get(), base + 9); }), false);
		Post(worker.Get(), base + 1);
		worker->Post(posting.Get());
		Post(worker.Get(), base + 2, 7);
		Post(worker.Get(), base + 3);
		EXPECT_EQ(worker->ProcessMessages(nullptr), 7);
		EXPECT_EQ(worker->CountMessages(), 2u); // base + 3, then base + 9
	}
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(worker->CountMessages(), 0u);
	std::vector<int> order;
	for (const auto& entry : fLog.Get())
		if (entry.first > 0)
			order.push_back(entry.first);
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3, 9, 11, 12, 13, 19, 21, 22, 23, 29 }));
}

TEST_F(WorkerTest, CallsPostedFromSeveralThreadsAtOnceRunOnceEachInTheirPostersOrder)
{
	VRefPtr<VQzWorker> worker = Worker("threads");
	Post(worker.Get(), 1);
	worker->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 2; }));
	// Posters on threads of their own while the worker's process serves the queue.
	constexpr int kPosters = 4;
	constexpr int kCalls = 2000;
	std::vector<std::thread> posters;
	for (int p = 1; p <= kPosters; ++p)
		posters.emplace_back([&, p] {
			for (int i = 1; i <= kCalls; ++i)
				Post(worker.Get(), p * 100000 + i);
		});
	// Served while they post: the wait lets the worker's process run.
	const bool allRan = WaitUntil([&] { return fLog.Count() == size_t(2 + 2 * kPosters * kCalls); });
	for (std::thread& poster : posters)
		poster.join();
	ASSERT_TRUE(allRan);
	int last[kPosters + 1] = {};
	int ran = 0;
	for (const auto& entry : fLog.Get()) {
		if (entry.first <= 100000)
			continue; // the first call, and the calls' ends
		const int poster = entry.first / 100000;
		const int call = entry.first % 100000;
		EXPECT_EQ(call, last[poster] + 1) << "poster " << poster;
		last[poster] = call;
		++ran;
	}
	EXPECT_EQ(ran, kPosters * kCalls);
	EXPECT_EQ(CountWorkerProcesses(), 1);
}

TEST_F(WorkerTest, AOneShotWorkerRunsOneCallInTheNewProcess)
{
	VRefPtr<VQzWorker> shot(NewOneShotWorker(VString("Once"), &fMethod), false);
	EXPECT_TRUE(shot->IsStarting());
	EXPECT_FALSE(shot->IsRegistered());
	Post(shot.Get(), 1);
	Post(shot.Get(), 2);
	sLONG number = NewLanguageProcess(&VQzWorker::RunWorkerProcess, 0, VString("Once"), kNewProcessType, kProcessWaitForStart, shot.Get());
	ASSERT_GE(number, 1);
	ASSERT_TRUE(WaitUntil([&] { return !ProcessExists(number) || FindProcessByNumber(number) == nullptr; }));
	auto entries = fLog.Get();
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0], std::make_pair(1, number));
	EXPECT_EQ(FindWorker(VString("Once")), nullptr);
}

TEST_F(WorkerTest, DroppingIdleWorkersKeepsBusyOnes)
{
	VRefPtr<VQzWorker> idle = Worker("idle");
	VRefPtr<VQzWorker> busy = Worker("busy");
	Post(busy.Get(), 1, 0, &fGate);
	busy->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 1; }));
	DropIdleWorkers();
	EXPECT_EQ(FindWorker(VString("idle")), nullptr);
	VRefPtr<VQzWorker> found(FindWorker(VString("busy")), false);
	EXPECT_EQ(found.Get(), busy.Get());
}

// A call that runs alike the calls of its kind before it in a batch: it uses the state they
// kept, else makes its own; the log tells which state each call ran with and when each went.
struct RowLog {
	std::vector<std::pair<int, int>> fRuns; // call, state
	std::vector<int> fGone; // states, as they went
	int fMade = 0;
};

class RowCall : public VQzWorkerMessage {
public:
	RowCall(RowLog& ioLog, int inID, sWORD inResult = 0, std::function<void()> inAction = nullptr)
		: fLog(ioLog)
		, fID(inID)
		, fResult(inResult)
		, fAction(std::move(inAction))
	{}
	sWORD Execute(VDBLanguageContext*, void*) override
	{
		fLog.fRuns.emplace_back(fID, 0);
		return fResult;
	}
	sWORD ExecuteInBatch(VDBLanguageContext*, std::unique_ptr<VQzWorkerBatchState>& ioKept, const VQzWorkerStopCheck&) override
	{
		if (!ioKept || ioKept->GetKind() != &kKind)
			ioKept = std::make_unique<State>(fLog, ++fLog.fMade);
		fLog.fRuns.emplace_back(fID, static_cast<State&>(*ioKept).fNumber);
		if (fAction)
			fAction();
		return fResult;
	}

private:
	static constexpr char kKind = 0;
	struct State : VQzWorkerBatchState {
		State(RowLog& ioLog, int inNumber)
			: VQzWorkerBatchState(&kKind)
			, fLog(ioLog)
			, fNumber(inNumber)
		{}
		~State() override { fLog.fGone.push_back(fNumber); }
		RowLog& fLog;
		const int fNumber;
	};
	RowLog& fLog;
	const int fID;
	const sWORD fResult;
	std::function<void()> fAction;
};

// What a row of calls keeps serves the calls of the row alone: a call of another kind ends it,
// and it goes once the loop stops serving (queue empty, a failure, a kill), before any wait.
TEST_F(WorkerTest, WhatARowOfCallsKeepsServesTheRowAndGoesWhenTheLoopStops)
{
	using Runs = std::vector<std::pair<int, int>>;
	{
		RowLog log;
		VRefPtr<VQzWorker> worker = Worker("row");
		for (int id : { 1, 2, 3 })
			worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, id), false));
		Post(worker.Get(), 50);
		for (int id : { 4, 5 })
			worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, id), false));
		EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
		EXPECT_EQ(log.fRuns, (Runs{ { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 2 } }));
		EXPECT_EQ(log.fGone, (std::vector<int>{ 1, 2 }));
		EXPECT_EQ(fLog.Count(), 2u); // the lone call ran between the rows
	}
	{
		// A failing call of the row: the loop stops, the state goes, the calls after it wait
		// and start a new row.
		RowLog log;
		VRefPtr<VQzWorker> worker = Worker("failing row");
		worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, 1), false));
		worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, 2, 9), false));
		worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, 3), false));
		EXPECT_EQ(worker->ProcessMessages(nullptr), 9);
		EXPECT_EQ(log.fGone, (std::vector<int>{ 1 }));
		EXPECT_EQ(worker->CountMessages(), 1u);
		EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
		EXPECT_EQ(log.fRuns, (Runs{ { 1, 1 }, { 2, 1 }, { 3, 2 } }));
		EXPECT_EQ(log.fGone, (std::vector<int>{ 1, 2 }));
	}
	{
		// A call of the row killing its worker: the calls after it never run, the state goes.
		RowLog log;
		VRefPtr<VQzWorker> worker = Worker("killed row");
		worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, 1), false));
		worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, 2, 0, [w = worker.Get()] { KillWorker(w); }), false));
		worker->Post(VRefPtr<VQzWorkerMessage>(new RowCall(log, 3), false));
		EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
		EXPECT_EQ(log.fRuns, (Runs{ { 1, 1 }, { 2, 1 } }));
		EXPECT_EQ(log.fGone, (std::vector<int>{ 1 }));
	}
}

// A message carrying several calls, one run a serving step: each logs its ID, runs the action
// given for it, and answers 7 when it is the failing one.
class JoinedCalls : public VQzWorkerMessage {
public:
	JoinedCalls(CallLog& ioLog, int inFirst, int inFailing = 0, std::function<void(int)> inAction = nullptr)
		: fLog(ioLog)
		, fIDs{ inFirst }
		, fFailing(inFailing)
		, fAction(std::move(inAction))
	{}
	// A call joins only a message none of whose calls started.
	bool Join(int inID)
	{
		if (fNext != 0)
			return false;
		fIDs.push_back(inID);
		SetCallsLeft(uint32_t(fIDs.size()));
		return true;
	}
	sWORD Execute(VDBLanguageContext*, void*) override
	{
		const int id = fIDs[fNext++];
		SetCallsLeft(uint32_t(fIDs.size() - fNext));
		fLog.Add(id);
		if (fAction)
			fAction(id);
		return id == fFailing ? 7 : 0;
	}

private:
	CallLog& fLog;
	std::vector<int> fIDs;
	size_t fNext = 0;
	const int fFailing;
	std::function<void(int)> fAction;
};

TEST_F(WorkerTest, ARowTakesCallsUntilAnythingElseIsPostedOrTheQueueIsTaken)
{
	VRefPtr<VQzWorker> worker = Worker("joined");
	auto join = [&](int inID) {
		bool giveWay = true;
		const bool joined = worker->AppendToOpenRow([&](VQzWorkerMessage& ioLast) { return static_cast<JoinedCalls&>(ioLast).Join(inID); }, &giveWay);
		EXPECT_FALSE(giveWay);
		return joined;
	};
	auto open = [&](int inFirst, int inFailing = 0, std::function<void(int)> inAction = nullptr) {
		worker->Post(VRefPtr<VQzWorkerMessage>(new JoinedCalls(fLog, inFirst, inFailing, std::move(inAction)), false), nullptr, nullptr, true);
	};
	size_t mark = 0; // the log's entries before the part looked at
	auto order = [&] {
		std::vector<int> ids;
		const auto entries = fLog.Get();
		for (size_t n = mark; n < entries.size(); ++n)
			ids.push_back(entries[n].first);
		return ids;
	};
	EXPECT_FALSE(join(1)); // nothing queued
	open(1);
	EXPECT_TRUE(join(2));
	EXPECT_TRUE(join(3));
	Post(worker.Get(), 4); // another message closes the row
	EXPECT_FALSE(join(5));
	open(6);
	EXPECT_TRUE(join(7));
	EXPECT_EQ(worker->CountMessages(), 3u);
	// A call of the row posting to its own worker: the queue was taken, so it queues apart.
	open(10, 0, [&](int inID) {
		if (inID == 11) {
			EXPECT_FALSE(join(99));
		}
	});
	EXPECT_TRUE(join(11));
	EXPECT_TRUE(join(12));
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(order(), (std::vector<int>{ 1, 2, 3, 4, -4, 6, 7, 10, 11, 12 }));
	EXPECT_EQ(worker->CountMessages(), 0u);
	mark = fLog.Count();

	// A failing third call: the loop stops there, the row's rest waits first in the queue,
	// before what was posted after the row, and runs at the next serving.
	open(20, 22);
	EXPECT_TRUE(join(21));
	EXPECT_TRUE(join(22));
	EXPECT_TRUE(join(23));
	EXPECT_TRUE(join(24));
	Post(worker.Get(), 25);
	EXPECT_EQ(worker->ProcessMessages(nullptr), 7);
	EXPECT_EQ(order(), (std::vector<int>{ 20, 21, 22 }));
	EXPECT_EQ(worker->CountMessages(), 2u);
	EXPECT_FALSE(join(26)); // the row put back takes no more calls
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(order(), (std::vector<int>{ 20, 21, 22, 23, 24, 25, -25 }));
	mark = fLog.Count();

	// A call killing its worker mid-row: the row's rest never runs, nothing joins after.
	open(30, 0, [&](int inID) {
		if (inID == 31)
			KillWorker(worker.Get());
	});
	EXPECT_TRUE(join(31));
	EXPECT_TRUE(join(32));
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(order(), (std::vector<int>{ 30, 31 }));
	EXPECT_EQ(worker->CountMessages(), 0u);
	open(40);
	EXPECT_FALSE(join(41));
}

// A call whose message may be reused: Recycle says whether it was asked to let go, and the
// memory it keeps as a spare (inBytes; 0 declines).
class ReusableCall : public VQzWorkerMessage {
public:
	explicit ReusableCall(bool inReusable, size_t inBytes = sizeof(ReusableCall))
		: fBytes(inReusable ? inBytes : 0)
	{}
	sWORD Execute(VDBLanguageContext*, void*) override
	{
		++fRuns;
		return 0;
	}
	size_t Recycle() override
	{
		++fRecycles;
		return fBytes;
	}
	int fRuns = 0;
	int fRecycles = 0;

private:
	const size_t fBytes;
};

TEST_F(WorkerTest, MessagesThatRanComeBackAsSparesOnlyWhenTheWorkerHeldThemAlone)
{
	VRefPtr<VQzWorker> worker = Worker("spares");
	VRefPtr<VQzWorkerMessage> spare;
	// Held here as well while it runs: not recycled. A message that declines is dropped.
	VRefPtr<ReusableCall> kept(new ReusableCall(true), false);
	worker->Post(kept.Get(), &spare);
	EXPECT_EQ(spare.Get(), nullptr); // none yet
	{
		VRefPtr<ReusableCall> declining(new ReusableCall(false), false);
		worker->Post(declining.Get());
	}
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(kept->fRuns, 1);
	EXPECT_EQ(kept->fRecycles, 0);
	EXPECT_EQ(worker->CountSpareMessages(), 0u);

	// Held by the worker alone: back as a spare, which the next post hands out once.
	ReusableCall* alone = new ReusableCall(true);
	worker->Post(alone, &spare);
	alone->Release();
	EXPECT_EQ(spare.Get(), nullptr);
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(worker->CountSpareMessages(), 1u);
	worker->Post(kept.Get(), &spare);
	EXPECT_EQ(spare.Get(), alone);
	EXPECT_EQ(alone->fRecycles, 1);
	EXPECT_EQ(worker->CountSpareMessages(), 0u);
	worker->Post(kept.Get(), &spare);
	EXPECT_EQ(spare.Get(), nullptr);
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);

	// A killed worker keeps none and hands none out.
	spare.Adopt(new ReusableCall(true));
	worker->Post(spare.Get());
	spare = nullptr;
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	EXPECT_EQ(worker->CountSpareMessages(), 1u);
	KillWorker(worker.Get());
	EXPECT_EQ(worker->CountSpareMessages(), 0u);
	worker->Post(kept.Get(), &spare);
	EXPECT_EQ(spare.Get(), nullptr);
}

// A reusable call that tells the memory it keeps as a spare.
class SizedCall : public ReusableCall {
public:
	explicit SizedCall(size_t inBytes)
		: ReusableCall(true, inBytes)
	{}
};

TEST_F(WorkerTest, ABurstsMessagesServeTheNextBurstUpToTheSparesBound)
{
	VRefPtr<VQzWorker> worker = Worker("bursts");
	// Posts inCount calls of inBytes each; answers how many posts got a spare back.
	auto burst = [&](int inCount, size_t inBytes) {
		int reused = 0;
		VRefPtr<VQzWorkerMessage> spare;
		for (int i = 0; i < inCount; ++i) {
			VRefPtr<VQzWorkerMessage> call(spare ? spare : VRefPtr<VQzWorkerMessage>(new SizedCall(inBytes), false));
			reused += spare ? 1 : 0;
			worker->Post(call.Get(), &spare);
		}
		EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
		return reused;
	};
	// Many more than a few hundred small calls: every message that ran is kept.
	constexpr int kCalls = 3000;
	constexpr size_t kSmall = 256;
	EXPECT_EQ(burst(kCalls, kSmall), 0);
	EXPECT_EQ(worker->CountSpareMessages(), size_t(kCalls));
	EXPECT_EQ(worker->CountSpareBytes(), kCalls * kSmall);
	// The next burst allocates once, for the message posted before any spare came back.
	EXPECT_EQ(burst(kCalls, kSmall), kCalls - 1);
	EXPECT_EQ(worker->CountSpareMessages(), size_t(kCalls));
	// Large messages: no more are kept than the bound allows, the rest go.
	KillWorker(worker.Get());
	worker = Worker("bursts");
	const size_t large = VQzWorker::kMaxSpareBytes / 3 + 1;
	EXPECT_EQ(burst(5, large), 0);
	EXPECT_EQ(worker->CountSpareMessages(), 2u);
	EXPECT_EQ(worker->CountSpareBytes(), 2 * large);
	EXPECT_LE(worker->CountSpareBytes(), VQzWorker::kMaxSpareBytes);
	// Posts take the spares, and their memory leaves the count.
	EXPECT_EQ(burst(1, large), 0);
	EXPECT_EQ(worker->CountSpareMessages(), 2u);
	VRefPtr<VQzWorkerMessage> spare;
	VRefPtr<VQzWorkerMessage> held(new SizedCall(large), false);
	worker->Post(held.Get(), &spare);
	EXPECT_TRUE(spare);
	EXPECT_EQ(worker->CountSpareBytes(), large);
}

TEST_F(WorkerTest, SparesOfLaterBatchesJoinThoseKeptUpToTheBound)
{
	VRefPtr<VQzWorker> worker = Worker("pile");
	std::set<VQzWorkerMessage*> ran;
	// Posts inCount calls of inBytes each, taking no spare, and serves them.
	auto batch = [&](int inCount, size_t inBytes) {
		for (int i = 0; i < inCount; ++i) {
			VRefPtr<VQzWorkerMessage> call(new SizedCall(inBytes), false);
			ran.insert(call.Get());
			worker->Post(call.Get());
		}
		EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
	};
	// Batches of more, then fewer, messages than the spares kept: all of them join.
	const struct {
		int fCalls;
		size_t fBytes;
		size_t fSpares;
		size_t fSpareBytes;
	} rows[] = {
		{ 3, 100, 3, 300 },
		{ 5, 100, 8, 800 },
		{ 2, 100, 10, 1000 },
		// Past the bound only those that fit join.
		{ 5, VQzWorker::kMaxSpareBytes / 4, 13, 1000 + 3 * (VQzWorker::kMaxSpareBytes / 4) },
	};
	for (const auto& row : rows) {
		batch(row.fCalls, row.fBytes);
		EXPECT_EQ(worker->CountSpareMessages(), row.fSpares) << row.fCalls;
		EXPECT_EQ(worker->CountSpareBytes(), row.fSpareBytes) << row.fCalls;
	}
	// Each spare is a message that ran, handed out once; then none is left.
	std::set<VQzWorkerMessage*> handed;
	VRefPtr<VQzWorkerMessage> spare;
	for (int i = 0; i < 14; ++i) {
		VRefPtr<VQzWorkerMessage> call(new SizedCall(1), false);
		worker->Post(call.Get(), &spare);
		if (i == 13) {
			EXPECT_FALSE(spare);
			break;
		}
		ASSERT_TRUE(spare) << i;
		EXPECT_TRUE(ran.count(spare.Get())) << i;
		EXPECT_TRUE(handed.insert(spare.Get()).second) << i;
	}
	EXPECT_EQ(worker->CountSpareMessages(), 0u);
	EXPECT_EQ(worker->CountSpareBytes(), 0u);
	EXPECT_EQ(worker->ProcessMessages(nullptr), 0);
}

TEST_F(WorkerTest, TheWorkersGenerationChangesWhenWorkersComeAndGo)
{
	uLONG generation = GetWorkersGeneration();
	auto changed = [&] {
		uLONG now = GetWorkersGeneration();
		bool result = now != generation;
		generation = now;
		return result;
	};
	VRefPtr<VQzWorker> first = Worker("gen");
	EXPECT_TRUE(changed()); // made
	VRefPtr<VQzWorker> again = Worker("gen");
	EXPECT_FALSE(changed()); // found
	Post(first.Get(), 1);
	EXPECT_FALSE(changed());
	first->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 2; }));
	KillWorker(first.Get());
	EXPECT_TRUE(changed()); // killed
	ASSERT_TRUE(WaitUntil([&] { return !IsWorkerNameDying(VString("gen")); }));
	EXPECT_TRUE(changed()); // its process ended
	VRefPtr<VQzWorker> remade = Worker("gen");
	EXPECT_TRUE(changed());
	EXPECT_NE(remade.Get(), first.Get());
	DropIdleWorkers();
	EXPECT_TRUE(changed());
	ClearAllWorkers();
	EXPECT_TRUE(changed());
}

// The methods a worker's calls name are remembered a few at a time: calls alternating between
// them find each with its descriptor, a name found under another stamp or database is looked
// up again, one more name than the cache holds pushes out the oldest, and a kill forgets all.
TEST_F(WorkerTest, AWorkerRemembersTheLastFewMethodsItsCallsNamed)
{
	VRefPtr<VQzWorker> worker = Worker("methods");
	const char* names[] = { "A", "B", "C", "D", "E" };
	MethodToken methods[5], descriptors[5];
	const int calling = 0;
	const void* const database = &calling;
	auto cached = [&](const char* inName, uLONG inStamp = 7, bool inSameDatabase = true) {
		const void* inDatabase = inSameDatabase ? database : nullptr;
		VRefPtr<IRefCountable> descriptor;
		VRefPtr<IRefCountable> method(worker->RetainCachedMethod(VString(inName), inDatabase, inStamp, &descriptor), false);
		EXPECT_EQ(method.Get() != nullptr, descriptor.Get() != nullptr) << inName;
		return std::make_pair(method.Get(), descriptor.Get());
	};
	for (int n = 0; n < 4; ++n)
		worker->CacheMethod(VString(names[n]), database, 7, &methods[n], &descriptors[n]);
	for (int round = 0; round < 3; ++round)
		for (int n : { 0, 2, 1, 3 }) {
			auto [method, descriptor] = cached(names[n]);
			EXPECT_EQ(method, &methods[n]) << names[n];
			EXPECT_EQ(descriptor, &descriptors[n]) << names[n];
		}
	EXPECT_EQ(cached("A", 8).first, nullptr); // the project methods changed
	EXPECT_EQ(cached("A", 7, false).first, nullptr); // another database calls
	// Found again under the new stamp: it takes its own slot, the others stay.
	worker->CacheMethod(VString("A"), database, 8, &methods[0], &descriptors[0]);
	EXPECT_EQ(cached("A", 8).second, &descriptors[0]);
	EXPECT_EQ(cached("A", 7).first, nullptr);
	EXPECT_EQ(cached("D").second, &descriptors[3]);
	// A fifth name takes the oldest slot filled, B's (A's was refilled in its place).
	worker->CacheMethod(VString("E"), database, 7, &methods[4], &descriptors[4]);
	EXPECT_EQ(cached("E").second, &descriptors[4]);
	EXPECT_EQ(cached("B").first, nullptr);
	EXPECT_EQ(cached("C").second, &descriptors[2]);
	EXPECT_EQ(cached("D").second, &descriptors[3]);
	EXPECT_EQ(cached("A", 8).second, &descriptors[0]);
	KillWorker(worker.Get());
	for (const char* name : { "A", "C", "D", "E" })
		EXPECT_EQ(cached(name, name[0] == 'A' ? 8 : 7).first, nullptr) << name;
	worker->CacheMethod(VString("A"), database, 7, &methods[0], &descriptors[0]);
	EXPECT_EQ(cached("A").first, nullptr); // a killed worker remembers nothing
}

// A caller remembers the worker with the generation its look-up answers: the one after a
// make, so that its first call to a new worker is remembered too; any change moves it on.
TEST_F(WorkerTest, AWorkerFoundOrMadeTellsTheGenerationItHoldsFor)
{
	uLONG made = 0, found = 0, none = 0, remade = 0;
	VRefPtr<VQzWorker> worker(GetOrCreateWorker(VString("held"), &fMethod, &made), false);
	ASSERT_TRUE(worker);
	EXPECT_EQ(made, GetWorkersGeneration());
	VRefPtr<VQzWorker> again(FindWorker(VString("held"), &found), false);
	EXPECT_EQ(again.Get(), worker.Get());
	EXPECT_EQ(found, made);
	VRefPtr<VQzWorker> missing(FindWorker(VString("not made"), &none), false);
	EXPECT_FALSE(missing);
	EXPECT_EQ(none, made);
	KillWorker(worker.Get());
	EXPECT_NE(GetWorkersGeneration(), made);
	VRefPtr<VQzWorker> successor(GetOrCreateWorker(VString("held"), &fMethod, &remade), false);
	ASSERT_TRUE(successor);
	EXPECT_NE(successor.Get(), worker.Get());
	EXPECT_EQ(remade, GetWorkersGeneration());
	EXPECT_NE(remade, made);
}

} // namespace

namespace {

// Whether each post asked its poster to give way, in order.
std::vector<bool> PostCounting(VQzWorker* inWorker, CallLog& ioLog, int inCount)
{
	std::vector<bool> answers;
	for (int i = 1; i <= inCount; ++i) {
		VRefPtr<VQzWorkerMessage> call(new LoggedCall(ioLog, 100 + i), false);
		bool giveWay = true;
		(void)inWorker->Post(call.Get(), nullptr, &giveWay);
		answers.push_back(giveWay);
	}
	return answers;
}

} // namespace

// A fiber posting to a worker another fiber serves is asked to give way each time the backlog
// reaches a multiple of kPosterYieldBacklog; a poster that is not a fiber, or the serving fiber
// posting to itself, never is.
TEST_F(WorkerTest, AFiberPostingABurstIsAskedToGiveWayAtEachFullBacklog)
{
	const int count = int(2 * VQzWorker::kPosterYieldBacklog + 1);
	auto expected = [&] {
		std::vector<bool> answers(size_t(count), false);
		answers[VQzWorker::kPosterYieldBacklog - 1] = answers[2 * VQzWorker::kPosterYieldBacklog - 1] = true;
		return answers;
	}();
	VRefPtr<VQzWorker> served = Worker("served");
	Post(served.Get(), 1);
	served->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 2 && served->GetRunningProcess(); }));

	// From the test's thread, not a fiber.
	CallLog plainLog;
	EXPECT_EQ(PostCounting(served.Get(), plainLog, count), std::vector<bool>(size_t(count), false));
	ASSERT_TRUE(WaitUntil([&] { return plainLog.Count() == size_t(2 * count); }));

	// From a call another worker's fiber runs, and from one the served worker runs itself.
	std::vector<bool> fromFiber, fromItself;
	CallLog fiberLog, ownLog;
	VRefPtr<VQzWorker> poster = Worker("poster");
	VRefPtr<VQzWorkerMessage> posting(new WorkerActionCall([&] { fromFiber = PostCounting(served.Get(), fiberLog, count); }), false);
	VRefPtr<VQzWorkerMessage> own(new WorkerActionCall([&] { fromItself = PostCounting(served.Get(), ownLog, count); }), false);
	poster->Post(posting.Get());
	poster->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fiberLog.Count() == size_t(2 * count); }));
	EXPECT_EQ(fromFiber, expected);
	served->Post(own.Get());
	ASSERT_TRUE(WaitUntil([&] { return ownLog.Count() == size_t(2 * count); }));
	EXPECT_EQ(fromItself, std::vector<bool>(size_t(count), false));
}

// Posters of every kind at once on one served worker: fibers of other workers' processes that
// give way now and then (and when asked), threads of their own, and a call the served worker
// runs itself, posting mid-batch. Each call runs once, each poster's in its order.
TEST_F(WorkerTest, CallsFromFibersAndThreadsInterleavedRunOnceEachInTheirPostersOrder)
{
	VRefPtr<VQzWorker> served = Worker("served");
	Post(served.Get(), 1);
	served->StartIfNeeded();
	ASSERT_TRUE(WaitUntil([&] { return fLog.Count() == 2 && served->GetRunningProcess(); }));
	constexpr int kFibers = 3;
	constexpr int kThreads = 2;
	constexpr int kCalls = 1500;
	// Posters 1..kFibers are fibers, then the threads, then the served worker itself.
	constexpr int kItself = kFibers + kThreads + 1;
	auto postAll = [&](int inPoster, bool inYields) {
		for (int i = 1; i <= kCalls; ++i) {
			VRefPtr<VQzWorkerMessage> call(new LoggedCall(fLog, inPoster * 100000 + i), false);
			bool giveWay = false;
			(void)served->Post(call.Get(), nullptr, &giveWay);
			if (inYields && (giveWay || i % 7 == 0))
				VTask::YieldNow();
		}
	};
	std::vector<VRefPtr<VQzWorker>> fiberPosters;
	for (int p = 1; p <= kFibers; ++p) {
		VRefPtr<VQzWorker> poster = Worker(("poster" + std::to_string(p)).c_str());
		VRefPtr<VQzWorkerMessage> posting(new WorkerActionCall([&, p] { postAll(p, true); }), false);
		poster->Post(posting.Get());
		poster->StartIfNeeded();
		fiberPosters.push_back(poster);
	}
	VRefPtr<VQzWorkerMessage> own(new WorkerActionCall([&] { postAll(kItself, false); }), false);
	served->Post(own.Get());
	std::vector<std::thread> threads;
	for (int p = kFibers + 1; p <= kFibers + kThreads; ++p)
		threads.emplace_back([&, p] { postAll(p, false); });
	const size_t expected = size_t(2 + 2 * kItself * kCalls);
	const bool allRan = WaitUntil([&] { return fLog.Count() == expected; });
	for (std::thread& thread : threads)
		thread.join();
	ASSERT_TRUE(allRan) << fLog.Count() << " of " << expected;
	int last[kItself + 1] = {};
	int ran = 0;
	for (const auto& entry : fLog.Get()) {
		if (entry.first <= 100000)
			continue; // the first call, and the calls' ends
		const int poster = entry.first / 100000;
		const int call = entry.first % 100000;
		ASSERT_TRUE(poster >= 1 && poster <= kItself);
		EXPECT_EQ(call, last[poster] + 1) << "poster " << poster;
		last[poster] = call;
		++ran;
	}
	EXPECT_EQ(ran, kItself * kCalls);
	// One process served them all.
	std::set<sLONG> processes;
	for (const auto& entry : fLog.Get())
		if (entry.first / 100000 >= 1 || entry.first == 1)
			processes.insert(entry.second);
	EXPECT_EQ(processes.size(), 1u);
}
