/*
 * Plays the opcodes of a Mac picture onto a graphic context. GetPictureFrame checks the header and
 * gives the frame and version; DrawPicture maps that frame onto the destination and passes a
 * reader standing after the version opcode to a PictPlayer; RenderPicture does the same onto a new
 * white image. The player keeps pen, patterns, colours, origin, font and last shapes between
 * opcodes, so their order matters. Each handler has to leave the reader just after its own data,
 * since nothing searches for the next opcode. Damaged data ends the play, but what was drawn
 * before it stays on the context.
 */
#include "platform/emulation/QuickDrawPicture.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"
#include "platform/emulation/MacFonts.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickTimeImageOpcode.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VRegion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

using namespace ulmo;

namespace {

using PictPattern = std::array<uint8_t, 8>;
// One byte is one row of eight pixels. A set bit takes the "on" colour chosen in PrepareFill and a
// clear bit the "off" colour, so black means solid foreground and white solid background, whatever
// those colours are.
constexpr PictPattern kBlackPattern { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
constexpr PictPattern kWhitePattern {};
// A pixel map may be finer than its frame (a photograph at print resolution) but not claim more
// than this many times the frame's pixels.
constexpr int64_t kMaxCopyPixelsPerFramePixel = 16;

// The order is that of the low three bits of the shape opcodes: PlayShape casts them straight to a
// Verb.
enum class Verb { kFrame, kPaint, kErase, kInvert, kFill };

// The old QuickDraw colour constants of the fgColor and bkColor opcodes.
VColor OldQuickDrawColor(uint32_t inValue)
{
	switch (inValue) {
	case 30: return kWhiteColor;
	case 69: return VColor::FromRGB(0xFFFF00);
	case 137: return VColor::FromRGB(0xFF00FF);
	case 205: return VColor::FromRGB(0xFF0000);
	case 273: return VColor::FromRGB(0x00FFFF);
	case 341: return VColor::FromRGB(0x00FF00);
	case 409: return VColor::FromRGB(0x0000FF);
	default: return kBlackColor;
	}
}

VColor ReadRGBColor(PictReader& ioReader)
{
	// The components are 16 bits wide and the high byte is kept, so 0x80FF becomes 0x80.
	// Declarators are initialised from left to right, which keeps the reads in data order.
	const uint16_t red = ioReader.Word(), green = ioReader.Word(), blue = ioReader.Word();
	return { uint8_t(red >> 8), uint8_t(green >> 8), uint8_t(blue >> 8), 255 };
}

PictPattern ReadPattern(PictReader& ioReader)
{
	PictPattern pattern {};
	for (uint8_t& row : pattern)
		row = ioReader.Byte();
	return pattern;
}

// A PictRect runs top, left, bottom, right as in the data; a VRect runs left, top, right, bottom.
VRect ToVRect(const PictRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }

// Points of the ellipse inscribed in the rectangle from one angle to another, QuickDraw's way:
// 0 up, clockwise, 45 degrees towards the top-right corner whatever the rectangle's shape.
void AddEllipsePoints(const VRect& inRect, double inStart, double inExtent, std::vector<VPoint>& ioPoints)
{
	const double rx = inRect.GetWidth() / 2, ry = inRect.GetHeight() / 2;
	const double cx = inRect.fLeft + rx, cy = inRect.fTop + ry;
	// An arc past a full turn is the whole oval.
	const double extent = std::clamp(inExtent, -360.0, 360.0);
	// Four steps per unit of the longer radius for a full turn, and at least 8: a quarter turn at
	// radius 50 gives 90 / 360 * 50 * 4 = 50 steps. The loop includes both ends, so that is 51
	// points.
	const int steps = std::max(8, int(std::ceil(std::abs(extent) / 360 * std::max(rx, ry) * 4)));
	for (int n = 0; n <= steps; ++n) {
		const double angle = (inStart + extent * n / steps) * M_PI / 180;
		ioPoints.push_back({ cx + rx * std::sin(angle), cy - ry * std::cos(angle) });
	}
}

// A rounded rectangle's outline, its corners quarter ellipses of the oval's size.
std::vector<VPoint> RoundRectPoints(const VRect& inRect, double inOvalWidth, double inOvalHeight)
{
	// An oval larger than the rectangle is cut to it, which turns the shape into a plain oval; a
	// negative one, as an inner outline can ask for, becomes 0 and gives square corners. The
	// rectangle must not be empty, or the clamp's bounds could be reversed.
	const double ow = std::clamp(inOvalWidth, 0.0, inRect.GetWidth()), oh = std::clamp(inOvalHeight, 0.0, inRect.GetHeight());
	std::vector<VPoint> points;
	// Clockwise from the top right, so that corner n starts at 90 * n degrees and each quarter
	// ends where the straight side to the next one begins.
	const VRect corners[4] = {
		{ inRect.fRight - ow, inRect.fTop, inRect.fRight, inRect.fTop + oh },
		{ inRect.fRight - ow, inRect.fBottom - oh, inRect.fRight, inRect.fBottom },
		{ inRect.fLeft, inRect.fBottom - oh, inRect.fLeft + ow, inRect.fBottom },
		{ inRect.fLeft, inRect.fTop, inRect.fLeft + ow, inRect.fTop + oh },
	};
	for (int n = 0; n < 4; ++n)
		AddEllipsePoints(corners[n], 90.0 * n, 90, points);
	return points;
}

// Joins two outlines into one polygon with a hole: outer A B C and inner a b c give A B C A c b a
// c. The inner one runs backwards, so the hole stays open under either winding rule, and the seam
// between them is walked both ways and encloses nothing. An empty inner outline gives the whole
// shape; the outer one must have a point.
std::vector<VPoint> Ring(std::vector<VPoint> inOuter, const std::vector<VPoint>& inInner)
{
	inOuter.push_back(inOuter.front());
	inOuter.insert(inOuter.end(), inInner.rbegin(), inInner.rend());
	if (!inInner.empty())
		inOuter.push_back(inInner.back());
	return inOuter;
}

// The state of one picture being played. fPen, fTextAt and fLastPolygon hold points already moved
// by the origin, while fLastRect and fLastRegion keep the picture's own coordinates and are moved
// when drawn; applying the origin twice would misplace a shape.
class PictPlayer {
public:
	PictPlayer(VGraphicContext& ioContext, int inVersion, const PictRect& inFrame, bool inQuickTime, bool inTransparentBits)
		: fContext(ioContext)
		, fVersion(inVersion)
		, fFrame(inFrame)
		, fImageTarget(dynamic_cast<VImageGraphicContext*>(&ioContext) != nullptr)
		, fQuickTime(inQuickTime)
		, fTransparentBits(inTransparentBits)
	{}
	// Plays the opcodes after the header; false at damaged data.
	bool Play(PictReader& ioReader);

private:
	uint16_t ReadOpcode(PictReader& ioReader);
	bool PlayOpcode(PictReader& ioReader, uint16_t inOpcode);
	bool PlayShape(PictReader& ioReader, uint16_t inOpcode);
	bool PlayText(PictReader& ioReader, uint16_t inOpcode);
	bool PlayCopy(PictReader& ioReader, uint16_t inOpcode);
	bool PlayPixelPattern(PictReader& ioReader, uint16_t inOpcode);
	bool PlayQuickTime(PictReader& ioReader, uint16_t inOpcode);
	void SetClip(const PictRect& inBounds, const VRegion& inArea);

	VPoint Point(int32_t inH, int32_t inV) const { return { double(inH - fOriginH), double(inV - fOriginV) }; }
	VRect Rect(const PictRect& inRect) const { return ToVRect(inRect).Offset(-fOriginH, -fOriginV); }
	// Sets the context's fill for a verb: its pattern and colours in the pen's mode.
	void PrepareFill(Verb inVerb);
	void FillShape(Verb inVerb, const std::vector<VPoint>& inOutline, const std::vector<VPoint>& inInner);
	void DrawRect(Verb inVerb, const VRect& inRect);
	void DrawLineTo(const VPoint& inTo);
	void DrawPolygon(Verb inVerb, const std::vector<VPoint>& inPoints);
	void DrawRegion(Verb inVerb, const VRegion& inArea);

	VGraphicContext& fContext;
	const int fVersion;
	const PictRect fFrame;
	// Inverting modes are kept only for an image context; PrepareFill turns them into a copy
	// elsewhere.
	const bool fImageTarget;
	const bool fQuickTime; // the image opcodes go to QuickTime's callback
	const bool fTransparentBits; // every bit map copied in the transparent mode
	// True while a state saved by SetClip lies on the context's stack above the one saved by Play.
	bool fClipSaved = false;
	// Kept for QuickTime's callback, which is given the picture's header along with the image.
	PictHeaderRecord fHeader;
	bool fHasHeader = false;

	VPoint fPen;
	VPoint fTextAt;
	double fPenWidth = 1, fPenHeight = 1;
	// 8 is the pattern copy mode; PrepareFill takes the mode apart bit by bit.
	uint16_t fPenMode = 8;
	PictPattern fPenPattern = kBlackPattern, fFillPattern = kBlackPattern, fBackPattern = kWhitePattern;
	VColor fFore = kBlackColor, fBack = kWhiteColor;
	int32_t fOriginH = 0, fOriginV = 0;
	double fOvalWidth = 0, fOvalHeight = 0;
	int16_t fFontNumber = 0;
	// Names the picture itself gives to font numbers; PlayText looks here before asking
	// GetMacFontName.
	std::map<int16_t, VString> fFontNames;
	double fTextSize = 12;
	uint8_t fTextFace = 0;
	// The "same shape" opcodes draw the last shape of their kind again.
	PictRect fLastRect[4];
	// Start angle and extent in degrees, as AddEllipsePoints takes them.
	int32_t fLastArc[2] = {};
	std::vector<VPoint> fLastPolygon;
	VRegion fLastRegion;
};

// Version 1 opcodes are single bytes with no padding; version 2 opcodes are words at even
// positions. Evenness is counted from the reader's start, so the reader has to begin at the first
// byte of the picture: data ending at position 45 has a pad byte, and the next opcode is at 46.
uint16_t PictPlayer::ReadOpcode(PictReader& ioReader)
{
	if (fVersion == 1)
		return ioReader.Byte();
	ioReader.AlignToWord();
	return ioReader.Word();
}

// True only when the end opcode is reached. Every pass reads at least one byte or fails the
// reader, so the loop ends on any data.
bool PictPlayer::Play(PictReader& ioReader)
{
	fContext.SaveState();
	fContext.SetAntiAliasing(false);
	// The frame is clipped in the outer state, so a later clip region replaces only the region and
	// still lies within the frame.
	fContext.ClipRect(ToVRect(fFrame));
	bool ended = false;
	while (!ended) {
		const uint16_t opcode = ReadOpcode(ioReader);
		if (ioReader.Failed())
			break;
		if (opcode == 0x00FF) {
			ended = true;
			break;
		}
		// Many handlers return true without looking at their reads; the Failed() test here catches
		// the short ones.
		if (!PlayOpcode(ioReader, opcode) || ioReader.Failed())
			break;
	}
	// The clip's state was saved last and so goes first; both are undone on damaged data too,
	// leaving the caller's stack balanced.
	if (fClipSaved)
		fContext.RestoreState();
	fContext.RestoreState();
	return ended;
}

bool PictPlayer::PlayOpcode(PictReader& ioReader, uint16_t inOpcode)
{
	switch (inOpcode) {
	case 0x0001: {
		PictRect bounds;
		VRegion area;
		if (!ReadPictRegion(ioReader, bounds, area))
			return false;
		SetClip(bounds, area);
		return true;
	}
	case 0x0002: fBackPattern = ReadPattern(ioReader); return true;
	case 0x0003: fFontNumber = int16_t(ioReader.Word()); return true;
	case 0x0004: fTextFace = ioReader.Byte(); return true;
	// Sizes and points come vertical first, so height is read before width.
	case 0x0007: fPenHeight = ioReader.SignedWord(); fPenWidth = ioReader.SignedWord(); return true;
	case 0x0008: fPenMode = ioReader.Word(); return true;
	case 0x0009: fPenPattern = ReadPattern(ioReader); return true;
	case 0x000A: fFillPattern = ReadPattern(ioReader); return true;
	case 0x000B: fOvalHeight = ioReader.SignedWord(); fOvalWidth = ioReader.SignedWord(); return true;
	// Here the horizontal part comes first. The offsets add up over the picture: after one of (10,
	// 20), a point at h 15, v 30 is drawn at (5, 10).
	case 0x000C: {
		const int32_t dh = ioReader.SignedWord(), dv = ioReader.SignedWord();
		fOriginH += dh;
		fOriginV += dv;
		return true;
	}
	case 0x000D: {
		// A size of zero or below falls back to 12 points.
		const int32_t size = ioReader.SignedWord();
		fTextSize = size > 0 ? size : 12;
		return true;
	}
	case 0x000E: fFore = OldQuickDrawColor(ioReader.Long()); return true;
	case 0x000F: fBack = OldQuickDrawColor(ioReader.Long()); return true;
	case 0x001A: fFore = ReadRGBColor(ioReader); return true;
	case 0x001B: fBack = ReadRGBColor(ioReader); return true;
	case 0x0012: case 0x0013: case 0x0014:
		return PlayPixelPattern(ioReader, inOpcode);
	case 0x0020: {
		const int32_t v = ioReader.SignedWord(), h = ioReader.SignedWord();
		fPen = Point(h, v);
		const int32_t v2 = ioReader.SignedWord(), h2 = ioReader.SignedWord();
		DrawLineTo(Point(h2, v2));
		return true;
	}
	case 0x0021: {
		const int32_t v = ioReader.SignedWord(), h = ioReader.SignedWord();
		DrawLineTo(Point(h, v));
		return true;
	}
	case 0x0022: {
		const int32_t v = ioReader.SignedWord(), h = ioReader.SignedWord();
		fPen = Point(h, v);
		// Signed bytes, -128 to 127, horizontal first. They are added to fPen, which already has
		// the origin taken off, so Point() must not be used again.
		const int8_t dh = int8_t(ioReader.Byte()), dv = int8_t(ioReader.Byte());
		DrawLineTo({ fPen.fX + dh, fPen.fY + dv });
		return true;
	}
	case 0x0023: {
		const int8_t dh = int8_t(ioReader.Byte()), dv = int8_t(ioReader.Byte());
		DrawLineTo({ fPen.fX + dh, fPen.fY + dv });
		return true;
	}
	case 0x0028: case 0x0029: case 0x002A: case 0x002B: case 0x002C:
		return PlayText(ioReader, inOpcode);
	case 0x0090: case 0x0091: case 0x0098: case 0x0099: case 0x009A: case 0x009B:
		return PlayCopy(ioReader, inOpcode);
	case 0x0C00:
		if (fVersion != 2)
			break;
		fHeader.fVersion = ioReader.Word();
		fHeader.fReserved = ioReader.Word();
		fHeader.fHorizontalResolution = ioReader.Long();
		fHeader.fVerticalResolution = ioReader.Long();
		fHeader.fSource = ReadPictRect(ioReader);
		fHeader.fReservedLong = ioReader.Long();
		fHasHeader = true;
		return true;
	case 0x8200: case 0x8201:
		return PlayQuickTime(ioReader, inOpcode);
	default:
		break;
	}
	// The numbers from 0x30 to 0x8F are laid out regularly, 16 for each of six kinds of shape, and
	// PlayShape decodes them from their bits.
	if (inOpcode >= 0x30 && inOpcode <= 0x8F)
		return PlayShape(ioReader, inOpcode);
	// Version 1 opcodes are bytes: the few whose data differs from version 2 are read above,
	// and one without its length is refused.
	const int32_t length = PictOpcodeDataLength(ioReader, inOpcode);
	// Without a length the next opcode cannot be found, so the play ends here.
	if (length < 0)
		return false;
	ioReader.Skip(size_t(length));
	return true;
}

void PictPlayer::SetClip(const PictRect& inBounds, const VRegion& inArea)
{
	// Clips on a context only narrow, so the previous region's state is dropped first; otherwise a
	// new region could never show more than the one before.
	if (fClipSaved)
		fContext.RestoreState();
	fContext.SaveState();
	fClipSaved = true;
	// An empty region hides everything drawn until the next clip opcode.
	if (inBounds.IsEmpty()) {
		fContext.ClipRect({});
		return;
	}
	VRegion area = inArea;
	area.Offset(-fOriginH, -fOriginV);
	// The clip is set in the picture's space: the region moves with the context's transform.
	const VRect bounds = area.GetBounds();
	fContext.ClipRect(bounds);
	// A region of a single rectangle is already fully described by its bounds.
	if (area.GetRects().size() > 1)
		fContext.ClipRegion(area);
}

// Frame and paint use the pen's pattern and mode; fill and erase copy their own patterns whatever
// the pen's mode. On a vector target invert ends up as a copy of the solid pattern, that is, a
// fill in the foreground colour.
void PictPlayer::PrepareFill(Verb inVerb)
{
	PictPattern pattern = fPenPattern;
	uint16_t mode = fPenMode;
	if (inVerb == Verb::kFill) {
		pattern = fFillPattern;
		mode = 8;
	} else if (inVerb == Verb::kErase) {
		pattern = fBackPattern;
		mode = 8;
	} else if (inVerb == Verb::kInvert) {
		pattern = kBlackPattern;
		mode = 10;
	}
	// Arithmetic and hilite modes copy; vector targets have only copy modes.
	if (mode >= 32 || (!fImageTarget && (mode & 3) == 2))
		mode = 8;
	// The bit of value 4 asks for the inverse pattern: mode 12 flips the rows and then, with 12 &
	// 3 = 0, copies like mode 8.
	if (mode & 4)
		for (uint8_t& row : pattern)
			row = uint8_t(~row);
	VColor on = fFore, off = fBack;
	bool inverting = false;
	// The low two bits choose the transfer: 0 paints both colours, 1 paints only the set bits, 2
	// inverts under the set bits, and 3 paints the set bits in the background colour.
	switch (mode & 3) {
	case 0: break;
	case 1: off = kTransparentColor; break;
	case 2: on = kWhiteColor; off = kTransparentColor; inverting = true; break;
	default: on = fBack; off = kTransparentColor; break;
	}
	// Colour, pattern and inverting are set together on each call, so nothing of the previous
	// shape's mode carries over.
	fContext.SetFillColor(on);
	fContext.SetFillPattern(pattern, off);
	fContext.SetFillInverting(inverting);
}

void PictPlayer::FillShape(Verb inVerb, const std::vector<VPoint>& inOutline, const std::vector<VPoint>& inInner)
{
	PrepareFill(inVerb);
	if (inVerb == Verb::kFrame)
		fContext.FillPolygon(Ring(inOutline, inInner));
	else
		fContext.FillPolygon(inOutline);
}

void PictPlayer::DrawRect(Verb inVerb, const VRect& inRect)
{
	if (inRect.IsEmpty())
		return;
	PrepareFill(inVerb);
	// A frame no wider or higher than two pens has no hole, so it is filled whole: width 10 with a
	// pen of 5 is solid.
	if (inVerb != Verb::kFrame || inRect.GetWidth() <= 2 * fPenWidth || inRect.GetHeight() <= 2 * fPenHeight) {
		fContext.FillRect(inRect);
		return;
	}
	// The four bands must not overlap, since an inverting pen would flip a shared corner back. For
	// a 100 by 50 rectangle and a pen 2 wide and 1 high, top and bottom span the full width and
	// the sides run only from y 1 to 49.
	fContext.FillRect({ inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fTop + fPenHeight });
	fContext.FillRect({ inRect.fLeft, inRect.fBottom - fPenHeight, inRect.fRight, inRect.fBottom });
	fContext.FillRect({ inRect.fLeft, inRect.fTop + fPenHeight, inRect.fLeft + fPenWidth, inRect.fBottom - fPenHeight });
	fContext.FillRect({ inRect.fRight - fPenWidth, inRect.fTop + fPenHeight, inRect.fRight, inRect.fBottom - fPenHeight });
}

// The pen, a rectangle hanging below and right of its point, swept from the pen's location.
void PictPlayer::DrawLineTo(const VPoint& inTo)
{
	const VPoint from = fPen;
	// The pen moves before the size is tested: a line drawn with an empty pen still sets where the
	// next one starts.
	fPen = inTo;
	if (fPenWidth <= 0 || fPenHeight <= 0)
		return;
	PrepareFill(Verb::kFrame);
	const double w = fPenWidth, h = fPenHeight;
	// With the ends sorted from left to right, only a falling and a rising slope remain below.
	const VPoint a = from.fX <= inTo.fX ? from : inTo, b = from.fX <= inTo.fX ? inTo : from;
	// A straight run covers the pen at both ends: from (10, 10) to (20, 10) with a 1 by 1 pen it
	// fills x 10 to 21 and y 10 to 11.
	if (a.fY == b.fY || a.fX == b.fX) {
		fContext.FillRect({ std::min(a.fX, b.fX), std::min(a.fY, b.fY), std::max(a.fX, b.fX) + w, std::max(a.fY, b.fY) + h });
		return;
	}
	// The six corners are the outline around the pen's rectangle at both ends: from (0, 0) to (10,
	// 5) with a 1 by 1 pen they are (0, 0), (1, 0), (11, 5), (11, 6), (10, 6), (0, 1).
	if (a.fY < b.fY) // down and right
		fContext.FillPolygon({ a, { a.fX + w, a.fY }, { b.fX + w, b.fY }, { b.fX + w, b.fY + h }, { b.fX, b.fY + h }, { a.fX, a.fY + h } });
	else // up and right
		fContext.FillPolygon({ a, { b.fX, b.fY }, { b.fX + w, b.fY }, { b.fX + w, b.fY + h }, { a.fX + w, a.fY + h }, { a.fX, a.fY + h } });
}

void PictPlayer::DrawPolygon(Verb inVerb, const std::vector<VPoint>& inPoints)
{
	if (inPoints.empty())
		return;
	if (inVerb != Verb::kFrame) {
		FillShape(inVerb, inPoints, {});
		return;
	}
	// Framing borrows fPen to draw the sides as lines, then puts it back, because a polygon does
	// not move the picture's pen. No closing side is added: the outline closes only if the last
	// point repeats the first.
	const VPoint pen = fPen;
	fPen = inPoints.front();
	for (size_t n = 1; n < inPoints.size(); ++n)
		DrawLineTo(inPoints[n]);
	fPen = pen;
}

void PictPlayer::DrawRegion(Verb inVerb, const VRegion& inArea)
{
	VRegion area = inArea;
	area.Offset(-fOriginH, -fOriginV);
	if (inVerb == Verb::kFrame) {
		// The region less the region eroded by the pen: its inner border.
		VRegion inner = area;
		// A spot stays inside only if it is also in the region shifted by the pen each of the four
		// ways. A 100 by 50 rectangle with a pen 2 wide and 1 high leaves x 2 to 98 and y 1 to 49,
		// and subtracting that leaves the border.
		for (const VPoint& shift : { VPoint { fPenWidth, 0 }, VPoint { -fPenWidth, 0 }, VPoint { 0, fPenHeight }, VPoint { 0, -fPenHeight } }) {
			VRegion moved = area;
			moved.Offset(shift.fX, shift.fY);
			inner.Intersect(moved);
		}
		area.Subtract(inner);
	}
	PrepareFill(inVerb);
	for (const VRect& rect : area.GetRects())
		fContext.FillRect(rect);
}

bool PictPlayer::PlayShape(PictReader& ioReader, uint16_t inOpcode)
{
	// For example 0x59: 5 - 3 = 2 is an oval, the low bits 1 mean paint, and the bit of value 8
	// says to use the last oval again.
	const int kind = (inOpcode >> 4) - 3; // 0 rect, 1 round rect, 2 oval, 3 arc, 4 polygon, 5 region
	const Verb verb = Verb(inOpcode & 7);
	const bool same = (inOpcode & 8) != 0;
	if ((inOpcode & 7) > 4) { // reserved opcodes of the shape ranges
		const int32_t length = PictOpcodeDataLength(ioReader, inOpcode);
		if (length < 0)
			return false;
		ioReader.Skip(size_t(length));
		return true;
	}
	if (kind <= 3 && !same)
		fLastRect[kind] = ReadPictRect(ioReader);
	if (kind == 3) { // the same arc's opcodes carry their angles too
		fLastArc[0] = ioReader.SignedWord();
		fLastArc[1] = ioReader.SignedWord();
	}
	if (kind == 4 && !same) {
		const uint16_t size = ioReader.Word();
		// The size counts its own word and the 8-byte bounds, so 10 is a polygon without points,
		// and 22 holds (22 - 10) / 4 = 3.
		if (size < 10 || !ioReader.Has(size - 2u))
			return false;
		// The bounds are read only to move past them; drawing uses the points.
		ReadPictRect(ioReader);
		fLastPolygon.clear();
		for (size_t n = 0; n < (size - 10u) / 4; ++n) {
			const int32_t v = ioReader.SignedWord(), h = ioReader.SignedWord();
			fLastPolygon.push_back(Point(h, v));
		}
		ioReader.Skip((size - 10u) % 4);
	}
	if (kind == 5 && !same) {
		PictRect bounds;
		if (!ReadPictRegion(ioReader, bounds, fLastRegion))
			return false;
	}
	// Tested before drawing, so that a shape cut short is not drawn from the zeros a failed reader
	// gives.
	if (ioReader.Failed())
		return false;
	const VRect rect = kind <= 3 ? Rect(fLastRect[kind]) : VRect {};
	const VRect inner = rect.Inset(fPenWidth, fPenHeight);
	switch (kind) {
	case 0:
		DrawRect(verb, rect);
		break;
	case 1:
		// The inner corners shrink by two pens along with the rectangle, which keeps the band
		// even: an oval of 20 with a pen of 2 becomes 16.
		if (!rect.IsEmpty())
			FillShape(verb, RoundRectPoints(rect, fOvalWidth, fOvalHeight), inner.IsEmpty() ? std::vector<VPoint> {} : RoundRectPoints(inner, fOvalWidth - 2 * fPenWidth, fOvalHeight - 2 * fPenHeight));
		break;
	case 2:
		if (!rect.IsEmpty() && verb != Verb::kFrame) {
			PrepareFill(verb);
			fContext.FillOval(rect);
		} else if (!rect.IsEmpty()) {
			std::vector<VPoint> outline, hole;
			AddEllipsePoints(rect, 0, 360, outline);
			if (!inner.IsEmpty())
				AddEllipsePoints(inner, 0, 360, hole);
			FillShape(verb, outline, hole);
		}
		break;
	case 3:
		if (!rect.IsEmpty()) {
			std::vector<VPoint> outline, hole;
			AddEllipsePoints(rect, fLastArc[0], fLastArc[1], outline);
			if (verb == Verb::kFrame) {
				// The curve alone, as wide as the pen: the band between the arc and its inset.
				if (!inner.IsEmpty())
					AddEllipsePoints(inner, fLastArc[0], fLastArc[1], hole);
				// Out along the outer arc and back along the inner one. The band is already a
				// finished outline, so it goes in as paint, which uses the same pattern and mode
				// as frame; as a frame, Ring would close it again.
				outline.insert(outline.end(), hole.rbegin(), hole.rend());
				FillShape(Verb::kPaint, outline, {});
			} else {
				// The centre turns the arc into a wedge.
				outline.push_back({ (rect.fLeft + rect.fRight) / 2, (rect.fTop + rect.fBottom) / 2 });
				FillShape(verb, outline, {});
			}
		}
		break;
	case 4:
		DrawPolygon(verb, fLastPolygon);
		break;
	default:
		DrawRegion(verb, fLastRegion);
		break;
	}
	return true;
}

bool PictPlayer::PlayText(PictReader& ioReader, uint16_t inOpcode)
{
	if (inOpcode == 0x2C) {
		const uint16_t length = ioReader.Word();
		// The length counts the font number (2), the name's count byte (1) and the name. The name
		// is also cut to length - 3, so a count of 200 in a record of 8 bytes takes 5.
		if (length < 3 || !ioReader.Has(length))
			return false;
		const size_t end = ioReader.Position() + length;
		const int16_t number = int16_t(ioReader.Word());
		const size_t count = std::min<size_t>(ioReader.Byte(), length - 3u);
		VString name;
		name.FromBlock(ioReader.Here(), count, VTC_MacOSAnsi);
		fFontNames[number] = name;
		ioReader.Skip(end - ioReader.Position());
		return !ioReader.Failed();
	}
	if (inOpcode == 0x28) {
		const int32_t v = ioReader.SignedWord(), h = ioReader.SignedWord();
		fTextAt = Point(h, v);
	} else {
		// Offsets are unsigned bytes from the start of the previous text, not from its end, as
		// drawing does not move fTextAt. 0x29 has only a horizontal one, 0x2A only a vertical one,
		// and 0x2B both.
		const int32_t dh = inOpcode == 0x2A ? 0 : ioReader.Byte();
		const int32_t dv = inOpcode == 0x29 ? 0 : ioReader.Byte();
		fTextAt = { fTextAt.fX + dh, fTextAt.fY + dv };
	}
	const size_t count = ioReader.Byte();
	// This also catches a failed count byte: Has(0) is false once the reader has failed.
	if (!ioReader.Has(count))
		return false;
	VString text;
	text.FromBlock(ioReader.Here(), count, VTC_MacOSAnsi);
	ioReader.Skip(count);
	const auto named = fFontNames.find(fFontNumber);
	const VString family = named != fFontNames.end() ? named->second : GetMacFontName(fFontNumber);
	fContext.SetFont(VFont(family, fTextSize, ((fTextFace & 1) ? uint32_t(kFontBold) : 0u) | ((fTextFace & 2) ? uint32_t(kFontItalic) : 0u)));
	fContext.SetTextColor(fFore);
	fContext.DrawText(text, fTextAt);
	return true;
}

bool PictPlayer::PlayPixelPattern(PictReader& ioReader, uint16_t inOpcode)
{
	// The one-bit pattern stands for the pixel pattern; a dithered colour is its colour.
	const size_t start = ioReader.Position();
	const uint16_t type = ioReader.Word();
	PictPattern pattern = ReadPattern(ioReader);
	if (type == 2) {
		const VColor color = ReadRGBColor(ioReader);
		if (inOpcode == 0x12)
			fBack = color;
		else
			fFore = color;
		// A solid pattern makes the colour just read show alone: all bits clear for the
		// background, all bits set for pen and fill.
		pattern = inOpcode == 0x12 ? kWhitePattern : kBlackPattern;
	} else {
		// The length has to be worked out from the start of the data, which this reader has
		// already passed, so a second one walks it again. If the walk reads 50 bytes and reports
		// 20 more, the 10 already read here come off and 60 are skipped.
		PictReader walk(ioReader.Here() - (ioReader.Position() - start), ioReader.Remaining() + (ioReader.Position() - start));
		const int32_t length = PictOpcodeDataLength(walk, inOpcode);
		if (length < 0)
			return false;
		ioReader.Skip(walk.Position() - (ioReader.Position() - start) + size_t(length));
	}
	(inOpcode == 0x12 ? fBackPattern : inOpcode == 0x13 ? fPenPattern : fFillPattern) = pattern;
	return !ioReader.Failed();
}

bool PictPlayer::PlayCopy(PictReader& ioReader, uint16_t inOpcode)
{
	PictCopy copy;
	const bool region = (inOpcode & 1) != 0;
	// Direct maps exist only in version 2, so a version 1 picture with one is refused. For the
	// others the bit of value 8 means packed rows.
	const bool read = inOpcode >= 0x9A ? fVersion == 2 && ReadPictDirectCopy(ioReader, region, copy) : ReadPictIndexedCopy(ioReader, (inOpcode & 0x08) != 0, region, copy);
	// Tested before the image is created: a 100 by 100 frame allows at most 160,000 pixels.
	if (!read || int64_t(copy.fPixels.fBounds.Width()) * copy.fPixels.fBounds.Height() > kMaxCopyPixelsPerFramePixel * fFrame.Width() * fFrame.Height())
		return false;
	const PictRect& bounds = copy.fPixels.fBounds;
	VRefPtr<VImage> image = VImage::Create(bounds.Width(), bounds.Height());
	if (!image)
		return false;
	uBYTE* data = image->GetData();
	// Or and transparent modes leave the background's white out.
	const bool transparent = fTransparentBits || copy.fMode == 1 || copy.fMode == 36;
	// Rows are copied one at a time because the image's stride may be wider than its pixels. Only
	// exact opaque white turns transparent.
	for (int32_t y = 0; y < bounds.Height(); ++y) {
		auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(image->GetStride()));
		const uint32_t* from = copy.fPixels.fPixels.data() + size_t(y) * size_t(bounds.Width());
		for (int32_t x = 0; x < bounds.Width(); ++x)
			row[x] = transparent && from[x] == 0xFFFFFFFFu ? 0 : from[x];
	}
	image->MarkDirty();
	const PictRect& source = copy.fSource;
	const VRect destination = Rect(copy.fDestination);
	// Nothing to draw, but the data was read in full, so the play goes on. The division below also
	// needs a source that is not empty.
	if (source.IsEmpty() || destination.IsEmpty())
		return true;
	// The whole map placed so that its source rectangle lands on the destination.
	const double sx = destination.GetWidth() / source.Width(), sy = destination.GetHeight() / source.Height();
	// With a map from 0 to 200, a source from 50 to 100 and a destination from 10 to 110, the
	// scale is 2 and the map runs from -90 to 310, which puts 50 at 10 and 100 at 110. The clip
	// then hides the rest.
	const VRect placed { destination.fLeft - (source.fLeft - bounds.fLeft) * sx, destination.fTop - (source.fTop - bounds.fTop) * sy, destination.fLeft + (bounds.fRight - source.fLeft) * sx, destination.fTop + (bounds.fBottom - source.fTop) * sy };
	fContext.SaveState();
	fContext.ClipRect(destination);
	fContext.DrawImage(*image, placed);
	fContext.RestoreState();
	return true;
}

bool PictPlayer::PlayQuickTime(PictReader& ioReader, uint16_t inOpcode)
{
	if (!ioReader.Has(4))
		return false;
	// The size is looked at without moving the reader, because QuickTime's callback expects the
	// opcode's data from the size onwards.
	const uBYTE* at = ioReader.Here();
	const uint32_t size = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
	// After this test the whole of the data is known to be there, so the skips below cannot fail.
	if (!ioReader.Has(size_t(size) + 4))
		return false;
	PictRect source;
	VRect place;
	const bool placed = GetQuickTimeImagePlace(at + 4, size, source, place);
	// QuickTime renders an image of its place: one far larger than the picture is drawn here,
	// scaled, instead.
	const bool small = placed && place.GetWidth() * place.GetHeight() <= double(kMaxCopyPixelsPerFramePixel) * fFrame.Width() * fFrame.Height();
	// Drawn here when the callback is not in use or the image is too large for it. With the
	// callback in use, an image whose place cannot be found is passed over.
	if (!fQuickTime || (placed && !small)) {
		ioReader.Skip(4);
		fContext.SaveState();
		fContext.Translate(-fOriginH, -fOriginV);
		DrawQuickTimeImage(fContext, ioReader.Here(), size, inOpcode);
		fContext.RestoreState();
		ioReader.Skip(size);
		return true;
	}
	// QuickTime reads the opcode's data itself; the player goes on after it whatever it read.
	const size_t end = ioReader.Position() + 4 + size;
	if (!placed) {
		ioReader.Skip(4 + size_t(size));
		return true;
	}
	// Reads stop at the end of this opcode: with 10 bytes left, a request for 16 gets those 10 and
	// 6 zeros, and returns false. The locals are captured by reference, so the procedure is valid
	// only during this call.
	const PictReadProc read = [&](void* outBuffer, size_t inCount) {
		auto* to = static_cast<uBYTE*>(outBuffer);
		const size_t count = std::min(inCount, end - ioReader.Position());
		std::memcpy(to, ioReader.Here(), count);
		std::memset(to + count, 0, inCount - count);
		ioReader.Skip(count);
		return count == inCount;
	};
	// The image's rectangle onto its place (moved by the origin, as every opcode); a picture
	// without an extended header is described as one at 72 dpi.
	const PictHeaderRecord header = fHasHeader && fHeader.fVersion == 0xFFFE ? fHeader : PictHeaderRecord();
	const VRect destination = place.Offset(-fOriginH, -fOriginV);
	fContext.SaveState();
	DrawQuickTimeImageOpcode(fContext, read, &source, &header, &destination, int16_t(inOpcode));
	fContext.RestoreState();
	if (ioReader.Position() < end)
		ioReader.Skip(end - ioReader.Position());
	return true;
}

} // namespace

