/*
 * Works out where a cell's control and its title go, and carries a press to whoever can change the
 * cell. HandleClick tests the point and calls the kind's Trigger; SendChangeMessage then climbs
 * the parents, so it works while the control is a child of the cell view, which
 * StGridControlInCell arranges. Layout shares the alignments, the preferred size and the label
 * size. MeasureTitle fills the label size, so it must run after the title or font changes and
 * before the title is placed beside the control.
 */
#include "forms/listbox/cells/VGridControl.h"

#include "forms/listbox/cells/VGridCellDisplayer.h"

#include "platform/paint/VFont.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr VColor kButtonFace = VColor::FromRGB(0xE8E8E8);
constexpr VColor kButtonPressed = VColor::FromRGB(0xC4C4C4);
constexpr VColor kButtonEdge = VColor::FromRGB(0x8A8A8A);

} // namespace

void VGridControlMessage::SetData(VValueSingle* inData, bool inAdopt)
{
	// The clone is made before the old value is freed, so passing the message's own current value
	// is fine here. With adoption it is not: reset would delete the object it is about to keep.
	if (!inAdopt && inData)
		inData = inData->CloneSingle();
	fData.reset(inData);
}

VGridControl::VGridControl(const VGridCellDisplayer* inDisplayer, VGridControlMessage* inMessage)
	: fChangeMessage(inMessage)
	, fDisplayer(inDisplayer)
{}

void VGridControl::SetTitle(const VString& inTitle)
{
	fTitle = inTitle;
}

void VGridControl::SetAlignment(int32_t inHorizontal, int32_t inVertical)
{
	fHorizontalAlignment = inHorizontal;
	fVerticalAlignment = inVertical;
}

void VGridControl::SetTextAlignment(int32_t inHorizontal, int32_t inVertical)
{
	fTextHorizontalAlignment = inHorizontal;
	fTextVerticalAlignment = inVertical;
}

void VGridControl::SetPreferredSize(int32_t inWidth, int32_t inHeight)
{
	fPreferredWidth = inWidth;
	fPreferredHeight = inHeight;
}

void VGridControl::SetTextColors(const VColor& inPlain, const VColor& inRow)
{
	fPlainTextColor = inPlain;
	fRowTextColor = inRow;
}

VValueSingle* VGridControl::GetMessageValue() const { return fChangeMessage ? fChangeMessage->GetData() : nullptr; }

void VGridControl::SetMessageValue(VValueSingle* inValue, bool inAdopt)
{
	if (fChangeMessage)
		fChangeMessage->SetData(inValue, inAdopt);
	else if (inAdopt)
		delete inValue;
}

void VGridControl::GetPreferredSize(int32_t& outWidth, int32_t& outHeight) const
{
	outWidth = fPreferredWidth;
	outHeight = fPreferredHeight;
}

VRect VGridControl::GetInsetBounds(double inInset, bool inLocal) const
{
	const double left = inLocal ? 0 : GetX(), top = inLocal ? 0 : GetY();
	const double right = left + GetWidth(), bottom = top + GetHeight();
	// The far edges never fall before the near ones: a frame 3 wide inset by 2 gives left 2 and
	// right 2, an empty rectangle rather than a negative width.
	return { left + inInset, top + inInset, std::max(left + inInset, right - inInset), std::max(top + inInset, bottom - inInset) };
}

VRect VGridControl::PlaceControl(const VRect& inInset) const
{
	// Never past the cell's inset, whatever the preferred size.
	const double width = std::min<double>(fPreferredWidth, inInset.GetWidth());
	const double height = std::min<double>(fPreferredHeight, inInset.GetHeight());
	double left = inInset.fLeft, top = inInset.fTop;
	if (fHorizontalAlignment == kAlignCentre)
		left += (inInset.GetWidth() - width) / 2;
	else if (fHorizontalAlignment == kAlignEnd)
		left = inInset.fRight - width;
	// Both centre codes, 1 and 7, are taken vertically. Horizontally 7 matches no case and places
	// the control at the start.
	if (fVerticalAlignment == kAlignCentre || fVerticalAlignment == kAlignMiddleToo)
		top += (inInset.GetHeight() - height) / 2;
	else if (fVerticalAlignment == kAlignEnd)
		top = inInset.fBottom - height;
	return VRect::FromSize(left, top, width, height);
}

void VGridControl::GetControlRect(VRect& outRect, bool inLocal) const { outRect = PlaceControl(GetInsetBounds(1, inLocal)); }

VRect VGridControl::LocalToParent(const VRect& inRect) const { return VRect::FromSize(inRect.fLeft + GetX(), inRect.fTop + GetY(), inRect.GetWidth(), inRect.GetHeight()); }

bool VGridControl::GetLabelRect(VRect& outRect, bool inLocal) const
{
	outRect = GetInsetBounds(2, inLocal);
	outRect.fLeft = std::min(outRect.fRight, outRect.fLeft + fPreferredWidth + 3);
	return true;
}

