#pragma once

// The classic look: every widget drawn with the classic kit's frame controls and edges and
// the system colours. The themed painter falls back to it whenever themes are off.

#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VPictureData_Animator.h"

#include <memory>

class GCVI_Handler_WindowsClassic : public GCVI_Handler {
public:
	GCVI_Handler_WindowsClassic() = default;

	ulmo::sLONG GetLookCode() const override { return 3; }

	void Init() override;
	// The chasing-arrows strips, 32 and 16 pixels; one that does not resolve stays empty.
	void LoadPictures() override;
	void Release() override;
	const VPictureData_Animator* GetAnimator(bool inLarge) const { return (inLarge ? fArrows32 : fArrows16).get(); }

	void GetContentRect(VIObj& inObject, ulmo::VRect& outRect) override;
	void GetColors(VIObj& inObject, ulmo::VColor& outText, ulmo::VColor& outBack) override;
	bool GetBestSize(VIObj& ioObject, ulmo::VRect& outSize, ulmo::sWORD inMaxWidth) override;
	ulmo::VFont RetainFont(ulmo::sWORD inAppearance, ulmo::sBYTE inWidgetKind, double inScale, ulmo::sLONG inFontKind) override;
	bool NeedsBackgroundBehind(const VIObj& inObject) override { return inObject.fAppearance == kVIBevelButton || inObject.fAppearance == kVIPictureButton; }

	void DrawPlainArea(VIObj& inObject) override;
	void DrawPushButton(VIObj& inObject) override;
	void DrawCheckOrRadio(VIObj& inObject) override;
	void DrawFieldFrame(VIObj& inObject) override;
	void DrawButtonGrid(VIObj& inObject) override;
	void DrawComboBox(VIObj& inObject) override;
	void DrawPopUpMenu(VIObj& inObject) override;
	void DrawGroupBox(VIObj& inObject) override;
	void DrawThreeDFrame(VIObj& inObject) override;
	void DrawSplitter(VIObj& inObject) override;
	void DrawScrollBar(VIObj&) override {} // its parts are hit-tested only
	void DrawProgressIndicator(VIObj& ioObject) override;
	void DrawRuler(VIObj& ioObject) override;
	void DrawStepper(VIObj& ioObject) override;
	// Scroll bars: 3 and 4 the arrows, 7 the thumb, 5 and 6 the areas before and after it.
	ulmo::sLONG HitTestPart(VIObj& inObject, const ulmo::VPoint& inPoint, ulmo::VRect* outRect = nullptr) override;
	void DrawTabControl(VIObj& ioObject) override;
	void LayoutTabs(VIObj& ioObject) override;
	// 1 step for chasing arrows, else 5, every 100 milliseconds.
	bool NextAnimationStep(VI_ThermoRulerInfoBlock& ioBlock, ulmo::sLONG& outInterval) override;
	void LayoutBevel(VIObj& ioObject) override;
	void DrawBevelFrame(VIObj& ioObject) override;
	void DrawBevelArrow(VIObj& ioObject, const ulmo::VRect& inRect) override;
	bool SetBevelTextColor(VIObj& ioObject) override;
	void DrawRectangle(VIObj& ioObject) override;
	void DrawRoundRectangle(VIObj& ioObject) override;
	void DrawOval(VIObj& ioObject) override;
	void DrawLine(VIObj& ioObject) override;
	// Twice the corner radius, capped to half the smaller side (truncated), never below 0.
	static double GetCornerDiameter(const VIObj& inObject);

	bool GetSymbolicColor(ulmo::sWORD inCode, ulmo::VColor& outColor, ulmo::sLONG inFontKind) override;
	ulmo::sWORD GetEffectiveBorderStyle(const VIObj& inObject) override { return ClassicBorderStyle(inObject); }

	static void DrawFocusRect(ulmo::VGraphicContext& inContext, const ulmo::VRect& inRect);

	const ulmo::VColor& GetShadowColor() const { return fShadow; }
	const ulmo::VColor& GetFaceColor() const { return fFace; }
	const ulmo::VColor& GetHighlightColor() const { return fHighlight; }
	const ulmo::VColor& GetDarkShadowColor() const { return fDarkShadow; }

protected:
	// What a tab adds to its label and picture, and the strip's depth over the tab height.
	struct TabMetrics {
		double fLengthExtra = 8;
		double fHeightExtra = 0; // added to the larger of line and picture height
		double fLabelExtra = 5; // label height over the tab height
		double fStripExtra = 7; // strip depth over the tab height
	};
	// The strip laid out; when the block says the selection changed since the last drawing, the
	// strip scrolls as little as it takes to show the selected tab whole.
	void LayoutTabsWith(VIObj& ioObject, const TabMetrics& inMetrics);
	void LayoutTabStrip(VIObj& ioObject, const TabMetrics& inMetrics);
	// The torn edge of an overflowing strip's last visible tab, where it reaches the arrows.
	void DrawTornTabEdge(VIObj& ioObject, ulmo::sLONG inSide);
	// The border style with the system style resolved the classic way.
	static ulmo::sWORD ClassicBorderStyle(const VIObj& inObject);
	// Alignment code to horizontal index: 8 left 0, 11 centre 1, 9 right 2, else 7.
	static ulmo::sLONG HorizontalIndex(ulmo::sWORD inAlignment);
	// The title in the object's resolved text colour, or embossed when it is disabled.
	// A check box's or radio button's title measured as styled text in the box (single line).
	void MeasureStyledTitle(VIObj& inObject, const ulmo::VRect& inBox, double& outWidth, double& outHeight);
	void DrawClassicTitle(VIObj& inObject, const ulmo::VString& inText, const ulmo::VRect& inRect, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, ulmo::uLONG inTextFlags);
	void FillPixelRect(VIObj& inObject, const ulmo::VRect& inRect, const ulmo::VColor& inColor);
	// One pixel on, one off along the inside of the rectangle.
	static void FrameDotted(ulmo::VGraphicContext& inContext, const ulmo::VRect& inRect, const ulmo::VColor& inColor, double inWidth = 1);
	static void FrameRoundRect(ulmo::VGraphicContext& inContext, const ulmo::VRect& inRect, double inDiameter, const ulmo::VColor& inColor, double inWidth, ulmo::sLONG inPattern = 1000);
	static void Line(ulmo::VGraphicContext& inContext, double inX1, double inY1, double inX2, double inY2, const ulmo::VColor& inColor);

private:
	ulmo::VColor fShadow;
	ulmo::VColor fFace;
	ulmo::VColor fHighlight;
	ulmo::VColor fDarkShadow;
	std::unique_ptr<VPictureData_Animator> fArrows32;
	std::unique_ptr<VPictureData_Animator> fArrows16;
};
