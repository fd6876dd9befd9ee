#pragma once

// The frame window's bounds kept from one session to the next in "MDI.json" of the window
// bounds folder: {"bounds": {"left", "top", "width", "height"}}. Read at start-up to place the
// frame (falling back to the work area when the saved place is no longer reachable), written
// at shutdown. Nothing happens in single-window mode or without a frame window: a headless run
// has none. Failures are silent.

#include "platform/base/VTypes.h"

namespace ulmo {
class VFolder;
}

struct VQzScreenRect {
	ulmo::sLONG fLeft = 0;
	ulmo::sLONG fTop = 0;
	ulmo::sLONG fRight = 0;
	ulmo::sLONG fBottom = 0;

	ulmo::sLONG Width() const { return fRight - fLeft; }
	ulmo::sLONG Height() const { return fBottom - fTop; }
	bool operator==(const VQzScreenRect&) const = default;
};

// What the bounds need of the window layer: the frame window and the screens.
class IQzFrameWindow {
public:
	virtual ~IQzFrameWindow() = default;
	virtual bool IsSingleWindowMode() const = 0;
	// Whether the frame window exists.
	virtual bool HasFrame() const = 0;
	// The work area of the main screen; false when it cannot be had.
	virtual bool GetWorkArea(VQzScreenRect& outArea) const = 0;
	virtual void GetScreenSize(ulmo::sLONG& outWidth, ulmo::sLONG& outHeight) const = 0;
	virtual ulmo::sLONG GetCaptionHeight() const = 0;
	// The work area of the screen that holds the rectangle; false when none does.
	virtual bool GetScreenWorkAreaOf(const VQzScreenRect& inRect, VQzScreenRect& outWorkArea) const = 0;
	// The frame's outer rectangle, and its client part, in screen coordinates.
	virtual VQzScreenRect GetFrameRect() const = 0;
	virtual VQzScreenRect GetClientRect() const = 0;
	virtual void MoveFrame(const VQzScreenRect& inRect) = 0;
	// Shows the frame with the start-up visibility and paints it.
	virtual void ShowFrame() = 0;
};

// inBoundsFolder: the window bounds folder inside the preferences folder (null when the
// preferences folder is missing). Reading never makes a folder; writing makes none either.
void ReadMDIBounds(IQzFrameWindow* inFrame, const ulmo::VFolder* inBoundsFolder);
void WriteMDIBounds(IQzFrameWindow* inFrame, const ulmo::VFolder* inBoundsFolder);
