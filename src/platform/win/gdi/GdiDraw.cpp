// The drawing calls: shapes with the selected pen and brush, lines and paths, regions, pixels.
// GDI's rules for pixels: a rectangle drawn without a pen leaves its right and bottom edges;
// with a pen its outline lies on them.

#include "platform/win/gdi/GdiDC.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

using ulmo::VColor;
using ulmo::VGraphicContext;
using ulmo::VImage;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VRegion;

namespace {


// The style is masked first because fStyle can also carry cap, join and type flags.
bool HasPen(HDC inDC)
{
	HPEN pen = inDC->GetState().fPen;
	return pen && (pen->fStyle & PS_STYLE_MASK) != PS_NULL;
}

bool HasBrush(HDC inDC)
{
	HBRUSH brush = inDC->GetState().fBrush;
	return brush && brush->fStyle != BS_NULL;
}

// The pen's colour and width in the context; half a pixel to centre odd widths on pixels.
double ApplyPen(HDC inDC, VGraphicContext& ioContext)
{
	HPEN pen = inDC->GetState().fPen;
	// A width of 0 still draws one pixel. Callers must have passed HasPen, since the pen is not
	// tested for null here.
	const LONG width = std::max<LONG>(pen->fWidth, 1);
	ioContext.SetLineColor(VColor::WIN_FromCOLORREF(pen->fBrush.lbColor & 0xFFFFFF));
	ioContext.SetLineWidth(width);
	// A line of width 1 at x = 10 is moved to 10.5 and covers just pixel 10; one of width 2 stays
	// at 10 and covers pixels 9 and 10.
	return width % 2 ? 0.5 : 0;
}

// True means stop. Callers test it first in their conditions, so whatever follows the || can use
// the DC.
bool Refuse(HDC inDC)
{
	if (inDC)
		return false;
	SetLastError(kGdiErrorInvalidHandle);
	return true;
}

void Log(HDC inDC, const char* inCall, std::initializer_list<LONG> inArgs, HGDIOBJ inObject = nullptr)
{
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine(inCall, inArgs, inObject ? GdiDescribeObject(inObject) : std::string()));
}

// A box in device pixels, its corners put in order.
VRect DeviceBox(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	return VRect { double(inDC->DeviceX(std::min(inLeft, inRight))), double(inDC->DeviceY(std::min(inTop, inBottom))), double(inDC->DeviceX(std::max(inLeft, inRight))), double(inDC->DeviceY(std::max(inTop, inBottom))) };
}

// Without a pen, the fill stops a pixel short of the right and bottom edges.
VRect FillBox(HDC inDC, const VRect& inBox) { return HasPen(inDC) ? inBox : VRect { inBox.fLeft, inBox.fTop, inBox.fRight - 1, inBox.fBottom - 1 }; }

void FillArea(HDC inDC, const VRegion& inArea, HBRUSH inBrush)
{
	if (!inBrush || inBrush->fStyle == BS_NULL || inArea.IsEmpty())
		return;
	inDC->Paint([&](VGraphicContext& context) {
		inDC->ApplyBrush(context, inBrush);
		// The area becomes a clip and its bounds are filled once, so the brush covers many
		// rectangles in one fill. The clip does not outlast this Paint.
		context.ClipRegion(inArea);
		context.FillRect(inArea.GetBounds());
	});
}

void StrokeSegments(HDC inDC, const std::vector<std::pair<POINT, POINT>>& inSegments)
{
	if (!HasPen(inDC) || inSegments.empty())
		return;
	// The segments share one Paint, so on an image under R2_XORPEN a pixel where two of them cross
	// is combined once and not turned back.
	inDC->Paint([&](VGraphicContext& context) {
		const double half = ApplyPen(inDC, context);
		for (const auto& [from, to] : inSegments)
			context.DrawLine({ from.x + half, from.y + half }, { to.x + half, to.y + half });
	});
}

} // namespace

namespace {

// A box shape: filled with the brush (a pixel short without a pen), then outlined with the pen.
template <class Fill, class Frame>
BOOL DrawBox(HDC inDC, const VRect& inBox, Fill inFill, Frame inFrame)
{
	// Fill and outline go into the same Paint: the outline covers the fill, and other raster
	// operations combine the finished shape with the image once.
	inDC->Paint([&](VGraphicContext& context) {
		if (HasBrush(inDC)) {
			inDC->ApplyBrush(context, inDC->GetState().fBrush);
			inFill(context, FillBox(inDC, inBox));
		}
		if (HasPen(inDC)) {
			ApplyPen(inDC, context);
			inFrame(context, inBox);
		}
	});
	return 1;
}

} // namespace

