#pragma once

// The buttons a list box cell shows at its right, beside its text: a toggle button that steps
// through the cell's units (the value being the 1-based position of the unit shown), and an
// alternate button ("...") whose press the list box reports to the form. The text of the
// cell takes the rest of it (ExcludeAlternateButton).

#include "forms/listbox/cells/VGridControl.h"

#include <vector>

class VGridListDataProvider;
class VGridView;

// A numeric cell's units: the label at the value's unit position (1-based), empty outside the
// labels; a press moves to the next unit, from the last back to the first.
class VGridToggleButton : public VGridControl {
public:
	static constexpr int32_t kMinimumWidth = 50;

	// The labels come from the source's units (borrowed; it outlives the button), for the
	// owner's cells.
	VGridToggleButton(const VGridCellDisplayer* inDisplayer, const VGridView* inOwner, const VGridListDataProvider* inSource);
	// The labels made again from the source's units.
	void BuildStateList();
	const std::vector<ulmo::VString>& GetLabels() const { return fLabels; }
	// The label the message value shows.
	ulmo::VString GetShownLabel() const;

	bool Trigger(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow) override;
	// The unit u becomes (u mod n) + 1 of the n labels; false, the value left alone, without
	// labels.
	bool ApplyToValue(VGridCellValue& ioValue) override;
	// As wide as the widest label plus 6, at least kMinimumWidth; as high as the cell.
	void ComputeSize(double inCellWidth, double inCellHeight) override;
	void SetValue(const VGridCellValue& inValue, bool inRedraw) override;
	bool IsCellContent() const override { return false; }
	bool GetLabelRect(ulmo::VRect& outRect, bool inLocal) const override { return GetLabelRectBesideControl(outRect, inLocal); }

protected:
	void DoDraw() override;

private:
	const VGridView* fOwner;
	const VGridListDataProvider* fSource;
	std::vector<ulmo::VString> fLabels;
};

// The "..." button of a cell whose value asks for one.
class VGridAlternateButton : public VGridControl {
public:
	static constexpr int32_t kMinimumWidth = 20;

	explicit VGridAlternateButton(const VGridCellDisplayer* inDisplayer);

	bool Trigger(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow) override;
	// As wide as the title plus 6, at least kMinimumWidth; as high as the cell.
	void ComputeSize(double inCellWidth, double inCellHeight) override;
	bool IsCellContent() const override { return false; }
	bool GetLabelRect(ulmo::VRect& outRect, bool inLocal) const override { return GetLabelRectBesideControl(outRect, inLocal); }

protected:
	void DoDraw() override;
};
