// Painter shapes: rectangles, ovals, rounded rectangles, polygons and regions drawn, erased,
// filled, framed and inverted with one GDI call between the selection of their tools and
// its restoration; lines with the pen's end-point rule; pixels.

#include "oldtoolkit/graphics/VPainter.h"

#include <cmath>

namespace oldulmo {

namespace {

// Draws shapes by mapping them to device coordinates, selecting pen and brushes, calling GDI and
// restoring the tools. BoxShape does this for rectangles, ovals and rounded rectangles,
// PolygonShape for polygons, and line methods bring device points to StrokeLine between one
// SelectPen and its RestorePen. Methods that borrow a colour, pattern or pen mode put the former
// one back. Where a colour field is written directly, the tools made from it are marked dirty so
// that they are not used stale.
int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

} // namespace

// --- Rectangles and ovals

RECT VPainter::MapBox(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inExtend) const
{
	if (!IsTransformed()) {
		// Without a pen, GDI's Rectangle stops one pixel short at the right and bottom; the extra
		// pixel makes up for it.
		const int32_t extra = inExtend ? 1 : 0;
		return { inX + originX, inY + originY, inX + inWidth + originX + extra, inY + inHeight + originY + extra };
	}
	const double extra = inExtend ? 1.0 : 0.0;
	// The far edge is mapped from x + width, so that neighbours meet: at a zoom of 1.5 with no
	// origin, a box at 1 of width 1 ends at 3, where a box at 2 begins. The extra is added after
	// the multiplication and stays one device pixel.
	return { MapX(inX), MapY(inY), Trunc((double(inX) + inWidth) * zoomH * scaleH + originX + extra), Trunc((double(inY) + inHeight) * zoomV * scaleV + originY + extra) };
}

void VPainter::SelectTools(Tools inTools)
{
	// The flags given here must match those in RestoreTools, and each selection needs its
	// restoration before the next shape.
	switch (inTools) {
	case Tools::kDraw:
		SelectFillBrush(false);
		SelectPen(false);
		break;
	case Tools::kErase: SelectBackBrush(); break;
	case Tools::kFill: SelectFillBrush(true); break;
	case Tools::kFrame: SelectPen(true); break;
	}
}

void VPainter::RestoreTools(Tools inTools)
{
	switch (inTools) {
	case Tools::kDraw:
		// The pen was selected last and is restored first.
		RestorePen(false);
		RestoreFillBrush(false);
		break;
	case Tools::kErase: RestoreBackBrush(); break;
	case Tools::kFill: RestoreFillBrush(true); break;
	case Tools::kFrame: RestorePen(true); break;
	}
}

void VPainter::BoxShape(Tools inTools, BoxKind inKind, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int32_t inOvalWidth, int32_t inOvalHeight)
{
	// Erased and filled rectangles, drawn without a pen, take the edges a pen would draw.
	const bool extend = inKind == BoxKind::kRectangle && (inTools == Tools::kErase || inTools == Tools::kFill);
	// Mapped once for the three kinds; ovals and rounded rectangles come without the extra edge.
	const RECT box = MapBox(inX, inY, inWidth, inHeight, extend);
	SelectTools(inTools);
	switch (inKind) {
	case BoxKind::kRectangle: Rectangle(hdc, box.left, box.top, box.right, box.bottom); break;
	case BoxKind::kOval: Ellipse(hdc, box.left, box.top, box.right, box.bottom); break;
	// The corner ovals are sizes, so they are zoomed and scaled without the origin.
	case BoxKind::kRoundRect: RoundRect(hdc, box.left, box.top, box.right, box.bottom, MapSizeH(inOvalWidth), MapSizeV(inOvalHeight)); break;
	}
	RestoreTools(inTools);
}

void VPainter::DrawRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { BoxShape(Tools::kDraw, BoxKind::kRectangle, inX, inY, inWidth, inHeight); }
void VPainter::EraseRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { BoxShape(Tools::kErase, BoxKind::kRectangle, inX, inY, inWidth, inHeight); }
void VPainter::FillRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { BoxShape(Tools::kFill, BoxKind::kRectangle, inX, inY, inWidth, inHeight); }
void VPainter::FrameRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { BoxShape(Tools::kFrame, BoxKind::kRectangle, inX, inY, inWidth, inHeight); }
void VPainter::DrawOval(const VShape& inShape) { BoxShape(Tools::kDraw, BoxKind::kOval, inShape.x, inShape.y, inShape.width, inShape.height); }
void VPainter::EraseOval(const VShape& inShape) { BoxShape(Tools::kErase, BoxKind::kOval, inShape.x, inShape.y, inShape.width, inShape.height); }
void VPainter::FillOval(const VShape& inShape) { BoxShape(Tools::kFill, BoxKind::kOval, inShape.x, inShape.y, inShape.width, inShape.height); }
void VPainter::FrameOval(const VShape& inShape) { BoxShape(Tools::kFrame, BoxKind::kOval, inShape.x, inShape.y, inShape.width, inShape.height); }
void VPainter::DrawRoundRect(const VRoundRect& inShape) { BoxShape(Tools::kDraw, BoxKind::kRoundRect, inShape.x, inShape.y, inShape.width, inShape.height, inShape.ovalWidth, inShape.ovalHeight); }
void VPainter::EraseRoundRect(const VRoundRect& inShape) { BoxShape(Tools::kErase, BoxKind::kRoundRect, inShape.x, inShape.y, inShape.width, inShape.height, inShape.ovalWidth, inShape.ovalHeight); }
void VPainter::FillRoundRect(const VRoundRect& inShape) { BoxShape(Tools::kFill, BoxKind::kRoundRect, inShape.x, inShape.y, inShape.width, inShape.height, inShape.ovalWidth, inShape.ovalHeight); }
void VPainter::FrameRoundRect(const VRoundRect& inShape) { BoxShape(Tools::kFrame, BoxKind::kRoundRect, inShape.x, inShape.y, inShape.width, inShape.height, inShape.ovalWidth, inShape.ovalHeight); }

void VPainter::FillRectCheckered(const VShape& inShape)
{
	// The present colours and pattern are kept aside because the setters below overwrite them.
	const uint32_t back = backColor, fill = fillColor;
	const VPattern pattern = fillPattern;
	SetLookBackColor(0);
	SetLookFillColor(2);
	SetFillPatternBits({ 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F });
	FillShapeRect(inShape);
	backColor = back;
	// The back colour was written straight into its field, so the pen and back brush have to be
	// marked for rebuilding by hand.
	penDirty = backBrushDirty = true;
	fillColor = fill;
	SetFillPatternBits(pattern);
}

void VPainter::InvertRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	// The origin is added but zoom and scale are not. A second call with the same rectangle brings
	// the pixels back.
	const RECT rect { inX + originX, inY + originY, inX + inWidth + originX, inY + inHeight + originY };
	::InvertRect(hdc, &rect);
}

