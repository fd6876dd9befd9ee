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

// An enumerated font: its logical font's face name, character set and pitch (0: the
// defaults), then its full and style names (empty for a record made for a name no installed
// font has).
struct VFontRecord {
	std::u16string faceName;
	uint8_t charSet = 0;
	uint8_t pitchAndFamily = 0;
	std::u16string fullName;
	std::u16string styleName;
};

// The program-wide list of fonts (the installed families, enumerated at the first call, kept
// sorted by name in any case): the record of the name. A name missing from it gets, when
// inCreate is set, a new record of only its face name (at most 63 characters), which stays
// as long as the list; otherwise null.
const VFontRecord* FindFontRecord(const std::u16string& inName, bool inCreate);

class VFontBuffer : public VObject {
public:
	VFontBuffer(uint32_t inOwner, const VFontRecord* inRecord, int16_t inPixelSize, uint8_t inStyle);

	// The cached width, measured on the painter's DC the first time.
	uint16_t GetCharWidth(char16_t inUnit, VPainter& ioPainter, double inFactor);

	uint32_t ownerNumber;
	const VFontRecord* fontRecord; // the list's; never null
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
