#pragma once

// A control that hosts one frame of the frame library over its rectangle: the frame sits in
// the form's window at the object's window rectangle, draws there and gets the object's
// mouse in window coordinates. The kinds built on it (hierarchical lists) give the frame and
// what it does.

#include "forms/objects/VFormObject_Control.h"

#include "platform/panes/VFrame.h"

#include <memory>

class VFormFrame_Base : public VFormObject_Control {
public:
	VFormFrame_Base(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormFrame_Base() override;
	const char* GetClassName() const override { return "VFormFrame_Base"; }

	ulmo::VFrame* GetHostedFrame() const { return fFrame.get(); }
	// Takes the frame (owned from then on); null destroys the one held.
	void SetHostedFrame(std::unique_ptr<ulmo::VFrame> inFrame);
	// 0 none, 1 shown, 2 shown when needed.
	uint8_t GetHorizontalScrollMode() const { return fScrollModes[0]; }
	uint8_t GetVerticalScrollMode() const { return fScrollModes[1]; }
	void SetScrollModes(uint8_t inHorizontal, uint8_t inVertical);
	// Modes 0 to 2 are kept, others leave that direction's mode as it is.
	virtual void SetScrollBars(int32_t inHorizontal, int32_t inVertical, bool inFlag);

	// The frame goes to the object's window rectangle in the form's window.
	virtual void BoundsChanged();
	// The horizontal and vertical distance from form to window coordinates.
	ulmo::VPoint GetFormToWindowOffset() const;
	// A form point as the window's content has it, and as the screen has it.
	ulmo::VPoint FormToWindow(int16_t inX, int16_t inY) const;
	ulmo::VPoint WindowToGlobal(const ulmo::VPoint& inPoint) const;

	// The frame draws in window coordinates: the context, translated to the form's, is moved
	// back for it.
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool IsDrawable() const override { return !fHidden && fFrame != nullptr; }
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseMove(int16_t inX, int16_t inY) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	// The frame learns of the mouse entering and leaving, then the object's events go.
	void MouseEnter() override;
	void MouseLeave() override;
	void OnFocusGained() override;
	bool OnFocusLost() override;

protected:
	// The frame's window: the form's.
	void AttachFrameToWindow();
	// A mouse event at a form point, in the frame's coordinates with its global point.
	ulmo::VMouseEvent MakeMouseEvent(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) const;

private:
	std::unique_ptr<ulmo::VFrame> fFrame;
	uint8_t fScrollModes[2] = { 1, 0 };
};
