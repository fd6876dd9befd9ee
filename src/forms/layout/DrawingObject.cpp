/*
 * Gives layout shapes their drawing, their reading and writing, and the record used at run time.
 * That record is made in two ways that must agree: an object filled by reading is turned into one
 * by BuildRuntimeObject, or CompileChunk makes it straight from the chunk's bytes. Both go through
 * the same helpers for the drawing, the common fields and the extras of lines and matrices, so a
 * rule changed there holds for both. The base class keeps the line and fill settings in fDrawing
 * and prepares the graphics state, while the kinds supply the outline and the record kind.
 */
#include "forms/layout/DrawingObject.h"

#include "forms/layout/LayoutObjectDefaults.h"
#include "forms/layout/LayoutRecordNames.h"
#include "forms/layout/LegacyColors.h"

#include <typeinfo>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/NewObjectSettings.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"

#include <cmath>
#include <cstdlib>

using namespace ulmo;

namespace {

// The fixed part ReadBinary takes: four rectangle words, the line width, an ignored word, two
// bytes with the hairline flag in the second, two patterns of eight bytes and two colour words. A
// matrix's counts follow at this offset.
constexpr int32_t kLegacyShapeLength = 34;

// Sorts the corners so that top <= bottom and left <= right. Both branches give the same result;
// the first relies on MacRect being four words in the order top, left, bottom, right.
inline MacRect Normalized(const MacRect& inRect)
{
#if defined(__SSE2__) && defined(__x86_64__)
	// The four words at once: each against its opposite, the lesser of each pair first.
	static_assert(sizeof(MacRect) == 8);
	const __m128i rect = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&inRect));
	// For top 50, left 10, bottom 20, right 90 this gives 20, 90, 50, 10. The lesser words then
	// start 20, 10 and the greater 50, 90, which join to 20, 10, 50, 90.
	const __m128i opposite = _mm_shufflelo_epi16(rect, _MM_SHUFFLE(1, 0, 3, 2));
	MacRect result;
	_mm_storel_epi64(reinterpret_cast<__m128i*>(&result), _mm_unpacklo_epi32(_mm_min_epi16(rect, opposite), _mm_max_epi16(rect, opposite)));
	return result;
#else
	return { std::min(inRect.fTop, inRect.fBottom), std::min(inRect.fLeft, inRect.fRight), std::max(inRect.fTop, inRect.fBottom), std::max(inRect.fLeft, inRect.fRight) };
#endif
}

// A rounded rectangle as a polygon: each corner a quarter circle of the radius.
std::vector<VPoint> RoundRectPoints(const VRect& inRect, double inRadius)
{
	// The radius cannot pass half of either side: 15 in a rectangle of 100 by 20 becomes 10, and
	// the short ends turn into half circles.
	double radius = std::min({ inRadius, inRect.GetWidth() / 2, inRect.GetHeight() / 2 });
	std::vector<VPoint> points;
	const VPoint centres[4] = { { inRect.fRight - radius, inRect.fTop + radius }, { inRect.fRight - radius, inRect.fBottom - radius },
		{ inRect.fLeft + radius, inRect.fBottom - radius }, { inRect.fLeft + radius, inRect.fTop + radius } };
	constexpr int kSteps = 8;
	for (int corner = 0; corner < 4; ++corner) {
		for (int step = 0; step <= kSteps; ++step) {
			// The first corner, top right, runs from -90 degrees (straight up) to 0, and each next
			// one carries on clockwise. Nine points a corner make 36, in the order of the centres
			// above.
			double angle = (-90.0 + 90.0 * corner + 90.0 * step / kSteps) * M_PI / 180.0;
			points.push_back({ centres[corner].fX + radius * std::cos(angle), centres[corner].fY + radius * std::sin(angle) });
		}
	}
	return points;
}

