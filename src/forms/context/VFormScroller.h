#pragma once

// The scroll bars of a form area, as the form context reads them: which bars the form has and
// whether each is shown. Stand-in of the text and form-object area's scroller: the bars are
// not drawn yet.

#include "platform/base/VRefCountable.h"

#include <cstdint>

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
