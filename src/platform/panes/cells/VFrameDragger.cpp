#include "platform/panes/cells/VFrameDragger.h"

#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VWindow.h"
#include "platform/base/VSystem.h"

#include <cmath>

namespace ulmo {

namespace {

constexpr sLONG kDragWaitMilliseconds = 10;
constexpr uint32_t kEscapeKey = 27;

VFrameDragger* sTrackingDragger = nullptr;

} // namespace

class VFrameDragger::Sink : public VModalEventSink {
public:
	Sink(VFrameDragger& inDragger, IPaneEventSink* inPrevious)
		: VModalEventSink(inPrevious)
		, fDragger(inDragger)
	{}

private:
	void HandleModalEvent(const VPaneEvent& inEvent) override { fDragger.HandleEvent(inEvent); }
	VFrameDragger& fDragger;
};

VFrameDragger::VFrameDragger(VFrame* inFrame, sLONG inDragType)
	: fFrame(inFrame)
	, fDragType(inDragType)
{}

VFrameDragger::~VFrameDragger()
{
	if (sTrackingDragger == this)
		sTrackingDragger = nullptr;
}

VFrameDragger* VFrameDragger::GetTracking() { return sTrackingDragger; }

void VFrameDragger::Cancel()
{
	fCancelled = true;
	fRunning = false;
}

VMouseEvent VFrameDragger::MakeEvent(const VPoint& inGlobal, uint32_t inModifiers) const
{
	VMouseEvent event;
	event.fGlobal = inGlobal;
	event.fWhere = fFrame ? fFrame->GlobalToFrame(inGlobal) : inGlobal;
	event.fButton = fButton;
	event.fModifiers = inModifiers;
	return event;
}

bool VFrameDragger::Run(const VMouseEvent& inPress)
{
	VWindowMgr& server = VWindowMgr::Get();
	// The server's last press, handled once the button came up again (a quick drag while the
	// program was busy): its release waits behind it. Any other press without the button down
	// (one a program posted) drags nothing.
	const VPoint lastPress = server.GetLastPressLocation(VMouseButton::kLeft);
	const bool releasedSince = !server.IsButtonDown(VMouseButton::kLeft);
	if (sTrackingDragger || !fFrame || inPress.fButton != VMouseButton::kLeft
		|| (releasedSince && (lastPress.fX != inPress.fGlobal.fX || lastPress.fY != inPress.fGlobal.fY)))
		return false;
	fButton = inPress.fButton;
	fStart = inPress.fGlobal;
	fPrevious = fStart;
	fMouse = fStart;
	fCancelled = false;
	fReleased = false;
	fModifiers = inPress.fModifiers;
	if (!DoStart(inPress))
		return false;
	// The drag goes to where the button came up and ends there.
	if (releasedSince) {
		const VPoint release = server.GetLastReleaseLocation(VMouseButton::kLeft);
		if (release.fX != fMouse.fX || release.fY != fMouse.fY) {
			fMouse = release;
			DoMove(MakeEvent(fMouse, fModifiers));
		}
		Finish(fMouse, fModifiers);
		return true;
	}
	sTrackingDragger = this;
	fRunning = true;
	fLastAutoScroll = VSystem::GetTickCount();
	Sink sink(*this, server.GetEventSink());
	// A release the server never saw (the button is up already) ends the drag where it is;
	// the program's idle work taking the loop away cancels it. Each round a pointer resting
	// past the view may scroll it a step.
	sink.RunModalLoop(
		server, fRunning,
		[this, &server]() {
			if (fAutoScrollView) {
				VWindow* window = fFrame ? fFrame->GetWindow() : nullptr;
				(void)StepAutoScroll(window ? window->GlobalToLocal(fMouse) : fMouse, VSystem::GetTickCount());
			}
			return !server.IsButtonDown(VMouseButton::kLeft);
		},
		[this, &server]() {
			if (server.IsButtonDown(VMouseButton::kLeft))
				Cancel();
			fRunning = false;
		},
		kDragWaitMilliseconds);
	sTrackingDragger = nullptr;
	Finish(fMouse, fModifiers);
	// The release goes on to the sink the drag took the input from, which saw the press.
	if (fReleased && sink.GetPrevious())
		sink.GetPrevious()->PostPaneEvent(fRelease);
	return true;
}

void VFrameDragger::Finish(const VPoint& inGlobal, uint32_t inModifiers)
{
	fPrevious = fMouse;
	fMouse = inGlobal;
	DoComplete(MakeEvent(inGlobal, inModifiers));
}

void VFrameDragger::HandleEvent(const VPaneEvent& inEvent)
{
	if (!fRunning)
		return;
	if (inEvent.fType == kMouseMovedEvent || inEvent.fType == kMouseUpEvent) {
		fModifiers = inEvent.fModifiers;
		if (inEvent.fWhere.fX != fMouse.fX || inEvent.fWhere.fY != fMouse.fY) {
			fPrevious = fMouse;
			fMouse = inEvent.fWhere;
			if (fAutoScrollView) {
				VWindow* window = fFrame ? fFrame->GetWindow() : nullptr;
				const auto [dx, dy] = GetAutoScrollAmounts(window ? window->GlobalToLocal(fMouse) : fMouse);
				if (dx != 0 || dy != 0) {
					const VMouseEvent event = MakeEvent(fMouse, inEvent.fModifiers);
					fAutoScrollView->IScrollable_DoScroll(&event, dx, dy);
					fLastAutoScroll = VSystem::GetTickCount();
				}
			}
			DoMove(MakeEvent(fMouse, inEvent.fModifiers));
		}
		if (inEvent.fType == kMouseUpEvent && inEvent.fButton == fButton) {
			fRelease = inEvent;
			fReleased = true;
			fRunning = false;
		}
	} else if (inEvent.fType == kKeyDownEvent && inEvent.fKey == kEscapeKey) {
		Cancel();
	}
}

} // namespace ulmo