// A copy of the reader's drawing made the one a shape takes, for its stored border style
// (which may become 1, as SetBorderStyle(1) would make it, the line mode 1 with it).
[[gnu::always_inline]] inline void AdjustShapeDrawing(bool inLine, int16_t inVersion, VLayoutObjectDrawingSpec& outDrawing, int32_t& ioBorder)
{
	// A dash already stored is kept, and 7 only fills in for none. BorderChanged differs: it sets
	// 7 whatever was there.
	if (ioBorder == 2) {
		outDrawing.SetLineMode(3);
		if (outDrawing.GetDashIndex() == 0)
			outDrawing.SetDashIndex(7);
	}
	// The line mode is 1 already.
	if (!inLine && ioBorder == 0 && outDrawing.GetLineMode() == 1)
		ioBorder = 1;
	// The automatic foreground is replaced by plain black before the drawing goes into a record.
	if (outDrawing.GetLineColorCode() == kColorCodeAutomaticForeground)
		outDrawing.SetLineColor(VQzColor::Black());
	if (!inLine)
		return;
	VQzColor fill = outDrawing.GetFillColor();
	fill.SetCode(kColorCodeAutomaticBackground);
	outDrawing.SetFillColor(fill);
	// In versions below 4 a line with border 1 is drawn one unit wide whatever width was stored,
	// unless it is a hairline.
	if (inVersion < 4 && ioBorder == 1 && !outDrawing.IsHairline())
		outDrawing.SetLineWidth(1);
	// A line must have a border from 1 to 5. Anything else, 0 included, becomes 1, so a line
	// compiled from a chunk does not reach FillLineRecord with border 0.
	if (ioBorder < 1 || ioBorder > 5) {
		ioBorder = 1;
		outDrawing.SetLineMode(1);
	}
}

// The drawing a shape takes from the reader's state.
void TakeShapeDrawing(const LayoutSpecReader& inSpecs, bool inLine, int16_t inVersion, VLayoutObjectDrawingSpec& outDrawing, int32_t& ioBorder)
{
	outDrawing = inSpecs.fDrawing.GetResolvedSettings();
	AdjustShapeDrawing(inLine, inVersion, outDrawing, ioBorder);
}

// What a shape's record holds after its name but for its drawing.
void FillShapeFields(ObjectDescriptionRecord& outRecord, const MacRect& inRect, int32_t inBorder, int16_t inLook, uint8_t inSizing)
{
	outRecord.fRect = Normalized(inRect);
	outRecord.fBorder = inBorder;
	outRecord.fPainterLook = inLook;
	outRecord.fSizing = inSizing;
}

// What a shape's record holds after its name.
void FillShapeRecord(MemHandle inRecord, const MacRect& inRect, const VLayoutObjectDrawingSpec& inDrawing, int32_t inBorder, int16_t inLook, uint8_t inSizing)
{
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fParts->fDrawingSpec = ShareRecordSettings(inRecord, inDrawing);
	FillShapeFields(record, inRect, inBorder, inLook, inSizing);
}

// A line's record: its direction (exactly one coordinate of the second point runs backwards),
// and a line without a border grown by its width across itself.
void FillLineRecord(MemHandle inRecord, const MacRect& inPoints, int32_t inBorder, int16_t inWidth)
{
	// Must run after the common fields are set, because it reads the sorted rectangle already in
	// the record. inPoints has to be the unsorted one: sorting loses the direction.
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	// From left 10, top 50 to right 90, bottom 20 only the vertical runs backwards, which gives 1.
	// With both backwards it is the same slope again and gives 0.
	record.fLineDirection = (inPoints.fRight < inPoints.fLeft) != (inPoints.fBottom < inPoints.fTop) ? 1 : 0;
	// A flat line has no extent across itself: at top 40, bottom 40 and width 3 the bottom becomes
	// 43. Slanted lines are left as they are.
	if (inBorder == 0) {
		if (record.fRect.fTop == record.fRect.fBottom)
			record.fRect.fBottom = int16_t(record.fRect.fBottom + inWidth);
		else if (record.fRect.fLeft == record.fRect.fRight)
			record.fRect.fRight = int16_t(record.fRect.fRight + inWidth);
	}
}

