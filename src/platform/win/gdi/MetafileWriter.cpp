// Recording a graphic context's drawing as enhanced metafile records. Each drawing call first
// brings the recorded state up to the context's (transform, clip, pen, brush, font, colours,
// modes), writing only what changed, then writes its figure. A pen, a brush and a font are
// kept at object slots 1, 2 and 3, remade when they change.

#include "platform/win/gdi/EmfFormat.h"
#include "platform/win/gdi/Metafile.h"

#include "platform/paint/VImage.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace emf;
using ulmo::VAffineTransform;
using ulmo::VColor;
using ulmo::VImage;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VRegion;

namespace {

// Entry 0 of an EMF handle table stands for the metafile itself, so the objects start at 1 and
// kSlotCount is 4: three objects and the reserved entry. Finish writes that count into the header,
// so another slot has to raise it.
enum : uint32_t { kPenSlot = 1, kBrushSlot = 2, kFontSlot = 3, kSlotCount = 4 };
enum : uint32_t { kStockNullBrush = 5, kStockBlackPen = 7, kStockNullPen = 8, kStockSystemFont = 13, kStockWhiteBrush = 0 };

// A COLORREF has no alpha, so pens, solid brushes and text are recorded with the colour alone.
COLORREF RefOf(const VColor& inColor) { return RGB(inColor.fRed, inColor.fGreen, inColor.fBlue); }

// Turns pixels into the fixed-point units of the records: at 16 units to a pixel, 2.5 becomes 40.
// SetTransform divides the same factor out again, so figure coordinates, pen widths and font
// heights must all pass through here or they play back at the wrong size.
int32_t Units(double inPixels) { return int32_t(std::lround(inPixels * kUnitsPerPixel)); }

// kInside is used for boxes, ovals and round rectangles, where the line stays within the shape.
// kCentred straddles its path, so the figures that use it widen their bounds by half the line
// width.
enum class PenUse { kNone, kInside, kCentred };

// Compared as a whole to decide whether the pen must be remade. PrepareState leaves the other
// fields at their defaults for kNone, so a new line colour between two fills writes no pen
// records.
struct PenKey {
	PenUse fUse = PenUse::kNone;
	COLORREF fColor = 0;
	int32_t fWidth = 0;
	std::vector<uint32_t> fDash;
	bool operator==(const PenKey&) const = default;
};

// A solid brush carries its colour and zero bits; a pattern brush carries its bits and a zero
// colour. Keeping the unused half at its default stops it from making two equal brushes compare as
// different.
struct BrushKey {
	bool fFill = false;
	COLORREF fColor = 0;
	std::array<uint8_t, 8> fBits {};
	bool fPattern = false;
	bool operator==(const BrushKey&) const = default;
};

struct FontKey {
	std::u16string fFace;
	int32_t fHeight = 0;
	bool fBold = false;
	bool fItalic = false;
	bool operator==(const FontKey&) const = default;
};

} // namespace

// Holds the growing record stream together with a copy of the state those records have set. The
// Set methods compare against that copy to decide whether to write, so a cached field may change
// only along with the record that sets it.
struct VEmfGraphicContext::Impl {
	LONG fWidth, fHeight, fDPI;
	std::optional<RECT> fFrame;
	std::u16string fDescription;
	std::vector<uint8_t> fBytes;
	uint32_t fRecords = 0;
	// Set once by Finish. The drawing methods check it first, because a record added after the end
	// record would not be covered by the size and count in the header.
	bool fFinished = false;
	// Device-pixel bounds of what was drawn.
	bool fHasBounds = false;
	// Meaningful only once fHasBounds is true.
	VRect fBounds;

	// The state the records have set.
	VAffineTransform fTransform;
	// Forces the first transform out even if it is the identity, since the scale from units to
	// pixels travels in that record.
	bool fTransformSet = false;
	// An empty value here means no clipping, which is also how playback starts. In the optional
	// fields below, empty means nothing has been recorded yet, so their first use writes a record.
	std::optional<VRegion> fClip;
	std::optional<PenKey> fPen;
	std::optional<BrushKey> fBrush;
	std::optional<FontKey> fFont;
	std::optional<COLORREF> fTextColor, fBkColor;
	std::optional<uint32_t> fBkMode, fROP2;

