// The bands of a list form (header, detail rows, break, footer) in the window, the row
// places the detail band shows, hit testing and the conversions between window points and
// the row template of the design.

#include "forms/lists/VFormListContext.h"

#include "forms/objects/VFormObject.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The arguments run top, left, bottom, right. Callers compute in 32 bits and narrow here, so the
// results have to fit in 16 bits.
MacRect MakeRect(int32_t inTop, int32_t inLeft, int32_t inBottom, int32_t inRight)
{
	return { int16_t(inTop), int16_t(inLeft), int16_t(inBottom), int16_t(inRight) };
}

} // namespace

// With true, the height of one row in the design, at least 1 because other methods divide by it.
// With false, the height of the whole detail band in the window.
int32_t VFormListContext::GetRowHeight(bool inDesign) const
{
	if (inDesign)
		return std::max(1, int32_t(GetDetailMarker()) - GetHeaderMarker());
	const MacRect detail = GetDetailRect();
	return detail.fBottom - detail.fTop;
}

// Cut at the frame's bottom when the window is shorter than the header, so the rectangle does not
// leave the frame.
MacRect VFormListContext::GetHeaderRect() const
{
	const MacRect frame = GetFormFrameRect();
	const int32_t height = std::max<int32_t>(0, GetHeaderMarker());
	return MakeRect(frame.fTop, frame.fLeft, std::min<int32_t>(frame.fTop + height, frame.fBottom), frame.fRight);
}

// The rows get what the header above and the break and footer below leave over. With a frame from
// 0 to 500, H 40, D 60 and F 100, the band runs from 40 to 460. In a short window it shrinks to an
// empty band, not a reversed one.
MacRect VFormListContext::GetDetailRect() const
{
	const MacRect frame = GetFormFrameRect();
	const int32_t top = std::min<int32_t>(frame.fTop + GetHeaderMarker(), frame.fBottom);
	const int32_t bottom = std::max<int32_t>(top, frame.fBottom - (GetFooterMarker() - GetDetailMarker()));
	return MakeRect(top, frame.fLeft, bottom, frame.fRight);
}

// The break band sits right above the footer: with D 60, B 80, F 100 and a frame from 0 to 500 it
// covers 460 to 480. In a short window its top stops at the frame's top.
MacRect VFormListContext::GetBreakRect() const
{
	const MacRect frame = GetFormFrameRect();
	const int32_t bottom = std::max<int32_t>(frame.fTop + (GetBreakMarker() - GetDetailMarker()), frame.fBottom - (GetFooterMarker() - GetBreakMarker()));
	return MakeRect(bottom - (GetBreakMarker() - GetDetailMarker()), frame.fLeft, bottom, frame.fRight);
}

MacRect VFormListContext::GetFooterRect() const
{
	const MacRect frame = GetFormFrameRect();
	const int32_t height = GetFooterMarker() - GetBreakMarker();
	// The footer is shown whole or not at all; a frame too short for it gives an empty rectangle
	// at the bottom edge.
	if (frame.fBottom - frame.fTop < height)
		return MakeRect(frame.fBottom, frame.fLeft, frame.fBottom, frame.fRight);
	return MakeRect(frame.fBottom - height, frame.fLeft, frame.fBottom, frame.fRight);
}

// The lower edge of a band, either as the design's marker or as the place it has in the window
// now. The two differ as soon as the window is not the design's size.
int32_t VFormListContext::GetMarkerPosition(ListBand inBand, bool inDesign) const
{
	switch (inBand) {
		case kBandHeader: return inDesign ? GetHeaderMarker() : GetHeaderRect().fBottom;
		case kBandDetail: return inDesign ? GetDetailMarker() : GetDetailRect().fBottom;
		case kBandBreak: return inDesign ? GetBreakMarker() : GetBreakRect().fBottom;
		case kBandFooter: return inDesign ? GetFooterMarker() : GetFormFrameRect().fBottom;
	}
	return 0;
}

int32_t VFormListContext::GetBandHeight(ListBand inBand) const
{
	// A band value other than header, break or footer is measured as the detail band.
	const MacRect band = inBand == kBandHeader ? GetHeaderRect() : inBand == kBandBreak ? GetBreakRect() : inBand == kBandFooter ? GetFooterRect() : GetDetailRect();
	return band.fBottom - band.fTop;
}

