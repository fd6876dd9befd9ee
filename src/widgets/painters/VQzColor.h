#pragma once

// A form colour: a 16-bit colour code and a toolkit colour. Code 0 is a plain colour (the
// colour counts); -1 the automatic foreground, -2 the automatic background, -16 transparent,
// other negative codes symbolic colours. Bags and older records carry the colour as a
// 0xRRGGBBAA value.

#include "platform/base/VTypes.h"
#include "platform/paint/VColor.h"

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
	VQzColor(ulmo::sWORD inCode, const ulmo::VColor& inColor)
		: fCode(inCode)
		, fColor(inColor)
	{}
	VQzColor(ulmo::sWORD inCode, ulmo::uLONG inRGBA)
		: VQzColor(inCode, ulmo::VColor::FromRGBAColor(inRGBA))
	{}
	static ulmo::uLONG RGBAFromColor(const ulmo::VColor& inColor) { return (ulmo::uLONG(inColor.fRed) << 24) | (ulmo::uLONG(inColor.fGreen) << 16) | (ulmo::uLONG(inColor.fBlue) << 8) | inColor.fAlpha; }
	static VQzColor Black() { return VQzColor(kColorCodePlain, kRGBABlack); }
	static VQzColor White() { return VQzColor(kColorCodePlain, kRGBAWhite); }

	ulmo::sWORD GetCode() const { return fCode; }
	const ulmo::VColor& GetColor() const { return fColor; }
	ulmo::uLONG GetRGBA() const { return RGBAFromColor(fColor); }
	// The colour, code 0.
	void SetColor(const ulmo::VColor& inColor)
	{
		fColor = inColor;
		fCode = kColorCodePlain;
	}
	void SetColor(ulmo::uLONG inRGBA) { SetColor(ulmo::VColor::FromRGBAColor(inRGBA)); }
	void SetColorAndCode(ulmo::uLONG inRGBA, ulmo::sWORD inCode)
	{
		fColor = ulmo::VColor::FromRGBAColor(inRGBA);
		fCode = inCode;
	}
	void SetCode(ulmo::sWORD inCode) { fCode = inCode; }
	void AssignColor(const VQzColor& inOther) { *this = inOther; }
	// An older RGB long (0x00RRGGBB); a negative value is a symbolic code with black.
	void SetLongColor(ulmo::sLONG inColor);
	// The colour as an older RGB long (0x00RRGGBB), a symbolic code as itself.
	ulmo::sLONG GetLongColor() const { return IsSymbolic() ? fCode : ulmo::sLONG(GetRGBA() >> 8); }
	bool IsSymbolic() const { return fCode < 0; }

	// "code" (removed when 0) and "color" (the RGBA value).
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// A missing attribute keeps what the colour holds.
	void LoadFromBag(const ulmo::VValueBag& inBag);

	bool operator==(const VQzColor&) const = default;

private:
	ulmo::sWORD fCode = kColorCodePlain;
	ulmo::VColor fColor = ulmo::kBlackColor;
};
