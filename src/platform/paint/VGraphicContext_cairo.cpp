/*
 * Draws shapes, text, images and vector pictures through Cairo, onto an image surface or into a
 * PDF. Colours, widths, font and transform are only recorded in the base class; a drawing method
 * hands them to Cairo as it runs: ApplyTransform first, then a path, then a source, then fill or
 * stroke. Clips are the exception: they go to Cairo at once and are also kept in the base class,
 * where IsClippedOut uses them to skip work. The two state stacks must therefore move together.
 * PDF output is complete only once the document is closed.
 */
#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintText.h"
#include "platform/paint/VPaintTextCache.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include <filesystem>

namespace ulmo {

// cairo_create takes its own reference on the surface, so whoever made the surface still has to
// release theirs. The Pango objects are made later, by the first text drawn under a scale or
// rotation.
VCairoGraphicContext::VCairoGraphicContext(cairo_surface_t* inSurface)
	: fCairo(cairo_create(inSurface))
{}

VCairoGraphicContext::~VCairoGraphicContext()
{
	if (fLayout)
		g_object_unref(fLayout);
	if (fPango)
		g_object_unref(fPango);
	cairo_destroy(fCairo);
}

// The base class saves colours, font and transform; cairo_save is needed as well because a Cairo
// clip can only be narrowed, and restoring is what widens it again.
void VCairoGraphicContext::SaveState()
{
	VGraphicContext::SaveState();
	cairo_save(fCairo);
	++fSaveDepth;
}

void VCairoGraphicContext::RestoreState()
{
	// cairo_restore without a matching cairo_save puts the Cairo context in a lasting error state
	// in which nothing more is drawn, so an extra restore has to stop here.
	if (fSaveDepth == 0)
		return;
	VGraphicContext::RestoreState();
	cairo_restore(fCairo);
	--fSaveDepth;
}

// Cairo transforms path points as they are added, so this must run before a path is built. It
// replaces Cairo's matrix rather than multiplying into it, so calling it repeatedly does not
// accumulate.
void VCairoGraphicContext::ApplyTransform()
{
	const VAffineTransform& t = GetTransform();
	// Cairo's field order is xx, yx, xy, yy, x0, y0: the two fields that make the new x are not
	// adjacent.
	cairo_matrix_t matrix{ t.fXX, t.fYX, t.fXY, t.fYY, t.fX0, t.fY0 };
	cairo_set_matrix(fCairo, &matrix);
	cairo_set_antialias(fCairo, IsAntiAliasing() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void VCairoGraphicContext::SetSource(const VColor& inColor)
{
	// An inverting fill's operator ends with it; an erase's own stays.
	if (cairo_get_operator(fCairo) == CAIRO_OPERATOR_DIFFERENCE)
		cairo_set_operator(fCairo, CAIRO_OPERATOR_OVER);
	// This also replaces a tile pattern left as the source by an earlier patterned fill.
	cairo_set_source_rgba(fCairo, inColor.GetRed(), inColor.GetGreen(), inColor.GetBlue(), inColor.GetAlpha());
}

// Call it after ApplyTransform, since the pattern is aligned with the matrix then in force.
void VCairoGraphicContext::SetFillSource()
{
	const std::array<uint8_t, 8>& bits = GetFillPatternBits();
	// SetSource comes first because it ends an earlier inverting operator; called after the next
	// step, it would undo the one just set.
	SetSource(GetFillColor());
	if (IsFillInverting())
		cairo_set_operator(fCairo, CAIRO_OPERATOR_DIFFERENCE);
	if (std::all_of(bits.begin(), bits.end(), [](uint8_t inRow) { return inRow == 0xFF; }))
		return;
	cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(tile);
		// The plain fill colour set above stays as the source.
		return;
	}
	// ARGB32 pixels are native 32-bit words with alpha in the top byte and colours already
	// multiplied by it. Red at alpha 0.5 gives 0.5 * 255 + 0.5 = 128 for both alpha and red, that
	// is 0x80800000.
	const auto premultiplied = [](const VColor& inColor) {
		const double alpha = inColor.GetAlpha();
		const auto part = [alpha](double inValue) { return uint32_t(inValue * alpha * 255 + 0.5); };
		return (uint32_t(alpha * 255 + 0.5) << 24) | (part(inColor.GetRed()) << 16) | (part(inColor.GetGreen()) << 8) | part(inColor.GetBlue());
	};
	const uint32_t on = premultiplied(GetFillColor()), off = premultiplied(GetState().fFillBack);
	cairo_surface_flush(tile);
	unsigned char* data = cairo_image_surface_get_data(tile);
	const int stride = cairo_image_surface_get_stride(tile);
	// Rows are found through the stride, in bytes. A row byte of 0xF0 gives the fill colour at x 0
	// to 3 and the background at 4 to 7.
	for (int y = 0; y < 8; ++y) {
		auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
		for (int x = 0; x < 8; ++x)
			row[x] = (bits[size_t(y)] & (0x80 >> x)) ? on : off;
	}
	cairo_surface_mark_dirty(tile);
	cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
	cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
	// The pattern's space is the target's: the user-space transform maps onto it.
	cairo_matrix_t toTarget;
	cairo_get_matrix(fCairo, &toTarget);
	// A pattern's matrix goes from user space to pattern space, so using the current transform
	// makes pattern coordinates equal target pixels. Pixel column 8 wraps to tile column 0
	// whatever the translation or scale, and neighbouring fills join without a seam.
	cairo_pattern_set_matrix(pattern, &toTarget);
	cairo_set_source(fCairo, pattern);
	// The context now holds the pattern and the pattern holds the tile, so only the references
	// made here are dropped.
	cairo_pattern_destroy(pattern);
	cairo_surface_destroy(tile);
}

void VCairoGraphicContext::ClipRect(const VRect& inRect)
{
	// The base class keeps the bounds of the transformed rectangle, while Cairo clips to its exact
	// shape; under a rotation the base clip is the larger of the two.
	VGraphicContext::ClipRect(inRect);
	ApplyTransform();
	cairo_new_path(fCairo);
	cairo_rectangle(fCairo, inRect.fLeft, inRect.fTop, inRect.GetWidth(), inRect.GetHeight());
	cairo_clip(fCairo);
}

void VCairoGraphicContext::ClipRegion(const VRegion& inRegion)
{
	VGraphicContext::ClipRegion(inRegion);
	ApplyTransform();
	cairo_new_path(fCairo);
	// The rectangles go into one path and are clipped once, which keeps their union. Clipping one
	// at a time would keep only their intersection.
	for (const VRect& rect : inRegion.GetRects())
		cairo_rectangle(fCairo, rect.fLeft, rect.fTop, rect.GetWidth(), rect.GetHeight());
	cairo_clip(fCairo); // an empty region clips everything away
}

// Strokes the current path, which the caller has built after ApplyTransform, and leaves the path
// empty.
void VCairoGraphicContext::Stroke()
{
	double width = GetLineWidth();
	if (width <= 0) {
		// A one-pixel hairline whatever the transform.
		double dx = 1, dy = 0;
		cairo_device_to_user_distance(fCairo, &dx, &dy);
		// At a scale of 4 one device pixel is 0.25 user units; hypot gives the right length under
		// a rotation too.
		width = std::hypot(dx, dy);
	}
	cairo_set_line_width(fCairo, width);
	const std::vector<double>& dash = GetLineDashPattern();
	if (dash.empty()) {
		cairo_set_dash(fCairo, nullptr, 0, 0);
	} else {
		// With a width of 3, a dash of 1, 1 becomes 3, 3. Widths below 1, hairlines included,
		// leave the lengths as they are.
		std::vector<double> scaled(dash);
		for (double& length : scaled)
			length *= std::max(width, 1.0);
		cairo_set_dash(fCairo, scaled.data(), int(scaled.size()), 0);
	}
	SetSource(GetLineColor());
	cairo_stroke(fCairo);
}

void VCairoGraphicContext::FillRect(const VRect& inRect)
{
	if (inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	ApplyTransform();
	cairo_new_path(fCairo);
	cairo_rectangle(fCairo, inRect.fLeft, inRect.fTop, inRect.GetWidth(), inRect.GetHeight());
	SetFillSource();
	cairo_fill(fCairo);
}

void VCairoGraphicContext::FrameRect(const VRect& inRect)
{
	if (inRect.IsEmpty())
		return;
	// The line runs inside the rectangle, as QuickDraw's frames do.
	double inset = std::max(GetLineWidth(), 1.0) / 2;
	// Cairo centres a stroke on its path. With a width of 3 on a rectangle from 0 to 10, the path
	// runs from 1.5 to 8.5 and the ink covers exactly 0 to 10.
	VRect path = inRect.Inset(inset, inset);
	ApplyTransform();
	// The quick way sets no transform itself, so it has to come after ApplyTransform.
	if (FillDashedFrame(inRect))
		return;
	cairo_new_path(fCairo);
	const std::vector<double>& dash = GetLineDashPattern();
	if (dash.empty()) {
		// A line wider than the rectangle makes the inset size negative; it is held at 0.
		cairo_rectangle(fCairo, path.fLeft, path.fTop, std::max(path.GetWidth(), 0.0), std::max(path.GetHeight(), 0.0));
	} else {
		// Each side starts its pattern at its corner: the top and bottom across the whole
		// width, the sides between them from one period down.
		const double width = std::max(GetLineWidth(), 1.0);
		double period = 0;
		for (double length : dash)
			period += length * width;
		// Cairo restarts the dashes at each move_to, so each side is a sub-path of its own. With
		// dashes 3, 3, a width of 1 and a rectangle from 0 to 20, the period is 6 and the left and
		// right sides run from 6 to 19.
		cairo_move_to(fCairo, inRect.fLeft, path.fTop);
		cairo_line_to(fCairo, inRect.fRight, path.fTop);
		if (path.fBottom > path.fTop) {
			cairo_move_to(fCairo, inRect.fLeft, path.fBottom);
			cairo_line_to(fCairo, inRect.fRight, path.fBottom);
		}
		if (inRect.fTop + period < inRect.fBottom - width) {
			cairo_move_to(fCairo, path.fLeft, inRect.fTop + period);
			cairo_line_to(fCairo, path.fLeft, inRect.fBottom - width);
			if (path.fRight > path.fLeft) {
				cairo_move_to(fCairo, path.fRight, inRect.fTop + period);
				cairo_line_to(fCairo, path.fRight, inRect.fBottom - width);
			}
		}
	}
	Stroke();
}

// A one-pixel frame of whole-pixel dashes on the pixel grid of an image: each side filled
// with its dash pattern repeated, the same pixels as stroking every dash at a fraction of the
// cost. False when the frame needs stroking.
bool VCairoGraphicContext::FillDashedFrame(const VRect& inRect)
{
	const std::vector<double>& dash = GetLineDashPattern();
	if (dash.empty() || (GetLineWidth() > 0 && GetLineWidth() != 1) || cairo_surface_get_type(cairo_get_target(fCairo)) != CAIRO_SURFACE_TYPE_IMAGE)
		return false;
	const VAffineTransform& t = GetTransform();
	auto whole = [](double inValue) { return std::isfinite(inValue) && inValue == std::floor(inValue); };
	// With no scale or rotation and a whole offset, one user unit is one pixel and whole
	// coordinates are pixel edges.
	if (t.fXX != 1 || t.fYY != 1 || t.fXY != 0 || t.fYX != 0 || !whole(t.fX0) || !whole(t.fY0))
		return false;
	if (!whole(inRect.fLeft) || !whole(inRect.fTop) || !whole(inRect.fRight) || !whole(inRect.fBottom))
		return false;
	int period = 0;
	for (double length : dash) {
		// Testing for whole and finite values first keeps the conversion to int below well
		// defined; the limits keep the tile small.
		if (!whole(length) || length < 0 || length > 64)
			return false;
		period += int(length);
	}
	if (period == 0 || period > 256)
		return false;
	// One period of premultiplied pixels in the line colour, "on" from the start.
	const VColor& color = GetLineColor();
	const double alpha = color.GetAlpha();
	auto channel = [alpha](double inValue) { return uint32_t(std::lround(inValue * alpha * 255)); };
	const uint32_t ink = (uint32_t(std::lround(alpha * 255)) << 24) | (channel(color.GetRed()) << 16) | (channel(color.GetGreen()) << 8) | channel(color.GetBlue());
	// Dashes 3, 3 give six pixels: three of ink, then three fully transparent.
	std::vector<uint32_t> pixels(size_t(period), 0);
	size_t at = 0;
	for (size_t i = 0; i < dash.size(); ++i) {
		for (int n = 0; n < int(dash[i]); ++n, ++at)
			pixels[at] = i % 2 == 0 ? ink : 0;
	}
	// Fills one side from a tile one period long and one pixel thick, laid across or down.
	auto fillSide = [&](double inLeft, double inTop, double inWidth, double inHeight, bool inAcross) {
		if (inWidth <= 0 || inHeight <= 0)
			return;
		const int width = inAcross ? period : 1, height = inAcross ? 1 : period;
		cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
		cairo_surface_flush(tile);
		const size_t stride = size_t(cairo_image_surface_get_stride(tile));
		uint8_t* data = cairo_image_surface_get_data(tile);
		if (data == nullptr) {
			cairo_surface_destroy(tile);
			return;
		}
		// Going down, each pixel starts a new row, so the step is the stride and not 4 bytes.
		for (int i = 0; i < period; ++i)
			std::memcpy(data + (inAcross ? size_t(i) * 4 : size_t(i) * stride), &pixels[size_t(i)], 4);
		cairo_surface_mark_dirty(tile);
		cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
		cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
		cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
		cairo_matrix_t origin;
		// User position inLeft, inTop maps to tile pixel 0, 0, so the side starts with the
		// beginning of its pattern.
		cairo_matrix_init_translate(&origin, -inLeft, -inTop);
		cairo_pattern_set_matrix(pattern, &origin);
		cairo_new_path(fCairo);
		cairo_rectangle(fCairo, inLeft, inTop, inWidth, inHeight);
		cairo_set_source(fCairo, pattern);
		cairo_fill(fCairo);
		cairo_pattern_destroy(pattern);
		cairo_surface_destroy(tile);
	};
	const double width = inRect.GetWidth();
	fillSide(inRect.fLeft, inRect.fTop, width, 1, true);
	// In a frame one pixel high the bottom row is the top row; painting it twice would darken a
	// translucent colour. The right side is tested likewise.
	if (inRect.fBottom - 1 > inRect.fTop)
		fillSide(inRect.fLeft, inRect.fBottom - 1, width, 1, true);
	const double sideTop = inRect.fTop + period, sideBottom = inRect.fBottom - 1;
	if (sideTop < sideBottom) {
		fillSide(inRect.fLeft, sideTop, 1, sideBottom - sideTop, false);
		if (inRect.fRight - 1 > inRect.fLeft)
			fillSide(inRect.fRight - 1, sideTop, 1, sideBottom - sideTop, false);
	}
	return true;
}

void VCairoGraphicContext::EraseRect(const VRect& inRect, const VColor& inColor)
{
	if (inRect.IsEmpty())
		return;
	ApplyTransform();
	cairo_save(fCairo);
	// The source operator writes colour and alpha as they are, so a transparent colour clears the
	// pixels instead of leaving them. The save and restore around it bring back the previous
	// operator.
	cairo_set_operator(fCairo, CAIRO_OPERATOR_SOURCE);
	cairo_new_path(fCairo);
	cairo_rectangle(fCairo, inRect.fLeft, inRect.fTop, inRect.GetWidth(), inRect.GetHeight());
	SetSource(inColor);
	cairo_fill(fCairo);
	cairo_restore(fCairo);
}

// Builds a unit circle stretched to the rectangle. Callers turn away empty rectangles first: a
// scale of 0 cannot be inverted and would put the Cairo context in error.
void VCairoGraphicContext::OvalPath(const VRect& inRect)
{
	cairo_new_path(fCairo);
	cairo_save(fCairo);
	cairo_translate(fCairo, (inRect.fLeft + inRect.fRight) / 2, (inRect.fTop + inRect.fBottom) / 2);
	cairo_scale(fCairo, inRect.GetWidth() / 2, inRect.GetHeight() / 2);
	cairo_arc(fCairo, 0, 0, 1, 0, 2 * M_PI);
	cairo_close_path(fCairo);
	cairo_restore(fCairo); // the path stays; the line width is not scaled
}

void VCairoGraphicContext::FillOval(const VRect& inRect)
{
	if (inRect.IsEmpty())
		return;
	ApplyTransform();
	OvalPath(inRect);
	SetFillSource();
	cairo_fill(fCairo);
}

void VCairoGraphicContext::FrameOval(const VRect& inRect)
{
	double inset = std::max(GetLineWidth(), 1.0) / 2;
	VRect path = inRect.Inset(inset, inset);
	if (path.IsEmpty())
		return;
	ApplyTransform();
	OvalPath(path);
	Stroke();
}

void VCairoGraphicContext::RoundRectPath(const VRect& inRect, double inDiameter)
{
	// A diameter of 20 on a 10 by 4 rectangle is capped to a radius of 2, giving half-circle ends;
	// a radius of 0 leaves square corners.
	const double radius = GetCornerRadius(inRect, inDiameter);
	cairo_new_path(fCairo);
	// With y downwards, growing angles turn clockwise: top right, bottom right, bottom left, top
	// left. Cairo joins each arc to the next with a straight edge, and closing the path adds the
	// last one.
	cairo_arc(fCairo, inRect.fRight - radius, inRect.fTop + radius, radius, -M_PI / 2, 0);
	cairo_arc(fCairo, inRect.fRight - radius, inRect.fBottom - radius, radius, 0, M_PI / 2);
	cairo_arc(fCairo, inRect.fLeft + radius, inRect.fBottom - radius, radius, M_PI / 2, M_PI);
	cairo_arc(fCairo, inRect.fLeft + radius, inRect.fTop + radius, radius, M_PI, 3 * M_PI / 2);
	cairo_close_path(fCairo);
}

void VCairoGraphicContext::FillRoundRect(const VRect& inRect, double inDiameter)
{
	if (inRect.IsEmpty())
		return;
	ApplyTransform();
	RoundRectPath(inRect, inDiameter);
	SetFillSource();
	cairo_fill(fCairo);
}

void VCairoGraphicContext::FrameRoundRect(const VRect& inRect, double inDiameter)
{
	VRect path;
	double diameter = 0;
	if (!GetRoundFramePath(inRect, inDiameter, path, diameter))
		return;
	ApplyTransform();
	RoundRectPath(path, diameter);
	Stroke();
}

namespace {

// How far a line along a pixel row or column moves across itself (in user space) so that
// its edges fall on whole pixels: a line of a whole number of pixels' width whose edges
// would lie inside pixels moves to the nearest whole ones, half-way cases down or right. A
// one-pixel line on a whole coordinate so covers the row or column below or right of it,
// as a frame's edge does, rather than half of two. 0 for other lines.
double PixelAlignment(double inAt, double inScale, double inOffset, double inWidth)
{
	if (inScale == 0 || !std::isfinite(inAt))
		return 0;
	const double width = inWidth > 0 ? inWidth * std::fabs(inScale) : 1; // device pixels
	if (width < 1 || std::fabs(width - std::round(width)) > 1e-6)
		return 0;
	// The edge with the lower device coordinate. For a one-pixel line at 5, unscaled, it is 4.5;
	// the shift is 0.5 and the line at 5.5 covers 5 to 6. For a width of 2 at 5 the edge is 4 and
	// nothing moves.
	const double edge = inAt * inScale + inOffset - width / 2;
	const double shift = std::floor(edge + 0.5) - edge;
	// Tiny shifts are rounding noise. Dividing by the signed scale turns the shift back into user
	// space, in the right direction on a flipped axis too.
	return std::fabs(shift) < 1e-9 ? 0 : shift / inScale;
}

} // namespace

void VCairoGraphicContext::DrawLine(const VPoint& inFrom, const VPoint& inTo)
{
	// Dashed lines are not turned round, because their pattern starts at the given first point.
	VPoint from = inFrom, to = inTo;
	// Solid lines go left to right and down: the same pixels, and PDF viewers draw no trace
	// beyond an end either way.
	if (GetLineDashPattern().empty() && (from.fY == to.fY ? from.fX > to.fX : from.fX == to.fX && from.fY > to.fY))
		std::swap(from, to);
	const VAffineTransform& t = GetTransform();
	// Alignment works on one axis at a time: a horizontal line moves only in y, a vertical one
	// only in x. Slanted lines and single points stay where they are.
	if (t.IsRectilinear()) {
		if (from.fY == to.fY && from.fX != to.fX) {
			const double shift = PixelAlignment(from.fY, t.fYY, t.fY0, GetLineWidth());
			from.fY += shift;
			to.fY += shift;
		} else if (from.fX == to.fX && from.fY != to.fY) {
			const double shift = PixelAlignment(from.fX, t.fXX, t.fX0, GetLineWidth());
			from.fX += shift;
			to.fX += shift;
		}
	}
	ApplyTransform();
	cairo_new_path(fCairo);
	cairo_move_to(fCairo, from.fX, from.fY);
	cairo_line_to(fCairo, to.fX, to.fY);
	Stroke();
}

void VCairoGraphicContext::PolygonPath(const std::vector<VPoint>& inPoints, bool inClosed)
{
	cairo_new_path(fCairo);
	// After cairo_new_path there is no current point, so the first line_to acts as a move_to.
	for (const VPoint& point : inPoints)
		cairo_line_to(fCairo, point.fX, point.fY);
	if (inClosed)
		cairo_close_path(fCairo);
}

void VCairoGraphicContext::FillPolygon(const std::vector<VPoint>& inPoints)
{
	if (inPoints.size() < 3)
		return;
	ApplyTransform();
	PolygonPath(inPoints, true);
	SetFillSource();
	cairo_fill(fCairo);
}

// The line is centred on the points, not kept inside the outline as with the rectangle and oval
// frames.
void VCairoGraphicContext::FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed)
{
	if (inPoints.size() < 2)
		return;
	ApplyTransform();
	PolygonPath(inPoints, inClosed);
	Stroke();
}

void VCairoGraphicContext::DrawText(const VString& inText, const VPoint& inBaseline)
{
	if (inText.IsEmpty())
		return;
	// Held until the method returns, because the layout from GetLaidOutText is not owned here and
	// is still in use while it is drawn.
	auto lock = LockPaintText();
	ApplyTransform();
	// Without scaling or rotation the text's kept layout (it was measured, or drawn before)
	// draws as this context's own would.
	cairo_matrix_t matrix;
	cairo_get_matrix(fCairo, &matrix);
	if (matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0) {
		VTextMetrics metrics;
		PangoLayout* layout = GetLaidOutText(GetFont(), inText.ToUTF8(), metrics);
		cairo_new_path(fCairo);
		// Pango draws a layout from its top left, so the ascent is taken off to put the baseline
		// at the requested y.
		cairo_move_to(fCairo, inBaseline.fX, inBaseline.fY - metrics.fAscent);
		SetSource(GetTextColor());
		pango_cairo_show_layout(fCairo, layout);
		return;
	}
	if (!fPango) {
		fPango = NewPaintPangoContext(fCairo);
		fLayout = pango_layout_new(fPango);
	} else {
		// The Pango context takes in the current Cairo matrix, and the layout is told to drop what
		// it computed for the previous one.
		pango_cairo_update_context(fCairo, fPango);
		pango_layout_context_changed(fLayout);
	}
	SetLayoutText(fLayout, GetFont(), inText.ToUTF8());
	// Pango counts in units of 1/1024: a baseline of 12288 is 12, so text asked for at y 20 starts
	// at 8.
	double baseline = double(pango_layout_get_baseline(fLayout)) / PANGO_SCALE;
	cairo_new_path(fCairo);
	cairo_move_to(fCairo, inBaseline.fX, inBaseline.fY - baseline);
	SetSource(GetTextColor());
	pango_cairo_show_layout(fCairo, fLayout);
}

void VCairoGraphicContext::DrawImage(const VImage& inImage, const VRect& inDestination)
{
	if (inDestination.IsEmpty() || IsClippedOut(inDestination))
		return;
	ApplyTransform();
	cairo_save(fCairo);
	cairo_translate(fCairo, inDestination.fLeft, inDestination.fTop);
	// User space becomes image pixels: an image 100 wide drawn 200 wide gets a scale of 2, and the
	// rectangle filled below is the image's own size.
	cairo_scale(fCairo, inDestination.GetWidth() / inImage.GetWidth(), inDestination.GetHeight() / inImage.GetHeight());
	cairo_set_source_surface(fCairo, inImage.GetCairoSurface(), 0, 0);
	// Edges stay sharp: the picture's outside pixels are not blended with transparency.
	cairo_pattern_set_extend(cairo_get_source(fCairo), CAIRO_EXTEND_PAD);
	cairo_new_path(fCairo);
	cairo_rectangle(fCairo, 0, 0, inImage.GetWidth(), inImage.GetHeight());
	cairo_fill(fCairo);
	// Besides the transform, this puts back the previous source, so the context does not hold on
	// to the image's surface.
	cairo_restore(fCairo);
}

bool VCairoGraphicContext::DrawVectorPicture(const VPictureData& inData, const VRect& inDestination)
{
	const VPictureCodec* codec = inData.GetCodec();
	if (!codec || inDestination.IsEmpty())
		return false;
	// The codec draws straight onto this Cairo context, so the transform must be in place and no
	// earlier path left over.
	ApplyTransform();
	cairo_new_path(fCairo);
	return codec->RenderVectors(inData.GetBytes().data(), inData.GetBytes().size(), fCairo, inDestination.fLeft, inDestination.fTop, inDestination.GetWidth(), inDestination.GetHeight());
}

// --- Image

VImageGraphicContext::VImageGraphicContext(VImage& inImage)
	: VCairoGraphicContext(inImage.GetCairoSurface())
	, fImage(&inImage)
{}

std::unique_ptr<VGraphicContext> VGraphicContext::CreateForComputingMetrics(sLONG)
{
	// One pixel: what is drawn on it is thrown away with it.
	VRefPtr<VImage> image = VImage::Create(1, 1);
	if (!image)
		return nullptr;
	// The context retains the image, which therefore outlives the local reference.
	return std::make_unique<VImageGraphicContext>(*image);
}

VImageGraphicContext::~VImageGraphicContext()
{
	// Pending drawing is completed before the image is let go, so its pixels can then be read
	// directly.
	cairo_surface_flush(fImage->GetCairoSurface());
}

// --- PDF

namespace {

// On failure Cairo returns a surface in an error state, never null, so the constructor can test
// its status. Sizes below one point are raised to 1.
cairo_surface_t* NewPDFSurface(const VString& inPath, double inWidth, double inHeight)
{
	std::error_code ec;
	std::string path = std::filesystem::absolute(inPath.ToUTF8(), ec).string();
	return cairo_pdf_surface_create(path.c_str(), std::max(inWidth, 1.0), std::max(inHeight, 1.0));
}

} // namespace

// The target read back here is borrowed from the Cairo context; the reference that the destructor
// drops is the one from creating the surface.
VPDFGraphicContext::VPDFGraphicContext(const VString& inPath, double inWidth, double inHeight)
	: VCairoGraphicContext(NewPDFSurface(inPath, inWidth, inHeight))
	, fSurface(cairo_get_target(GetCairo()))
	, fValid(cairo_surface_status(fSurface) == CAIRO_STATUS_SUCCESS)
{}

VPDFGraphicContext::~VPDFGraphicContext()
{
	(void)Close();
	cairo_surface_destroy(fSurface); // the creator's reference; the context holds its own
}

void VPDFGraphicContext::NewPage()
{
	// Drawing on a page that was not followed by NewPage is written out by Close.
	if (!fClosed)
		cairo_show_page(GetCairo());
}

VError VPDFGraphicContext::Close()
{
	if (fClosed)
		return fValid ? VE_OK : VE_PAINT_SURFACE_FAILED;
	// Set before finishing, so a second call, such as the destructor's, only reports the earlier
	// outcome.
	fClosed = true;
	cairo_surface_finish(fSurface);
	// Write errors may show only once the surface is finished, so the status is read again here.
	// Clearing fValid makes later calls return the same failure without throwing it again.
	if (!fValid || cairo_surface_status(fSurface) != CAIRO_STATUS_SUCCESS) {
		fValid = false;
		return vThrowError(VE_PAINT_SURFACE_FAILED, VString(cairo_status_to_string(cairo_surface_status(fSurface))));
	}
	return VE_OK;
}

} // namespace ulmo
