// The classic painter's shapes: rectangles, rounded rectangles, ovals and lines.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// Draws the outlines of rectangles, rounded rectangles, ovals and lines, each choosing its look by
// the widget's border style. Plain and dotted styles use the context's line colour, while the 3D
// styles are built from highlight, face and shadow colours laid side by side. A scoped pen sets
// the colour, width and pattern for most strokes and puts the context back afterwards. The closed
// shapes set fNotDrawn for a style they do not handle. Only the rectangle also shrinks the
// widget's own rectangle, so what is drawn after it sees the space inside the frame.
constexpr double kShapeFlat = 0.000001;
constexpr sLONG kLinePatternSolid = 1000, kLinePatternDotted = 1003;

// Holds a pen for the length of a scope. The state is saved before the first setter and restored
// by the destructor, so every way out of the scope brings the old pen back. The context is held by
// reference and must outlive the pen.
class StShapePen {
public:
	StShapePen(VGraphicContext& inContext, const VColor& inColor, double inWidth, sLONG inPattern = kLinePatternSolid)
		: fContext(inContext)
	{
		fContext.SaveState();
		fContext.SetLineColor(inColor);
		fContext.SetLineWidth(inWidth);
		fContext.SetLineStdPattern(inPattern);
	}
	~StShapePen() { fContext.RestoreState(); }

private:
	VGraphicContext& fContext;
};

} // namespace

void GCVI_Handler_WindowsClassic::FrameDotted(VGraphicContext& inContext, const VRect& inRect, const VColor& inColor, double inWidth)
{
	inContext.SaveState();
	// Smoothing would blur the one-pixel dots into a grey line; the restore below brings the
	// former setting back.
	inContext.SetAntiAliasing(false);
	inContext.SetLineColor(inColor);
	inContext.SetLineWidth(inWidth);
	inContext.SetLineStdPattern(1003);
	inContext.FrameRect(inRect);
	inContext.SetLineStdPattern(1000);
	inContext.RestoreState();
}

void GCVI_Handler_WindowsClassic::FrameRoundRect(VGraphicContext& inContext, const VRect& inRect, double inDiameter, const VColor& inColor, double inWidth, sLONG inPattern)
{
	StShapePen pen(inContext, inColor, inWidth, inPattern);
	inContext.FrameRoundRect(inRect, inDiameter);
}

void GCVI_Handler_WindowsClassic::Line(VGraphicContext& inContext, double inX1, double inY1, double inX2, double inY2, const VColor& inColor)
{
	StShapePen pen(inContext, inColor, 1);
	inContext.DrawLine({ inX1, inY1 }, { inX2, inY2 });
}

double GCVI_Handler_WindowsClassic::GetCornerDiameter(const VIObj& inObject)
{
	// A widget of 50 by 21 has a half side of 10.5, cut to 10, so a radius of 30 gives a diameter
	// of 20 and a radius of 4 gives 8. A negative radius gives 0.
	const double half = std::trunc(std::min(inObject.fRect.GetWidth(), inObject.fRect.GetHeight()) / 2);
	return 2 * std::max(0.0, std::min(double(inObject.fCornerRadius), half));
}

