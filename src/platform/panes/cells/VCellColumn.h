#pragma once

// A column of a cell view and the cells of its header and footer bands. A column has a width
// held within its limits, a default width it goes back to, a visible flag and the vertical
// group (0 the locked panes on the left, 1 the panes that scroll) whose frames show it. A
// cell knows the frames it is drawn in, so that a column being disposed forgets them.

#include "platform/base/VTypes.h"

#include <memory>
#include <vector>

namespace ulmo {

class VFrame;
class VCellColumn;

class VCell {
public:
	virtual ~VCell() = default;
	VCellColumn* GetColumn() const { return fColumn; }
	void SetColumn(VCellColumn* inColumn) { fColumn = inColumn; }
	// The frames the cell shows in; a frame is listed once.
	const std::vector<VFrame*>& GetFrames() const { return fFrames; }
	void AddFrame(VFrame* inFrame);
	void ForgetFrames() { fFrames.clear(); }

private:
	VCellColumn* fColumn = nullptr;
	std::vector<VFrame*> fFrames;
};

class VCellColumn {
public:
	static constexpr double kMaxWidth = 32767;

	VCellColumn();
	virtual ~VCellColumn();
	VCellColumn(const VCellColumn&) = delete;
	VCellColumn& operator=(const VCellColumn&) = delete;

	double GetWidth() const { return fWidth; }
	// Held within the limits.
	virtual void SetWidth(double inWidth);
	double GetDefaultWidth() const { return fDefaultWidth; }
	void SetDefaultWidth(double inWidth) { fDefaultWidth = inWidth; }
	void GetLimits(double& outMin, double& outMax) const
	{
		outMin = fMinWidth;
		outMax = fMaxWidth;
	}
	// A maximum below the minimum becomes the minimum; the width is held within them.
	void SetLimits(double inMin, double inMax);
	bool IsVisible() const { return fVisible; }
	void SetVisible(bool inVisible) { fVisible = inVisible; }
	sLONG GetVGroup() const { return fVGroup; }
	void SetVGroup(sLONG inGroup) { fVGroup = inGroup; }

	// The identifier of the column's item in its header pane's list header, -1 without one.
	sLONG GetHeaderItemID() const { return fHeaderItemID; }
	void SetHeaderItemID(sLONG inID) { fHeaderItemID = inID; }

	VCell* GetHeaderVCell() const { return fHeader.get(); }
	VCell* GetFooterVCell() const { return fFooter.get(); }
	// Takes the cell (owned); the previous one is destroyed.
	void SetHeaderVCell(std::unique_ptr<VCell> inCell);
	void SetFooterVCell(std::unique_ptr<VCell> inCell);
	// The frames of its header and footer cells are forgotten.
	void ForgetCellFrames();
	// Before the column is destroyed or leaves the view: its cells forget their frames.
	virtual void PrepareDispose() { ForgetCellFrames(); }

private:
	double fWidth = 0;
	double fDefaultWidth = 0;
	double fMinWidth = 0;
	double fMaxWidth = kMaxWidth;
	bool fVisible = true;
	sLONG fVGroup = 1;
	sLONG fHeaderItemID = -1;
	std::unique_ptr<VCell> fHeader;
	std::unique_ptr<VCell> fFooter;
};

} // namespace ulmo
