/*
 * Keeps a stack of progress sessions for one operation and tells the progress manager when the
 * operation starts and ends. Reports change the innermost session under fMutex and call their Do
 * hook after unlocking, so a hook may call back into the indicator. One interrupt flag serves the
 * whole stack.
 */
#include "platform/base/VProgressIndicator.h"

#include "platform/base/VProgressManager.h"

namespace ulmo {

void VProgressIndicator::BeginSession(sLONG8 inMax, const VString& inMessage, bool inCanInterrupt)
{
	sLONG level;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		VProgressIndicatorInfo info;
		info.fMax = inMax < 0 ? -1 : inMax;
		info.fMessage = inMessage;
		info.fCanInterrupt = inCanInterrupt;
		fSessions.push_back(std::move(info));
		level = sLONG(fSessions.size()) - 1;
	}
	// Called with fMutex released: GetAllProgressInfo takes the manager's lock and then the
	// indicator's, so the opposite order here could deadlock.
	if (level == 0)
		VProgressManager::Get().Started(this);
	DoBeginSession(level);
}

void VProgressIndicator::EndSession()
{
	sLONG level;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (fSessions.empty())
			return;
		fSessions.pop_back();
		// The new size is also the index of the session just removed: with two sessions, ending
		// the inner one gives level 1 and keeps the interrupt.
		level = sLONG(fSessions.size());
		if (fSessions.empty())
			fInterrupted = false;
	}
	if (level == 0)
		VProgressManager::Get().Ended(this);
	DoEndSession(level);
}

VProgressIndicator::~VProgressIndicator()
{
	// Waits for any GetAllProgressInfo under way while fMutex and fSessions still exist; changes
	// nothing when the last session has already ended.
	VProgressManager::Get().Ended(this);
}

sLONG VProgressIndicator::GetSessionCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return sLONG(fSessions.size());
}

bool VProgressIndicator::Progress(sLONG8 inValue)
{
	bool goOn;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (!fSessions.empty())
			fSessions.back().fValue = inValue;
		goOn = !fInterrupted;
	}
	DoProgress();
	return goOn;
}

bool VProgressIndicator::Increment(sLONG8 inAmount)
{
	bool goOn;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (!fSessions.empty())
			fSessions.back().fValue += inAmount;
		goOn = !fInterrupted;
	}
	DoProgress();
	return goOn;
}

bool VProgressIndicator::SetMessageAndValue(const VString& inMessage, sLONG8 inValue)
{
	bool goOn;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (!fSessions.empty()) {
			fSessions.back().fMessage = inMessage;
			fSessions.back().fValue = inValue;
		}
		goOn = !fInterrupted;
	}
	DoProgress();
	return goOn;
}

void VProgressIndicator::SetMaxValue(sLONG8 inMax)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (!fSessions.empty())
			fSessions.back().fMax = inMax;
	}
	DoProgress();
}

void VProgressIndicator::SetMessage(const VString& inMessage)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (!fSessions.empty())
			fSessions.back().fMessage = inMessage;
	}
	DoProgress();
}

void VProgressIndicator::UserAbort()
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// Only the innermost session decides, even when an outer one may be interrupted.
		if (fSessions.empty() || !fSessions.back().fCanInterrupt)
			return;
		fInterrupted = true;
	}
	DoUserAbort();
}

bool VProgressIndicator::IsInterrupted() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fInterrupted;
}

bool VProgressIndicator::GetProgressInfo(VProgressSessionInfo& outInfo) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	outInfo.fInfos = fSessions;
	outInfo.fInterrupted = fInterrupted;
	return !fSessions.empty();
}

} // namespace ulmo
