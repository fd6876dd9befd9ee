// The themed painter: buttons, check boxes, fields, pop-ups, combo boxes, group boxes, colours
// and sizes through the visual styles.

#include "widgets/painters/GCVI_Handler_WindowsTheme.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/XWinUxTheme.h"
#include "platform/win/HDC_MapModeSaverSetter.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsThemeInternal.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;
using namespace ThemeClasses;

namespace {

// The TEXTSTYLE part of a system font kind: main instruction, secondary text, else body text.
sLONG TextStylePart(sLONG inFontKind)
{
	// Kind 0 also lands on body text. RetainFont relies on that, while GetSymbolicColor sends kind
	// 0 to the classic painter instead.
	switch (inFontKind) {
		case 2: return 1;
		case 3: return 5;
		default: return 4;
	}
}

} // namespace

// Gives the shared theme without opening a class, for questions that concern the application or
// the system rather than one widget class.
XWinUxTheme& GCVI_Handler_WindowsTheme::Theme()
{
	return XWinUxTheme::Get();
}

// Opens the class on the shared theme at each call. Use the result at once, as the callers here
// do: a reference kept over a call for another class may then answer for that other class.
XWinUxTheme& GCVI_Handler_WindowsTheme::Theme(eUxThemeName inClass)
{
	// After an Open that failed, the calls fail quietly: they go to a theme with no styles.
	static XWinUxTheme sClosed;
	XWinUxTheme& theme = XWinUxTheme::Get();
	return theme.Open(inClass) ? theme : sClosed;
}

// The system versions are read once and kept. The flags are used as cumulative: DrawComboBox tests
// fVista without fEight to mean Vista and 7.
GCVI_Handler_WindowsTheme::GCVI_Handler_WindowsTheme()
	: fVersions{ VSystem::IsVista(), VSystem::IsSeven(), VSystem::IsEight() }
{}

// Asked anew at each call rather than stored, so the drawing methods can fall back to the classic
// painter as soon as theming is off.
bool GCVI_Handler_WindowsTheme::IsThemed() const
{
	return Theme().IsAppThemed();
}

// The base class is set up first. The step and interval of the indeterminate progress go together:
// 2 per 10 on Windows 7, 5 per 100 before it, which is four times the pace in finer steps.
void GCVI_Handler_WindowsTheme::Init()
{
	GCVI_Handler_WindowsClassic::Init();
	fCanUseBackgroundEx = Theme().CanUseBackgroundEx();
	fIndeterminateStep = fVersions.fSeven ? 2 : 5;
	fIndeterminateInterval = fVersions.fSeven ? 10 : 100;
	// The two question icons stay null until LoadPictures makes them.
	fQuestion24 = nullptr;
	fQuestion16 = nullptr;
	fMarquee = nullptr;
}

void GCVI_Handler_WindowsTheme::LoadPictures()
{
	GCVI_Handler_WindowsClassic::LoadPictures();
	fQuestion24 = MakeQuestionIcon(24);
	fQuestion16 = MakeQuestionIcon(16);
}

// Gives up this class's pictures before the base class releases its own, the reverse of the order
// in LoadPictures.
void GCVI_Handler_WindowsTheme::Release()
{
	fQuestion24 = nullptr;
	fQuestion16 = nullptr;
	GCVI_Handler_WindowsClassic::Release();
}

// Paints the icon instead of loading it: a dark disc, a lighter one a pixel smaller on each side
// that leaves a rim, and a white mark on top. If the image cannot be created the result is null,
// and LoadPictures stores it as it is.
VRefPtr<VImage> GCVI_Handler_WindowsTheme::MakeQuestionIcon(sLONG inSize)
{
	VRefPtr<VImage> icon = VImage::Create(inSize, inSize);
	if (!icon)
		return icon;
	VImageGraphicContext context(*icon);
	const double side = inSize;
	context.SetFillColor(VColor::FromRGB(0x1C5FB8));
	context.FillOval({ 0, 0, side, side });
	context.SetFillColor(VColor::FromRGB(0x4F8FE0));
	context.FillOval({ 1, 1, side - 1, side - 1 });
	const VFont font(VString("DejaVu Sans"), std::floor(side * 0.75), kFontBold);
	const VString mark("?");
	context.SetFont(font);
	context.SetTextColor(kWhiteColor);
	const double width = font.GetTextWidth(mark);
	// The mark's ink sits about 0.73 of the size above the baseline: centre that height.
	const double baseline = std::round((side + font.GetSize() * 0.73) / 2);
	// For size 24 the font size is 18 and the baseline is round((24 + 13.14) / 2) = 19; for size
	// 16 the font size is 12 and the baseline is 12. Both coordinates are rounded to whole pixels.
	context.DrawText(mark, { std::round((side - width) / 2), baseline });
	return icon;
}