// A matrix's record keeps its counts in its bag.
void FillMatrixRecord(MemHandle inRecord, int16_t inRows, int16_t inColumns)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("columns", inColumns);
	bag->SetLong("rows", inRows);
	NewObjectRecordFields(inRecord).fParts->fBag = bag;
}

} // namespace

// --- DrawingObject

int32_t DrawingObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	// The chunk ReadStandardChunk takes in one pass, with nothing after the sizing byte (and a
	// matrix's counts), the level byte alone, or the level and layout bytes (neither in the
	// record).
	const int32_t left = int32_t(inChunk.fBytes.size());
	// Eight bytes of rectangle and the name's length byte must be there before that length can be
	// read.
	if (left < 9)
		return kCompileThroughObject;
	const uint8_t* p = inChunk.fBytes.data();
	const bool matrix = inKind.fChunkID == MakeIFFID("GRID");
	// Nine bytes, the name, four of look and two of border, then the sizing byte. A name of 5
	// bytes gives 21, or 25 for a matrix with its two count words.
	const int32_t front = 9 + p[8] + 6 + 1;
	const int32_t tail = front + (matrix ? 4 : 0);
	// With a tail of 21, chunks of 21, 22 or at least 25 bytes go on, while 23 and 24 take the
	// slower way through an object.
	if (left < tail || left - tail == 2 || left - tail == 3)
		return kCompileThroughObject;
	const std::span<const uint8_t> name(p + 9, p[8]);
	// The name's bytes go into the record unchanged, so a name that would read differently is left
	// to the object path. All such fallbacks come before a record is made.
	if (!NameReadsAsStoredBytes(name, (inChunk.fStringFlags & 1) != 0, inChunk.fTexts))
		return kCompileThroughObject;
	const LayoutKindBytesReader in{ inChunk.fBytes, 0, inChunk.fSwap };
	const MacRect rect = in.RectAt(0);
	const size_t painter = 9 + name.size();
	// From here the look is a long at +0, the border a word at +4 and the sizing a single byte at
	// +6.
	int32_t look = int32_t(in.LongAt(painter));
	NormalizeLookCode(look);
	int32_t border = in.WordAt(painter + 4);
	const bool line = inKind.fChunkID == MakeIFFID("LINE");
	// The record kind of a shape is its kind's record type of the older format.
	MemHandle h = NewNamedRecordFromChunk(uint8_t(inKind.fKind), name, inKind, inChunk);
	if (!h)
		return -36;
	// The reader's drawing as the shape takes it, shared with the form's other records that
	// take the same.
	VLayoutObjectDrawingSpec drawing = inChunk.fSpecs.fDrawing.GetResolvedSettings();
	AdjustShapeDrawing(line, inChunk.fVersion, drawing, border);
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fParts->fDrawingSpec = ShareRecordSettings(h, drawing);
	FillShapeFields(record, rect, border, int16_t(look), p[painter + 6]);
	// The chunk's own rectangle is passed, not the record's sorted one, and only after
	// FillShapeFields has stored the latter.
	if (line)
		FillLineRecord(h, rect, border, drawing.GetLineWidth());
	if (matrix)
		FillMatrixRecord(h, in.WordAt(size_t(front)), in.WordAt(size_t(front) + 2));
	// Set on success only. After a fallback or an error outRecord is as the caller left it.
	outRecord = h;
	return 0;
}

// 0 asks for a hairline, which is kept as a flag with a width of 1. Negative widths become an
// ordinary 1.
void DrawingObject::SetLineWidthValue(int16_t inWidth)
{
	fDrawing.SetHairline(inWidth == 0);
	fDrawing.SetLineWidth(inWidth == 0 ? 1 : std::max<int16_t>(inWidth, 1));
}

