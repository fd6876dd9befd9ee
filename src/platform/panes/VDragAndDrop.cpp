/*
 * Runs a drag as a nested loop on the caller's stack. A source may first call WaitForDragGesture
 * to tell a click from a drag, then DoDragDrop, which puts a sink on the server so that input
 * reaches HandleEvent. Each move finds the target under the mouse and stores it in fTarget with
 * the effect it answered in fTargetEffect; the release uses both to drop. Clearing fTracking ends
 * the loop, and sTrackingDrag marks the one drag that runs. Targets may call back into the drag
 * from their handlers, so its state is updated around those calls with care for the order.
 */
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include "platform/panes/VScrollView.h"
#include "platform/panes/VWindow.h"

#include <cmath>

namespace ulmo {

namespace {

constexpr sLONG kDragWaitMilliseconds = 10;
// A drag this close to a scrollable target's edge scrolls it a step.
constexpr double kAutoScrollMargin = 12;
// The drag's image above every window, tips included.
constexpr sLONG kDragImageLayer = 6;

VSystemDragAndDrop* sTrackingDrag = nullptr;

// The server's input while the gesture is waited for: updates and close requests go on.
class GestureSink : public IPaneEventSink {
public:
	GestureSink(const VPoint& inStart, IPaneEventSink* inPrevious)
		: fStart(inStart)
		, fPrevious(inPrevious)
	{}
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		if (inEvent.fType == kMouseMovedEvent) {
			// Each axis is measured alone: from (100, 100) a move to (103, 103) is still a click,
			// while one to (104, 100) starts a drag.
			if (std::fabs(inEvent.fWhere.fX - fStart.fX) >= VSystemDragAndDrop::kDragThreshold || std::fabs(inEvent.fWhere.fY - fStart.fY) >= VSystemDragAndDrop::kDragThreshold) {
				fDone = true;
				fDragging = true;
			}
		} else if (inEvent.fType == kMouseUpEvent) {
			// A release after the move that made it a drag is the drag's: it drops at once.
			if (!fDragging && fPrevious)
				fPrevious->PostPaneEvent(inEvent);
			fDone = true;
		} else if (fPrevious && (inEvent.fType == kUpdateEvent || inEvent.fType == kCloseRequestEvent)) {
			fPrevious->PostPaneEvent(inEvent);
		}
	}

	VPoint fStart;
	IPaneEventSink* fPrevious;
	// Ends the wait; fDragging then tells whether a move or a release ended it.
	bool fDone = false;
	bool fDragging = false;
};

} // namespace

class VSystemDragAndDrop::Sink : public VModalEventSink {
public:
	Sink(VSystemDragAndDrop& inDrag, IPaneEventSink* inPrevious)
		: VModalEventSink(inPrevious)
		, fDrag(inDrag)
	{}

private:
	void HandleModalEvent(const VPaneEvent& inEvent) override { fDrag.HandleEvent(inEvent); }
	VSystemDragAndDrop& fDrag;
};

VSystemDragAndDrop::VSystemDragAndDrop(sLONG inFlags)
	: fFlags(inFlags)
{}

VSystemDragAndDrop::~VSystemDragAndDrop()
{
	if (sTrackingDrag == this)
		sTrackingDrag = nullptr;
	HideImage();
}

void VSystemDragAndDrop::SetDragImage(const VImage* inImage, const VPoint& inHotSpot)
{
	// VRefPtr takes a pointer to non-const, hence the cast; the image itself is only read here.
	fImage = VRefPtr<VImage>(const_cast<VImage*>(inImage));
	fHotSpot = inHotSpot;
}

VSystemDragAndDrop* VSystemDragAndDrop::GetTracking() { return sTrackingDrag; }

void VSystemDragAndDrop::ForgetTarget(const IDropable* inTarget)
{
	if (!inTarget || fTarget != inTarget)
		return;
	fTarget = nullptr;
	fTargetEffect = kDragEffectNone;
}

bool VSystemDragAndDrop::WaitForDragGesture(const VPoint& inGlobal)
{
	VWindowMgr& server = VWindowMgr::Get();
	// With the button already up there is no release left to end the wait.
	if (!server.IsButtonDown(VMouseButton::kLeft))
		return false;
	GestureSink sink(inGlobal, server.GetEventSink());
	server.SetEventSink(&sink);
	while (!sink.fDone) {
		// A false answer from the idle step abandons the wait. The step may also deliver the event
		// that settles the gesture, so fDone is read again before blocking.
		if (!ModalLoopIdleSlot().Get().IdleModalLoop())
			break;
		if (!sink.fDone)
			(void)server.WaitForInput(kDragWaitMilliseconds);
	}
	// The sink lives in this stack frame, so the server must have its former sink back before the
	// return.
	server.SetEventSink(sink.fPrevious);
	return sink.fDragging;
}