void VPainter::HiliteFrameRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	// Read before the change, so that the caller's pen mode can be put back after the frame.
	const int16_t mode = GetPenMode();
	SetPenMode(2);
	FrameRect(inX, inY, inWidth, inHeight);
	SetPenMode(mode);
}

// --- Polygons

std::vector<POINT> VPainter::DevicePolygon(const VPolygon& inPolygon) const
{
	std::vector<POINT> vertices;
	vertices.reserve(size_t(inPolygon.count));
	for (int32_t i = 0; i < inPolygon.count; ++i) {
		const VPoint point = inPolygon.GetPoint(i);
		// Each vertex is mapped by itself, so a polygon grows with zoom and scale, which a region
		// does not.
		vertices.push_back({ MapX(point.x), MapY(point.y) });
	}
	return vertices;
}

void VPainter::PolygonCall(const VPolygon& inPolygon)
{
	const std::vector<POINT> vertices = DevicePolygon(inPolygon);
	// Polygon joins the last vertex to the first itself and draws with whatever tools are
	// selected, so callers select them beforehand.
	Polygon(hdc, vertices.data(), int32_t(vertices.size()));
}

void VPainter::PolygonShape(Tools inTools, const VPolygon& inPolygon)
{
	// Fewer than three points enclose no area. The test precedes the selection of tools, so there
	// is nothing to restore on this way out.
	if (inPolygon.count < 3)
		return;
	SelectTools(inTools);
	PolygonCall(inPolygon);
	RestoreTools(inTools);
}

void VPainter::DrawPolygon(const VPolygon& inPolygon) { PolygonShape(Tools::kDraw, inPolygon); }
void VPainter::ErasePolygon(const VPolygon& inPolygon) { PolygonShape(Tools::kErase, inPolygon); }
void VPainter::FillPolygon(const VPolygon& inPolygon) { PolygonShape(Tools::kFill, inPolygon); }
void VPainter::FramePolygon(const VPolygon& inPolygon) { PolygonShape(Tools::kFrame, inPolygon); }

void VPainter::InvertPolygon(const VPolygon& inPolygon)
{
	if (inPolygon.count < 3)
		return;
	const std::vector<POINT> vertices = DevicePolygon(inPolygon);
	// ALTERNATE leaves out areas covered an even number of times, as where a polygon crosses
	// itself.
	HRGN region = CreatePolygonRgn(vertices.data(), int32_t(vertices.size()), ALTERNATE);
	InvertRgn(hdc, region);
	DeleteObject(region);
}

// --- Regions

