/*
 * Paints widgets in the classic Windows look, through VWinClassicKit primitives and system
 * colours. GetColors and GetSymbolicColor turn an object's colour codes into real colours; the
 * drawing methods later read the resolved pair kept in the object. Layout starts from the object's
 * rectangle or its content rectangle, and titles mostly go through DrawClassicTitle, which knows
 * the disabled look. Init has to run before anything that draws with the four cached bevel
 * colours. Several methods change the object or the context for a nested call and put it back
 * before they return.
 */
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/win/VWinClassicKit.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

VRect ContentOf(const VIObj& inObject) { return inObject.GetContentRect(); }

} // namespace

// These four colours are cached, while other colours are asked of the system at the moment of
// drawing. DrawClassicTitle, DrawFieldFrame and DrawButtonGrid use the cached ones, so a changed
// system palette reaches them only after another Init.
void GCVI_Handler_WindowsClassic::Init()
{
	fShadow = VWinClassicKit::GetSysColor(COLOR_BTNSHADOW);
	fFace = VWinClassicKit::GetSysColor(COLOR_BTNFACE);
	fHighlight = VWinClassicKit::GetSysColor(COLOR_BTNHIGHLIGHT);
	fDarkShadow = VWinClassicKit::GetSysColor(COLOR_3DDKSHADOW);
}

void GCVI_Handler_WindowsClassic::LoadPictures()
{
	// A strip holds square frames stacked downwards, so height divided by width is the frame
	// count: 32 wide and 256 high gives 8 frames. A missing picture or one without width yields
	// null, which also keeps the division from meeting zero; users of the two members must expect
	// null.
	auto load = [](const char* inName) -> std::unique_ptr<VPictureData_Animator> {
		VRefPtr<VImage> strip = GetPictureProxyByName(VString(inName));
		if (!strip || strip->GetWidth() <= 0)
			return nullptr;
		auto animator = std::make_unique<VPictureData_Animator>();
		animator->AttachPictureData(*strip, strip->GetHeight() / strip->GetWidth(), 100, 0);
		return animator;
	};
	fArrows32 = load("file:Images/Common/chasing32.png");
	fArrows16 = load("file:Images/Common/chasing16.png");
}

void GCVI_Handler_WindowsClassic::Release()
{
	fArrows32.reset();
	fArrows16.reset();
}

void GCVI_Handler_WindowsClassic::DrawFocusRect(VGraphicContext& inContext, const VRect& inRect)
{
	VWinClassicKit::DrawFocusRect(inContext, inRect);
}

// Translates the alignment codes 8, 11 and 9 into the left, centre and right indexes of DrawTitle.
// Any other code becomes 7, automatic, which DrawTitle lays out as left.
sLONG GCVI_Handler_WindowsClassic::HorizontalIndex(sWORD inAlignment)
{
	switch (inAlignment) {
		case 8: return 0;
		case 11: return 1;
		case 9: return 2;
		default: return 7;
	}
}

// Resolves only the system style 6; other styles pass through unchanged. The listed kinds get 4,
// the sunken frame, and the rest get -1, for which DrawFieldFrame has no case and so draws
// nothing.
sWORD GCVI_Handler_WindowsClassic::ClassicBorderStyle(const VIObj& inObject)
{
	if (inObject.fBorderStyle != 6)
		return inObject.fBorderStyle;
	switch (inObject.fWidgetKind) {
		case 0:
		case 1:
		case 6:
		case 18:
		case 22:
		case 23:
		case 39:
		case -1: return 4;
		default: return -1;
	}
}

void GCVI_Handler_WindowsClassic::FillPixelRect(VIObj& inObject, const VRect& inRect, const VColor& inColor)
{
	VWinClassicKit::FillRect(inObject.GetContext(), inRect, inColor);
}

