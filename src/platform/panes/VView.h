#pragma once

// A frame that draws: colours, rectangles and text boxes in its own coordinates, through the
// paint in progress. Outside a paint the drawing calls do nothing; measuring always works.

#include "platform/paint/VFont.h"
#include "platform/panes/VFrame.h"

namespace ulmo {

class VView : public VFrame {
public:
	// Text box alignments and options.
	enum : sLONG { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

	// The paint's context (null outside a paint); pairs with EndUsingContext.
	VGraphicContext* BeginUsingContext(bool inForMeasure);
	void EndUsingContext();
	void SetUseTextLegacy(bool inUse) { fUseTextLegacy = inUse; }
	bool GetUseTextLegacy() const { return fUseTextLegacy; }

	void SetFillColor(const VColor& inColor) { fFill = inColor; }
	void SetLineColor(const VColor& inColor) { fLine = inColor; }
	void SetTextColor(const VColor& inColor) { fText = inColor; }
	void SetFont(const VFont& inFont);
	const VFont& GetFont() const { return fFont; }
	void FillRect(const VRect& inRect);
	// Filled, then framed.
	void DrawRect(const VRect& inRect);
	void FrameRect(const VRect& inRect);
	void DrawLine(const VPoint& inFrom, const VPoint& inTo);
	// One line of text in the rectangle (clipped to it), aligned each way (vertically 0 top,
	// 1 middle, 2 bottom).
	void DrawTextBox(const VString& inText, sLONG inHorizontal, sLONG inVertical, const VRect& inRect, uLONG inOptions);
	// The width and line height of the text in the current font.
	void GetTextBoxSize(const VString& inText, double& outWidth, double& outHeight, uLONG inOptions) const;

private:
	VColor fFill = kWhiteColor;
	VColor fLine = kBlackColor;
	VColor fText = kBlackColor;
	VFont fFont;
	// The font's line, measured once per font.
	double fLineHeight = -1;
	double fAscent = 0;
	sLONG fContextUses = 0;
	bool fUseTextLegacy = false;
};

} // namespace ulmo
