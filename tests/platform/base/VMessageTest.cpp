/*
 * Sends messages between tasks and checks how each one is answered: posted, sent with a wait,
 * timed out, cut off by a kill, left in a dead task's queue or merged with a queued one. Fibers
 * and preemptive threads take turns as sender and target, and the tests that need no second task
 * use the current one as both. Task bodies capture locals of the test by reference, so the waits
 * for death have to come before those locals leave scope. Results are mostly read after these
 * waits, when the task bodies have finished writing them.
 */
#include "TaskTestSupport.h"

#include "platform/base/VMessage.h"
#include "platform/base/VSyncEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace ulmo;
using namespace ulmo::test;

namespace {

// Records the task that executed it.
class RecordingMessage : public VMessage {
public:
	// Atomic, since the executing task writes it and the test's task reads it. Null means
	// DoExecute has not run.
	std::atomic<VTask*> fExecutedBy{ nullptr };

protected:
	void DoExecute() override { fExecutedBy = VTask::GetCurrent(); }
};

// F is deduced from the argument, so a lambda can be passed without naming its type. Whatever the
// lambda captures by reference has to outlive the message.
template <class F>
VRefPtr<VMessage> MakeMessage(F inFunction)
{
	return VRefPtr<VMessage>(new VFunctionMessage<F>(std::move(inFunction)), false);
}

// Serves its messages until killed.
sLONG ServeMessages(VTask* inSelf)
{
	// IsDying is looked at again only when the wait returns, so a kill has to end the unlimited
	// wait for this loop to finish.
	while (!inSelf->IsDying())
		inSelf->WaitAndExecuteMessages(-1);
	return 0;
}

class Adder {
public:
	sLONG fCalls = 0;
	VTask* fCalledIn = nullptr;
	// One parameter goes by value and one by const reference, so the call message has to carry
	// both sorts: 40 and "2" give 42.
	sLONG Add(sLONG a, const VString& b)
	{
		++fCalls;
		fCalledIn = VTask::GetCurrent();
		return a + b.GetLong();
	}
};

} // namespace

TEST(VMessage, AWaitingFiberRunsTheMessageAnotherFiberPosts)
{
	std::vector<std::string> record;
	VRefPtr<RecordingMessage> message(new RecordingMessage, false);
	// The waiter starts first and gives up its turn inside the wait; this lets the poster run and
	// fixes the order of the record.
	auto waiter = StartTask(eTaskStyleFiber, [&](VTask* self) {
		record.push_back("waiting");
		sLONG executed = self->ExecuteMessagesWithTimeout(kLongWait);
		record.push_back("executed " + std::to_string(executed));
		return 0;
	});
	auto poster = StartTask(eTaskStyleFiber, [&](VTask*) {
		record.push_back("posting");
		EXPECT_EQ(message->PostTo(waiter.Get()), VE_OK);
		return 0;
	});
	ASSERT_TRUE(waiter->WaitForDeath(kLongWait));
	ASSERT_TRUE(poster->WaitForDeath(kLongWait));
	// The 1 is the number of messages the wait executed. It comes last because the waiter goes on
	// only after the post.
	EXPECT_EQ(record, (std::vector<std::string>{ "waiting", "posting", "executed 1" }));
	EXPECT_EQ(message->fExecutedBy.load(), waiter.Get());
	EXPECT_TRUE(message->IsAnswered());
	EXPECT_TRUE(message->IsExecuted());
}

TEST(VMessage, AThreadCallsIntoAFiberAndGetsTheAnswer)
{
	auto fiber = StartTask(eTaskStyleFiber, ServeMessages);
	Adder adder;
	// Starts as an error, so VE_OK below can only have been written by the call.
	VError err = VE_UNKNOWN_ERROR;
	sLONG result = 0;
	auto thread = StartTask(eTaskStylePreemptive, [&](VTask*) {
		// Call returns once the fiber has run Add, which keeps the temporary VString alive long
		// enough: it lasts until the end of this full expression.
		result = VMethodCallMessage<Adder, sLONG, sLONG, const VString&>::Call(fiber.Get(), &adder, &Adder::Add, 40, VString("2"), &err);
		return 0;
	});
	ASSERT_TRUE(thread->WaitForDeath(kLongWait));
	EXPECT_EQ(err, VE_OK);
	EXPECT_EQ(result, 42);
	EXPECT_EQ(adder.fCalls, 1);
	EXPECT_EQ(adder.fCalledIn, fiber.Get());
	// The fiber serves messages without end, so it has to be killed before its death is awaited.
	fiber->Kill();
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
}

