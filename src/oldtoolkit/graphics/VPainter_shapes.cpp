// Painter shapes: rectangles, ovals, rounded rectangles, polygons and regions drawn, erased,
// filled, framed and inverted with one GDI call between the selection of their tools and
// its restoration; lines with the pen's end-point rule; pixels.

#include "oldtoolkit/graphics/VPainter.h"

#include <cmath>

namespace oldulmo {

namespace {

int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

} // namespace

// --- Rectangles and ovals

RECT VPainter::MapBox(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inExtend) const
{
	if (!IsTransformed()) {
		const int32_t extra = inExtend ? 1 : 0;
		return { inX + originX, inY + originY, inX + inWidth + originX + extra, inY + inHeight + originY + extra };
	}
	const double extra = inExtend ? 1.0 : 0.0;
	return { MapX(inX), MapY(inY), Trunc((double(inX) + inWidth) * zoomH * scaleH + originX + extra), Trunc((double(inY) + inHeight) * zoomV * scaleV + originY + extra) };
}

void VPainter::DrawRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	const RECT box = MapBox(inX, inY, inWidth, inHeight, false);
	SelectFillBrush(false);
	SelectPen(false);
	Rectangle(hdc, box.left, box.top, box.right, box.bottom);
	RestorePen(false);
	RestoreFillBrush(false);
}

void VPainter::EraseRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	const RECT box = MapBox(inX, inY, inWidth, inHeight, true);
	SelectBackBrush();
	Rectangle(hdc, box.left, box.top, box.right, box.bottom);
	RestoreBackBrush();
}

void VPainter::FillRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	const RECT box = MapBox(inX, inY, inWidth, inHeight, true);
	SelectFillBrush(true);
	Rectangle(hdc, box.left, box.top, box.right, box.bottom);
	RestoreFillBrush(true);
}

void VPainter::FrameRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	const RECT box = MapBox(inX, inY, inWidth, inHeight, false);
	SelectPen(true);
	Rectangle(hdc, box.left, box.top, box.right, box.bottom);
	RestorePen(true);
}

void VPainter::DrawOval(const VShape& inShape)
{
	const RECT box = MapBox(inShape.x, inShape.y, inShape.width, inShape.height, false);
	SelectFillBrush(false);
	SelectPen(false);
	Ellipse(hdc, box.left, box.top, box.right, box.bottom);
	RestorePen(false);
	RestoreFillBrush(false);
}

void VPainter::EraseOval(const VShape& inShape)
{
	const RECT box = MapBox(inShape.x, inShape.y, inShape.width, inShape.height, false);
	SelectBackBrush();
	Ellipse(hdc, box.left, box.top, box.right, box.bottom);
	RestoreBackBrush();
}

void VPainter::FillOval(const VShape& inShape)
{
	const RECT box = MapBox(inShape.x, inShape.y, inShape.width, inShape.height, false);
	SelectFillBrush(true);
	Ellipse(hdc, box.left, box.top, box.right, box.bottom);
	RestoreFillBrush(true);
}

void VPainter::FrameOval(const VShape& inShape)
{
	const RECT box = MapBox(inShape.x, inShape.y, inShape.width, inShape.height, false);
	SelectPen(true);
	Ellipse(hdc, box.left, box.top, box.right, box.bottom);
	RestorePen(true);
}

#define QZ_PAINTER_ROUND_RECT(shape) \
	const RECT box = MapBox(shape.x, shape.y, shape.width, shape.height, false); \
	const int32_t ovalWidth = MapSizeH(shape.ovalWidth), ovalHeight = MapSizeV(shape.ovalHeight)

void VPainter::DrawRoundRect(const VRoundRect& inShape)
{
	QZ_PAINTER_ROUND_RECT(inShape);
	SelectFillBrush(false);
	SelectPen(false);
	RoundRect(hdc, box.left, box.top, box.right, box.bottom, ovalWidth, ovalHeight);
	RestorePen(false);
	RestoreFillBrush(false);
}

void VPainter::EraseRoundRect(const VRoundRect& inShape)
{
	QZ_PAINTER_ROUND_RECT(inShape);
	SelectBackBrush();
	RoundRect(hdc, box.left, box.top, box.right, box.bottom, ovalWidth, ovalHeight);
	RestoreBackBrush();
}

void VPainter::FillRoundRect(const VRoundRect& inShape)
{
	QZ_PAINTER_ROUND_RECT(inShape);
	SelectFillBrush(true);
	RoundRect(hdc, box.left, box.top, box.right, box.bottom, ovalWidth, ovalHeight);
	RestoreFillBrush(true);
}

void VPainter::FrameRoundRect(const VRoundRect& inShape)
{
	QZ_PAINTER_ROUND_RECT(inShape);
	SelectPen(true);
	RoundRect(hdc, box.left, box.top, box.right, box.bottom, ovalWidth, ovalHeight);
	RestorePen(true);
}

#undef QZ_PAINTER_ROUND_RECT

void VPainter::FillRectCheckered(const VShape& inShape)
{
	const uint32_t back = backColor, fill = fillColor;
	const VPattern pattern = fillPattern;
	SetLookBackColor(0);
	SetLookFillColor(2);
	SetFillPatternBits({ 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F });
	FillShapeRect(inShape);
	backColor = back;
	penDirty = backBrushDirty = true;
	fillColor = fill;
	SetFillPatternBits(pattern);
}

void VPainter::InvertRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	const RECT rect { inX + originX, inY + originY, inX + inWidth + originX, inY + inHeight + originY };
	::InvertRect(hdc, &rect);
}

void VPainter::HiliteFrameRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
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
		vertices.push_back({ MapX(point.x), MapY(point.y) });
	}
	return vertices;
}

