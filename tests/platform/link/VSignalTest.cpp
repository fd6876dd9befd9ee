/*
 * Checks when and on which task a signal's delegates run in its three signaling modes. One table
 * of modes drives most tests: each connects a lambda under an owner address, triggers, and
 * compares what ran before and after messages were executed. A delegate bound to a task may need
 * that task to execute its messages, so the tests either pump the current task or start a worker
 * that does. Connections are removed by owner, and that also covers messages still waiting.
 */
#include "../base/TaskTestSupport.h"

#include "platform/base/VString.h"
#include "platform/link/VSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace ulmo;
using namespace ulmo::test;

namespace {

// Body of the worker task: delegates posted to it run inside the wait, and the loop ends once the
// task is dying.
sLONG ServeMessages(VTask* inSelf)
{
	while (!inSelf->IsDying())
		inSelf->WaitAndExecuteMessages(-1);
	return 0;
}

struct ModeCase {
	const char* fName;
	VSignal::ESignalingMode fMode;
	bool fRunsInsideTriggerForOwnTask;
	bool fTriggerWaitsForOtherTask;
};

// The last two modes look alike from another task, as neither trigger waits. They differ for the
// triggering task itself, where a deferred delegate runs only when messages are executed.
const ModeCase kModes[] = {
	{ "synchronous", VSignal::ESM_Synchronous, true, true },
	{ "asynchronous", VSignal::ESM_Asynchronous, true, false },
	{ "deferred", VSignal::ESM_Deferred, false, false },
};

} // namespace

TEST(VSignal, EachModeRunsADelegateOfTheTriggeringTaskAsItSays)
{
	for (const ModeCase& mode : kModes) {
		SCOPED_TRACE(mode.fName);
		VSignalT_2<sLONG, VString> signal(mode.fMode);
		std::vector<std::string> calls;
		int owner = 0;
		signal.Connect(&owner, VTask::GetCurrent(), [&](const sLONG& inNumber, const VString& inText) {
			calls.push_back(std::to_string(inNumber) + " " + inText.ToUTF8());
		});
		signal.Trigger(7, VString("seven"));
		EXPECT_EQ(calls.size(), mode.fRunsInsideTriggerForOwnTask ? 1u : 0u);
		VTask::GetCurrent()->ExecuteMessages();
		// Exactly one call in each mode: executing messages runs the deferred delegate and must
		// not run the others a second time.
		EXPECT_EQ(calls, (std::vector<std::string>{ "7 seven" }));
	}
}

TEST(VSignal, ADelegateOfAnotherTaskRunsThereAndOnlyASynchronousTriggerWaits)
{
	for (const ModeCase& mode : kModes) {
		SCOPED_TRACE(mode.fName);
		auto worker = StartTask(eTaskStylePreemptive, ServeMessages);
		VSignalT_3<sLONG, sLONG, VString> signal(mode.fMode);
		std::atomic<VTask*> ranIn{ nullptr };
		std::atomic<sLONG> sum{ 0 };
		std::atomic<bool> release{ false };
		int owner = 0;
		signal.Connect(&owner, worker.Get(), [&](const sLONG& inA, const sLONG& inB, const VString& inText) {
			// An asynchronous trigger must have returned before this ends.
			while (!mode.fTriggerWaitsForOtherTask && !release.load())
				VTask::Sleep(1);
			// The sum is stored before ranIn because the test polls ranIn: once that is set, the
			// sum is final.
			sum = inA + inB + inText.GetLong();
			ranIn = VTask::GetCurrent();
		});
		// In synchronous mode the delegate must not wait for the release flag, which is set only
		// after this call returns; both sides would then wait forever.
		signal.Trigger(1, 2, VString("40"));
		if (mode.fTriggerWaitsForOtherTask)
			EXPECT_EQ(sum.load(), 43);
		else
			EXPECT_EQ(sum.load(), 0);
		release = true;
		for (int i = 0; i < 2000 && ranIn.load() == nullptr; ++i)
			VTask::Sleep(5);
		EXPECT_EQ(ranIn.load(), worker.Get());
		EXPECT_EQ(sum.load(), 43);
		worker->Kill();
		// The delegate refers to locals of this loop, so the worker has to be dead before they go
		// out of scope.
		ASSERT_TRUE(worker->WaitForDeath(kLongWait));
	}
}

TEST(VSignal, DisconnectingAnOwnerDisablesTheMessagesAlreadyPostedToIt)
{
	VSignalT_1<VString> signal(VSignal::ESM_Deferred);
	std::vector<std::string> calls;
	int gone = 0, kept = 0;
	signal.Connect(&gone, VTask::GetCurrent(), [&](const VString& inText) { calls.push_back("gone " + inText.ToUTF8()); });
	signal.Connect(&kept, VTask::GetCurrent(), [&](const VString& inText) { calls.push_back("kept " + inText.ToUTF8()); });
	signal.Trigger(VString("a"));
	// The message for this owner is posted but not yet executed, so it has to be dropped when its
	// turn comes.
	signal.Disconnect(&gone);
	EXPECT_EQ(signal.CountConnections(), 1u);
	VTask::GetCurrent()->ExecuteMessages();
	EXPECT_EQ(calls, (std::vector<std::string>{ "kept a" }));
}

TEST(VSignal, ADelegateWithoutTaskRunsOnTheTriggeringThreadInEveryMode)
{
	for (const ModeCase& mode : kModes) {
		SCOPED_TRACE(mode.fName);
		VSignalT_0 signal(mode.fMode);
		int calls = 0;
		// With a null task there is no message queue to go through, so both triggers call the
		// delegate directly, even in deferred mode.
		signal.Connect(&calls, nullptr, [&] { ++calls; });
		signal.Trigger();
		signal.Trigger();
		EXPECT_EQ(calls, 2);
	}
}
