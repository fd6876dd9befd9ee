#pragma once

// What an edit of layout objects changes on screen: the editor adds the objects it is about to
// change (their old rectangles), changes them, adds them again (their new rectangles) and
// invalidates once. Each rectangle is moved by the offsets and grown by the knobs' margin; the
// view (the window showing the layout, in its content's coordinates) is invalidated over the
// area grown once more.

#include "resources/MacGeometry.h"

#include <cstdint>

namespace ulmo {
class VWindow;
}
class LayoutObject;

class VLayoutDirtyArea {
public:
	explicit VLayoutDirtyArea(ulmo::VWindow* inView)
		: fView(inView)
	{}

	// The object's rectangle (an empty one for none).
	void AddObject(const LayoutObject* inObject);
	void AddRect(const MacRect& inRect);
	// Nothing without an area or a live view; the area stays as it is.
	void InvalidateView() const;

	bool HasArea() const { return fHasArea; }
	const MacRect& GetArea() const { return fArea; }
	void SetOffsets(int16_t inH, int16_t inV)
	{
		fOffsetH = inH;
		fOffsetV = inV;
	}

private:
	ulmo::VWindow* fView;
	bool fHasArea = false;
	MacRect fArea;
	int16_t fOffsetH = 0;
	int16_t fOffsetV = 0;
};
