#pragma once

// The frame a picture input shows its picture in when the picture may be larger than the
// object: a scroll view whose area draws the picture at the top left of its content, the
// content as large as the picture, with a bar on each axis always, never or when the picture
// does not fit (the other bar's room counted).

#include "platform/paint/VPicture.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VUserFrame.h"

class VPictureViewer;

class VPictureViewArea final : public ulmo::VUserFrame {
public:
	explicit VPictureViewArea(VPictureViewer& inViewer);

	void SetPicture(const ulmo::VPicture& inPicture);
	const ulmo::VPicture& GetPicture() const { return fPicture; }
	// Per axis 0 no bar, 1 always, 2 when the picture does not fit; laid out again only when
	// they change.
	void SetScrollBarModes(int32_t inHorizontal, int32_t inVertical);
	// The content as large as the picture, and the bars as the modes and sizes want them.
	void UpdateLayout();

protected:
	void DoDraw() override;

private:
	VPictureViewer& fViewer;
	ulmo::VPicture fPicture;
	int32_t fModes[2] = { 2, 2 };
};

class VPictureViewer final : public ulmo::VScrollView {
public:
	VPictureViewer();
	VPictureViewArea& GetArea() const { return *fArea; }

private:
	VPictureViewArea* fArea; // the scroll view's user frame, owned by it
};