// Measures within the box and under the same legacy text mode that DrawCheckOrRadio draws with, so
// that the measured and the drawn title agree. An object not bound to a context, as may happen
// when only its size is asked for, falls back to MeasureText, which ignores the box.
void GCVI_Handler_WindowsClassic::MeasureStyledTitle(VIObj& inObject, const VRect& inBox, double& outWidth, double& outHeight)
{
	if (inObject.fContext == nullptr) {
		MeasureText(inObject, inObject.fTitle, outWidth, outHeight, kVITextSingleLine);
		return;
	}
	StUseTextLegacy legacy(*inObject.fContext);
	VRect bounds;
	inObject.fContext->GetStyledTextBoxBounds(inObject.fTitle, inBox, VGraphicContext::kStyledTextSingleLine | VGraphicContext::kStyledTextLayout, bounds);
	outWidth = bounds.GetWidth();
	outHeight = bounds.GetHeight();
}

void GCVI_Handler_WindowsClassic::DrawClassicTitle(VIObj& inObject, const VString& inText, const VRect& inRect, sLONG inHorizontal, sLONG inVertical, uLONG inTextFlags)
{
	VGraphicContext& context = inObject.GetContext();
	const VColor saved = context.GetTextColor();
	// A disabled title is embossed: a highlight copy one pixel right and down, then the shadow
	// copy over it. The order matters, since the light copy drawn last would cover the dark one.
	if (!inObject.IsEnabled()) {
		context.SetTextColor(fHighlight);
		DrawTitle(inObject, inText, inRect.Offset(1, 1), inHorizontal, inVertical, inTextFlags);
		context.SetTextColor(fShadow);
		DrawTitle(inObject, inText, inRect, inHorizontal, inVertical, inTextFlags);
	} else {
		context.SetTextColor(inObject.fResolvedTextColor);
		DrawTitle(inObject, inText, inRect, inHorizontal, inVertical, inTextFlags);
	}
	// DrawTitle takes its colour from the context, so the caller's text colour is put back for
	// whatever is drawn next.
	context.SetTextColor(saved);
}

void GCVI_Handler_WindowsClassic::GetContentRect(VIObj& inObject, VRect& outRect)
{
	GCVI_Handler::GetContentRect(inObject, outRect);
	// A ruler showing its focus rectangle grows by 2 across its axis.
	if (inObject.fAppearance == kVIRuler && (inObject.fFlags & kVIObjShowFocus)) {
		// Without an indicator block the direction is guessed from the proportions: taller than
		// wide counts as vertical, a square as horizontal.
		const bool vertical = inObject.fThermoInfo != nullptr ? inObject.fThermoInfo->fVertical : inObject.fHeight > inObject.fWidth;
		outRect = vertical ? outRect.Inset(-2, 0) : outRect.Inset(0, -2);
	}
}

// Resolves text and background independently: an explicit code goes through ResolveColor, an
// automatic one is chosen from appearance, widget kind and state. The printing painter calls this
// with fPrinting forced on, so the printing branches here also serve objects that do not carry the
// flag themselves.
void GCVI_Handler_WindowsClassic::GetColors(VIObj& inObject, VColor& outText, VColor& outBack)
{
	const sWORD appearance = inObject.fAppearance;
	if (inObject.fTextColor.GetCode() == kColorCodeAutomaticForeground) {
		// These appearances keep black text even when disabled; the others turn to the system's
		// grey.
		const bool alwaysBlack = (appearance >= 0 && appearance <= 4) || appearance == kVIOval || appearance == kVIRoundRectangle;
		outText = alwaysBlack || inObject.IsEnabled() ? kBlackColor : VWinClassicKit::GetSysColor(COLOR_GRAYTEXT);
	} else {
		ResolveColor(inObject.fTextColor, outText, inObject.fPrinting, inObject.fFontKind);
	}
	if (inObject.fBackColor.GetCode() != kColorCodeAutomaticBackground) {
		ResolveColor(inObject.fBackColor, outBack, inObject.fPrinting, inObject.fFontKind);
		return;
	}
	// Button face is the answer for every automatic background that no case below changes.
	sLONG index = COLOR_BTNFACE;
	if (appearance == kVIFieldFrame) {
		switch (inObject.fWidgetKind) {
			case 0:
			case 39:
			case -1:
				if (inObject.fPrinting) {
					outBack = kWhiteColor;
					return;
				}
				// On screen these kinds show the window colour only when the user can type in
				// them. Kind 1 below stays at button face whether enterable or not.
				index = (inObject.fFlags & kVIObjEnterable) ? COLOR_WINDOW : COLOR_BTNFACE;
				break;
			case 1:
				if (inObject.fPrinting) {
					outBack = kWhiteColor;
					return;
				}
				break;
			case 6:
			case 23:
			case 25: index = COLOR_WINDOW; break;
			default: break;
		}
	} else if (appearance == kVIComboBox && inObject.fWidgetKind == 25 && inObject.IsEnabled()) {
		index = COLOR_WINDOW;
	}
	outBack = VWinClassicKit::GetSysColor(index);
}