// Changes the rectangle just for printing, and not when the object is already scaled, which would
// apply the scale twice. Each edge is rounded by itself rather than the width, so neighbours keep
// a common edge: at scale 1.5, 1 to 4 becomes 2 to 6, and 4 to 7 becomes 6 to 11.
void GCVI_Handler_WindowsTheme::ScaleRectToDevice(const VIObj& inObject, VRect& ioRect)
{
	if (!inObject.fPrinting || inObject.fAlreadyScaled)
		return;
	const double scale = inObject.fPrinterScale;
	ioRect = { std::round(ioRect.fLeft * scale), std::round(ioRect.fTop * scale), std::round(ioRect.fRight * scale), std::round(ioRect.fBottom * scale) };
}

bool GCVI_Handler_WindowsTheme::DrawThemeBackground(VIObj& inObject, eUxThemeName inClass, sLONG inPart, sLONG inState, const VRect& inRect)
{
	// Whatever the theme changes in the context ends with the call.
	HDC_MapModeSaverSetter mapping(inObject.GetContext(), MM_ANISOTROPIC);
	return Theme(inClass).DrawBackground(inObject.GetContext(), inPart, inState, inRect);
}

// Asks the theme for the size, then replaces it for certain pairs of style id and part from Vista
// on. A false result means the size is unknown; callers that need one put a default such as 13 by
// 13 into the rectangle beforehand.
bool GCVI_Handler_WindowsTheme::GetPartSize(eUxThemeName inClass, sLONG inPart, sLONG inState, VRect& outSize) const
{
	if (!Theme(inClass).GetPartSize(inPart, inState, outSize))
		return false;
	if (!fVersions.fVista)
		return true;
	// Read after Theme(inClass) has run above; Theme() opens no class itself, so keep the two in
	// this order.
	const sLONG style = Theme().GetThemeNameID();
	if (style == 6 && inPart == 3)
		outSize = VRect::FromSize(0, 0, 11, 22);
	else if (style == 6 && inPart == 6)
		outSize = VRect::FromSize(0, 0, 22, 11);
	else if (fVersions.fSeven && style == 2 && inPart == 4)
		outSize.fRight = outSize.fLeft + 11;
	else if (fVersions.fSeven && style == 9 && (inPart == 1 || inPart == 6))
		outSize.fRight = outSize.fLeft + 20;
	return true;
}

// An unknown part has width 0. Callers build on that: HitTestPart then sees no button, and
// GetBestSize adds nothing for it.
double GCVI_Handler_WindowsTheme::PartWidth(eUxThemeName inClass, sLONG inPart, sLONG inState) const
{
	VRect size;
	return GetPartSize(inClass, inPart, inState, size) ? size.GetWidth() : 0;
}

// Has a colour for every case: first the one asked for, then the text colour of a push button in
// the same state number, then the system's button text. The second step ignores inProperty, so a
// missing colour of another kind also ends as a text colour.
VColor GCVI_Handler_WindowsTheme::GetThemeTextColor(eUxThemeName inClass, sLONG inPart, sLONG inState, sLONG inProperty) const
{
	VColor color;
	if (Theme(inClass).GetColor(inPart, inState, inProperty, color))
		return color;
	if (Theme(kButton).GetColor(1, inState, kTextColorProperty, color))
		return color;
	return VWinClassicKit::GetSysColor(COLOR_BTNTEXT);
}

void GCVI_Handler_WindowsTheme::DrawThemedTitle(VIObj& inObject, const VColor& inThemeColor, const VString& inText, const VRect& inRect, sLONG inHorizontal, sLONG inVertical, uLONG inFlags)
{
	VGraphicContext& context = inObject.GetContext();
	const VColor saved = context.GetTextColor();
	// The theme's colour also wins for a disabled object with a colour of its own, so that it
	// looks disabled. The context's colour is put back after the title.
	const bool automatic = inObject.fTextColor.GetCode() == kColorCodeAutomaticForeground || !inObject.IsEnabled();
	context.SetTextColor(automatic ? inThemeColor : inObject.fResolvedTextColor);
	DrawTitle(inObject, inText, inRect, inHorizontal, inVertical, inFlags);
	context.SetTextColor(saved);
}

void GCVI_Handler_WindowsTheme::GetContentRect(VIObj& inObject, VRect& outRect)
{
	// A negative inset enlarges: the content of a tab control reaches 5 pixels beyond its
	// rectangle on each side, so 10 to 100 becomes 5 to 105. This does not depend on whether a
	// theme is active.
	if (inObject.fAppearance == kVITabControl) {
		outRect = inObject.fRect.Inset(-5, -5);
		return;
	}
	GCVI_Handler_WindowsClassic::GetContentRect(inObject, outRect);
}

// The classic colours come first and remain the answer unless the text colour is automatic and a
// font kind is set. An explicit colour is left alone.
void GCVI_Handler_WindowsTheme::GetColors(VIObj& inObject, VColor& outText, VColor& outBack)
{
	GCVI_Handler_WindowsClassic::GetColors(inObject, outText, outBack);
	if (inObject.fTextColor.GetCode() == kColorCodeAutomaticForeground && inObject.fFontKind != 0)
		GetSymbolicColor(kColorCodeAutomaticForeground, outText, inObject.fFontKind);
}

