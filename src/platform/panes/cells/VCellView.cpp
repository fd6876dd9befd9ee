#include "platform/panes/cells/VCellView.h"

#include "platform/panes/VLookHelper.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cmath>

namespace ulmo {

namespace {

// The pane's visible part in its content coordinates.
VRect VisibleContent(const VCellScrolledView& inFrame)
{
	return VRect::FromSize(inFrame.GetVirtualX(), inFrame.GetVirtualY(), inFrame.GetWidth(), inFrame.GetHeight());
}

} // namespace

VCellView::VCellView() = default;

VCellView::~VCellView() = default;

// --- Columns

VCellColumn* VCellView::GetCellColumn(sLONG inPosition) const
{
	if (inPosition < 1 || inPosition > sLONG(fColumns.size()))
		return nullptr;
	return fColumns[size_t(inPosition - 1)].get();
}

sLONG VCellView::GetCellColumnPosition(const VCellColumn* inColumn) const
{
	for (size_t i = 0; i < fColumns.size(); ++i)
		if (fColumns[i].get() == inColumn)
			return sLONG(i + 1);
	return 0;
}

bool VCellView::IsColVisible(sLONG inColumn) const
{
	const VCellColumn* column = inColumn <= GetCellColCount() ? GetCellColumn(inColumn) : nullptr;
	return column && column->IsVisible();
}

void VCellView::SetColWidth(sLONG inColumn, double inWidth)
{
	VCellColumn* column = GetCellColumn(inColumn);
	if (!column)
		return;
	column->SetWidth(inWidth);
	if (!IsSkippingReset())
		DoColsWidthChanged(1);
}

void VCellView::StopToSkipReset()
{
	if (fSkipResets > 0 && --fSkipResets == 0)
		DoColsWidthChanged(1);
}

sLONG VCellView::FindCol(double inX, sLONG inVGroup) const
{
	if (inX < 0)
		return 0;
	double left = 0;
	for (sLONG position = 1; position <= GetCellColCount(); ++position) {
		const VCellColumn* column = GetCellColumn(position);
		if (column->GetVGroup() != inVGroup || !column->IsVisible())
			continue;
		left += column->GetWidth();
		if (inX < left)
			return position;
	}
	return 0;
}

void VCellView::_InsertColumn(sLONG inPosition, std::unique_ptr<VCellColumn> inColumn)
{
	const size_t at = size_t(std::clamp<sLONG>(inPosition, 1, sLONG(fColumns.size()) + 1) - 1);
	fColumns.insert(fColumns.begin() + std::ptrdiff_t(at), std::move(inColumn));
}

std::unique_ptr<VCellColumn> VCellView::_RemoveColumn(sLONG inPosition)
{
	if (inPosition < 1 || inPosition > sLONG(fColumns.size()))
		return nullptr;
	std::unique_ptr<VCellColumn> column = std::move(fColumns[size_t(inPosition - 1)]);
	fColumns.erase(fColumns.begin() + inPosition - 1);
	for (auto& group : fFrames)
		for (VCellScrolledView* frame : group)
			if (frame)
				frame->DeleteColumn(column.get());
	column->PrepareDispose();
	return column;
}

// --- Rows

void VCellView::SetCellRowCount(sLONG inCount)
{
	fRowCount = std::max<sLONG>(0, inCount);
	// Rows taken away take their hidden ones along; rows added show: no count of every row.
	if (size_t(fRowCount) < fHiddenRows.size())
		fHiddenCount -= sLONG(std::count(fHiddenRows.begin() + std::ptrdiff_t(fRowCount), fHiddenRows.end(), true));
	fHiddenRows.resize(size_t(fRowCount), false);
	ForgetShownFrom(fRowCount + 1);
	UpdateVirtualSizes();
}

void VCellView::AddRows(sLONG inRow, sLONG inCount)
{
	if (inCount <= 0)
		return;
	const size_t at = size_t(std::clamp<sLONG>(inRow, 1, fRowCount + 1) - 1);
	fHiddenRows.insert(fHiddenRows.begin() + std::ptrdiff_t(at), size_t(inCount), false);
	fRowCount += inCount;
	ForgetShownFrom(sLONG(at) + 1);
	UpdateVirtualSizes();
}

bool VCellView::IsRowVisible(sLONG inRow) const { return inRow >= 1 && inRow <= fRowCount && !fHiddenRows[size_t(inRow - 1)]; }

void VCellView::SetRowVisible(sLONG inRow, bool inVisible)
{
	if (inRow < 1 || inRow > fRowCount)
		return;
	if (fHiddenRows[size_t(inRow - 1)] == !inVisible)
		return;
	fHiddenRows[size_t(inRow - 1)] = !inVisible;
	fHiddenCount += inVisible ? -1 : 1;
	ForgetShownFrom(inRow);
	UpdateVirtualSizes();
}

void VCellView::SetDefaultRowHeightPixels(double inHeight)
{
	fRowHeight = std::max(1.0, inHeight);
	UpdateVirtualSizes();
}

void VCellView::ForgetShownFrom(sLONG inRow)
{
	fShownKnown = std::min(fShownKnown, size_t(std::max<sLONG>(inRow, 1) - 1));
	if (fHiddenCount == 0) {
		// Worked out again while nothing is hidden: the counts take no room.
		fShownThrough = {};
		fShownKnown = 0;
	}
}

sLONG VCellView::CountShownThrough(sLONG inRow) const
{
	const sLONG row = std::min(inRow, fRowCount);
	if (row <= 0)
		return 0;
	if (fHiddenCount == 0)
		return row;
	if (fShownThrough.size() != size_t(fRowCount))
		fShownThrough.resize(size_t(fRowCount));
	for (size_t i = fShownKnown; i < size_t(row); ++i)
		fShownThrough[i] = (i > 0 ? fShownThrough[i - 1] : 0) + (fHiddenRows[i] ? 0 : 1);
	fShownKnown = std::max(fShownKnown, size_t(row));
	return fShownThrough[size_t(row - 1)];
}

sLONG VCellView::FindRow(double inY) const
{
	if (inY < 0)
		return 0;
	// The shown row of that rank, counted from 1.
	const double rank = std::floor(inY / fRowHeight) + 1;
	if (rank > double(fRowCount - fHiddenCount))
		return 0;
	if (fHiddenCount == 0)
		return sLONG(rank);
	// The row is at least the rank: count that far, then on until the rank is reached.
	const sLONG wanted = sLONG(rank);
	sLONG row = wanted;
	for (sLONG counted = CountShownThrough(row); counted < wanted && row < fRowCount; counted = CountShownThrough(row))
		row = std::min(fRowCount, row + wanted - counted);
	// The first row whose count reaches the rank: its own count rose there, so it is shown.
	const auto first = std::lower_bound(fShownThrough.begin(), fShownThrough.begin() + row, wanted);
	return sLONG(first - fShownThrough.begin()) + 1;
}

double VCellView::GetRowHeight(sLONG inRow) const { return IsRowVisible(inRow) ? fRowHeight : 0; }

double VCellView::GetCVRowTop(sLONG inRow) const { return double(CountShownThrough(inRow - 1)) * fRowHeight; }

double VCellView::GetCellLeft(sLONG inColumn) const
{
	const VCellColumn* column = GetCellColumn(inColumn);
	if (!column)
		return 0;
	double left = 0;
	for (sLONG position = 1; position < inColumn; ++position) {
		const VCellColumn* before = GetCellColumn(position);
		if (before->GetVGroup() == column->GetVGroup() && before->IsVisible())
			left += before->GetWidth();
	}
	return left;
}

double VCellView::GetCellWidth(sLONG inColumn) const
{
	const VCellColumn* column = GetCellColumn(inColumn);
	return column && column->IsVisible() ? column->GetWidth() : 0;
}

sLONG VCellView::GetPaneTopRow() const
{
	const VCellScrolledView* pane = GetUserFrame();
	return FindRow(pane ? pane->GetVirtualY() : 0);
}

// --- Bands

void VCellView::ShowColHeaders(bool inShow)
{
	fHeadersShown = inShow;
	LayoutPanes();
	DoColHeadersShown();
}

void VCellView::SetVScrollBarForeView(std::unique_ptr<VView> inView)
{
	if (fVBarForeView)
		(void)RemoveChild(fVBarForeView);
	fVBarForeView = inView.release();
	AddChild(fVBarForeView);
	LayoutPanes();
}

void VCellView::ShowColFooters(bool inShow)
{
	fFootersShown = inShow;
	LayoutPanes();
}

void VCellView::SetColHeaderHeight(double inHeight)
{
	fHeaderHeight = std::max(0.0, inHeight);
	LayoutPanes();
}

void VCellView::SetColFooterHeight(double inHeight)
{
	fFooterHeight = std::max(0.0, inHeight);
	LayoutPanes();
}

void VCellView::SetHasRowHeaders(bool inHas)
{
	fHasRowHeaders = inHas;
	LayoutPanes();
}

void VCellView::SetRowHeaderWidth(double inWidth)
{
	fRowHeaderWidth = std::max(0.0, inWidth);
	LayoutPanes();
}

void VCellView::SetUserFrameWidth(double inWidth)
{
	fUserFrameWidth = std::max(0.0, inWidth);
	UpdateVirtualSizes();
}

// --- Frames

VCellScrolledView* VCellView::GetFrame(sLONG inVGroup, sLONG inHGroup) const
{
	if (inVGroup < 0 || inVGroup > 1 || inHGroup < 0 || inHGroup > 2)
		return nullptr;
	return fFrames[inVGroup][inHGroup];
}

void VCellView::LinkColumnToFrame(VCellColumn* inColumn, sLONG inVGroup, sLONG inPosition)
{
	if (!inColumn || inVGroup < 0 || inVGroup > 1)
		return;
	inColumn->SetVGroup(inVGroup);
	for (sLONG group = 0; group < 2; ++group)
		for (VCellScrolledView* frame : fFrames[group])
			if (frame) {
				frame->DeleteColumn(inColumn);
				if (group == inVGroup)
					frame->InsertColumn(inColumn, inPosition);
			}
}

VCellScrolledView* VCellView::CreateUserFrame() { return new VCellScrolledView(this, kCellVGroupMain, kCellHGroupCells); }
VCellScrolledView* VCellView::CreateColHeaderFrame() { return new VCellScrolledView(this, kCellVGroupMain, kCellHGroupHeaders); }
VCellScrolledView* VCellView::CreateColFooterFrame() { return new VCellScrolledView(this, kCellVGroupMain, kCellHGroupFooters); }
VCellScrolledView* VCellView::CreateRowHeaderFrame() { return new VCellScrolledView(this, kCellVGroupLocked, kCellHGroupCells); }
VCellScrolledView* VCellView::CreateForeColHeaderFrame() { return new VCellScrolledView(this, kCellVGroupLocked, kCellHGroupHeaders); }
VCellScrolledView* VCellView::CreateForeColFooterFrame() { return new VCellScrolledView(this, kCellVGroupLocked, kCellHGroupFooters); }

void VCellView::FinalizeInit()
{
	if (fFinalized)
		return;
	DoFinalizeInit();
	fFinalized = true;
	DoPostFinalizeInit();
}

void VCellView::DoFinalizeInit()
{
	if (fFrames[kCellVGroupMain][kCellHGroupCells])
		return;
	VCellScrolledView* made[2][3] = { { CreateForeColHeaderFrame(), CreateRowHeaderFrame(), CreateForeColFooterFrame() },
		{ CreateColHeaderFrame(), CreateUserFrame(), CreateColFooterFrame() } };
	for (sLONG v = 0; v < 2; ++v)
		for (sLONG h = 0; h < 3; ++h) {
			fFrames[v][h] = made[v][h];
			AddChild(made[v][h]);
		}
	SetActivePane(GetUserFrame());
	LayoutPanes();
}

// --- Geometry

void VCellView::LayoutPanes()
{
	if (!GetUserFrame())
		return;
	UpdateVirtualSizes();
	const double vBar = IsVScrollBarsVisible() ? kScrollBarThickness : 0;
	const double hBar = IsHScrollBarsVisible() ? kScrollBarThickness : 0;
	const double locked = fHasRowHeaders ? std::min(fRowHeaderWidth, GetWidth()) : 0;
	const double mainWidth = std::max(0.0, GetWidth() - locked - vBar);
	const double header = fHeadersShown ? fHeaderHeight : 0;
	const double footer = fFootersShown ? fFooterHeight : 0;
	const double cells = std::max(0.0, GetHeight() - header - footer - hBar);
	const double tops[3] = { 0, header, header + cells };
	const double heights[3] = { header, cells, footer };
	for (sLONG h = 0; h < 3; ++h) {
		fFrames[kCellVGroupLocked][h]->SetCoordsBy(0, tops[h], locked, heights[h]);
		fFrames[kCellVGroupMain][h]->SetCoordsBy(locked, tops[h], mainWidth, heights[h]);
	}
	if (fVBarForeView)
		fVBarForeView->SetCoordsBy(GetWidth() - vBar, 0, vBar, vBar > 0 ? header : 0);
	UpdateVirtualSizes();
}

void VCellView::UpdateVirtualSizes()
{
	const double rows = GetCVRowTop(fRowCount + 1);
	for (sLONG v = 0; v < 2; ++v)
		for (sLONG h = 0; h < 3; ++h)
			if (VCellScrolledView* frame = fFrames[v][h]) {
				double width = frame->GetColumnsWidth();
				if (v == kCellVGroupMain)
					width = std::max(width, fUserFrameWidth);
				frame->SetVirtualSizeTo(width, h == kCellHGroupCells ? rows : frame->GetHeight());
			}
	// The panes that follow the active one stay in line with it.
	if (const VCellScrolledView* active = GetUserFrame()) {
		fFrames[kCellVGroupLocked][kCellHGroupCells]->SetVirtualPos(0, active->GetVirtualY());
		fFrames[kCellVGroupMain][kCellHGroupHeaders]->SetVirtualPos(active->GetVirtualX(), 0);
		fFrames[kCellVGroupMain][kCellHGroupFooters]->SetVirtualPos(active->GetVirtualX(), 0);
	}
}

void VCellView::DoColsWidthChanged(sLONG) { LayoutPanes(); }

void VCellView::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	const double dx = inWidth - GetWidth();
	const double dy = inHeight - GetHeight();
	VPaneSplitter::SetCoordsBy(inX, inY, inWidth, inHeight);
	LayoutPanes();
	if (dx != 0 || dy != 0)
		DoSizeChangedBy(dx, dy, true);
}

