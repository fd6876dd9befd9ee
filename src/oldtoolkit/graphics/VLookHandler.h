#pragma once

// Looks: the colours of look colour indexes, the fonts of look font kinds, the sizes of metric
// kinds and the drawing of control parts of the Win, XP, Mac, print and Cop appearances, and
// the table of handlers by look kind.

#include "oldtoolkit/base/VObject.h"
#include "oldtoolkit/graphics/CXPTheme.h"
#include "oldtoolkit/graphics/VIcon.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oldulmo {

inline constexpr uint32_t kNoLookColor = 0xFFFFFFFF;

class VPainter;

// Part states.
enum : int32_t {
	kPartNormal = 0, kPartOn = 1, kPartMixed = 2, kPartPressed = -100, kPartPressedOn = -99, kPartPressedMixed = -97,
	kPartDisabled = -96, kPartDisabledOn = -95, kPartDisabledMixed = -94, kPartInactive = -93,
};

// What some parts read beyond their rectangle: header cells their sort flags (1 up, 2 down),
// tree expanders that they are open, the themed scroll bar its range and pressed element.
struct VLookPartExtra {
	int32_t flags = 0;
	int32_t minimum = 0, maximum = 0, position = 0, page = 0, pressed = 0;
};

struct VLookFont {
	std::u16string face;
	int16_t size = 0;
	bool bold = false;
	bool italic = false;
};

class VLookHandler : public VObject {
public:
	// A COLORREF, or kNoLookColor.
	virtual uint32_t GetColor(int32_t inIndex) const = 0;
	// False when the look has no font for the kind (the output untouched).
	virtual bool GetFont(int32_t inKind, VLookFont& outFont) const = 0;
	// In pixels; 0 for kinds the look does not define.
	virtual int32_t GetMetric(int32_t inKind) const = 0;
	// Draws a control part in the rectangle (the painter's local coordinates); true when drawn.
	virtual bool DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr) const = 0;

protected:
	// The way each look draws the parts it shares with the Win look.
	enum class Variant { kWin, kMac, kPrint, kCop };
	// The Win look's drawing with the variant's differences, in this look's colours and fonts.
	bool DrawClassicPart(Variant inVariant, VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText, const VLookPartExtra* inExtra) const;
	// The icon of a name, loaded on its first use and kept with the handler.
	VIcon& Icon(const std::string& inName) const;

private:
	mutable std::map<std::string, std::unique_ptr<VIcon>> fIcons;
};

class VWinLookHandler : public VLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
	bool GetFont(int32_t inKind, VLookFont& outFont) const override;
	int32_t GetMetric(int32_t inKind) const override;
	bool DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr) const override;
};

// The Win look drawn through the system's visual styles while the application is themed.
class VXPLookHandler : public VWinLookHandler {
public:
	int32_t GetMetric(int32_t inKind) const override;
	bool DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr) const override;

private:
	// Draws a theme part over the rectangle in device coordinates; false when the class cannot be
	// opened.
	bool DrawThemed(VPainter& ioPainter, int32_t inClass, int32_t inThemePart, int32_t inThemeState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) const;
	// A theme part's size (0 x 0 when the theme gives none).
	SIZE ThemePartSize(VPainter& ioPainter, int32_t inClass, int32_t inThemePart, int32_t inThemeState, int32_t inSize) const;
	// A whole scroll bar of the extra record's range, page, position and pressed element.
	void DrawThemedScrollBar(VPainter& ioPainter, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const VLookPartExtra& inBar) const;

	mutable CXPTheme fTheme;
	mutable int16_t fGlyphWidth = -1;
	mutable int16_t fGlyphHeight = -1;
};

// The Mac, print and Cop looks share their fixed fonts and most colours.
class VFixedLookHandler : public VLookHandler {
public:
	bool GetFont(int32_t inKind, VLookFont& outFont) const override;
	int32_t GetMetric(int32_t inKind) const override;
};

class VMacLookHandler : public VFixedLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
	bool DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr) const override;
};

class VPrintLookHandler : public VFixedLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
	bool DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr) const override;
};

class VCopLookHandler : public VFixedLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
	int32_t GetMetric(int32_t inKind) const override;
	bool DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr) const override;
};

// The handler of a look kind (0 to 7); kinds without one, and those outside the table, take
// kind 6's.
const VLookHandler& GetLookHandler(int32_t inKind);

// The colour of a look colour index in the Win look.
uint32_t GetLookColor(int32_t inIndex);

} // namespace oldulmo
