#pragma once

// Wrapped text in a box for plug-ins: 8-bit text broken into lines that fit a width, at word
// boundaries, drawn justified in a rectangle or only measured. Lines end with CR. Text here
// is single-byte (Mac characters): no double-byte script system runs on this platform.

#include "resources/MacGeometry.h"

#include <cstdint>

namespace ulmo {
class VGraphicContext;
}

struct TextBoxFontInfo {
	int16_t fAscent = 0;
	int16_t fDescent = 0;
	int16_t fLeading = 0;
	int16_t GetLineHeight() const { return int16_t(fAscent + fDescent + fLeading + 1); }
};

// Where the text is measured and drawn.
class ITextBoxPort {
public:
	virtual ~ITextBoxPort() = default;
	// The width of the first inCount bytes.
	virtual double GetTextWidth(const uint8_t* inText, int32_t inCount) = 0;
	virtual TextBoxFontInfo GetFontInfo() = 0;
	// The bytes with the pen's baseline start at (inX, inY).
	virtual void DrawText(const uint8_t* inText, int32_t inCount, double inX, double inY) = 0;
	virtual bool IsRightToLeft() const { return false; }
	// Drawing into the legacy printer port: right-justified text starts a pixel further left.
	virtual bool IsLegacyPrinter() const { return false; }
};

// Justifications.
enum : int16_t { kTextBoxForcedLeft = -2,
	kTextBoxRight = -1,
	kTextBoxLeft = 0,
	kTextBoxCentred = 1 };

// The smallest count whose width exceeds inWidth, or inLength.
int32_t CountCharsInWidth(ITextBoxPort& ioPort, int32_t inLength, const uint8_t* inText, double inWidth);
// The characters of the run that fit the width, broken after a space when one is found; at
// least 1 (0 for an empty run). At most 1000 characters are measured.
int32_t FitLineToWidth(ITextBoxPort& ioPort, const uint8_t* inText, int32_t inLength, double inWidth);
// The line height; the wrapped text's widest line (+1) and total height go out.
int16_t MeasureTextBlock(ITextBoxPort& ioPort, const uint8_t* inText, int32_t inLength, int32_t& outMaxWidth, int32_t& outTotalHeight, double inWidth);
void WrapAndDrawText(ITextBoxPort& ioPort, const uint8_t* inText, int32_t inLength, const MacRect& inBox, int16_t inJustification);

// A port over a drawing context, in its font and text colour.
class VGraphicContextTextBoxPort final : public ITextBoxPort {
public:
	explicit VGraphicContextTextBoxPort(ulmo::VGraphicContext& ioContext)
		: fContext(ioContext)
	{}
	double GetTextWidth(const uint8_t* inText, int32_t inCount) override;
	TextBoxFontInfo GetFontInfo() override;
	void DrawText(const uint8_t* inText, int32_t inCount, double inX, double inY) override;

private:
	ulmo::VGraphicContext& fContext;
};