// Brings the line settings into step with the border style. 0 turns the line off, 2 makes it
// dashed, and 3 to 5 also reset it to a black line of width 1; other styles keep their colour and
// width.
void DrawingObject::BorderChanged()
{
	switch (GetBorderStyle()) {
	case 0:
		fDrawing.SetLineMode(0);
		break;
	case 2:
		fDrawing.SetLineMode(3);
		fDrawing.SetDashIndex(7);
		break;
	case 3:
	case 4:
	case 5:
		fDrawing.SetLineMode(1);
		fDrawing.SetHairline(false);
		fDrawing.SetLineWidth(1);
		fDrawing.SetLineColor(VQzColor::Black());
		break;
	default:
		fDrawing.SetLineMode(1);
		break;
	}
}

bool DrawingObject::CopyAttributesFrom(const LayoutObject& inOther)
{
	const auto* other = dynamic_cast<const DrawingObject*>(&inOther);
	if (!other)
		return false;
	CopyAttributes(other);
	SetLayer(other->GetLayer());
	return true;
}

// Null stands for the default object of this kind. The exact type must match, so an oval is no
// model for a rectangle, although the overload taking a reference accepts a different kind of
// DrawingObject.
bool DrawingObject::CopyAttributesFrom(const LayoutObject* inModel)
{
	if (!inModel)
		inModel = GetObjectDefault(*this);
	return inModel && typeid(*inModel) == typeid(*this) && CopyAttributesFrom(*inModel);
}

void DrawingObject::CopyDrawingSpec(const LayoutObject& inOther)
{
	if (const auto* other = dynamic_cast<const DrawingObject*>(&inOther))
		fDrawing = other->fDrawing;
}

void DrawingObject::ApplyNewObjectDefaults()
{
	if (!GetDocument())
		return;
	fDrawing = GetNewObjectSettings().fDrawing;
	// A new shape with neither line nor fill would not show, so it gets both.
	if (fDrawing.GetLineMode() == 0 && fDrawing.GetFillMode() == 0) {
		fDrawing.SetLineMode(1);
		fDrawing.SetFillMode(1);
	}
}

// An object can be used for one chunk after another, so the settings left by the last one are
// cleared along with the base's.
void DrawingObject::ResetForChunk()
{
	LayoutObject::ResetForChunk();
	fDrawing = VLayoutObjectDrawingSpec();
}

int32_t DrawingObject::ReadIFF(IFFContext& ioContext)
{
	return ReadStandardChunk(ioContext);
}

void DrawingObject::TakeReadingState(const LayoutSpecReader& inSpecs)
{
	int32_t border = GetBorderStyle();
	TakeShapeDrawing(inSpecs, IsLine(), GetVersion(), fDrawing, border);
	// Set only when the adjustment changed it, so a border that stays the same does not touch the
	// drawing just taken.
	if (border != GetBorderStyle())
		SetBorderStyle(border);
}

// The drawing settings go out before the shape, since a shape being read takes its drawing from
// the state read so far. The first error ends the writing and is returned.
int32_t DrawingObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	int32_t err = WriteDrawingSpecChunk(ioSpecs, false, fDrawing, ioContext);
	if (err != 0)
		return err;
	std::vector<uint8_t> data = MakeStandardChunk();
	err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

// Returns the number of bytes the shape needs, read or not. A result greater than inRemaining
// means the data was too short and the object is unchanged.
int32_t DrawingObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	const bool swapped = IsForeignOrder();
	const int32_t length = kLegacyShapeLength + GetLegacyExtra();
	if (inRemaining < length)
		return length;
	ReadLegacyExtra(inData);
	SetRect({ BinaryWord(inData, swapped), BinaryWord(inData + 2, swapped), BinaryWord(inData + 4, swapped), BinaryWord(inData + 6, swapped) });
	LegacyDrawingRecord record;
	record.fLineWidth = std::max<int16_t>(BinaryWord(inData + 8, swapped), 1);
	record.fIgnored = BinaryWord(inData + 10, swapped);
	// A single byte, so unlike the words around it it needs no swapping.
	record.fHairlineFlag = inData[13];
	std::memcpy(record.fLinePattern, inData + 14, 8);
	std::memcpy(record.fFillPattern, inData + 22, 8);
	ConvertColorNumbers(BinaryWord(inData + 30, swapped), BinaryWord(inData + 32, swapped), record.fForeground, record.fBackground);
	VLayoutObjectDrawingSpec_Reader reader;
	reader.SetFromLegacyRecord(record, false);
	reader.GetDrawingSpec(fDrawing, false);
	// Applied after the reader has filled the drawing, so that a hairline has width 1 whatever
	// width was stored.
	if (record.fHairlineFlag)
		fDrawing.SetLineWidth(1);
	return length;
}

