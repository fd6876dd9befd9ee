/*
 * Draws a grid cell's lines and fill area on whole pixels, and widens a pane's last visible column
 * to the pane's right edge. The lines and the fill are computed from the same pixel edges, so the
 * fill leaves out exactly the pixels the lines cover. The stretching keeps the column's position
 * and own width as a pair, set and cleared together. While the pane sets a width itself, a flag
 * keeps that width from being recorded as the column's own.
 */
#include "forms/listbox/gridview/VGridScrolledView.h"

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "forms/descriptions/VGridDynamicColor.h"
#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/VQzColor.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace ulmo;

VGridScrolledView::VGridScrolledView(VGridView* inGrid, sLONG inVGroup)
	: VGridScrolledView(inGrid, inVGroup, kCellHGroupCells)
{}

VGridScrolledView::VGridScrolledView(VGridView* inGrid, sLONG inVGroup, sLONG inHGroup)
	: VCellScrolledView(inGrid, inVGroup, inHGroup)
	, fGrid(inGrid)
{}

void VGridScrolledView::DrawLine(const VGridDynamicColor& inColor, double inLeft, double inTop, double inWidth, double inHeight)
{
	if (inWidth <= 0 || inHeight <= 0 || inColor.GetCode() == kColorCodeTransparent)
		return;
	SetFillColor(inColor.IsSymbolic() ? VColor::FromRGB(VGridView::kDefaultLineRGBA & 0xFFFFFF) : inColor.GetColor());
	FillRect(VRect::FromSize(inLeft, inTop, inWidth, inHeight));
}

namespace {

// A cell's edges in whole pixels: its right and bottom pixels are right and bottom.
struct PixelEdges {
	// Members are initialised in this order, and fRight and fBottom are computed from fLeft and
	// fTop, so those two must stay first.
	double fLeft, fTop, fRight, fBottom;
	// Left and width are truncated separately: a left of 10.6 and a width of 20.4 give pixels 10
	// to 29.
	explicit PixelEdges(const VRect& inRect)
		: fLeft(std::trunc(inRect.fLeft))
		, fTop(std::trunc(inRect.fTop))
		, fRight(fLeft + std::trunc(inRect.GetWidth()) - 1)
		, fBottom(fTop + std::trunc(inRect.GetHeight()) - 1)
	{}
};

// Anti-aliasing off in the paint context while it lives.
class StNoAntiAliasing {
public:
	StNoAntiAliasing()
		: fContext(VFrame::GetPaintContext())
		, fWas(fContext && fContext->IsAntiAliasing())
	{
		if (fContext)
			fContext->SetAntiAliasing(false);
	}
	~StNoAntiAliasing()
	{
		if (fContext)
			fContext->SetAntiAliasing(fWas);
	}
	StNoAntiAliasing(const StNoAntiAliasing&) = delete;
	StNoAntiAliasing& operator=(const StNoAntiAliasing&) = delete;

private:
	// Declared before fWas, whose initial value reads it.
	VGraphicContext* fContext;
	bool fWas;
};

} // namespace

void VGridScrolledView::DrawGridLines(const VRect& inRect, bool inHorizontal, bool inVertical)
{
	const StNoAntiAliasing pixels;
	const PixelEdges e(inRect);
	if (inVertical)
		DrawLine(fGrid->GetVerticalLineColor(), e.fRight, e.fTop, 1, e.fBottom + 1 - e.fTop);
	if (inHorizontal)
		DrawLine(fGrid->GetHorizontalLineColor(), e.fLeft, e.fBottom, e.fRight + (inVertical ? 0 : 1) - e.fLeft, 1);
}

VRect VGridScrolledView::GetFillArea(const VRect& inRect, bool inHorizontal, bool inVertical) const
{
	const PixelEdges e(inRect);
	return { e.fLeft, e.fTop, e.fRight + 1 - (inVertical ? 1 : 0), e.fBottom + 1 - (inHorizontal ? 1 : 0) };
}

VColFooterScrolledView::VColFooterScrolledView(VGridView* inGrid, sLONG inVGroup)
	: VGridScrolledView(inGrid, inVGroup, kCellHGroupFooters)
{}

