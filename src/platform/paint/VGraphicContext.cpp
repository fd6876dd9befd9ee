/*
 * Builds the richer drawing calls out of simpler ones: rounded rectangles become polygons, styled
 * text becomes lines with baselines, and pictures are split, tiled or transformed until one simple
 * draw remains. The transform, clip and dash are held in fState, which SaveState and RestoreState
 * push and pop in pairs. The clip is kept in device coordinates, so a later change of the
 * transform does not move it. DrawPicture calls itself for the parts of a composed picture; one
 * with settings goes through DrawTransformedPicture, which draws it without them into an offscreen
 * image first.
 */
#include "platform/paint/VGraphicContext.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintText.h"
#include "platform/paint/VPaintTextCache.h"
#include "platform/paint/VPicture.h"

#include <cairo.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

namespace ulmo {

namespace {

// A decoded picture's image is shared and never written: whether every pixel is opaque is
// looked at once and kept on its surface.
bool IsOpaqueImage(const VImage& inImage)
{
	// Cairo tells user data apart by the address of the key, so its content does not matter.
	static const cairo_user_data_key_t sKey{};
	// Two addresses serve as the marks for the two answers, and null means not looked at yet.
	// Being static, they need no destroy function.
	static char sOpaque, sTranslucent;
	static std::mutex sMutex;
	cairo_surface_t* surface = inImage.GetCairoSurface();
	std::lock_guard lock(sMutex);
	if (const void* known = cairo_surface_get_user_data(surface, &sKey))
		return known == &sOpaque;
	bool opaque = true;
	const uBYTE* rows = inImage.GetData();
	for (sLONG y = 0; opaque && y < inImage.GetHeight(); ++y) {
		// The row offset is computed in 64 bits so that a large image cannot overflow it. Alpha is
		// the top byte of a pixel: 0xFF336699 is opaque, 0x80336699 ends the search.
		const auto* row = reinterpret_cast<const uint32_t*>(rows + sLONG8(y) * inImage.GetStride());
		for (sLONG x = 0; opaque && x < inImage.GetWidth(); ++x)
			opaque = (row[x] >> 24) == 0xFFu;
	}
	(void)cairo_surface_set_user_data(surface, &sKey, opaque ? &sOpaque : &sTranslucent, nullptr);
	return opaque;
}

// One line as it is drawn, without its line end and trailing spaces.
struct StyledLine {
	std::string fText;
	double fBaseline; // from the box's top
};

struct StyledLayout {
	std::vector<StyledLine> fLines;
	double fWidth = 0;
	double fHeight = 0;
};

// The text laid out as DrawText draws a line: the font's Pango layout, wrapped at the width
// when it is positive; line ends become spaces on a single line.
StyledLayout LayOutStyledText(const VFont& inFont, const VString& inText, double inWidth, uLONG inFlags)
{
	// The replacements below work on single bytes, which cannot split a character: in UTF-8 the
	// bytes of a longer sequence are all 0x80 or above.
	std::string text = inText.ToUTF8();
	const bool single = (inFlags & VGraphicContext::kStyledTextSingleLine) != 0;
	if (single)
		std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
	else
		std::replace(text.begin(), text.end(), '\r', '\n');
	StyledLayout laid;
	auto lock = LockPaintText();
	// A text of one line that fits is its own line: its kept layout (the one DrawText draws)
	// serves, and it is shaped once.
	if (text.find('\n') == std::string::npos) {
		VTextMetrics metrics;
		(void)GetLaidOutText(inFont, text, metrics);
		// A single line is never wrapped, however wide, and a width of 0 or less means no limit.
		// At a width of 100, a text 80 wide returns here and one 120 wide goes on to be wrapped.
		if (single || inWidth <= 0 || metrics.fWidth <= inWidth) {
			laid.fWidth = metrics.fWidth;
			laid.fHeight = metrics.fHeight;
			// Cut after measuring, so the width still counts the trailing spaces.
			while (!text.empty() && text.back() == ' ')
				text.pop_back();
			laid.fLines.push_back({ std::move(text), metrics.fAscent });
			return laid;
		}
	}
	PangoLayout* layout = pango_layout_new(GetMeasuringPangoContext());
	SetLayoutText(layout, inFont, text);
	if (!single && inWidth > 0) {
		// Pango takes widths in 1/1024 units: 150.5 becomes 154112. The wrap mode breaks between
		// words, and inside a word that does not fit on a line of its own.
		pango_layout_set_width(layout, int(inWidth * PANGO_SCALE));
		pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
	}
	PangoRectangle logical;
	pango_layout_get_extents(layout, nullptr, &logical);
	laid.fWidth = double(logical.width) / PANGO_SCALE;
	laid.fHeight = double(logical.height) / PANGO_SCALE;
	PangoLayoutIter* iter = pango_layout_get_iter(layout);
	// A layout has at least one line, even for an empty text, so the body may run before the first
	// test.
	do {
		PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
		// The start and length of a line are byte offsets into the UTF-8 text, not character
		// counts.
		std::string part = text.substr(size_t(line->start_index), size_t(line->length));
		while (!part.empty() && (part.back() == '\n' || part.back() == ' '))
			part.pop_back();
		laid.fLines.push_back({ std::move(part), double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE });
	} while (pango_layout_iter_next_line(iter));
	pango_layout_iter_free(iter);
	g_object_unref(layout);
	return laid;
}

// The outline of a rounded rectangle: each corner's quarter circle in steps that grow in
// number with the radius, clockwise from the top right.
std::vector<VPoint> RoundRectOutline(const VRect& inRect, double inDiameter)
{
	const double radius = VGraphicContext::GetCornerRadius(inRect, inDiameter);
	// A radius of 6.2 gives 7 steps, so 8 points a corner. A radius of 0 is raised to 1 step,
	// which keeps the division below defined, and the loop then adds just the corner itself.
	const int steps = std::clamp(int(std::ceil(radius)), 1, 64);
	// With y growing downwards, increasing angles run clockwise: the first corner goes from -90,
	// its top, to 0, its right side.
	const struct {
		double fX, fY, fFrom;
	} corners[] = {
		{ inRect.fRight - radius, inRect.fTop + radius, -90 },
		{ inRect.fRight - radius, inRect.fBottom - radius, 0 },
		{ inRect.fLeft + radius, inRect.fBottom - radius, 90 },
		{ inRect.fLeft + radius, inRect.fTop + radius, 180 },
	};
	std::vector<VPoint> points;
	for (const auto& corner : corners) {
		for (int step = 0; step <= (radius > 0 ? steps : 0); ++step) {
			const double angle = (corner.fFrom + step * 90.0 / steps) * std::numbers::pi / 180;
			points.push_back({ corner.fX + radius * std::cos(angle), corner.fY + radius * std::sin(angle) });
		}
	}
	return points;
}

} // namespace

VGraphicContext::~VGraphicContext() = default;

void VGraphicContext::FillRoundRect(const VRect& inRect, double inDiameter)
{
	if (!inRect.IsEmpty())
		FillPolygon(RoundRectOutline(inRect, inDiameter));
}

// A stroke lies half on each side of its path, so the path is moved inwards by half the line width
// to keep the stroke inside the rectangle. With a width of 2, a rectangle from 0 to 100 gives a
// path from 1 to 99, and a diameter of 10 becomes 8. False when no path is left.
bool VGraphicContext::GetRoundFramePath(const VRect& inRect, double inDiameter, VRect& outPath, double& outDiameter) const
{
	const double width = std::max(GetLineWidth(), 1.0);
	outPath = inRect.Inset(width / 2, width / 2);
	outDiameter = std::max(inDiameter - width, 0.0);
	return !outPath.IsEmpty();
}

void VGraphicContext::FrameRoundRect(const VRect& inRect, double inDiameter)
{
	VRect path;
	double diameter = 0;
	if (GetRoundFramePath(inRect, inDiameter, path, diameter))
		FramePolygon(RoundRectOutline(path, diameter), true);
}

void VGraphicContext::SetLineStdPattern(sLONG inPattern)
{
	switch (inPattern) {
		case 1003: fState.fDash = { 1, 1 }; break;
		case 1004: fState.fDash = { 3, 3 }; break;
		default: fState.fDash.clear(); break;
	}
}

// The bounds start at the box's top left and take the size of the text, which may exceed the box.
void VGraphicContext::GetStyledTextBoxBounds(const VString& inText, const VRect& inBox, uLONG inFlags, VRect& outBounds) const
{
	const StyledLayout laid = LayOutStyledText(GetFont(), inText, inBox.GetWidth(), inFlags);
	outBounds = VRect::FromSize(inBox.fLeft, inBox.fTop, laid.fWidth, laid.fHeight);
}

std::vector<VString> VGraphicContext::GetStyledTextBoxLines(const VString& inText, double inWidth, bool* outOverflow) const
{
	return GetStyledTextBoxLines(GetFont(), inText, inWidth, outOverflow);
}

std::vector<VString> VGraphicContext::GetStyledTextBoxLines(const VFont& inFont, const VString& inText, double inWidth, bool* outOverflow)
{
	// The layout wraps at positive widths only: the narrowest it can be asked for stands for 0.
	const double width = std::max(inWidth, 1.0 / PANGO_SCALE);
	// No flags are passed, so line ends in the text are kept and long lines wrap.
	const StyledLayout laid = LayOutStyledText(inFont, inText, width, 0);
	std::vector<VString> lines;
	for (const StyledLine& line : laid.fLines) {
		VString text;
		text.FromUTF8(line.fText);
		lines.push_back(text);
	}
	// Callers get at least one line, empty if need be.
	if (lines.empty())
		lines.emplace_back();
	// Wrapping may break inside words, so overflow is left for text that cannot be broken small
	// enough, such as a character wider than the width.
	if (outOverflow)
		*outOverflow = laid.fWidth > width;
	return lines;
}

void VGraphicContext::DrawStyledText(const VString& inText, const VRect& inBox, uLONG inFlags)
{
	const StyledLayout laid = LayOutStyledText(GetFont(), inText, inBox.GetWidth(), inFlags);
	// Empty lines draw nothing but keep their place, since each line has its own baseline. The
	// box's height does not limit the lines.
	for (const StyledLine& line : laid.fLines) {
		if (!line.fText.empty())
			DrawText(VString(line.fText), { inBox.fLeft, inBox.fTop + line.fBaseline });
	}
}

void VGraphicContext::SaveState() { fSaved.push_back(fState); }

void VGraphicContext::RestoreState()
{
	// A restore without a matching save leaves the state as it is.
	if (fSaved.empty())
		return;
	fState = std::move(fSaved.back());
	fSaved.pop_back();
}

void VGraphicContext::SetTransform(const VAffineTransform& inTransform) { fState.fTransform = inTransform; }

void VGraphicContext::Translate(double inX, double inY)
{
	// The change is made on a copy and passed to SetTransform, as in Scale and Rotate.
	VAffineTransform transform = fState.fTransform;
	SetTransform(transform.Translate(inX, inY));
}

void VGraphicContext::Scale(double inX, double inY)
{
	VAffineTransform transform = fState.fTransform;
	SetTransform(transform.Scale(inX, inY));
}

void VGraphicContext::Rotate(double inDegrees)
{
	VAffineTransform transform = fState.fTransform;
	SetTransform(transform.Rotate(inDegrees));
}

// The first clip is taken whole and later ones are intersected with it, so a clip can shrink but
// grows again only through RestoreState. From 0 to 100, then 50 to 150, leaves 50 to 100. fClipped
// tells an empty clip, which lets nothing through, from no clip at all.
void VGraphicContext::NarrowClip(const VRegion& inDeviceArea)
{
	if (fState.fClipped)
		fState.fClip.Intersect(inDeviceArea);
	else
		fState.fClip = inDeviceArea;
	fState.fClipped = true;
}

void VGraphicContext::ClipRect(const VRect& inRect)
{
	NarrowClip(VRegion(fState.fTransform.TransformRect(inRect)));
}

void VGraphicContext::ClipRegion(const VRegion& inRegion)
{
	if (fState.fTransform.IsIdentity()) {
		NarrowClip(inRegion);
		return;
	}
	// The rectangles are transformed one by one and joined again in device coordinates.
	VRegion device;
	for (const VRect& rect : inRegion.GetRects())
		device.Add(fState.fTransform.TransformRect(rect));
	NarrowClip(device);
}

// The return value must be looked at: the region is empty both without a clip and with one that
// lets nothing through.
bool VGraphicContext::GetClip(VRegion& outClip) const
{
	outClip = fState.fClipped ? fState.fClip : VRegion();
	return fState.fClipped;
}

bool VGraphicContext::IsClippedOut(const VRect& inRect) const
{
	if (!fState.fClipped)
		return false;
	// The clip's pixel bounds hold every pixel it lets through.
	const VRect clip = fState.fClip.GetBounds();
	const VRect device = fState.fTransform.IsIdentity() ? inRect : fState.fTransform.TransformRect(inRect);
	// Edges that merely touch share no pixel: a rectangle ending at 10 is out of a clip starting
	// at 10. False does not promise visibility, as the bounds also cover gaps in the region.
	return clip.IsEmpty() || device.fRight <= clip.fLeft || device.fLeft >= clip.fRight || device.fBottom <= clip.fTop || device.fTop >= clip.fBottom;
}

// The picture's frame mapped onto the destination, its matrix applied to what is drawn; the
// picture without its settings drawn once at its size, faded by the alpha.
bool VGraphicContext::DrawTransformedPicture(const VPicture& inPicture, const VRect& inDestination, bool inWhiteTransparent)
{
	VRect frame;
	if (!inPicture.GetFrame(frame))
		return false;
	// Working on a copy leaves the caller's picture unchanged. Its settings are read first, for
	// the alpha and matrix applied below.
	VPicture plain(inPicture);
	const VPictureDrawingSettings settings = inPicture.GetSettings();
	plain.SetSettings(VPictureDrawingSettings());
	double width = 0, height = 0;
	if (!plain.GetNaturalSize(width, height))
		return false;
	// Nothing to draw counts as success, and the divisions by the frame's size below need it not
	// to be empty.
	if (frame.IsEmpty() || width <= 0 || height <= 0)
		return true;
	VRefPtr<VImage> image = VImage::CreateToCover(width, height);
	if (!image)
		return false;
	{
		// With plain settings this DrawPicture does not come back here, so the recursion ends. The
		// inner scope closes the offscreen context before the pixels are changed.
		VImageGraphicContext offscreen(*image);
		if (!offscreen.DrawPicture(plain, VRect::FromSize(0, 0, width, height), inWhiteTransparent))
			return false;
	}
	// Cairo's colours are premultiplied, so all four bytes are scaled alike. Adding 127 rounds the
	// division: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
	if (settings.fAlpha != 255) {
		for (sLONG y = 0; y < image->GetHeight(); ++y) {
			auto* row = image->GetData() + sLONG8(y) * image->GetStride();
			for (sLONG x = 0; x < image->GetWidth() * 4; ++x)
				row[x] = uBYTE((row[x] * settings.fAlpha + 127) / 255);
		}
		// Cairo must be told of pixels written directly, or it may use what it had kept of the
		// surface.
		image->MarkDirty();
	}
	VAffineTransform placement;
	// Reads from the right: the frame's corner goes to zero, is scaled, then moved to the
	// destination. For a frame from 10 to 60 and a destination from 100 to 200, x = 60 becomes 50,
	// 100 and then 200.
	placement.Translate(inDestination.fLeft, inDestination.fTop).Scale(inDestination.GetWidth() / frame.GetWidth(), inDestination.GetHeight() / frame.GetHeight()).Translate(-frame.fLeft, -frame.fTop);
	SaveState();
	ConcatTransform(placement.Multiply(settings.GetMatrix()));
	DrawImage(*image, VRect::FromSize(0, 0, image->GetWidth(), image->GetHeight()));
	RestoreState();
	return true;
}

bool VGraphicContext::DrawPicture(const VPicture& inPicture, const VRect& inDestination, bool inWhiteTransparent)
{
	if (inPicture.IsEmpty() || inDestination.IsEmpty())
		return true;
	if (!inPicture.GetSettings().IsPlain())
		return DrawTransformedPicture(inPicture, inDestination, inWhiteTransparent);
	if (inPicture.GetComposition() == PC_NONE) {
		if (inPicture.GetData() && inPicture.GetData()->IsMacPicture() && VPictureData::sQDBridge)
			return VPictureData::sQDBridge->DrawPictureData(*this, *inPicture.GetData(), inDestination, inWhiteTransparent, false);
		// Vector data keeps its lines sharp at any scale; white stays opaque in it.
		if (!inWhiteTransparent && inPicture.GetData() && DrawVectorPicture(*inPicture.GetData(), inDestination))
			return true;
		// Reached too when the vector drawing above returned false, so the image is its fallback.
		VRefPtr<VImage> image;
		if ((inWhiteTransparent ? inPicture.GetImageWithoutWhite(image) : inPicture.GetImage(image)) != VE_OK)
			return false;
		// Copied where blending an opaque image would give the same pixels: half the work.
		auto* cairo = dynamic_cast<VCairoGraphicContext*>(this);
		if (cairo && cairo_get_operator(cairo->GetCairo()) == CAIRO_OPERATOR_OVER && cairo_surface_get_type(cairo_get_target(cairo->GetCairo())) == CAIRO_SURFACE_TYPE_IMAGE && IsOpaqueImage(*image)) {
			// The save and restore bring the blending operator back for whatever is drawn next.
			cairo_save(cairo->GetCairo());
			cairo_set_operator(cairo->GetCairo(), CAIRO_OPERATOR_SOURCE);
			DrawImage(*image, inDestination);
			cairo_restore(cairo->GetCairo());
		} else {
			DrawImage(*image, inDestination);
		}
		return true;
	}
	double width = 0, height = 0;
	if (!inPicture.GetNaturalSize(width, height))
		return false;
	if (width <= 0 || height <= 0)
		return true;
	// The parts in the picture's own coordinates, scaled as a whole into the destination.
	const auto& parts = inPicture.GetParts();
	VRect first, second;
	(void)inPicture.GetPartRects(first, second);
	// A picture 200 wide drawn into 100 has sx = 0.5: a part at 120, 80 wide, lands 60 from the
	// left, 40 wide.
	const double sx = inDestination.GetWidth() / width, sy = inDestination.GetHeight() / height;
	const auto place = [&](const VRect& inPart) { return VRect::FromSize(inDestination.fLeft + inPart.fLeft * sx, inDestination.fTop + inPart.fTop * sy, inPart.GetWidth() * sx, inPart.GetHeight() * sy); };
	first = place(first);
	second = place(second);
	// Either part may be composed itself or have settings, which the recursion handles. If the
	// first fails, the second is not drawn.
	return DrawPicture(parts[0], first, inWhiteTransparent) && DrawPicture(parts[1], second, inWhiteTransparent);
}

bool VGraphicContext::DrawTiledPicture(const VPicture& inPicture, const VRect& inArea, bool inWhiteTransparent)
{
	if (inPicture.IsEmpty() || inArea.IsEmpty())
		return true;
	if (inPicture.GetComposition() == PC_NONE && inPicture.GetSettings().IsPlain() && inPicture.GetData() && inPicture.GetData()->IsMacPicture() && VPictureData::sQDBridge)
		return VPictureData::sQDBridge->DrawPictureData(*this, *inPicture.GetData(), inArea, inWhiteTransparent, true);
	double width = 0, height = 0;
	if (!inPicture.GetNaturalSize(width, height))
		return false;
	// Written as a negated comparison so that a NaN size stops here too; a step of 0 would never
	// advance the loops below.
	if (!(width > 0) || !(height > 0))
		return true;
	constexpr int kMaxTiles = 4096; // a tiny picture in a large area
	bool drawn = true;
	int tiles = 0;
	SaveState();
	// The clip cuts the tiles that cross the right and bottom edges: 100 wide tiles in an area of
	// 250 start at 0, 100 and 200, and the last shows half.
	ClipRect(inArea);
	// The count and the result are tested in both loops, so reaching the limit or a failed tile
	// ends them together and the state is still restored.
	for (double top = inArea.fTop; top < inArea.fBottom && tiles < kMaxTiles && drawn; top += height)
		for (double left = inArea.fLeft; left < inArea.fRight && tiles < kMaxTiles && drawn; left += width, ++tiles)
			drawn = DrawPicture(inPicture, VRect::FromSize(left, top, width, height), inWhiteTransparent);
	RestoreState();
	return drawn;
}

} // namespace ulmo
