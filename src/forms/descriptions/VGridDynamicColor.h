#pragma once

// A list box colour that may be symbolic: code 0 means the colour counts, a negative code is
// a symbolic colour of the form colour system (the colour then means nothing), -1 an unset
// colour. In bags: "isqzcolor" (always) and "color", the 0xRRGGBBAA value; a symbolic
// colour's "color" is its code as a 32-bit value.

#include "platform/base/VTypes.h"
#include "platform/paint/VColor.h"

namespace ulmo {
class VValueBag;
}
class VQzColor;

class VGridDynamicColor {
public:
	static constexpr ulmo::sLONG kUnset = -1;

	VGridDynamicColor() = default; // unset
	explicit VGridDynamicColor(const ulmo::VColor& inColor)
		: fColor(inColor)
		, fCode(0)
	{}
	// A negative value is the code; otherwise an 0xRRGGBBAA colour made opaque, code 0.
	explicit VGridDynamicColor(ulmo::sLONG inValue);
	// The form colour's code; its colour only when the code is 0.
	explicit VGridDynamicColor(const VQzColor& inColor);

	const ulmo::VColor& GetColor() const { return fColor; }
	void SetColor(const ulmo::VColor& inColor)
	{
		fColor = inColor;
		fCode = 0;
	}
	ulmo::sLONG GetCode() const { return fCode; }
	bool IsSymbolic() const { return fCode < 0; }
	// The code when symbolic, else the 0xRRGGBBAA value.
	ulmo::sLONG GetColorValue() const;
	// An older colour value: negative is a code (the colour kept), otherwise red in bits 0-7,
	// green 8-15, blue 16-23, opaque, code 0.
	void SetFromLegacyLong(ulmo::sLONG inValue);

	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// "isqzcolor" false takes the colour as read (code 0); absent or true, a negative value is
	// the code and any other an opaque colour. Without "color" nothing changes.
	void LoadFromBag(const ulmo::VValueBag& inBag);
	// The element of an older bag ("even", "odd", a font's "color"): its "color" value taken
	// as an older colour value (SetFromLegacyLong); without one nothing changes.
	void LoadFromLegacyBag(const ulmo::VValueBag& inBag);

	bool operator==(const VGridDynamicColor&) const = default;

private:
	ulmo::VColor fColor = ulmo::kBlackColor;
	ulmo::sLONG fCode = kUnset;
};