sLONG VSystemDragAndDrop::DoDragDrop(VWindow* inParent, const VMouseEvent& inEvent, sLONG inAllowedEffects, const VImage* inImage)
{
	fDropEffect = kDragEffectNone;
	if (sTrackingDrag)
		return kDragEffectNone;
	if (inImage)
		SetDragImage(inImage, fHotSpot);
	// Keeps the drag alive until the return even if a handler gives up the last other reference,
	// since members are still used after the loop.
	VRefPtr<VSystemDragAndDrop> hold(this);
	VWindowMgr& server = VWindowMgr::Get();
	fParent = inParent;
	fAllowedEffects = inAllowedEffects;
	fTarget = nullptr;
	fTargetEffect = kDragEffectNone;
	Sink sink(*this, server.GetEventSink());
	sTrackingDrag = this;
	fTracking = true;
	// The drag starts where the button went down; released already (with the move that made
	// it a drag), it drops where the mouse is.
	ShowImageAt(inEvent.fGlobal);
	// A target at the starting point can get enter and over here, before the loop has taken any
	// event.
	MoveTo(inEvent);
	// The real release has already gone by, so one is made up; without it the loop would wait for
	// a mouse-up that does not come.
	if (!server.IsButtonDown(VMouseButton::kLeft) && !server.IsButtonDown(VMouseButton::kRight)) {
		VPaneEvent release{ kMouseUpEvent, server.GetMouseLocation(), inEvent.fModifiers };
		HandleEvent(release);
	}
	sink.RunModalLoop(server, fTracking, nullptr, [this]() { Cancel(); }, kDragWaitMilliseconds);
	HideImage();
	// Drop clears fTarget on a release, so a target is left here only when the drag was cancelled
	// or the loop ended another way. It is still owed its leave.
	if (fTarget) {
		VPaneEvent where{ kMouseMovedEvent, server.GetMouseLocation(), 0 };
		LeaveTarget(MakeEvent(where));
	}
	sTrackingDrag = nullptr;
	fParent = nullptr;
	return fDropEffect;
}

void VSystemDragAndDrop::HandleEvent(const VPaneEvent& inEvent)
{
	if (!fTracking)
		return;
	if (inEvent.fType == kMouseMovedEvent) {
		ShowImageAt(inEvent.fWhere);
		MoveTo(MakeEvent(inEvent));
	} else if (inEvent.fType == kMouseUpEvent) {
		// The release may be at another point than the last move, so the target and its effect are
		// settled again before the drop.
		MoveTo(MakeEvent(inEvent));
		Drop(MakeEvent(inEvent));
		fTracking = false;
	} else if (inEvent.fType == kKeyDownEvent && inEvent.fKey == 27) {
		Cancel();
	}
}

void VSystemDragAndDrop::ShowImageAt(const VPoint& inGlobal)
{
	if (!fImage || fImage->GetWidth() <= 0 || fImage->GetHeight() <= 0)
		return;
	VWindowMgr& server = VWindowMgr::Get();
	// Whole coordinates keep the image on the pixel grid: the mouse at (200.5, 90) with a hot spot
	// of (8, 8) puts the corner at (192, 82).
	const VRect frame = VRect::FromSize(std::floor(inGlobal.fX - fHotSpot.fX), std::floor(inGlobal.fY - fHotSpot.fY), fImage->GetWidth(), fImage->GetHeight());
	// The server may have closed the window since the last move; the stale pointer is then
	// replaced by a new window below.
	if (fImageWindow && server.IsWindow(fImageWindow)) {
		fImageWindow->SetFrame(frame);
		fImageWindow->Present();
		return;
	}
	fImageWindow = server.NewWindow(frame, frame, kDragImageLayer, fParent);
	if (!fImageWindow)
		return;
	fImageWindow->SetStyle(kWindowPopupStyle);
	// The image lies right under the mouse; taking hits, it would hide the window below from
	// FindTarget.
	fImageWindow->SetIgnoresMouse(true);
	{
		// The context is destroyed at the end of this block, before the window is presented.
		std::unique_ptr<VImageGraphicContext> context = fImageWindow->NewContentContext();
		context->DrawImage(*fImage, VRect::FromSize(0, 0, fImage->GetWidth(), fImage->GetHeight()));
	}
	fImageWindow->ValidateAll();
	fImageWindow->Present();
	server.ShowWindow(fImageWindow, true);
}