void GCVI_Handler_WindowsClassic::DrawRectangle(VIObj& ioObject)
{
	VGraphicContext& context = ioObject.GetContext();
	// A copy, because InsetRect below changes the widget's rectangle while the frame must still
	// follow the original one.
	const VRect rect = ioObject.fRect;
	switch (ioObject.fBorderStyle) {
		case 1: {
			StShapePen pen(context, context.GetLineColor(), ioObject.fLineWidth);
			context.FrameRect(rect);
			break;
		}
		case 2: FrameDotted(context, rect, context.GetLineColor(), ioObject.fLineWidth); break;
		case 3:
		case 4: {
			// Style 3 is lit from the top left and looks raised; style 4 swaps the colours and
			// looks sunken.
			const VColor& first = ioObject.fBorderStyle == 3 ? GetHighlightColor() : GetShadowColor();
			const VColor& second = ioObject.fBorderStyle == 3 ? GetShadowColor() : GetHighlightColor();
			FillPixelRect(ioObject, { rect.fLeft, rect.fTop, rect.fLeft + 1, rect.fBottom - 1 }, first);
			FillPixelRect(ioObject, { rect.fLeft, rect.fTop, rect.fRight - 1, rect.fTop + 1 }, first);
			FillPixelRect(ioObject, { rect.fRight - 1, rect.fTop, rect.fRight, rect.fBottom - 1 }, second);
			FillPixelRect(ioObject, { rect.fLeft, rect.fBottom - 1, rect.fRight - 1, rect.fBottom }, second);
			// The inner line follows the rectangle already shrunk here, so the inset has to come
			// before it.
			ioObject.InsetRect(1, 1);
			VWinClassicKit::FrameRect(context, ioObject.fRect, second);
			break;
		}
		case 5: {
			VRect work = rect;
			// A field frame grows outwards by 3 and other widgets give up 3 pixels inside; the
			// last inset adds one more for both. From a left side of 10, a field frame starts at 7
			// and leaves its content at 11, while the others start at 10 and leave it at 14.
			// Either way the content begins right behind a frame 4 pixels deep.
			if (ioObject.fAppearance == kVIFieldFrame)
				work = work.Inset(-3, -3);
			else
				ioObject.InsetRect(3, 3);
			{
				// The inner scope ends the wide pen before the single lines are drawn.
				StShapePen pen(context, GetFaceColor(), 2);
				context.FrameRect(work.Inset(1, 1));
			}
			const double l = work.fLeft, t = work.fTop, r = work.fRight, b = work.fBottom;
			// The outer ring is light at the top left and dark at the bottom right; the ring 3
			// pixels further in is the reverse, which makes a raised band.
			Line(context, l, t, r - 2, t, GetHighlightColor());
			Line(context, l, b - 2, l, t, GetHighlightColor());
			Line(context, r - 4, b - 4, l + 3, b - 4, GetHighlightColor());
			Line(context, r - 4, t + 3, r - 4, b - 4, GetHighlightColor());
			Line(context, l + 3, t + 3, r - 5, t + 3, GetShadowColor());
			Line(context, l + 3, b - 5, l + 3, t + 3, GetShadowColor());
			Line(context, l, b - 1, r - 1, b - 1, GetShadowColor());
			Line(context, r - 1, t, r - 1, b - 1, GetShadowColor());
			ioObject.InsetRect(1, 1);
			break;
		}
		default: ioObject.fNotDrawn = 1; break;
	}
}

void GCVI_Handler_WindowsClassic::DrawRoundRectangle(VIObj& ioObject)
{
	VGraphicContext& context = ioObject.GetContext();
	// Taken once from the full rectangle, so the inner rings of style 5 keep the same corner
	// diameter.
	const double diameter = GetCornerDiameter(ioObject);
	const VRect rect = ioObject.fRect;
	switch (ioObject.fBorderStyle) {
		case 2: FrameRoundRect(context, rect, diameter, context.GetLineColor(), ioObject.fLineWidth, kLinePatternDotted); break;
		// The insets 0, 1 and 3 follow from the ring widths 1, 2 and 1, so the rings lie next to
		// each other.
		case 5:
			FrameRoundRect(context, rect, diameter, GetHighlightColor(), 1);
			FrameRoundRect(context, rect.Inset(1, 1), diameter, GetFaceColor(), 2);
			FrameRoundRect(context, rect.Inset(3, 3), diameter, GetShadowColor(), 1);
			break;
		default: ioObject.fNotDrawn = 1; break;
	}
}

void GCVI_Handler_WindowsClassic::DrawOval(VIObj& ioObject)
{
	VGraphicContext& context = ioObject.GetContext();
	const VRect rect = ioObject.fRect;
	auto frame = [&](const VRect& inRect, const VColor& inColor, double inWidth, sLONG inPattern = kLinePatternSolid) {
		StShapePen pen(context, inColor, inWidth, inPattern);
		context.FrameOval(inRect);
	};
	switch (ioObject.fBorderStyle) {
		case 2: frame(rect, context.GetLineColor(), ioObject.fLineWidth, kLinePatternDotted); break;
		case 5:
			// The two highlight frames are 2 wide and one pixel apart, so they overlap into one
			// band that ends where the shadow ring begins.
			frame(rect.Inset(1, 1), GetHighlightColor(), 2);
			frame(rect, GetHighlightColor(), 2);
			frame(rect.Inset(3, 3), GetShadowColor(), 1);
			break;
		case 3:
		case 4: {
			// Grown by twice the line width, so that the clip regions do not cut into the outline
			// itself.
			const VRect outer = rect.Inset(-2.0 * ioObject.fLineWidth, -2.0 * ioObject.fLineWidth);
			const bool sunken = ioObject.fBorderStyle == 4;
			VRegion upper, lower;
			// The top-right and bottom-left triangles of the grown rectangle, a row a pixel.
			for (double y = outer.fTop; y < outer.fBottom; ++y) {
				// Each row is split at its middle, hence the half pixel. With a grown rectangle
				// 200 wide and 100 high, row 25 has a share of 0.255 and splits 51 pixels from the
				// left.
				const double share = (y - outer.fTop + 0.5) / outer.GetHeight();
				const double split = outer.fLeft + share * outer.GetWidth();
				upper.Add({ split, y, outer.fRight, y + 1 });
				lower.Add({ outer.fLeft, y, split, y + 1 });
			}
			// Each half has its own save and restore, so the upper clip is gone before the lower
			// one is set.
			context.SaveState();
			context.ClipRegion(upper);
			frame(rect, sunken ? GetHighlightColor() : GetShadowColor(), 1);
			context.RestoreState();
			context.SaveState();
			context.ClipRegion(lower);
			frame(rect, sunken ? GetShadowColor() : GetHighlightColor(), 1);
			context.RestoreState();
			break;
		}
		default: ioObject.fNotDrawn = 1; break;
	}
}

