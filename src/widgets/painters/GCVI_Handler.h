#pragma once

// The widget painting interface: a painter binds a paint object to a graphic context, prepares
// its colours and calls the drawing operation that the object's appearance class selects.
// Kinds of painter (classic, themed, printer) override the operations they draw.

#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VRect.h"
#include "platform/paint/VRegion.h"
#include "widgets/painters/VIObj.h"

namespace ulmo {
class VGraphicContext;
}

// Text flags of titles: single line, and the text may be cut to its rectangle.
enum : ulmo::uLONG {
	kVITextSingleLine = 272,
	kVITextSingleLineCut = 274
};

// A rectangle in 16-bit edges.
struct VI_ShortRect {
	ulmo::sWORD fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
	bool operator==(const VI_ShortRect&) const = default;
};

class VPictureData_Animator;

class GCVI_Handler {
public:
	virtual ~GCVI_Handler() = default;
	GCVI_Handler(const GCVI_Handler&) = delete;
	GCVI_Handler& operator=(const GCVI_Handler&) = delete;

	// The look code of the painter.
	virtual ulmo::sLONG GetLookCode() const = 0;

	// Whether the painter draws with visual styles at this moment.
	virtual bool IsThemed() const { return false; }
	virtual void Init() {}
	virtual void LoadPictures() {}
	virtual void Release() {}

	// Binds the paint object to the context (drawing mode = flags or 1), prepares its colours,
	// draws it and gives the context back as it was.
	static void DrawObject(GCVI_Handler& inPainter, ulmo::VGraphicContext& inContext, VIObj& ioObject, ulmo::sLONG inFlags);
	// The drawing operation of the object's appearance class; unknown classes draw nothing.
	void DrawWidget(VIObj& ioObject);
	// Text and back colour from GetColors set as the context's text, line and fill colours and
	// kept in the object.
	void PrepareColors(VIObj& ioObject);

	virtual void GetContentRect(VIObj& inObject, ulmo::VRect& outRect);
	// The content rectangle in 16-bit edges, rounded; edges past the 16-bit range stop at it.
	virtual void GetContentShortRect(VIObj& inObject, VI_ShortRect& outRect);
	// Where the painter puts the object's title (the last place it draws it), found by laying
	// the object out on a recording context; the content rectangle when it draws no title.
	// Info blocks are laid out as a drawing would.
	void GetTextRect(VIObj& inObject, ulmo::VRect& outRect);
	virtual void GetColors(VIObj& inObject, ulmo::VColor& outText, ulmo::VColor& outBack);
	// Whether it answered; a positive inMaxWidth caps the width.
	virtual bool GetBestSize(VIObj& ioObject, ulmo::VRect& outSize, ulmo::sWORD inMaxWidth);
	virtual ulmo::VFont RetainFont(ulmo::sWORD inAppearance, ulmo::sBYTE inWidgetKind, double inScale, ulmo::sLONG inFontKind);
	ulmo::VFont RetainObjectFont(const VIObj& inObject, double inScale) { return RetainFont(inObject.fAppearance, inObject.fWidgetKind, inScale, inObject.fFontKind); }
	virtual bool NeedsBackgroundBehind(const VIObj&) { return false; }
	// Buttons of every kind: push, radio, check, 3D, highlight, radio and picture buttons.
	virtual bool IsButtonLike(const VIObj& inObject);
	// Whether the painter answered a content rectangle of its own (themed painters).
	virtual bool GetThemedContentRect(VIObj&, ulmo::VRect&) { return false; }
	virtual void GetListTextRect(VIObj& inObject, ulmo::VRect& outRect);
	// The part of a composite widget under the point (0 for none), with its rectangle when asked.
	virtual ulmo::sLONG HitTestPart(VIObj&, const ulmo::VPoint&, ulmo::VRect* = nullptr) { return 0; }

