// The list box's painting of its cells.

#include "forms/listbox/VFormGridObject.h"

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridTreeItem.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridScrolledView.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/datasources/VDataSource.h"
#include "widgets/painters/VQzColor.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VLookHelper.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

// A font's horizontal alignment that follows the value.
constexpr int32_t kAutomaticAlignment = 7;
constexpr int32_t kAlignmentLeft = 0;
constexpr int32_t kAlignmentRight = 2;

// A colour of the form colour system: its own colour, none for the transparent one, the
// fallback for the automatic and other symbolic ones.
bool ResolveColor(const VGridDynamicColor& inColor, const VColor& inFallback, VColor& outColor)
{
	if (inColor.GetCode() == kColorCodeTransparent)
		return false;
	outColor = inColor.IsSymbolic() ? inFallback : inColor.GetColor();
	return true;
}

// The row's look when it is selected: the active selection while the list box has the keys or
// cannot take them, else the inactive one.
sLONG SelectionState(const VGridView& inGrid) { return !inGrid.IsFocusable() || inGrid.IsOnDuty() ? kPaintStatusActive : kPaintStatusNormal; }

// A cell's area in whole pixels and without anti-aliasing: the fill (given the area its pane
// leaves beside the lines), then the pane's grid lines.
template <typename TFill>
void PaintCellArea(VCellScrolledView& ioFrame, const VRect& inRect, bool inVertical, bool inHorizontal, TFill&& inFill)
{
	auto* pane = dynamic_cast<VGridScrolledView*>(&ioFrame);
	if (!pane)
		return;
	VGraphicContext* context = VFrame::GetPaintContext();
	const bool antiAliasing = context && context->IsAntiAliasing();
	if (context)
		context->SetAntiAliasing(false);
	inFill(pane->GetFillArea(inRect, inHorizontal, inVertical));
	if (context)
		context->SetAntiAliasing(antiAliasing);
	pane->DrawGridLines(inRect, inHorizontal, inVertical);
}

// The background colours of a displayer: its own, else the grid view's.
VGridColor BackColorsOf(const VGridView& inGrid, const VGridCellDisplayer* inDisplayer)
{
	if (const VGridColor* own = inDisplayer ? inDisplayer->GetBackColor() : nullptr)
		return *own;
	VGridColor colors;
	inGrid.GetBackColor(colors);
	return colors;
}

// Each hierarchy level moves a first column's content right by this much.
constexpr double kHierarchyIndent = 30;

// A row style colour: its RGB value; none for no style and the symbolic colours.
bool StyleColor(int32_t inStyle, VColor& outColor)
{
	if (inStyle == kGridNoStyle || inStyle < 0)
		return false;
	outColor = VColor::FromRGB(uint32_t(inStyle) & 0xFFFFFF);
	return true;
}

} // namespace

VRect VFormGrid::GetBreakItemBounds(const VRect& inCell, int32_t inLevel)
{
	// The triangle's frame starts one pixel before it: the control sits inset by one.
	const double left = std::min(inCell.fRight, inCell.fLeft + 1 + kHierarchyIndent * inLevel);
	return { left, inCell.fTop, inCell.fRight, inCell.fBottom };
}