BOOL Rectangle(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	if (Refuse(inDC))
		return 0;
	Log(inDC, "Rectangle", { inLeft, inTop, inRight, inBottom });
	// Without a pen, Rectangle(0, 0, 10, 10) has its fill box cut to 9 x 9 and paints pixels 0 to
	// 8 each way; with one, the fill gets the full box and the outline goes over it.
	return DrawBox(inDC, DeviceBox(inDC, inLeft, inTop, inRight, inBottom), [](VGraphicContext& c, const VRect& r) { c.FillRect(r); }, [](VGraphicContext& c, const VRect& r) { c.FrameRect(r); });
}

BOOL Ellipse(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	if (Refuse(inDC))
		return 0;
	Log(inDC, "Ellipse", { inLeft, inTop, inRight, inBottom });
	return DrawBox(inDC, DeviceBox(inDC, inLeft, inTop, inRight, inBottom), [](VGraphicContext& c, const VRect& r) { c.FillOval(r); }, [](VGraphicContext& c, const VRect& r) { c.FrameOval(r); });
}

BOOL RoundRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom, LONG inWidth, LONG inHeight)
{
	if (Refuse(inDC))
		return 0;
	Log(inDC, "RoundRect", { inLeft, inTop, inRight, inBottom, inWidth, inHeight });
	// The corners take one diameter, the mean of the two sizes without their signs: 10 and 20 give
	// 15.
	const double diameter = (std::abs(inWidth) + std::abs(inHeight)) / 2.0;
	return DrawBox(inDC, DeviceBox(inDC, inLeft, inTop, inRight, inBottom), [&](VGraphicContext& c, const VRect& r) { c.FillRoundRect(r, diameter); }, [&](VGraphicContext& c, const VRect& r) { c.FrameRoundRect(r, diameter); });
}

BOOL Polygon(HDC inDC, const POINT* inPoints, LONG inCount)
{
	if (Refuse(inDC))
		return 0;
	if (!inPoints || inCount < 2) {
		SetLastError(kGdiErrorInvalidParameter);
		return 0;
	}
	// The line is built by hand, as GdiCallLine takes an initializer list of fixed length while
	// the number of points varies. The points go in as given, in logical units.
	if (inDC->IsLogging()) {
		std::string line = "{\"call\":\"Polygon\",\"args\":[";
		for (LONG i = 0; i < inCount; ++i)
			line += (i ? "," : "") + std::to_string(inPoints[i].x) + "," + std::to_string(inPoints[i].y);
		inDC->Log(line + "]}");
	}
	std::vector<VPoint> points;
	points.reserve(size_t(inCount));
	for (LONG i = 0; i < inCount; ++i)
		points.push_back({ double(inDC->DeviceX(inPoints[i].x)), double(inDC->DeviceY(inPoints[i].y)) });
	inDC->Paint([&](VGraphicContext& context) {
		if (HasBrush(inDC)) {
			inDC->ApplyBrush(context, inDC->GetState().fBrush);
			context.FillPolygon(points);
		}
		if (HasPen(inDC)) {
			const double half = ApplyPen(inDC, context);
			// Only the outline is shifted; the fill keeps the unshifted points.
			std::vector<VPoint> outline = points;
			for (VPoint& point : outline)
				point = { point.fX + half, point.fY + half };
			context.FramePolygon(outline, true);
		}
	});
	return 1;
}

BOOL LineTo(HDC inDC, LONG inX, LONG inY)
{
	if (Refuse(inDC))
		return 0;
	Log(inDC, "LineTo", { inX, inY });
	POINT& position = inDC->GetState().fPosition;
	// Worked out before position, a reference into the state, is overwritten. The ends are already
	// device pixels, so a path keeps its place when the origins change later.
	const std::pair<POINT, POINT> segment { { inDC->DeviceX(position.x), inDC->DeviceY(position.y) }, { inDC->DeviceX(inX), inDC->DeviceY(inY) } };
	position = { inX, inY };
	if (inDC->fInPath)
		inDC->fPath.push_back(segment);
	else
		StrokeSegments(inDC, { segment });
	return 1;
}

