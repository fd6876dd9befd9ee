/*
 * Feeds and drains a task's message queue: posters append under fQueueMutex, and the task itself
 * takes messages from the front. The queue holds one reference to each message, which passes to
 * whoever takes it out. The three timed calls share one loop: clear the wake flag, look at the
 * queue, check for a kill, then sleep for the time left. Clearing must come first: a Wake that
 * lands after the look then leaves the flag at 1, and the sleep ends at once.
 */
#include "platform/base/VMessage.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"

namespace ulmo {

namespace {

constexpr sLONG8 kUnresponsiveMilliseconds = 5000;

sLONG8 DeadlineFor(sLONG inMilliseconds)
{
	return inMilliseconds < 0 ? -1 : VSystem::GetCurrentMicroseconds() + sLONG8(inMilliseconds) * 1000;
}

// Milliseconds left, rounded up; -1 without a deadline, 0 when it has passed.
sLONG Remaining(sLONG8 inDeadline)
{
	if (inDeadline < 0)
		return -1;
	sLONG8 left = inDeadline - VSystem::GetCurrentMicroseconds();
	// 1 microsecond left gives 1 ms, 1500 give 2. Rounding down would answer 0, which callers take
	// as time over.
	return left <= 0 ? 0 : sLONG((left + 999) / 1000);
}

} // namespace

bool VTask::EnqueueMessage(VMessage* inMessage)
{
	{
		std::lock_guard<std::mutex> lock(fQueueMutex);
		if (fQueueClosed)
			return false;
		OsType signature = inMessage->GetCoalescingSignature();
		if (signature != 0) {
			for (VMessage* queued : fQueue) {
				// DoCoalesce and AnswerIt run with fQueueMutex held, so they must not call back
				// into this queue: the mutex is not recursive.
				if (queued != inMessage && queued->GetCoalescingSignature() == signature && queued->DoCoalesce(inMessage)) {
					inMessage->AnswerIt(); // its work is done by the queued one
					return true;
				}
			}
		}
		inMessage->Retain();
		inMessage->fQueuedAt = VSystem::GetCurrentMicroseconds() / 1000;
		fQueue.push_back(inMessage);
	}
	++fQueueStamp;
	Wake();
	return true;
}

void VTask::AbortPendingMessages()
{
	std::deque<VMessage*> pending;
	{
		std::lock_guard<std::mutex> lock(fQueueMutex);
		// Closed and emptied under one lock: a message is either aborted below or refused by
		// EnqueueMessage, never stranded.
		fQueueClosed = true;
		pending.swap(fQueue);
	}
	for (VMessage* message : pending) {
		message->Abort();
		message->Release();
	}
}

sLONG VTask::ExecuteQueued(bool inAll)
{
	// Only what is queued now: a message that posts again to this task runs next time.
	size_t count;
	{
		std::lock_guard<std::mutex> lock(fQueueMutex);
		count = inAll ? fQueue.size() : std::min<size_t>(fQueue.size(), 1);
	}
	sLONG executed = 0;
	for (size_t i = 0; i < count; ++i) {
		VMessage* message = nullptr;
		{
			std::lock_guard<std::mutex> lock(fQueueMutex);
			// The lock is free while a message executes, so a nested call may have drained the
			// queue below the count.
			if (fQueue.empty())
				break;
			message = fQueue.front();
			fQueue.pop_front();
		}
		message->Execute();
		message->Release();
		++executed;
	}
	return executed;
}

bool VTask::ExecuteMessages(bool inAll)
{
	if (GetCurrent() != this)
		return false;
	return ExecuteQueued(inAll) > 0;
}

sLONG VTask::ExecuteMessagesWithTimeout(sLONG inMilliseconds)
{
	if (GetCurrent() != this)
		return 0;
	sLONG8 deadline = DeadlineFor(inMilliseconds);
	for (;;) {
		ClearWake();
		sLONG executed = ExecuteQueued(true);
		if (executed > 0 || IsDying())
			return executed;
		sLONG left = Remaining(deadline);
		// One last pass picks up a message queued just as the time ran out.
		if (left == 0 || !WaitForWake(left))
			return ExecuteQueued(true);
	}
}

bool VTask::WaitAndExecuteMessages(sLONG inMilliseconds)
{
	if (GetCurrent() != this)
		return false;
	sLONG8 deadline = DeadlineFor(inMilliseconds);
	for (;;) {
		ClearWake();
		ExecuteQueued(true);
		// The exchange consumes the event, so one set ends one wait.
		if (fQueueEvent.exchange(0) != 0 || IsDying())
			return true;
		sLONG left = Remaining(deadline);
		if (left == 0)
			return false;
		// The answer is ignored: after a time-out the loop looks once more before Remaining gives
		// 0.
		WaitForWake(left);
	}
}

VMessage* VTask::RetainMessageWithTimeout(sLONG inMilliseconds)
{
	if (GetCurrent() != this)
		return nullptr;
	sLONG8 deadline = DeadlineFor(inMilliseconds);
	for (;;) {
		ClearWake();
		{
			std::lock_guard<std::mutex> lock(fQueueMutex);
			if (!fQueue.empty()) {
				VMessage* message = fQueue.front();
				fQueue.pop_front();
				return message;
			}
		}
		if (IsDying())
			return nullptr;
		sLONG left = Remaining(deadline);
		if (left == 0)
			return nullptr;
		WaitForWake(left);
	}
}

bool VTask::IsAnyMessagePending() const
{
	std::lock_guard<std::mutex> lock(fQueueMutex);
	return !fQueue.empty();
}

void VTask::SetMessageQueueEvent()
{
	fQueueEvent.store(1);
	++fQueueStamp;
	Wake();
}

bool VTask::IsResponding() const
{
	sLONG state = GetState();
	if (state == TS_DEAD || state == TS_CREATING)
		return false;
	std::lock_guard<std::mutex> lock(fQueueMutex);
	// Messages join at the back, so the front one has waited longest.
	return fQueue.empty() || VSystem::GetCurrentMicroseconds() / 1000 - fQueue.front()->fQueuedAt <= kUnresponsiveMilliseconds;
}

void VTask::Wake()
{
	fWake.store(1);
	fWakePoint.Notify();
	// The main task may be waiting for system events rather than on its wake point: its
	// scheduler wakes it there too.
	if (IsMain())
		VTaskMgr::Get()->WakeMainTask();
}

bool VTask::WaitForWake(sLONG inMilliseconds)
{
	return fWakePoint.WaitWhileEqual(fWake, 0, inMilliseconds);
}

} // namespace ulmo