// The part of the row visible in the detail band. With rows of 20, a band from 40 to 460 and a
// scroll of 30, row 1 would span 30 to 50 and is cut to 40 to 50.
MacRect VFormListContext::GetRowRect(int32_t inRow) const
{
	const MacRect detail = GetDetailRect();
	const int32_t height = GetRowHeight(true);
	const int32_t top = detail.fTop + inRow * height - GetScrollY();
	const int32_t clippedTop = std::max<int32_t>(top, detail.fTop);
	const int32_t clippedBottom = std::min<int32_t>(top + height, detail.fBottom);
	// A row scrolled out of view gives an empty rectangle in the band's corner, which DrawRows
	// sees as nothing to draw.
	if (clippedBottom <= clippedTop)
		return MakeRect(detail.fTop, detail.fLeft, detail.fTop, detail.fLeft);
	return MakeRect(clippedTop, detail.fLeft, clippedBottom, detail.fRight);
}

// Finds the first row that meets the rectangle and how many row places it touches. The result is
// not limited to existing rows: it can be negative or lie past inCount, and callers have to bound
// it.
int32_t VFormListContext::GetVisibleRows(const MacRect& inRect, int32_t inCount, int32_t* outPlaces, int32_t* outFirstVisible) const
{
	const int32_t height = GetRowHeight(true);
	const int32_t rectHeight = std::max(0, inRect.fBottom - inRect.fTop);
	const int32_t detailTop = GetDetailRect().fTop;
	int32_t places = (rectHeight + height - 1) / height;
	const int32_t offset = inRect.fTop - detailTop + GetScrollY();
	// Rounds down for negative offsets too, where plain division would round towards zero: an
	// offset of -5 with rows of 20 gives row -1, not 0.
	const int32_t first = offset >= 0 ? offset / height : -((-offset + height - 1) / height);
	const int32_t partial = inRect.fTop - (detailTop + first * height - GetScrollY());
	// A first row cut at the top can uncover one more at the bottom. With rows of 20, a rectangle
	// of 50 and a scroll of 15, three places span 60, but 15 of that is hidden and the spare is
	// 10, so a fourth place shows.
	if (height * places - rectHeight < partial)
		++places;
	if (outPlaces)
		*outPlaces = places;
	// Names the first row whose top is in view; a cut row is kept when no record follows it.
	if (outFirstVisible)
		*outFirstVisible = (partial != 0 && first + 1 < inCount) ? first + 1 : first;
	if (first >= inCount)
		return first;
	return first;
}

void VFormListContext::GetVisibleRowRange(int32_t& outFirst, int32_t& outCount) const
{
	outFirst = outCount = 0;
	const int32_t count = GetRecordCount();
	if (count <= 0)
		return;
	int32_t places = 0;
	int32_t firstVisible = 0;
	(void)GetVisibleRows(GetDetailRect(), count, &places, &firstVisible);
	// Counted from 1 for the caller: row 0 is reported as 1. Without records both results stay 0.
	outFirst = firstVisible + 1;
	outCount = places;
}

// The top edge alone decides, so an object that reaches into the next band belongs to the one it
// starts in: 0 header, 1 detail, 2 break, 3 footer.
int32_t VFormListContext::GetBandOf(const MacRect& inRect) const
{
	if (inRect.fTop < GetHeaderMarker())
		return 0;
	if (inRect.fTop < GetDetailMarker())
		return 1;
	if (inRect.fTop < GetBreakMarker())
		return 2;
	return 3;
}

// Stricter than GetBandOf: both edges must lie within the row template. An object that starts in
// the row but ends below the detail marker is not reloaded for each record.
bool VFormListContext::LiesInDetailArea(const VFormObject& inObject) const
{
	const MacRect rect = inObject.GetRect();
	return rect.fTop >= GetHeaderMarker() && rect.fBottom <= GetDetailMarker();
}

void VFormListContext::AdjustListSettings()
{
	VFormContext::AdjustListSettings();
	fListOption = GetFormInfo().fRecord.fListOption;
}

