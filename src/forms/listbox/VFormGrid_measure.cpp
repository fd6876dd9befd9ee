// The list box's cells measured for the rows sized to their content.

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridCellButton.h"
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

int32_t VFormGrid::MeasureCell(int32_t inColumn, int32_t inRow, VRect& ioRect)
{
	ioRect.fBottom = ioRect.fTop;
	const VGridView* grid = GetGridView();
	const VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column || !column->GetData() || !grid->IsRowIndexValid(inRow))
		return kGridAnswerHandled;
	const int32_t dataRow = DisplayRowToDataRow(inRow);
	if (dataRow < 1 || IsBreakRow(inRow))
		return kGridAnswerHandled;
	const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(dataRow, column->GetData()->GetLevelCount() - 1));
	if (!value)
		return kGridAnswerHandled;
	VGridFont font;
	column->GetFont(font);
	if (const int32_t face = GetCellStyle(kGridStyleFontFace, inRow, inColumn); face != kGridNoStyle && face >= 0)
		font.SetFace(face);
	// A check box is as high as its box (a cell showing none measures nothing); a text beside
	// a button wraps in the rest of the cell.
	if (const std::unique_ptr<VGridCheckBox> box = MakeCellCheckBox(inColumn)) {
		if (box->GetState(*value) >= 0)
			ioRect.fBottom = ioRect.fTop + VGridCheckBox::kBoxSize + kCheckBoxMargins;
		return kGridAnswerHandled;
	}
	VRect text = ioRect;
	if (const std::unique_ptr<VGridCellButton> button = MakeCellButton(inColumn, inRow))
		text = button->ExcludeButton(ioRect, font);
	ioRect.fBottom = ioRect.fTop + column->GetCellDisplayer().MeasureCell(*value, text.GetWidth(), font);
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
