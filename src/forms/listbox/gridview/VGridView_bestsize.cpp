// What a grid view's columns, headers and footers need to show what they hold.

#include "forms/listbox/gridview/VGridView.h"

#include "forms/listbox/IGridViewController.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "platform/panes/VUserFrame.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>

using namespace ulmo;

namespace {

// A title's width in a font, plus 4 when it has any.
double TitleWidth(const VString& inTitle, const VGridFont& inFont)
{
	if (inTitle.IsEmpty())
		return 0;
	const double width = inFont.RetainFont().GetTextWidth(inTitle);
	return width > 0 ? width + 4 : 0;
}

} // namespace

// The widest and tallest cell over the rows from the cell pane's top position to its bottom
// one, taken as row numbers (with the flag, rows the layout leaves out at the top passed over
// and as many more taken at the end), capped at the row count (the row count also for an end
// of 0); hidden rows measure nothing.
void VGridView::MeasureShownCells(int32_t inColumn, bool inSkipHiddenStart, double& outWidth, double& outHeight) const
{
	outWidth = outHeight = 0;
	const VCellScrolledView* frame = GetUserFrame();
	if (!fController || !frame)
		return;
	const VGridRowsHeights& heights = GetRowsHeights();
	const int32_t count = GetCellRowCount();
	int32_t first = std::max(heights.GetPositionAtOffset(frame->GetVirtualY()) + 1, 1);
	int32_t end = heights.GetPositionAtOffset(frame->GetVirtualY() + frame->GetHeight()) + 1;
	for (; inSkipHiddenStart && first <= count && !heights.IsRowDisplayed(first - 1); ++first)
		++end;
	end = end == 0 ? count : std::min(end, count);
	for (int32_t row = first; row <= end; ++row) {
		if (!heights.IsRowDisplayed(row - 1))
			continue;
		double width = 0, height = 0;
		(void)fController->GetCellBestSize(inColumn, row, width, height);
		outWidth = std::max(outWidth, width);
		outHeight = std::max(outHeight, height);
	}
}

void VGridView::GetColumnBestSize(int32_t inColumn, double& outWidth, double& outHeight) const { MeasureShownCells(inColumn, true, outWidth, outHeight); }

double VGridView::GetColumnBestWidth(int32_t inColumn, bool inSkipHiddenStart) const
{
	double width = 0, height = 0;
	MeasureShownCells(inColumn, inSkipHiddenStart, width, height);
	return width;
}

void VGridView::GetHeaderBestSize(int32_t inColumn, double& outWidth, double& outHeight) const
{
	outWidth = 0;
	outHeight = IsColHeadersVisible() ? GetColHeaderHeight() : 0;
	const VGridHeader* header = GetGridHeader(inColumn);
	if (!header)
		return;
	VGridFont font;
	header->GetFont(font);
	outWidth = TitleWidth(header->GetTitle(), font);
}

void VGridView::GetFooterBestSize(int32_t inColumn, double& outWidth, double& outHeight) const
{
	outWidth = 0;
	outHeight = IsColFootersVisible() ? GetColFooterHeight() : 0;
	const VGridFooter* footer = GetGridFooter(inColumn);
	if (!footer)
		return;
	VGridFont font;
	footer->GetFont(font);
	outWidth = TitleWidth(VString("test"), font);
}