void VColFooterScrolledView::DrawGridLines(const VRect& inRect, bool inHorizontal, bool inVertical)
{
	const StNoAntiAliasing pixels;
	const PixelEdges e(inRect);
	if (inVertical)
		DrawLine(GetGrid()->GetVerticalLineColor(), e.fRight, e.fTop, 1, e.fBottom + 1 - e.fTop);
	if (inHorizontal)
		DrawLine(GetGrid()->GetHorizontalLineColor(), e.fLeft, e.fTop, e.fRight + 1 - e.fLeft, 1);
}

VRect VColFooterScrolledView::GetFillArea(const VRect& inRect, bool inHorizontal, bool inVertical) const
{
	const PixelEdges e(inRect);
	return { e.fLeft, e.fTop + (inHorizontal ? 1 : 0), e.fRight + 1 - (inVertical ? 1 : 0), e.fBottom + 1 };
}

void VGridScrolledView::RestoreStretchedColumn()
{
	// The pair is cleared before the width is set, so the pane no longer counts the column as
	// stretched even when the position is out of range and nothing is restored.
	const int32_t column = std::exchange(fStretchedColumn, -1);
	const int32_t width = std::exchange(fOwnWidth, -1);
	if (column < 1 || column > fGrid->GetColumnCount() || width < 0)
		return;
	const bool stretching = std::exchange(fStretching, true);
	fGrid->SetWidthQuietly(column, width);
	fStretching = stretching;
}

void VGridScrolledView::StretchLastColumn()
{
	int32_t last = 0;
	for (int32_t i = fGrid->GetColumnCount(); i >= 1 && last == 0; --i)
		if (fGrid->IsColumnVisible(i) && fGrid->GetGridColumn(i)->GetVGroup() == GetVGroup())
			last = i;
	if (last == 0)
		return;
	// Measured anew at each use, because restoring another column can move this column's left.
	const auto room = [&] { return GetWidth() - fGrid->GetCellLeft(last); };
	// A column already reaching the edge is left alone; the method only widens, so a caller whose
	// pane got narrower restores the column first.
	if (fGrid->GetGridColumn(last)->GetWidth() >= room())
		return;
	// Another column stretched before gets its width back first (which moves this one's left
	// when it stands before it).
	if (fStretchedColumn != last) {
		RestoreStretchedColumn();
		const double width = fGrid->GetGridColumn(last)->GetWidth();
		if (width >= room())
			return;
		fStretchedColumn = last;
		fOwnWidth = int32_t(width);
	}
	const bool stretching = std::exchange(fStretching, true);
	// With an own width of 80 and a room of 120, the column becomes 120 wide and fOwnWidth stays
	// 80.
	fGrid->SetWidthQuietly(last, int32_t(room()));
	fStretching = stretching;
}

void VGridScrolledView::DoColumnWidthSet(int32_t inColumn, int32_t inWidth)
{
	if (!fStretching && inColumn == fStretchedColumn)
		fOwnWidth = inWidth;
}

void VGridScrolledView::DoColumnMoved(int32_t inFrom, int32_t inTo)
{
	if (fStretchedColumn < 1 || (inFrom != fStretchedColumn && inTo != fStretchedColumn))
		return;
	// Where the stretched column stands now: the moved one at inTo, else shifted by the move.
	fStretchedColumn = inFrom == fStretchedColumn ? inTo : inFrom < inTo ? fStretchedColumn - 1 : fStretchedColumn + 1;
	RestoreStretchedColumn();
}

double VGridScrolledView::GetScrollUnitHeight(int32_t inUnits, double inPosition) const
{
	const double rows = double(inUnits) * fGrid->GetDefaultRowHeight();
	if (!fGrid->GetRowsHeights().HasPerRowHeights())
		return rows;
	const int32_t last = fGrid->GetCellRowCount();
	if (inUnits < 1) {
		// From the top of row 5, one unit up looks a pixel higher, finds row 4 and returns the
		// distance to its top, a negative number.
		const int32_t row = fGrid->FindRow(inPosition - 1);
		return row > 0 ? GetRowTop(std::max(1, row + inUnits + 1)) - inPosition : rows;
	}
	// From the top of row 5, two units down end at the bottom of row 6: 5 + 2 - 1.
	const int32_t row = fGrid->FindRow(inPosition + 1);
	return row > 0 ? GetRowBottom(std::min(last, row + inUnits - 1)) - inPosition : rows;
}
