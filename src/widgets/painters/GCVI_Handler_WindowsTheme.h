#pragma once

// The themed look: control parts drawn by the desktop's visual styles (XWinUxTheme). Every
// operation asks IsThemed first and draws like the classic painter when the application is
// not themed; the tab control's content rectangle (grown by 5), the combo box hit test and
// IsButtonLike do not depend on it. Shapes, button grids, the 3D frame, splitters and the
// office bevel stay classic.

#include "platform/paint/VImage.h"
#include "platform/panes/XWinUxTheme.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

class GCVI_Handler_WindowsTheme : public GCVI_Handler_WindowsClassic {
public:
	// The desktop's releases; the defaults are the newest look the painter was drawn against.
	struct Versions {
		bool fVista = true;
		bool fSeven = true;
		bool fEight = false;
	};
	// The releases read from the desktop (VSystem).
	GCVI_Handler_WindowsTheme();
	explicit GCVI_Handler_WindowsTheme(const Versions& inVersions)
		: fVersions(inVersions)
	{}

	bool IsThemed() const override;
	void Init() override;
	// The classic pictures and the question-mark icons of help bevels, 24 and 16 pixels.
	void LoadPictures() override;
	void Release() override;
	void GetContentRect(VIObj& inObject, ulmo::VRect& outRect) override;
	void GetColors(VIObj& inObject, ulmo::VColor& outText, ulmo::VColor& outBack) override;
	bool IsButtonLike(const VIObj& inObject) override;
	bool GetBestSize(VIObj& ioObject, ulmo::VRect& outSize, ulmo::sWORD inMaxWidth) override;
	// Themed: the TEXTSTYLE font of the font kind, else the message-box font, else classic.
	ulmo::VFont RetainFont(ulmo::sWORD inAppearance, ulmo::sBYTE inWidgetKind, double inScale, ulmo::sLONG inFontKind) override;
	bool NeedsBackgroundBehind(const VIObj& inObject) override;
	bool GetThemedContentRect(VIObj& inObject, ulmo::VRect& outRect) override;
	void GetListTextRect(VIObj& inObject, ulmo::VRect& outRect) override;
	bool NextAnimationStep(VI_ThermoRulerInfoBlock& ioBlock, ulmo::sLONG& outInterval) override;
	// Combo boxes, themed or not: 10 in the button at the right, else 1.
	ulmo::sLONG HitTestPart(VIObj& inObject, const ulmo::VPoint& inPoint, ulmo::VRect* outRect = nullptr) override;

	void DrawPushButton(VIObj& inObject) override;
	void DrawCheckOrRadio(VIObj& inObject) override;
	void DrawFieldFrame(VIObj& inObject) override;
	void DrawProgressIndicator(VIObj& ioObject) override;
	void DrawStepper(VIObj& ioObject) override;
	void DrawRuler(VIObj& ioObject) override;
	void DrawTabControl(VIObj& ioObject) override;
	void DrawComboBox(VIObj& inObject) override;
	void DrawPopUpMenu(VIObj& inObject) override;
	void DrawGroupBox(VIObj& inObject) override;
	void DrawScrollBar(VIObj& ioObject) override;
	void LayoutTabs(VIObj& ioObject) override;
	bool GetSymbolicColor(ulmo::sWORD inCode, ulmo::VColor& outColor, ulmo::sLONG inFontKind) override;
	void LayoutBevel(VIObj& ioObject) override;
	void DrawBevelFrame(VIObj& ioObject) override;
	bool SetBevelTextColor(VIObj& ioObject) override;
	// The system border (6) drawn here, answered -1; other styles as they are.
	ulmo::sWORD GetEffectiveBorderStyle(const VIObj& inObject) override;

	// BUTTON part 1's state: 5 default look, 1 normal, 4 disabled, 3 pressed, 2 hot.
	static ulmo::sLONG PushButtonState(const VIObj& inObject);
	// BUTTON part 3 (check box) or 2 (radio button) state by mouse state and value.
	static ulmo::sLONG CheckOrRadioState(const VIObj& inObject);
	// The part's size with the visual styles' corrections; false when the theme has none.
	bool GetPartSize(ulmo::eUxThemeName inClass, ulmo::sLONG inPart, ulmo::sLONG inState, ulmo::VRect& outSize) const;
	// The part's text colour, else BUTTON part 1's in the state, else the button text colour.
	ulmo::VColor GetThemeTextColor(ulmo::eUxThemeName inClass, ulmo::sLONG inPart, ulmo::sLONG inState, ulmo::sLONG inProperty) const;
	// Printing (unless the context scales already): from 72 dpi to the device's resolution,
	// each edge rounded to the nearest pixel, halves away from zero.
	static void ScaleRectToDevice(const VIObj& inObject, ulmo::VRect& ioRect);
	bool DrawThemeBackground(VIObj& inObject, ulmo::eUxThemeName inClass, ulmo::sLONG inPart, ulmo::sLONG inState, const ulmo::VRect& inRect);
	// The picture that moves along horizontal indeterminate indicators; none by default.
	void SetMarqueePicture(ulmo::VImage* inPicture) { fMarquee = ulmo::VRefPtr<ulmo::VImage>(inPicture); }
	// The help icon of that side (24 or 16); null before LoadPictures.
	const ulmo::VImage* GetQuestionIcon(ulmo::sLONG inSize) const { return inSize >= 24 ? fQuestion24.Get() : fQuestion16.Get(); }
	// A question mark, white on a blue disc, drawn at the side given.
	static ulmo::VRefPtr<ulmo::VImage> MakeQuestionIcon(ulmo::sLONG inSize);

private:
	static ulmo::XWinUxTheme& Theme();
	// The theme with a class opened for the calls that follow.
	static ulmo::XWinUxTheme& Theme(ulmo::eUxThemeName inClass);
	// The pop-up's and combo box's state of COMBOBOX parts by mouse state.
	static ulmo::sLONG ComboState(const VIObj& inObject);
	double PartWidth(ulmo::eUxThemeName inClass, ulmo::sLONG inPart, ulmo::sLONG inState) const;
	// The title in the themed text colour when the object's colour is automatic or it is
	// disabled, else in its own; never embossed.
	void DrawThemedTitle(VIObj& inObject, const ulmo::VColor& inThemeColor, const ulmo::VString& inText, const ulmo::VRect& inRect, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, ulmo::uLONG inFlags);
	void GetTabMargins(double& outLeft, double& outRight, double& outTop, double& outBottom) const;

	// The screen's pixels per inch that theme font heights are given in.
	static constexpr double kScreenPixelsPerInch = 72;

	Versions fVersions;
	ulmo::VRefPtr<ulmo::VImage> fMarquee;
	ulmo::VRefPtr<ulmo::VImage> fQuestion24, fQuestion16;
	bool fCanUseBackgroundEx = false;
	ulmo::sLONG fIndeterminateStep = 2;
	ulmo::sLONG fIndeterminateInterval = 10;
};