BOOL BeginPath(HDC inDC)
{
	if (Refuse(inDC))
		return 0;
	Log(inDC, "BeginPath", {});
	inDC->fInPath = true;
	inDC->fPath.clear();
	return 1;
}

BOOL EndPath(HDC inDC)
{
	if (Refuse(inDC) || !inDC->fInPath)
		return 0;
	Log(inDC, "EndPath", {});
	inDC->fInPath = false;
	return 1;
}

BOOL StrokePath(HDC inDC)
{
	// A path must be closed off by EndPath before it can be stroked. It is cleared even when there
	// is no pen, so a second call draws nothing.
	if (Refuse(inDC) || inDC->fInPath)
		return 0;
	Log(inDC, "StrokePath", {});
	StrokeSegments(inDC, inDC->fPath);
	inDC->fPath.clear();
	return 1;
}

BOOL PaintRgn(HDC inDC, HRGN inRegion)
{
	if (Refuse(inDC) || !inRegion)
		return 0;
	Log(inDC, "PaintRgn", {}, inRegion);
	FillArea(inDC, inDC->DeviceArea(inRegion), inDC->GetState().fBrush);
	return 1;
}

BOOL FillRgn(HDC inDC, HRGN inRegion, HBRUSH inBrush)
{
	if (Refuse(inDC) || !inRegion || !inBrush)
		return 0;
	Log(inDC, "FillRgn", {}, inRegion);
	FillArea(inDC, inDC->DeviceArea(inRegion), inBrush);
	return 1;
}

BOOL FrameRgn(HDC inDC, HRGN inRegion, HBRUSH inBrush, LONG inWidth, LONG inHeight)
{
	if (Refuse(inDC) || !inRegion || !inBrush)
		return 0;
	Log(inDC, "FrameRgn", { inWidth, inHeight }, inRegion);
	// The border: what the region loses when each side moves in by the widths.
	const VRegion area = inDC->DeviceArea(inRegion);
	// A region 10 wide with inWidth 2 keeps 2 to 8 here, so the border is 0 to 2 and 8 to 10. With
	// both widths at zero or below, inner stays equal to area and nothing is drawn.
	VRegion inner = area;
	// Each step is tried and not just the largest: with a hole at pixel 5, a shift of 2 alone
	// would find pixels 2 and 6 filled and miss that pixel 4 lies on the edge.
	for (LONG dx = 1; dx <= std::max<LONG>(inWidth, 0); ++dx)
		for (const int sign : { -1, 1 }) {
			VRegion moved = area;
			moved.Offset(sign * dx, 0);
			inner.Intersect(moved);
		}
	for (LONG dy = 1; dy <= std::max<LONG>(inHeight, 0); ++dy)
		for (const int sign : { -1, 1 }) {
			VRegion moved = area;
			moved.Offset(0, sign * dy);
			inner.Intersect(moved);
		}
	VRegion border = area;
	border.Subtract(inner);
	FillArea(inDC, border, inBrush);
	return 1;
}

BOOL InvertRgn(HDC inDC, HRGN inRegion)
{
	if (Refuse(inDC) || !inRegion)
		return 0;
	Log(inDC, "InvertRgn", {}, inRegion);
	inDC->InvertArea(inDC->DeviceArea(inRegion));
	return 1;
}

BOOL InvertRect(HDC inDC, const RECT* inRect)
{
	if (Refuse(inDC) || !inRect)
		return 0;
	Log(inDC, "InvertRect", { inRect->left, inRect->top, inRect->right, inRect->bottom });
	inDC->InvertArea(VRegion(DeviceBox(inDC, inRect->left, inRect->top, inRect->right, inRect->bottom)));
	return 1;
}