bool VGridControl::GetLabelRectBesideControl(VRect& outRect, bool inLocal) const
{
	// All the work is done in local coordinates and moved to the parent's at the very end. In a
	// frame 100 wide, a check box at the start spans 2 to 14, so a title 40 wide spans 17 to 57;
	// at the end the box spans 86 to 98 and the title 43 to 83.
	const VRect frame = GetInsetBounds(2, true);
	VRect control;
	GetControlRect(control, true);
	VRect label = frame;
	if (fHorizontalAlignment == kAlignEnd) {
		label.fRight = control.fLeft - 3;
		label.fLeft = std::max(0.0, label.fRight - fLabelWidth);
	} else {
		label.fLeft = control.fRight + 3;
		label.fRight = std::min(GetWidth(), label.fLeft + fLabelWidth);
	}
	const double height = std::min<double>(fLabelHeight, frame.GetHeight());
	if (fVerticalAlignment == kAlignStart)
		label.fBottom = label.fTop + height;
	else if (fVerticalAlignment == kAlignEnd)
		label.fTop = label.fBottom - height;
	else {
		label.fTop += (frame.GetHeight() - height) / 2;
		label.fBottom = label.fTop + height;
	}
	outRect = label;
	// An unmeasured or empty title has no width and ends here too, so DrawTitle draws nothing for
	// it.
	if (label.fRight <= label.fLeft || label.fBottom <= label.fTop)
		return false;
	if (!inLocal)
		outRect = LocalToParent(label);
	return true;
}

bool VGridControl::HandleClick(const VMouseEvent& inEvent, const VPoint& inPoint, int32_t inRow)
{
	// The point is in the control's own frame, not in the parent's coordinates.
	if (!fEnabled || !DoHitTest(inPoint))
		return false;
	return Trigger(inEvent, inPoint, inRow);
}

int32_t VGridControl::HandleKey(const VKeyEvent&) { return kKeyNotHandled; }

bool VGridControl::ApplyToValue(VGridCellValue&) { return false; }

void VGridControl::ComputeSize(double, double) {}

void VGridControl::SetValue(const VGridCellValue&, bool) {}

bool VGridControl::DoHitTest(const VPoint& inPoint) const
{
	VRect control;
	GetControlRect(control, true);
	return control.Contains(inPoint);
}

void VGridControl::MeasureTitle()
{
	// Cleared first, so that removing a title also removes the size of the previous one.
	fLabelWidth = fLabelHeight = 0;
	if (fTitle.IsEmpty())
		return;
	// The qualified name is needed: this class's SetFont takes a VGridFont and hides the view's.
	// It comes before GetTextBoxSize so that the title is measured in the font it is drawn with.
	VView::SetFont(fFont.RetainFont());
	double width = 0, height = 0;
	GetTextBoxSize(fTitle, width, height, 0);
	fLabelWidth = float(width);
	fLabelHeight = float(height);
}

void VGridControl::DrawTitle()
{
	if (fTitle.IsEmpty())
		return;
	VView::SetFont(fFont.RetainFont());
	VRect label;
	if (!GetLabelRect(label, true))
		return;
	SetTextColor(fRowTextColor);
	DrawTextBox(fTitle, kAlignLeft, 1, label, 0);
}

void VGridControl::ExcludeAlternateButton(VRect& ioRect) const
{
	VRect control;
	// Taken in the parent's coordinates to match ioRect. The limits below leave an empty
	// rectangle, not an inverted one, when the control fills the room.
	GetControlRect(control, false);
	if (fHorizontalAlignment == kAlignEnd)
		ioRect.fRight = std::max(ioRect.fLeft, control.fLeft);
	else
		ioRect.fLeft = std::min(ioRect.fRight, control.fRight);
}

bool VGridControl::SendChangeMessage()
{
	if (!fChangeMessage)
		return false;
	// The search ends at the nearest target even when it declines the message; its answer is
	// returned as it stands.
	for (VFrame* frame = GetParent(); frame; frame = frame->GetParent())
		if (auto* target = dynamic_cast<IGridControlTarget*>(frame))
			return target->ReceiveControlMessage(*this, *fChangeMessage);
	return false;
}

VRect VGridControl::Snap(const VRect& inRect)
{
	return { std::floor(inRect.fLeft), std::floor(inRect.fTop), std::floor(inRect.fRight), std::floor(inRect.fBottom) };
}

int32_t VGridControl::ComputeButtonWidth(const std::vector<VString>& inCaptions, int32_t inMinimum) const
{
	const VFont font = fFont.RetainFont();
	double width = inMinimum;
	for (const VString& caption : inCaptions)
		width = std::max(width, font.GetTextWidth(caption) + 6);
	return int32_t(std::ceil(width));
}

void VGridControl::DrawButton(const VString& inCaption)
{
	VRect control;
	GetControlRect(control, true);
	const VRect button = Snap(control);
	if (button.GetWidth() < 4 || button.GetHeight() < 4)
		return;
	SetFillColor(fPressed && CanDrawPressed() ? kButtonPressed : kButtonFace);
	SetLineColor(kButtonEdge);
	DrawRect(button);
	// Font and format are changed on copies, so the control's font and the cell's format stay as
	// they are. Word wrap and password are turned off because they are meant for the cell's value,
	// not for a caption.
	VGridFont captionFont = fFont;
	captionFont.SetHorizontalAlignment(kAlignCentre);
	captionFont.SetVerticalAlignment(kAlignCentre);
	VGridFormat plain = fDisplayer ? fDisplayer->GetDrawingFormat() : VGridFormat();
	plain.SetWordwrap(false);
	plain.SetPassword(false);
	VGridCellDisplayer::DrawText(*this, inCaption, button, captionFont, plain, fPlainTextColor);
}

// Neither the control nor the host is owned, so both must outlive the guard. While it lives, the
// control can find its parents and send its message.
StGridControlInCell::StGridControlInCell(VGridControl& ioControl, VFrame& ioHost, const VRect& inCell)
	: fControl(ioControl)
	, fHost(ioHost)
{
	fHost.AddChild(&fControl);
	fControl.SetCoordsBy(inCell.fLeft, inCell.fTop, inCell.GetWidth(), inCell.GetHeight());
}

StGridControlInCell::~StGridControlInCell()
{
	// The host only held the control for the call: it stays its owner's.
	(void)fHost.RemoveChild(&fControl).release();
}