void VPainter::EraseRegion(VRegion& ioRegion)
{
	const int32_t x = ioRegion.x, y = ioRegion.y;
	// The caller's own region is moved into place for the painting and moved back at the end, so
	// its position is unchanged after the call.
	ioRegion.SetPosition(x + originX, y + originY);
	SelectBackBrush();
	PaintRgn(hdc, ioRegion.hrgn);
	RestoreBackBrush();
	ioRegion.SetPosition(x, y);
}

void VPainter::FillRegion(VRegion& ioRegion)
{
	SelectFillBrush(true);
	if (IsTransformed()) {
		// Only the position follows the zoom and scale: a region keeps its area.
		VRegion copy(ioRegion);
		// MapX and MapY already include the origin, which is why it is not added again as in the
		// other branch.
		copy.SetPosition(MapX(ioRegion.x), MapY(ioRegion.y));
		PaintRgn(hdc, copy.hrgn);
	} else {
		const int32_t x = ioRegion.x, y = ioRegion.y;
		ioRegion.SetPosition(x + originX, y + originY);
		PaintRgn(hdc, ioRegion.hrgn);
		ioRegion.SetPosition(x, y);
	}
	RestoreFillBrush(true);
}

void VPainter::MakeFrameBrushCurrent()
{
	// The brush is kept from call to call and rebuilt when the pen's pattern or colour has changed
	// since it was made.
	if (frameBrush && frameBrushPattern == penPattern && frameBrushColor == penColor)
		return;
	// The painter owns this brush, so the old one is deleted before its handle is overwritten.
	if (frameBrush)
		DeleteObject(frameBrush);
	frameBrush = MakePatternBrush(penPattern, penColor);
	// Recorded with the new brush; without these two copies the test above could not tell that it
	// is out of date.
	frameBrushPattern = penPattern;
	frameBrushColor = penColor;
}

void VPainter::FrameRegion(VRegion& ioRegion)
{
	if (IsTransformed())
		return;
	MakeFrameBrushCurrent();
	SetDrawingMode(kModeFrame);
	const int32_t x = ioRegion.x, y = ioRegion.y;
	ioRegion.SetPosition(x + originX, y + originY);
	// The thickness loses its fraction: a pen size of 2.7 frames with 2 pixels.
	FrameRgn(hdc, ioRegion.hrgn, frameBrush, int32_t(penSize), int32_t(penSize));
	ioRegion.SetPosition(x, y);
}

void VPainter::HiliteFrameRegion(VRegion& ioRegion)
{
	const int16_t mode = GetPenMode();
	// Set before the pen is selected and put back after it is restored, so the two changes nest.
	SetPenMode(2);
	SelectPen(false);
	FrameRegion(ioRegion);
	RestorePen(false);
	SetPenMode(mode);
}

void VPainter::InvertRegion(VRegion& ioRegion)
{
	HRGN region = ioRegion.ReleaseHRGN(false);
	// The handle is shifted by the origin, inverted and shifted back by the same amount. It is not
	// deleted here, since the region goes on using it.
	OffsetRgn(region, originX, originY);
	InvertRgn(hdc, region);
	OffsetRgn(region, -originX, -originY);
}

// --- Lines

void VPainter::StrokeLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2)
{
	// Expects device coordinates. LineTo leaves out the end point, so lines with a pen wider than
	// 1 are lengthened by a pixel in their own direction.
	int32_t x2 = inX2, y2 = inY2;
	if (penSize > 1.0) {
		if (inX1 == inX2) {
			// From 10 to 20 the end becomes 21, and from 20 to 10 it becomes 9. A line without
			// length counts as running forward.
			y2 += y2 >= inY1 ? 1 : -1;
		} else if (inY1 == inY2) {
			x2 += x2 >= inX1 ? 1 : -1;
		} else {
			// A slanted line is lengthened along an axis when its extent there is at least half
			// the other one. With extents of 10 and 4, x grows because 10 >= 2, but y does not
			// because 4 < 5.
			const int32_t adx = std::abs(inX2 - inX1), ady = std::abs(inY2 - inY1);
			if (adx >= (ady >> 1))
				x2 += inX2 >= inX1 ? 1 : -1;
			if (ady >= (adx >> 1))
				y2 += inY2 >= inY1 ? 1 : -1;
		}
	}
	// The path holds this one line, and StrokePath draws it with the pen the caller has selected.
	BeginPath(hdc);
	MoveToEx(hdc, inX1, inY1, nullptr);
	LineTo(hdc, x2, y2);
	EndPath(hdc);
	if (!StrokePath(hdc))
		(void)::GetLastError();
}

void VPainter::DrawLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2)
{
	SelectPen(false);
	StrokeLine(LineX(inX1), LineY(inY1), LineX(inX2), LineY(inY2));
	RestorePen(false);
}

