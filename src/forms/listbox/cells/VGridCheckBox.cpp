#include "forms/listbox/cells/VGridCheckBox.h"

#include "forms/listbox/cells/VGridCellValue.h"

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