	// Starts a record with its type and a zero size, and returns its offset for End. Records
	// cannot nest: whatever is appended before End counts as part of this one, so state changes
	// must be written before a figure's Begin.
	size_t Begin(uint32_t inType)
	{
		const size_t at = fBytes.size();
		Writer(fBytes).U32(inType).U32(0);
		return at;
	}
	// Pads the record to a multiple of four bytes, then patches its size, which sits four bytes
	// in, after the type. The padding has to come first because the size includes it. Records,
	// counted here, go into the header.
	void End(size_t inAt)
	{
		Writer writer(fBytes);
		writer.Pad4();
		writer.PatchU32(inAt + 4, uint32_t(fBytes.size() - inAt));
		++fRecords;
	}
	void Simple(uint32_t inType, std::initializer_list<uint32_t> inFields)
	{
		const size_t at = Begin(inType);
		Writer writer(fBytes);
		for (uint32_t field : inFields)
			writer.U32(field);
		End(at);
	}
	Writer W() { return Writer(fBytes); }

	// Grows the device-pixel bounds by a figure given in user coordinates. It crops with the
	// recorded clip, so it must run after the figure's state has been prepared. The crop uses the
	// clip's bounding box, so the result can be larger than what shows through an irregular clip.
	void AddBounds(const VAffineTransform& inTransform, VRect inRect, double inOutset)
	{
		inRect = { inRect.fLeft - inOutset, inRect.fTop - inOutset, inRect.fRight + inOutset, inRect.fBottom + inOutset };
		VRect device = inTransform.TransformRect(inRect);
		if (fClip)
			device = device.Intersection(fClip->GetBounds());
		if (device.IsEmpty())
			return;
		// The first rectangle is taken as it is. Merging it with the default fBounds could pull in
		// an area where nothing was drawn.
		if (!fHasBounds)
			fBounds = device;
		else
			fBounds = { std::min(fBounds.fLeft, device.fLeft), std::min(fBounds.fTop, device.fTop), std::max(fBounds.fRight, device.fRight), std::max(fBounds.fBottom, device.fBottom) };
		fHasBounds = true;
	}

	void SetTransform(const VAffineTransform& inTransform)
	{
		if (fTransformSet && inTransform == fTransform)
			return;
		VAffineTransform world = inTransform;
		// The scale acts on the coordinates before the transform does: 160 units shrink to 10
		// pixels and then go through the context's own matrix. The translation therefore stays in
		// pixels.
		world.Scale(1 / kUnitsPerPixel, 1 / kUnitsPerPixel);
		const size_t at = Begin(EMR_SETWORLDTRANSFORM);
		// XFORM order: the x and y results of a unit step in x, the same for y, then the
		// translation.
		W().F32(float(world.fXX)).F32(float(world.fYX)).F32(float(world.fXY)).F32(float(world.fYY)).F32(float(world.fX0)).F32(float(world.fY0));
		End(at);
		// The unscaled transform is kept, as the test at the top compares it with what callers
		// pass.
		fTransform = inTransform;
		fTransformSet = true;
	}

	void SetClip(bool inClipped, const VRegion& inClip)
	{
		// Nothing to undo: no clip is wanted and none is recorded.
		if (!inClipped && !fClip)
			return;
		if (inClipped && fClip && *fClip == inClip)
			return;
		const size_t at = Begin(EMR_EXTSELECTCLIPRGN);
		if (!inClipped) {
			W().U32(0).U32(5); // RGN_COPY of no region: no clip
			fClip.reset();
		} else {
			const std::vector<VRect> rects = inClip.GetRects();
			const VRect bounds = inClip.GetBounds();
			// A 32-byte region header, then 16 bytes for each rectangle: two rectangles give 64.
			// The field after the rectangle count holds the rectangles alone, 32 in that case.
			const uint32_t dataSize = uint32_t(32 + 16 * rects.size());
			W().U32(dataSize).U32(5).U32(32).U32(1).U32(uint32_t(rects.size())).U32(uint32_t(16 * rects.size()));
			// Clip regions are in device pixels and the world transform does not touch them, so
			// these coordinates are not passed through Units.
			W().I32(int32_t(bounds.fLeft)).I32(int32_t(bounds.fTop)).I32(int32_t(bounds.fRight)).I32(int32_t(bounds.fBottom));
			for (const VRect& rect : rects)
				W().I32(int32_t(rect.fLeft)).I32(int32_t(rect.fTop)).I32(int32_t(rect.fRight)).I32(int32_t(rect.fBottom));
			fClip = inClip;
		}
		End(at);
	}

	// The text colour serves both DrawText and pattern fills, and both go through this one cache.
	// Text drawn after a pattern fill in another colour therefore gets its own colour written
	// again.
	void SetColor(uint32_t inType, std::optional<COLORREF>& ioSet, COLORREF inColor)
	{
		if (ioSet == inColor)
			return;
		Simple(inType, { inColor });
		ioSet = inColor;
	}
	void SetMode(uint32_t inType, std::optional<uint32_t>& ioSet, uint32_t inMode)
	{
		if (ioSet == inMode)
			return;
		Simple(inType, { inMode });
		ioSet = inMode;
	}

