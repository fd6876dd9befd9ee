/*
 * Paints a form's objects and answers questions about their layout. DrawObject lends the object a
 * graphic context, sets its font and colours, and calls DrawWidget, which picks the painter from a
 * table by appearance class and then adds the focus ring. The painters rely on that preparation:
 * they reach the context through the object and use the resolved colours stored in it. GetTextRect
 * runs the same path on a recording context, so the title's place is found by the drawing code
 * itself.
 */
#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/StTextRotate.h"
#include "widgets/painters/VPictureData_Animator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

using namespace ulmo;

void GCVI_Handler::DrawObject(GCVI_Handler& inPainter, VGraphicContext& inContext, VIObj& ioObject, sLONG inFlags)
{
	// The object has the context only during this call. It is cleared at the end because the
	// object may outlive the context.
	ioObject.fContext = &inContext;
	// A mode of 0 is replaced by 1, so painters never see 0 from here.
	ioObject.fDrawingMode = inFlags != 0 ? inFlags : 1;
	inContext.SaveState();
	// The font has to be in the context before any painter runs, since MeasureText and DrawTitle
	// measure with the context's font.
	inContext.SetFont(inPainter.RetainObjectFont(ioObject, 0));
	inPainter.PrepareColors(ioObject);
	inPainter.DrawWidget(ioObject);
	inContext.RestoreState();
	ioObject.fContext = nullptr;
}

// The frame shown follows the object's indeterminate position; without a thermometer block it is
// frame position 0.
void GCVI_Handler::DrawAnimatorFrame(VIObj& ioObject, const VPictureData_Animator& inAnimator)
{
	const sLONG position = ioObject.fThermoInfo != nullptr ? ioObject.fThermoInfo->fIndeterminatePosition : 0;
	inAnimator.DrawFrame(ioObject.GetContext(), position, ioObject.fRect);
}

