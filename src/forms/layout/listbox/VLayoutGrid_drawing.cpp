// The list box of a form definition drawn as the form editor and form pictures show it: the
// grid view's backgrounds in the columns' and footers' colours, row 1 of each column naming
// what it shows, each footer its variable.

#include "forms/layout/listbox/VLayoutGrid.h"

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridScrolledView.h"
#include "forms/listbox/gridview/VGridView.h"
#include "platform/paint/VGraphicContext.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr sLONG kDesignTextList = 809;
constexpr sLONG kUndefinedSourceItem = 5;
constexpr int32_t kAlignmentLeft = 0;
constexpr int32_t kAlignmentTop = 0;

// The colour a design view shows: a plain colour as it is, a symbolic or unset one as the
// default.
VColor DesignColor(const VGridDynamicColor& inColor, const VColor& inDefault)
{
	return inColor.GetCode() == 0 ? inColor.GetColor() : inDefault;
}

VGridColor BackColors(const VGridView& inView, const VGridCellDisplayer& inDisplayer)
{
	if (const VGridColor* own = inDisplayer.GetBackColor())
		return *own;
	VGridColor colors;
	inView.GetBackColor(colors);
	return colors;
}

// The cell less its grid lines filled, then the lines.
void FillCell(VCellScrolledView& ioFrame, const VGridView& inView, int32_t inColumn, const VRect& inRect, const VColor* inFill)
{
	auto* pane = dynamic_cast<VGridScrolledView*>(&ioFrame);
	if (!pane)
		return;
	const bool horizontal = inView.HasHorizontalLines();
	const bool vertical = inView.IsVerticalGridVisible() && !(inColumn == inView.GetLastVisibleColumn() && inView.IsFillerEmpty());
	if (inFill) {
		VGraphicContext* context = VFrame::GetPaintContext();
		const bool antiAliasing = context && context->IsAntiAliasing();
		if (context)
			context->SetAntiAliasing(false);
		ioFrame.SetFillColor(*inFill);
		ioFrame.FillRect(pane->GetFillArea(inRect, horizontal, vertical));
		if (context)
			context->SetAntiAliasing(antiAliasing);
	}
	pane->DrawGridLines(inRect, horizontal, vertical);
}

// A text in the font, its automatic alignments the left and the top.
void DrawDesignText(VCellScrolledView& ioFrame, const VGridCellDisplayer& inDisplayer, const VString& inText, VGridFont inFont, const VRect& inRect)
{
	if (inFont.GetHorizontalAlignment() == VGridFont::kAutomaticAlignment)
		inFont.SetHorizontalAlignment(kAlignmentLeft);
	if (inFont.GetVerticalAlignment() == VGridFont::kAutomaticAlignment)
		inFont.SetVerticalAlignment(kAlignmentTop);
	const VGridCellValue value(inText);
	inDisplayer.DrawValue(ioFrame, value, inRect, inFont, DesignColor(inFont.GetColor(), kBlackColor));
}

VString Quoted(const VString& inName)
{
	VString text("\"");
	text += inName;
	text += VString("\"");
	return text;
}

} // namespace

VString VLayoutGrid::GetColumnDesignText(int32_t inColumn) const
{
	const VGridView* view = GetGridView();
	const VGridColumn* column = view ? view->GetGridColumn(inColumn) : nullptr;
	if (!column)
		return VString();
	VString text;
	if (const VGridData* data = column->GetData()) {
		data->GetDataName(text);
		return text.IsEmpty() ? Quoted(column->GetName()) : text;
	}
	(void)GetListStringOrDefault(kDesignTextList, kUndefinedSourceItem, text, "Undefined Data Source");
	return text;
}

VString VLayoutGrid::GetFooterDesignText(int32_t inColumn) const
{
	const VGridView* view = GetGridView();
	const VGridFooter* footer = view ? view->GetGridFooter(inColumn) : nullptr;
	if (!footer)
		return VString();
	VString text;
	if (footer->GetVariable())
		footer->GetVariable()->GetName(text);
	return text.IsEmpty() ? Quoted(footer->GetName()) : text;
}

int32_t VLayoutGrid::PaintCellBackground(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t, const VRect& inRect, bool, uint16_t)
{
	const VGridView* view = GetGridView();
	if (!view || ioFrame.GetHGroup() != kCellHGroupCells || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	const VGridColumn* column = view->GetGridColumn(inColumn);
	// The alternate colour for odd rows, counted from the cell's top; right of the last
	// column the list box's own background.
	VGridColor colors;
	view->GetBackColor(colors);
	if (column)
		colors = BackColors(*view, column->GetCellDisplayer());
	const double rowHeight = std::max(1.0, view->GetDefaultRowHeightPixels());
	const bool odd = int32_t(std::floor(inRect.fTop / rowHeight)) % 2 != 0;
	const VColor fill = DesignColor(odd ? colors.GetOddColor() : colors.GetEvenColor(), kWhiteColor);
	FillCell(ioFrame, *view, inColumn, inRect, view->IsTransparent() ? nullptr : &fill);
	return kGridAnswerHandled;
}

int32_t VLayoutGrid::PaintCellContent(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VRect& inRect, bool, uint16_t)
{
	const VGridView* view = GetGridView();
	const VGridColumn* column = view ? view->GetGridColumn(inColumn) : nullptr;
	if (!column || ioFrame.GetHGroup() != kCellHGroupCells || inRow != 1 || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	VGridFont font;
	column->GetFont(font);
	DrawDesignText(ioFrame, column->GetCellDisplayer(), GetColumnDesignText(inColumn), font, inRect);
	return kGridAnswerHandled;
}

int32_t VLayoutGrid::PaintColFooterBackground(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t, const VRect& inRect, uint16_t)
{
	const VGridView* view = GetGridView();
	if (!view || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	const VGridFooter* footer = view->GetGridFooter(inColumn);
	VGridColor colors;
	view->GetBackColor(colors);
	if (footer)
		colors = BackColors(*view, footer->GetDisplayer());
	const VColor fill = DesignColor(colors.GetEvenColor(), kWhiteColor);
	FillCell(ioFrame, *view, inColumn, inRect, &fill);
	return kGridAnswerHandled;
}

int32_t VLayoutGrid::PaintColFooterContent(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t, const VRect& inRect, uint16_t)
{
	const VGridView* view = GetGridView();
	const VGridFooter* footer = view ? view->GetGridFooter(inColumn) : nullptr;
	if (!footer || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	VGridFont font;
	footer->GetFont(font);
	DrawDesignText(ioFrame, footer->GetDisplayer(), GetFooterDesignText(inColumn), font, inRect);
	return kGridAnswerHandled;
}

void VLayoutGrid::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	// A view read from its chunk is finished here, with the one row that shows the columns'
	// design texts.
	if (VGridView* view = GetGridView(); view && !view->IsFinalized()) {
		if (view->GetCellRowCount() == 0)
			view->SetCellRowCount(1);
		view->FinalizeInit();
	}
	VLayoutFrame::Draw(ioContext, inOffsetH, inOffsetV);
}