	void SetPen(const PenKey& inPen)
	{
		if (fPen == inPen)
			return;
		if (inPen.fUse == PenUse::kNone) {
			Simple(EMR_SELECTOBJECT, { kStockObject | kStockNullPen });
		} else {
			Simple(EMR_SELECTOBJECT, { kStockObject | kStockBlackPen });
			if (fPen && fPen->fUse != PenUse::kNone)
				Simple(EMR_DELETEOBJECT, { kPenSlot });
			// A geometric pen with flat ends and mitred joins, as the contexts stroke.
			uint32_t style = 0x10000 | 0x200 | 0x2000;
			// An inside pen takes its own style; a centred one is solid with no dash lengths and
			// custom-dashed with them. The lengths follow the fixed fields, and their count must
			// match what is written.
			style |= inPen.fUse == PenUse::kInside ? 6 : (inPen.fDash.empty() ? 0 : 7);
			const size_t at = Begin(EMR_EXTCREATEPEN);
			W().U32(kPenSlot).U32(0).U32(0).U32(0).U32(0);
			W().U32(style).U32(uint32_t(inPen.fWidth)).U32(0).U32(inPen.fColor).U32(0).U32(uint32_t(inPen.fDash.size()));
			for (uint32_t length : inPen.fDash)
				W().U32(length);
			End(at);
			// Creating the pen only fills the slot; strokes use it once it is selected.
			Simple(EMR_SELECTOBJECT, { kPenSlot });
		}
		fPen = inPen;
	}

	void SetBrush(const BrushKey& inBrush)
	{
		if (fBrush == inBrush)
			return;
		if (!inBrush.fFill) {
			Simple(EMR_SELECTOBJECT, { kStockObject | kStockNullBrush });
		} else {
			Simple(EMR_SELECTOBJECT, { kStockObject | kStockWhiteBrush });
			if (fBrush && fBrush->fFill)
				Simple(EMR_DELETEOBJECT, { kBrushSlot });
			if (!inBrush.fPattern) {
				Simple(EMR_CREATEBRUSHINDIRECT, { kBrushSlot, 0, inBrush.fColor, 0 });
			} else {
				// An 8 x 8 one-bit bitmap: 0 bits paint the text colour (the fill), 1 bits the
				// background.
				const size_t at = Begin(EMR_CREATEMONOBRUSH);
				// The offsets count from the start of the record: 8 bytes of type and size and 24
				// of these fields put the bitmap header at 32. Its 40 bytes and two 4-byte colours
				// make 48, so the rows start at 80, eight of 4 bytes each.
				W().U32(kBrushSlot).U32(0).U32(32).U32(48).U32(80).U32(32);
				// The negative height marks the rows as top-down, matching the order of fBits.
				W().U32(40).I32(8).I32(-8).U16(1).U16(1).U32(0).U32(32).I32(0).I32(0).U32(2).U32(0);
				W().U32(0x000000).U32(0xFFFFFF);
				// A set bit in fBits means fill, the reverse of the bitmap's sense, so each row is
				// inverted: 0xF0 is written as 0x0F. The three zero bytes bring the row to the
				// four-byte alignment a DIB needs.
				for (uint8_t row : inBrush.fBits)
					W().U8(uint8_t(~row)).Zeros(3);
				End(at);
			}
			Simple(EMR_SELECTOBJECT, { kBrushSlot });
		}
		fBrush = inBrush;
	}

	void SetFont(const FontKey& inFont)
	{
		if (fFont == inFont)
			return;
		// GDI does not delete an object that is still selected, so the stock font takes over
		// before the old one is deleted and its slot filled again. The first font has no
		// predecessor and skips the deletion.
		Simple(EMR_SELECTOBJECT, { kStockObject | kStockSystemFont });
		if (fFont)
			Simple(EMR_DELETEOBJECT, { kFontSlot });
		const size_t at = Begin(EMR_EXTCREATEFONTINDIRECTW);
		// A negative height asks GDI for the character height rather than the cell height, which
		// includes internal leading. A 12-pixel font is written as -192.
		W().U32(kFontSlot).I32(-inFont.fHeight).I32(0).I32(0).I32(0).I32(inFont.fBold ? 700 : 400);
		W().U8(inFont.fItalic ? 1 : 0).U8(0).U8(0).U8(1).U8(0).U8(0).U8(0).U8(0);
		// The face name field is always 32 units. At most 31 come from the name, so a longer one
		// is cut and the last unit stays zero.
		for (size_t i = 0; i < 32; ++i)
			W().U16(i < inFont.fFace.size() && i < 31 ? uint16_t(inFont.fFace[i]) : 0);
		End(at);
		Simple(EMR_SELECTOBJECT, { kFontSlot });
		fFont = inFont;
	}
};

