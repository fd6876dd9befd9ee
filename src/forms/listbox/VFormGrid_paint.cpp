// The list box's painting of its cells.

#include "forms/listbox/VFormGridObject.h"

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/panes/cells/VCellScrolledView.h"

#include <memory>

using namespace ulmo;

namespace {

// A font's horizontal alignment that follows the value.
constexpr int32_t kAutomaticAlignment = 7;
constexpr int32_t kAlignmentLeft = 0;
constexpr int32_t kAlignmentRight = 2;

} // namespace

int32_t VFormGrid::PaintCellContent(const VRegion&, VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VRect& inRect, bool, uint16_t)
{
	const VGridView* grid = GetGridView();
	if (!grid || ioFrame.GetHGroup() != kCellHGroupCells)
		return kGridAnswerHandled;
	const VGridColumn* column = grid->GetGridColumn(inColumn);
	if (!column || !column->GetData() || !grid->IsRowIndexValid(inRow))
		return kGridAnswerHandled;
	const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(inRow, 0));
	if (!value)
		return kGridAnswerHandled;
	VGridFont font;
	column->GetFont(font);
	if (font.GetHorizontalAlignment() == kAutomaticAlignment)
		font.SetHorizontalAlignment(value->IsNumeric() ? kAlignmentRight : kAlignmentLeft);
	column->GetCellDisplayer().DrawValue(ioFrame, *value, inRect, font, font.GetColor().GetColor());
	return kGridAnswerHandled;
}
