#pragma once

// The system look of items: backgrounds of selected and hovered items, expand marks and the
// text colour over a selection. States: 0 normal (selected, not active; a collapsed mark),
// 5 hovered (a collapsed mark under the mouse), 6 active selection (an expanded mark), 10 an
// expanded mark under the mouse. Rectangles are in the context's coordinates.

#include "platform/paint/VColor.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {

class VGraphicContext;
class VView;

enum EPaintStatus : sLONG {
	kPaintStatusNormal = 0,
	kPaintStatusHover = 5,
	kPaintStatusActive = 6,
	kPaintStatusHoverActive = 10
};

class VLookHelper {
public:
	static void DrawItemBackground(VGraphicContext& inContext, sLONG inState, const VRect& inRect);
	// A triangle pointing right (collapsed) or down (expanded), centred in the rectangle.
	static void DrawCollapseExpand(VGraphicContext& inContext, sLONG inState, const VRect& inRect, bool inSelected, bool inActive);
	static VColor GetItemTextColor(sLONG inState);
	// The look's colours by number; 54 is the background of lists.
	static VColor GetLookColor(sLONG inNumber);
	// List headers: the least height that shows a line of header text, and a header cell's
	// background and edge drawn in the view (state 0 normal, 2 under the mouse).
	static double GetMinHeaderHeight() { return 17; }
	static void DrawListHeader(VView& ioView, const VRect& inRect, sLONG inState);
	// A header's sort indicator (1 ascending, an arrow up; 2 descending, down) at the right
	// of the rectangle; answers the rectangle left for the title (the whole one for any other
	// order).
	static constexpr double kSortIndicatorRoom = 14;
	static VRect DrawSortIndicator(VView& ioView, const VRect& inRect, sLONG inOrder);
};

} // namespace ulmo