VEmfGraphicContext::VEmfGraphicContext(LONG inWidth, LONG inHeight, LONG inDPI, const RECT* inFrame, const std::u16string& inDescription)
	: fImpl(std::make_unique<Impl>())
{
	fImpl->fWidth = std::max<LONG>(inWidth, 1);
	fImpl->fHeight = std::max<LONG>(inHeight, 1);
	// Finish divides by the resolution, so it must not be zero or negative.
	fImpl->fDPI = inDPI > 0 ? inDPI : 72;
	if (inFrame)
		fImpl->fFrame = *inFrame;
	fImpl->fDescription = inDescription;
	// Reserves zeroed room for the header, whose size, count and bounds are known only at the end.
	// Finish copies the real one over it.
	fImpl->fBytes.resize(kHeaderSize);
	// The header counts as a record but does not pass through End.
	fImpl->fRecords = 1;
	{
		std::vector<uint8_t>& bytes = fImpl->fBytes;
		// The description directly follows the fixed header and belongs to the header record, so
		// it is written without Begin and End. Finish works out the same padded length: four
		// characters and a zero take 10 bytes, padded to 12.
		if (!inDescription.empty()) {
			Writer writer(bytes);
			for (char16_t c : inDescription)
				writer.U16(uint16_t(c));
			writer.U16(0).Pad4();
		}
	}
	// The modes every figure relies on: plain mapping, winding fills, text on its baseline.
	fImpl->Simple(EMR_SETMAPMODE, { uint32_t(MM_TEXT) });
	fImpl->Simple(EMR_SETPOLYFILLMODE, { uint32_t(WINDING) });
	fImpl->Simple(EMR_SETTEXTALIGN, { uint32_t(TA_BASELINE) });
}

VEmfGraphicContext::~VEmfGraphicContext() = default;

namespace {

// What a figure needs of the recorded state.
struct Needs {
	// The defaults, no pen and no fill, are what text and images ask for.
	PenUse fPen = PenUse::kNone;
	bool fFill = false;
};

} // namespace

// The state the figure is drawn in, brought into the records.
static void PrepareState(VEmfGraphicContext::Impl& ioImpl, const VAffineTransform& inTransform, bool inClipped, const VRegion& inClip, const Needs& inNeeds, const VColor& inFill, const VColor& inLine, double inWidth, const std::vector<double>& inDash, const std::array<uint8_t, 8>& inBits, const VColor& inBack, bool inInverting)
{
	ioImpl.SetTransform(inTransform);
	ioImpl.SetClip(inClipped, inClip);
	PenKey pen;
	pen.fUse = inNeeds.fPen;
	if (pen.fUse != PenUse::kNone) {
		pen.fColor = RefOf(inLine);
		pen.fWidth = inWidth > 0 ? Units(inWidth) : 0;
		// Dash lengths are multiples of the line width, with widths below one pixel counted as
		// one. A dash of 3 on a 2-pixel line is 6 pixels, or 96 units. Each length is at least one
		// unit, so none rounds away to zero.
		const double scale = std::max(inWidth, 1.0);
		for (double length : inDash)
			pen.fDash.push_back(uint32_t(std::max<long>(std::lround(length * scale * kUnitsPerPixel), 1)));
		// Inside pens are solid. Dropping the lengths also keeps a changed dash pattern from
		// remaking such a pen.
		if (pen.fUse == PenUse::kInside)
			pen.fDash.clear();
	}
	ioImpl.SetPen(pen);
	BrushKey brush;
	brush.fFill = inNeeds.fFill;
	if (brush.fFill) {
		brush.fColor = RefOf(inFill);
		// Eight rows of 0xFF mean every pixel is filled, which a solid brush does without touching
		// the text and background colours.
		brush.fPattern = std::any_of(inBits.begin(), inBits.end(), [](uint8_t inRow) { return inRow != 0xFF; });
		if (brush.fPattern) {
			brush.fBits = inBits;
			ioImpl.SetColor(EMR_SETTEXTCOLOR, ioImpl.fTextColor, RefOf(inFill));
			ioImpl.SetColor(EMR_SETBKCOLOR, ioImpl.fBkColor, RefOf(inBack));
			ioImpl.SetMode(EMR_SETBKMODE, ioImpl.fBkMode, inBack.fAlpha == 0 ? uint32_t(TRANSPARENT) : uint32_t(OPAQUE));
			// The fill colour reaches a pattern through the text colour, so the same pattern in
			// another colour can reuse its brush.
			brush.fColor = 0;
		}
	}
	ioImpl.SetBrush(brush);
	// Inverting applies to fills only; for other figures the mode returns to plain copying, so an
	// earlier inverted fill does not affect them.
	ioImpl.SetMode(EMR_SETROP2, ioImpl.fROP2, inNeeds.fFill && inInverting ? uint32_t(R2_XORPEN) : uint32_t(R2_COPYPEN));
}

