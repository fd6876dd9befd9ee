#pragma once

// A form colour: a 16-bit colour code and a colour. Code 0 is a plain colour (the colour
// counts); -1 the automatic foreground, -2 the automatic background, -16 transparent, other
// negative codes symbolic colours. The colour is kept as 0xRRGGBBAA.

#include "platform/base/VTypes.h"

namespace ulmo {
class VValueBag;
}

constexpr ulmo::sWORD kColorCodePlain = 0;
constexpr ulmo::sWORD kColorCodeAutomaticForeground = -1;
constexpr ulmo::sWORD kColorCodeAutomaticBackground = -2;
constexpr ulmo::sWORD kColorCodeTransparent = -16;

constexpr ulmo::uLONG kRGBABlack = 0x000000FF;
constexpr ulmo::uLONG kRGBAWhite = 0xFFFFFFFF;

class VQzColor {
public:
	VQzColor() = default; // code 0, black
	VQzColor(ulmo::sWORD inCode, ulmo::uLONG inRGBA)
		: fCode(inCode)
		, fRGBA(inRGBA)
	{}
	static VQzColor Black() { return VQzColor(kColorCodePlain, kRGBABlack); }
	static VQzColor White() { return VQzColor(kColorCodePlain, kRGBAWhite); }

	ulmo::sWORD GetCode() const { return fCode; }
	ulmo::uLONG GetRGBA() const { return fRGBA; }
	// The colour, code 0.
	void SetColor(ulmo::uLONG inRGBA)
	{
		fRGBA = inRGBA;
		fCode = kColorCodePlain;
	}
	void SetColorAndCode(ulmo::uLONG inRGBA, ulmo::sWORD inCode)
	{
		fRGBA = inRGBA;
		fCode = inCode;
	}
	void SetCode(ulmo::sWORD inCode) { fCode = inCode; }
	void AssignColor(const VQzColor& inOther) { *this = inOther; }
	// An older RGB long (0x00RRGGBB); a negative value is a symbolic code with black.
	void SetLongColor(ulmo::sLONG inColor);
	bool IsSymbolic() const { return fCode < 0; }

	// "code" (removed when 0) and "color" (the RGBA value).
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// A missing attribute keeps what the colour holds.
	void LoadFromBag(const ulmo::VValueBag& inBag);

	bool operator==(const VQzColor&) const = default;

private:
	ulmo::sWORD fCode = kColorCodePlain;
	ulmo::uLONG fRGBA = kRGBABlack;
};
