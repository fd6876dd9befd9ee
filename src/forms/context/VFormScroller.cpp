/*
 * Draws up to two scroll bars beside a form frame and turns mouse, key and wheel input into scroll
 * positions of the context. Input ends in SetPosition, either directly or through DoFrameMessage;
 * it asks the context to scroll and then reads back where the context really is, so fX and fY
 * mirror the context. A press is remembered in fTrackPart and its companions from HandleMouseDown
 * to HandleMouseUp, and Idle must be called in between for a held arrow or track to repeat.
 * Drawing and hit testing share ScrollerThumbOf, which keeps the painted thumb and the clickable
 * one in the same place.
 */
#include "forms/context/VFormScroller.h"

#include "forms/context/VFormContext.h"
#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/win/VWinClassicKit.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr double kSmallestThumb = 8;
// A held arrow or track waits this long (ticks) before it repeats.
constexpr uint32_t kScrollerRepeatDelayTicks = 10;

// The thumb along [inLow, inHigh) for the part inShown of inContent from inPosition; false
// when there is none (nothing to scroll, or no room between the arrows).
bool ScrollerThumbOf(double inLow, double inHigh, int32_t inShown, int32_t inContent, int32_t inPosition, double& outLow, double& outHigh)
{
	const double bar = GetScrollBarWidth();
	const double track = inHigh - inLow - 2 * bar;
	// Content larger than the shown part also keeps the divisions below from dividing by zero. On
	// false the outputs stay untouched, so callers set them to 0 first.
	if (inHigh - inLow < 2 * bar || inContent <= inShown || track < kSmallestThumb)
		return false;
	const double thumb = std::max(kSmallestThumb, track * inShown / inContent);
	const double range = inContent - inShown;
	// The thumb travels over track minus thumb while the position runs from 0 to range. For a bar
	// from 0 to 230 showing 230 of 460, the track is 200 and the thumb 100; position 115 of 230
	// gives offset 50 and a thumb from 65 to 165.
	const double offset = (track - thumb) * std::clamp<double>(inPosition, 0, range) / range;
	outLow = inLow + bar + offset;
	outHigh = outLow + thumb;
	return true;
}

