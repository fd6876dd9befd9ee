/*
 * Two cell controls drawn as buttons, one stepping through units and one with a fixed title.
 * Trigger only sends the change message; the toggle's step is made by ApplyToValue, on the cell
 * value it is handed. The label shown comes from the message value, which SetValue fills with the
 * cell's unit position.
 */
#include "forms/listbox/cells/VGridButtons.h"

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"

#include "platform/base/VNumbers.h"

#include <algorithm>

using namespace ulmo;

VGridToggleButton::VGridToggleButton(const VGridCellDisplayer* inDisplayer, const VGridView* inOwner, const VGridListDataProvider* inSource)
	: VGridControl(inDisplayer, new VGridControlMessage(kGridMessageToggleButton, new VLong(0)))
	, fOwner(inOwner)
	, fSource(inSource)
{
	SetPreferredSize(kMinimumWidth, 16);
	SetAlignment(kAlignEnd, kAlignCentre);
	BuildStateList();
}

void VGridToggleButton::BuildStateList()
{
	// Emptied first, so that without a source the button has no labels.
	fLabels.clear();
	if (fSource)
		fSource->GetUnitsItems(fOwner, nullptr, fLabels);
}

VString VGridToggleButton::GetShownLabel() const
{
	const VValueSingle* value = GetMessageValue();
	const int32_t unit = value ? value->GetLong() : 0;
	// With 3 labels, unit 3 shows fLabels[2], while 0 and 4 show an empty text.
	return unit >= 1 && size_t(unit) <= fLabels.size() ? fLabels[size_t(unit - 1)] : VString();
}

bool VGridToggleButton::Trigger(const VMouseEvent&, const VPoint&, int32_t)
{
	(void)SendChangeMessage();
	return true;
}

bool VGridToggleButton::ApplyToValue(VGridCellValue& ioValue)
{
	if (fLabels.empty())
		return false;
	const int64_t count = int64_t(fLabels.size());
	// A negative position counts as one before the first.
	const int64_t unit = std::max<int64_t>(ioValue.GetUnitReference(), 0);
	// With 3 labels, 0 gives 1, 2 gives 3 and 3 wraps to 1; a position past the end, such as 5,
	// gives 3.
	ioValue.SetUnitReference(int32_t(unit % count + 1));
	return true;
}

void VGridToggleButton::ComputeSize(double, double inCellHeight)
{
	SetPreferredSize(ComputeButtonWidth(fLabels, kMinimumWidth), int32_t(inCellHeight));
}

void VGridToggleButton::SetValue(const VGridCellValue& inValue, bool) { SetMessageValue(new VLong(inValue.GetUnitReference()), true); }

void VGridToggleButton::DoDraw()
{
	// Made again at each paint, so the label follows the source's present units.
	BuildStateList();
	DrawButton(GetShownLabel());
}

VGridAlternateButton::VGridAlternateButton(const VGridCellDisplayer* inDisplayer)
	: VGridControl(inDisplayer, new VGridControlMessage(kGridMessageAlternateButton, nullptr))
{
	SetPreferredSize(kMinimumWidth, 16);
	SetAlignment(kAlignEnd, kAlignCentre);
	SetTextAlignment(kAlignCentre, fTextVerticalAlignment);
	SetTitle(VString("..."));
}

bool VGridAlternateButton::Trigger(const VMouseEvent&, const VPoint&, int32_t)
{
	(void)SendChangeMessage();
	return true;
}

void VGridAlternateButton::ComputeSize(double, double inCellHeight)
{
	SetPreferredSize(ComputeButtonWidth({ fTitle }, kMinimumWidth), int32_t(inCellHeight));
}

void VGridAlternateButton::DoDraw() { DrawButton(fTitle); }
