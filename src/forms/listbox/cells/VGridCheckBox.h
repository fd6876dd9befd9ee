#pragma once

// The check box a list box cell shows its value with: a boolean cell's two states, or an
// integer cell's three (0 unchecked, 1 checked, 2 mixed; a negative value shows no check box
// and stays as it is). A click on the box, or on its title when it has one, toggles the value.

#include "forms/listbox/cells/VGridControl.h"

class VGridCheckBox : public VGridControl {
public:
	// The box's side, in pixels.
	static constexpr int32_t kBoxSize = 12;

	VGridCheckBox(const VGridCellDisplayer* inDisplayer, bool inThreeState, bool inAllowMixed);
	bool IsThreeState() const { return fThreeState; }
	bool AllowsMixed() const { return fAllowMixed; }

	// The box: the frame inset by 2, placed by the alignments; at the top or bottom it is
	// centred on the title's first or last line.
	void GetControlRect(ulmo::VRect& outRect, bool inLocal) const override;
	bool GetLabelRect(ulmo::VRect& outRect, bool inLocal) const override { return GetLabelRectBesideControl(outRect, inLocal); }
	// Sends the change message.
	bool Trigger(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow) override;
	// A space toggles the box.
	int32_t HandleKey(const ulmo::VKeyEvent& inEvent) override;
	// Two states invert; three go 0, 1, 2 (when mixed is allowed), 0. Whether the value
	// changed (a negative three-state value does not).
	bool ApplyToValue(VGridCellValue& ioValue) override;
	void SetValue(const VGridCellValue& inValue, bool inRedraw) override;
	bool IsCheckBox() const override { return true; }
	// The box, or with a title the band beside it over the rest of the frame.
	bool DoHitTest(const ulmo::VPoint& inPoint) const override;

	// The state the message value shows: 0 unchecked, 1 checked, 2 mixed; -1 no box (a
	// negative three-state value).
	int32_t GetState() const;
	// The look's paint status for a state: normal, pressed and disabled looks of each.
	static ulmo::sLONG GetPaintStatus(int32_t inState, bool inEnabled, bool inPressed);

protected:
	void DoDraw() override;

private:
	bool fThreeState;
	bool fAllowMixed;
};
