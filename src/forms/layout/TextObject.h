#pragma once

// Static texts and group boxes (a group box is a text whose text is its title). The chunk
// follows the object's "font" and "draw" state chunks: the rectangle, 8 bytes and a byte of
// older colours, the text (a byte count, then UTF-16 units when the string flags have bit 0,
// else the Mac character set), then, while the chunk has data left, the name, the sizing
// byte, two older fill longs, the painter code with the border style, the level, visibility,
// hidden and extra bytes, and the rotation.

#include "forms/layout/LayoutObject.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"

class TextObject : public LayoutObject {
public:
	using LayoutObject::LayoutObject;

	const ulmo::VString& GetText() const { return fText; }
	void SetText(const ulmo::VString& inText) { fText = inText; }
	// What the object shows: the stored text, but in the document's display mode 1 that text
	// resolved as a localizable reference, then, when it begins with "<?", its references
	// evaluated.
	ulmo::VString GetDisplayedText() const;
	VLayoutObjectFontSpec& GetFontSpec() { return fFont; }
	const VLayoutObjectFontSpec& GetFontSpec() const { return fFont; }
	VLayoutObjectDrawingSpec& GetDrawingSpec() { return fDrawing; }
	const VLayoutObjectDrawingSpec& GetDrawingSpec() const { return fDrawing; }
	const VLayoutObjectFontSpec* FindFontSpec() const override { return &fFont; }
	const VLayoutObjectDrawingSpec* FindDrawingSpec() const override { return &fDrawing; }
	// The transparency byte and the fill pattern are kept opposite.
	bool IsTransparent() const { return fTransparent != 0; }
	void SetTransparent(bool inTransparent);
	int16_t GetRotation() const { return fRotation; }
	// 0, 90, 180 or 270: between horizontal and vertical, a rectangle wider than tall (to
	// vertical) or taller than wide (to horizontal) turns, its left and bottom kept.
	void SetRotation(int16_t inDegrees);
	bool HasOutline() const { return fOutline != 0; }
	void SetOutline(bool inOutline) { fOutline = inOutline ? 1 : 0; }

	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	// The compile-only reader of texts and group boxes: the record the chunk's object would
	// make, from the bytes ReadWholeChunk reads (CompileObjectChunk).
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	void ResetForChunk() override;
	void TakeReadingState(const LayoutSpecReader& inSpecs) override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	// At least 30 bytes, the text's length at 28 and the text at 30 (padded to even); a
	// shorter record is answered 30 and not read.
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	MemHandle BuildRuntimeObject() const override;

	// --- Properties: 227, 232 to 235, 237, 242 and 592 (TextObject.cpp).
	int32_t HasProperty(int32_t inNumber) const override;
	// 230 the style: the theme font's name, else the style sheet's, else empty (set by a style
	// sheet's or a theme's name, another refused); 231 the font's name (set: the object's own
	// font, no style sheet or theme).
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	ulmo::VString GetStyleName() const;

protected:
	virtual uint8_t GetRecordKind() const;

private:
	// The whole chunk in one pass from its bytes where they lie, when it holds every field
	// and a text of at most kShortTextUnits units; false, with nothing read, otherwise (the
	// reading field by field answers a shorter chunk).
	static constexpr size_t kShortTextUnits = 64;
	bool ReadWholeChunk(IFFContext& ioContext, int32_t& outError);

	VLayoutObjectFontSpec fFont;
	VLayoutObjectDrawingSpec fDrawing;
	ulmo::VString fText;
	uint8_t fOutline = 0;
	uint8_t fTransparent = 1;
	int16_t fRotation = 0;
	uint8_t fVisibility = 0;
	uint8_t fHidden = 0;
	uint8_t fExtraByte = 0;
};

class GroupBoxObj : public TextObject {
public:
	using TextObject::TextObject;

	// 0: the box cannot be made narrower than its title.
	bool FitsTitle() const { return fTitleFit != 0; }
	void SetTitleFit(bool inFit) { fTitleFit = inFit ? 1 : 0; }
	int32_t HasProperty(int32_t inNumber) const override;
	// The title's band: the box's top, its left + 7 and right - 7, one line of its font high.
	void GetTitleRect(MacRect& outRect) const;
	// The frame through the middle of the title's band, the title on white in it.
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	void ResetForChunk() override;

protected:
	uint8_t GetRecordKind() const override;

private:
	uint8_t fTitleFit = 1;
};
