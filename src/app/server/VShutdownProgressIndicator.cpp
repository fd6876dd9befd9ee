/*
 * Turns repeated calls to Progress into one progress window and, where balloons are enabled, a
 * notification-area balloon. Each call works out the time left, decides whether a balloon is due,
 * makes the window if there is none yet and reports whether the session was interrupted. The last
 * text and the informed flag carry over from call to call; End clears them with both objects, so
 * one indicator can serve several shutdowns in turn.
 */
#include "app/server/VShutdownProgressIndicator.h"

#include "platform/win/VTrayObject.h"
#include "runtime/progress/VQzProgressIndicator.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr const char kProgressTitle[] = "Shutting Down Server";
constexpr const char kBalloonTitle[] = "Shutting down";
// An information for 10 s.
constexpr sLONG kBalloonKind = 1;
constexpr uLONG kBalloonMilliseconds = 10000;
constexpr sLONG kBalloonTimeOutMode = 2;
// Without a deadline the window counts what is left (users), no thermometer.
constexpr sLONG kCounterDisplay = 2;

} // namespace

VShutdownProgressIndicator::VShutdownProgressIndicator(bool inInterruptible, bool inBalloons, std::function<bool()> inInBackground)
	: fInterruptible(inInterruptible)
	, fBalloons(inBalloons)
	, fInBackground(std::move(inInBackground))
{}

VShutdownProgressIndicator::~VShutdownProgressIndicator()
{
	End();
}

VQzProgressIndicator* VShutdownProgressIndicator::GetProgressIndicator() const
{
	return fProgress.Get();
}

bool VShutdownProgressIndicator::IsShowing() const
{
	return fProgress || fTray;
}

bool VShutdownProgressIndicator::Progress(const VTime* inDeadline, sLONG8 inSeconds, const VString& inText)
{
	sLONG8 left = inSeconds;
	if (inDeadline && !inDeadline->IsNull()) {
		VDuration remaining;
		inDeadline->Substract(VTime::Now(), remaining);
		// A deadline that has passed shows 0 rather than a negative count: 5 seconds late converts
		// to -5, which the maximum turns into 0.
		left = std::max<sLONG8>(0, remaining.ConvertToSeconds());
	}
	// Compared before fMessage is overwritten on the next line; afterwards the texts would be
	// equal and no new text would bring a balloon.
	const bool changed = !inText.EqualToStringRaw(fMessage);
	fMessage = inText;
	const bool background = fInBackground && fInBackground();
	// A call made in front counts as having informed the user, so moving to the background later
	// brings no balloon until the text changes.
	if (!background && !fInformed)
		fInformed = true;
	if (fBalloons && background && (!fInformed || changed)) {
		if (!fTray)
			fTray = std::make_unique<VTrayObject>();
		fTray->SetBalloonMessage(VString(kBalloonTitle), inText, kBalloonKind, kBalloonMilliseconds, kBalloonTimeOutMode);
		fTray->Show();
		fInformed = true;
	}
	if (!fProgress) {
		// The display kind is fixed when the window is made; a deadline that appears in a later
		// call changes the value shown, not the kind, until End.
		const bool counted = !inDeadline || inDeadline->IsNull();
		fProgress = VRefPtr<VQzProgressIndicator>(new VQzProgressIndicator(VString(kProgressTitle), VString(), counted ? kCounterDisplay : kProgressThermometers, fInterruptible ? 0 : kProgressNotInterruptible), false);
		fProgress->BeginSession(left, inText, fInterruptible);
	}
	(void)fProgress->SetMessageAndValue(inText, left);
	return fProgress->IsInterrupted();
}

void VShutdownProgressIndicator::End()
{
	if (fProgress && fProgress->GetSessionCount() > 0)
		fProgress->EndSession();
	fProgress = nullptr;
	fInformed = false;
	fMessage.Clear();
	fTray.reset();
}