// The base is asked first, so its own codes win over this table. Returning false lets ResolveColor
// go on to its fixed greys and finally black. Code -2 arrives here only when not printing, because
// ResolveColor answers white for it on paper.
bool GCVI_Handler_WindowsClassic::GetSymbolicColor(sWORD inCode, VColor& outColor, sLONG inFontKind)
{
	if (GCVI_Handler::GetSymbolicColor(inCode, outColor, inFontKind))
		return true;
	switch (inCode) {
		case -63:
		case -12:
		case -10:
		case -8: outColor = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHTTEXT); return true;
		case -62:
		case -14: outColor = VWinClassicKit::GetSysColor(COLOR_WINDOWTEXT); return true;
		case -61:
		case -15: outColor = VWinClassicKit::GetSysColor(COLOR_GRAYTEXT); return true;
		case -13:
		case -9:
		case -7: outColor = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHT); return true;
		case -11:
		case -2: outColor = VWinClassicKit::GetSysColor(COLOR_BTNFACE); return true;
		case -6: outColor = VColor::FromRGB(0xEEEEEE); return true;
		case -5: outColor = VColor::FromRGB(0xDDDDDD); return true;
		case -4: outColor = kWhiteColor; return true;
		case -3: outColor = VColor::FromRGB(0x777777); return true;
		case -1: outColor = kBlackColor; return true;
		default: return false;
	}
}

// Computes the natural size from the title plus a fixed allowance per appearance. Appearances
// without a rule get their current size in outSize and the answer false, so the rectangle is
// filled in either way.
bool GCVI_Handler_WindowsClassic::GetBestSize(VIObj& ioObject, VRect& outSize, sWORD inMaxWidth)
{
	ioObject.fNotDrawn = -1;
	double width = 0, height = 0;
	// Sets the shared width and height from the title on one line, then adds the room the control
	// needs around it.
	auto text = [&](double inExtraWidth, double inExtraHeight) {
		MeasureText(ioObject, ioObject.fTitle, width, height, kVITextSingleLine);
		width += inExtraWidth;
		height += inExtraHeight;
	};
	switch (ioObject.fAppearance) {
		case kVIPushButton: text(8, 8); break;
		case kVIRadioButton:
		case kVICheckBox:
			if (ioObject.fTitle.IsEmpty()) {
				width = height = 13;
			} else {
				MeasureStyledTitle(ioObject, ioObject.fRect, width, height);
				// The cap applies to the text alone, leaving 16 for the box and its gap: with a
				// maximum of 100, a title of 120 is cut to 84 and the total becomes 100. A maximum
				// below 16 would make the text negative, hence the floor of 0; the general cap
				// further down then trims the total.
				if (inMaxWidth > 0)
					width = std::min(width, std::max(0.0, double(inMaxWidth) - 16));
				width += 16;
				// A title lower than the 13-pixel box must not make the control lower than its
				// box.
				height = std::max(13.0, height);
			}
			break;
		case kVIPopUpDropDown: text(16, 4); break;
		case kVIComboBox: text(24, 4); break;
		case kVIStepper:
			width = 17;
			height = 23;
			break;
		default: outSize = VRect::FromSize(0, 0, ioObject.fWidth, ioObject.fHeight); return false;
	}
	if (inMaxWidth > 0 && width > inMaxWidth)
		width = inMaxWidth;
	// Rounding up keeps a fractional text width from being cut: a push button title 50.3 wide
	// gives 58.3, answered as 59. The cap is a whole number, so rounding cannot push the width
	// past it.
	outSize = VRect::FromSize(0, 0, std::ceil(width), std::ceil(height));
	return true;
}