void VCellView::_DoScrollDone(double, double) { UpdateVirtualSizes(); }

double VCellView::GetScrollStep(bool inVertical) const { return inVertical ? fRowHeight : VPaneSplitter::GetScrollStep(false); }

bool VCellView::FindCellAtPos(const VPoint& inPoint, sLONG& outColumn, sLONG& outRow) const
{
	outColumn = 0;
	outRow = 0;
	for (const auto& group : fFrames)
		for (const VCellScrolledView* frame : group) {
			if (!frame || frame->GetWidth() <= 0 || frame->GetHeight() <= 0)
				continue;
			if (!VRect::FromSize(frame->GetX(), frame->GetY(), frame->GetWidth(), frame->GetHeight()).Contains(inPoint))
				continue;
			const VPoint content = frame->ParentToFrame(inPoint);
			frame->FindCell(content.fX, content.fY, outColumn, outRow);
			return true;
		}
	return false;
}

VRect VCellView::GetCellRect(sLONG inColumn, sLONG inRow) const
{
	const VCellColumn* column = GetCellColumn(inColumn);
	const VCellScrolledView* frame = column ? GetFrame(column->GetVGroup(), kCellHGroupCells) : nullptr;
	if (!frame || !frame->HasColumn(column) || !IsRowVisible(inRow))
		return {};
	const double left = frame->GetColLeft(inColumn) - frame->GetVirtualX() + frame->GetX();
	const double top = GetCVRowTop(inRow) - frame->GetVirtualY() + frame->GetY();
	return VRect::FromSize(left, top, GetCellWidth(inColumn), GetRowHeight(inRow));
}