TEST(VMessage, SendingToOneselfExecutesAtOnce)
{
	Adder adder;
	VError err = VE_UNKNOWN_ERROR;
	// The sender is the target here, so waiting for another task to serve the queue would not end;
	// the call runs Add in place.
	sLONG result = VMethodCallMessage<Adder, sLONG, sLONG, const VString&>::Call(VTask::GetCurrent(), &adder, &Adder::Add, 1, VString("1"), &err);
	EXPECT_EQ(result, 2);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<RecordingMessage> message(new RecordingMessage, false);
	// With a timeout of 0 there is no time to wait, so VE_OK shows that the message ran within
	// SendTo itself.
	EXPECT_EQ(message->SendTo(VTask::GetCurrent(), 0), VE_OK);
	EXPECT_EQ(message->fExecutedBy.load(), VTask::GetCurrent());
}

TEST(VMessage, KillingAWaitingSenderEndsItsWaitWithTheAbortAnswer)
{
	// The target never executes messages, so only the kill can end the wait.
	struct Case {
		ETaskStyle fSender;
		bool fExecuting;
	};
	// Both task styles are paired with both ways of waiting: the plain send and the one that
	// executes incoming messages meanwhile.
	const Case cases[] = {
		{ eTaskStylePreemptive, false },
		{ eTaskStylePreemptive, true },
		{ eTaskStyleFiber, false },
		{ eTaskStyleFiber, true },
	};
	for (const Case& c : cases) {
		VSyncEvent release;
		// The target stays alive on the event; if it died, the sender would get the answer for
		// dead tasks instead.
		auto target = StartTask(eTaskStylePreemptive, [&](VTask*) { release.Lock(kLongWait); return 0; });
		std::atomic<VError> answer{ VE_OK };
		VSyncEvent waiting;
		auto sender = StartTask(c.fSender, [&](VTask*) {
			VRefPtr<RecordingMessage> message(new RecordingMessage, false);
			// Signalled before the send, so the test knows only that the sender has started. The
			// 30 of the next wait gives it time to block, and shows that it does.
			waiting.Unlock();
			answer = c.fExecuting ? message->PostToAndWaitExecutingMessages(target.Get()) : message->SendTo(target.Get());
			return 0;
		});
		ASSERT_TRUE(waiting.Lock(kLongWait));
		EXPECT_FALSE(sender->WaitForDeath(30));
		sender->Kill();
		ASSERT_TRUE(sender->WaitForDeath(kLongWait)) << "style " << c.fSender << " executing " << c.fExecuting;
		EXPECT_EQ(answer.load(), VE_TASK_KILLED);
		// Released only after the answer is checked, so that the kill alone can have ended the
		// send.
		release.Unlock();
		ASSERT_TRUE(target->WaitForDeath(kLongWait));
	}
}

