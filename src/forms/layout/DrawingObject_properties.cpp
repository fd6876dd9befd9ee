// The line and fill properties of the drawn shapes, by number. Colours pass as 0x00BBGGRR;
// 0xFF000001 is automatic and 0xFF000002 none. A set asks for a redraw (outRefresh); the
// ones that change what else is offered also for a property-list rebuild (outRelayout).

#include "forms/layout/DrawingObject.h"

#include <cstdlib>

using namespace ulmo;

namespace {

// ToBGR leaves the top byte zero, so no real colour can equal either of these two values.
constexpr uint32_t kAutomaticColor = 0xFF000001;
constexpr uint32_t kNoColor = 0xFF000002;

// Red ends in the low byte: red 0x12, green 0x34, blue 0x56 give 0x00563412. The colour's code is
// lost, so GetProperty tests for automatic first.
int32_t ToBGR(const VQzColor& inColor)
{
	const VColor& c = inColor.GetColor();
	return int32_t((uint32_t(c.fBlue) << 16) | (uint32_t(c.fGreen) << 8) | uint32_t(c.fRed));
}

// The inverse of ToBGR: 0x00563412 becomes 0x123456FF, with the low byte fixed at 0xFF. The result
// carries the plain code, which ends an automatic colour.
VQzColor FromBGR(uint32_t inValue)
{
	uint32_t rgba = ((inValue & 0xFF) << 24) | (((inValue >> 8) & 0xFF) << 16) | (((inValue >> 16) & 0xFF) << 8) | 0xFF;
	return VQzColor(kColorCodePlain, rgba);
}

} // namespace

// Narrows the base's answer: anything but 1 is returned as it is. Border styles 1 and 2 offer the
// line colour and width (224, 226), style 2 alone the dash (225).
int32_t DrawingObject::HasProperty(int32_t inNumber) const
{
	int32_t state = LayoutObject::HasProperty(inNumber);
	if (state != 1)
		return state;
	switch (inNumber) {
	case 223:
	case 227:
	case 517: return 0;
	case 224:
	case 226: return GetBorderStyle() == 1 || GetBorderStyle() == 2 ? 1 : 0;
	case 225: return GetBorderStyle() == 2 ? 1 : 0;
	default: return 1;
	}
}

void DrawingObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 222:
		// The mode is tested before the colour, so an unfilled shape answers none even when its
		// stored colour is automatic.
		outValue = VLayoutPropertyValue::Long(fDrawing.GetFillMode() == 0 ? int32_t(kNoColor) : fDrawing.GetFillColorCode() < 0 ? int32_t(kAutomaticColor) : ToBGR(fDrawing.GetFillColor()));
		return;
	case 223: outValue = VLayoutPropertyValue(); return;
	case 224: outValue = VLayoutPropertyValue::Long(fDrawing.GetLineColorCode() < 0 ? int32_t(kAutomaticColor) : ToBGR(fDrawing.GetLineColor())); return;
	case 225: outValue = VLayoutPropertyValue::Long(fDrawing.GetLineMode() == 3 ? fDrawing.GetDashIndex() : 0); return;
	case 226: outValue = VLayoutPropertyValue::Long(fDrawing.IsHairline() ? 0 : fDrawing.GetLineWidth()); return;
	case 227: outValue = VLayoutPropertyValue::Long(fDrawing.GetFillMode() == 0 ? 1 : 0); return;
	default: LayoutObject::GetProperty(inNumber, outValue); return;
	}
}

bool DrawingObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	// The special colours arrive as negative longs (0xFF000001 is -16777215), so they are compared
	// unsigned.
	const uint32_t value = uint32_t(ioValue.fLong);
	// outRelayout is only ever raised here, so a rebuild the base has already asked for is kept.
	auto done = [&](bool inRebuild) {
		TouchDocument();
		outRefresh = true;
		if (inRebuild)
			outRelayout = true;
		return true;
	};
	switch (inNumber) {
	case 221:
	case 517:
		if (!LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh))
			return false;
		return done(true);
	case 222:
		if (value == kAutomaticColor) {
			VQzColor fill = fDrawing.GetFillColor();
			fill.SetCode(kColorCodeAutomaticBackground);
			fDrawing.SetFillColor(fill);
			fDrawing.SetFillMode(1);
		} else if (value == kNoColor) {
			// The fill colour is not written, so setting 227 to 0 later fills with it again.
			fDrawing.SetFillMode(0);
		} else {
			fDrawing.SetFillColor(FromBGR(value));
			fDrawing.SetFillMode(1);
		}
		return done(false);
	case 224:
		if (value == kAutomaticColor) {
			VQzColor line = fDrawing.GetLineColor();
			line.SetCode(kColorCodeAutomaticForeground);
			fDrawing.SetLineColor(line);
		} else {
			fDrawing.SetLineColor(FromBGR(value));
		}
		return done(false);
	case 225:
		fDrawing.SetDashIndex(int16_t(ioValue.fLong));
		// Without mode 3 GetProperty would answer 0 for the index just stored.
		fDrawing.SetLineMode(3);
		return done(false);
	case 226:
		SetLineWidthValue(int16_t(ioValue.fLong));
		return done(false);
	case 227:
		// The inverse of the fill: 0 gives mode 1, any other value mode 0.
		fDrawing.SetFillMode(ioValue.fLong == 0 ? 1 : 0);
		return done(true);
	default: return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}

