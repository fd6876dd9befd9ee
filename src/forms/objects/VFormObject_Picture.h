#pragma once

// An input bound to a picture: its frame, then the picture of its variable or field placed by
// the object's picture format (truncated, scaled, proportional or tiled). It shows the picture
// and takes no typing.

#include "forms/objects/VFormObject.h"

namespace ulmo {
class VPicture;
}

class VFormObject_Picture : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject_Picture"; }
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;

	// The picture format code of the description (truncated and centred when none).
	uint8_t GetPictureFormat() const;
};

// Where a picture of the natural size goes in the area for a picture format code (1 truncated
// and centred, 2 scaled, 4 truncated at the top left, 5 and 6 proportional at the top left or
// centred, 7 tiled: the first tile); false when the sizes give nothing to draw.
bool PlacePicture(uint8_t inFormat, double inWidth, double inHeight, const ulmo::VRect& inArea, ulmo::VRect& outPlace);
