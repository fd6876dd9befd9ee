#pragma once

// An input bound to a picture: its frame, then the picture of its variable or field placed by
// the object's picture format (truncated, scaled, proportional or tiled). Truncated at the top
// left, the picture shows in a viewer that scrolls it with its bars and the wheel. It shows
// the picture and takes no typing.

#include "forms/objects/VFormObject.h"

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
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;

	// The picture format code of the description (truncated and centred when none).
	uint8_t GetPictureFormat() const;
	// The viewer of a picture truncated at the top left, once drawn; null before and for the
	// other formats.
	VPictureViewer* GetViewer() const { return fViewer.get(); }
	// Scrolls the viewer, 12 pixels a notch unless smooth; false without one or at its end.
	// Only what the scroll changed is drawn again (GetScrolledArea).
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;
	// The window rectangle a scroll along the axes changes: the viewer's content and the bar of
	// each axis scrolled, where the object now lies; the object's frame and the other bar stay
	// as they are. Empty without a viewer.
	MacRect GetScrolledArea(bool inHorizontal, bool inVertical) const;

private:
	// The viewer over the object's window rectangle with the picture and the description's
	// bar modes, drawn.
	void DrawInViewer(ulmo::VGraphicContext& ioContext, const ulmo::VPicture& inPicture);

	std::unique_ptr<VPictureViewer> fViewer;
};

// Where a picture of the natural size goes in the area for a picture format code (1 truncated
// and centred, 2 scaled, 4 truncated at the top left, 5 and 6 proportional at the top left or
// centred, 7 tiled: the first tile); false when the sizes give nothing to draw.
bool PlacePicture(uint8_t inFormat, double inWidth, double inHeight, const ulmo::VRect& inArea, ulmo::VRect& outPlace);
// The picture drawn in the area (context coordinates) by the picture format code, clipped to
// it; tiled, it repeats from the first tile. With inWhiteTransparent its white pixels let the
// background show. False when there was nothing to draw.
bool DrawPictureInArea(ulmo::VGraphicContext& ioContext, const ulmo::VPicture& inPicture, uint8_t inFormat, const ulmo::VRect& inArea, bool inWhiteTransparent);