// The outputs are written only on success, and outVersion may be null.
bool GetPictureFrame(const uBYTE* inData, size_t inSize, VRect& outFrame, int* outVersion)
{
	if (!inData)
		return false;
	PictReader reader(inData, inSize);
	reader.Skip(2); // the size word of the first format, which larger pictures overflow
	const PictRect frame = ReadPictRect(reader);
	if (reader.Failed() || !frame.IsUsable())
		return false;
	int version = 0;
	// The version follows the size word and the 8-byte frame, at offset 10: the bytes 11 01 for
	// version 1, or the words 0011 02FF for version 2.
	if (reader.Has(2) && inData[10] == 0x11 && inData[11] == 0x01)
		version = 1;
	else if (reader.Word() == 0x0011 && reader.Word() == 0x02FF)
		version = 2;
	if (version == 0 || reader.Failed())
		return false;
	outFrame = ToVRect(frame);
	if (outVersion)
		*outVersion = version;
	return true;
}

VError DrawPicture(const uBYTE* inData, size_t inSize, VGraphicContext& ioContext, const VRect& inDestination, bool inQuickTimeCallback, bool inTransparentBits)
{
	VRect frame;
	int version = 0;
	// Checked before the destination, so damaged data is reported even when there is nowhere to
	// draw.
	if (!GetPictureFrame(inData, inSize, frame, &version))
		return vThrowError(VE_PICTURE_BAD_DATA);
	if (inDestination.IsEmpty())
		return VE_OK;
	PictReader reader(inData, inSize);
	// Past the size word, the frame and the version opcode: 2 + 8 + 2 bytes in version 1, 2 + 8 +
	// 4 in version 2.
	reader.Skip(version == 1 ? 12 : 14);
	PictRect pictFrame { int32_t(frame.fTop), int32_t(frame.fLeft), int32_t(frame.fBottom), int32_t(frame.fRight) };
	// An extended header's source rectangle: the coordinates the opcodes are in.
	if (version == 2 && inSize >= 36) {
		// A separate reader looks ahead, since the player must still meet this opcode to fill its
		// own header. The rectangle lies at 14 + 2 + 2 + 10 = 28 and ends at 36, hence the size
		// tested above.
		PictReader header(inData + 14, inSize - 14);
		if (header.Word() == 0x0C00 && header.Word() == 0xFFFE) {
			header.Skip(10);
			const PictRect source = ReadPictRect(header);
			if (!header.Failed() && source.IsUsable()) {
				pictFrame = source;
				frame = ToVRect(source);
			}
		}
	}
	ioContext.SaveState();
	ioContext.ClipRect(inDestination);
	// A point is moved by the last call first: with a frame from 10 to 110 and a destination from
	// 0 to 50, x 60 becomes (60 - 10) * 0.5 = 25. Both possible frames passed IsUsable, so neither
	// side is zero.
	ioContext.Translate(inDestination.fLeft, inDestination.fTop);
	ioContext.Scale(inDestination.GetWidth() / frame.GetWidth(), inDestination.GetHeight() / frame.GetHeight());
	ioContext.Translate(-frame.fLeft, -frame.fTop);
	PictPlayer player(ioContext, version, pictFrame, inQuickTimeCallback && IsQuickTimeOpcodeCallbackInstalled(), inTransparentBits);
	const bool whole = player.Play(reader);
	ioContext.RestoreState();
	return whole ? VE_OK : vThrowError(VE_PICTURE_BAD_DATA);
}

VRefPtr<VImage> RenderPicture(const uBYTE* inData, size_t inSize)
{
	VRect frame;
	if (!GetPictureFrame(inData, inSize, frame))
		return (vThrowError(VE_PICTURE_BAD_DATA), nullptr);
	// The image has the size of the header's frame; a finer source rectangle in an extended header
	// is scaled down to it by DrawPicture.
	VRefPtr<VImage> image = VImage::CreateFilled(sLONG(frame.GetWidth()), sLONG(frame.GetHeight()), kWhiteColor);
	if (!image)
		return nullptr;
	{
		// The inner block ends the context before the image is marked and returned. A picture that
		// breaks off gives null here, not a half-drawn image.
		VImageGraphicContext context(*image);
		if (DrawPicture(inData, inSize, context, VRect::FromSize(0, 0, frame.GetWidth(), frame.GetHeight())) != VE_OK)
			return nullptr;
	}
	image->MarkDirty();
	return image;
}
