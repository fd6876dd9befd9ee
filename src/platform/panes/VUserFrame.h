#pragma once

// A view larger than the part it shows: its content has a virtual size, and the virtual
// position is the content point at the frame's top left corner. The frame's own coordinates
// are the content's. Scroll views hold one.

#include "platform/panes/VView.h"

namespace ulmo {

class VScrollView;

class VUserFrame : public VView {
public:
	double GetVirtualX() const { return fVirtualX; }
	double GetVirtualY() const { return fVirtualY; }
	double GetVirtualWidth() const { return fVirtualWidth; }
	double GetVirtualHeight() const { return fVirtualHeight; }
	void SetVirtualSize(double inWidth, double inHeight);
	// Moves the virtual position, kept inside 0 .. virtual size - frame size.
	void SetVirtualPosBy(double inDX, double inDY);
	void SetVirtualPos(double inX, double inY) { SetVirtualPosBy(inX - fVirtualX, inY - fVirtualY); }
	bool GetBindVirtualWidth() const { return fBindWidth; }
	bool GetBindVirtualHeight() const { return fBindHeight; }
	void SetBindVirtualSize(bool inWidth, bool inHeight)
	{
		fBindWidth = inWidth;
		fBindHeight = inHeight;
	}
	void SetVerticalUnitSize(double inSize) { fVerticalUnit = inSize; }
	double GetVerticalUnitSize() const { return fVerticalUnit; }
	// Tells the enclosing scroll view that the position or size changed.
	void AdjustScrollerState(bool inRedraw, bool inScroll);
	VScrollView* GetScrollView() const;

	using VView::FrameToHwnd;
	VPoint FrameToHwnd(const VPoint& inPoint) const override;
	VPoint ParentToFrame(const VPoint& inPoint) const override;

protected:
	virtual void DoVirtualPosChanged() {}

private:
	double fVirtualX = 0;
	double fVirtualY = 0;
	double fVirtualWidth = 0;
	double fVirtualHeight = 0;
	double fVerticalUnit = 1;
	bool fBindWidth = false;
	bool fBindHeight = false;
};

} // namespace ulmo
