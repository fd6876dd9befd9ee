#include "platform/panes/VView.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>

namespace ulmo {

VGraphicContext* VView::BeginUsingContext(bool)
{
	++fContextUses;
	return GetPaintContext();
}

void VView::EndUsingContext()
{
	if (fContextUses > 0)
		--fContextUses;
}

void VView::FillRect(const VRect& inRect)
{
	if (VGraphicContext* context = GetPaintContext()) {
		context->SetFillColor(fFill);
		context->FillRect(FrameToHwnd(inRect));
	}
}

void VView::FrameRect(const VRect& inRect)
{
	if (VGraphicContext* context = GetPaintContext()) {
		context->SetLineColor(fLine);
		context->SetLineWidth(1);
		// A one-pixel frame inside the rectangle, on pixel centres.
		VRect r = FrameToHwnd(inRect);
		context->FrameRect({ r.fLeft + 0.5, r.fTop + 0.5, r.fRight - 0.5, r.fBottom - 0.5 });
	}
}

void VView::DrawRect(const VRect& inRect)
{
	FillRect(inRect);
	FrameRect(inRect);
}

void VView::DrawLine(const VPoint& inFrom, const VPoint& inTo)
{
	if (VGraphicContext* context = GetPaintContext()) {
		context->SetLineColor(fLine);
		context->SetLineWidth(1);
		VPoint from = FrameToHwnd(inFrom);
		VPoint to = FrameToHwnd(inTo);
		context->DrawLine({ from.fX, from.fY + 0.5 }, { to.fX, to.fY + 0.5 });
	}
}

void VView::DrawTextBox(const VString& inText, sLONG inHorizontal, sLONG inVertical, const VRect& inRect, uLONG)
{
	VGraphicContext* context = GetPaintContext();
	if (!context || inText.IsEmpty() || inRect.IsEmpty())
		return;
	VRect box = FrameToHwnd(inRect);
	VTextMetrics metrics = fFont.MeasureText(inText);
	double x = box.fLeft;
	if (inHorizontal == kAlignRight)
		x = box.fRight - metrics.fWidth;
	else if (inHorizontal == kAlignCenter)
		x = box.fLeft + (box.GetWidth() - metrics.fWidth) / 2;
	double top = box.fTop;
	if (inVertical == 1)
		top = box.fTop + (box.GetHeight() - metrics.fHeight) / 2;
	else if (inVertical == 2)
		top = box.fBottom - metrics.fHeight;
	context->SaveState();
	context->ClipRect(box);
	context->SetFont(fFont);
	context->SetTextColor(fText);
	context->DrawText(inText, { std::round(x), std::round(top) + metrics.fAscent });
	context->RestoreState();
}

void VView::GetTextBoxSize(const VString& inText, double& outWidth, double& outHeight, uLONG) const
{
	VTextMetrics metrics = fFont.MeasureText(inText);
	outWidth = metrics.fWidth;
	outHeight = inText.IsEmpty() ? fFont.GetLineHeight() : metrics.fHeight;
}

} // namespace ulmo
