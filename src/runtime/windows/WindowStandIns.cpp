/*
 * Records what the window code asks of a form, and queues calls posted to it from other tasks.
 */
#include "runtime/windows/WindowStandIns.h"

#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

void VQzFormRecord::DrawRegion(const VRegion& inRegion)
{
	++fDrawCount;
	fDrawProcesses.push_back(CurrentProcessNumber.load());
	fDrawn.Add(inRegion);
}

void VQzFormRecord::FollowWindowSize()
{
	fFollowingSize = true;
	++fGrowCount;
	fGrowProcesses.push_back(CurrentProcessNumber.load());
	fFollowingSize = false;
}

void VQzFormRecord::HandleWindowEvent(const VQzEvent&)
{
	if (fDialog)
		++fDialogEventCount;
	else
		++fWindowEventCount;
}

bool VQzFormRecord::HandleDialogEvent(const VQzEvent&)
{
	// A form that is no dialog refuses the event uncounted; a dialog counts it even when its
	// delegate does not take it.
	if (!fDialog)
		return false;
	++fDialogEventCount;
	return fDelegateTakesEvents;
}

void VQzFormRecord::AppendPendingCall(VQzWorkerMessage* inMessage)
{
	if (!inMessage)
		return;
	{
		std::lock_guard<std::mutex> hold(fPendingLock);
		fPendingCalls.emplace_back(inMessage);
	}
	// Woken after the queue's lock is released, so the process can take the calls at once; a
	// process already gone is skipped.
	VRefPtr<VQzTask> process(FindProcessByNumber(fProcess), false);
	if (process && process->GetTask())
		process->GetTask()->SetMessageQueueEvent();
}

std::vector<VRefPtr<VQzWorkerMessage>> VQzFormRecord::TakePendingCalls()
{
	std::vector<VRefPtr<VQzWorkerMessage>> calls;
	std::lock_guard<std::mutex> hold(fPendingLock);
	// The swap empties the queue under the lock, so no call is taken twice.
	calls.swap(fPendingCalls);
	return calls;
}
