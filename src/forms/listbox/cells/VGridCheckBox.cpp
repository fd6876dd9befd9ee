#include "forms/listbox/cells/VGridCheckBox.h"

#include "forms/listbox/cells/VGridCellValue.h"

#include "platform/paint/VColor.h"
#include "platform/panes/VView.h"

#include <cmath>

using namespace ulmo;

VRect VGridCheckBox::GetControlRect(const VRect& inCell)
{
	const double top = inCell.fTop + (inCell.GetHeight() - kBoxSize) / 2;
	return { inCell.fLeft + 2, top, inCell.fLeft + 2 + kBoxSize, top + kBoxSize };
}

bool VGridCheckBox::HitTest(const VRect& inCell, const VPoint& inPoint) const
{
	if (!inCell.Contains(inPoint))
		return false;
	const VRect box = GetControlRect(inCell);
	if (box.Contains(inPoint))
		return true;
	// The title lies beside the box, over the rest of the cell's height.
	return !fTitle.IsEmpty() && inPoint.fX >= box.fRight;
}

bool VGridCheckBox::ApplyToValue(VGridCellValue& ioValue) const
{
	if (!fThreeState) {
		ioValue.SetBoolean(!ioValue.GetBoolean());
		return true;
	}
	const int32_t state = ioValue.GetLong();
	if (state < 0)
		return false;
	ioValue.SetLong(state == 0 ? 1 : state == 1 && fAllowMixed ? 2 : 0);
	return true;
}

int32_t VGridCheckBox::GetState(const VGridCellValue& inValue) const
{
	if (!fThreeState)
		return inValue.GetBoolean() ? 1 : 0;
	const int32_t state = inValue.GetLong();
	return state < 0 ? -1 : state > 2 ? 2 : state;
}

VRect VGridCheckBox::GetTitleRect(const VRect& inCell) { return { GetControlRect(inCell).fRight + 2, inCell.fTop, inCell.fRight, inCell.fBottom }; }

void VGridCheckBox::DrawBox(VView& ioView, const VRect& inCell, int32_t inState, const VColor& inMarkColor)
{
	if (inState < 0)
		return;
	// Whole pixels, so that the frame's lines stay crisp.
	const VRect box = GetControlRect(inCell);
	const double left = std::floor(box.fLeft);
	const double top = std::floor(box.fTop);
	const VRect frame{ left, top, left + kBoxSize, top + kBoxSize };
	ioView.SetFillColor(kWhiteColor);
	ioView.SetLineColor(inMarkColor);
	ioView.DrawRect(frame);
	if (inState == 1) {
		ioView.DrawLine({ left + 3, top + 6 }, { left + 5, top + 9 });
		ioView.DrawLine({ left + 5, top + 9 }, { left + 9, top + 3 });
	} else if (inState == 2) {
		ioView.SetFillColor(inMarkColor);
		ioView.FillRect({ left + 3, top + 5, left + kBoxSize - 3, top + 7 });
	}
}
