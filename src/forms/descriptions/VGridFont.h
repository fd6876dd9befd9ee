#pragma once

// A list box cell's font: automatic (the list box's) or a named font and size, a style sheet,
// the alignments, the face and the text colour. Saved in a bag's "font" element, holding only
// what differs from the defaults besides the name, size, face and colour.

#include "forms/descriptions/VGridDynamicColor.h"
#include "platform/base/VString.h"
#include "platform/paint/VFont.h"

#include <cstdint>

struct IFFContext;
class VQzColor;
namespace ulmo {
class VView;
}

class VGridFont {
public:
	// Horizontal: 0 left, 1 center, 2 right, 3 justify, 7 automatic. Vertical: 0 top,
	// 1 middle, 2 bottom, 7 automatic.
	static constexpr int32_t kAutomaticAlignment = 7;
	static constexpr int16_t kNoStyleSheet = -1;
	// Face bits.
	static constexpr int32_t kItalic = 1;
	static constexpr int32_t kBold = 2;
	static constexpr int32_t kUnderline = 4;
	// The element a font is saved under.
	static constexpr const char* kElementName = "font";

	int16_t GetStyleSheet() const { return fStyleSheet; }
	void SetStyleSheet(int16_t inStyleSheet) { fStyleSheet = inStyleSheet; }
	// Automatic: the list box's own font (the name and size do not count).
	int32_t GetAutomatic() const { return fAutomatic; }
	bool IsAutomatic() const { return fAutomatic != 0; }
	void SetAutomatic(int32_t inAutomatic) { fAutomatic = inAutomatic; }
	const ulmo::VString& GetName() const { return fName; }
	void SetName(const ulmo::VString& inName) { fName = inName; }
	// -1 while unset.
	int16_t GetSize() const { return fSize; }
	void SetSize(int16_t inSize) { fSize = inSize; }
	int32_t GetFace() const { return fFace; }
	void SetFace(int32_t inFace) { fFace = inFace & (kItalic | kBold | kUnderline); }
	bool IsItalic() const { return (fFace & kItalic) != 0; }
	void SetItalic(bool inOn) { SetFaceBit(kItalic, inOn); }
	bool IsBold() const { return (fFace & kBold) != 0; }
	void SetBold(bool inOn) { SetFaceBit(kBold, inOn); }
	bool IsUnderline() const { return (fFace & kUnderline) != 0; }
	void SetUnderline(bool inOn) { SetFaceBit(kUnderline, inOn); }
	int32_t GetHorizontalAlignment() const { return fHorizontalAlignment; }
	void SetHorizontalAlignment(int32_t inAlignment) { fHorizontalAlignment = inAlignment; }
	int32_t GetVerticalAlignment() const { return fVerticalAlignment; }
	void SetVerticalAlignment(int32_t inAlignment) { fVerticalAlignment = inAlignment; }
	// The text colour.
	const VGridDynamicColor& GetColor() const { return fColor; }
	void SetColor(const VGridDynamicColor& inColor) { fColor = inColor; }
	// The text colour's 0xRRGGBBAA value (its code when symbolic).
	ulmo::sLONG GetRGBAColor() const { return fColor.GetColorValue(); }
	// The text colour as a form colour value: its colour and code.
	void GetQzColor(VQzColor& outColor) const;
	// The toolkit font of the name, face and size; an unset name or size is the standard
	// font's.
	ulmo::VFont RetainFont() const;
	// That font becomes the view's (a null view is left alone).
	void ApplyToView(ulmo::VView* ioView) const;

	// Copy masks: which properties CopyFrom takes (-1 all).
	enum : uint32_t {
		kCopyStyleSheet = 0x1,
		kCopyName = 0x2,
		kCopySize = 0x4,
		kCopyBold = 0x8,
		kCopyItalic = 0x10,
		kCopyUnderline = 0x20,
		kCopyColor = 0x40,
		kCopyHorizontalAlignment = 0x80,
		kCopyVerticalAlignment = 0x100,
		kCopyAutomatic = 0x200
	};
	void CopyFrom(const VGridFont& inOther, uint32_t inMask);

	// "h_alignment", the older attribute, wins over "horizontal_alignment" when present; the
	// older "style" byte stands for a missing "face" and the older "color" element for a
	// missing "dynColor"; a missing "size" keeps the size, a missing "name" empties it.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	void LoadFromBag(const ulmo::VValueBag& inBag);
	// The older forms' chunk: style sheet, font number (its name taken), size (16 bits each),
	// the style byte (as "style"), the older alignment byte and the colour as an older colour
	// value; the font is no longer automatic once all were read. The first stream error.
	[[nodiscard]] int32_t ReadLegacy(IFFContext& ioContext);

	bool operator==(const VGridFont&) const = default;

private:
	void SetFaceBit(int32_t inBit, bool inOn) { fFace = inOn ? (fFace | inBit) : (fFace & ~inBit); }

	int16_t fStyleSheet = kNoStyleSheet;
	int32_t fAutomatic = 0;
	ulmo::VString fName;
	int16_t fSize = -1;
	int32_t fFace = 0;
	int32_t fHorizontalAlignment = kAutomaticAlignment;
	int32_t fVerticalAlignment = kAutomaticAlignment;
	VGridDynamicColor fColor;
};