namespace {

void WriteBox(VEmfGraphicContext::Impl& ioImpl, uint32_t inType, const VRect& inRect)
{
	const size_t at = ioImpl.Begin(inType);
	ioImpl.W().I32(Units(inRect.fLeft)).I32(Units(inRect.fTop)).I32(Units(inRect.fRight)).I32(Units(inRect.fBottom));
	ioImpl.End(at);
}

void WriteRoundRect(VEmfGraphicContext::Impl& ioImpl, const VRect& inRect, double inDiameter)
{
	const size_t at = ioImpl.Begin(EMR_ROUNDRECT);
	ioImpl.W().I32(Units(inRect.fLeft)).I32(Units(inRect.fTop)).I32(Units(inRect.fRight)).I32(Units(inRect.fBottom)).I32(Units(inDiameter)).I32(Units(inDiameter));
	ioImpl.End(at);
}

// Reads the first point unchecked, so the list must not be empty. The polygon methods ensure this
// by their minimum sizes, and DrawLine passes two points.
VRect PointsBounds(const std::vector<VPoint>& inPoints)
{
	VRect bounds { inPoints[0].fX, inPoints[0].fY, inPoints[0].fX, inPoints[0].fY };
	for (const VPoint& point : inPoints) {
		bounds.fLeft = std::min(bounds.fLeft, point.fX);
		bounds.fTop = std::min(bounds.fTop, point.fY);
		bounds.fRight = std::max(bounds.fRight, point.fX);
		bounds.fBottom = std::max(bounds.fBottom, point.fY);
	}
	return bounds;
}

void WritePoints(VEmfGraphicContext::Impl& ioImpl, uint32_t inType, const std::vector<VPoint>& inPoints)
{
	// 32-bit points: 16-bit ones would not hold 28.4 coordinates past 2,047 pixels.
	const VRect bounds = PointsBounds(inPoints);
	const size_t at = ioImpl.Begin(inType);
	ioImpl.W().I32(Units(bounds.fLeft)).I32(Units(bounds.fTop)).I32(Units(bounds.fRight)).I32(Units(bounds.fBottom)).U32(uint32_t(inPoints.size()));
	for (const VPoint& point : inPoints)
		ioImpl.W().I32(Units(point.fX)).I32(Units(point.fY));
	ioImpl.End(at);
}

} // namespace

// Gathers the context's current state for PrepareState. It writes records, so it must come before
// a figure's Begin. The argument needs its own parentheses, as the preprocessor would otherwise
// split it at the comma inside the braces.
#define QZ_EMF_STATE(inNeeds)                                                                                                                                                                      \
	do {                                                                                                                                                                                           \
		VRegion clip;                                                                                                                                                                              \
		const bool clipped = GetClip(clip);                                                                                                                                                        \
		PrepareState(*fImpl, GetTransform(), clipped, clip, inNeeds, GetFillColor(), GetLineColor(), GetLineWidth(), GetLineDashPattern(), GetFillPatternBits(), GetState().fFillBack, IsFillInverting()); \
	} while (0)

void VEmfGraphicContext::FillRect(const VRect& inRect)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	QZ_EMF_STATE((Needs { PenUse::kNone, true }));
	WriteBox(*fImpl, EMR_RECTANGLE, inRect);
	fImpl->AddBounds(GetTransform(), inRect, 0);
}

void VEmfGraphicContext::FrameRect(const VRect& inRect)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	if (!GetLineDashPattern().empty()) {
		// Dashes start at each corner: four lines.
		const double half = std::max(GetLineWidth(), 1.0) / 2;
		const VRect path { inRect.fLeft + half, inRect.fTop + half, inRect.fRight - half, inRect.fBottom - half };
		DrawLine({ path.fLeft, path.fTop }, { path.fRight, path.fTop });
		DrawLine({ path.fRight, path.fTop }, { path.fRight, path.fBottom });
		DrawLine({ path.fRight, path.fBottom }, { path.fLeft, path.fBottom });
		DrawLine({ path.fLeft, path.fBottom }, { path.fLeft, path.fTop });
		return;
	}
	QZ_EMF_STATE((Needs { PenUse::kInside, false }));
	WriteBox(*fImpl, EMR_RECTANGLE, inRect);
	fImpl->AddBounds(GetTransform(), inRect, 0);
}