void DrawingObject::DrawShape(VGraphicContext& ioContext, const VRect& inRect, bool inFill, bool inStroke, double inWidth) const
{
	if (inFill)
		ioContext.FillRect(inRect);
	// Half the width is taken off each side so the line stays inside the rectangle: at width 4 its
	// middle runs 2 units in. The fill comes first and the line lies over it.
	if (inStroke)
		ioContext.FrameRect(inRect.Inset(inWidth / 2, inWidth / 2));
}

void DrawingObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const MacRect& r = GetRect();
	VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	// A hairline is drawn 1 wide, and a negative width counts as 0, which turns the stroke off
	// below.
	const double width = fDrawing.IsHairline() ? 1 : std::max<double>(fDrawing.GetLineWidth(), 0);
	const bool fill = !IsLine() && fDrawing.GetEffectiveFillMode() != 0;
	const bool stroke = fDrawing.GetEffectiveLineMode() != 0 && width > 0;
	ioContext.SaveState();
	ioContext.SetFillColor(fDrawing.GetFillColor().GetColor());
	ioContext.SetLineColor(fDrawing.GetLineColor().GetColor());
	ioContext.SetLineWidth(width);
	DrawShape(ioContext, rect, fill, stroke, width);
	ioContext.RestoreState();
}

// Null when no record could be made. Kinds with more to store call this first and then add their
// own fields to the same record.
MemHandle DrawingObject::BuildRuntimeObject() const
{
	MemHandle h = NewObjectDescriptionRecord(GetRecordKind());
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	FillShapeRecord(h, GetRect(), fDrawing, GetBorderStyle(), GetLookCode(), GetResizingOptions());
	return h;
}

// --- The kinds

uint8_t RectObject::GetRecordKind() const
{
	return kRecordKindShape;
}

uint8_t RoundRectObject::GetRecordKind() const
{
	return kRecordKindRoundRect;
}

void RoundRectObject::DrawShape(VGraphicContext& ioContext, const VRect& inRect, bool inFill, bool inStroke, double inWidth) const
{
	double radius = double(GetDrawingSpec().GetCornerRadius());
	if (inFill)
		ioContext.FillPolygon(RoundRectPoints(inRect, radius));
	if (inStroke)
		ioContext.FramePolygon(RoundRectPoints(inRect.Inset(inWidth / 2, inWidth / 2), radius), true);
}

uint8_t OvalObject::GetRecordKind() const
{
	return kRecordKindOval;
}

void OvalObject::DrawShape(VGraphicContext& ioContext, const VRect& inRect, bool inFill, bool inStroke, double inWidth) const
{
	if (inFill)
		ioContext.FillOval(inRect);
	if (inStroke)
		ioContext.FrameOval(inRect.Inset(inWidth / 2, inWidth / 2));
}

uint8_t LineObject::GetRecordKind() const
{
	return kRecordKindLine;
}

void LineObject::ApplyNewObjectDefaults()
{
	DrawingObject::ApplyNewObjectDefaults();
	VLayoutObjectDrawingSpec& drawing = GetDrawingSpec();
	// Set after the base's defaults, which may carry a fill and no line. A line has only its
	// stroke to show, so that is forced on, in black and at least 1 wide.
	drawing.SetFillMode(0);
	drawing.SetLineMode(1);
	SetBorderStyle(1);
	drawing.SetLineColor(VQzColor::Black());
	if (drawing.GetLineWidth() < 1) {
		drawing.SetHairline(false);
		drawing.SetLineWidth(1);
	}
}