VRect VCellView::GetRowRect(sLONG inRow) const
{
	const VCellScrolledView* user = GetUserFrame();
	if (!user || !IsRowVisible(inRow))
		return {};
	const double top = GetCVRowTop(inRow) - user->GetVirtualY() + user->GetY();
	const double locked = fHasRowHeaders ? fFrames[kCellVGroupLocked][kCellHGroupCells]->GetWidth() : 0;
	return VRect::FromSize(0, top, locked + user->GetWidth(), GetRowHeight(inRow));
}

bool VCellView::DoAllowTakeFocus(VFrame*) { return true; }

// --- Painting

void VCellView::SetDrawGhostRowCell(bool inDraw)
{
	if (inDraw == fDrawGhostRowCell)
		return;
	fDrawGhostRowCell = inDraw;
	Redraw();
}

void VCellView::PaintFrame(VCellScrolledView& ioFrame, bool inBandCells)
{
	const VRect area = VisibleContent(ioFrame);
	const VRegion region(area);
	const bool locked = ioFrame.GetVGroup() == kCellVGroupLocked;
	const std::vector<VCellColumn*>& columns = ioFrame.GetColumns();
	if (ioFrame.GetHGroup() != kCellHGroupCells) {
		if (!locked)
			ioFrame.GetHGroup() == kCellHGroupHeaders ? DoPaintColHeaderPrepare(region, ioFrame, area, 0) : DoPaintColFooterPrepare(region, ioFrame, area, 0);
		if (!inBandCells)
			return;
		for (const VCellColumn* column : columns) {
			if (!column->IsVisible())
				continue;
			const sLONG position = GetCellColumnPosition(column);
			PaintBandCell(ioFrame, position, VRect::FromSize(ioFrame.GetColLeft(position), 0, GetCellWidth(position), ioFrame.GetRowBottom(0)));
		}
		return;
	}
	locked ? DoPaintRowHeaderPrepare(region, ioFrame, area, 0) : DoPaintCellPrepare(region, ioFrame, area, 0);
	if (fPaintOrder == 0)
		ioFrame.PaintCellsByRows(region);
	else
		ioFrame.PaintCellsByColumns(region);
	if (!locked)
		DoPaintCellRestore(region, ioFrame, area, 0);
}

