#pragma once

// An input bound to a picture: its frame, then the picture of its variable or field placed by
// the object's picture format (truncated, scaled, proportional or tiled). Truncated at the top
// left, the picture shows in a viewer that scrolls it with its bars, the wheel and, focused,
// the keys; on the background it is dragged about the input with the mouse, the input keeping
// where it was left. It takes no typing.

#include "forms/objects/VFormObject.h"

#include "platform/paint/VRect.h"

#include <memory>

namespace ulmo {
class VPicture;
}
class VPictureViewer;

class VFormObject_Picture : public VFormObject {
public:
	VFormObject_Picture(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Picture() override;
	const char* GetClassName() const override { return "VFormObject_Picture"; }
	// Only a picture that scrolls or moves (truncated at the top left, on the background)
	// takes the focus, for its keys.
	bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const override;
	void OnFocusGained() override;
	bool OnFocusLost() override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	// A picture in a viewer has the viewer's focus ring, inside its bars, not the painter's.
	VIObj MakeWidgetPaintObject() const override;

	// The picture format code of the description (truncated and centred when none).
	uint8_t GetPictureFormat() const;
	// A picture format: a one-character code below 32, or a typed picture format; the viewer
	// shows it at once. Other formats are left as they are.
	void SetFormatPascal(const uint8_t* inFormat) override;
	// The viewer of a picture that scrolls or moves, once drawn; null before and for the other
	// formats. Made once, it stays.
	VPictureViewer* GetViewer() const { return fViewer.get(); }
	// Where the picture's top left corner lies in the input on the background.
	const ulmo::VPoint& GetPictureOffset() const { return fPictureOffset; }
	void SetPictureOffset(double inHorizontal, double inVertical);
	// Drawn again (its viewer scrolled).
	void InvalidateFormObject() { Invalidate(); }
	// Drawn again at once: the picture moved under the mouse.
	void RedrawMovedPicture();
	// A press goes to the viewer: its bars page, and on the background the picture follows
	// the mouse until the release.
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	// The viewer's keys; the others go on to the form.
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// The picture's place and the viewer's scroll.
	void CopyFrom(const VFormObject& inSource) override;
	// Scrolls the viewer, 12 pixels a notch unless smooth; false without one or at its end.
	// Only what the scroll changed is drawn again (GetScrolledArea).
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;
	// The window rectangle a scroll along the axes changes: the viewer's content and the bar of
	// each axis scrolled, where the object now lies; the object's frame and the other bar stay
	// as they are. Empty without a viewer.
	MacRect GetScrolledArea(bool inHorizontal, bool inVertical) const;

private:
	// Whether the picture shows in a viewer: it scrolls or moves, or a viewer was made.
	bool UsesViewer() const;
	// The viewer over the object's window rectangle, made the first time, with the picture,
	// the format, the description's bar modes and its focus ring setting.
	VPictureViewer& PlaceViewer(const ulmo::VPicture& inPicture);
	// The viewer placed and drawn.
	void DrawInViewer(ulmo::VGraphicContext& ioContext, const ulmo::VPicture& inPicture);

	std::unique_ptr<VPictureViewer> fViewer;
	ulmo::VPoint fPictureOffset;
};

// Where a picture of the natural size goes in the area for a picture format code (1 truncated
// and centred, 2 scaled, 4 truncated at the top left, 5 and 6 proportional at the top left or
// centred, 7 tiled: the first tile); false when the sizes give nothing to draw.
bool PlacePicture(uint8_t inFormat, double inWidth, double inHeight, const ulmo::VRect& inArea, ulmo::VRect& outPlace);
// The picture drawn in the area (context coordinates) by the picture format code, clipped to
// it; tiled, it repeats from the first tile. With inWhiteTransparent its white pixels let the
// background show. False when there was nothing to draw.
bool DrawPictureInArea(ulmo::VGraphicContext& ioContext, const ulmo::VPicture& inPicture, uint8_t inFormat, const ulmo::VRect& inArea, bool inWhiteTransparent);