TEST(VMessage, TimedWaitsTimeOut)
{
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber }) {
		// This task never looks at its queue, so what is sent to it stays unanswered until the
		// sender's time is up.
		auto idle = StartTask(eTaskStylePreemptive, [](VTask* self) {
			while (!self->IsDying())
				VTask::Sleep(1000);
			return 0;
		});
		std::atomic<VError> sendAnswer{ VE_OK }, waitAnswer{ VE_OK };
		// These results start at the opposite of what is expected, so a step that did not run
		// fails the checks.
		std::atomic<bool> waitResult{ true }, retained{ true };
		std::atomic<sLONG> executed{ -1 };
		auto task = StartTask(style, [&](VTask* self) {
			VRefPtr<RecordingMessage> a(new RecordingMessage, false), b(new RecordingMessage, false);
			sendAnswer = a->SendTo(idle.Get(), 30);
			waitAnswer = b->PostToAndWaitExecutingMessages(idle.Get(), 30);
			// Nothing is posted to this task, so this wait and the two below run out on its own
			// empty queue.
			waitResult = self->WaitAndExecuteMessages(30);
			// A message returned here comes with a reference that the caller has to release; null
			// means that the time ran out.
			VMessage* message = self->RetainMessageWithTimeout(30);
			retained = message != nullptr;
			if (message)
				message->Release();
			executed = self->ExecuteMessagesWithTimeout(30);
			return 0;
		});
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
		EXPECT_EQ(sendAnswer.load(), VE_TASK_TIMEOUT);
		EXPECT_EQ(waitAnswer.load(), VE_TASK_TIMEOUT);
		EXPECT_FALSE(waitResult);
		EXPECT_FALSE(retained);
		EXPECT_EQ(executed.load(), 0);
		idle->Kill();
		ASSERT_TRUE(idle->WaitForDeath(kLongWait));
	}
}

TEST(VMessage, MessagesToADeadTaskAreAnsweredUnexecuted)
{
	VSyncEvent release;
	auto target = StartTask(eTaskStylePreemptive, [&](VTask*) { release.Lock(kLongWait); return 0; });
	VRefPtr<RecordingMessage> queued(new RecordingMessage, false);
	ASSERT_EQ(queued->PostTo(target.Get()), VE_OK);
	std::atomic<VError> answer{ VE_OK };
	auto sender = StartTask(eTaskStylePreemptive, [&](VTask*) {
		VRefPtr<RecordingMessage> message(new RecordingMessage, false);
		// The target may die before or after this send. Both orders have to give the same answer,
		// so the test needs no further synchronization.
		answer = message->SendTo(target.Get());
		return 0;
	});
	release.Unlock();
	ASSERT_TRUE(target->WaitForDeath(kLongWait));
	ASSERT_TRUE(sender->WaitForDeath(kLongWait));
	EXPECT_EQ(answer.load(), VE_MESSAGE_NOT_EXECUTED);
	// Answered does not mean executed: the dying target answers what is left in its queue as
	// aborted, which frees those who wait.
	EXPECT_TRUE(queued->IsAnswered());
	EXPECT_TRUE(queued->IsAborted());
	EXPECT_FALSE(queued->IsExecuted());

	VRefPtr<RecordingMessage> late(new RecordingMessage, false);
	EXPECT_EQ(late->PostTo(target.Get()), VE_MESSAGE_NOT_EXECUTED);
	EXPECT_EQ(late->SendTo(target.Get(), 10), VE_MESSAGE_NOT_EXECUTED);
	EXPECT_EQ(late->fExecutedBy.load(), nullptr);
}

TEST(VMessage, TwoTasksSendingToEachOtherDoNotLockUp)
{
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber }) {
		VRefPtr<VTask> a, b;
		std::atomic<int> ran{ 0 };
		VSyncEvent bothMade;
		auto body = [&](VTask* self) {
			// Holds both bodies until a and b are assigned; without it, a body could pick a null
			// task as the other one.
			bothMade.Lock(kLongWait);
			VTask* other = self == a.Get() ? b.Get() : a.Get();
			auto message = MakeMessage([&] { ++ran; });
			// Each task executes incoming messages while it waits for its own answer. With a plain
			// SendTo on both sides, neither would serve the other.
			VError err = message->PostToAndWaitExecutingMessages(other, kLongWait);
			// Keep serving until the other one got its answer too.
			while (ran.load() < 2 && !self->IsDying())
				self->ExecuteMessagesWithTimeout(10);
			return err == VE_OK ? 1 : 0;
		};
		a = StartTask(style, body);
		b = StartTask(style, body);
		bothMade.Unlock();
		ASSERT_TRUE(a->WaitForDeath(kLongWait));
		ASSERT_TRUE(b->WaitForDeath(kLongWait));
		EXPECT_EQ(ran.load(), 2);
		EXPECT_EQ(a->GetExitCode(), 1);
		EXPECT_EQ(b->GetExitCode(), 1);
	}
}