void GCVI_Handler_WindowsClassic::DrawLine(VIObj& ioObject)
{
	VGraphicContext& context = ioObject.GetContext();
	const VRect rect = ioObject.fRect;
	const double x1 = rect.fLeft, y1 = rect.fTop, x2 = rect.fRight, y2 = rect.fBottom;
	// A tolerance instead of a test for zero, so rounding left in the coordinates does not make a
	// straight line count as slanted. A rectangle flat both ways is treated as vertical.
	const bool vertical = rect.GetWidth() < kShapeFlat;
	const bool horizontal = rect.GetHeight() < kShapeFlat;
	// One automatic colour is enough to switch styles 3 and 4 to the system's 3D colours;
	// otherwise they use the widget's own two.
	const bool automatic = ioObject.fTextColor.GetCode() == kColorCodeAutomaticForeground || ioObject.fBackColor.GetCode() == kColorCodeAutomaticBackground;
	switch (ioObject.fBorderStyle) {
		case 1:
		case 2: {
			StShapePen pen(context, context.GetLineColor(), ioObject.fLineWidth, ioObject.fBorderStyle == 2 ? kLinePatternDotted : kLinePatternSolid);
			context.DrawLine({ x1, y1 }, { x2, y2 });
			break;
		}
		case 3:
		case 4: {
			const bool raised = ioObject.fBorderStyle == 3;
			const VColor first = automatic ? (raised ? GetShadowColor() : GetHighlightColor()) : context.GetLineColor();
			const VColor second = automatic ? (raised ? GetHighlightColor() : GetShadowColor()) : ioObject.fResolvedBackColor;
			// The first line moves one pixel right when vertical or one down when horizontal: from
			// 10, 20 to 60, 20 it is drawn at height 21 and the second at 20.
			const double dx = vertical ? 1 : 0, dy = (!vertical && horizontal) ? 1 : 0;
			Line(context, x1 + dx, y1 + dy, x2 + dx, y2 + dy, first);
			Line(context, x1, y1, x2, y2, second);
			break;
		}
		case 5:
			// Straight lines become a ridge of white, face and shadow, three pixels across; a
			// slanted one gets only a shadow line and a white line beside it.
			if (vertical) {
				Line(context, x1, y1, x1 + 1, y1, kWhiteColor);
				Line(context, x1, y2 - 1, x1, y1, kWhiteColor);
				Line(context, x1 + 1, y2 - 1, x1 + 1, y1 + 1, GetFaceColor());
				Line(context, x1 + 1, y2, x1 + 2, y2, GetShadowColor());
				Line(context, x1 + 2, y2, x1 + 2, y1 + 1, GetShadowColor());
			} else if (horizontal) {
				Line(context, x1, y1 + 1, x1, y1, kWhiteColor);
				Line(context, x1, y1, x2 - 1, y1, kWhiteColor);
				Line(context, x1 + 1, y1 + 1, x2 - 1, y1 + 1, GetFaceColor());
				Line(context, x1 + 1, y1 + 2, x2, y1 + 2, GetShadowColor());
				Line(context, x2, y1 + 1, x2, y1 + 1, GetShadowColor());
			} else {
				Line(context, x1 + 2, y1 + 1, x2, y2, GetShadowColor());
				Line(context, x1 + 4, y1, x2 + 4, y2, kWhiteColor);
			}
			break;
		default: break;
	}
}