// One bar along [inLow, inHigh) of the axis, inAcross its low edge across.
void DrawScrollerBar(VGraphicContext& inContext, bool inVertical, double inLow, double inHigh, double inAcross, int32_t inShown, int32_t inContent, int32_t inPosition)
{
	const double bar = GetScrollBarWidth();
	// Lets one piece of code draw both directions: the arguments run along the bar, and inAcross
	// fixes the other axis.
	auto rect = [&](double inFrom, double inTo) { return inVertical ? VRect{ inAcross, inFrom, inAcross + bar, inTo } : VRect{ inFrom, inAcross, inTo, inAcross + bar }; };
	VWinClassicKit::FillRect(inContext, rect(inLow, inHigh), VWinClassicKit::GetSysColor(COLOR_SCROLLBAR));
	// Too short for two arrows, so just the background is painted.
	if (inHigh - inLow < 2 * bar)
		return;
	VWinClassicKit::DrawFrameControl(inContext, rect(inLow, inLow + bar), DFC_SCROLL, inVertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
	VWinClassicKit::DrawFrameControl(inContext, rect(inHigh - bar, inHigh), DFC_SCROLL, inVertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
	double low = 0;
	double high = 0;
	if (ScrollerThumbOf(inLow, inHigh, inShown, inContent, inPosition, low, high))
		VWinClassicKit::DrawFrameControl(inContext, rect(low, high), DFC_BUTTON, DFCS_BUTTONPUSH);
}

bool IsInBarRect(const MacRect& inRect, int16_t inX, int16_t inY)
{
	return inX >= inRect.fLeft && inX < inRect.fRight && inY >= inRect.fTop && inY < inRect.fBottom;
}

} // namespace

VFormScroller::VFormScroller(VFormContext* inContext, bool inWithVertical, bool inWithHorizontal, bool inShown)
	: fContext(inContext)
	, fHasHorizontal(inWithHorizontal)
	, fHasVertical(inWithVertical)
	, fHorizontalVisible(inShown)
	, fVerticalVisible(inShown)
{
	// Starts from the context's present position; without a context both positions stay 0.
	if (fContext)
		SetPositions(fContext->GetScrollX(), fContext->GetScrollY());
}

MacRect VFormScroller::HorizontalBarRect(bool) const
{
	if (!fContext)
		return {};
	MacRect rect = fContext->GetFormFrameRect();
	// The top must take the old bottom before the next line overwrites it. The sum is capped at
	// 32767 because the rectangle holds 16-bit coordinates.
	rect.fTop = rect.fBottom;
	rect.fBottom = int16_t(std::min(32767, rect.fTop + GetScrollBarWidth()));
	return rect;
}

MacRect VFormScroller::VerticalBarRect(bool) const
{
	if (!fContext)
		return {};
	MacRect rect = fContext->GetFormFrameRect();
	// The same steps turned sideways: the left edge takes the old right edge first.
	rect.fLeft = rect.fRight;
	rect.fRight = int16_t(std::min(32767, rect.fLeft + GetScrollBarWidth()));
	return rect;
}

void VFormScroller::LayOutBars()
{
	UpdateHorizontalBar();
	UpdateVerticalBar();
}

void VFormScroller::UpdateHorizontalBar()
{
	if (!fHasHorizontal || !fContext)
		return;
	const int32_t max = fContext->GetMaxScrollX();
	// When the content shrinks or the frame grows, the old position can lie past the new end. With
	// fX 300 and a new maximum of 230 the context is scrolled to 230, and the line below takes
	// over its answer.
	if (max < fX)
		(void)fContext->ScrollHorizontallyTo(max);
	fX = fContext->GetScrollX();
}

void VFormScroller::UpdateVerticalBar()
{
	if (!fHasVertical || !fContext)
		return;
	const int32_t max = fContext->GetMaxScrollY();
	if (max < fY)
		(void)fContext->ScrollVerticallyTo(max);
	fY = fContext->GetScrollY();
}

void VFormScroller::DrawBars(VGraphicContext& inContext, const MacRect& inFrame, int32_t inContentWidth, int32_t inContentHeight) const
{
	const double bar = GetScrollBarWidth();
	const bool vertical = IsVerticalBarVisible();
	const bool horizontal = IsHorizontalBarVisible();
	if (vertical)
		DrawScrollerBar(inContext, true, inFrame.fTop, inFrame.fBottom, inFrame.fRight, inFrame.fBottom - inFrame.fTop, inContentHeight, fY);
	if (horizontal)
		DrawScrollerBar(inContext, false, inFrame.fLeft, inFrame.fRight, inFrame.fBottom, inFrame.fRight - inFrame.fLeft, inContentWidth, fX);
	// Neither bar's rectangle reaches the corner, so it needs its own fill when both bars show.
	if (vertical && horizontal)
		VWinClassicKit::FillRect(inContext, VRect{ double(inFrame.fRight), double(inFrame.fBottom), inFrame.fRight + bar, inFrame.fBottom + bar }, VWinClassicKit::GetSysColor(COLOR_BTNFACE));
}

void VFormScroller::DrawBars(VGraphicContext& inContext) const
{
	if (fContext)
		DrawBars(inContext, fContext->GetFormFrameRect(), fContext->GetContentWidth(), fContext->GetContentHeight());
}

void VFormScroller::GetBarsRegion(VRegion& outRegion) const
{
	outRegion.Clear();
	auto add = [&](const MacRect& inRect) { outRegion.Add(VRect{ double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }); };
	if (IsVerticalBarVisible())
		add(VerticalBarRect(fHasHorizontal));
	if (IsHorizontalBarVisible())
		add(HorizontalBarRect(fHasVertical));
}

bool VFormScroller::HitTest(int16_t inX, int16_t inY, bool& outVertical) const
{
	// The two rectangles do not overlap, and a point in the corner between them hits neither. On a
	// miss outVertical is left as it was.
	if (IsVerticalBarVisible() && IsInBarRect(VerticalBarRect(fHasHorizontal), inX, inY)) {
		outVertical = true;
		return true;
	}
	if (IsHorizontalBarVisible() && IsInBarRect(HorizontalBarRect(fHasVertical), inX, inY)) {
		outVertical = false;
		return true;
	}
	return false;
}

VFormScroller::BarSpan VFormScroller::GetSpan(bool inVertical) const
{
	BarSpan span;
	if (!fContext)
		return span;
	const MacRect frame = fContext->GetFormFrameRect();
	span.fLow = inVertical ? frame.fTop : frame.fLeft;
	span.fHigh = inVertical ? frame.fBottom : frame.fRight;
	span.fShown = int32_t(span.fHigh - span.fLow);
	const int32_t content = inVertical ? fContext->GetContentHeight() : fContext->GetContentWidth();
	// The range comes from the context's own maximum, while the thumb is worked out from content
	// and frame size. Without a thumb both thumb edges keep their initial 0, which PartAt tests
	// for.
	span.fRange = inVertical ? fContext->GetMaxScrollY() : fContext->GetMaxScrollX();
	(void)ScrollerThumbOf(span.fLow, span.fHigh, span.fShown, content, GetPosition(inVertical), span.fThumbLow, span.fThumbHigh);
	return span;
}

VFormScroller::Part VFormScroller::PartAt(bool inVertical, int16_t inX, int16_t inY) const
{
	const BarSpan span = GetSpan(inVertical);
	// Half a pixel is added to test the middle of the pixel, since the thumb's edges can be
	// fractions.
	const double along = (inVertical ? inY : inX) + 0.5;
	const double bar = GetScrollBarWidth();
	if (span.fHigh - span.fLow < 2 * bar) // arrows only, each half of the bar
		return along < (span.fLow + span.fHigh) / 2 ? kLineBack : kLineForward;
	if (along < span.fLow + bar)
		return kLineBack;
	if (along >= span.fHigh - bar)
		return kLineForward;
	// From here on the point is between the arrows, so what remains is the track and the thumb.
	if (span.fThumbHigh <= span.fThumbLow)
		return kNoPart; // an empty track
	if (along < span.fThumbLow)
		return kPageBack;
	if (along >= span.fThumbHigh)
		return kPageForward;
	return kThumb;
}

int32_t VFormScroller::GetPosition(bool inVertical) const
{
	return inVertical ? fY : fX;
}

bool VFormScroller::SetPosition(bool inVertical, int32_t inPosition)
{
	if (!fContext)
		return false;
	// The position is not limited here. Reading it back afterwards keeps the bar in step with the
	// context even when the context stops short of the request.
	const bool moved = inVertical ? fContext->ScrollVerticallyTo(inPosition) : fContext->ScrollHorizontallyTo(inPosition);
	if (inVertical)
		fY = fContext->GetScrollY();
	else
		fX = fContext->GetScrollX();
	return moved;
}

void VFormScroller::StepPart()
{
	// Computed anew for each step, because the previous step moved the thumb.
	const BarSpan span = GetSpan(fTrackVertical);
	switch (fTrackPart) {
		case kLineBack: (void)DoFrameMessage(fTrackVertical, kLineStep, -1); break;
		case kLineForward: (void)DoFrameMessage(fTrackVertical, kLineStep, 1); break;
		case kPageBack:
		case kPageForward: {
			// A page at a time until the thumb reaches the mouse.
			const double along = (fTrackVertical ? fMouseY : fMouseX) + 0.5;
			// With the bar from 0 to 230 and content 460, a press at 150 while the thumb covers 15
			// to 115 moves one page to position 230. The thumb then covers 115 to 215, so the next
			// repeat stops here.
			if (fTrackPart == kPageBack ? along >= span.fThumbLow : along < span.fThumbHigh)
				break;
			(void)DoFrameMessage(fTrackVertical, kPixelStep, fTrackPart == kPageBack ? -span.fShown : span.fShown);
			break;
		}
		default: break;
	}
}

bool VFormScroller::HandleMouseDown(int16_t inX, int16_t inY)
{
	bool vertical = false;
	if (!HitTest(inX, inY, vertical))
		return false;
	const Part part = PartAt(vertical, inX, inY);
	if (part == kNoPart)
		return true; // the bar takes the press, nothing to scroll
	// StepPart and Idle read these fields, so they must be set before the first step below.
	fTrackPart = part;
	fTrackVertical = vertical;
	fMouseX = inX;
	fMouseY = inY;
	fPressTick = uint32_t(VSystem::GetCurrentTicks());
	fRepeating = false;
	(void)DoFrameMessage(vertical, kTrackingBegins, 0);
	// The grab offset keeps the thumb from jumping under the mouse: it stays at the same distance
	// from the pointer during the drag. Other parts take their first step at once, without waiting
	// for Idle.
	if (part == kThumb)
		fThumbGrab = (vertical ? inY : inX) - GetSpan(vertical).fThumbLow;
	else
		StepPart();
	return true;
}

bool VFormScroller::HandleMouseMoved(int16_t inX, int16_t inY)
{
	if (!IsTracking())
		return false;
	// Kept for held track presses too, as StepPart compares the thumb with the latest mouse point.
	fMouseX = inX;
	fMouseY = inY;
	if (fTrackPart == kThumb) {
		const BarSpan span = GetSpan(fTrackVertical);
		const double bar = GetScrollBarWidth();
		// The inverse of ScrollerThumbOf: room is the distance the thumb can travel. With room
		// 100, range 230, the bar starting at 0 and a grab of 10, the mouse at 75 gives low 50 and
		// value 115. Dragging past either end is held at 0 or the full range.
		const double room = (span.fHigh - span.fLow - 2 * bar) - (span.fThumbHigh - span.fThumbLow);
		if (room > 0 && span.fRange > 0) {
			const double low = (fTrackVertical ? inY : inX) - fThumbGrab - (span.fLow + bar);
			const int32_t value = int32_t(std::lround(std::clamp(low / room, 0.0, 1.0) * span.fRange));
			(void)DoFrameMessage(fTrackVertical, kValueMovedLive, value);
		}
	}
	return true;
}

bool VFormScroller::HandleMouseUp(int16_t inX, int16_t inY)
{
	if (!IsTracking())
		return false;
	(void)HandleMouseMoved(inX, inY);
	// Cleared after the last move is applied, since HandleMouseMoved does nothing once tracking
	// has ended.
	fTrackPart = kNoPart;
	fRepeating = false;
	return true;
}

void VFormScroller::Idle()
{
	Idle(uint32_t(VSystem::GetCurrentTicks()));
}

void VFormScroller::Idle(uint32_t inTick)
{
	if (fTrackPart == kNoPart || fTrackPart == kThumb)
		return;
	// The unsigned difference stays right when the tick counter wraps around. After the first
	// repeat fRepeating skips this wait, so each further call makes a step.
	if (!fRepeating && inTick - fPressTick < kScrollerRepeatDelayTicks)
		return;
	fRepeating = true;
	StepPart();
}

bool VFormScroller::ScrollHorizontallyBy(int32_t inDelta)
{
	if (!fHasHorizontal)
		return false;
	// The maximum must not be negative, as std::clamp needs its low bound no higher than its high
	// one. From 220 a delta of 30 with maximum 230 ends at 230. The result tells that the bar
	// exists, not that anything moved.
	const int32_t max = fContext ? fContext->GetMaxScrollX() : 0;
	(void)SetPosition(false, std::clamp(fX + inDelta, 0, max));
	return true;
}

bool VFormScroller::ScrollVerticallyBy(int32_t inDelta)
{
	if (!fHasVertical)
		return false;
	const int32_t max = fContext ? fContext->GetMaxScrollY() : 0;
	(void)SetPosition(true, std::clamp(fY + inDelta, 0, max));
	return true;
}

bool VFormScroller::HandleKey(uint32_t inKey)
{
	if (!fContext)
		return false;
	const MacRect frame = fContext->GetFormFrameRect();
	switch (inKey) {
		// A page is the height of the form frame.
		case 33: (void)ScrollVerticallyBy(-(frame.fBottom - frame.fTop)); break;
		case 34: (void)ScrollVerticallyBy(frame.fBottom - frame.fTop); break;
		case 35:
			// SetPosition does not look at which bars exist, so that test is made here; the
			// ScrollBy methods make their own.
			if (fHasVertical)
				(void)SetPosition(true, fContext->GetMaxScrollY());
			break;
		case 36:
			if (fHasVertical)
				(void)SetPosition(true, 0);
			break;
		case 37: (void)ScrollHorizontallyBy(-fContext->GetHorizontalLineStep()); break;
		case 39: (void)ScrollHorizontallyBy(fContext->GetHorizontalLineStep()); break;
		case 38: (void)ScrollVerticallyBy(-fContext->GetVerticalLineStep()); break;
		case 40: (void)ScrollVerticallyBy(fContext->GetVerticalLineStep()); break;
		default: break;
	}
	return false;
}

void VFormScroller::HandleWheel(double inHorizontal, double inVertical, bool inSmooth)
{
	if (!fContext)
		return;
	// The sign is turned because a positive wheel step goes towards the start. With a line step of
	// 20, a step of 1.5 gives a delta of -30; the fraction is dropped after the multiplication.
	if (inHorizontal != 0)
		(void)ScrollHorizontallyBy(-int32_t(inSmooth ? inHorizontal : inHorizontal * fContext->GetHorizontalLineStep()));
	if (inVertical != 0)
		(void)ScrollVerticallyBy(-int32_t(inSmooth ? inVertical : inVertical * fContext->GetVerticalLineStep()));
}

bool VFormScroller::DoFrameMessage(bool inVertical, int32_t inMessage, int32_t inData)
{
	if (!fContext)
		return true;
	switch (inMessage) {
		// Thumb messages carry an absolute position, while line and pixel messages carry a
		// distance from the current one. The live and plain forms act alike.
		case kValueMoved:
		case kValueMovedLive: (void)SetPosition(inVertical, inData); break;
		case kLineStep:
		case kLineStepLive: {
			const int32_t step = inVertical ? fContext->GetVerticalLineStep() : fContext->GetHorizontalLineStep();
			(void)SetPosition(inVertical, GetPosition(inVertical) + step * inData);
			break;
		}
		case kPixelStep:
		case kPixelStepLive: (void)SetPosition(inVertical, GetPosition(inVertical) + inData); break;
		default: break; // tracking begins: the context has no hook
	}
	return true;
}
