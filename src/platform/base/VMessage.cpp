/*
 * Runs work in another task and reports the answer to a sender that may wait for it. Both sending
 * calls record the caller as waiter, queue the message, then loop in WaitForAnswer until the
 * answered flag is set. Execute and Abort both end in AnswerIt, which sets that flag once and
 * wakes the waiter.
 */
#include "platform/base/VMessage.h"

#include "platform/base/VSystem.h"

namespace ulmo {

VMessage::~VMessage()
{
	if (VTask* waiter = fWaiter.exchange(nullptr))
		waiter->Release();
}

VError VMessage::PostTo(VTask* inTarget)
{
	if (!inTarget)
		return VE_INVALID_PARAMETER;
	if (!inTarget->EnqueueMessage(this)) {
		Abort();
		return VE_MESSAGE_NOT_EXECUTED;
	}
	return VE_OK;
}

void VMessage::ActivateContext(VTask* inTarget)
{
	VTask* caller = VTask::GetCurrent();
	if (caller == inTarget)
		return;
	caller->Retain();
	if (VTask* old = fWaiter.exchange(caller))
		old->Release();
}

VError VMessage::SendTo(VTask* inTarget, sLONG inTimeoutMilliseconds)
{
	if (!inTarget)
		return VE_INVALID_PARAMETER;
	if (inTarget == VTask::GetCurrent()) {
		Execute();
		return VE_OK;
	}
	// The waiter must be in place before the message is queued: a target answering at once would
	// otherwise find no one to wake.
	ActivateContext(inTarget);
	VError err = PostTo(inTarget);
	return err != VE_OK ? err : WaitForAnswer(false, inTimeoutMilliseconds);
}

VError VMessage::PostToAndWaitExecutingMessages(VTask* inTarget, sLONG inTimeoutMilliseconds)
{
	if (!inTarget)
		return VE_INVALID_PARAMETER;
	if (inTarget == VTask::GetCurrent()) {
		Execute();
		return VE_OK;
	}
	ActivateContext(inTarget);
	VError err = PostTo(inTarget);
	return err != VE_OK ? err : WaitForAnswer(true, inTimeoutMilliseconds);
}

VError VMessage::WaitForAnswer(bool inExecuteMessages, sLONG inTimeoutMilliseconds)
{
	VTask* me = VTask::GetCurrent();
	sLONG8 deadline = inTimeoutMilliseconds < 0 ? -1 : VSystem::GetCurrentMicroseconds() + sLONG8(inTimeoutMilliseconds) * 1000;
	for (;;) {
		// Cleared before the answer is tested: cleared after, a wake sent between the two would be
		// lost.
		me->ClearWake();
		if (inExecuteMessages)
			me->ExecuteMessages(true);
		if (IsAnswered())
			return IsAborted() ? VE_MESSAGE_NOT_EXECUTED : VE_OK;
		if (me->IsDying())
			return VE_TASK_KILLED;
		sLONG wait = -1;
		if (deadline >= 0) {
			sLONG8 left = deadline - VSystem::GetCurrentMicroseconds();
			if (left <= 0)
				return VE_TASK_TIMEOUT;
			// Rounded up to whole milliseconds, so 1 microsecond left waits 1 and 1500 wait 2,
			// never 0.
			wait = sLONG((left + 999) / 1000);
		}
		me->WaitForWake(wait);
	}
}

void VMessage::Execute()
{
	DoExecute();
	fExecuted.store(1);
	AnswerIt();
}

void VMessage::AnswerIt()
{
	if (fAnswered.exchange(1) != 0)
		return;
	// The waiter stays referenced until the message dies: a sender that timed out may be
	// woken once for nothing, never through a dangling pointer.
	if (VTask* waiter = fWaiter.load())
		waiter->Wake();
}

void VMessage::Abort()
{
	// Set before answering, so a sender that sees the answer also sees the abort.
	fAborted.store(1);
	AnswerIt();
}

} // namespace ulmo
