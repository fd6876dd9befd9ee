/*
 * Turns a mouse position into the details a list box reports with an event: the cell under it, its
 * data row, and the rectangles of the cell, the row and the pane area. FillEventInfo gets the hit
 * from FindDataCellAt, which subtracts the view's origin because the view works in its own
 * coordinates. The rectangles are shifted back by that same origin, so they line up with the
 * reported mouse position. Without a grid view nothing is written.
 */
#include "forms/listbox/VFormGridObject.h"

#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/paint/VRect.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <utility>

using namespace ulmo;

namespace {

// The cells' panes, the locked one and the scrolling one, in the view's coordinates.
VRect GridCellsRect(const VGridView& inView)
{
	const VCellScrolledView* user = inView.GetUserFrame();
	if (!user)
		return {};
	const VCellScrolledView* locked = inView.GetFrame(kCellVGroupLocked, kCellHGroupCells);
	// A locked pane 80 wide beside a scrolling one 200 wide gives 0 to 280; with no locked columns
	// it is 0 to 200.
	const double lockedWidth = inView.GetLockedColumnCount() > 0 && locked ? locked->GetWidth() : 0;
	return VRect::FromSize(0, user->GetY(), lockedWidth + user->GetWidth(), user->GetHeight());
}

VJSONValue RectValue(const VRect& inRect)
{
	VRefPtr<VJSONObject> rect(new VJSONObject, false);
	rect->SetPropertyAsLong(VString("left"), sLONG(inRect.fLeft));
	rect->SetPropertyAsLong(VString("top"), sLONG(inRect.fTop));
	rect->SetPropertyAsLong(VString("right"), sLONG(inRect.fRight));
	rect->SetPropertyAsLong(VString("bottom"), sLONG(inRect.fBottom));
	return VJSONValue(rect.Get());
}

} // namespace

VPoint VFormGrid::GetViewOrigin() const
{
	const MacRect rect = GetRect();
	return VPoint{ double(rect.fLeft), double(rect.fTop) };
}

int32_t VFormGrid::FindDataCellAt(int32_t inX, int32_t inY, int32_t& outColumn) const
{
	outColumn = 0;
	const VGridView* view = GetGridView();
	if (!view)
		return 0;
	const VPoint origin = GetViewOrigin();
	sLONG column = 0, row = 0;
	// outColumn is set after the whole test passes, so a miss leaves column and row both 0.
	if (!view->FindCellAtPos(VPoint{ inX - origin.fX, inY - origin.fY }, column, row) || !view->IsColumnIndexValid(column) || row < 1 || row > GetRowCount())
		return 0;
	outColumn = column;
	return row;
}

void VFormGrid::FillEventInfo(int32_t inX, int32_t inY, VJSONObject& ioInfo) const
{
	const VGridView* view = GetGridView();
	if (!view)
		return;
	const VPoint origin = GetViewOrigin();
	int32_t column = 0;
	const int32_t row = FindDataCellAt(inX, inY, column);
	ioInfo.SetPropertyAsLong(VString("mouseX"), inX);
	ioInfo.SetPropertyAsLong(VString("mouseY"), inY);
	ioInfo.SetPropertyAsLong(VString("cell"), column);
	ioInfo.SetPropertyAsLong(VString("row"), row != 0 ? DisplayRowToDataRow(row) : 0);
	const VRect cell = column != 0 ? view->GetCellRect(column, row) : VRect{};
	const VRect rowRect = row != 0 ? view->GetRowRect(row) : VRect{};
	// Empty rectangles stay unshifted, so a miss does not report the view's origin as a position.
	for (const auto& [name, rect] : { std::pair{ "cellRect", cell }, std::pair{ "gridRect", GridCellsRect(*view) }, std::pair{ "rowRect", rowRect } })
		ioInfo.SetProperty(VString(name), RectValue(rect.IsEmpty() ? VRect{} : rect.Offset(origin.fX, origin.fY)));
}
