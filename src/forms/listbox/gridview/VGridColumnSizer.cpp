/*
 * Drives a header drag from a width and limits read once, in the constructor. DoStart records the
 * pointer position and the width at the press, and each DoMove works out the width afresh from
 * those two, so truncated fractions do not add up over a long drag.
 */
#include "forms/listbox/gridview/VGridColumnSizer.h"

#include "forms/listbox/IGridViewController.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cmath>

VGridColumnSizer::VGridColumnSizer(VGridView* inGrid, ulmo::VFrame* inFrame, int32_t inColumn)
	: VFrameDragger(inFrame)
	, fGrid(inGrid)
	, fColumn(inColumn)
{
	fWidth = inGrid->GetColumnWidth(inColumn);
	const auto [minimum, maximum] = inGrid->GetColumnLimits(inColumn);
	fMinWidth = std::max(0, minimum);
	fMaxWidth = maximum < 0 ? kDefaultMaxWidth : std::min(maximum, kDefaultMaxWidth);
	// The minimum wins over a smaller maximum, which keeps the range valid for std::clamp in
	// DoMove: limits of 50 and 30 become 50 and 50.
	fMaxWidth = std::max(fMaxWidth, fMinWidth);
}

bool VGridColumnSizer::DoStart(const ulmo::VMouseEvent& inEvent)
{
	if (!fGrid->IsColumnIndexValid(fColumn))
		return false;
	fStartX = inEvent.fWhere.fX + GetScrollX();
	fStartWidth = fWidth;
	return true;
}

void VGridColumnSizer::DoMove(const ulmo::VMouseEvent& inEvent)
{
	const double wanted = std::trunc(double(fStartWidth) + inEvent.fWhere.fX + GetScrollX() - fStartX);
	const int32_t width = int32_t(std::clamp(wanted, double(fMinWidth), double(fMaxWidth)));
	if (width == fWidth || !fGrid->IsColumnIndexValid(fColumn))
		return;
	fWidth = width;
	fGrid->SetColumnWidth(fColumn, width, false, false);
	fGrid->Redraw();
	if (fGrid->IsTransparent())
		if (IGridViewController* controller = fGrid->GetController())
			(void)controller->InvalidateOwner();
}

double VGridColumnSizer::GetScrollX() const
{
	const auto* pane = dynamic_cast<const ulmo::VCellScrolledView*>(GetFrame());
	return pane ? pane->GetVirtualX() : 0;
}
