#pragma once

// A text laid out for drawing without an edit view (display-only inputs, list rows, printing):
// plain text in one font and colour, or a styled value (span text or RTF) with its runs, in
// the box it was built for. A layout with a maximum width (height) aligns its lines inside
// it; one without takes its text's own bounds and is placed by its owner (PlaceRotatedLayout).
// A layout turned to a right angle draws turned about the rectangle given with the turn.
// Measures and draws through Pango (the graphic context's text and the styled view).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VRect.h"

namespace ulmo {
class VGraphicContext;
}

class VTextLayout : public ulmo::IRefCountable {
public:
	// Layout mode bits: no wrapping, a right-to-left dialect, not the multi-style kind.
	enum : ulmo::uLONG { kLayoutNoWrap = 1, kLayoutRightToLeft = 32, kLayoutPlain = 4096 };
	// Text alignment codes: left, centre, right.
	enum : ulmo::sLONG { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
	// Margins of the text inside the layout's box.
	static constexpr double kMarginLeft = 3, kMarginRight = 3, kMarginTop = 2, kMarginBottom = 2;

	// Built for a box of this height (a single line is centred in it).
	VTextLayout(const ulmo::VString& inText, const ulmo::VFont& inFont, double inBoxHeight);

	const ulmo::VString& GetText() const { return fText; }
	const ulmo::VFont& GetFont() const { return fFont; }
	void SetTextColor(const ulmo::VColor& inColor) { fColor = inColor; }
	const ulmo::VColor& GetTextColor() const { return fColor; }
	// Transparent (nothing filled) unless set.
	void SetBackColor(const ulmo::VColor& inColor) { fBackColor = inColor; }
	const ulmo::VColor& GetBackColor() const { return fBackColor; }
	void SetTextAlignment(ulmo::sLONG inAlignment) { fAlignment = inAlignment; }
	ulmo::sLONG GetTextAlignment() const { return fAlignment; }
	void SetLayoutMode(ulmo::uLONG inMode) { fMode = inMode; }
	ulmo::uLONG GetLayoutMode() const { return fMode; }
	// Several lines (broken at line ends; wrapped at the maximum width unless kLayoutNoWrap).
	void SetMultiLine(bool inMultiLine) { fMultiLine = inMultiLine; }
	bool IsMultiLine() const { return fMultiLine; }
	// 0: none.
	void SetMaxWidth(double inWidth) { fMaxWidth = inWidth; }
	void SetMaxHeight(double inHeight) { fMaxHeight = inHeight; }
	double GetMaxWidth() const { return fMaxWidth; }
	double GetMaxHeight() const { return fMaxHeight; }
	// Room kept below a single line (a horizontal scroll bar's), centred with it.
	void SetBottomRoom(double inRoom) { fBottomRoom = inRoom; }
	// A styled value (span text or "{\rtf" RTF) in place of the plain text: its runs over the
	// font and colour. The paragraph's alignment, when the value sets one, becomes the layout's.
	void SetStyledValue(const ulmo::VString& inValue);
	bool IsStyled() const { return fStyled; }
	const ulmo::VString& GetStyledValue() const { return fStyledValue; }
	// 0, 90, 180 or 270 degrees (another angle: 0); the rectangle is the one the turned layout
	// covers, which is where it is drawn (empty while it is being placed).
	void SetTextRotation(ulmo::sLONG inAngle, const ulmo::VRect& inRect);
	ulmo::sLONG GetTextRotation() const { return fRotation; }

	// Lays the text out when it changed (the context's rendering mode is the caller's).
	void UpdateLayout(ulmo::VGraphicContext& inContext);
	// The layout's box at the origin: its maximum sizes, else the text's extent with the
	// margins (one pixel less in width: placed against a box's right edge, the text keeps the
	// right margin); turned with the layout.
	ulmo::VRect GetLayoutBounds();
	// The text's own extent (no margins), unturned: the widest line and the lines' height.
	ulmo::VRect GetTypographicBounds();
	// The number of laid-out lines and the height of one.
	ulmo::sLONG GetLineCount();
	double GetLineHeight() const { return fFont.GetLineHeight(); }
	// Draws the layout with its box's top-left at the point (scaled from there).
	void Draw(ulmo::VGraphicContext& inContext, const ulmo::VPoint& inTopLeft, double inScale = 1);

private:
	~VTextLayout() override = default;
	void Measure();
	// Lays the text out and measures it (a context of its own when none is given).
	void Compute(ulmo::VGraphicContext* inContext);
	// The box at the point before any turn: its maximum sizes, else the text's extent.
	ulmo::VRect GetUnturnedBox(const ulmo::VPoint& inTopLeft);
	void DrawUnturned(ulmo::VGraphicContext& inContext, const ulmo::VRect& inBox);

	ulmo::VString fText;
	ulmo::VFont fFont;
	double fBoxHeight;
	ulmo::VColor fColor = ulmo::kBlackColor;
	ulmo::VColor fBackColor = ulmo::kTransparentColor;
	ulmo::sLONG fAlignment = kAlignLeft;
	ulmo::uLONG fMode = 0;
	bool fMultiLine = false;
	double fMaxWidth = 0;
	double fMaxHeight = 0;
	double fBottomRoom = 0;
	bool fStyled = false;
	ulmo::VString fStyledValue;
	ulmo::sLONG fRotation = 0;
	bool fMeasured = false;
	double fTextWidth = 0;
	double fTextHeight = 0;
	ulmo::sLONG fLineCount = 1;
};

// A turned (or unturned) layout without maximum sizes placed inside the box by its alignment:
// right-aligned against the box's far end, centred in its middle; a non-zero rotation is set
// on the layout first. Layouts with a maximum size, and other alignments, leave the box as it is.
void PlaceRotatedLayout(ulmo::VGraphicContext& inContext, VTextLayout& ioLayout, ulmo::VRect& ioBox, ulmo::sLONG inRotation);