void VEmfGraphicContext::EraseRect(const VRect& inRect, const VColor& inColor)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	// Borrows FillRect with a solid, non-inverting fill. The early return stands before SaveState,
	// so each save has its restore.
	SaveState();
	SetFillColor(inColor);
	SetFillPattern({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, ulmo::kWhiteColor);
	SetFillInverting(false);
	FillRect(inRect);
	RestoreState();
}

void VEmfGraphicContext::FillOval(const VRect& inRect)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	QZ_EMF_STATE((Needs { PenUse::kNone, true }));
	WriteBox(*fImpl, EMR_ELLIPSE, inRect);
	fImpl->AddBounds(GetTransform(), inRect, 0);
}

void VEmfGraphicContext::FrameOval(const VRect& inRect)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	QZ_EMF_STATE((Needs { PenUse::kInside, false }));
	WriteBox(*fImpl, EMR_ELLIPSE, inRect);
	fImpl->AddBounds(GetTransform(), inRect, 0);
}

void VEmfGraphicContext::FillRoundRect(const VRect& inRect, double inDiameter)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	QZ_EMF_STATE((Needs { PenUse::kNone, true }));
	WriteRoundRect(*fImpl, inRect, inDiameter);
	fImpl->AddBounds(GetTransform(), inRect, 0);
}

void VEmfGraphicContext::FrameRoundRect(const VRect& inRect, double inDiameter)
{
	if (fImpl->fFinished || inRect.IsEmpty() || IsClippedOut(inRect))
		return;
	QZ_EMF_STATE((Needs { PenUse::kInside, false }));
	WriteRoundRect(*fImpl, inRect, inDiameter);
	fImpl->AddBounds(GetTransform(), inRect, 0);
}

void VEmfGraphicContext::DrawLine(const VPoint& inFrom, const VPoint& inTo)
{
	if (fImpl->fFinished)
		return;
	QZ_EMF_STATE((Needs { PenUse::kCentred, false }));
	// A negative coordinate keeps its bit pattern through the unsigned cast and is read back as
	// signed: -1 pixel is stored as 0xFFFFFFF0.
	fImpl->Simple(EMR_MOVETOEX, { uint32_t(Units(inFrom.fX)), uint32_t(Units(inFrom.fY)) });
	fImpl->Simple(EMR_LINETO, { uint32_t(Units(inTo.fX)), uint32_t(Units(inTo.fY)) });
	fImpl->AddBounds(GetTransform(), PointsBounds({ inFrom, inTo }), std::max(GetLineWidth(), 1.0) / 2);
}

void VEmfGraphicContext::FillPolygon(const std::vector<VPoint>& inPoints)
{
	if (fImpl->fFinished || inPoints.size() < 3)
		return;
	QZ_EMF_STATE((Needs { PenUse::kNone, true }));
	WritePoints(*fImpl, EMR_POLYGON, inPoints);
	fImpl->AddBounds(GetTransform(), PointsBounds(inPoints), 0);
}

void VEmfGraphicContext::FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed)
{
	if (fImpl->fFinished || inPoints.size() < 2)
		return;
	QZ_EMF_STATE((Needs { PenUse::kCentred, false }));
	// A closed outline uses the polygon record, which joins the last point to the first. The state
	// above selects the null brush, so the inside stays unpainted.
	WritePoints(*fImpl, inClosed ? EMR_POLYGON : EMR_POLYLINE, inPoints);
	fImpl->AddBounds(GetTransform(), PointsBounds(inPoints), std::max(GetLineWidth(), 1.0) / 2);
}