COLORREF SetPixel(HDC inDC, LONG inX, LONG inY, COLORREF inColor)
{
	if (Refuse(inDC))
		return CLR_INVALID;
	Log(inDC, "SetPixel", { inX, inY, LONG(inColor) });
	const LONG x = inDC->DeviceX(inX), y = inDC->DeviceY(inY);
	// The pixel's centre is tested, so a clip edge running between two pixels falls clearly on one
	// side of it.
	if (!inDC->GetClipOrDevice().Contains({ x + 0.5, y + 0.5 }))
		return CLR_INVALID;
	if (VImage* image = inDC->GetImage()) {
		// The clip may reach past the image, and the write below goes straight to memory.
		if (x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight())
			return CLR_INVALID;
		// COLORREF keeps red in the low byte, the image blue: 0x112233 becomes 0xFF332211.
		const uint32_t pixel = 0xFF000000u | ((inColor & 0xFF) << 16) | (inColor & 0xFF00) | ((inColor >> 16) & 0xFF);
		std::memcpy(image->GetData() + y * image->GetStride() + x * 4, &pixel, 4);
		image->MarkDirty();
	} else if (VGraphicContext* target = inDC->GetTarget()) {
		target->SaveState();
		target->SetFillColor(VColor::WIN_FromCOLORREF(inColor & 0xFFFFFF));
		target->FillRect(VRect { double(x), double(y), x + 1.0, y + 1.0 });
		target->RestoreState();
	}
	return inColor & 0xFFFFFF;
}

COLORREF GetPixel(HDC inDC, LONG inX, LONG inY)
{
	if (Refuse(inDC))
		return CLR_INVALID;
	VImage* image = inDC->GetImage();
	const LONG x = inDC->DeviceX(inX), y = inDC->DeviceY(inY);
	if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight())
		return CLR_INVALID;
	const VColor color = image->GetPixel(x, y);
	return RGB(color.fRed, color.fGreen, color.fBlue);
}

BOOL ExtFloodFill(HDC inDC, LONG inX, LONG inY, COLORREF inColor, UINT inType)
{
	if (Refuse(inDC))
		return 0;
	Log(inDC, "ExtFloodFill", { inX, inY, LONG(inColor), LONG(inType) });
	VImage* image = inDC->GetImage();
	if (!image) {
		SetLastError(kGdiErrorNotSupported);
		return 0;
	}
	const LONG width = image->GetWidth(), height = image->GetHeight();
	const VRegion clip = inDC->GetClipOrDevice();
	const COLORREF color = inColor & 0xFFFFFF;
	std::vector<uint8_t> taken(size_t(width) * size_t(height), 0);
	const auto floods = [&](LONG inPX, LONG inPY) {
		// The bounds come first, so the index into taken and the GetPixel call are reached only
		// inside the image.
		if (inPX < 0 || inPY < 0 || inPX >= width || inPY >= height || taken[size_t(inPY) * size_t(width) + size_t(inPX)])
			return false;
		if (!clip.Contains({ inPX + 0.5, inPY + 0.5 }))
			return false;
		const VColor pixel = image->GetPixel(inPX, inPY);
		const bool same = RGB(pixel.fRed, pixel.fGreen, pixel.fBlue) == color;
		// FLOODFILLSURFACE spreads over pixels of the given colour; any other type spreads until
		// it meets that colour.
		return inType == FLOODFILLSURFACE ? same : !same;
	};
	const LONG x = inDC->DeviceX(inX), y = inDC->DeviceY(inY);
	if (!floods(x, y))
		return 0;
	// Row runs from a stack of seeds; each run seeds the runs above and below it.
	VRegion area;
	std::vector<POINT> seeds { { x, y } };
	while (!seeds.empty()) {
		const POINT seed = seeds.back();
		seeds.pop_back();
		// A run found since this seed was pushed may have taken its pixel already.
		if (!floods(seed.x, seed.y))
			continue;
		LONG left = seed.x, right = seed.x;
		while (floods(left - 1, seed.y))
			--left;
		while (floods(right + 1, seed.y))
			++right;
		const size_t row = size_t(seed.y) * size_t(width);
		std::fill(taken.begin() + ptrdiff_t(row + size_t(left)), taken.begin() + ptrdiff_t(row + size_t(right) + 1), uint8_t(1));
		area.Add(VRect { double(left), double(seed.y), double(right + 1), double(seed.y + 1) });
		for (const LONG next : { seed.y - 1, seed.y + 1 })
			for (LONG k = left; k <= right; ++k)
				if (floods(k, next)) {
					// One seed per stretch is enough, as a run grows both ways from it. Beside a
					// run from 2 to 8 with open pixels 2 to 4 and 7 to 8, the seeds are 2 and 7.
					seeds.push_back({ k, next });
					while (k < right && floods(k + 1, next))
						++k;
				}
	}
	// Painting waits until the search is over, since the search reads the image's colours and
	// fresh paint would change them.
	FillArea(inDC, area, inDC->GetState().fBrush);
	return 1;
}
