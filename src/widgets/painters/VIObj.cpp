/*
 * Keeps a paint object's rectangle in step with its rounded edges and picks the painter that draws
 * it.
 */
#include "widgets/painters/VIObj.h"

#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"

#include <cmath>

using namespace ulmo;

void VIObj::SetFrameFromRect(const VRect& inRect)
{
	fRect = inRect;
	fLeft = sWORD(std::lround(inRect.fLeft));
	fTop = sWORD(std::lround(inRect.fTop));
	fRight = sWORD(std::lround(inRect.fRight));
	fBottom = sWORD(std::lround(inRect.fBottom));
	// Taken from the rounded edges: 0.4 to 10.6 gives edges 0 and 11 and a width of 11.
	fWidth = sWORD(fRight - fLeft);
	fHeight = sWORD(fBottom - fTop);
	SetContentRect(inRect);
}

void VIObj::SetContentRect(const VRect& inRect)
{
	fContentLeft = sLONG(std::lround(inRect.fLeft));
	fContentTop = sLONG(std::lround(inRect.fTop));
	fContentRight = sLONG(std::lround(inRect.fRight));
	fContentBottom = sLONG(std::lround(inRect.fBottom));
}

void VIObj::InsetRect(double inX, double inY)
{
	// Read first, because SetFrameFromRect overwrites the content rectangle with the frame.
	const VRect content = GetContentRect().Inset(inX, inY);
	SetFrameFromRect(fRect.Inset(inX, inY));
	SetContentRect(content);
}

bool VIObj::Draw(VGraphicContext& inContext, sLONG inFlags, GCVI_Handler* inPainter)
{
	GCVI_Handler* painter = fPainter != nullptr ? fPainter : inPainter;
	// The marker is no real object and must not be called. One in fPainter leads to the manager's
	// painter even when inPainter is given.
	if (painter == nullptr || painter == kVIPainterMarker)
		painter = GetWidgetPainter(fPrinting ? 7 : 0);
	if (painter == nullptr)
		return false;
	GCVI_Handler::DrawObject(*painter, inContext, *this, inFlags);
	return true;
}
