#pragma once

// The frame a picture input shows its picture in when the picture scrolls or is moved by hand:
// a scroll view (VPictureViewer) whose area (VPictureViewArea) draws the picture by the input's
// display format. Truncated at the top left (4) the content is as large as the picture, with a
// bar on each axis always, never or when the picture does not fit (the other bar's room
// counted), and the keys scroll it; on the background (3) the picture is dragged about the
// area with the mouse (VPictureViewAreaDragger). The area tells its viewer that the picture
// moved by frame messages, and the viewer tells the input.

#include "platform/paint/VColor.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VUserFrame.h"
#include "platform/panes/cells/VFrameDragger.h"

class VFormObject;
class VFormObject_Picture;
class VPictureViewer;

// Frame messages of the area: the picture's offset changed; the picture moved (redraw).
enum : ulmo::sLONG {
	kPictureOffsetChangedMessage = 2000,
	kPictureMovedMessage = 2001
};

// Pixels the arrow keys and a wheel's notch scroll by.
constexpr double kPictureViewerStep = 12;

// Display formats the area tells apart (the others place the picture in the area).
enum : int32_t {
	kPictureFormatOnBackground = 3,
	kPictureFormatTruncatedTopLeft = 4
};

class VPictureViewArea final : public ulmo::VUserFrame {
public:
	explicit VPictureViewArea(VPictureViewer& inViewer);

	const ulmo::VPicture& GetPicture() const { return fPicture; }
	void SetPicture(const ulmo::VPicture& inPicture);
	int32_t GetDisplayFormat() const { return fDisplayFormat; }
	// Nothing when it is the format shown; with inUpdate laid out again and redrawn.
	void SetDisplayFormat(int32_t inFormat, bool inUpdate);
	// Per axis 0 no bar, 1 always, 2 when the picture does not fit; with inUpdate (and a change)
	// laid out again.
	void SetScrollBarModes(int32_t inHorizontal, int32_t inVertical, bool inUpdate = true);
	int32_t GetScrollBarMode(bool inVertical) const { return fModes[inVertical ? 1 : 0]; }
	// Unless inNoFill, the area is filled with the colour under the picture.
	void SetFill(bool inNoFill, const ulmo::VColor& inColor);
	bool IsNoFill() const { return fNoFill; }
	const ulmo::VColor& GetFillColor() const { return fFillColor; }
	void SetNoFocusRing(bool inNoFocusRing) { fNoFocusRing = inNoFocusRing; }
	bool IsNoFocusRing() const { return fNoFocusRing; }
	// Where the picture's top left corner lies in the area on the background (3).
	const ulmo::VPoint& GetPictureOffset() const { return fPictureOffset; }
	void SetPictureOffset(const ulmo::VPoint& inOffset) { fPictureOffset = inOffset; }
	// The picture moved by whole pixels; the viewer is told (message 2000).
	void OffsetPicture(ulmo::sLONG inDX, ulmo::sLONG inDY);
	// Format 4: the content as large as the picture, a bar where the mode or the size wants one;
	// the other formats 0 to 9: no scrolling, the content the viewer's size. Past 9 nothing.
	void UpdateLayout();
	// The other area's content, position, picture, format, modes, fill and focus ring taken.
	void CopyFrom(const VPictureViewArea& inOther);
	// A message for this area, else for its viewer (as a frame's message goes to its parent).
	bool SendFrameMessage(ulmo::sLONG inMessage);

	void DoMouseDown(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoFrameMessage(ulmo::sLONG inMessage) override;

protected:
	void DoDraw() override;

private:
	VPictureViewer& fViewer;
	ulmo::VPicture fPicture;
	int32_t fDisplayFormat = kPictureFormatTruncatedTopLeft;
	int32_t fModes[2] = { 2, 2 };
	bool fNoFill = true;
	ulmo::VColor fFillColor = ulmo::kWhiteColor;
	bool fNoFocusRing = false;
	ulmo::VPoint fPictureOffset;
};

// Moves the picture of an area on the background with the mouse, one whole pixel step at each
// move; exists for one drag.
class VPictureViewAreaDragger final : public ulmo::VFrameDragger {
public:
	explicit VPictureViewAreaDragger(VPictureViewArea& inArea);
	const ulmo::VPoint& GetStartPoint() const { return fStartPoint; }

protected:
	bool DoStart(const ulmo::VMouseEvent& inEvent) override;
	void DoMove(const ulmo::VMouseEvent& inEvent) override;
	void DoComplete(const ulmo::VMouseEvent&) override {}

private:
	VPictureViewArea& fArea;
	ulmo::VPoint fStartPoint;
};

class VPictureViewer final : public ulmo::VScrollView {
public:
	// The owner is the picture input the viewer serves (null for another object or none).
	explicit VPictureViewer(VFormObject* inOwner = nullptr);
	VPictureViewArea& GetArea() const { return *fArea; }
	VFormObject_Picture* GetOwner() const { return fOwner; }

	// Scroll views' messages redraw the owner when handled; 2000 gives it the picture's offset,
	// 2001 redraws it at once.
	bool DoFrameMessage(ulmo::sLONG inMessage) override;
	// Page up and down scroll a page, Home and End to the start or the end, vertically, or
	// horizontally with Shift; the arrows a step on their axis, a pixel with Alt. Other keys
	// are not handled.
	bool DoKeyDown(const ulmo::VKeyEvent& inKey) override;

private:
	VPictureViewArea* fArea; // the scroll view's user frame, owned by it
	VFormObject_Picture* fOwner;
};
