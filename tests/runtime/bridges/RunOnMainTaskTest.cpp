// Steps that must run on the main task: sent there from a thread, run at once on the main one.

#include "platform/base/VMessage.h"
#include "runtime/bridges/VCooperativeExecutor.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;

namespace {

// Remembers the task that executed it; null means that it has not run.
class RecordingMessage : public VMessage {
public:
	std::atomic<VTask*> fRanIn{ nullptr };

protected:
	void DoExecute() override { fRanIn = VTask::GetCurrent(); }
};

} // namespace

TEST(RunOnMainTask, AThreadsStepRunsOnTheMainTaskAndTheMainTasksAtOnce)
{
	VRefPtr<RecordingMessage> here(new RecordingMessage, false);
	EXPECT_EQ(RunOnMainTask(here.Get()), VE_OK);
	EXPECT_EQ(here->fRanIn.load(), VTask::GetMain()) << "run at once";

	VRefPtr<RecordingMessage> sent(new RecordingMessage, false);
	// Starts as an error, so VE_OK can come only from the call.
	std::atomic<VError> answer{ VE_UNKNOWN_ERROR };
	std::atomic<bool> done{ false };
	VRefPtr<VTask> thread(new VTask(0, eTaskStylePreemptive, [&](VTask*) {
		answer = RunOnMainTask(sent.Get());
		done = true;
		return sLONG(0);
	}),
		false);
	ASSERT_TRUE(thread->Run());
	// The main task has to execute messages while it waits. A plain wait for the thread would
	// leave the sent step unexecuted, and the thread would not get its answer.
	while (!done.load())
		VTask::GetCurrent()->WaitAndExecuteMessages(20);
	EXPECT_EQ(answer.load(), VE_OK);
	EXPECT_EQ(sent->fRanIn.load(), VTask::GetMain()) << "not on the thread that asked";
	EXPECT_TRUE(thread->WaitForDeath(5000));
	// No message counts as nothing to do and is no error.
	EXPECT_EQ(RunOnMainTask(nullptr), VE_OK);
}