namespace {

// What the painters do with each appearance class: its drawing operation (with the info block
// it reads held for the call) and whether it is a button. Indexed by the class.
struct AppearanceRow {
	void (*fDraw)(GCVI_Handler&, VIObj&);
	bool fButtonLike;
};

template <void (GCVI_Handler::*Draw)(VIObj&)>
void DrawWith(GCVI_Handler& inPainter, VIObj& ioObject)
{
	(inPainter.*Draw)(ioObject);
}

template <void (GCVI_Handler::*Draw)(VIObj&), class Block, Block* VIObj::*Info>
void DrawWithBlock(GCVI_Handler& inPainter, VIObj& ioObject)
{
	// The painter reads the block through the object, not through this local, which is there only
	// to keep its hold until the painter returns.
	VI_InfoBlockRef<Block> block(ioObject.*Info);
	(inPainter.*Draw)(ioObject);
}

// Gives a class a row without a drawing. Picture buttons need one because the row also makes
// IsButtonLike answer true for them.
void DrawNothing(GCVI_Handler&, VIObj&) {}

using H = GCVI_Handler;
constexpr bool kButton = true;

// Rows must follow the order of the appearance constants. The assertion below checks only their
// number, so two swapped rows would compile and draw the wrong widget.
constexpr AppearanceRow kAppearances[] = {
	/* kVIPlainArea */ { DrawWith<&H::DrawPlainArea>, false },
	/* kVILine */ { DrawWith<&H::DrawLine>, false },
	/* kVIRectangle */ { DrawWith<&H::DrawRectangle>, false },
	/* kVIGroupBox */ { DrawWith<&H::DrawGroupBox>, false },
	/* kVIPushButton */ { DrawWith<&H::DrawPushButton>, kButton },
	/* kVIRadioButton */ { DrawWith<&H::DrawCheckOrRadio>, kButton },
	/* kVICheckBox */ { DrawWith<&H::DrawCheckOrRadio>, kButton },
	/* kVIBooleanField */ { DrawWith<&H::DrawBooleanField>, false },
	/* kVIFieldFrame */ { DrawWith<&H::DrawFieldFrame>, false },
	/* kVIOval */ { DrawWith<&H::DrawOval>, false },
	/* kVIRoundRectangle */ { DrawWith<&H::DrawRoundRectangle>, false },
	/* kVIProgressIndicator */ { DrawWithBlock<&H::DrawProgressIndicator, VI_ThermoRulerInfoBlock, &VIObj::fThermoInfo>, false },
	/* kVIRuler */ { DrawWithBlock<&H::DrawRuler, VI_ThermoRulerInfoBlock, &VIObj::fThermoInfo>, false },
	/* kVIDial */ { DrawWith<&H::DrawDial>, false },
	/* kVIPopUpDropDown */ { DrawWith<&H::DrawPopUpMenu>, false },
	/* kVIBevelButton */ { DrawWith<&H::DrawBevelButton>, kButton },
	/* kVIButtonGrid */ { DrawWith<&H::DrawButtonGrid>, false },
	/* kVISplitter */ { DrawWith<&H::DrawSplitter>, false },
	/* kVITabControl */ { DrawWithBlock<&H::DrawTabControl, VI_TabInfoBlock, &VIObj::fTabInfo>, false },
	/* kVIComboBox */ { DrawWith<&H::DrawComboBox>, false },
	/* kVIScrollBar */ { DrawWithBlock<&H::DrawScrollBar, VI_ScrollBarInfoBlock, &VIObj::fScrollInfo>, false },
	/* kVIHighlightButton */ { DrawWith<&H::DrawHighlightButton>, kButton },
	/* kVIRadioPicture */ { DrawWith<&H::DrawRadioPicture>, kButton },
	/* kVIPictureButton */ { DrawNothing, kButton },
	/* kVIStepper */ { DrawWith<&H::DrawStepper>, false },
	/* kVIPopUpMenu */ { DrawWith<&H::DrawPopUpMenu>, false },
};
static_assert(std::size(kAppearances) == size_t(kVIPopUpMenu) + 1, "a row for each appearance class, in its order");

const AppearanceRow* FindAppearance(sWORD inAppearance)
{
	// The negative test comes first because a negative class turned into size_t would become a
	// huge index. Classes outside the table give null.
	return inAppearance >= 0 && size_t(inAppearance) < std::size(kAppearances) ? &kAppearances[size_t(inAppearance)] : nullptr;
}

} // namespace

void GCVI_Handler::DrawWidget(VIObj& ioObject)
{
	// Unknown classes draw nothing but their focus ring.
	if (const AppearanceRow* row = FindAppearance(ioObject.fAppearance))
		row->fDraw(*this, ioObject);
	// Drawn last so that the widget can't paint over it.
	DrawFocusRing(ioObject);
}

// Lines take the text colour, which is why DrawTriangle fills its arrows with the line colour. The
// colours are also kept in the object, so a painter can return to them after changing the context.
void GCVI_Handler::PrepareColors(VIObj& ioObject)
{
	VColor text, back;
	GetColors(ioObject, text, back);
	VGraphicContext& context = ioObject.GetContext();
	context.SetTextColor(text);
	context.SetLineColor(text);
	context.SetFillColor(back);
	ioObject.fResolvedTextColor = text;
	ioObject.fResolvedBackColor = back;
}

// For most classes this is the object's own rectangle. Lines are widened by an amount that depends
// on the border style, so the result covers the border too.
void GCVI_Handler::GetContentRect(VIObj& inObject, VRect& outRect)
{
	outRect = inObject.fRect;
	if (inObject.fAppearance == kVILine) {
		double grow = 0;
		switch (inObject.fBorderStyle) {
			case 1:
			case 2: grow = inObject.fLineWidth; break;
			case 3:
			case 4: grow = 2; break;
			case 5: grow = 3; break;
			default: break;
		}
		// A negative inset enlarges: with a line width of 1 and border style 1, edges at 10 and 20
		// move to 9 and 21.
		outRect = outRect.Inset(-grow, -grow);
	}
}