VFont GCVI_Handler_WindowsClassic::RetainFont(sWORD inAppearance, sBYTE inWidgetKind, double inScale, sLONG)
{
	// Field frames of kind 23 and 34 to 36 take standard font 7, everything else font 2. The font
	// kind plays no part here.
	const bool small = inAppearance == kVIFieldFrame && (inWidgetKind == 23 || (inWidgetKind >= 34 && inWidgetKind <= 36));
	VFont font = VFont::RetainStdFont(small ? 7 : 2);
	// A scale of 0 means unscaled; without the test it would derive a font of size 0.
	if (inScale != 0)
		font = font.DeriveFontSize(font.GetSize() * inScale);
	return font;
}

void GCVI_Handler_WindowsClassic::DrawPlainArea(VIObj& inObject)
{
	FillPixelRect(inObject, inObject.fRect, inObject.fUseDefaultBack ? VWinClassicKit::GetSysColor(COLOR_BTNFACE) : inObject.fResolvedBackColor);
}

void GCVI_Handler_WindowsClassic::DrawPushButton(VIObj& inObject)
{
	if (inObject.fWidth <= 0 || inObject.fHeight <= 0)
		return;
	VGraphicContext& context = inObject.GetContext();
	VRect content = ContentOf(inObject);
	// The current or default button gets a black outline, and the button itself shrinks by one
	// pixel so that the outline stays inside the content rectangle.
	if (inObject.fFlags & (kVIObjCurrent | kVIObjDefault)) {
		VWinClassicKit::FrameRect(context, content, kBlackColor);
		content = content.Inset(1, 1);
	}
	VWinClassicKit::DrawFrameControl(context, content, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_INACTIVE | (inObject.fMouseState == 1 ? DFCS_PUSHED : 0));
	if (inObject.fFlags & kVIObjShowFocus)
		DrawFocusRect(context, content.Inset(3, 3));
	DrawClassicTitle(inObject, inObject.fTitle, content, 1, 1, kVITextSingleLineCut);
}

void GCVI_Handler_WindowsClassic::DrawCheckOrRadio(VIObj& inObject)
{
	VGraphicContext& context = inObject.GetContext();
	const VRect content = ContentOf(inObject);
	const double boxTop = content.fTop + double((inObject.fHeight - 13) / 2);
	const VRect box = VRect::FromSize(content.fLeft, boxTop, 13, 13);
	uLONG state = inObject.fAppearance == kVICheckBox ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
	const sLONG mouse = inObject.fMouseState;
	// Check marks and the pressed or disabled look apply only in mouse states 0 to 3; in any other
	// state the box is drawn plain.
	if (mouse == 0 || mouse == 1 || mouse == 2 || mouse == 3) {
		// Value 2 shows the mixed mark only if the object allows three states; otherwise it looks
		// unchecked.
		if (inObject.fValue == 1)
			state |= DFCS_CHECKED;
		else if (inObject.fValue == 2 && (inObject.fFlags & kVIObjThreeState))
			state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
		// Pressed is tested before disabled, so the two looks are never combined.
		if (mouse == 1)
			state |= DFCS_PUSHED;
		else if (!inObject.IsEnabled())
			state |= DFCS_INACTIVE;
	}
	VWinClassicKit::DrawFrameControl(context, box, DFC_BUTTON, state);
	// With no title there is no text to surround, so the focus rectangle is left out as well.
	if (inObject.fTitle.IsEmpty())
		return;
	VRect textRect = inObject.fRect;
	// The text starts 16 pixels in: the 13-pixel box and a gap of 3. GetBestSize reserves the same
	// 16, so the two have to change together.
	textRect.fLeft += 16;
	double width = 0, height = 0;
	MeasureStyledTitle(inObject, textRect, width, height);
	width = std::min(width, textRect.GetWidth());
	// A title that fits is centred vertically by shrinking its rectangle: 13 high in 20 gives
	// floor(3.5), so it starts 3 pixels down. A taller one keeps the full rectangle and is drawn
	// from the top, its lower part clipped.
	if (height < textRect.GetHeight()) {
		const double top = textRect.fTop + std::floor((textRect.GetHeight() - height) / 2);
		textRect = { textRect.fLeft, top, textRect.fRight, top + height };
	}
	context.SaveState();
	context.ClipRect(textRect);
	{
		// The inner block ends the legacy text mode before RestoreState, so the two are undone in
		// the reverse order of their setting.
		StUseTextLegacy legacy(context);
		DrawClassicTitle(inObject, inObject.fTitle, textRect, 0, 0, kVITextSingleLineCut);
	}
	context.RestoreState();
	// Drawn after the clip is lifted. It hugs the measured text rather than the whole row, and the
	// width was limited to the text rectangle above.
	if (inObject.fFlags & kVIObjShowFocus)
		DrawFocusRect(context, { textRect.fLeft, textRect.fTop, textRect.fLeft + std::ceil(width), textRect.fBottom });
}