namespace ulmo {

void VFrameDragger::SetAutoScrollView(IScrollable* inView, bool inNoHorizontal, bool inNoVertical)
{
	fAutoScrollView = inView;
	fNoHorizontalScroll = inNoHorizontal;
	fNoVerticalScroll = inNoVertical;
}

bool VFrameDragger::StepAutoScroll(const VPoint& inContentPoint, uLONG inNow)
{
	const sLONG delay = fAutoScrollView ? fAutoScrollView->IScrollable_GetDelay() : 0;
	// The tick count wraps around: the difference still gives the time passed.
	if (delay <= 0 || uLONG(inNow - fLastAutoScroll) < uLONG(delay))
		return false;
	const auto [dx, dy] = GetAutoScrollAmounts(inContentPoint);
	if (dx == 0 && dy == 0)
		return false;
	const VMouseEvent event = MakeEvent(fMouse, fModifiers);
	fAutoScrollView->IScrollable_DoScroll(&event, dx, dy);
	fLastAutoScroll = inNow;
	// The pointer has not moved: the drag follows the content that did.
	fPrevious = fMouse;
	DoMove(event);
	return true;
}

std::pair<double, double> VFrameDragger::GetAutoScrollAmounts(const VPoint& inContentPoint) const
{
	if (!fAutoScrollView)
		return { 0, 0 };
	VRect bounds;
	fAutoScrollView->IScrollable_GetBounds(bounds);
	// The distance past the nearer edge (the left and top edges inside, the right and bottom
	// outside), negative before the start.
	const auto amount = [this](double inPosition, double inStart, double inEnd) {
		double distance = 0;
		if (inPosition < inStart)
			distance = inPosition - inStart;
		else if (inPosition > inEnd)
			distance = inPosition - inEnd;
		if (distance == 0)
			return 0.0;
		const double step = fAutoScrollView->IScrollable_GetStep(std::abs(distance) > kAutoScrollPageDistance ? kAutoScrollPageSpeed : kAutoScrollLineSpeed);
		return distance < 0 ? -step : step;
	};
	return { fNoHorizontalScroll ? 0 : amount(inContentPoint.fX, bounds.fLeft, bounds.fRight), fNoVerticalScroll ? 0 : amount(inContentPoint.fY, bounds.fTop, bounds.fBottom) };
}

} // namespace ulmo
