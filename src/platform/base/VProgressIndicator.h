#pragma once

// Progress of long operations: nested sessions, each with a value, a maximum (-1 when not
// known), a message and whether it may be interrupted. Any task may report and read;
// the user (or another task) interrupts with UserAbort, which the working task sees as
// Progress answering false.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"

#include <mutex>
#include <vector>

namespace ulmo {

// One session level as seen at one moment.
struct VProgressIndicatorInfo {
	sLONG8 fValue = 0;
	sLONG8 fMax = -1;
	VString fMessage;
	bool fCanInterrupt = true;

	bool operator==(const VProgressIndicatorInfo& inOther) const
	{
		return fValue == inOther.fValue && fMax == inOther.fMax && fCanInterrupt == inOther.fCanInterrupt && fMessage.EqualToStringRaw(inOther.fMessage);
	}
};

// A copy of every session level, outermost first, and the interrupt state.
class VProgressSessionInfo {
public:
	sLONG GetInfoCount() const { return sLONG(fInfos.size()); }
	// 0-based level; null beyond the last.
	const VProgressIndicatorInfo* GetInfo(sLONG inLevel) const { return inLevel >= 0 && inLevel < GetInfoCount() ? &fInfos[size_t(inLevel)] : nullptr; }
	bool IsInterrupted() const { return fInterrupted; }
	bool operator==(const VProgressSessionInfo& inOther) const { return fInterrupted == inOther.fInterrupted && fInfos == inOther.fInfos; }
	bool operator!=(const VProgressSessionInfo& inOther) const { return !(*this == inOther); }

private:
	friend class VProgressIndicator;
	std::vector<VProgressIndicatorInfo> fInfos;
	bool fInterrupted = false;
};

class VProgressIndicator : public IRefCountable {
public:
	// A new indicator has an identity of its own; a mirror of another one takes its identity.
	VProgressIndicator()
		: fID(VUUID::Generate())
	{}
	explicit VProgressIndicator(const VUUID& inID)
		: fID(inID)
	{}
	VProgressIndicator(const VProgressIndicator&) = delete;
	VProgressIndicator& operator=(const VProgressIndicator&) = delete;

	// Starts a nested session at value 0. A negative maximum means an unknown one.
	void BeginSession(sLONG8 inMax, const VString& inMessage = VString(), bool inCanInterrupt = true);
	void BeginUndeterminedSession(const VString& inMessage = VString(), bool inCanInterrupt = true) { BeginSession(-1, inMessage, inCanInterrupt); }
	// Ends the innermost session; ending the last one clears the interrupt.
	void EndSession();
	sLONG GetSessionCount() const;
	const VUUID& GetUUID() const { return fID; }

	// Each answers false when the operation should stop (it was interrupted).
	bool Progress(sLONG8 inValue);
	bool Increment(sLONG8 inAmount = 1);
	bool SetMessageAndValue(const VString& inMessage, sLONG8 inValue);
	void SetMessage(const VString& inMessage);
	// The innermost session's maximum (negative: unknown); nothing without a session.
	void SetMaxValue(sLONG8 inMax);

	// Asks the operation to stop; ignored when the innermost session cannot be interrupted.
	void UserAbort();
	bool IsInterrupted() const;

	// False when there is no session.
	bool GetProgressInfo(VProgressSessionInfo& outInfo) const;

protected:
	// An indicator that goes during a session ends its operation.
	~VProgressIndicator() override;

	// Told after the change, outside the indicator's lock; inLevel is 0 for the outermost.
	virtual void DoBeginSession(sLONG inLevel) {}
	virtual void DoEndSession(sLONG inLevel) {}
	virtual void DoProgress() {}
	virtual void DoUserAbort() {}

private:
	const VUUID fID;
	mutable std::mutex fMutex;
	std::vector<VProgressIndicatorInfo> fSessions;
	bool fInterrupted = false;
};

} // namespace ulmo
