/*
 * Draws an expand triangle and reports presses on it without toggling its state itself. The change
 * message's boolean is shared: SetValue stores the expanded state there, DoDraw reads it back into
 * fExpanded, and Trigger overwrites it with the state of the Alt key just before sending.
 */
#include "forms/listbox/cells/VGridTreeItem.h"

#include "forms/listbox/cells/VGridCellValue.h"

#include "platform/base/VNumbers.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VLookHelper.h"

using namespace ulmo;

VGridTreeItem::VGridTreeItem(const VGridCellDisplayer* inDisplayer)
	: VGridControl(inDisplayer, new VGridControlMessage(kGridMessageTreeItem, new VBoolean(false)))
{
	SetPreferredSize(kBoxSize, kBoxSize);
}

bool VGridTreeItem::ToggleExpanded()
{
	fExpanded = !fExpanded;
	return fExpanded;
}

bool VGridTreeItem::GetLabelRect(VRect& outRect, bool inLocal) const
{
	outRect = GetInsetBounds(2, inLocal);
	// The label starts 3 pixels after the triangle: with the 16-pixel box the shift is 19, so an
	// inset width of 100 leaves 81 and one of 19 returns false.
	const double shift = fPreferredWidth + 3;
	if (outRect.GetWidth() <= shift)
		return false;
	outRect.fLeft += shift;
	return true;
}

bool VGridTreeItem::Trigger(const VMouseEvent& inEvent, const VPoint&, int32_t)
{
	if (!fChangeMessage)
		return false;
	// The receiver learns whether Alt was down, whatever the state shown.
	if (VValueSingle* value = GetMessageValue())
		value->FromBoolean((inEvent.fModifiers & kAltKey) != 0);
	(void)SendChangeMessage();
	return true;
}

void VGridTreeItem::SetValue(const VGridCellValue& inValue, bool)
{
	fExpanded = inValue.GetBoolean();
	SetMessageValue(new VBoolean(fExpanded), true);
}

void VGridTreeItem::DoDraw()
{
	if (const VValueSingle* value = GetMessageValue())
		fExpanded = value->GetBoolean();
	VGraphicContext* context = BeginUsingContext(false);
	if (context) {
		VRect box;
		GetControlRect(box, true);
		// The look's marks: 0 collapsed, 6 expanded; 5 and 10 under a press.
		const sLONG status = fPressed ? (fExpanded ? kPaintStatusHoverActive : kPaintStatusHover) : (fExpanded ? kPaintStatusActive : kPaintStatusNormal);
		VLookHelper::DrawCollapseExpand(*context, status, FrameToHwnd(box), fHighlighted, fHighlighted);
		if (fFocused) {
			SetLineColor(kBlackColor);
			FrameRect({ box.fLeft - 1, box.fTop - 1, box.fRight + 1, box.fBottom + 1 });
		}
	}
	// Reached with or without a context, to pair with BeginUsingContext.
	EndUsingContext();
}