void VCellView::_ChildPaintCellBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect)
{
	if (ioFrame.GetVGroup() == kCellVGroupLocked)
		DoPaintRowHeaderBackground(inRegion, ioFrame, inColumn, inRow, inRect, 0);
	else
		DoPaintCellBackground(inRegion, ioFrame, inColumn, inRow, inRect, false, 0);
}

void VCellView::_ChildPaintCellContent(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect)
{
	if (ioFrame.GetVGroup() == kCellVGroupLocked)
		DoPaintRowHeaderContent(inRegion, ioFrame, inColumn, inRow, inRect, 0);
	else
		DoPaintCellContent(inRegion, ioFrame, inColumn, inRow, inRect, false, 0);
}

void VCellView::PaintBandCell(VCellScrolledView& ioFrame, sLONG inColumn, const VRect& inRect)
{
	const VRegion region(VisibleContent(ioFrame));
	const bool locked = ioFrame.GetVGroup() == kCellVGroupLocked;
	if (ioFrame.GetHGroup() == kCellHGroupHeaders) {
		if (locked) {
			DoPaintForeColHeader(region, ioFrame, inColumn, 0, inRect, false, 0);
		} else {
			DoPaintColHeaderBackground(region, ioFrame, inColumn, 0, inRect, 0);
			DoPaintColHeaderContent(region, ioFrame, inColumn, 0, inRect, 0);
		}
	} else if (ioFrame.GetHGroup() == kCellHGroupFooters) {
		if (locked) {
			DoPaintForeColFooter(region, ioFrame, inColumn, 0, inRect, false, 0);
		} else {
			DoPaintColFooterBackground(region, ioFrame, inColumn, 0, inRect, 0);
			DoPaintColFooterContent(region, ioFrame, inColumn, 0, inRect, 0);
		}
	}
}