int32_t VFormGrid::PaintCellBackground(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VRect& inRect, bool, uint16_t)
{
	const VGridView* grid = GetGridView();
	if (!grid || ioFrame.GetHGroup() != kCellHGroupCells)
		return kGridAnswerHandled;
	const bool emptyRow = !grid->IsRowIndexValid(inRow);
	// Rows left out of the layout (hidden by the row control) take no room and show nothing.
	if ((emptyRow && !grid->GetDrawGhostRowCell()) || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	const VGridColumn* column = grid->GetGridColumn(inColumn);
	const bool horizontal = ShowsHorizontalGridLines();
	const bool vertical = column && ShowsVerticalGridLines(inRow) && !(inColumn == grid->GetLastVisibleColumn() && grid->IsFillerEmpty());
	// The alternation follows the rows shown, hidden ones left out, and goes on past them.
	const VGridRowsHeights& heights = grid->GetRowsHeights();
	const int32_t position = heights.HasPerRowHeights() ? heights.RowToPosition(inRow) - 1 : inRow - 1;
	const VGridColor colors = BackColorsOf(*grid, column ? &column->GetCellDisplayer() : nullptr);
	VColor fill;
	bool filled = ResolveColor(position % 2 == 0 ? colors.GetEvenColor() : colors.GetOddColor(), kWhiteColor, fill);
	// A row's own background, unless it is selected.
	VColor styled;
	if (column && !emptyRow && StyleColor(GetCellStyle(kGridStyleBackColor, inRow, inColumn), styled)) {
		fill = styled;
		filled = true;
	}
	// The cell being edited shows its editor over its grid lines.
	int32_t editedColumn = 0, editedRow = 0;
	const bool edited = GetEditedCell(editedColumn, editedRow) && editedColumn == inColumn && editedRow == inRow;
	GridHierarchyCell tree;
	const bool markedBreak = !emptyRow && GetHierarchyCell(inRow, tree) && tree.fBreakRow && tree.fSelected;
	const bool selected = column && !emptyRow && !edited && (IsRowSelected(inRow) || markedBreak);
	PaintCellArea(ioFrame, inRect, vertical, horizontal, [&](const VRect& inArea) {
		if (edited || !(selected || !grid->IsTransparent()))
			return;
		if (selected) {
			if (VGraphicContext* context = VFrame::GetPaintContext())
				VLookHelper::DrawItemBackground(*context, SelectionState(*grid), ioFrame.FrameToHwnd(inArea));
		} else if (filled) {
			ioFrame.SetFillColor(fill);
			ioFrame.FillRect(inArea);
		}
	});
	return kGridAnswerHandled;
}

int32_t VFormGrid::PaintCellContent(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VRect& inRect, bool, uint16_t)
{
	const VGridView* grid = GetGridView();
	if (!grid || ioFrame.GetHGroup() != kCellHGroupCells)
		return kGridAnswerHandled;
	const VGridColumn* column = grid->GetGridColumn(inColumn);
	if (!column || !column->GetData() || !grid->IsRowIndexValid(inRow) || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	int32_t editedColumn = 0, editedRow = 0;
	const bool edited = GetEditedCell(editedColumn, editedRow) && editedColumn == inColumn && editedRow == inRow;
	VGridFont font;
	column->GetFont(font);
	if (edited) {
		// The editor takes the cell but for its button.
		VGridControl* const button = GetCellButton(inColumn, inRow);
		const std::unique_ptr<VGridCellValue> value(button ? column->GetData()->GetCellValue(DisplayRowToDataRow(inRow), 0) : nullptr);
		if (value) {
			PrepareCellControl(*button, inRect, value.get(), font, kBlackColor);
			DrawCellControl(*button, ioFrame, inRect);
		}
		return kGridAnswerHandled;
	}
	if (const int32_t face = GetCellStyle(kGridStyleFontFace, inRow, inColumn); face != kGridNoStyle && face >= 0)
		font.SetFace(face);
	// Selected rows draw their texts in the selection's text colour; a row's own font colour
	// goes over both.
	GridHierarchyCell marked;
	const bool selected = IsRowSelected(inRow) || (IsBreakRow(inRow) && GetHierarchyCell(inRow, marked) && marked.fSelected);
	// The buttons beside the text keep the plain colour, the row's as if not selected.
	VColor plain = kBlackColor;
	const bool shown = ResolveColor(font.GetColor(), kBlackColor, plain);
	if (!shown && !selected)
		return kGridAnswerHandled;
	VColor text = selected ? VLookHelper::GetItemTextColor(SelectionState(*grid)) : plain;
	const int32_t rowColor = GetCellStyle(kGridStyleFontColor, inRow, inColumn);
	(void)StyleColor(rowColor, text);
	(void)StyleColor(rowColor, plain);
	VGridCellDisplayer* const colors = GetCellControlsDisplayer(inColumn, inRow);
	if (colors)
		colors->SetTextColors(plain, text);
	VRect rect = inRect;
	int32_t level = 0;
	int32_t indent = 0;
	(void)GetIndentLevel(inColumn, inRow, indent);
	GridHierarchyCell tree;
	if (inColumn == 1 && GetHierarchyCell(inRow, tree)) {
		if (tree.fBreakRow) {
			// The triangle, then the group's label beside it.
			VGridControl* item = GetBreakRowItem(tree);
			if (!item)
				return kGridAnswerHandled;
			const VRect bounds = GetBreakItemBounds(inRect, indent);
			PrepareCellControl(*item, bounds, nullptr, font, text);
			item->SetHighlighted(selected && SelectionState(*grid) == kPaintStatusActive);
			DrawCellControl(*item, ioFrame, bounds);
			VRect box;
			item->GetControlRect(box, false);
			if (font.GetHorizontalAlignment() == kAutomaticAlignment)
				font.SetHorizontalAlignment(kAlignmentLeft);
			VGridCellDisplayer::DrawText(ioFrame, tree.fLabel, VRect{ box.fLeft + VGridTreeItem::kBoxSize, inRect.fTop, inRect.fRight, inRect.fBottom }, font,
				column->GetCellDisplayer().GetDrawingFormat(), text);
			return kGridAnswerHandled;
		}
		// The leaf is the first column's last level; a single level is a group level alone.
		level = column->GetData()->GetLevelCount() - 1;
		if (level < 1)
			return kGridAnswerHandled;
		rect.fLeft = std::min(rect.fRight, rect.fLeft + kHierarchyIndent * indent);
	}
	const int32_t dataRow = DisplayRowToDataRow(inRow);
	if (dataRow < 1)
		return kGridAnswerHandled;
	const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(dataRow, level));
	if (!value)
		return kGridAnswerHandled;
	const bool automatic = font.GetHorizontalAlignment() == kAutomaticAlignment;
	if (automatic)
		font.SetHorizontalAlignment(value->IsNumeric() ? kAlignmentRight : kAlignmentLeft);
	// A disabled row's controls show dimmed.
	const bool enabled = IsCellRowEnabled(inColumn, inRow);
	// A button beside the text takes the cell's right.
	if (VGridControl* const button = GetCellButton(inColumn, inRow)) {
		PrepareCellControl(*button, rect, value.get(), font, *colors);
		button->SetEnabled(enabled);
		DrawCellControl(*button, ioFrame, rect);
		button->ExcludeAlternateButton(rect);
	}
	if (VGridCheckBox* const box = GetCellCheckBox(inColumn, inRow)) {
		font.SetHorizontalAlignment(kAlignmentLeft);
		PrepareCellControl(*box, rect, value.get(), font, *colors);
		box->SetEnabled(enabled);
		// The current cell's box takes the space key while the list box has the focus.
		box->SetFocused(HasFocus() && inColumn == fCurrentCellColumn && inRow == fCurrentCellRow);
		DrawCellControl(*box, ioFrame, rect);
		return kGridAnswerHandled;
	}
	// The column's drop-down, or the one of an object cell's shape.
	VGridControl* const control = GetCellValueControl(inColumn, inRow);
	if (VGridDropDown* const dropDown = control && control->IsDropDown() ? static_cast<VGridDropDown*>(control) : nullptr) {
		int32_t openColumn = 0, openRow = 0;
		const bool open = GetDropDownCell(openColumn, openRow) && openColumn == inColumn && openRow == inRow;
		// A list's item is a text, whatever the value it stands for.
		if (dropDown->IsFullWidth() && automatic)
			font.SetHorizontalAlignment(kAlignmentLeft);
		PrepareCellControl(*dropDown, rect, value.get(), font, *colors);
		dropDown->SetEnabled(enabled);
		dropDown->SetDisplayFormat(column->GetCellDisplayer().GetDrawingFormat().GetAlphaFormat());
		dropDown->SetPressed(open);
		if (!dropDown->IsFullWidth()) {
			VRect textRect;
			dropDown->GetTextRect(textRect);
			column->GetCellDisplayer().DrawValue(ioFrame, *value, textRect, font, text, fExpressionCache.Get());
		}
		DrawCellControl(*dropDown, ioFrame, rect);
		return kGridAnswerHandled;
	}
	// A picture leaves the cell's horizontal line alone.
	if (value->GetValueType() == kGridPicture && ShowsHorizontalGridLines())
		rect.fBottom = std::max(rect.fTop, rect.fBottom - 1);
	column->GetCellDisplayer().DrawValue(ioFrame, *value, rect, font, text, fExpressionCache.Get());
	return kGridAnswerHandled;
}

int32_t VFormGrid::PaintColFooterBackground(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t, const VRect& inRect, uint16_t)
{
	const VGridView* grid = GetGridView();
	if (!grid || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	// Beyond the last column: the grid view's own colour and only the horizontal line.
	const VGridColumn* column = grid->GetGridColumn(inColumn);
	const VGridFooter* footer = column ? column->GetFooter() : nullptr;
	VColor fill;
	const bool filled = ResolveColor(BackColorsOf(*grid, footer ? &footer->GetDisplayer() : nullptr).GetEvenColor(), kWhiteColor, fill);
	const bool vertical = column && ShowsVerticalGridLines(0) && !(inColumn == grid->GetLastVisibleColumn() && grid->IsFillerEmpty());
	PaintCellArea(ioFrame, inRect, vertical, ShowsHorizontalGridLines(), [&](const VRect& inArea) {
		if (!filled)
			return;
		ioFrame.SetFillColor(fill);
		ioFrame.FillRect(inArea);
	});
	return kGridAnswerHandled;
}

int32_t VFormGrid::PaintColFooterContent(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t, const VRect& inRect, uint16_t)
{
	const VGridView* grid = GetGridView();
	const VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	const VGridFooter* footer = column ? column->GetFooter() : nullptr;
	VDataSource* source = footer ? footer->GetVariable()->GetSource() : nullptr;
	if (!source || inRect.GetHeight() <= 0)
		return kGridAnswerHandled;
	VValueSingle* read = nullptr;
	bool owned = false;
	if (source->GetVValue(read, owned) != 0 || !read)
		return kGridAnswerHandled;
	const VGridCellValue value(*read);
	if (owned)
		delete read;
	VGridFont font;
	footer->GetFont(font);
	if (font.GetHorizontalAlignment() == kAutomaticAlignment)
		font.SetHorizontalAlignment(value.IsNumeric() ? kAlignmentRight : kAlignmentLeft);
	VColor text = kBlackColor;
	if (!ResolveColor(font.GetColor(), kBlackColor, text))
		return kGridAnswerHandled;
	footer->GetDisplayer().DrawValue(ioFrame, value, inRect, font, text, fExpressionCache.Get());
	return kGridAnswerHandled;
}
