// The list box's cells measured for the rows sized to their content.

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "platform/paint/VRect.h"

#include <memory>

using namespace ulmo;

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
	ioRect.fBottom = ioRect.fTop + column->GetCellDisplayer().MeasureCell(*value, ioRect.GetWidth(), font);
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