void VCellView::DoDrawOver()
{
	DrawScrollBars();
	DoPostDraw(VRegion(VRect::FromSize(0, 0, GetWidth(), GetHeight())));
}

void VCellView::DrawScrollBars()
{
	const VCellScrolledView* cells = GetUserFrame();
	if (!cells)
		return;
	const double vBar = IsVScrollBarsVisible() ? kScrollBarThickness : 0;
	const double hBar = IsHScrollBarsVisible() ? kScrollBarThickness : 0;
	// The bars take the bands the layout left them along the right and bottom edges, the
	// vertical one below the view above it.
	const double top = fVBarForeView ? fVBarForeView->GetHeight() : 0;
	if (vBar > 0)
		VScrollBar::DrawBar(*this, VRect::FromSize(GetWidth() - vBar, top, vBar, std::max(0.0, GetHeight() - hBar - top)), true, cells->GetHeight(), cells->GetVirtualHeight(),
			cells->GetVirtualY());
	if (hBar > 0)
		VScrollBar::DrawBar(*this, VRect::FromSize(0, GetHeight() - hBar, std::max(0.0, GetWidth() - vBar), hBar), false, cells->GetWidth(), cells->GetVirtualWidth(),
			cells->GetVirtualX());
	if (vBar > 0 && hBar > 0)
		VScrollBar::DrawBar(*this, VRect::FromSize(GetWidth() - vBar, GetHeight() - hBar, vBar, hBar), true, 0, 0, 0);
}

