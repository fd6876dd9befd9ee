/*
 * Paints a small box for a cell's boolean or integer state and turns clicks and spaces into
 * toggles. SetValue copies the cell's value into the change message, GetState reads it back and
 * DoDraw paints it, so a new value must go through SetValue before drawing. Trigger and HandleKey
 * change no state themselves: they send the message, and ApplyToValue later steps the cell's own
 * value.
 */
#include "forms/listbox/cells/VGridCheckBox.h"

#include "forms/listbox/cells/VGridCellValue.h"

#include "platform/base/VNumbers.h"
#include "platform/paint/VColor.h"

#include <cmath>

using namespace ulmo;

VGridCheckBox::VGridCheckBox(const VGridCellDisplayer* inDisplayer, bool inThreeState, bool inAllowMixed)
	: VGridControl(inDisplayer, new VGridControlMessage(kGridMessageCheckBox, inThreeState ? static_cast<VValueSingle*>(new VLong(0)) : new VBoolean(false)))
	, fThreeState(inThreeState)
	, fAllowMixed(inAllowMixed)
{
	// GetControlRect places a box of this size, so it must match the kBoxSize square that DoDraw
	// paints or presses would miss the picture.
	SetPreferredSize(kBoxSize, kBoxSize);
}

void VGridCheckBox::GetControlRect(VRect& outRect, bool inLocal) const
{
	const VRect inset = GetInsetBounds(2, inLocal);
	double left = inset.fLeft;
	if (fHorizontalAlignment == kAlignCentre)
		left += (inset.GetWidth() - fPreferredWidth) / 2;
	else if (fHorizontalAlignment == kAlignEnd)
		left = inset.fRight - fPreferredWidth;
	double top = inset.fTop + (inset.GetHeight() - fPreferredHeight) / 2;
	// Uses fLabelHeight, so MeasureTitle must have run. With a title 16 high and the box at 12, a
	// top-aligned box starts (16 - 12) / 2 = 2 below the inset.
	if (fVerticalAlignment == kAlignStart)
		top = inset.fTop + (fLabelHeight - fPreferredHeight) / 2;
	else if (fVerticalAlignment == kAlignEnd)
		top = inset.fBottom - fPreferredHeight - (fLabelHeight - fPreferredHeight) / 2;
	outRect = VRect::FromSize(left, top, fPreferredWidth, fPreferredHeight);
}

bool VGridCheckBox::DoHitTest(const VPoint& inPoint) const
{
	// Keeps the point inside the frame first, because the title test at the end compares x alone.
	if (!VRect::FromSize(0, 0, GetWidth(), GetHeight()).Contains(inPoint))
		return false;
	VRect box;
	GetControlRect(box, true);
	if (box.Contains(inPoint))
		return true;
	return HasTitle() && (fHorizontalAlignment == kAlignEnd ? inPoint.fX < box.fLeft : inPoint.fX >= box.fRight);
}

bool VGridCheckBox::Trigger(const VMouseEvent&, const VPoint&, int32_t)
{
	(void)SendChangeMessage();
	return true;
}

int32_t VGridCheckBox::HandleKey(const VKeyEvent& inEvent)
{
	if (inEvent.fKeyCode != 0 || inEvent.fText != VString(" "))
		return kKeyNotHandled;
	(void)SendChangeMessage();
	return kKeyHandled;
}

bool VGridCheckBox::ApplyToValue(VGridCellValue& ioValue)
{
	if (!fThreeState) {
		ioValue.SetBoolean(!ioValue.GetBoolean());
		return true;
	}
	const int32_t state = ioValue.GetLong();
	if (state < 0)
		return false;
	// With mixed allowed the steps are 0, 1, 2, 0; without it 1 goes straight back to 0, and so
	// does a 2 already stored.
	ioValue.SetLong(state == 0 ? 1 : state == 1 && fAllowMixed ? 2 : 0);
	return true;
}

void VGridCheckBox::SetValue(const VGridCellValue& inValue, bool)
{
	if (fThreeState)
		SetMessageValue(new VLong(inValue.GetLong()), true);
	else
		SetMessageValue(new VBoolean(inValue.GetBoolean()), true);
}

int32_t VGridCheckBox::GetState() const
{
	const VValueSingle* value = GetMessageValue();
	if (!value)
		return -1;
	if (!fThreeState)
		return value->GetBoolean() ? 1 : 0;
	return value->GetLong();
}

sLONG VGridCheckBox::GetPaintStatus(int32_t inState, bool inEnabled, bool inPressed)
{
	switch (inState) {
	case 0: return !inEnabled ? 3 : inPressed ? 5 : 0;
	case 1: return !inEnabled ? 8 : inPressed ? 10 : 6;
	case 2: return !inEnabled ? 14 : inPressed ? 16 : 12;
	case -2: return 3;
	case -3: return 8;
	case -4: return 14;
	// A state above 2, such as 5, takes the mixed look.
	default: return inEnabled ? 12 : 14;
	}
}

void VGridCheckBox::DoDraw()
{
	const int32_t state = GetState();
	if (state == -1)
		return;
	VRect box;
	GetControlRect(box, true);
	const sLONG status = GetPaintStatus(state, fEnabled, fPressed && CanDrawPressed());
	// Unchecked (0, 5, 3), checked (6, 10, 8) or mixed (12, 16, 14); normal, pressed, disabled.
	const bool checked = status >= 6 && status <= 10;
	const bool mixed = status >= 12;
	const bool pressed = status == 5 || status == 10 || status == 16;
	const bool disabled = status == 3 || status == 8 || status == 14;
	const VColor mark = disabled ? VColor::FromRGB(0x9A9A9A) : fRowTextColor;
	// Whole pixels keep the edges sharp when centring gives a half, such as 4.5.
	const double left = std::floor(box.fLeft);
	const double top = std::floor(box.fTop);
	SetFillColor(pressed ? VColor::FromRGB(0xD0D0D0) : kWhiteColor);
	SetLineColor(mark);
	DrawRect({ left, top, left + kBoxSize, top + kBoxSize });
	if (checked) {
		DrawLine({ left + 3, top + 6 }, { left + 5, top + 9 });
		DrawLine({ left + 5, top + 9 }, { left + 9, top + 3 });
	} else if (mixed) {
		SetFillColor(mark);
		FillRect({ left + 3, top + 5, left + kBoxSize - 3, top + 7 });
	}
	if (fFocused) {
		SetLineColor(kBlackColor);
		// The focus frame lies one pixel outside the box, within the inset of 2 that
		// GetControlRect leaves.
		FrameRect({ left - 1, top - 1, left + kBoxSize + 1, top + kBoxSize + 1 });
	}
}