void GCVI_Handler_WindowsClassic::DrawFieldFrame(VIObj& inObject)
{
	VGraphicContext& context = inObject.GetContext();
	const sWORD style = ClassicBorderStyle(inObject);
	// Frames lie outside the object, starting one pixel beyond its edges, so they do not cover its
	// content.
	VRect rect = inObject.fRect.Inset(-1, -1);
	const sBYTE kind = inObject.fWidgetKind;
	switch (style) {
		case 1:
		case 2: {
			const VColor line = context.GetLineColor();
			if (style == 1) {
				VWinClassicKit::FrameRect(context, rect, line);
			} else {
				FrameDotted(context, rect, line);
			}
			break;
		}
		case 3:
		case 4: {
			const bool sunken = style == 4;
			// The kinds listed here get the system's own edge, one pixel further out; the others
			// get single-pixel lines drawn by hand. The sunken list is longer than the raised one:
			// kinds 1, 6 and 23 use the system edge only when sunken.
			const bool edge = sunken ? (kind == 0 || kind == 1 || kind == 6 || kind == 23 || kind == 39 || kind == -1) : (kind == 0 || kind == 39 || kind == -1);
			if (edge) {
				VWinClassicKit::DrawEdge(context, rect.Inset(-1, -1), sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
			} else if (sunken) {
				rect = rect.Inset(-1, -1);
				FillPixelRect(inObject, { rect.fLeft, rect.fTop, rect.fRight, rect.fTop + 1 }, fShadow);
				FillPixelRect(inObject, { rect.fLeft, rect.fTop, rect.fLeft + 1, rect.fBottom }, fShadow);
				// The highlight lines come after the shadow ones, so they own the bottom left and
				// top right corners.
				FillPixelRect(inObject, { rect.fLeft, rect.fBottom - 1, rect.fRight, rect.fBottom }, fHighlight);
				FillPixelRect(inObject, { rect.fRight - 1, rect.fTop, rect.fRight, rect.fBottom }, fHighlight);
			} else {
				FillPixelRect(inObject, { rect.fLeft - 1, rect.fBottom - 1, rect.fRight, rect.fBottom }, fShadow);
				FillPixelRect(inObject, { rect.fRight - 1, rect.fTop - 1, rect.fRight, rect.fBottom + 1 }, fShadow);
				FillPixelRect(inObject, { rect.fLeft - 2, rect.fTop - 2, rect.fRight + 1, rect.fTop - 1 }, fHighlight);
				FillPixelRect(inObject, { rect.fLeft - 2, rect.fTop - 2, rect.fLeft - 1, rect.fBottom + 1 }, fHighlight);
			}
			break;
		}
		case 5: {
			// DrawRectangle reads its geometry and style from the object, so the object is
			// enlarged by one pixel for the call. Both values are put back, since the object
			// belongs to the caller.
			const VRect saved = inObject.fRect;
			inObject.SetFrameFromRect(saved.Inset(-1, -1));
			const sWORD savedStyle = inObject.fBorderStyle;
			inObject.fBorderStyle = 5;
			DrawRectangle(inObject);
			inObject.fBorderStyle = savedStyle;
			inObject.SetFrameFromRect(saved);
			break;
		}
		default: break;
	}
}

void GCVI_Handler_WindowsClassic::DrawGroupBox(VIObj& inObject)
{
	VGraphicContext& context = inObject.GetContext();
	const VFont& font = context.GetFont();
	const double lineHeight = font.GetLineHeight();
	double width = 0, height = 0;
	MeasureText(inObject, inObject.fTitle, width, height, kVITextSingleLine);
	width = std::ceil(width);
	uLONG flags = kVITextSingleLine;
	// The title keeps 6 pixels free at either side: in a box 100 wide, a title of 120 is limited
	// to 88 and drawn with the cutting flag.
	const double room = std::max(0.0, double(inObject.fWidth) - 12);
	if (width > room) {
		width = room;
		flags = kVITextSingleLineCut;
	}
	const VRect& rect = inObject.fRect;
	double left = rect.fLeft;
	sLONG horizontal = 0;
	switch (inObject.fTextAlign) {
		case 0:
		case 8:
		case 10: left = rect.fLeft + 6; break;
		case 9:
			left = rect.fRight - width - 6;
			horizontal = 2;
			break;
		case 11:
			left = rect.fLeft + std::floor((rect.GetWidth() - width) / 2);
			horizontal = 1;
			break;
		// An alignment not listed starts at the very left edge, without the 6-pixel indent.
		default: break;
	}
	const VRect title = { left, rect.fTop, left + width, rect.fTop + std::ceil(height) };
	if (title.GetWidth() > 0)
		DrawClassicTitle(inObject, inObject.fTitle, title, horizontal, 0, flags);
	context.SaveState();
	VRegion clip(rect.Inset(-2, -2));
	// The title's rectangle is taken out of the clip so that the frame line breaks around the text
	// instead of running through it. The title was drawn before this clip is set, as it would be
	// hidden under it.
	if (!inObject.fTitle.IsEmpty())
		clip.Subtract(title);
	context.ClipRegion(clip);
	VRect frame = ContentOf(inObject);
	// Lowers the frame by half a line so its top edge meets the middle of the title: a line height
	// of 15 moves it by 7. An untitled box is lowered too.
	frame.fTop += std::floor(lineHeight / 2);
	VWinClassicKit::DrawEdge(context, frame, EDGE_ETCHED, BF_RECT);
	context.RestoreState();
}

// Lays out from the right: 14 pixels for the arrow, an etched separator, then the title. For a
// content of 100 by 20 at the origin, the separator ends at x 86, the title runs from 2 to 84 and
// the arrow from 86 to 98, both between y 2 and 18.
void GCVI_Handler_WindowsClassic::DrawPopUpMenu(VIObj& inObject)
{
	if (SkipFormattedPopUp(inObject))
		return;
	VGraphicContext& context = inObject.GetContext();
	VRect rect = ContentOf(inObject);
	VWinClassicKit::DrawFrameControl(context, rect, DFC_BUTTON, DFCS_BUTTONPUSH);
	rect = rect.Inset(0, 1);
	VRect separator = rect;
	separator.fRight -= 14;
	separator.fBottom -= 1;
	VWinClassicKit::DrawEdge(context, separator, EDGE_ETCHED, BF_RIGHT);
	rect = separator.Inset(2, 1);
	rect.fBottom += 1;
	const VRect arrow = { rect.fRight + 2, rect.fTop, rect.fRight + 14, rect.fBottom };
	VWinClassicKit::DrawFrameControl(context, arrow, DFC_POPUPMENU, DFCS_MENUARROWDOWN | DFCS_TRANSPARENT | (inObject.IsEnabled() ? 0 : DFCS_INACTIVE));
	DrawClassicTitle(inObject, inObject.fTitle, rect, 0, 0, kVITextSingleLineCut);
}

void GCVI_Handler_WindowsClassic::DrawComboBox(VIObj& inObject)
{
	if (SkipFormattedPopUp(inObject))
		return;
	VGraphicContext& context = inObject.GetContext();
	VRect rect = ContentOf(inObject);
	VWinClassicKit::DrawEdge(context, rect, EDGE_SUNKEN, BF_RECT);
	rect = rect.Inset(2, 2);
	// The button takes the rightmost 16 pixels; in a narrower control it takes all the width and
	// leaves the text area empty, rather than reaching past the left edge.
	const VRect button = { std::max(rect.fLeft, rect.fRight - 16), rect.fTop, rect.fRight, rect.fBottom };
	VRect text = { rect.fLeft, rect.fTop, button.fLeft, rect.fBottom };
	// The push button face goes first, and the combo arrow is drawn over it.
	VWinClassicKit::DrawFrameControl(context, button, DFC_BUTTON, DFCS_BUTTONPUSH);
	VWinClassicKit::DrawFrameControl(context, button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (inObject.IsEnabled() ? 0 : DFCS_INACTIVE));
	FillPixelRect(inObject, text, inObject.IsEnabled() ? kWhiteColor : VWinClassicKit::GetSysColor(COLOR_BTNFACE));
	text = text.Inset(1, 1);
	const VColor saved = inObject.fResolvedTextColor;
	// The highlight text colour goes with the highlight fill of a drop-down list: over the
	// white field of a combo box it would not show.
	if (inObject.IsEnabled() && (inObject.fFlags & kVIObjCurrent) && inObject.fDrawingMode == 1 && inObject.fWidgetKind == 26) {
		// DrawClassicTitle takes its colour from this field of the object, so the change is made
		// there and undone at the end of the method.
		inObject.fResolvedTextColor = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHTTEXT);
		FillPixelRect(inObject, text, VWinClassicKit::GetSysColor(COLOR_HIGHLIGHT));
		DrawFocusRect(context, text);
	}
	// When the form object draws the text itself, only the field and its highlight are painted
	// here.
	if (!inObject.fFormObjectDrawsText)
		DrawClassicTitle(inObject, inObject.fTitle, text, HorizontalIndex(inObject.fTextAlign), 1, kVITextSingleLineCut);
	inObject.fResolvedTextColor = saved;
}