// --- RoundRectObject: the corner radius (218).

int32_t RoundRectObject::HasProperty(int32_t inNumber) const
{
	return inNumber == 218 ? 1 : RectObject::HasProperty(inNumber);
}

void RoundRectObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	if (inNumber == 218)
		outValue = VLayoutPropertyValue::Long(GetDrawingSpec().GetCornerRadius());
	else
		RectObject::GetProperty(inNumber, outValue);
}

bool RoundRectObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	if (inNumber != 218)
		return RectObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	// The sign is dropped, so -12 is stored as 12. INT32_MIN has no positive counterpart and
	// std::abs of it is undefined, hence the largest value instead.
	GetDrawingSpec().SetCornerRadius(ioValue.fLong == INT32_MIN ? INT32_MAX : std::abs(ioValue.fLong));
	TouchDocument();
	outRefresh = true;
	return true;
}

// --- MatrixObject: columns (360) and rows (361).

void MatrixObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	if (inNumber == 360 || inNumber == 361)
		outValue = VLayoutPropertyValue::Long(inNumber == 360 ? fColumns : fRows);
	else
		DrawingObject::GetProperty(inNumber, outValue);
}

bool MatrixObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	if (inNumber != 360 && inNumber != 361)
		return DrawingObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	int16_t& count = inNumber == 360 ? fColumns : fRows;
	// With 1 here a new count of 1 sums to 2 and is refused; with 2 it sums to 3 and passes. The
	// upper limit is tested before the sum, which therefore cannot overflow.
	const int16_t other = inNumber == 360 ? fRows : fColumns;
	// A count below 1, or 1 by 1, is refused and the current count shown again.
	if (ioValue.fLong < 1 || ioValue.fLong > 32767 || ioValue.fLong + other <= 2) {
		ioValue = VLayoutPropertyValue::Long(count);
		return false;
	}
	count = int16_t(ioValue.fLong);
	TouchDocument();
	outRefresh = true;
	return true;
}

// --- LineObject: the border as a choice (584) and the geometry of its two points.

int32_t LineObject::HasProperty(int32_t inNumber) const
{
	return inNumber == 584 ? 1 : DrawingObject::HasProperty(inNumber);
}

void LineObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	const MacRect& r = GetRect();
	// Edges come from the sorted rectangle, lengths from the raw points: a line from h 50 to h 20
	// has left 20, right 50 and width 30.
	const MacRect n = GetNormalizedRect();
	switch (inNumber) {
	case 584: outValue = VLayoutPropertyValue::Choice(GetBorderStyle()); return;
	case 210: outValue = VLayoutPropertyValue::Long(n.fLeft); return;
	case 211: outValue = VLayoutPropertyValue::Long(n.fTop); return;
	case 212: outValue = VLayoutPropertyValue::Long(n.fRight); return;
	case 213: outValue = VLayoutPropertyValue::Long(n.fBottom); return;
	case 214: outValue = VLayoutPropertyValue::Long(std::abs(r.fRight - r.fLeft)); return;
	case 215: outValue = VLayoutPropertyValue::Long(std::abs(r.fBottom - r.fTop)); return;
	default: DrawingObject::GetProperty(inNumber, outValue); return;
	}
}

bool LineObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	if (inNumber == 584) {
		SetBorderStyle(ioValue.fLong);
		TouchDocument();
		// The border style decides which line properties HasProperty offers, so the list is
		// rebuilt too.
		outRefresh = outRelayout = true;
		return true;
	}
	if (inNumber < 210 || inNumber > 215)
		return DrawingObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	MacRect r = GetRect();
	const bool horizontal = inNumber == 210 || inNumber == 212 || inNumber == 214;
	int16_t& first = horizontal ? r.fLeft : r.fTop;
	int16_t& second = horizontal ? r.fRight : r.fBottom;
	// Both names refer to coordinates inside r, so a change reaches whichever end point holds that
	// edge and the line keeps its direction. With equal coordinates the second point counts as the
	// larger.
	int16_t& smaller = first <= second ? first : second;
	int16_t& larger = first <= second ? second : first;
	const int32_t value = ioValue.fLong;
	if (inNumber == 210 || inNumber == 211) {
		// Taken before either point moves, because smaller refers to one of them. Points at 50 and
		// 20 with a new left of 25 give 5 and become 55 and 25.
		const int16_t delta = int16_t(value - smaller);
		first = int16_t(first + delta);
		second = int16_t(second + delta);
	} else if (inNumber == 212 || inNumber == 213) {
		// Refused with the line unchanged, since the new edge would meet or pass the opposite one.
		if (value <= smaller)
			return false;
		larger = int16_t(value);
	} else {
		// The smaller coordinate stays: points at 50 and 20 with a width of 40 become 60 and 20.
		larger = int16_t(smaller + value);
	}
	SetRect(r);
	TouchDocument();
	outRefresh = outRelayout = true;
	return true;
}