void GCVI_Handler::GetContentShortRect(VIObj& inObject, VI_ShortRect& outRect)
{
	VRect content;
	GetContentRect(inObject, content);
	auto edge = [](double inEdge) {
		// NaN has to be caught before the clamp, which would let it through to an undefined
		// conversion.
		if (std::isnan(inEdge))
			return sWORD(0);
		// Rounds first and then limits to 16 bits, so an edge at 40000.2 becomes 32767 instead of
		// wrapping round.
		return sWORD(std::clamp(std::round(inEdge), double(std::numeric_limits<sWORD>::min()), double(std::numeric_limits<sWORD>::max())));
	};
	outRect = { edge(content.fLeft), edge(content.fTop), edge(content.fRight), edge(content.fBottom) };
}

// Finds where the title goes by drawing the object on a recording context and letting DrawTitle
// report its rectangle.
void GCVI_Handler::GetTextRect(VIObj& inObject, VRect& outRect)
{
	// Works on a copy, so the probe and the temporary context never appear in the caller's object.
	VIObj layout = inObject;
	std::optional<VRect> title;
	layout.fTitleRectProbe = &title;
	VRecordingGraphicContext context;
	DrawObject(*this, context, layout, inObject.fDrawingMode);
	// A painter that doesn't pass the object's own title to DrawTitle leaves the probe empty; the
	// content rectangle then serves instead.
	if (title)
		outRect = *title;
	else
		GetContentRect(inObject, outRect);
}

void GCVI_Handler::GetColors(VIObj& inObject, VColor& outText, VColor& outBack)
{
	ResolveColor(inObject.fTextColor, outText, inObject.fPrinting, inObject.fFontKind);
	ResolveColor(inObject.fBackColor, outBack, inObject.fPrinting, inObject.fFontKind);
}

// Computes no size from the content: it gives the object's present width and height at the origin
// and answers false.
bool GCVI_Handler::GetBestSize(VIObj& ioObject, VRect& outSize, sWORD)
{
	ioObject.fNotDrawn = -1;
	outSize = VRect::FromSize(0, 0, ioObject.fWidth, ioObject.fHeight);
	return false;
}

VFont GCVI_Handler::RetainFont(sWORD, sBYTE, double inScale, sLONG)
{
	VFont font = VFont::RetainStdFont(2);
	// A scale of 0 means unscaled; without this test the font size would become 0. A scale of 1.5
	// turns size 12 into 18.
	if (inScale != 0)
		font = font.DeriveFontSize(font.GetSize() * inScale);
	return font;
}

bool GCVI_Handler::IsButtonLike(const VIObj& inObject)
{
	const AppearanceRow* row = FindAppearance(inObject.fAppearance);
	return row && row->fButtonLike;
}

// Insets by 2, then takes one more unit from the left and 15 from the right: an object from 0 to
// 100 gets text from 3 to 83.
void GCVI_Handler::GetListTextRect(VIObj& inObject, VRect& outRect)
{
	outRect = inObject.fRect.Inset(2, 2);
	outRect.fLeft += 1;
	outRect.fRight = outRect.fRight + 1 - 16;
}

void GCVI_Handler::DrawFocusRing(VIObj& inObject)
{
	if (!(inObject.fFlags & kVIObjFocusRing))
		return;
	VGraphicContext& context = inObject.GetContext();
	const VRect& object = inObject.fRect;
	// The edges are rounded before moving out by 3, so the one-pixel frame falls on whole
	// coordinates; a left edge at 10.4 puts the ring at 7.
	const VRect ring{ std::round(object.fLeft) - 3, std::round(object.fTop) - 3, std::round(object.fRight) + 3, std::round(object.fBottom) + 3 };
	// One dotted frame: one pixel on, one off, each side starting on at its corner.
	context.SaveState();
	context.SetAntiAliasing(false);
	context.SetLineColor(kBlackColor);
	context.SetLineWidth(1);
	context.SetLineStdPattern(1003);
	context.FrameRect(ring);
	context.RestoreState();
}