void GCVI_Handler_WindowsClassic::DrawButtonGrid(VIObj& inObject)
{
	double columnsValue = 0, rowsValue = 0;
	inObject.GetGridDimensions(columnsValue, rowsValue);
	const sLONG columns = sLONG(columnsValue), rows = sLONG(rowsValue);
	const VRect rect = inObject.fRect;
	// Gives the far edge of each cell, dividing the space still left by the cells still to come.
	// From 0 to 100 in 3 cells: 33, then floor(33 + 67 / 2) = 66, then 100. Rounding therefore
	// never adds up, and the last edge falls on the end of a whole-pixel rectangle.
	auto boundaries = [](double inStart, double inEnd, sLONG inCells) {
		std::vector<double> edges;
		double edge = inStart;
		for (sLONG index = 0; index < inCells; ++index) {
			edge = std::floor(edge + (inEnd - edge) / double(inCells - index));
			edges.push_back(edge);
		}
		return edges;
	};
	// A grid of no columns or rows draws its frame only (one cell) and no value names a cell.
	const bool empty = columns <= 0 || rows <= 0;
	const std::vector<double> xs = boundaries(rect.fLeft, rect.fRight, empty ? 1 : columns);
	const std::vector<double> ys = boundaries(rect.fTop, rect.fBottom, empty ? 1 : rows);
	// Vertical lines leave the last pixel row to the horizontal ones, and horizontal lines leave
	// the last two columns to the vertical ones, so the outer right and bottom borders stay
	// unbroken.
	auto vertical = [&](double inX, const VColor& inColor) { FillPixelRect(inObject, { inX, rect.fTop, inX + 1, rect.fBottom - 1 }, inColor); };
	auto horizontal = [&](double inY, const VColor& inColor) { FillPixelRect(inObject, { rect.fLeft, inY, rect.fRight - 2, inY + 1 }, inColor); };
	for (double x : xs) {
		vertical(x - 2, fShadow);
		vertical(x - 1, kBlackColor);
	}
	for (double y : ys) {
		horizontal(y - 2, fShadow);
		horizontal(y - 1, kBlackColor);
	}
	// Each cell's left and top edges in the highlight colour.
	double previous = rect.fLeft;
	for (double x : xs) {
		vertical(previous, fHighlight);
		// Trails one step behind, turning the list of far edges into near edges that begin at the
		// rectangle's own side.
		previous = x;
	}
	previous = rect.fTop;
	for (double y : ys) {
		horizontal(previous, fHighlight);
		previous = y;
	}
	// The cell named by the value is redrawn with its bevel reversed, dark at the top and left,
	// light at the bottom and right, so it looks pressed. It is painted over the finished grid; a
	// value that names no cell leaves the grid as it is.
	VRect cell;
	if (!GetButtonGridCellRect(rect, inObject.fValue, columnsValue, rowsValue, cell))
		return;
	FillPixelRect(inObject, { cell.fLeft + 1, cell.fTop, cell.fLeft + 2, cell.fBottom }, fShadow);
	FillPixelRect(inObject, { cell.fLeft, cell.fTop + 1, cell.fRight, cell.fTop + 2 }, fShadow);
	FillPixelRect(inObject, { cell.fLeft, cell.fTop, cell.fLeft + 1, cell.fBottom }, kBlackColor);
	FillPixelRect(inObject, { cell.fLeft, cell.fTop, cell.fRight, cell.fTop + 1 }, kBlackColor);
	FillPixelRect(inObject, { cell.fRight - 2, cell.fTop, cell.fRight - 1, cell.fBottom }, fFace);
	FillPixelRect(inObject, { cell.fLeft, cell.fBottom - 2, cell.fRight, cell.fBottom - 1 }, fFace);
	// The highlight lines come last and so cover the ends of the black ones at the top right and
	// bottom left corners.
	FillPixelRect(inObject, { cell.fRight - 1, cell.fTop, cell.fRight, cell.fBottom }, fHighlight);
	FillPixelRect(inObject, { cell.fLeft, cell.fBottom - 1, cell.fRight, cell.fBottom }, fHighlight);
}

