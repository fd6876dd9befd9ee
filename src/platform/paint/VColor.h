#pragma once

// A colour: red, green, blue and alpha bytes, alpha 255 opaque. Not premultiplied.

#include <cstdint>
#include <string>
#include <string_view>

namespace ulmo {

struct VColor {
	uint8_t fRed = 0;
	uint8_t fGreen = 0;
	uint8_t fBlue = 0;
	uint8_t fAlpha = 255;

	static constexpr VColor FromRGB(uint32_t inRGB, uint8_t inAlpha = 255) { return { uint8_t(inRGB >> 16), uint8_t(inRGB >> 8), uint8_t(inRGB), inAlpha }; }
	// A 32-bit RGBA value (0xRRGGBBAA).
	static constexpr VColor FromRGBAColor(uint32_t inRGBA) { return FromRGB(inRGBA >> 8, uint8_t(inRGBA)); }
	// A 24-bit RGB colour value (0xRRGGBB), opaque.
	static constexpr VColor FromRGBColor(uint32_t inRGB) { return FromRGB(inRGB & 0xFFFFFF); }
	// A Windows COLORREF: red in the low byte, then green, then blue.
	static constexpr VColor WIN_FromCOLORREF(uint32_t inColorRef) { return { uint8_t(inColorRef), uint8_t(inColorRef >> 8), uint8_t(inColorRef >> 16), 255 }; }
	// "#rgb", "#rrggbb" or "#rrggbbaa"; false (and the colour untouched) for anything else.
	static bool FromText(std::string_view inText, VColor& outColor);
	// "#rrggbb", or "#rrggbbaa" when not opaque.
	std::string ToText() const;

	double GetRed() const { return fRed / 255.0; }
	double GetGreen() const { return fGreen / 255.0; }
	double GetBlue() const { return fBlue / 255.0; }
	double GetAlpha() const { return fAlpha / 255.0; }
	bool IsTransparent() const { return fAlpha == 0; }
	bool operator==(const VColor&) const = default;
};

inline constexpr VColor kBlackColor = VColor::FromRGB(0x000000);
inline constexpr VColor kWhiteColor = VColor::FromRGB(0xFFFFFF);
inline constexpr VColor kTransparentColor = VColor::FromRGB(0, 0);

} // namespace ulmo