// The rectangle holds the two end points as they were drawn, unsorted. True when exactly one
// coordinate runs backwards, the same test that FillLineRecord stores as the direction.
bool LineObject::StartsBottomLeft() const
{
	const MacRect& r = GetRect();
	return (r.fRight < r.fLeft) != (r.fBottom < r.fTop);
}

MacRect LineObject::GetNormalizedRect() const
{
	return Normalized(GetRect());
}

bool LineObject::HitTest(int16_t inH, int16_t inV) const
{
	const MacRect& r = GetRect();
	const MacRect n = GetNormalizedRect();
	const int32_t width = GetDrawingSpec().GetLineWidth();
	auto inside = [&](int32_t inMargin) {
		return inH >= n.fLeft - inMargin && inH <= n.fRight + inMargin && inV >= n.fTop - inMargin && inV <= n.fBottom + inMargin;
	};
	// A quick refusal by the enclosing box, widened by half the line and 2 units: a margin of 2
	// for width 1 and of 4 for width 4.
	if (!inside(width / 2 + 2))
		return false;
	// Upright and level lines are settled by the box alone. They must leave here, because dx or dy
	// is 0 and is divided by below.
	if (r.fLeft == r.fRight || r.fTop == r.fBottom)
		return inside(width + 2);
	const int16_t dx = int16_t(r.fRight - r.fLeft), dy = int16_t(r.fBottom - r.fTop);
	if (dx < dy) {
		// For a line from 0,0 to 20,100 and a click at height 50, x is 10; at width 1 horizontal
		// positions 6 to 14 hit. The product is taken in 32 bits because two 16-bit lengths can
		// exceed 16.
		int32_t x = r.fLeft + int32_t(dx) * (inV - r.fTop) / dy;
		return std::abs(x - inH) <= width + 3;
	}
	int32_t y = r.fTop + int32_t(dy) * (inH - r.fLeft) / dx;
	return std::abs(y - inV) <= width + 3;
}

// Answers 1 for the first point, 4 for the second and 0 for neither. Each knob reaches from 4
// before its point to 5 after it. On a line so short that they overlap, the first point wins.
int32_t LineObject::HitTestKnob(int16_t inH, int16_t inV) const
{
	const MacRect& r = GetRect();
	auto inKnob = [&](int16_t inX, int16_t inY) { return inH >= inX - 4 && inH <= inX + 5 && inV >= inY - 4 && inV <= inY + 5; };
	if (inKnob(r.fLeft, r.fTop))
		return 1;
	return inKnob(r.fRight, r.fBottom) ? 4 : 0;
}

MemHandle LineObject::BuildRuntimeObject() const
{
	MemHandle h = DrawingObject::BuildRuntimeObject();
	if (!h)
		return nullptr;
	FillLineRecord(h, GetRect(), GetBorderStyle(), GetDrawingSpec().GetLineWidth());
	return h;
}

// The segment is drawn centred on its points, without the inset of the framed shapes, using the
// width and colour Draw has set.
void LineObject::DrawShape(VGraphicContext& ioContext, const VRect& inRect, bool, bool inStroke, double) const
{
	if (!inStroke)
		return;
	// The unsorted points draw the same segment as the normalised rule.
	ioContext.DrawLine({ inRect.fLeft, inRect.fTop }, { inRect.fRight, inRect.fBottom });
}

// --- MatrixObject

uint8_t MatrixObject::GetRecordKind() const
{
	return kRecordKindMatrix;
}

bool MatrixObject::CopyAttributesFrom(const LayoutObject& inOther)
{
	// Checked before the base copies, so an object that is no matrix changes nothing here.
	const auto* other = dynamic_cast<const MatrixObject*>(&inOther);
	if (!other || !DrawingObject::CopyAttributesFrom(inOther))
		return false;
	SetCounts(other->fRows, other->fColumns);
	return true;
}

