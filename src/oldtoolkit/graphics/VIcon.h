#pragma once

// A colour icon of a 'cicn' resource: its data (QuickDraw's colour icon layout, 16-bit fields
// in the machine's order) and the three GDI bitmaps made from it when first drawn (mask, one-bit
// icon, colour image). Every offset computed from the record's row bytes and bounds is checked
// against the data's size before anything is read: a record that does not hold its parts
// builds no bitmaps and draws nothing.

#include "oldtoolkit/graphics/VShape.h"

#include "platform/win/gdi/Gdi.h"

#include <memory>
#include <optional>
#include <string>

namespace oldulmo {

class VPainter;

// Where the parts of 'cicn' data lie, read from its records.
struct VIconLayout {
	int32_t maskOffset, maskRowBytes, maskHeight;
	int32_t iconOffset, iconRowBytes, iconHeight;
	int32_t tableOffset, tableEntries;
	int32_t pixelsOffset;
	// Null when a part lies past the data's size or a height is negative.
	static std::optional<VIconLayout> Of(const uint8_t* inData, int32_t inSize);
};

class VIcon : public VShape {
public:
	VIcon() = default;
	// Takes the 'cicn' data over; its size comes from the pixel map's bounds.
	explicit VIcon(VHandle inData, int16_t inResourceID = int16_t(0xFFFF));
	VIcon(const VIcon& inOther);
	VIcon& operator=(const VIcon&) = delete;
	~VIcon() override;

	void SetSizeFromData();
	// Builds the missing bitmaps; false when the data does not hold them.
	bool BuildBitmaps(const VPainter& inPainter);
	void FreeBitmaps();
	int16_t GetResourceID() const { return resourceID; }
	bool HasBitmaps() const { return iconBitmap && maskBitmap && colorBitmap; }

	VHandle iconData = nullptr;
	HBITMAP iconBitmap = nullptr;
	HBITMAP maskBitmap = nullptr;
	HBITMAP colorBitmap = nullptr;
	int16_t resourceID = int16_t(0xFFFF);
};

// The looks' icon of a name, shipped as 'cicn' data in share/Images/Looks (QZ_SHARE_DIR, else the
// source tree's share folder); an empty icon, which draws nothing, when there is none.
std::unique_ptr<VIcon> LoadLookIcon(const std::string& inName);

} // namespace oldulmo