void VEmfGraphicContext::DrawText(const ulmo::VString& inText, const VPoint& inBaseline)
{
	if (fImpl->fFinished || inText.IsEmpty())
		return;
	QZ_EMF_STATE((Needs { PenUse::kNone, false }));
	const ulmo::VFont& font = GetFont();
	FontKey key;
	key.fFace = std::u16string(font.GetFamily().View());
	key.fHeight = Units(font.GetSize());
	key.fBold = (font.GetStyle() & ulmo::kFontBold) != 0;
	key.fItalic = (font.GetStyle() & ulmo::kFontItalic) != 0;
	// The font, colour and mode are written here because PrepareState does not handle them for
	// text. All three must precede the text record's Begin.
	fImpl->SetFont(key);
	fImpl->SetColor(EMR_SETTEXTCOLOR, fImpl->fTextColor, RefOf(GetTextColor()));
	fImpl->SetMode(EMR_SETBKMODE, fImpl->fBkMode, uint32_t(TRANSPARENT));
	const std::u16string text(inText.View());
	const ulmo::VTextMetrics metrics = font.MeasureText(inText);
	const VRect box { inBaseline.fX, inBaseline.fY - metrics.fAscent, inBaseline.fX + metrics.fWidth, inBaseline.fY - metrics.fAscent + metrics.fHeight };
	// Each character's advance, for readers that place them one by one.
	std::vector<int32_t> advances;
	double placed = 0;
	for (size_t i = 0; i < text.size(); ++i) {
		// Measures the text from its start to each character and subtracts rounded positions, so
		// rounding errors do not add up. If two prefixes measure 5.03 and 10.06 pixels, the
		// positions are 80 and 161 units and the advances 80 and 81. Each step measures a longer
		// prefix, which costs more on long strings.
		const double next = font.GetTextWidth(ulmo::VString(std::u16string_view(text).substr(0, i + 1)));
		advances.push_back(Units(next) - Units(placed));
		placed = next;
	}
	const size_t at = fImpl->Begin(EMR_EXTTEXTOUTW);
	// The fixed fields take 76 bytes and the characters follow. The advances start at the next
	// multiple of four: three characters take 6 bytes, rounded to 8, giving 84. The Pad4 after the
	// characters must produce the same gap.
	const uint32_t stringAt = 76, dxAt = uint32_t(stringAt + ((text.size() * 2 + 3) & ~size_t(3)));
	fImpl->W().I32(Units(box.fLeft)).I32(Units(box.fTop)).I32(Units(box.fRight)).I32(Units(box.fBottom)).U32(2).F32(0).F32(0);
	fImpl->W().I32(Units(inBaseline.fX)).I32(Units(inBaseline.fY)).U32(uint32_t(text.size())).U32(stringAt).U32(0).I32(0).I32(0).I32(-1).I32(-1).U32(dxAt);
	for (char16_t c : text)
		fImpl->W().U16(uint16_t(c));
	fImpl->W().Pad4();
	for (int32_t advance : advances)
		fImpl->W().I32(advance);
	fImpl->End(at);
	fImpl->AddBounds(GetTransform(), box, 0);
}

void VEmfGraphicContext::DrawImage(const VImage& inImage, const VRect& inDestination)
{
	if (fImpl->fFinished || inDestination.IsEmpty() || IsClippedOut(inDestination) || inImage.GetWidth() <= 0 || inImage.GetHeight() <= 0)
		return;
	QZ_EMF_STATE((Needs { PenUse::kNone, false }));
	const int32_t width = inImage.GetWidth(), height = inImage.GetHeight();
	// One pixel with an alpha below 255 is enough to need blending; otherwise a plain copy will
	// do. Both loops stop at the first such pixel.
	bool opaque = true;
	for (int32_t y = 0; y < height && opaque; ++y) {
		const auto* row = reinterpret_cast<const uint32_t*>(inImage.GetData() + size_t(y) * inImage.GetStride());
		for (int32_t x = 0; x < width; ++x)
			if ((row[x] >> 24) != 0xFF) {
				opaque = false;
				break;
			}
	}
	const uint32_t bitsSize = uint32_t(width) * uint32_t(height) * 4;
	const int32_t left = Units(inDestination.fLeft), top = Units(inDestination.fTop);
	// The size is the difference of rounded edges, so images that share an edge meet exactly.
	// Edges at 1.03 and 2.04 pixels become 16 and 33, a width of 17, while rounding the 1.01-pixel
	// width alone would give 16.
	const int32_t cx = Units(inDestination.fRight) - left, cy = Units(inDestination.fBottom) - top;
	const VRect device = GetTransform().TransformRect(inDestination);
	// These bounds are in device pixels and include their last column and row, hence the ceiling
	// less one: a right edge at 10.2 gives 10.
	const auto bounds = [&] { fImpl->W().I32(int32_t(device.fLeft)).I32(int32_t(device.fTop)).I32(int32_t(std::ceil(device.fRight)) - 1).I32(int32_t(std::ceil(device.fBottom)) - 1); };
	// The height is negative because the rows are written from the top down.
	const auto header = [&] { fImpl->W().U32(40).I32(width).I32(-height).U16(1).U16(32).U32(0).U32(bitsSize).I32(2835).I32(2835).U32(0).U32(0); };
	const auto pixels = [&] {
		// The image's rows as they are: premultiplied BGRA, the form AlphaBlend takes.
		for (int32_t y = 0; y < height; ++y)
			fImpl->W().Bytes(inImage.GetData() + size_t(y) * inImage.GetStride(), size_t(width) * 4);
	};
	size_t at;
	if (opaque) {
		at = fImpl->Begin(EMR_STRETCHDIBITS);
		bounds();
		// The fixed part of this record is 80 bytes, so the 40-byte bitmap header sits at 80 and
		// the pixels at 120. In the blend record it is 108 bytes, giving 108 and 148. A field
		// added to either moves its offsets.
		fImpl->W().I32(left).I32(top).I32(0).I32(0).I32(width).I32(height).U32(80).U32(40).U32(120).U32(bitsSize).U32(0).U32(SRCCOPY).I32(cx).I32(cy);
	} else {
		at = fImpl->Begin(EMR_ALPHABLEND);
		bounds();
		// Destination, the blend (AC_SRC_OVER, constant 255, AC_SRC_ALPHA), the source origin,
		// its transform and background, then the bitmap.
		fImpl->W().I32(left).I32(top).I32(cx).I32(cy).U32(0x01FF0000).I32(0).I32(0);
		fImpl->W().F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
		fImpl->W().U32(108).U32(40).U32(148).U32(bitsSize).I32(width).I32(height);
	}
	header();
	pixels();
	fImpl->End(at);
	fImpl->AddBounds(GetTransform(), inDestination, 0);
}