void MatrixObject::ApplyNewObjectDefaults()
{
	DrawingObject::ApplyNewObjectDefaults();
	SetCounts(2, 2);
	VLayoutObjectDrawingSpec& drawing = GetDrawingSpec();
	drawing.SetFillMode(0);
	drawing.SetLineMode(1);
	drawing.SetHairline(false);
	drawing.SetLineWidth(std::max<int16_t>(drawing.GetLineWidth(), 1));
}

void MatrixObject::GetSize(int16_t& outWidth, int16_t& outHeight) const
{
	const MacRect& r = GetRect();
	const int16_t line = GetDrawingSpec().GetLineWidth();
	// Cells are whole units and the remainder is lost: 101 wide with 3 columns and a line of 1
	// gives 1 + 3 * 33 = 100. With 0 columns the divisor becomes 1 and just the line's width is
	// left.
	outWidth = int16_t(line + fColumns * ((r.fRight - r.fLeft) / std::max<int16_t>(fColumns, 1)));
	outHeight = int16_t(line + fRows * ((r.fBottom - r.fTop) / std::max<int16_t>(fRows, 1)));
}

MemHandle MatrixObject::BuildRuntimeObject() const
{
	MemHandle h = DrawingObject::BuildRuntimeObject();
	if (!h)
		return nullptr;
	FillMatrixRecord(h, fRows, fColumns);
	return h;
}

// Rows come before columns. ReadKindWords, ReadLegacyExtra and CompileChunk read them in that
// order, so the four must change together.
void MatrixObject::AppendKindWords(std::vector<uint8_t>& ioData) const
{
	AppendKindWord(ioData, fRows);
	AppendKindWord(ioData, fColumns);
}

// Two by two is the starting point, and it stays when ReadKindWords fails, since that sets the
// counts only after a good read.
void MatrixObject::ResetForChunk()
{
	DrawingObject::ResetForChunk();
	fRows = 2;
	fColumns = 2;
}

int32_t MatrixObject::ReadKindWords(IFFContext& ioContext)
{
	int16_t counts[2];
	// The 4 is a length in bytes, for the two words.
	int32_t err = IFFReadWords(ioContext, counts, 4);
	if (err == 0)
		SetCounts(counts[0], counts[1]);
	return err;
}

// The counts lie just past the fixed part of the shape. ReadBinary checks the full length, extra
// included, before calling this.
void MatrixObject::ReadLegacyExtra(const uint8_t* inData)
{
	SetCounts(BinaryWord(inData + 34, IsForeignOrder()), BinaryWord(inData + 36, IsForeignOrder()));
}

void MatrixObject::DrawShape(VGraphicContext& ioContext, const VRect& inRect, bool inFill, bool inStroke, double) const
{
	// The ends may come in backwards, and the cell sizes below need a positive width and height.
	const VRect rect{ std::min(inRect.fLeft, inRect.fRight), std::min(inRect.fTop, inRect.fBottom), std::max(inRect.fLeft, inRect.fRight), std::max(inRect.fTop, inRect.fBottom) };
	if (inFill)
		ioContext.FillRect(rect);
	if (!inStroke || fRows < 1 || fColumns < 1)
		return;
	// Cells are rounded down: a width of 100 with 3 columns gives 33 and lines at 0, 33, 66 and
	// 99, so the grid may stop short of the filled area. The check above keeps the divisors from
	// being 0.
	const double cellWidth = std::floor(rect.GetWidth() / fColumns), cellHeight = std::floor(rect.GetHeight() / fRows);
	// Runs up to and including the count, because n columns have n + 1 edges; the rows do the
	// same.
	for (int16_t column = 0; column <= fColumns; ++column) {
		double x = rect.fLeft + column * cellWidth;
		ioContext.DrawLine({ x, rect.fTop }, { x, rect.fTop + fRows * cellHeight });
	}
	for (int16_t row = 0; row <= fRows; ++row) {
		double y = rect.fTop + row * cellHeight;
		ioContext.DrawLine({ rect.fLeft, y }, { rect.fLeft + fColumns * cellWidth, y });
	}
}
