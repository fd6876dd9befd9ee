/*
 * Holds a column's width within its limits and points each header or footer cell it takes back at
 * the column, starting with a plain cell for both. Either cell may later be replaced by null.
 */
#include "platform/panes/cells/VCellColumn.h"

#include <algorithm>

namespace ulmo {

void VCell::AddFrame(VFrame* inFrame)
{
	if (inFrame && std::find(fFrames.begin(), fFrames.end(), inFrame) == fFrames.end())
		fFrames.push_back(inFrame);
}

VCellColumn::VCellColumn()
{
	SetHeaderVCell(std::make_unique<VCell>());
	SetFooterVCell(std::make_unique<VCell>());
}

VCellColumn::~VCellColumn() = default;

void VCellColumn::SetWidth(double inWidth) { fWidth = std::clamp(inWidth, fMinWidth, fMaxWidth); }

void VCellColumn::SetLimits(double inMin, double inMax)
{
	// The minimum is settled first because std::clamp needs ordered bounds: limits of 80 and 60
	// become 80 and 80, and a width of 50 becomes 80.
	fMinWidth = std::max(0.0, inMin);
	fMaxWidth = std::max(fMinWidth, inMax);
	fWidth = std::clamp(fWidth, fMinWidth, fMaxWidth);
}

void VCellColumn::SetHeaderVCell(std::unique_ptr<VCell> inCell)
{
	fHeader = std::move(inCell);
	if (fHeader)
		fHeader->SetColumn(this);
}

void VCellColumn::SetFooterVCell(std::unique_ptr<VCell> inCell)
{
	fFooter = std::move(inCell);
	if (fFooter)
		fFooter->SetColumn(this);
}

void VCellColumn::ForgetCellFrames()
{
	if (fHeader)
		fHeader->ForgetFrames();
	if (fFooter)
		fFooter->ForgetFrames();
}

} // namespace ulmo
