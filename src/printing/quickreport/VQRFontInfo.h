#pragma once

// How the text of one report cell, or of the page header or footer, is drawn.

#include "platform/paint/VColor.h"

#include <cstdint>
#include <string>

class CIFF_File;
namespace ulmo {
class VFont;
class VGraphicContext;
} // namespace ulmo

constexpr int32_t kQRMixedColor = int32_t(0x8FFFFFFF);
constexpr int32_t kQRWhite = 0xFFFFFF;
// The toolkit's standard font 1.
extern const char* const kQRStandardFontName;

// Style bits of a font.
constexpr uint8_t kQRStyleBold = 1;
constexpr uint8_t kQRStyleItalic = 2;
constexpr uint8_t kQRStyleUnderline = 4;

constexpr int16_t kQRAlignLeft = 0;
constexpr int16_t kQRAlignCenter = 1;
constexpr int16_t kQRAlignRight = 2;

class VQRFontInfo {
public:
	int32_t fTextColor = 0;
	int32_t fBackColor = kQRWhite;
	// The frame colour; the outputs paint every other data row with it (-1: none).
	int32_t fFrameColor = -1;
	int16_t fSize = 12;
	int16_t fAlignment = 0; // 0: by the value kind
	uint8_t fStyle = 0; // bit 0 bold, 1 italic, 2 underline
	std::string fName = kQRStandardFontName;

	void CopyFrom(const VQRFontInfo& inOther) { *this = inOther; }
	// Every field that differs takes its mixed value.
	void IntersectWith(const VQRFontInfo& inOther);
	void SetName(const std::string& inName) { fName = inName; }
	bool operator==(const VQRFontInfo&) const = default;

	// The toolkit's face bits of the style (bold, italic; underline is drawn by the outputs).
	uint32_t GetStyle() const;
	// The toolkit font of that name, style and size, at 72 dpi.
	ulmo::VFont MakeFont() const;
	// The painter takes the font and the text colour; the cell's two colours are given back
	// when asked for.
	void ApplyToPainter(ulmo::VGraphicContext& ioPainter, int32_t* outBackground = nullptr, int32_t* outFrame = nullptr) const;
	// The height of a line of the font, applied to the painter.
	int32_t LineHeight(ulmo::VGraphicContext& ioPainter) const;

	// The chunk's fields; the two colours are optional. A stream status on failure.
	[[nodiscard]] int32_t Read(CIFF_File& ioFile);
	[[nodiscard]] int32_t Write(CIFF_File& ioFile, int32_t inChunkID) const;
};

// The toolkit colour of a packed colour (red in the lowest byte); -1 is white.
ulmo::VColor QRColor(int32_t inPacked);
// 0 left, 1 centre, 2 right for an alignment code.
int16_t MapAlignment(int16_t inCode);
// The alignment code of a cell of the kind: 9 (right) for numbers, 10 (left) otherwise.
int16_t AlignmentCodeForKind(uint8_t inKind);
