#include "forms/objects/VPictureViewer.h"

#include "forms/objects/VFormObject_Picture.h"

#include "platform/paint/VGraphicContext.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// The largest display format the area lays out.
constexpr int32_t kLastLaidOutFormat = 9;

// The scroll view's own messages (its bars' moves), passed on to it.
constexpr sLONG kFirstScrollMessage = 3, kLastScrollMessage = 9;

// Scroll units of the keys: a pixel, an arrow's step, a page, to the end.
constexpr sLONG kUnitPixel = 0, kUnitArrow = 2, kUnitPage = 3, kUnitEnd = 4;

// What the viewer shows of a picture: its size, or the viewer's when it has none to show.
void PictureSize(const VPicture& inPicture, const VFrame& inViewer, double& outWidth, double& outHeight)
{
	if (inPicture.IsEmpty() || !inPicture.GetNaturalSize(outWidth, outHeight)) {
		outWidth = inViewer.GetWidth();
		outHeight = inViewer.GetHeight();
	}
}

} // namespace

// --- VPictureViewArea

VPictureViewArea::VPictureViewArea(VPictureViewer& inViewer)
	: fViewer(inViewer)
{
	SetCoordsBy(0, 0, 100, 100);
}

void VPictureViewArea::SetPicture(const VPicture& inPicture)
{
	fPicture = inPicture;
	UpdateLayout();
}

void VPictureViewArea::SetDisplayFormat(int32_t inFormat, bool inUpdate)
{
	if (inFormat == fDisplayFormat)
		return;
	fDisplayFormat = inFormat;
	if (!inUpdate)
		return;
	UpdateLayout();
	Redraw();
}

void VPictureViewArea::SetScrollBarModes(int32_t inHorizontal, int32_t inVertical, bool inUpdate)
{
	if (fModes[0] == inHorizontal && fModes[1] == inVertical)
		return;
	fModes[0] = inHorizontal;
	fModes[1] = inVertical;
	if (inUpdate)
		UpdateLayout();
}

void VPictureViewArea::SetFill(bool inNoFill, const VColor& inColor)
{
	fNoFill = inNoFill;
	fFillColor = inColor;
}

void VPictureViewArea::OffsetPicture(sLONG inDX, sLONG inDY)
{
	fPictureOffset.fX += inDX;
	fPictureOffset.fY += inDY;
	(void)SendFrameMessage(kPictureOffsetChangedMessage);
}

void VPictureViewArea::UpdateLayout()
{
	if (fDisplayFormat > kLastLaidOutFormat)
		return;
	if (fDisplayFormat == kPictureFormatTruncatedTopLeft) {
		double width = 0, height = 0;
		PictureSize(fPicture, fViewer, width, height);
		// A bar shown takes its room from the other axis: the height is tested against what a
		// horizontal bar leaves, and then the width against what a vertical one leaves.
		const double bar = VScrollBar::kThickness;
		bool fitsH = fViewer.GetWidth() >= width;
		const bool fitsV = fitsH ? fViewer.GetHeight() >= height : fViewer.GetHeight() - bar >= height;
		if (!fitsV)
			fitsH = fViewer.GetWidth() - bar >= width;
		fViewer.AllowHScroll(fModes[0] == 1 || (fModes[0] == 2 && !fitsH), false);
		fViewer.AllowVScroll(fModes[1] == 1 || (fModes[1] == 2 && !fitsV), false);
		fViewer.SetAutoHideHScrollbars(false, false);
		fViewer.SetAutoHideVScrollbars(false, false);
		SetVirtualSize(width, height);
		SetBindVirtualSize(fitsH, fitsV);
	} else {
		fViewer.AllowHScroll(false, false);
		fViewer.AllowVScroll(false, false);
		SetBindVirtualSize(true, true);
	}
	// The scroll view sizes the area beside the bars it shows; an axis bound to the frame has
	// the area's size as its content.
	fViewer.AdjustScrollbarsState(false);
	if (GetBindVirtualWidth() || GetBindVirtualHeight())
		SetVirtualSize(GetBindVirtualWidth() ? GetWidth() : GetVirtualWidth(), GetBindVirtualHeight() ? GetHeight() : GetVirtualHeight());
}

void VPictureViewArea::CopyFrom(const VPictureViewArea& inOther)
{
	fPicture = inOther.fPicture;
	fDisplayFormat = inOther.fDisplayFormat;
	fModes[0] = inOther.fModes[0];
	fModes[1] = inOther.fModes[1];
	fNoFill = inOther.fNoFill;
	fFillColor = inOther.fFillColor;
	fNoFocusRing = inOther.fNoFocusRing;
	fPictureOffset = inOther.fPictureOffset;
	UpdateLayout();
	SetBindVirtualSize(inOther.GetBindVirtualWidth(), inOther.GetBindVirtualHeight());
	SetVirtualSize(inOther.GetVirtualWidth(), inOther.GetVirtualHeight());
	SetVirtualPos(inOther.GetVirtualX(), inOther.GetVirtualY());
}

bool VPictureViewArea::SendFrameMessage(sLONG inMessage) { return DoFrameMessage(inMessage) || fViewer.DoFrameMessage(inMessage); }

bool VPictureViewArea::DoFrameMessage(sLONG inMessage) { return VUserFrame::DoFrameMessage(inMessage); }

void VPictureViewArea::DoMouseDown(const VMouseEvent& inEvent, const VPoint&)
{
	if (inEvent.fButton != VMouseButton::kLeft || fDisplayFormat != kPictureFormatOnBackground)
		return;
	VPictureViewAreaDragger dragger(*this);
	(void)dragger.Run(inEvent);
}