bool GCVI_Handler_WindowsTheme::GetSymbolicColor(sWORD inCode, VColor& outColor, sLONG inFontKind)
{
	if (IsThemed() && inCode == kColorCodeAutomaticForeground && inFontKind != 0) {
		outColor = GetThemeTextColor(kTextStyle, TextStylePart(inFontKind), 0, kTextColorProperty);
		return true;
	}
	return GCVI_Handler_WindowsClassic::GetSymbolicColor(inCode, outColor, inFontKind);
}

// Tries the theme's font for the kind, then the system's message box font, and leaves the rest to
// the classic painter. A font without a face name or with height 0 is not used.
VFont GCVI_Handler_WindowsTheme::RetainFont(sWORD inAppearance, sBYTE inWidgetKind, double inScale, sLONG inFontKind)
{
	if (IsThemed()) {
		XWinThemeFont font;
		if ((Theme(kTextStyle).GetFont(TextStylePart(inFontKind), 0, kFontProperty, font) || Theme().GetSysFont(kMessageBoxFontProperty, font)) && !font.fFace.IsEmpty() && font.fHeight != 0) {
			// Windows gives a character height as a negative number, hence the absolute value. It
			// is turned from pixels into points: at 96 pixels per inch, -12 becomes 9. A scale of
			// 0 means no scaling.
			double size = std::abs(double(font.fHeight)) * 72 / kScreenPixelsPerInch;
			if (inScale != 0)
				size *= inScale;
			// Weight 500 stays plain and 600 becomes bold, as VFont gets just a bold flag here.
			const uint32_t style = (font.fWeight > 500 ? uint32_t(kFontBold) : 0u) | (font.fItalic ? uint32_t(kFontItalic) : 0u);
			return VFont(font.fFace, size, style);
		}
	}
	return GCVI_Handler_WindowsClassic::RetainFont(inAppearance, inWidgetKind, inScale, inFontKind);
}

bool GCVI_Handler_WindowsTheme::IsButtonLike(const VIObj& inObject)
{
	return inObject.fAppearance == kVIRuler || inObject.fAppearance == kVIStepper || GCVI_Handler_WindowsClassic::IsButtonLike(inObject);
}

// Tells which widgets need what lies behind them painted first. With a theme, the pop-up menu and
// the plain field frames join the list from Vista on, where DrawPopUpMenu and
// GetEffectiveBorderStyle use other theme parts than before.
bool GCVI_Handler_WindowsTheme::NeedsBackgroundBehind(const VIObj& inObject)
{
	if (!IsThemed())
		return GCVI_Handler_WindowsClassic::NeedsBackgroundBehind(inObject);
	switch (inObject.fAppearance) {
		case kVIPushButton:
		case kVIRadioButton:
		case kVICheckBox:
		case kVIBooleanField:
		case kVIRuler:
		case kVIBevelButton:
		case kVIComboBox:
		case kVIScrollBar:
		case kVIPictureButton:
		case kVIStepper: return true;
		case kVIPopUpDropDown: return fVersions.fVista;
		case kVIFieldFrame: return fVersions.fVista && (inObject.fWidgetKind == 0 || inObject.fWidgetKind == 39 || inObject.fWidgetKind == -1);
		default: return false;
	}
}

// Gives the room for the title inside a button, or beside the box of a check box or radio button.
// For other widgets it returns false and leaves outRect as it was. The gap of 3 must match
// DrawCheckOrRadio: with a 13-pixel box the text starts at 16.
bool GCVI_Handler_WindowsTheme::GetThemedContentRect(VIObj& inObject, VRect& outRect)
{
	if (inObject.fAppearance == kVIPushButton) {
		Theme(kButton).GetBackgroundContentRect(1, PushButtonState(inObject), inObject.GetContentRect(), outRect);
		return true;
	}
	if (inObject.fAppearance == kVICheckBox || inObject.fAppearance == kVIRadioButton) {
		VRect box = VRect::FromSize(0, 0, 13, 13);
		GetPartSize(kButton, inObject.fAppearance == kVICheckBox ? 3 : 2, CheckOrRadioState(inObject), box);
		outRect = inObject.GetContentRect();
		outRect.fLeft += box.GetWidth() + 3;
		return true;
	}
	return false;
}