TEST(VMessage, QueueStampEventAndPending)
{
	VTask* me = VTask::GetCurrent();
	// Empties the queue first, because this task is shared with the other tests of the run.
	me->ExecuteMessages();
	uLONG stamp = me->GetMessageQueueStamp();
	EXPECT_FALSE(me->IsAnyMessagePending());
	int ran = 0;
	auto message = MakeMessage([&] { ++ran; });
	ASSERT_EQ(message->PostTo(me), VE_OK);
	EXPECT_NE(me->GetMessageQueueStamp(), stamp);
	EXPECT_TRUE(me->IsAnyMessagePending());
	EXPECT_TRUE(me->IsResponding());
	EXPECT_EQ(ran, 0) << "posting does not execute";

	stamp = me->GetMessageQueueStamp();
	me->SetMessageQueueEvent();
	EXPECT_NE(me->GetMessageQueueStamp(), stamp);
	// The wait executes the message, then sees the event (and resets it).
	EXPECT_TRUE(me->WaitAndExecuteMessages(kLongWait));
	EXPECT_EQ(ran, 1);
	EXPECT_FALSE(me->IsAnyMessagePending());
	// With no time to wait, false shows that the previous wait has reset the event.
	EXPECT_FALSE(me->WaitAndExecuteMessages(0));
}

TEST(VMessage, ExecuteMessagesRunsOnlyWhatWasQueued)
{
	VTask* me = VTask::GetCurrent();
	std::vector<int> order;
	// Declared before the first lambda, which captures it by reference, and filled in before any
	// message runs.
	VRefPtr<VMessage> again;
	auto first = MakeMessage([&] {
		order.push_back(1);
		EXPECT_EQ(again->PostTo(me), VE_OK); // queued for the next round
	});
	again = MakeMessage([&] { order.push_back(3); });
	auto second = MakeMessage([&] { order.push_back(2); });
	EXPECT_EQ(first->PostTo(me), VE_OK);
	EXPECT_EQ(second->PostTo(me), VE_OK);
	// False executes a single message: 1 runs and posts the third one behind 2. The next call then
	// finds 2 and 3 queued.
	EXPECT_TRUE(me->ExecuteMessages(false));
	EXPECT_EQ(order, (std::vector<int>{ 1 }));
	EXPECT_TRUE(me->ExecuteMessages(true));
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3 }));
	EXPECT_FALSE(me->ExecuteMessages(true));
}

TEST(VMessage, CoalescingMergesQueuedMessagesOfTheSameSignature)
{
	class CountMessage : public VMessage {
	public:
		explicit CountMessage(int* inTotal, int inAmount)
			: fTotal(inTotal)
			, fAmount(inAmount)
		{}
		OsType GetCoalescingSignature() const override { return MakeOsType("cnt "); }

	protected:
		void DoExecute() override { *fTotal += fAmount; }
		// Called on the queued message with the newer one. Returning true takes the newer one
		// over, so it is answered without running. The cast relies on this signature being used by
		// CountMessage alone.
		bool DoCoalesce(VMessage* inNewer) override
		{
			fAmount += static_cast<CountMessage*>(inNewer)->fAmount;
			return true;
		}

	private:
		int* fTotal;
		int fAmount;
	};
	VTask* me = VTask::GetCurrent();
	int total = 0;
	int executions = 0;
	auto other = MakeMessage([&] { ++executions; });
	// The first message stays queued and grows from 1 to 3 to 6. A total of 6 would also come from
	// three separate runs, so IsAnswered is what proves the merging.
	for (int amount : { 1, 2, 3 }) {
		VRefPtr<CountMessage> message(new CountMessage(&total, amount), false);
		EXPECT_EQ(message->PostTo(me), VE_OK);
		EXPECT_EQ(message->IsAnswered(), amount > 1) << "taken over by the queued one";
	}
	EXPECT_EQ(other->PostTo(me), VE_OK);
	EXPECT_TRUE(me->ExecuteMessages());
	EXPECT_EQ(total, 6);
	EXPECT_EQ(executions, 1);
}
