// The list box's cells measured for the rows sized to their content.

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "platform/paint/VRect.h"

#include <memory>

using namespace ulmo;

namespace {

// Above and below a cell's check box, as around a measured text.
constexpr double kCheckBoxMargins = 4;

} // namespace

// The value of a cell that shows one, and the font it shows in (the row's font face over the
// column's); null for a cell outside the rows, a break row or a column without data.
std::unique_ptr<VGridCellValue> VFormGrid::GetMeasuredCell(int32_t inColumn, int32_t inRow, VGridFont& outFont) const
{
	const VGridView* grid = GetGridView();
	const VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column || !column->GetData() || !grid->IsRowIndexValid(inRow))
		return nullptr;
	const int32_t dataRow = DisplayRowToDataRow(inRow);
	if (dataRow < 1 || IsBreakRow(inRow))
		return nullptr;
	std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(dataRow, column->GetData()->GetLevelCount() - 1));
	column->GetFont(outFont);
	if (const int32_t face = GetCellStyle(kGridStyleFontFace, inRow, inColumn); face != kGridNoStyle && face >= 0)
		outFont.SetFace(face);
	return value;
}

int32_t VFormGrid::MeasureCell(int32_t inColumn, int32_t inRow, VRect& ioRect)
{
	ioRect.fBottom = ioRect.fTop;
	VGridFont font;
	const std::unique_ptr<VGridCellValue> value = GetMeasuredCell(inColumn, inRow, font);
	if (!value)
		return kGridAnswerHandled;
	// A check box is as high as its box (a cell showing none measures nothing); a text beside
	// a button wraps in the rest of the cell.
	if (VGridCheckBox* const box = GetCellCheckBox(inColumn, inRow)) {
		box->SetValue(*value, false);
		if (box->GetState() != -1)
			ioRect.fBottom = ioRect.fTop + VGridCheckBox::kBoxSize + kCheckBoxMargins;
		return kGridAnswerHandled;
	}
	VRect text = ioRect;
	if (VGridControl* const button = GetCellButton(inColumn, inRow)) {
		PrepareCellControl(*button, ioRect, value.get(), font, kBlackColor);
		button->ExcludeAlternateButton(text);
	}
	ioRect.fBottom = ioRect.fTop + GetGridView()->GetGridColumn(inColumn)->GetCellDisplayer().MeasureCell(*value, text.GetWidth(), font, fExpressionCache.Get());
	return kGridAnswerHandled;
}

int32_t VFormGrid::GetCellBestSize(int32_t inColumn, int32_t inRow, double& outWidth, double& outHeight)
{
	outWidth = outHeight = 0;
	VGridFont font;
	const std::unique_ptr<VGridCellValue> value = GetMeasuredCell(inColumn, inRow, font);
	if (!value)
		return kGridAnswerHandled;
	if (VGridCheckBox* const box = GetCellCheckBox(inColumn, inRow)) {
		box->SetValue(*value, false);
		if (box->GetState() != -1)
			outWidth = outHeight = VGridCheckBox::kBoxSize + kCheckBoxMargins;
		return kGridAnswerHandled;
	}
	const VGridColumn* column = GetGridView()->GetGridColumn(inColumn);
	column->GetCellDisplayer().MeasureCellSize(*value, column->GetWidth(), font, outWidth, outHeight, fExpressionCache.Get());
	return kGridAnswerHandled;
}

void VFormGrid::RefreshAutomaticRowHeights(bool inContentChanged)
{
	VGridRowsHeights* heights = fModel->GetRowsHeights();
	if (!heights)
		return;
	if (inContentChanged)
		heights->GetAutomaticCache().MarkAllDirty();
	heights->GetAutomaticCache().Refresh();
}