// Tells the zone of a window point, and the row and object when there are some. The outputs are
// reset first, so an early return leaves a null object and row -1.
int32_t VFormListContext::FindObjectAt(int16_t inX, int16_t inY, bool inEnterableOnly, VFormObject** outObject, int32_t* outRow) const
{
	if (outObject)
		*outObject = nullptr;
	if (outRow)
		*outRow = -1;
	const MacRect detail = GetDetailRect();
	if (inY >= detail.fTop && inY < detail.fBottom && inX >= detail.fLeft && inX < detail.fRight) {
		const int32_t y = inY - GetHeaderRect().fBottom + GetScrollY();
		const int32_t contentHeight = GetRecordCount() * GetRowHeight(true);
		// With 3 records and rows of 20 the content is 60 high: 59 is still row 2, and 60 lies
		// below the rows.
		if (y < 0 || y >= contentHeight)
			return kListZoneBelowRows;
		const int32_t row = y / GetRowHeight(true);
		if (outRow)
			*outRow = row;
		if (outObject) {
			int16_t x = inX;
			int16_t designY = inY;
			ConvertPointFromWindow(x, designY);
			// The point is now in design coordinates, where one template stands for all rows. The
			// loop goes on after a hit, so the last match in the list's order is returned.
			for (VFormObject* object : GetCurrentObjects())
				if (LiesInDetailArea(*object) && object->HitTest(x, designY) && (!inEnterableOnly || object->CanTakeFocus(1, row, nullptr, true)))
					*outObject = object;
		}
		return kListZoneRow;
	}
	if (outObject) {
		int16_t x = inX;
		int16_t y = inY;
		ConvertPointFromWindow(x, y);
		*outObject = TopmostObjectAt(x, y, inEnterableOnly);
		// Outside the detail band no row is meant, so an object of the row template is not a valid
		// hit.
		if (*outObject && LiesInDetailArea(**outObject))
			*outObject = nullptr;
	}
	return kListZoneOutside;
}

// Turns a window point into one of the design by undoing the offset DrawList uses for the band
// under it. The footer gets no horizontal scroll, since it is drawn without it.
void VFormListContext::ConvertPointFromWindow(int16_t& ioX, int16_t& ioY) const
{
	// The window point is kept before the two parameters are overwritten.
	fLastWindowX = ioX;
	fLastWindowY = ioY;
	const MacRect frame = GetFormFrameRect();
	int32_t x = ioX - frame.fLeft;
	int32_t y = ioY - frame.fTop;
	const int32_t headerBottom = GetHeaderRect().fBottom - frame.fTop;
	const MacRect detail = GetDetailRect();
	const MacRect breakBand = GetBreakRect();
	if (y < headerBottom)
		x += GetScrollX();
	else if (y < detail.fBottom - frame.fTop) {
		// Folds the row under the point onto the template. With a header of 40, rows of 20, a
		// scroll of 10 and y at 95, the row is 65 / 20 = 3 and y becomes 95 + 10 - 60 = 45.
		const int32_t height = GetRowHeight(true);
		const int32_t row = (GetScrollY() + y - headerBottom) / height;
		x += GetScrollX();
		y += GetScrollY() - row * height;
	} else if (y < breakBand.fBottom - frame.fTop) {
		x += GetScrollX();
		y += GetBreakMarker() - (breakBand.fBottom - frame.fTop);
	} else
		y += GetFooterMarker() - (frame.fBottom - frame.fTop);
	ioX = int16_t(x);
	ioY = int16_t(y);
}

