#pragma once

// Tips: when the mouse rests over a frame, the frame is asked for a tip at that point; one
// tip shows at a time, in a window of its own above every other window, until it is closed.

#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {

class VFrame;
class VWindow;

class VToolTipsManager {
public:
	// The window layer of tips: above modal windows.
	static constexpr sLONG kTipWindowLayer = 5;

	static VToolTipsManager& Get();

	// The mouse rests at a global point over the frame: the frame's tip there shows (over the
	// rectangle the frame gives, in its own coordinates), or the open tip closes.
	void MouseRested(VFrame* inFrame, const VPoint& inGlobal);
	// Shows the text over a rectangle of the frame, replacing an open tip; the custom data
	// says whose tip it is (compared, never read).
	void ShowTip(VFrame* inFrame, const VRect& inRect, const VString& inText, const void* inCustomData = nullptr);
	// Shows the text over a rectangle of the window in global coordinates, replacing an open
	// tip: by default at the rectangle's left edge, centred on it vertically; else its top left
	// at the global point (inH, inV). Nothing without a window.
	void CreateTipWithGlobalCoords(VWindow* inWindow, const VString& inText, const VRect& inGlobalRect, bool inDefaultPlacement, double inH, double inV);
	// Closes the open tip (the option is the toolkit's: 0 at once).
	void CloseTip(sLONG inOption);
	bool IsTipShown() const { return fWindow != nullptr; }
	// While tips are disabled none shows (disabling closes the open one); enabled at start.
	bool IsTipsEnable() const { return fEnabled; }
	void SetTipsEnable(bool inEnable);
	const VString& GetTipText() const { return fText; }
	// Whose the open tip is, as its shower said; null without a tip.
	const void* GetCustomData() const { return fCustomData; }
	VWindow* GetTipWindow() const { return fWindow; }

private:
	VToolTipsManager() = default;

	VWindow* fWindow = nullptr; // the server's, closed with the tip
	VString fText;
	const void* fCustomData = nullptr;
	bool fEnabled = true;
};

} // namespace ulmo
