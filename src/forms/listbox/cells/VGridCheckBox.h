#pragma once

// The check box a list box cell shows its value with: a boolean cell's two states, or an
// integer cell's three (0 unchecked, 1 checked, 2 mixed; a negative value shows no check box
// and stays as it is). A click on the box, or on its title when it has one, toggles the value.

#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {
class VView;
struct VColor;
}
class VGridCellValue;

class VGridCheckBox {
public:
	// The box's side, in pixels.
	static constexpr double kBoxSize = 12;

	VGridCheckBox(bool inThreeState, bool inAllowMixed)
		: fThreeState(inThreeState)
		, fAllowMixed(inAllowMixed)
	{}
	bool IsThreeState() const { return fThreeState; }
	bool AllowsMixed() const { return fAllowMixed; }
	void SetTitle(const ulmo::VString& inTitle) { fTitle = inTitle; }
	const ulmo::VString& GetTitle() const { return fTitle; }

	// The box in a cell: at its left, 2 pixels in, centred vertically.
	static ulmo::VRect GetControlRect(const ulmo::VRect& inCell);
	// The point is on the box, or on the title beside it (the rest of the cell) when it has one.
	bool HitTest(const ulmo::VRect& inCell, const ulmo::VPoint& inPoint) const;
	// The next state written into the value: two states invert; three go 0, 1, 2 (when mixed
	// is allowed), 0. Whether the value changed (a negative three-state value does not).
	bool ApplyToValue(VGridCellValue& ioValue) const;
	// The state the value shows: 0 unchecked, 1 checked, 2 mixed; -1 for a negative
	// three-state value, which shows no box.
	int32_t GetState(const VGridCellValue& inValue) const;
	// Into a view during its paint: the box framed in the mark colour, a check mark for the
	// checked state and a bar for the mixed one. The title is the caller's to draw.
	static void DrawBox(ulmo::VView& ioView, const ulmo::VRect& inCell, int32_t inState, const ulmo::VColor& inMarkColor);
	// Where the title is drawn: the rest of the cell right of the box.
	static ulmo::VRect GetTitleRect(const ulmo::VRect& inCell);

private:
	bool fThreeState;
	bool fAllowMixed;
	ulmo::VString fTitle;
};