// Closes the recording and returns a copy of the bytes. Only the first call writes anything; later
// calls return the same metafile.
std::vector<uint8_t> VEmfGraphicContext::Finish()
{
	Impl& impl = *fImpl;
	if (!impl.fFinished) {
		impl.fFinished = true;
		// The end record must be written before the header is built, as the header's byte and
		// record counts include it.
		impl.Simple(EMR_EOF, { 0, 16, 20 });
		// Inclusive bounds again; with nothing drawn, right and bottom lie one below left and top,
		// which marks them as empty.
		const RECT bounds = impl.fHasBounds ? RECT { LONG(std::floor(impl.fBounds.fLeft)), LONG(std::floor(impl.fBounds.fTop)), LONG(std::ceil(impl.fBounds.fRight)) - 1, LONG(std::ceil(impl.fBounds.fBottom)) - 1 } : RECT { 0, 0, -1, -1 };
		// Pixels to hundredths of a millimetre: 72 pixels at 72 per inch make 2540, one inch.
		const auto hundredths = [&](LONG inPixels) { return LONG(std::lround(double(inPixels) * 2540 / impl.fDPI)); };
		// A frame given by the caller wins over the drawn bounds. Otherwise one is added back to
		// right and bottom, so that the frame spans the last pixel's full width and height.
		const RECT frame = impl.fFrame ? *impl.fFrame : impl.fHasBounds ? RECT { hundredths(bounds.left), hundredths(bounds.top), hundredths(bounds.right + 1), hundredths(bounds.bottom + 1) } : RECT { 0, 0, 0, 0 };
		std::vector<uint8_t> header;
		Writer writer(header);
		writer.U32(EMR_HEADER).U32(uint32_t(kHeaderSize + (impl.fDescription.empty() ? 0 : ((impl.fDescription.size() + 1) * 2 + 3) & ~size_t(3))));
		writer.I32(bounds.left).I32(bounds.top).I32(bounds.right).I32(bounds.bottom);
		writer.I32(frame.left).I32(frame.top).I32(frame.right).I32(frame.bottom);
		writer.U32(kSignature).U32(0x10000).U32(uint32_t(impl.fBytes.size())).U32(impl.fRecords).U16(kSlotCount).U16(0);
		writer.U32(impl.fDescription.empty() ? 0 : uint32_t(impl.fDescription.size() + 1)).U32(impl.fDescription.empty() ? 0 : uint32_t(kHeaderSize)).U32(0);
		writer.I32(impl.fWidth).I32(impl.fHeight);
		// The device size in millimetres; the last two header fields repeat it in micrometres. At
		// 72 per inch, 720 pixels are 254 and 254000.
		writer.I32(LONG(std::lround(double(impl.fWidth) * 25.4 / impl.fDPI))).I32(LONG(std::lround(double(impl.fHeight) * 25.4 / impl.fDPI)));
		writer.U32(0).U32(0).U32(0);
		writer.I32(LONG(std::lround(double(impl.fWidth) * 25400 / impl.fDPI))).I32(LONG(std::lround(double(impl.fHeight) * 25400 / impl.fDPI)));
		// Overwrites just the room the constructor reserved, so the fields above must add up to
		// kHeaderSize; a longer header would run into the description or the first record.
		std::copy(header.begin(), header.end(), impl.fBytes.begin());
	}
	return impl.fBytes;
}