void VSystemDragAndDrop::HideImage()
{
	VWindowMgr& server = VWindowMgr::Get();
	if (fImageWindow && server.IsWindow(fImageWindow))
		server.CloseWindow(fImageWindow);
	fImageWindow = nullptr;
}

VMouseEvent VSystemDragAndDrop::MakeEvent(const VPaneEvent& inEvent) const
{
	VMouseEvent event;
	event.fGlobal = inEvent.fWhere;
	event.fModifiers = inEvent.fModifiers;
	event.fButton = VMouseButton::kLeft;
	VWindow* window = VWindowMgr::Get().FindWindowByHit(inEvent.fWhere);
	// Over no window the point stays global.
	event.fWhere = window ? window->GlobalToLocal(inEvent.fWhere) : inEvent.fWhere;
	return event;
}

IDropable* VSystemDragAndDrop::FindTarget(const VMouseEvent& inEvent)
{
	VWindow* window = VWindowMgr::Get().FindWindowByHit(inEvent.fGlobal);
	IDropableLocator* locator = IDropableLocator::GetLocatorOfWindow(window);
	IDropable* target = locator ? locator->LocateDropable(inEvent.fGlobal) : nullptr;
	// The current target is not asked again while the drag stays on it. One that refused has not
	// become fTarget, so it is asked anew at each move.
	if (target && target != fTarget && !target->DoCanAcceptDrag(inEvent, this))
		return nullptr;
	return target;
}

void VSystemDragAndDrop::LeaveTarget(const VMouseEvent& inEvent)
{
	IDropable* target = fTarget;
	// Cleared before the call, so a handler that comes back into the drag finds no target and
	// causes no second leave.
	fTarget = nullptr;
	fTargetEffect = kDragEffectNone;
	if (target)
		target->DoDragLeave(inEvent, this);
}

void VSystemDragAndDrop::MoveTo(const VMouseEvent& inEvent)
{
	IDropable* target = FindTarget(inEvent);
	if (target != fTarget) {
		LeaveTarget(inEvent);
		if (!target)
			return;
		fTarget = target;
		sLONG effect = fAllowedEffects;
		target->DoDragEnter(inEvent, this, effect);
		// A target may end the drag (or leave) from its handler.
		if (fTarget != target)
			return;
	}
	if (!fTarget)
		return;
	sLONG effect = fAllowedEffects;
	fTarget->DoDragOver(inEvent, this, effect);
	// The target answers by changing effect in place, and the mask drops what the source does not
	// allow: with 1 allowed, an answer of 3 leaves 1.
	fTargetEffect = effect & fAllowedEffects;
	AutoScroll(inEvent);
}

void VSystemDragAndDrop::Drop(const VMouseEvent& inEvent)
{
	IDropable* target = fTarget;
	if (!target)
		return;
	// The last over answered nothing usable, so the target gets a leave instead of the drop and
	// fDropEffect stays none.
	if ((fTargetEffect & fAllowedEffects) == 0) {
		LeaveTarget(inEvent);
		return;
	}
	// Cleared first, so that DoDragDrop sends no leave after the drop.
	fTarget = nullptr;
	sLONG effect = fTargetEffect & fAllowedEffects;
	target->DoReceiveDrag(inEvent, this, effect);
	// The receiver may have changed the effect, so it is masked once more before it becomes the
	// result.
	fDropEffect = effect & fAllowedEffects;
	fTargetEffect = kDragEffectNone;
}

void VSystemDragAndDrop::AutoScroll(const VMouseEvent& inEvent)
{
	// The over handler may have made the drag forget its target, hence the test.
	IScrollable* scrollable = fTarget ? fTarget->GetScrollableInterface() : nullptr;
	if (!scrollable)
		return;
	VRect bounds;
	scrollable->IScrollable_GetBounds(bounds);
	// With bounds from 0 to 200, a y of 5 gives a negative step, 195 a positive one and 100 none.
	// In bounds less than 24 high the margins overlap and the top one wins.
	double dy = 0;
	if (inEvent.fWhere.fY >= bounds.fTop && inEvent.fWhere.fY < bounds.fTop + kAutoScrollMargin)
		dy = -scrollable->IScrollable_GetStep(1);
	else if (inEvent.fWhere.fY < bounds.fBottom && inEvent.fWhere.fY >= bounds.fBottom - kAutoScrollMargin)
		dy = scrollable->IScrollable_GetStep(1);
	if (dy != 0 && inEvent.fWhere.fX >= bounds.fLeft && inEvent.fWhere.fX < bounds.fRight)
		scrollable->IScrollable_DoScroll(&inEvent, 0, dy);
}

} // namespace ulmo
