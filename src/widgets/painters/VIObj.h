#pragma once

// The paint object: what a widget painter needs to draw one widget (its kind, look, state,
// rectangle, texts and colours), bound to a graphic context while it is drawn.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VRect.h"
#include "widgets/painters/VIObjInfoBlocks.h"
#include "widgets/painters/VQzColor.h"

#include <optional>

namespace ulmo {
class VGraphicContext;
}
class GCVI_Handler;

// Flags byte of a paint object.
enum : ulmo::uBYTE {
	kVIObjEnabled = 1 << 0,
	kVIObjCurrent = 1 << 1,
	kVIObjEnterable = 1 << 2,
	kVIObjDefault = 1 << 3,
	kVIObjThreeState = 1 << 4,
	kVIObjFocusRing = 1 << 5,
	kVIObjShowFocus = 1 << 6
};

// Appearance classes.
enum : ulmo::sWORD {
	kVIPlainArea = 0,
	kVILine = 1,
	kVIRectangle = 2,
	kVIGroupBox = 3,
	kVIPushButton = 4,
	kVIRadioButton = 5,
	kVICheckBox = 6,
	kVIBooleanField = 7,
	kVIFieldFrame = 8,
	kVIOval = 9,
	kVIRoundRectangle = 10,
	kVIProgressIndicator = 11,
	kVIRuler = 12,
	kVIDial = 13,
	kVIPopUpDropDown = 14,
	kVIBevelButton = 15,
	kVIButtonGrid = 16,
	kVISplitter = 17,
	kVITabControl = 18,
	kVIComboBox = 19,
	kVIScrollBar = 20,
	kVIHighlightButton = 21,
	kVIRadioPicture = 22,
	kVIPictureButton = 23,
	kVIStepper = 24,
	kVIPopUpMenu = 25
};

class VIObj {
public:
	VIObj() = default;

	// The rectangle with its 16-bit edges, width and height; the content rectangle follows it.
	void SetFrameFromRect(const ulmo::VRect& inRect);
	void SetRect(const ulmo::VRect& inRect) { SetFrameFromRect(inRect); }
	// Shrinks (negative values grow) the rectangle, its edges and the content rectangle.
	void InsetRect(double inX, double inY);
	const ulmo::VRect& GetRect() const { return fRect; }
	ulmo::VRect GetContentRect() const { return { double(fContentLeft), double(fContentTop), double(fContentRight), double(fContentBottom) }; }
	void SetContentRect(const ulmo::VRect& inRect);
	// The button grid's columns and rows.
	void GetGridDimensions(double& outColumns, double& outRows) const
	{
		outColumns = fGridColumns;
		outRows = fGridRows;
	}

	// The widget kind (an active-object type, or a static object's record kind) and the
	// appearance class it is drawn as (the form runtime's table of kinds gives it).
	void SetWidgetKind(ulmo::sBYTE inKind, ulmo::sWORD inAppearance)
	{
		fWidgetKind = inKind;
		fAppearance = inAppearance;
	}
	// Draws through the object's painter, else the given one, else the manager's (its printer
	// painter when the object prints); false when there is none.
	bool Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags, GCVI_Handler* inPainter);

	bool IsEnabled() const { return fFlags & kVIObjEnabled; }
	bool IsPrinting() const { return fPrinting; }
	ulmo::VGraphicContext& GetContext() const { return *fContext; }

	ulmo::sBYTE fWidgetKind = 0;
	ulmo::sWORD fAppearance = 0;
	ulmo::sWORD fBorderStyle = 0; // also the line style of lines and the tab position of tab controls
	ulmo::uBYTE fFlags = kVIObjEnabled;
	ulmo::sLONG fMouseState = 0;
	ulmo::sLONG fDrawingMode = 1;
	ulmo::sLONG fValue = 0;
	ulmo::uBYTE fEditorFlag = 0;

	ulmo::VRect fRect;
	ulmo::sWORD fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
	ulmo::sWORD fWidth = 0, fHeight = 0;
	ulmo::sLONG fContentLeft = 0, fContentTop = 0, fContentRight = 0, fContentBottom = 0;

	ulmo::VString fTitle;
	ulmo::VString fFormat; // the secondary string
	VQzColor fTextColor = VQzColor(kColorCodeAutomaticForeground, kRGBABlack);
	VQzColor fBackColor = VQzColor(kColorCodeAutomaticBackground, kRGBAWhite);
	bool fUseDefaultBack = true;
	ulmo::VColor fDefaultBackColor;
	ulmo::VColor fResolvedTextColor = ulmo::kBlackColor;
	ulmo::VColor fResolvedBackColor = ulmo::kWhiteColor;
	ulmo::sWORD fLineWidth = 1;
	ulmo::sWORD fCornerRadius = 0;
	ulmo::sWORD fTextAlign = 0; // 0 automatic, 8 left, 9 right, 11 centre, 100 justify
	ulmo::sLONG fFontKind = 0;
	// A font of the object's own (a variable object's in the form editor), when fHasFont.
	bool fHasFont = false;
	ulmo::VString fFontName;
	ulmo::sWORD fFontSize = 0;
	ulmo::uWORD fFontFace = 0;
	bool fArrows = false;
	ulmo::sWORD fNotDrawn = 0; // 1 when the painter leaves a shape to the caller
	double fTextAngle = 0; // degrees the title is turned by
	// The form object's combo box draws its own text.
	bool fFormObjectDrawsText = false;
	double fGridColumns = 0, fGridRows = 0;

	VI_TabInfoBlock* fTabInfo = nullptr;
	VI_ThermoRulerInfoBlock* fThermoInfo = nullptr;
	VI_ScrollBarInfoBlock* fScrollInfo = nullptr;
	VI_BevelInfoBlock* fBevelInfo = nullptr;

	GCVI_Handler* fPainter = nullptr; // the painter the object is drawn with; null for the caller's

	// The graphic context part: set while the object is drawn.
	ulmo::VGraphicContext* fContext = nullptr;
	bool fPrinting = false;
	double fPrinterScale = 1; // the printing device's resolution over 72 dots per inch
	bool fAlreadyScaled = false; // the context maps 72 dpi onto the device itself
	// Set while GCVI_Handler::GetTextRect lays the object out: where its title goes.
	std::optional<ulmo::VRect>* fTitleRectProbe = nullptr;
};