// Adds the theme's margins and parts to the measured title. The parts and gaps must agree with
// those of the drawing methods, or a widget of its best size would cut its own title.
bool GCVI_Handler_WindowsTheme::GetBestSize(VIObj& ioObject, VRect& outSize, sWORD inMaxWidth)
{
	if (!IsThemed())
		return GCVI_Handler_WindowsClassic::GetBestSize(ioObject, outSize, inMaxWidth);
	ioObject.fNotDrawn = -1;
	double width = 0, height = 0;
	switch (ioObject.fAppearance) {
		case kVIPushButton: {
			// The theme's margins are found by probing: if a 256-pixel square leaves a content of
			// 250 by 248, the border takes 6 and 8, which are then added to the size of the title.
			const VRect probe = VRect::FromSize(0, 0, 256, 256);
			VRect content;
			Theme(kButton).GetBackgroundContentRect(1, 1, probe, content);
			MeasureText(ioObject, ioObject.fTitle, width, height, kVITextSingleLine);
			width += 256 - content.GetWidth();
			height += 256 - content.GetHeight();
			break;
		}
		case kVIRadioButton:
		case kVICheckBox: {
			VRect box = VRect::FromSize(0, 0, 13, 13);
			GetPartSize(kButton, ioObject.fAppearance == kVICheckBox ? 3 : 2, 1, box);
			if (ioObject.fTitle.IsEmpty()) {
				width = box.GetWidth();
				height = box.GetHeight();
				break;
			}
			MeasureText(ioObject, ioObject.fTitle, width, height, kVITextSingleLine);
			// The limit is applied to the text alone, so the box and the gap keep their place.
			// With a maximum of 60 and a 13-pixel box the text gets 44, and the sum is 60 again. A
			// limit smaller than the box leaves 0 for the text.
			if (inMaxWidth > 0)
				width = std::min(width, std::max(0.0, inMaxWidth - box.GetWidth() - 3));
			width += box.GetWidth() + 3;
			height = std::max(height, box.GetHeight());
			break;
		}
		case kVIStepper:
			width = 17;
			height = 23;
			break;
		case kVIComboBox: {
			const bool list = ioObject.fWidgetKind == 26 && fVersions.fVista;
			sLONG margins[4] = { 0, 0, 0, 0 };
			Theme(kComboBox).GetMargins(list ? 5 : 4, 1, kContentMarginsProperty, margins);
			MeasureText(ioObject, ioObject.fTitle, width, height, kVITextSingleLine);
			// Margins come as left, right, top, bottom. The 4 added to the height, except for a
			// drop-down list on Vista or later, is the 2 pixels that DrawComboBox takes off the
			// text at the top and at the bottom.
			width += 8 + margins[0] + margins[1] + PartWidth(kComboBox, fVersions.fVista ? 6 : 1, 1) + (list ? 0 : 4);
			height += margins[2] + margins[3] + (list ? 0 : 4);
			break;
		}
		case kVIPopUpDropDown: {
			sLONG margins[4] = { 0, 0, 0, 0 };
			// The same choice as in DrawPopUpMenu: combo box parts from Vista on, the toolbar's
			// split button before.
			const eUxThemeName themeClass = fVersions.fVista ? kComboBox : kToolbar;
			Theme(themeClass).GetMargins(fVersions.fVista ? 5 : 3, 1, kContentMarginsProperty, margins);
			MeasureText(ioObject, ioObject.fTitle, width, height, kVITextSingleLine);
			width += margins[0] + margins[1] + PartWidth(themeClass, fVersions.fVista ? 6 : 4, 1);
			height += margins[2] + margins[3];
			break;
		}
		default: return GCVI_Handler_WindowsClassic::GetBestSize(ioObject, outSize, inMaxWidth);
	}
	// Cutting the width does not change the height, as the title is a single line. A maximum of 0
	// or less means no limit.
	if (inMaxWidth > 0 && width > inMaxWidth)
		width = inMaxWidth;
	outSize = VRect::FromSize(0, 0, std::ceil(width), std::ceil(height));
	return true;
}

void GCVI_Handler_WindowsTheme::GetListTextRect(VIObj& inObject, VRect& outRect)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::GetListTextRect(inObject, outRect);
		return;
	}
	// When the theme knows no width for the button, the text keeps the whole inset rectangle.
	outRect = inObject.fRect.Inset(2, 2);
	outRect.fRight -= PartWidth(kComboBox, 1, 1);
}

// Answers 10 for the drop-down button and 1 for the rest of a combo box. outRect is filled just
// for the button, and the test looks at the x coordinate alone.
sLONG GCVI_Handler_WindowsTheme::HitTestPart(VIObj& inObject, const VPoint& inPoint, VRect* outRect)
{
	if (inObject.fAppearance != kVIComboBox)
		return GCVI_Handler_WindowsClassic::HitTestPart(inObject, inPoint, outRect);
	// A drop-down list from Vista on is one surface, so it has no separate button to hit.
	if (inObject.fWidgetKind == 26 && fVersions.fVista)
		return 1;
	// Without a theme the button has no width: every point is the field.
	const double width = PartWidth(kComboBox, fVersions.fVista ? 6 : 1, 1);
	// With the right edge at 200 and a 17-pixel button, points from x = 183 on hit it.
	if (width > 0 && inPoint.fX >= inObject.fRect.fRight - width) {
		if (outRect != nullptr)
			*outRect = { inObject.fRect.fRight - width, inObject.fRect.fTop, inObject.fRect.fRight, inObject.fRect.fBottom };
		return 10;
	}
	return 1;
}

