#pragma once

// The scroll bars of a form area: up to two bars along the bottom and right edges of the
// context's form frame, drawn in the classic look (arrows at both ends, the thumb sized by the
// part of the content the area shows). The context keeps the scroll position and tells the
// scroller; the bars' clicks, drags, repeats, keys and wheel steps change the context's
// position (the scroller never moves the form's contents itself).

#include "platform/base/VRefCountable.h"
#include "resources/MacGeometry.h"

#include <cstdint>

namespace ulmo {
class VGraphicContext;
class VRegion;
} // namespace ulmo
class VFormContext;

class VFormScroller : public ulmo::IRefCountable {
public:
	// The bar frame messages (DoFrameMessage): tracking begins, the value moved (by the thumb),
	// line steps (data: the count, negative backwards), pixel steps (data: the pixels).
	enum : int32_t {
		kTrackingBegins = 1,
		kValueMoved = 3,
		kValueMovedLive = 4,
		kLineStep = 6,
		kLineStepLive = 7,
		kPixelStep = 8,
		kPixelStepLive = 9
	};

	// Over a context (not retained; may be null for bars that are only drawn). Hidden bars
	// when shown is false.
	VFormScroller(VFormContext* inContext, bool inWithVertical, bool inWithHorizontal, bool inShown = true);

	bool HasHorizontalBar() const { return fHasHorizontal; }
	bool HasVerticalBar() const { return fHasVertical; }
	bool IsHorizontalBarVisible() const { return fHasHorizontal && fHorizontalVisible; }
	bool IsVerticalBarVisible() const { return fHasVertical && fVerticalVisible; }
	void SetBarsVisible(bool inHorizontal, bool inVertical)
	{
		fHorizontalVisible = inHorizontal;
		fVerticalVisible = inVertical;
	}
	void ShowBars(bool inShow) { SetBarsVisible(inShow, inShow); }
	// The bar positions follow the context's scroll position.
	void SetPositions(int32_t inX, int32_t inY)
	{
		fX = inX;
		fY = inY;
	}
	int32_t GetHorizontalPosition() const { return fX; }
	int32_t GetVerticalPosition() const { return fY; }

	// The bars' rectangles (window coordinates) beside the context's form frame: the
	// horizontal one right below it, as wide as it; the vertical one right of it, as high.
	MacRect HorizontalBarRect(bool inHasVertical) const;
	MacRect VerticalBarRect(bool inHasHorizontal) const;
	// Each bar takes the context's maximum and position again (a position past a new maximum
	// is moved back to it, and the context told).
	void LayOutBars();
	void UpdateHorizontalBar();
	void UpdateVerticalBar();

	// The bars beside the frame (window coordinates): the vertical one right of it, the
	// horizontal one below it, the corner between them filled. The content and the frame's
	// sizes give the thumbs.
	void DrawBars(ulmo::VGraphicContext& inContext, const MacRect& inFrame, int32_t inContentWidth, int32_t inContentHeight) const;
	void DrawBars(ulmo::VGraphicContext& inContext) const;
	// The union of the visible bars' rectangles.
	void GetBarsRegion(ulmo::VRegion& outRegion) const;
	// Whether the point (window coordinates) lies in a visible bar, the vertical one first.
	bool HitTest(int16_t inX, int16_t inY, bool& outVertical) const;

	// Mouse input at window points. A press in a bar: an arrow steps a line, the track beside
	// the thumb a page (both repeat while held, see Idle), the thumb follows the mouse until
	// the button comes up. False when no bar takes the press.
	bool HandleMouseDown(int16_t inX, int16_t inY);
	// Whether a bar is tracking the press.
	bool HandleMouseMoved(int16_t inX, int16_t inY);
	bool HandleMouseUp(int16_t inX, int16_t inY);
	// Page Up/Down, End, Home and the arrows; the answer is always false.
	bool HandleKey(uint32_t inKey);
	// Steps of the wheel (whole lines unless smooth, then pixels), horizontal first; a
	// positive step scrolls backwards (towards the start).
	void HandleWheel(double inHorizontal, double inVertical, bool inSmooth);
	bool ScrollHorizontallyBy(int32_t inDelta);
	bool ScrollVerticallyBy(int32_t inDelta);
	bool IsTracking() const { return fTrackPart != kNoPart; }
	// A held arrow or track repeats its step: after 10 ticks from the press, at every turn.
	void Idle();
	void Idle(uint32_t inTick);
	bool DoFrameMessage(bool inVertical, int32_t inMessage, int32_t inData);

protected:
	~VFormScroller() override = default;

private:
	enum Part : uint8_t { kNoPart, kLineBack, kLineForward, kPageBack, kPageForward, kThumb };

	struct BarSpan {
		double fLow = 0; // the bar along its axis, window coordinates
		double fHigh = 0;
		double fThumbLow = 0; // both 0 without a thumb
		double fThumbHigh = 0;
		int32_t fShown = 0;
		int32_t fRange = 0; // the largest position
	};
	BarSpan GetSpan(bool inVertical) const;
	Part PartAt(bool inVertical, int16_t inX, int16_t inY) const;
	void StepPart();
	int32_t GetPosition(bool inVertical) const;
	bool SetPosition(bool inVertical, int32_t inPosition);

	VFormContext* fContext;
	bool fHasHorizontal;
	bool fHasVertical;
	bool fHorizontalVisible = true;
	bool fVerticalVisible = true;
	int32_t fX = 0;
	int32_t fY = 0;
	Part fTrackPart = kNoPart;
	bool fTrackVertical = false;
	double fThumbGrab = 0; // where the thumb was taken, from its low edge
	int16_t fMouseX = 0; // the last point of the press
	int16_t fMouseY = 0;
	uint32_t fPressTick = 0;
	bool fRepeating = false;
};

// The thickness of a scroll bar, in pixels.
constexpr int16_t GetScrollBarWidth()
{
	return 15;
}
