#pragma once

// The scroll bars of a form area, as the form context reads them: which bars the form has and
// whether each is shown; the shown ones are drawn beside the form area in the classic look
// (arrows at both ends, the thumb sized by the part of the content the area shows). Stand-in
// of the text and form-object area's scroller: the bars take no clicks.

#include "platform/base/VRefCountable.h"
#include "resources/MacGeometry.h"

#include <cstdint>

namespace ulmo {
class VGraphicContext;
}

class VFormScroller : public ulmo::IRefCountable {
public:
	VFormScroller(bool inHorizontal, bool inVertical)
		: fHasHorizontal(inHorizontal)
		, fHasVertical(inVertical)
	{}

	bool HasHorizontalBar() const { return fHasHorizontal; }
	bool HasVerticalBar() const { return fHasVertical; }
	bool IsHorizontalBarVisible() const { return fHasHorizontal && fHorizontalVisible; }
	bool IsVerticalBarVisible() const { return fHasVertical && fVerticalVisible; }
	void SetBarsVisible(bool inHorizontal, bool inVertical)
	{
		fHorizontalVisible = inHorizontal;
		fVerticalVisible = inVertical;
	}
	// The bar positions follow the context's scroll position.
	void SetPositions(int32_t inX, int32_t inY)
	{
		fX = inX;
		fY = inY;
	}
	int32_t GetHorizontalPosition() const { return fX; }
	// The bars beside the frame (window coordinates): the vertical one right of it, the
	// horizontal one below it, the corner between them filled. The content and the frame's
	// sizes give the thumbs.
	void DrawBars(ulmo::VGraphicContext& inContext, const MacRect& inFrame, int32_t inContentWidth, int32_t inContentHeight) const;
	int32_t GetVerticalPosition() const { return fY; }

protected:
	~VFormScroller() override = default;

private:
	bool fHasHorizontal;
	bool fHasVertical;
	bool fHorizontalVisible = true;
	bool fVerticalVisible = true;
	int32_t fX = 0;
	int32_t fY = 0;
};

// The thickness of a scroll bar, in pixels.
constexpr int16_t GetScrollBarWidth()
{
	return 15;
}
