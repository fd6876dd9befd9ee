#include "runtime/windows/WindowStandIns.h"

#include "runtime/ProcessNumbers.h"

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
	if (!fDialog)
		return false;
	++fDialogEventCount;
	return fDelegateTakesEvents;
}