// Push button states of the visual styles: 1 normal, 2 hot, 3 pressed, 4 disabled, 5 defaulted.
// The mouse state is looked at first, so enabling counts just when the mouse has no part in it. A
// button with the focus looks like the default one.
sLONG GCVI_Handler_WindowsTheme::PushButtonState(const VIObj& inObject)
{
	switch (inObject.fMouseState) {
		case 1: return 3;
		case 2:
		case 3: return 2;
		default:
			if (!inObject.IsEnabled())
				return 4;
			return (inObject.fFlags & (kVIObjCurrent | kVIObjDefault)) ? 5 : 1;
	}
}

sLONG GCVI_Handler_WindowsTheme::CheckOrRadioState(const VIObj& inObject)
{
	const bool enabled = inObject.IsEnabled();
	sLONG mouse = inObject.fMouseState;
	// Just pressed (1) and hovering (3) matter here; state 2, which makes a push button hot,
	// counts as no mouse.
	if (mouse != 1 && mouse != 3)
		mouse = 0;
	if (inObject.fAppearance == kVIRadioButton) {
		// A radio button is on for any value but 0, while a check box treats values other than 1
		// and 2 as unchecked.
		const bool checked = inObject.fValue != 0;
		if (mouse == 1)
			return checked ? 7 : 3;
		if (mouse == 3)
			return checked ? 6 : 2;
		return checked ? (enabled ? 5 : 8) : (enabled ? 1 : 4);
	}
	// Unchecked, checked (value 1) and mixed (value 2) states, four apart.
	const sLONG offset = inObject.fValue == 1 ? 4 : (inObject.fValue == 2 ? 8 : 0);
	// A pressed checked box gets 3 + 4 = 7, a disabled mixed one 4 + 8 = 12. As with push buttons,
	// the mouse goes before the disabled state.
	if (mouse == 1)
		return 3 + offset;
	if (mouse == 3)
		return 2 + offset;
	return (enabled ? 1 : 4) + offset;
}

// State of the combo box as a whole: 1 normal, 2 hot, 3 pressed, 4 disabled. Disabled replaces
// pressed but not hot. Mouse state 21 changes nothing here; DrawComboBox uses it to press the
// button alone.
sLONG GCVI_Handler_WindowsTheme::ComboState(const VIObj& inObject)
{
	sLONG state = 1;
	switch (inObject.fMouseState) {
		case 1: state = 3; break;
		case 3:
		case 22: state = 2; break;
		default: break;
	}
	if (!inObject.IsEnabled() && state != 2)
		state = 4;
	return state;
}

void GCVI_Handler_WindowsTheme::DrawPushButton(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawPushButton(inObject);
		return;
	}
	if (inObject.fWidth <= 0 || inObject.fHeight <= 0)
		return;
	VGraphicContext& context = inObject.GetContext();
	const VRect rect = inObject.GetContentRect();
	const sLONG state = PushButtonState(inObject);
	DrawThemeBackground(inObject, kButton, 1, state, rect);
	VRect content;
	// The theme tells what its border leaves free in this state. Focus rectangle and title both go
	// into that area, after the background, which would cover them.
	Theme(kButton).GetBackgroundContentRect(1, state, rect, content);
	if (inObject.fFlags & kVIObjCurrent)
		DrawFocusRect(context, content);
	DrawThemedTitle(inObject, GetThemeTextColor(kButton, 1, state, kTextColorProperty), inObject.fTitle, content, 1, 1, kVITextSingleLineCut);
}

void GCVI_Handler_WindowsTheme::DrawCheckOrRadio(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawCheckOrRadio(inObject);
		return;
	}
	VGraphicContext& context = inObject.GetContext();
	const sLONG part = inObject.fAppearance == kVICheckBox ? 3 : 2;
	const sLONG state = CheckOrRadioState(inObject);
	VRect size = VRect::FromSize(0, 0, 13, 13);
	GetPartSize(kButton, part, state, size);
	const VRect content = inObject.GetContentRect();
	// The box is centred on whole pixels: 13 in a height of 20 leaves 7, so it starts 3 below the
	// top.
	const VRect box = VRect::FromSize(content.fLeft, content.fTop + std::floor((content.GetHeight() - size.GetHeight()) / 2), size.GetWidth(), size.GetHeight());
	DrawThemeBackground(inObject, kButton, part, state, box);
	// Without a title there is no focus rectangle either, as it is drawn around the text.
	if (inObject.fTitle.IsEmpty())
		return;
	VRect textRect = content;
	textRect.fLeft += size.GetWidth() + 3;
	double width = 0, height = 0;
	MeasureText(inObject, inObject.fTitle, width, height, kVITextSingleLine);
	// This width is for the focus rectangle, which hugs the text but must not reach past the room
	// there is. The title itself gets the full rectangle and is cut there.
	width = std::min(std::ceil(width), std::max(0.0, textRect.GetWidth()));
	// Text taller than the content keeps the full rectangle instead of being centred, so it starts
	// at the top edge.
	if (height < textRect.GetHeight()) {
		const double top = textRect.fTop + std::floor((textRect.GetHeight() - height) / 2);
		textRect = { textRect.fLeft, top, textRect.fRight, top + std::ceil(height) };
	}
	DrawThemedTitle(inObject, GetThemeTextColor(kButton, part, state, kTextColorProperty), inObject.fTitle, textRect, 0, 0, kVITextSingleLineCut);
	if (inObject.fFlags & kVIObjCurrent)
		DrawFocusRect(context, VRect{ textRect.fLeft, textRect.fTop, textRect.fLeft + width, textRect.fBottom }.Inset(-1, -1));
}