// Answers true only for the transparent code, given as white with no opacity. False sends
// ResolveColor on to its own fixed colours.
bool GCVI_Handler::GetSymbolicColor(sWORD inCode, VColor& outColor, sLONG)
{
	if (inCode == kColorCodeTransparent) {
		outColor = VColor::FromRGB(0xFFFFFF, 0);
		return true;
	}
	return false;
}

// Tries the sources in a fixed order: an explicit colour, white for a printed automatic
// background, the symbolic colours, three fixed greys, and black for any other code.
void GCVI_Handler::ResolveColor(const VQzColor& inColor, VColor& outColor, bool inPrinting, sLONG inFontKind)
{
	const sWORD code = inColor.GetCode();
	if (code == kColorCodePlain) {
		outColor = inColor.GetColor();
		return;
	}
	// Must precede GetSymbolicColor, which could otherwise answer this code with a colour not
	// meant for paper.
	if (code == kColorCodeAutomaticBackground && inPrinting) {
		outColor = kWhiteColor;
		return;
	}
	if (GetSymbolicColor(code, outColor, inFontKind))
		return;
	switch (code) {
		case -52: outColor = VColor::FromRGB(0x2D2D2D); break;
		case -51: outColor = VColor::FromRGB(0x828282); break;
		case -50: outColor = VColor::FromRGB(0x4B4B4B); break;
		default: outColor = kBlackColor; break;
	}
}

// Can be called outside drawing: without a context the object's own font is used, the same one
// that DrawObject sets.
void GCVI_Handler::MeasureText(const VIObj& inObject, const VString& inText, double& outWidth, double& outHeight, uLONG)
{
	const VFont font = inObject.fContext != nullptr ? inObject.fContext->GetFont() : RetainObjectFont(inObject, 0);
	const VTextMetrics metrics = font.MeasureText(inText);
	outWidth = metrics.fWidth;
	outHeight = metrics.fHeight;
}

void GCVI_Handler::DrawTitle(VIObj& inObject, const VString& inText, const VRect& inRect, sLONG inHorizontal, sLONG inVertical, uLONG inTextFlags)
{
	// Compares addresses, so only the object's own title is reported, not another text with equal
	// content. It comes before the test for empty text, so even an empty title yields its
	// rectangle.
	if (inObject.fTitleRectProbe != nullptr && &inText == &inObject.fTitle)
		*inObject.fTitleRectProbe = inRect;
	if (inText.IsEmpty() || inRect.IsEmpty())
		return;
	VGraphicContext& context = inObject.GetContext();
	const VTextMetrics metrics = context.GetFont().MeasureText(inText);
	context.SaveState();
	if (inTextFlags == kVITextSingleLineCut)
		context.ClipRect(inRect);
	// The text is placed in the box that the rotation gives, not in inRect directly, so alignment
	// follows the turned text.
	StTextRotate rotate(context, inObject.fTextAngle, inRect);
	const VRect& box = rotate.GetRect();
	double x = box.fLeft;
	// 1 centres, 2 aligns right and anything else stays left: a text 40 wide in a box from 10 to
	// 110 is centred at 40.
	if (inHorizontal == 1)
		x = box.fLeft + (box.GetWidth() - metrics.fWidth) / 2;
	else if (inHorizontal == 2)
		x = box.fRight - metrics.fWidth;
	double y = box.fTop;
	if (inVertical == 1)
		y = box.fTop + (box.GetHeight() - metrics.fHeight) / 2;
	else if (inVertical == 2)
		y = box.fBottom - metrics.fHeight;
	// Unwrapped (no width): the text's own line ends break it. A single line draws at once,
	// its top at the box's as the styled text puts it, without laying it out again.
	const VRect textBox = VRect::FromSize(std::round(x), std::round(y), 0, metrics.fHeight);
	// Positions count from 1, so a result above 0 means the character was found.
	if (inText.FindUniChar(u'\r') > 0 || inText.FindUniChar(u'\n') > 0) {
		context.DrawStyledText(inText, textBox, VGraphicContext::kStyledTextLayout);
	} else {
		sLONG length = inText.GetLength();
		// Trailing spaces are not drawn, and a text of spaces alone draws nothing. The position
		// still comes from the full text measured above.
		while (length > 0 && inText.GetUniChar(length) == u' ')
			--length;
		// The point given is on the baseline, hence the ascent added to the top of the box.
		if (length > 0)
			context.DrawText(length == inText.GetLength() ? inText : inText.GetSubString(1, length), { textBox.fLeft, textBox.fTop + metrics.fAscent });
	}
	// The rotation began after SaveState, so it ends before RestoreState to keep the two nested.
	rotate.End();
	context.RestoreState();
}