void VCellView::DoPaintCellPrepare(const VRegion&, VCellScrolledView& ioFrame, const VRect& inRect, uWORD)
{
	ioFrame.SetFillColor(kWhiteColor);
	ioFrame.FillRect(inRect);
}

void VCellView::DoPaintRowHeaderPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags) { VCellView::DoPaintCellPrepare(inRegion, ioFrame, inRect, inFlags); }

void VCellView::DoPaintColHeaderPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags) { VCellView::DoPaintCellPrepare(inRegion, ioFrame, inRect, inFlags); }

void VCellView::DoPaintColFooterPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags) { VCellView::DoPaintCellPrepare(inRegion, ioFrame, inRect, inFlags); }

void VCellView::DoPaintColHeaderBackground(const VRegion&, VCellScrolledView& ioFrame, sLONG, sLONG, const VRect& inRect, uWORD)
{
	VLookHelper::DrawListHeader(ioFrame, inRect, 0);
}

void VCellView::DoPaintForeColHeader(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, bool, uWORD inFlags) { DoPaintColHeaderBackground(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); }

// --- Mouse

void VCellView::MouseDownInFrame(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	if (!PreMouseDownInFrame(ioFrame, inEvent, inPoint))
		PressInFrame(ioFrame, inEvent, inPoint);
}