// More than a query: for border style 6 it paints the themed frame itself and returns -1, which
// tells DrawFieldFrame that nothing is left to draw. Call it once per drawing. Other styles come
// back unchanged, and without a context nothing is painted.
sWORD GCVI_Handler_WindowsTheme::GetEffectiveBorderStyle(const VIObj& inObject)
{
	if (!IsThemed())
		return GCVI_Handler_WindowsClassic::GetEffectiveBorderStyle(inObject);
	if (inObject.fBorderStyle != 6)
		return inObject.fBorderStyle;
	if (inObject.fContext == nullptr)
		return -1;
	VGraphicContext& context = inObject.GetContext();
	const sBYTE kind = inObject.fWidgetKind;
	const VRect content = inObject.GetContentRect();
	auto frameInBorderColour = [&](const VRect& inRect) {
		VColor border = VWinClassicKit::GetSysColor(COLOR_WINDOWFRAME);
		Theme(kEdit).GetColor(1, 1, kBorderColorProperty, border);
		VWinClassicKit::FrameRect(context, inRect, border);
	};
	// The part around the content, the content itself left out.
	auto around = [&](sLONG inPart, sLONG inState, const VRect& inRect) {
		// The theme part would also fill its inside, so the content is taken out of the clip; the
		// field's own background survives that way.
		context.SaveState();
		VRegion clip(inRect);
		clip.Subtract(content);
		context.ClipRegion(clip);
		Theme(kEdit).DrawBackground(context, inPart, inState, inRect);
		context.RestoreState();
	};
	if (kind == -1 || kind == 0 || kind == 39) {
		const VRect rect = content.Inset(-1, -1);
		// Without the extended background call, a one-pixel frame in the border colour takes the
		// place of the theme part.
		if (!fCanUseBackgroundEx) {
			frameInBorderColour(rect);
		} else if (fVersions.fVista) {
			// The focus goes before hovering: a field that has both gets state 3.
			sLONG state = 1;
			if (inObject.fFlags & kVIObjCurrent)
				state = 3;
			else if (inObject.fMouseState == 3)
				state = 2;
			around(6, state, rect);
		} else {
			around(1, 1, rect);
		}
	} else if (kind == 1 || kind == 6 || kind == 18 || kind == 22 || kind == 23) {
		const VRect rect = content.Inset(-1, -1);
		if (fCanUseBackgroundEx)
			around(1, 1, rect);
		else
			frameInBorderColour(rect);
	}
	// Kinds not listed above get here without a frame, and DrawFieldFrame adds none for them.
	return -1;
}

void GCVI_Handler_WindowsTheme::DrawFieldFrame(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawFieldFrame(inObject);
		return;
	}
	VGraphicContext& context = inObject.GetContext();
	// May already have painted the frame; in that case the style is -1 and none of the branches
	// below applies.
	const sWORD style = GetEffectiveBorderStyle(inObject);
	const sBYTE kind = inObject.fWidgetKind;
	const VRect content = inObject.GetContentRect();
	if (style == 3 && (kind == -1 || kind == 0 || kind == 25 || kind == 39 || kind == 6 || kind == 22 || kind == 23)) {
		// The frame lies outside the content, 1 or 2 pixels according to the kind. Style 3 on a
		// kind that is not listed goes on to the classic frame below.
		const double grow = (kind == 6 || kind == 22 || kind == 23) ? 1 : 2;
		Theme(kEdgeClass).DrawEdge(context, 1, 1, content.Inset(-grow, -grow), EDGE_RAISED, BF_RECT);
	} else if (style == 4) {
		Theme(kEdgeClass).DrawEdge(context, 1, 1, content.Inset(-2, -2), EDGE_SUNKEN, BF_RECT);
		// Shrinks the object itself, so the smaller rectangle is what the code after this call
		// works with.
		inObject.InsetRect(1, 1);
	} else if (style != -1) {
		// The classic frame of the resolved style (the focus ring follows from the dispatcher).
		const sWORD saved = inObject.fBorderStyle;
		// The classic method reads the style from the object, so the resolved one is lent to it
		// for the call and then taken back.
		inObject.fBorderStyle = style;
		GCVI_Handler_WindowsClassic::DrawFieldFrame(inObject);
		inObject.fBorderStyle = saved;
	}
}

