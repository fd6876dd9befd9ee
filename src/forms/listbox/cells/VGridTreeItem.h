#pragma once

// The expand triangle of a hierarchical list box's break row: pointing right while its group
// is collapsed, down while it is expanded. A press sends its change message carrying whether
// Alt was down (the whole group's inside then follows), not the expanded state.

#include "forms/listbox/cells/VGridControl.h"

class VGridTreeItem : public VGridControl {
public:
	// The triangle's box, in pixels.
	static constexpr int32_t kBoxSize = 16;

	explicit VGridTreeItem(const VGridCellDisplayer* inDisplayer);

	bool IsExpanded() const { return fExpanded; }
	// Inverts the expanded state; the new one.
	bool ToggleExpanded();

	// The title beside the triangle; false when the frame leaves it no room.
	bool GetLabelRect(ulmo::VRect& outRect, bool inLocal) const override;
	bool Trigger(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow) override;
	// The value's boolean: expanded.
	void SetValue(const VGridCellValue& inValue, bool inRedraw) override;
	bool IsTreeItem() const override { return true; }

protected:
	void DoDraw() override;

private:
	bool fExpanded = false;
};