	virtual void DrawPlainArea(VIObj&) {}
	virtual void DrawPushButton(VIObj&) {}
	virtual void DrawCheckOrRadio(VIObj&) {}
	virtual void DrawFieldFrame(VIObj&) {}
	virtual void DrawRectangle(VIObj&) {}
	virtual void DrawRoundRectangle(VIObj&) {}
	virtual void DrawProgressIndicator(VIObj&) {}
	virtual void DrawStepper(VIObj&) {}
	virtual void DrawRuler(VIObj&) {}
	virtual void DrawTabControl(VIObj&) {}
	virtual void DrawButtonGrid(VIObj&) {}
	virtual void DrawComboBox(VIObj&) {}
	virtual void DrawPopUpMenu(VIObj&) {}
	virtual void DrawGroupBox(VIObj&) {}
	virtual void DrawThreeDFrame(VIObj&) {}
	virtual void DrawLine(VIObj&) {}
	virtual void DrawOval(VIObj&) {}
	virtual void DrawSplitter(VIObj&) {}
	virtual void DrawScrollBar(VIObj&) {}
	// Boolean fields: two radio buttons 40 pixels apart when the format gives two labels
	// ("True;False"; the value 1 checks the first), else one check box with the title.
	void DrawBooleanField(VIObj& ioObject);
	// Dials, the plainest drawing that shows the value: a sunken disc and a needle.
	void DrawDial(VIObj& ioObject);
	// Highlight buttons, the plainest drawing: a sunken frame while pressed or set, nothing at rest.
	void DrawHighlightButton(VIObj& ioObject);
	// Radio pictures, the plainest drawing: a black frame around the chosen one (value not 0).
	void DrawRadioPicture(VIObj& ioObject);
	// 3D buttons: the bevel laid out, its frame, its arrow and its title (the plainest drawing).
	void DrawBevelButton(VIObj& ioObject);
	// The office look (bevel style 7), the plainest drawing: the content inset by 2 and, with a
	// pop-up arrow, the rightmost 11 pixels for it (a separate part in mode 2).
	virtual void LayoutBevel(VIObj& ioObject);
	// The office look: flat at rest; a highlight-coloured frame when hot, pressed or set, over
	// a light tint of it when pressed or set; its own arrow in the arrow rectangle.
	virtual void DrawBevelFrame(VIObj& ioObject);
	virtual void DrawBevelArrow(VIObj&, const ulmo::VRect&) {}
	// Whether it set the title colour of the bevel.
	virtual bool SetBevelTextColor(VIObj&) { return false; }
	// A filled triangle of the width centred in the rectangle, pointing down or up.
	static void DrawTriangle(ulmo::VGraphicContext& inContext, const ulmo::VRect& inRect, double inWidth, bool inPointsUp);
	// The animator's frame at the indicator block's position (modulo its frame count), scaled
	// into the object's rectangle.
	static void DrawAnimatorFrame(VIObj& ioObject, const VPictureData_Animator& inAnimator);
	// A dotted black frame 3 pixels outside the object when it wants a focus ring.
	void DrawFocusRing(VIObj& inObject);

	// Progress indicators and rulers: the object rectangle less the allowance on the side of
	// the labels (top or left with the label-side flag, else bottom or right) when the block
	// shows graduations or labels.
	void GetIndicatorContentRect(VIObj& inObject, ulmo::VRect& outRect, double inAllowance);
	// Graduations and labels in the allowance beside the block's track: 4-pixel ticks in the
	// text colour, then the values; inInset keeps the first and last tick off the track's ends.
	// The plainest drawing: count ticks (or one per step, or none), labels at each tick.
	void DrawGraduations(VIObj& inObject, const VI_ThermoRulerInfoBlock& inBlock, double inInset);
	// Moves an indeterminate indicator on; false when the painter does not animate.
	virtual bool NextAnimationStep(VI_ThermoRulerInfoBlock&, ulmo::sLONG& outInterval)
	{
		outInterval = 0;
		return false;
	}
	// Places the visible tabs of the object's tab block and its page and strip rectangles.
	virtual void LayoutTabs(VIObj&) {}
	// A click on a tab control: an arrow scrolls the strip by one tab while it still overflows
	// (answers -1); an enabled visible tab becomes the clicked and selected one (answered);
	// anything else answers -1.
	// The object needs no context: the tabs are laid out with a measuring one.
	ulmo::sLONG ClickTab(VIObj& ioObject, const ulmo::VPoint& inPoint);
	// The clip of the laid-out tabs: the visible tabs' rectangles, cut 5 pixels before the
	// arrows of a strip that overflows (where its last tab is torn).
	static ulmo::VRegion GetTabRegion(const VIObj& inObject);

	// Whether the code was known; the base knows -16 (white at alpha 0).
	virtual bool GetSymbolicColor(ulmo::sWORD inCode, ulmo::VColor& outColor, ulmo::sLONG inFontKind);
	// The border style with the system style (6) resolved; the base keeps it.
	virtual ulmo::sWORD GetEffectiveBorderStyle(const VIObj& inObject) { return inObject.fBorderStyle; }

	// Code 0 its colour; -2 white while printing; others through GetSymbolicColor, then -52,
	// -51 and -50 grey levels 45, 130 and 75 and anything else black.
	void ResolveColor(const VQzColor& inColor, ulmo::VColor& outColor, bool inPrinting, ulmo::sLONG inFontKind);

	// Draws the title in the rectangle with the object's font and the context's text colour.
	// Horizontal index 0 left, 1 centre, 2 right, 7 automatic (left); vertical 0 top, 1
	// centre, 2 bottom. kVITextSingleLineCut clips it to the rectangle.
	void DrawTitle(VIObj& inObject, const ulmo::VString& inText, const ulmo::VRect& inRect, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, ulmo::uLONG inTextFlags);
	void MeasureText(const VIObj& inObject, const ulmo::VString& inText, double& outWidth, double& outHeight, ulmo::uLONG inFlags);
	// Whether the value names a cell of the grid, and its rectangle; a grid of no columns or
	// rows has none.
	static bool GetButtonGridCellRect(const ulmo::VRect& inRect, ulmo::sLONG inValue, double inColumns, double inRows, ulmo::VRect& outCell);
	// A pop-up (kind 5) or drop-down list of kind 26 formatted "!" is not drawn as a control:
	// in the editor it shows as a dotted frame on a half-dark fill. True: the painter stops.
	bool SkipFormattedPopUp(VIObj& inObject);

protected:
	GCVI_Handler() = default;
};

