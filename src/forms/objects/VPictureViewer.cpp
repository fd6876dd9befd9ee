#include "forms/objects/VPictureViewer.h"

#include "platform/paint/VGraphicContext.h"

using namespace ulmo;

VPictureViewArea::VPictureViewArea(VPictureViewer& inViewer)
	: fViewer(inViewer)
{}

void VPictureViewArea::SetPicture(const VPicture& inPicture)
{
	fPicture = inPicture;
	UpdateLayout();
}

void VPictureViewArea::SetScrollBarModes(int32_t inHorizontal, int32_t inVertical)
{
	if (fModes[0] == inHorizontal && fModes[1] == inVertical)
		return;
	fModes[0] = inHorizontal;
	fModes[1] = inVertical;
	UpdateLayout();
}

void VPictureViewArea::UpdateLayout()
{
	double width = 0, height = 0;
	if (fPicture.IsEmpty() || !fPicture.GetNaturalSize(width, height)) {
		width = fViewer.GetWidth();
		height = fViewer.GetHeight();
	}
	SetVirtualSize(width, height);
	// The scroll view decides what is shown: a bar shown when needed takes its room from the
	// other axis.
	fViewer.AllowHScroll(fModes[0] != 0, false);
	fViewer.AllowVScroll(fModes[1] != 0, false);
	fViewer.SetAutoHideHScrollbars(fModes[0] == 2, false);
	fViewer.SetAutoHideVScrollbars(fModes[1] == 2, false);
	fViewer.AdjustScrollbarsState(false);
}

void VPictureViewArea::DoDraw()
{
	VGraphicContext* context = BeginUsingContext(false);
	if (context && !fPicture.IsEmpty())
		(void)context->DrawPicture(fPicture, FrameToHwnd(VRect::FromSize(0, 0, GetVirtualWidth(), GetVirtualHeight())));
	EndUsingContext();
}

VPictureViewer::VPictureViewer()
	: VScrollView(false, false)
	, fArea(new VPictureViewArea(*this))
{
	SetUserFrame(fArea);
	SetCoordsBy(0, 0, 100, 100);
}