void VPainter::PolygonCall(const VPolygon& inPolygon)
{
	const std::vector<POINT> vertices = DevicePolygon(inPolygon);
	Polygon(hdc, vertices.data(), int32_t(vertices.size()));
}

void VPainter::DrawPolygon(const VPolygon& inPolygon)
{
	if (inPolygon.count < 3)
		return;
	SelectFillBrush(false);
	SelectPen(false);
	PolygonCall(inPolygon);
	RestorePen(false);
	RestoreFillBrush(false);
}

void VPainter::ErasePolygon(const VPolygon& inPolygon)
{
	if (inPolygon.count < 3)
		return;
	SelectBackBrush();
	PolygonCall(inPolygon);
	RestoreBackBrush();
}

void VPainter::FillPolygon(const VPolygon& inPolygon)
{
	if (inPolygon.count < 3)
		return;
	SelectFillBrush(true);
	PolygonCall(inPolygon);
	RestoreFillBrush(true);
}

void VPainter::FramePolygon(const VPolygon& inPolygon)
{
	if (inPolygon.count < 3)
		return;
	SelectPen(true);
	PolygonCall(inPolygon);
	RestorePen(true);
}

void VPainter::InvertPolygon(const VPolygon& inPolygon)
{
	if (inPolygon.count < 3)
		return;
	const std::vector<POINT> vertices = DevicePolygon(inPolygon);
	HRGN region = CreatePolygonRgn(vertices.data(), int32_t(vertices.size()), ALTERNATE);
	InvertRgn(hdc, region);
	DeleteObject(region);
}

// --- Regions

void VPainter::EraseRegion(VRegion& ioRegion)
{
	const int32_t x = ioRegion.x, y = ioRegion.y;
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
	if (frameBrush && frameBrushPattern == penPattern && frameBrushColor == penColor)
		return;
	if (frameBrush)
		DeleteObject(frameBrush);
	frameBrush = MakePatternBrush(penPattern, penColor);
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
	FrameRgn(hdc, ioRegion.hrgn, frameBrush, int32_t(penSize), int32_t(penSize));
	ioRegion.SetPosition(x, y);
}

void VPainter::HiliteFrameRegion(VRegion& ioRegion)
{
	const int16_t mode = GetPenMode();
	SetPenMode(2);
	SelectPen(false);
	FrameRegion(ioRegion);
	RestorePen(false);
	SetPenMode(mode);
}

void VPainter::InvertRegion(VRegion& ioRegion)
{
	HRGN region = ioRegion.ReleaseHRGN(false);
	OffsetRgn(region, originX, originY);
	InvertRgn(hdc, region);
	OffsetRgn(region, -originX, -originY);
}

// --- Lines

void VPainter::StrokeLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2)
{
	int32_t x2 = inX2, y2 = inY2;
	if (penSize > 1.0) {
		if (inX1 == inX2) {
			y2 += y2 >= inY1 ? 1 : -1;
		} else if (inY1 == inY2) {
			x2 += x2 >= inX1 ? 1 : -1;
		} else {
			const int32_t adx = std::abs(inX2 - inX1), ady = std::abs(inY2 - inY1);
			if (adx >= (ady >> 1))
				x2 += inX2 >= inX1 ? 1 : -1;
			if (ady >= (adx >> 1))
				y2 += inY2 >= inY1 ? 1 : -1;
		}
	}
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
	StrokeLine(MapX(inLine.x), MapY(inLine.y), MapX(double(inLine.x) + inLine.width), MapY(endY));
	RestorePen(false);
}

void VPainter::DrawLineBy(int32_t inX, int32_t inY, int32_t inDX, int32_t inDY)
{
	const int32_t x = LineX(inX), y = LineY(inY);
	SelectPen(false);
	StrokeLine(x, y, x + LineStepX(inDX), y + LineStepY(inDY));
	RestorePen(false);
}

void VPainter::DrawCorner(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2, int32_t inX3, int32_t inY3)
{
	SelectPen(false);
	StrokeLine(LineX(inX1), LineY(inY1), LineX(inX2), LineY(inY2));
	StrokeLine(LineX(inX2), LineY(inY2), LineX(inX3), LineY(inY3));
	RestorePen(false);
}

void VPainter::DrawCornerBy(int32_t inX, int32_t inY, int32_t inDX1, int32_t inDY1, int32_t inDX2, int32_t inDY2)
{
	const int32_t x0 = LineX(inX), y0 = LineY(inY);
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
	for (size_t i = 0; i + 1 < inSteps.size(); i += 2) {
		if (i > 0 && inSteps[i] == 0 && inSteps[i + 1] == 0)
			break;
		const int32_t nextX = x + LineStepX(inSteps[i]), nextY = y + LineStepY(inSteps[i + 1]);
		StrokeLine(x, y, nextX, nextY);
		x = nextX;
		y = nextY;
	}
	RestorePen(false);
}

// --- Pixels

uint32_t VPainter::GetPixel(int32_t inX, int32_t inY) const { return ::GetPixel(hdc, inX + originX, inY + originY); }

void VPainter::SetPixel(int32_t inX, int32_t inY, uint32_t inColor) { ::SetPixel(hdc, inX + originX, inY + originY, inColor); }

const std::vector<std::vector<int16_t>>& VPainter::GetDashTable()
{
	static const std::vector<std::vector<int16_t>> kDashes = {
		{ 1, 7 }, { 1, 3 }, { 2, 6 }, { 2, 2 }, { 6, 2 }, { 3, 5 }, { 1, 1, 1, 1, 1, 1 }, { 1, 2 },
	};
	return kDashes;
}

} // namespace oldulmo