void GCVI_Handler_WindowsTheme::DrawGroupBox(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawGroupBox(inObject);
		return;
	}
	VGraphicContext& context = inObject.GetContext();
	const double lineHeight = context.GetFont().GetLineHeight();
	double width = 0, height = 0;
	MeasureText(inObject, inObject.fTitle, width, height, kVITextSingleLine);
	width = std::ceil(width);
	uLONG flags = kVITextSingleLine;
	// Keeps 6 pixels free on both sides of the title: a box 100 wide has 88 for it. A longer title
	// is narrowed to that and drawn with the cutting flag.
	const double room = std::max(0.0, double(inObject.fWidth) - 12);
	if (width > room) {
		width = room;
		flags = kVITextSingleLineCut;
	}
	const VRect& rect = inObject.fRect;
	double left = rect.fLeft + 6;
	sLONG horizontal = 0;
	// Alignment 9 puts the title at the right and 11 in the middle; anything else stays at the
	// left.
	if (inObject.fTextAlign == 9) {
		left = rect.fRight - width - 6;
		horizontal = 2;
	} else if (inObject.fTextAlign == 11) {
		left = rect.fLeft + std::floor((rect.GetWidth() - width) / 2);
		horizontal = 1;
	}
	const sLONG state = inObject.IsEnabled() ? 1 : 2;
	const VRect title = { left, rect.fTop, left + width, rect.fTop + std::ceil(height) };
	if (title.GetWidth() > 0)
		DrawThemedTitle(inObject, GetThemeTextColor(kButton, 4, state, kTextColorProperty), inObject.fTitle, title, horizontal, 0, flags);
	context.SaveState();
	VRegion clip(rect.Inset(-2, -2));
	// The title's rectangle is taken out of the clip so that the frame's top line stops on both
	// sides of the text. With an empty title the line runs through.
	if (!inObject.fTitle.IsEmpty())
		clip.Subtract(title);
	context.ClipRegion(clip);
	VRect frame = inObject.GetContentRect();
	// Half a line down, so the top line meets the middle of the title: 7 pixels for a line height
	// of 15.
	frame.fTop += std::floor(lineHeight / 2);
	DrawThemeBackground(inObject, kButton, 4, state, frame);
	context.RestoreState();
}

void GCVI_Handler_WindowsTheme::DrawPopUpMenu(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawPopUpMenu(inObject);
		return;
	}
	if (SkipFormattedPopUp(inObject))
		return;
	VGraphicContext& context = inObject.GetContext();
	const VRect rect = inObject.GetContentRect();
	const sLONG textState = inObject.IsEnabled() ? 1 : 4;
	if (fVersions.fVista) {
		const sLONG state = ComboState(inObject);
		DrawThemeBackground(inObject, kComboBox, 5, state, rect);
		// From Vista on the arrow is a triangle of its own; the theme's button part serves for its
		// width but is not painted.
		const double buttonWidth = PartWidth(kComboBox, 6, state);
		const VRect button = { inObject.fRect.fRight - buttonWidth, rect.fTop, inObject.fRect.fRight, rect.fBottom };
		context.SaveState();
		context.SetLineColor(GetThemeTextColor(kButton, 1, textState, kTextColorProperty));
		DrawTriangle(context, button, 7, false);
		context.RestoreState();
		VRect content;
		Theme(kComboBox).GetBackgroundContentRect(5, state, rect, content);
		// The title ends where the arrow's area begins, and in a very narrow pop-up the rectangle
		// becomes empty rather than inverted.
		content.fRight = std::max(content.fLeft, button.fLeft);
		DrawThemedTitle(inObject, GetThemeTextColor(kButton, 1, textState, kTextColorProperty), inObject.fTitle, content, 0, 1, kVITextSingleLineCut);
		return;
	}
	// Before Vista the pop-up is a toolbar split button of two parts. An enabled one is painted in
	// the hot state, 2, even without the mouse, because toolbar buttons commonly show no frame in
	// their normal state.
	const sLONG state = inObject.IsEnabled() ? 2 : 4;
	const double arrowWidth = PartWidth(kToolbar, 4, state);
	const VRect arrow = { rect.fRight - arrowWidth, rect.fTop, rect.fRight, rect.fBottom };
	const VRect body = { rect.fLeft, rect.fTop, arrow.fLeft, rect.fBottom };
	DrawThemeBackground(inObject, kToolbar, 4, state, arrow);
	DrawThemeBackground(inObject, kToolbar, 3, state, body);
	VRect content;
	Theme(kToolbar).GetBackgroundContentRect(3, state, body, content);
	DrawThemedTitle(inObject, GetThemeTextColor(kButton, 1, textState, kTextColorProperty), inObject.fTitle, content.Offset(1, 0), 0, 1, kVITextSingleLineCut);
}