// Values count from 1 along each row: value 5 in three columns is the second cell of the second
// row. Values outside the grid, or a grid without columns or rows, give false and leave outCell
// alone.
bool GCVI_Handler::GetButtonGridCellRect(const VRect& inRect, sLONG inValue, double inColumns, double inRows, VRect& outCell)
{
	const sLONG columns = sLONG(inColumns), rows = sLONG(inRows);
	if (columns <= 0 || rows <= 0 || inValue < 1 || inValue > columns * rows)
		return false;
	const sLONG column = (inValue - 1) % columns, row = (inValue - 1) / columns;
	// Each step divides the remaining length by the remaining cells and rounds down, which spreads
	// the leftover pixels: 0 to 10 in three cells gives edges at 3, 6 and 10. Neighbours use the
	// same boundary, so they neither overlap nor leave a gap.
	auto boundary = [](double inStart, double inEnd, sLONG inCells, sLONG inIndex) {
		double edge = inStart;
		for (sLONG index = 0; index < inIndex; ++index)
			edge = std::floor(edge + (inEnd - edge) / double(inCells - index));
		return edge;
	};
	outCell = { boundary(inRect.fLeft, inRect.fRight, columns, column), boundary(inRect.fTop, inRect.fBottom, rows, row),
		boundary(inRect.fLeft, inRect.fRight, columns, column + 1), boundary(inRect.fTop, inRect.fBottom, rows, row + 1) };
	return true;
}

// Answers true for pop-up menus and text drop-down lists whose format is "!", whether or not
// anything was drawn. With the editor flag set, it marks their place with a translucent fill and a
// dotted border.
bool GCVI_Handler::SkipFormattedPopUp(VIObj& inObject)
{
	const bool formatted = (inObject.fWidgetKind == 5 || inObject.fWidgetKind == 26) && inObject.fFormat == VString("!");
	if (!formatted)
		return false;
	if (inObject.fEditorFlag) {
		VGraphicContext& context = inObject.GetContext();
		context.SaveState();
		context.SetFillColor(VColor::FromRGB(0, 125));
		context.FillRect(inObject.fRect);
		context.SetFillColor(kBlackColor);
		const VRect rect = inObject.fRect;
		for (double x = rect.fLeft; x < rect.fRight; x += 2) {
			context.FillRect({ x, rect.fTop, x + 1, rect.fTop + 1 });
			context.FillRect({ x, rect.fBottom - 1, x + 1, rect.fBottom });
		}
		// Starts below the top row and stops above the bottom one, which the loop before has
		// already dotted.
		for (double y = rect.fTop + 2; y < rect.fBottom - 1; y += 2) {
			context.FillRect({ rect.fLeft, y, rect.fLeft + 1, y + 1 });
			context.FillRect({ rect.fRight - 1, y, rect.fRight, y + 1 });
		}
		context.RestoreState();
	}
	return true;
}