void VPainter::DrawLine(const VLine& inLine)
{
	// From the line's position to its other end, above it when rising.
	const double endY = inLine.rising ? double(inLine.y) - inLine.height : double(inLine.y) + inLine.height;
	SelectPen(false);
	// Both ends go through MapX and MapY, which cut after the origin is added, unlike the other
	// line methods, which use LineX and LineY.
	StrokeLine(MapX(inLine.x), MapY(inLine.y), MapX(double(inLine.x) + inLine.width), MapY(endY));
	RestorePen(false);
}

void VPainter::DrawLineBy(int32_t inX, int32_t inY, int32_t inDX, int32_t inDY)
{
	const int32_t x = LineX(inX), y = LineY(inY);
	SelectPen(false);
	// The step is mapped on its own rather than the end point. At a zoom of 1.5 with no origin, a
	// start of 1 and a step of 1 give 1 + 1 = 2, while DrawLine to 2 would end at 3.
	StrokeLine(x, y, x + LineStepX(inDX), y + LineStepY(inDY));
	RestorePen(false);
}

void VPainter::DrawCorner(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2, int32_t inX3, int32_t inY3)
{
	SelectPen(false);
	// Both strokes map the middle point in the same way, so they meet exactly, and they share one
	// pen selection.
	StrokeLine(LineX(inX1), LineY(inY1), LineX(inX2), LineY(inY2));
	StrokeLine(LineX(inX2), LineY(inY2), LineX(inX3), LineY(inY3));
	RestorePen(false);
}

void VPainter::DrawCornerBy(int32_t inX, int32_t inY, int32_t inDX1, int32_t inDY1, int32_t inDX2, int32_t inDY2)
{
	const int32_t x0 = LineX(inX), y0 = LineY(inY);
	// The corner is kept in device coordinates and the second step is added to it, so the strokes
	// join without a rounding gap.
	const int32_t x1 = x0 + LineStepX(inDX1), y1 = y0 + LineStepY(inDY1);
	SelectPen(false);
	StrokeLine(x0, y0, x1, y1);
	StrokeLine(x1, y1, x1 + LineStepX(inDX2), y1 + LineStepY(inDY2));
	RestorePen(false);
}

void VPainter::DrawLinesBy(int32_t inX, int32_t inY, const std::vector<int32_t>& inSteps)
{
	int32_t x = LineX(inX), y = LineY(inY);
	SelectPen(false);
	// The steps come in pairs of x and y; an odd value left at the end is ignored.
	for (size_t i = 0; i + 1 < inSteps.size(); i += 2) {
		// A pair of zeros ends the list, except as the first pair: 3, 0, 0, 0, 5, 0 draws one
		// line.
		if (i > 0 && inSteps[i] == 0 && inSteps[i + 1] == 0)
			break;
		const int32_t nextX = x + LineStepX(inSteps[i]), nextY = y + LineStepY(inSteps[i + 1]);
		StrokeLine(x, y, nextX, nextY);
		// The next step starts from the rounded device point, which keeps the strokes joined.
		x = nextX;
		y = nextY;
	}
	RestorePen(false);
}

// --- Pixels

uint32_t VPainter::GetPixel(int32_t inX, int32_t inY) const { return ::GetPixel(hdc, inX + originX, inY + originY); }

// The origin is added but zoom and scale are not, as in GetPixel.
void VPainter::SetPixel(int32_t inX, int32_t inY, uint32_t inColor) { ::SetPixel(hdc, inX + originX, inY + originY, inColor); }

void VPainter::FloodFill(int32_t inX, int32_t inY, uint32_t inColor, int32_t)
{
	// The colour at the starting point is the one to be replaced. CLR_INVALID means the point
	// cannot be read, for example outside the clip, and nothing is filled.
	const COLORREF found = GetPixel(inX, inY);
	if (found == CLR_INVALID)
		return;
	const uint32_t fill = fillColor;
	// The colour has to be set before the tools are selected, so that the fill brush is made from
	// it.
	SetFillColor(inColor);
	SelectTools(Tools::kFill);
	// FLOODFILLSURFACE spreads as long as it meets the found colour and stops at whatever differs.
	ExtFloodFill(hdc, inX + originX, inY + originY, found, FLOODFILLSURFACE);
	RestoreTools(Tools::kFill);
	fillColor = fill;
	// The field was written directly, so the brush made for this fill is marked for rebuilding.
	fillBrushDirty = true;
}

const std::vector<std::vector<int16_t>>& VPainter::GetDashTable()
{
	// Built at the first call and shared by later ones. Entries differ in length but hold an even
	// number of values, so callers must use each entry's own size.
	static const std::vector<std::vector<int16_t>> kDashes = {
		{ 1, 7 }, { 1, 3 }, { 2, 6 }, { 2, 2 }, { 6, 2 }, { 3, 5 }, { 1, 1, 1, 1, 1, 1 }, { 1, 2 },
	};
	return kDashes;
}

} // namespace oldulmo
