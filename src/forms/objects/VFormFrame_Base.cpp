/*
 * Passes an object's drawing, mouse and focus on to one hosted frame, converting between form and
 * window coordinates on the way. BoundsChanged is the step the rest leans on: it attaches a frame
 * that has no parent yet, then places it at the object's window rectangle. Draw and MouseDown call
 * it first, so a frame whose object has moved is put right before it is used.
 */
#include "forms/objects/VFormFrame_Base.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/entry/saisierec.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

using ulmo::VFrame;
using ulmo::VMouseEvent;
using ulmo::VPoint;

VFormFrame_Base::VFormFrame_Base(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_Control(inContext, inDescription, inPage, inSource)
{}

VFormFrame_Base::~VFormFrame_Base() = default;

void VFormFrame_Base::SetHostedFrame(std::unique_ptr<VFrame> inFrame)
{
	// The assignment destroys the frame held before; the new one is placed at once rather than at
	// the first draw.
	fFrame = std::move(inFrame);
	if (fFrame)
		BoundsChanged();
}

void VFormFrame_Base::SetScrollModes(uint8_t inHorizontal, uint8_t inVertical)
{
	fScrollModes[0] = inHorizontal;
	fScrollModes[1] = inVertical;
}

void VFormFrame_Base::SetScrollBars(int32_t inHorizontal, int32_t inVertical, bool)
{
	if (inHorizontal >= 0 && inHorizontal <= 2)
		fScrollModes[0] = uint8_t(inHorizontal);
	if (inVertical >= 0 && inVertical <= 2)
		fScrollModes[1] = uint8_t(inVertical);
}

// With the object's left edge at 100 in the form and at 130 in the window the offset is 30, so
// FormToWindow takes a form x of 110 to 140.
VPoint VFormFrame_Base::GetFormToWindowOffset() const
{
	const MacRect window = GetWindowQDRect();
	return { double(window.fLeft - fRect.fLeft), double(window.fTop - fRect.fTop) };
}

VPoint VFormFrame_Base::FormToWindow(int16_t inX, int16_t inY) const
{
	const VPoint offset = GetFormToWindowOffset();
	return { inX + offset.fX, inY + offset.fY };
}

VPoint VFormFrame_Base::WindowToGlobal(const VPoint& inPoint) const
{
	ulmo::VWindow* window = fContext ? fContext->GetWindow() : nullptr;
	if (!window)
		return inPoint;
	const ulmo::VRect& content = window->GetContentRect();
	return { inPoint.fX + content.fLeft, inPoint.fY + content.fTop };
}

void VFormFrame_Base::AttachFrameToWindow()
{
	// A frame with a parent is left alone. For another, window and host view are set again at each
	// call, so a window the context gets later is picked up.
	if (!fFrame || fFrame->GetParent())
		return;
	fFrame->SetWindow(fContext ? fContext->GetWindow() : nullptr);
	// The window's content view takes the frame's invalidations to the form.
	saisierec* entry = GetSaisierec();
	fFrame->SetHostView(entry ? entry->GetContentView() : nullptr);
}

void VFormFrame_Base::BoundsChanged()
{
	if (!fFrame)
		return;
	AttachFrameToWindow();
	const MacRect window = GetWindowQDRect();
	fFrame->SetCoordsBy(window.fLeft, window.fTop, window.fRight - window.fLeft, window.fBottom - window.fTop);
}

void VFormFrame_Base::Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG)
{
	if (!fFrame)
		return;
	BoundsChanged();
	const VPoint offset = GetFormToWindowOffset();
	inContext.SaveState();
	// With an offset of 30 the frame's left edge at 130 lands on form x 100, where the object is.
	inContext.Translate(-offset.fX, -offset.fY);
	fFrame->Draw(inContext);
	inContext.RestoreState();
}

VMouseEvent VFormFrame_Base::MakeMouseEvent(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) const
{
	VMouseEvent event;
	const VPoint inWindow = FormToWindow(inX, inY);
	// The frame takes its events in its own coordinates.
	event.fWhere = fFrame ? fFrame->ParentToFrame(inWindow) : inWindow;
	event.fButton = ulmo::VMouseButton::kLeft;
	event.fModifiers = inModifiers;
	event.fClickCount = inClickCount;
	// Taken from the window point, not from fWhere, which is already relative to the frame.
	event.fGlobal = WindowToGlobal(inWindow);
	return event;
}

void VFormFrame_Base::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	// The frame raises the object's click events itself.
	fTracking = true;
	if (!fFrame)
		return;
	BoundsChanged();
	// Kept in the event manager because MouseMove receives no modifiers and reads them back from
	// there.
	ulmo::VEventMgr::SetModifiers(inModifiers);
	fFrame->MouseDown(MakeMouseEvent(inX, inY, inModifiers, inClickCount));
	Invalidate();
}

void VFormFrame_Base::MouseMove(int16_t inX, int16_t inY)
{
	if (fFrame)
		fFrame->MouseMoved(MakeMouseEvent(inX, inY, ulmo::VEventMgr::GetModifiers(), 0));
	VFormObject::MouseMove(inX, inY);
}

void VFormFrame_Base::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) { VFormObject::MouseUp(inX, inY, inModifiers); }

void VFormFrame_Base::MouseEnter()
{
	if (fFrame)
		fFrame->DoMouseEnter();
	VFormObject::MouseEnter();
}

void VFormFrame_Base::MouseLeave()
{
	if (fFrame)
		fFrame->DoMouseLeave();
	Invalidate();
	VFormObject::MouseLeave();
}

void VFormFrame_Base::OnFocusGained()
{
	if (fFrame)
		fFrame->SetOnDuty(true);
	Invalidate();
}

bool VFormFrame_Base::OnFocusLost()
{
	if (fFrame)
		fFrame->SetOnDuty(false);
	Invalidate();
	return true;
}