// The way back from design to window. A negative row means the one being drawn or edited, taken
// from fObjectRow.
MacRect VFormListContext::ConvertListRectToWindow(const MacRect& inRect, int32_t inRow) const
{
	const MacRect frame = GetFormFrameRect();
	const int32_t row = inRow < 0 ? fObjectRow : inRow;
	const int32_t dx = frame.fLeft - GetScrollX();
	const int32_t breakBottom = GetBreakRect().fBottom;
	auto shift = [](const MacRect& inR, int32_t inDx, int32_t inDy) { return MakeRect(inR.fTop + inDy, inR.fLeft + inDx, inR.fBottom + inDy, inR.fRight + inDx); };
	const int16_t H = GetHeaderMarker(), D = GetDetailMarker(), B = GetBreakMarker(), F = GetFooterMarker();
	if (inRect.fTop < H) {
		MacRect out = shift(inRect, dx, frame.fTop);
		// An object reaching from the header to the detail marker or beyond stretches with the
		// window: its top stays and its bottom follows the break band. With the frame at 0, a
		// break bottom of 480 and B 80, a design bottom of 70 becomes 470.
		if (inRect.fBottom >= D)
			out.fBottom = int16_t(out.fBottom + (breakBottom - frame.fTop - B));
		return out;
	}
	if (inRect.fTop < D) {
		// An object that starts right at the header marker and ends in the break band is placed
		// once across all rows, not repeated in each.
		if (inRect.fTop == H && inRect.fBottom > D && inRect.fBottom <= B) {
			MacRect out = shift(inRect, dx, frame.fTop);
			out.fBottom = int16_t(out.fBottom + (breakBottom - frame.fTop - B));
			return out;
		}
		// With no row known, the answer covers the full height of the detail band, and the object
		// gives just its left and right edges.
		if (row < 0) {
			const MacRect detail = GetDetailRect();
			return MakeRect(GetHeaderRect().fBottom, inRect.fLeft + dx, detail.fBottom, inRect.fRight + dx);
		}
		return shift(inRect, dx, frame.fTop + row * GetRowHeight(true) - GetScrollY());
	}
	if (inRect.fTop < B)
		return shift(inRect, dx, breakBottom - B);
	return shift(inRect, frame.fLeft, frame.fBottom - F);
}

// The width comes from the base class; its height is replaced. For 100 rows of 20, a frame of 500
// and a detail band of 420 the height is 2080, which leaves 1580 to scroll, just enough to bring
// the last row to the band's bottom.
void VFormListContext::GetContentExtent(int32_t& outWidth, int32_t& outHeight)
{
	int32_t height = 0;
	VFormContext::GetContentExtent(outWidth, height);
	// The rows scroll inside the detail band: what lies outside it stays.
	outHeight = std::max(0, GetRecordCount() * GetRowHeight(true) + (GetFormFrameRect().fBottom - GetFormFrameRect().fTop) - (GetDetailRect().fBottom - GetDetailRect().fTop));
}

// Scrolls by the least that brings the row into view, and not at all when it is fully visible. A
// row equal to the record count is accepted: the place after the last record.
void VFormListContext::ScrollToRow(int32_t inRow)
{
	if (inRow < 0 || inRow > GetRecordCount())
		return;
	const MacRect detail = GetDetailRect();
	const int32_t height = GetRowHeight(true);
	const int32_t top = detail.fTop + inRow * height - GetScrollY();
	int32_t target = GetScrollY();
	if (top < detail.fTop)
		target -= detail.fTop - top;
	else if (top + height > detail.fBottom)
		target += std::min(top + height - detail.fBottom, top - detail.fTop);
	if (target != GetScrollY() && ScrollVerticallyTo(target))
		InvalidateRows();
}

// Brings a highlighted row into view, moving as little as possible. Mode 1 has a single selected
// row, mode 2 a set of rows; other modes do nothing.
void VFormListContext::ScrollToFirstHighlighted()
{
	if (GetHighlightMode() == 1) {
		if (GetSelectedRow() >= 0)
			ScrollToRow(GetSelectedRow());
		return;
	}
	if (GetHighlightMode() != 2)
		return;
	// With nothing highlighted, the list goes back to its top.
	if (IsHighlightEmpty()) {
		if (ScrollVerticallyTo(0))
			InvalidateRows();
		return;
	}
	const MacRect detail = GetDetailRect();
	const int32_t count = GetRecordCount();
	int32_t places = 0;
	const int32_t first = GetVisibleRows(detail, count, &places, nullptr);
	int32_t partial = -1;
	for (int32_t row = std::max(0, first); row < first + places && row < count; ++row) {
		if (!IsRowHighlighted(row))
			continue;
		const int32_t top = detail.fTop + row * GetRowHeight(true) - GetScrollY();
		// One highlighted row fully in view is enough, so the list stays where it is.
		if (top >= detail.fTop && top + GetRowHeight(true) <= detail.fBottom)
			return;
		if (partial < 0)
			partial = row;
	}
	// A highlighted row cut by the band's edge is preferred to one out of view. The chosen row is
	// scrolled to the top of the band.
	const int32_t target = partial >= 0 ? partial : GetFirstHighlightedRow();
	if (target >= 0 && ScrollVerticallyTo(target * GetRowHeight(true)))
		InvalidateRows();
}
