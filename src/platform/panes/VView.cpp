/*
 * Draws shapes and text through the current paint context, doing nothing when there is none.
 * Rectangles and points are first converted by FrameToHwnd, so a scrolling subclass shifts its
 * drawing by overriding that one method. Colours and font are kept here and set on the context
 * again at drawing time.
 */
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
	// An unmatched call leaves the count at 0.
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
	// Filling first keeps the outline from being painted over.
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
		// Only y moves by half a pixel, which centres a horizontal line on its pixel row: y 10 is
		// drawn at 10.5.
		context->DrawLine({ from.fX, from.fY + 0.5 }, { to.fX, to.fY + 0.5 });
	}
}

void VView::SetFont(const VFont& inFont)
{
	if (inFont == fFont)
		return;
	fFont = inFont;
	// A negative height makes the next DrawTextBox measure the new font.
	fLineHeight = -1;
}

void VView::DrawTextBox(const VString& inText, sLONG inHorizontal, sLONG inVertical, const VRect& inRect, uLONG)
{
	VGraphicContext* context = GetPaintContext();
	if (!context || inText.IsEmpty() || inRect.IsEmpty())
		return;
	VRect box = FrameToHwnd(inRect);
	if (fLineHeight < 0) {
		VTextMetrics line = fFont.MeasureText(VString());
		fLineHeight = line.fHeight;
		fAscent = line.fAscent;
	}
	// One line: its height is the font's; only other alignments than left need its width.
	double x = box.fLeft;
	// Text wider than the box starts left of it here, so the clip cuts its beginning.
	if (inHorizontal == kAlignRight)
		x = box.fRight - fFont.GetTextWidth(inText);
	else if (inHorizontal == kAlignCenter)
		x = box.fLeft + (box.GetWidth() - fFont.GetTextWidth(inText)) / 2;
	double top = box.fTop;
	if (inVertical == 1)
		top = box.fTop + (box.GetHeight() - fLineHeight) / 2;
	else if (inVertical == 2)
		top = box.fBottom - fLineHeight;
	// Saving and restoring keeps the clip from limiting later drawing.
	context->SaveState();
	context->ClipRect(box);
	context->SetFont(fFont);
	context->SetTextColor(fText);
	// The y passed is the baseline: the rounded top plus the ascent.
	context->DrawText(inText, { std::round(x), std::round(top) + fAscent });
	context->RestoreState();
}

void VView::GetTextBoxSize(const VString& inText, double& outWidth, double& outHeight, uLONG) const
{
	VTextMetrics metrics = fFont.MeasureText(inText);
	outWidth = metrics.fWidth;
	// Empty text still gets a line's height, so a layout keeps room for it.
	outHeight = inText.IsEmpty() ? fFont.GetLineHeight() : metrics.fHeight;
}

} // namespace ulmo