// Centres an arrow in the rectangle and builds it from rows: a width of 7 gives four rows of 7, 5,
// 3 and 1 pixels. Widths below 1 draw nothing.
void GCVI_Handler::DrawTriangle(VGraphicContext& inContext, const VRect& inRect, double inWidth, bool inPointsUp)
{
	const double width = std::floor(inWidth);
	if (width < 1)
		return;
	const double depth = std::ceil(width / 2);
	const double left = inRect.fLeft + std::floor((inRect.GetWidth() - width) / 2);
	const double top = inRect.fTop + std::floor((inRect.GetHeight() - depth) / 2);
	inContext.SaveState();
	inContext.SetFillColor(inContext.GetLineColor());
	// Rows one pixel high, each two pixels shorter than the one before.
	for (double row = 0; row < depth; ++row) {
		// Pointing up reverses the order, so the widest row, row 0, lands at the bottom.
		const double y = inPointsUp ? top + depth - 1 - row : top + row;
		if (width - 2 * row > 0)
			inContext.FillRect({ left + row, y, left + width - row, y + 1 });
	}
	inContext.RestoreState();
}

void GCVI_Handler::DrawBevelButton(VIObj& ioObject)
{
	VI_BevelInfoBlock local;
	VI_BevelInfoBlock* block = ioObject.fBevelInfo;
	// The bevel steps share their results through the object's block, so an object without one
	// borrows a local block for this call.
	if (block == nullptr)
		ioObject.fBevelInfo = block = &local;
	// Comes first because the arrow and title rectangles are read from the block below.
	LayoutBevel(ioObject);
	DrawBevelFrame(ioObject);
	if (block->fPopUpArrowMode != 0)
		DrawBevelArrow(ioObject, block->fArrowRect);
	VGraphicContext& context = ioObject.GetContext();
	context.SaveState();
	// The resolved text colour is the fallback when SetBevelTextColor reports that it set none.
	if (!SetBevelTextColor(ioObject))
		context.SetTextColor(ioObject.fResolvedTextColor);
	DrawTitle(ioObject, ioObject.fTitle, block->fButtonArea, 1, 1, kVITextSingleLineCut);
	context.RestoreState();
	// The local block ends with this call, so the object must not keep pointing to it; a block
	// that came with the object stays.
	if (ioObject.fBevelInfo == &local)
		ioObject.fBevelInfo = nullptr;
}

// A format such as "Yes;No" gives two radio buttons with those labels. Without a semicolon, or
// with nothing before or after it, the field is a single check box.
void GCVI_Handler::DrawBooleanField(VIObj& ioObject)
{
	const std::string format = ioObject.fFormat.ToUTF8();
	const size_t separator = format.find(';');
	// Appearance, title, value and frame are changed on a copy, so the field itself keeps its own.
	VIObj part = ioObject;
	if (separator == std::string::npos || separator == 0 || separator + 1 >= format.size()) {
		part.fAppearance = kVICheckBox;
		DrawCheckOrRadio(part);
		return;
	}
	part.fAppearance = kVIRadioButton;
	const VString labels[2] = { VString(format.substr(0, separator).c_str()), VString(format.substr(separator + 1).c_str()) };
	double left = ioObject.fRect.fLeft;
	for (int index = 0; index < 2; ++index) {
		double width = 0, height = 0;
		MeasureText(ioObject, labels[index], width, height, kVITextSingleLine);
		// Leaves 16 units besides the measured label, but never goes past the field's right edge.
		const double right = std::min(ioObject.fRect.fRight, left + 16 + std::ceil(width));
		part.SetFrameFromRect({ left, ioObject.fRect.fTop, right, ioObject.fRect.fBottom });
		part.fTitle = labels[index];
		// A value of 1 selects the first button and any other value the second, so exactly one is
		// on.
		part.fValue = (ioObject.fValue == 1) == (index == 0) ? 1 : 0;
		const sLONG first = index == 0 ? 15 : 18;
		// Mouse states 15 to 17 belong to the first button and 18 to 20 to the second. They are
		// mapped to 1 to 3, so 19 gives the second button state 2 and the first button 0.
		part.fMouseState = ioObject.fMouseState >= first && ioObject.fMouseState <= first + 2 ? ioObject.fMouseState - first + 1 : 0;
		DrawCheckOrRadio(part);
		left = right + 40;
		if (left >= ioObject.fRect.fRight)
			break;
	}
}