void GCVI_Handler_WindowsClassic::DrawSplitter(VIObj& inObject)
{
	if (inObject.fBorderStyle == 0)
		return;
	const VRect saved = inObject.fRect;
	VRect line = saved;
	// Collapses the rectangle to a line along its longer direction, at the top edge or the left
	// edge. A square counts as vertical.
	if (saved.GetWidth() > saved.GetHeight())
		line.fBottom = line.fTop;
	else
		line.fRight = line.fLeft;
	inObject.SetFrameFromRect(line);
	const bool arrows = inObject.fArrows;
	// DrawLine works from the object's own fields, so arrows are turned off just for this call and
	// restored with the rectangle afterwards.
	inObject.fArrows = false;
	DrawLine(inObject);
	inObject.fArrows = arrows;
	inObject.SetFrameFromRect(saved);
}

void GCVI_Handler_WindowsClassic::DrawThreeDFrame(VIObj& inObject)
{
	// Kind 18 follows the mouse and is sunken only while pressed; other kinds stay sunken as long
	// as their value is not 0.
	const bool sunken = inObject.fWidgetKind == 18 ? inObject.fMouseState == 1 : inObject.fValue != 0;
	VWinClassicKit::DrawEdge(inObject.GetContext(), ContentOf(inObject), sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}
