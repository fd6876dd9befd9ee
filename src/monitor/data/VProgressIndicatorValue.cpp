/*
 * Holds one progress figure with its title and display number, and turns each figure stored
 * through SetProgress into a started, progress or ended signal by comparing it with the one
 * before. WriteData sends the three to a remote monitor, where ReadData stores them through the
 * same setters, so the signals fire there too.
 */
#include "monitor/data/VProgressIndicatorValue.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

using namespace ulmo;

VValueController_ProgressIndicator::VValueController_ProgressIndicator()
{
	InitValue();
}

VValueController_ProgressIndicator::~VValueController_ProgressIndicator() = default;

void VValueController_ProgressIndicator::InitValue()
{
	// A period of -1 leaves sampling to RequestRefresh, which SetTitle and SetProgress call after
	// each store.
	SetSamplePeriod(-1);
}

VString& VValueController_ProgressIndicator::GetString(VString& outString) const
{
	std::lock_guard<std::mutex> lock(fLock);
	outString = fTitle;
	return outString;
}

Real VValueController_ProgressIndicator::GetReal() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fProgress;
}

void VValueController_ProgressIndicator::SetIndicatorID(sLONG inID)
{
	std::lock_guard<std::mutex> lock(fLock);
	fIndicatorID = inID;
}

sLONG VValueController_ProgressIndicator::GetIndicatorID() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fIndicatorID;
}

bool VValueController_ProgressIndicator::IsRunning() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fProgress != kIdle;
}

void VValueController_ProgressIndicator::SetTitle(const VString& inTitle)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fTitle = inTitle;
	}
	RequestRefresh(false);
}

VValueController_ProgressIndicator::State VValueController_ProgressIndicator::ReadState() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return StateLocked();
}

void VValueController_ProgressIndicator::SetProgress(Real inFigure)
{
	State previous;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// The old state is copied in the same locked step that stores the new figure, so two tasks
		// reporting at once can't both see idle and both fire a start. From -2, the figures 0, 40,
		// -2 fire started, progress with 40, then ended.
		previous = StateLocked();
		fProgress = inFigure;
	}
	// Fired outside the lock: a handler may read the value.
	if (previous.fProgress != kIdle) {
		if (inFigure != kIdle)
			FireProgress(previous.fID, inFigure, previous.fTitle);
		else
			FireEnded(previous.fID);
	} else if (inFigure >= -1.0) {
		FireStarted(previous.fID, previous.fTitle);
	}
	RequestRefresh(false);
}

VError VValueController_ProgressIndicator::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	// All three fields are read before one is stored, so a failed read changes nothing.
	VString title;
	inStream->GetValue(title);
	Real figure = inStream->GetReal();
	sLONG id = inStream->GetLong();
	if (inStream->GetLastError() != VE_OK)
		return inStream->GetLastError();
	{
		std::lock_guard<std::mutex> lock(fLock);
		fIndicatorID = id;
	}
	// The title and number go in before the figure, because SetProgress fires with those already
	// stored.
	SetTitle(title);
	SetProgress(figure);
	return VE_OK;
}

VError VValueController_ProgressIndicator::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	// One locked copy keeps title, figure and number of the same moment together.
	const State state = ReadState();
	inStream->PutValue(state.fTitle, false);
	inStream->PutReal(state.fProgress);
	inStream->PutLong(state.fID);
	return inStream->GetLastError();
}