void GCVI_Handler::DrawDial(VIObj& ioObject)
{
	VGraphicContext& context = ioObject.GetContext();
	const VRect rect = ioObject.fRect;
	const double side = std::min(rect.GetWidth(), rect.GetHeight());
	// Too small for a dial, so nothing is drawn.
	if (side <= 2)
		return;
	const VRect disc = VRect::FromSize(rect.fLeft + (rect.GetWidth() - side) / 2, rect.fTop + (rect.GetHeight() - side) / 2, side, side);
	double share = 0;
	// Requiring a maximum above the minimum also prevents a division by zero. Without a usable
	// range the share stays 0 and the pointer rests at the lower left.
	if (const VI_ThermoRulerInfoBlock* block = ioObject.fThermoInfo; block != nullptr && block->fMaximum > block->fMinimum)
		share = std::clamp((block->fValue - block->fMinimum) / (block->fMaximum - block->fMinimum), 0.0, 1.0);
	context.SaveState();
	context.SetFillColor(ioObject.fResolvedBackColor);
	context.FillOval(disc);
	context.SetLineColor(ioObject.fResolvedTextColor);
	context.FrameOval(disc);
	// From the lower left (225 degrees) clockwise to the lower right (-45 degrees).
	const double angle = (225 - 270 * share) * std::numbers::pi / 180;
	const VPoint centre = { disc.fLeft + side / 2, disc.fTop + side / 2 };
	// The pointer is 0.4 of the side long. A share of 0.5 gives 90 degrees, straight up; the sine
	// is subtracted because vertical coordinates grow downwards.
	context.DrawLine(centre, { centre.fX + std::cos(angle) * side * 0.4, centre.fY - std::sin(angle) * side * 0.4 });
	context.RestoreState();
}

void GCVI_Handler::DrawHighlightButton(VIObj& ioObject)
{
	// The button shows only while pressed or when its value isn't 0; otherwise what lies beneath
	// stays untouched.
	if (ioObject.fMouseState != 1 && ioObject.fValue == 0)
		return;
	VGraphicContext& context = ioObject.GetContext();
	const VRect r = ioObject.fRect;
	context.SaveState();
	context.SetFillColor(VColor::FromRGB(0x808080));
	// The grey top and left edges stop one pixel short, leaving the shared corners to the white
	// edges. Dark above and light below makes the area look sunken.
	context.FillRect({ r.fLeft, r.fTop, r.fRight - 1, r.fTop + 1 });
	context.FillRect({ r.fLeft, r.fTop, r.fLeft + 1, r.fBottom - 1 });
	context.SetFillColor(kWhiteColor);
	context.FillRect({ r.fLeft, r.fBottom - 1, r.fRight, r.fBottom });
	context.FillRect({ r.fRight - 1, r.fTop, r.fRight, r.fBottom });
	context.RestoreState();
}

// Marks the chosen or pressed picture with a black one-pixel frame and draws nothing in other
// states.
void GCVI_Handler::DrawRadioPicture(VIObj& ioObject)
{
	if (ioObject.fValue == 0 && ioObject.fMouseState != 1)
		return;
	VGraphicContext& context = ioObject.GetContext();
	const VRect r = ioObject.fRect;
	context.SaveState();
	context.SetFillColor(kBlackColor);
	context.FillRect({ r.fLeft, r.fTop, r.fRight, r.fTop + 1 });
	context.FillRect({ r.fLeft, r.fBottom - 1, r.fRight, r.fBottom });
	// The sides leave out the top and bottom rows, which are already filled, so no pixel is
	// painted twice.
	context.FillRect({ r.fLeft, r.fTop + 1, r.fLeft + 1, r.fBottom - 1 });
	context.FillRect({ r.fRight - 1, r.fTop + 1, r.fRight, r.fBottom - 1 });
	context.RestoreState();
}