void VPictureViewArea::DoDraw()
{
	VGraphicContext* context = BeginUsingContext(false);
	if (!context) {
		EndUsingContext();
		return;
	}
	// The content as large as the area shows, or as the picture where it is larger.
	const VRect content = VRect::FromSize(0, 0, std::max(GetWidth(), GetVirtualWidth()), std::max(GetHeight(), GetVirtualHeight()));
	if (!fNoFill) {
		context->SetFillColor(fFillColor);
		context->FillRect(FrameToHwnd(content));
	}
	if (!fPicture.IsEmpty()) {
		if (fDisplayFormat == kPictureFormatOnBackground) {
			double width = 0, height = 0;
			if (fPicture.GetNaturalSize(width, height))
				(void)DrawPictureInArea(*context, fPicture, kPictureFormatTruncatedTopLeft, FrameToHwnd(VRect::FromSize(fPictureOffset.fX, fPictureOffset.fY, width, height)), false);
		} else {
			(void)DrawPictureInArea(*context, fPicture, uint8_t(std::clamp<int32_t>(fDisplayFormat, 0, 255)), FrameToHwnd(content), false);
		}
	}
	if (fViewer.IsOnDuty() && !fNoFocusRing && GetWidth() > 4 && GetHeight() > 4) {
		context->SaveState();
		context->SetAntiAliasing(false);
		context->SetLineStdPattern(1003);
		context->SetLineWidth(1);
		context->SetLineColor(kBlackColor);
		context->FrameRect(FrameToHwnd(VRect::FromSize(GetVirtualX() + 2, GetVirtualY() + 2, GetWidth() - 4, GetHeight() - 4)));
		context->RestoreState();
	}
	EndUsingContext();
}

// --- VPictureViewAreaDragger

VPictureViewAreaDragger::VPictureViewAreaDragger(VPictureViewArea& inArea)
	: VFrameDragger(&inArea)
	, fArea(inArea)
{}

bool VPictureViewAreaDragger::DoStart(const VMouseEvent& inEvent)
{
	fStartPoint = inEvent.GetGlobalPos();
	return true;
}

void VPictureViewAreaDragger::DoMove(const VMouseEvent&)
{
	const VPoint delta = GetMouseDelta();
	const sLONG dx = sLONG(std::trunc(delta.fX)), dy = sLONG(std::trunc(delta.fY));
	if (dx == 0 && dy == 0)
		return;
	fArea.OffsetPicture(dx, dy);
	(void)fArea.SendFrameMessage(kPictureMovedMessage);
}

// --- VPictureViewer

VPictureViewer::VPictureViewer(VFormObject* inOwner)
	: VScrollView(false, false)
	, fArea(new VPictureViewArea(*this))
	, fOwner(dynamic_cast<VFormObject_Picture*>(inOwner))
{
	VScrollView::SetCoordsBy(0, 0, 100, 100);
	// The arrows' step is the wheel's notch.
	SetHorizontalScrollStep(kPictureViewerStep);
	SetVerticalScrollStep(kPictureViewerStep);
	SetUserFrame(fArea);
	fArea->SetVirtualSize(3000, 3000);
	fArea->UpdateLayout();
}

bool VPictureViewer::DoFrameMessage(sLONG inMessage)
{
	switch (inMessage) {
		case kPictureOffsetChangedMessage:
			if (fOwner)
				fOwner->SetPictureOffset(fArea->GetPictureOffset().fX, fArea->GetPictureOffset().fY);
			return true;
		case kPictureMovedMessage:
			if (fOwner)
				fOwner->RedrawMovedPicture();
			return true;
		default: {
			const bool handled = VScrollView::DoFrameMessage(inMessage);
			if (handled && fOwner && inMessage >= kFirstScrollMessage && inMessage <= kLastScrollMessage)
				fOwner->InvalidateFormObject();
			return handled;
		}
	}
}

bool VPictureViewer::DoKeyDown(const VKeyEvent& inKey)
{
	if (!GetUserFrame())
		return false;
	const bool shift = (inKey.fModifiers & kShiftKey) != 0;
	sLONG unit = kUnitPixel, dx = 0, dy = 0;
	switch (inKey.fKeyCode) {
		case kFrameKeyPageUp:
		case kFrameKeyPageDown:
		case kFrameKeyHome:
		case kFrameKeyEnd: {
			const bool page = inKey.fKeyCode == kFrameKeyPageUp || inKey.fKeyCode == kFrameKeyPageDown;
			const sLONG way = inKey.fKeyCode == kFrameKeyPageUp || inKey.fKeyCode == kFrameKeyHome ? -1 : 1;
			unit = page ? kUnitPage : kUnitEnd;
			(shift ? dx : dy) = way;
			break;
		}
		case kFrameKeyLeft:
		case kFrameKeyRight:
		case kFrameKeyUp:
		case kFrameKeyDown:
			unit = (inKey.fModifiers & kAltKey) != 0 ? kUnitPixel : kUnitArrow;
			dx = inKey.fKeyCode == kFrameKeyLeft ? -1 : inKey.fKeyCode == kFrameKeyRight ? 1 : 0;
			dy = inKey.fKeyCode == kFrameKeyUp ? -1 : inKey.fKeyCode == kFrameKeyDown ? 1 : 0;
			break;
		default:
			return false;
	}
	if (Scroll(unit, dx, dy, true))
		AdjustScrollbarsState(true);
	return true;
}