void GCVI_Handler_WindowsTheme::DrawComboBox(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawComboBox(inObject);
		return;
	}
	if (SkipFormattedPopUp(inObject))
		return;
	VGraphicContext& context = inObject.GetContext();
	const VRect rect = inObject.GetContentRect();
	const bool list = inObject.fWidgetKind == 26;
	const bool enabled = inObject.IsEnabled();
	VRect field;
	// From Vista on the combo box has theme parts for its whole surface; before that, an edit
	// field is painted and the button put into it. Either way, field becomes the area inside the
	// border.
	if (fVersions.fVista) {
		const sLONG state = ComboState(inObject);
		DrawThemeBackground(inObject, kComboBox, list ? 5 : 4, state, rect);
		Theme(kComboBox).GetBackgroundContentRect(list ? 5 : 4, state, rect, field);
	} else {
		DrawThemeBackground(inObject, kEdit, 1, 1, rect);
		Theme(kEdit).GetBackgroundContentRect(1, enabled ? 1 : 4, rect, field);
	}
	// The button's state is kept apart from ComboState. Mouse state 3 makes the frame hot but
	// leaves the button normal, and 21 presses the button without pressing the frame.
	sLONG buttonState = 1;
	switch (inObject.fMouseState) {
		case 1:
		case 21: buttonState = 3; break;
		case 22: buttonState = 2; break;
		default: break;
	}
	if (!enabled && buttonState != 2)
		buttonState = 4;
	// On Windows 8 a drop-down list's button does not follow the mouse, just the enabled state.
	if (list && fVersions.fEight)
		buttonState = enabled ? 1 : 4;
	const sLONG buttonPart = fVersions.fVista ? 6 : 1;
	VRect size;
	// If the theme has no such part the width is 0: no button is painted below, and the text gets
	// the field up to its right edge.
	const double buttonWidth = GetPartSize(kComboBox, buttonPart, buttonState, size) ? size.GetWidth() : 0;
	VRect button = { field.fRight - buttonWidth, field.fTop, field.fRight, field.fBottom };
	if (list) {
		button = { rect.fRight - buttonWidth, rect.fTop, rect.fRight, rect.fBottom };
		const double height = size.GetHeight();
		// A list's button normally fills the full height. If the field is lower than the part, the
		// part keeps its own height and is centred, even past the edges: 23 in a height of 20
		// starts 2 above the top and ends 1 below the bottom.
		if (field.GetHeight() < height) {
			const double top = rect.fTop + std::floor((rect.GetHeight() - height) / 2);
			button.fTop = top;
			button.fBottom = top + height;
		}
	}
	if (list && fVersions.fVista && !fVersions.fEight) {
		// Vista and 7 draw a drop-down list's arrow alone.
		context.SaveState();
		context.SetLineColor(GetThemeTextColor(kComboBox, 5, ComboState(inObject), kTextColorProperty));
		DrawTriangle(context, button, 7, false);
		context.RestoreState();
	} else if (buttonWidth > 0) {
		DrawThemeBackground(inObject, kComboBox, buttonPart, buttonState, button);
	}
	VRect text = { field.fLeft, field.fTop, std::max(field.fLeft, button.fLeft), field.fBottom };
	if (!(list && fVersions.fVista)) {
		text.fLeft += 2;
		text.fTop += 2;
		text.fBottom -= 2;
		text.fRight -= 1;
	}
	const VColor saved = inObject.fResolvedTextColor;
	VColor themeColor = GetThemeTextColor(kComboBox, list ? 5 : 4, ComboState(inObject), kTextColorProperty);
	if (!fVersions.fVista) {
		if (list && (inObject.fFlags & kVIObjCurrent)) {
			FillPixelRect(inObject, text, VWinClassicKit::GetSysColor(COLOR_HIGHLIGHT));
			// Both colours are set because DrawThemedTitle picks one of them: the theme's for
			// automatic text, the object's resolved one for text with its own colour.
			inObject.fResolvedTextColor = themeColor = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHTTEXT);
		} else if (list && !inObject.fUseDefaultBack) {
			FillPixelRect(inObject, text, inObject.fResolvedBackColor);
		}
		// Comes after the highlight so that a disabled list loses it. The theme colour is enough
		// here, since DrawThemedTitle uses it for every disabled object.
		if (!enabled) {
			FillPixelRect(inObject, text, VWinClassicKit::GetSysColor(COLOR_BTNFACE));
			themeColor = VWinClassicKit::GetSysColor(COLOR_GRAYTEXT);
		}
	}
	// When the form object draws the text of an editable combo box, the title is left out, as it
	// would appear twice. A list has its title drawn here in any case.
	if (!inObject.fFormObjectDrawsText || list)
		DrawThemedTitle(inObject, themeColor, inObject.fTitle, text, HorizontalIndex(inObject.fTextAlign), 1, kVITextSingleLineCut);
	inObject.fResolvedTextColor = saved;
	// Before Vista the highlight behind the text shows the focus of a list; from Vista on this
	// rectangle does.
	if (list && fVersions.fVista && (inObject.fFlags & kVIObjCurrent))
		DrawFocusRect(context, text);
}