bool VCellView::PreMouseDownInFrame(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	sLONG column = 0;
	sLONG row = 0;
	ioFrame.FindCell(inPoint.fX, inPoint.fY, column, row);
	const bool locked = ioFrame.GetVGroup() == kCellVGroupLocked;
	const bool past = column > GetCellColCount();
	switch (ioFrame.GetHGroup()) {
	case kCellHGroupCells:
		return locked ? DoPreMouseDownInRowHeader(ioFrame, inEvent, inPoint) : DoPreMouseDownInCell(ioFrame, inEvent, inPoint);
	case kCellHGroupHeaders:
		return locked ? DoPreMouseDownInForeColHeader(ioFrame, inEvent, inPoint)
					  : (past ? DoPreMouseDownInAfterColHeader(ioFrame, inEvent, inPoint) : DoPreMouseDownInColHeader(ioFrame, inEvent, inPoint));
	default:
		return locked ? DoPreMouseDownInForeColFooter(ioFrame, inEvent, inPoint)
					  : (past ? DoPreMouseDownInAfterColFooter(ioFrame, inEvent, inPoint) : DoPreMouseDownInColFooter(ioFrame, inEvent, inPoint));
	}
}

void VCellView::PressInFrame(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	sLONG column = 0;
	sLONG row = 0;
	ioFrame.FindCell(inPoint.fX, inPoint.fY, column, row);
	const bool locked = ioFrame.GetVGroup() == kCellVGroupLocked;
	switch (ioFrame.GetHGroup()) {
	case kCellHGroupCells:
		if (locked)
			DoMouseDownInRowHeader(ioFrame, column, row, inEvent, inPoint);
		else
			DoMouseDownInCell(ioFrame, column, row, inEvent, inPoint);
		break;
	case kCellHGroupHeaders:
		DoMouseDownInColHeader(ioFrame, column, 0, inEvent, inPoint);
		break;
	default:
		if (locked)
			DoMouseDownInForeColFooter(ioFrame, column, 0, inEvent, inPoint);
		else
			DoMouseDownInColFooter(ioFrame, column, 0, inEvent, inPoint);
		break;
	}
}

void VCellView::MouseMovedInFrame(VCellScrolledView& ioFrame, const VPoint& inPoint)
{
	if (ioFrame.GetHGroup() == kCellHGroupHeaders)
		fCursor = DoFindCursorInColHeader(ioFrame, inPoint);
	else if (ioFrame.GetHGroup() == kCellHGroupFooters)
		fCursor = DoFindCursorInColFooter(ioFrame, inPoint);
	else
		fCursor = kCellCursorStandard;
	if (ioFrame.GetHGroup() != kCellHGroupHeaders) {
		sLONG column = 0;
		sLONG row = 0;
		ioFrame.FindCell(inPoint.fX, inPoint.fY, column, row);
		DoHoverCell(column, row);
	}
}

void VCellView::MouseLeftFrame(VCellScrolledView& ioFrame)
{
	if (ioFrame.GetHGroup() != kCellHGroupHeaders)
		DoHoverCell(0, 0);
}

void VCellView::RedrawCell(sLONG inColumn, sLONG inRow)
{
	const VCellColumn* column = GetCellColumn(inColumn);
	if (!column)
		return;
	const sLONG band = inRow > 0 ? kCellHGroupCells : (fFootersShown ? kCellHGroupFooters : kCellHGroupHeaders);
	if (VCellScrolledView* frame = GetFrame(column->GetVGroup(), band))
		frame->Redraw();
}

sLONG VCellView::FindCursorAtEdge(const VCellScrolledView& inFrame, const VPoint& inPoint) const
{
	if (!fColsSizeable)
		return kCellCursorStandard;
	for (const VCellColumn* column : inFrame.GetColumns()) {
		if (!column->IsVisible())
			continue;
		const double right = inFrame.GetColRight(GetCellColumnPosition(column));
		if (inPoint.fX >= right && inPoint.fX <= right + kColumnEdgeSlop)
			return kCellCursorResizeColumn;
	}
	return kCellCursorStandard;
}

sLONG VCellView::DoFindCursorInColHeader(VCellScrolledView& ioFrame, const VPoint& inPoint) { return FindCursorAtEdge(ioFrame, inPoint); }

sLONG VCellView::DoFindCursorInColFooter(VCellScrolledView& ioFrame, const VPoint& inPoint) { return FindCursorAtEdge(ioFrame, inPoint); }

} // namespace ulmo
