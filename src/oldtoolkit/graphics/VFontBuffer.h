#pragma once

// The metrics and character widths of the font a painter has realised: line metrics measured
// once, widths measured once per UTF-16 code unit, in pages of 256 made when first needed.

#include "oldtoolkit/base/VObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace oldulmo {

class VPainter;

class VFontBuffer : public VObject {
public:
	VFontBuffer(uint32_t inOwner, std::u16string inFace, int16_t inPixelSize, uint8_t inStyle);

	// The cached width, measured on the painter's DC the first time.
	uint16_t GetCharWidth(char16_t inUnit, VPainter& ioPainter, double inFactor);

	uint32_t ownerNumber;
	std::u16string face;
	int16_t pixelSize;
	uint8_t style;
	int16_t ascent = -1;
	int16_t descent = -1;
	int16_t leading = -1;
	bool isSymbolFont = false;

private:
	static constexpr uint16_t kNotMeasured = 0xFFFF;
	std::array<std::unique_ptr<uint16_t[]>, 256> fPages;
};

} // namespace oldulmo
