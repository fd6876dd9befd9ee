#pragma once

// The least of the older toolkit's frames that painters draw for: a frame's rectangle in its
// window's coordinates; a scrolled view (views/VToolkitViews.h) answers its scroll position, which
// moves what it shows.

#include "oldtoolkit/base/VObject.h"
#include "platform/paint/VRect.h"

#include <cstdint>

namespace oldulmo {

class VFrame : public VObject {
public:
	VFrame(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
		: fX(inX)
		, fY(inY)
		, fWidth(inWidth)
		, fHeight(inHeight)
	{}

	// The frame's top left corner in window coordinates.
	void GetOrigin(int32_t& outX, int32_t& outY) const
	{
		outX = fX;
		outY = fY;
	}
	int32_t GetWidth() const { return fWidth; }
	int32_t GetHeight() const { return fHeight; }
	void SetBounds(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		fX = inX;
		fY = inY;
		fWidth = inWidth;
		fHeight = inHeight;
	}
	// A scrolled view answers true with its scroll position; other frames false.
	virtual bool GetScrollPosition(int32_t&, int32_t&) const { return false; }
	// The frame's origin in screen coordinates (where pop-up menus open): its window origin
	// here; a view adds up the panes it lies in.
	virtual ulmo::VPoint GetScreenPosition() const { return { double(fX), double(fY) }; }

private:
	int32_t fX, fY, fWidth, fHeight;
};

} // namespace oldulmo
