// The base's services: indicator content and graduations, animation steps, tab clicks, the
// office bevel (pixels), VIObj::Draw's choice of painter and the device-context switches.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ulmo;

namespace {

class BaseServicesTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	VIObj Indicator(sWORD inAppearance, const VRect& inRect)
	{
		VIObj object;
		object.fAppearance = inAppearance;
		object.SetFrameFromRect(inRect);
		object.fThermoInfo = &fThermo;
		return object;
	}
	std::vector<VDrawCall> Draw(VIObj& ioObject)
	{
		VRecordingGraphicContext context;
		GCVI_Handler::DrawObject(fPainter, context, ioObject, 0);
		return context.GetCalls();
	}
	// The one-pixel-wide, 4-high ticks beside the track of a horizontal indicator, by their
	// left edge.
	std::vector<double> TickColumns(const std::vector<VDrawCall>& inCalls) const
	{
		const double top = fThermo.fLabelsOnOtherSide ? fThermo.fTrackRect.fTop - 4 : fThermo.fTrackRect.fBottom;
		std::vector<double> columns;
		for (const VDrawCall& call : inCalls) {
			if (call.fOperation == "FillRect" && call.fArguments.size() == 4 && call.fArguments[2] - call.fArguments[0] == 1 && call.fArguments[1] == top && call.fArguments[3] == top + 4)
				columns.push_back(call.fArguments[0]);
		}
		return columns;
	}
	static std::vector<std::string> Texts(const std::vector<VDrawCall>& inCalls)
	{
		std::vector<std::string> texts;
		for (const VDrawCall& call : inCalls) {
			if (call.fOperation == "DrawText")
				texts.push_back(call.fText);
		}
		return texts;
	}

	GCVI_Handler_WindowsClassic fPainter;
	VI_ThermoRulerInfoBlock fThermo;
};

TEST_F(BaseServicesTest, IndicatorContentLeavesTheAllowanceOnTheLabelSide)
{
	struct Case {
		bool fGraduation, fLabels, fVertical, fOtherSide;
		VRect fContent;
	} cases[] = {
		{ false, false, false, false, { 10, 10, 110, 50 } },
		{ true, false, false, false, { 10, 10, 110, 30 } },
		{ false, true, false, true, { 10, 30, 110, 50 } },
		{ true, true, true, false, { 10, 10, 90, 50 } },
		{ false, true, true, true, { 30, 10, 110, 50 } },
	};
	for (const Case& test : cases) {
		fThermo.fGraduation = test.fGraduation;
		fThermo.fLabels = test.fLabels;
		fThermo.fVertical = test.fVertical;
		fThermo.fLabelsOnOtherSide = test.fOtherSide;
		VIObj bar = Indicator(kVIProgressIndicator, { 10, 10, 110, 50 });
		VRect content;
		fPainter.GetIndicatorContentRect(bar, content, 20);
		EXPECT_EQ(content, test.fContent) << test.fGraduation << test.fLabels << test.fVertical << test.fOtherSide;
	}
	// An allowance larger than the object leaves an empty rectangle, never an inverted one.
	fThermo.fVertical = false;
	fThermo.fLabelsOnOtherSide = false;
	VIObj flat = Indicator(kVIProgressIndicator, { 0, 0, 100, 12 });
	VRect content;
	fPainter.GetIndicatorContentRect(flat, content, 20);
	EXPECT_EQ(content, (VRect{ 0, 0, 100, 0 }));
}

TEST_F(BaseServicesTest, ProgressGraduationsAndLabelsUnderTheTrack)
{
	fThermo.fGraduation = true;
	fThermo.fLabels = true;
	fThermo.fGraduationCount = 5;
	fThermo.fValue = 50;
	VIObj bar = Indicator(kVIProgressIndicator, { 0, 0, 106, 40 });
	const std::vector<VDrawCall> calls = Draw(bar);
	EXPECT_EQ(fThermo.fTrackRect, (VRect{ 0, 0, 106, 20 }));
	// Ticks from 3 in on a 100-pixel run, below the track.
	EXPECT_EQ(TickColumns(calls), (std::vector<double>{ 3, 28, 53, 78, 103 }));
	EXPECT_EQ(Texts(calls), (std::vector<std::string>{ "0", "25", "50", "75", "100" }));
	for (const VDrawCall& call : calls) {
		if (call.fOperation == "DrawText") {
			EXPECT_GE(call.fArguments[1], 24); // under the ticks
		}
	}
}

TEST_F(BaseServicesTest, GraduationStepsAndDegenerateRanges)
{
	struct Case {
		double fMinimum, fMaximum, fStep;
		sLONG fCount;
		size_t fTicks;
	} cases[] = {
		{ 0, 10, 2.5, 0, 5 },
		{ 0, 10, 3, 0, 4 }, // 0, 3, 6, 9
		{ 5, 5, 1, 0, 0 }, // an empty range: no ticks
		{ 10, 0, 1, 0, 0 },
		{ 0, 10, 0, 0, 0 }, // neither count nor step
		{ 0, 1, 1e-9, 0, 1000 }, // a tiny step is capped
		{ 0, 10, 0, 1, 0 },
	};
	for (const Case& test : cases) {
		fThermo = {};
		fThermo.fGraduation = true;
		fThermo.fMinimum = test.fMinimum;
		fThermo.fMaximum = test.fMaximum;
		fThermo.fGraduationStep = test.fStep;
		fThermo.fGraduationCount = test.fCount;
		VIObj ruler = Indicator(kVIRuler, { 0, 0, 200, 40 });
		EXPECT_EQ(TickColumns(Draw(ruler)).size(), test.fTicks) << test.fMinimum << ".." << test.fMaximum << " by " << test.fStep;
	}
}

TEST_F(BaseServicesTest, RulerTicksFollowTheThumbCentreAndTheLabelsSide)
{
	fThermo.fGraduation = true;
	fThermo.fLabelsOnOtherSide = true;
	fThermo.fGraduationCount = 3;
	VIObj ruler = Indicator(kVIRuler, { 0, 0, 112, 40 });
	const std::vector<VDrawCall> calls = Draw(ruler);
	EXPECT_EQ(fThermo.fTrackRect, (VRect{ 0, 20, 112, 40 }));
	EXPECT_EQ(TickColumns(calls), (std::vector<double>{ 6, 56, 106 })); // above the track
}

// The same ruler in an image: ticks are whole black pixels, the labels above them.
TEST_F(BaseServicesTest, GraduationPixels)
{
	fThermo.fGraduation = true;
	fThermo.fLabels = true;
	fThermo.fLabelsOnOtherSide = true;
	fThermo.fGraduationCount = 3;
	VRefPtr<VImage> image = VImage::Create(112, 40);
	ASSERT_TRUE(image);
	const VColor background = VColor::FromRGB(0xD4D0C8);
	image->Fill(background);
	VImageGraphicContext context(*image);
	VIObj ruler = Indicator(kVIRuler, { 0, 0, 112, 40 });
	GCVI_Handler::DrawObject(fPainter, context, ruler, 0);
	for (sLONG x : { 6, 56, 106 }) {
		for (sLONG y = 16; y < 20; ++y)
			EXPECT_EQ(image->GetPixel(x, y), kBlackColor) << x << "," << y;
		EXPECT_EQ(image->GetPixel(x + 1, 17), background);
	}
	// Some ink of the labels in the allowance above the ticks.
	int ink = 0;
	for (sLONG y = 0; y < 15; ++y) {
		for (sLONG x = 0; x < 112; ++x)
			ink += image->GetPixel(x, y) != background;
	}
	EXPECT_GT(ink, 20);
}

TEST_F(BaseServicesTest, NextAnimationStep)
{
	VI_ThermoRulerInfoBlock block;
	sLONG interval = 0;
	block.fAsynchronous = true;
	EXPECT_TRUE(fPainter.NextAnimationStep(block, interval));
	EXPECT_EQ(block.fIndeterminatePosition, 1);
	EXPECT_EQ(interval, 100);
	block.fAsynchronous = false;
	EXPECT_TRUE(fPainter.NextAnimationStep(block, interval));
	EXPECT_EQ(block.fIndeterminatePosition, 6);
}

class ClickTabTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	void Make(int inCount, double inWidth)
	{
		for (int index = 0; index < inCount; ++index) {
			VI_TabInfo tab;
			tab.fLabel = VString("Tab number");
			fBlock.fTabs.push_back(tab);
		}
		fObject.fAppearance = kVITabControl;
		fObject.fWidgetKind = 16;
		fObject.SetFrameFromRect({ 0, 0, inWidth, 120 });
		fObject.fTabInfo = &fBlock;
	}
	static VPoint Centre(const VRect& inRect) { return { (inRect.fLeft + inRect.fRight) / 2, (inRect.fTop + inRect.fBottom) / 2 }; }

	GCVI_Handler_WindowsClassic fPainter;
	VIObj fObject;
	VI_TabInfoBlock fBlock;
};

TEST_F(ClickTabTest, AClickSelectsAnEnabledTab)
{
	Make(3, 400);
	fBlock.fTabs[2].fEnabled = false;
	EXPECT_EQ(fPainter.ClickTab(fObject, { 500, 5 }), -1); // beyond the strip
	ASSERT_FALSE(fBlock.fTabs[1].fRect.IsEmpty());
	const VRect second = fBlock.fTabs[1].fRect;
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(second)), 1);
	EXPECT_EQ(fBlock.fSelected, 1);
	EXPECT_EQ(fBlock.fClicked, 1);
	EXPECT_TRUE(fBlock.fChanged);
	EXPECT_TRUE(fBlock.fTabs[1].fSelected);
	EXPECT_FALSE(fBlock.fTabs[0].fSelected);
	// The selected tab again: clicked, unchanged.
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fTabs[1].fRect)), 1);
	EXPECT_FALSE(fBlock.fChanged);
	EXPECT_EQ(fBlock.fClickCount, 2);
	// A disabled tab, and a disabled control, take no click.
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fTabs[2].fRect)), -1);
	EXPECT_EQ(fBlock.fSelected, 1);
	fObject.fFlags &= uBYTE(~kVIObjEnabled);
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fTabs[0].fRect)), -1);
	EXPECT_EQ(fBlock.fSelected, 1);
	// The page is no tab.
	fObject.fFlags |= kVIObjEnabled;
	EXPECT_EQ(fPainter.ClickTab(fObject, { 200, 100 }), -1);
}

TEST_F(ClickTabTest, ArrowsScrollTheStripWithinTheList)
{
	Make(12, 300);
	EXPECT_EQ(fPainter.ClickTab(fObject, { 150, 100 }), -1); // the page; lays the strip out
	ASSERT_TRUE(fBlock.fOverflow);
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fLeftArrow)), -1);
	EXPECT_EQ(fBlock.fFirstVisible, 0);
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fRightArrow)), -1);
	EXPECT_EQ(fBlock.fFirstVisible, 1);
	// Scrolling stops while the arrows are still there to scroll back with.
	for (int click = 0; click < 20; ++click)
		EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fRightArrow)), -1);
	const sLONG last = fBlock.fFirstVisible;
	EXPECT_GT(last, 1);
	EXPECT_LT(last, 11);
	EXPECT_TRUE(fBlock.fOverflow);
	EXPECT_EQ(fPainter.ClickTab(fObject, Centre(fBlock.fLeftArrow)), -1);
	EXPECT_EQ(fBlock.fFirstVisible, last - 1);
	EXPECT_EQ(fBlock.fSelected, 0);
	// A click in the arrows' reserve between the squares names no tab.
	EXPECT_EQ(fPainter.ClickTab(fObject, { fBlock.fLeftArrow.fLeft - 1, Centre(fBlock.fLeftArrow).fY }), -1);
	// No block, no tab.
	VIObj bare;
	bare.fAppearance = kVITabControl;
	EXPECT_EQ(fPainter.ClickTab(bare, { 1, 1 }), -1);
}

// A selection moved since the last drawing scrolls the strip as little as it takes to show the
// selected tab whole; otherwise the strip stays where the arrows put it.
TEST_F(ClickTabTest, AMovedSelectionScrollsIntoTheStrip)
{
	Make(12, 300);
	auto layOut = [&] { (void)fPainter.ClickTab(fObject, { 150, 100 }); };
	auto shownWhole = [&](sLONG inIndex) {
		return inIndex >= fBlock.fFirstVisible && inIndex <= fBlock.fLastVisible && fBlock.fTabs[size_t(inIndex)].fRect.fRight <= fBlock.fLeftArrow.fLeft;
	};
	layOut();
	ASSERT_TRUE(fBlock.fOverflow);
	EXPECT_FALSE(shownWhole(9));
	struct Case {
		sLONG fSelected, fFirstBefore;
		bool fMoved;
	};
	for (const Case& c : { Case{ 9, 0, true }, Case{ 11, 0, true }, Case{ 0, 6, true }, Case{ 3, 2, true }, Case{ 9, 0, false }, Case{ 0, 6, false } }) {
		SCOPED_TRACE(testing::Message() << "selected " << c.fSelected << " from " << c.fFirstBefore << (c.fMoved ? " moved" : ""));
		fBlock.fFirstVisible = c.fFirstBefore;
		fBlock.fSelected = c.fSelected;
		fBlock.fSelectionMoved = c.fMoved;
		layOut();
		if (!c.fMoved) {
			EXPECT_EQ(fBlock.fFirstVisible, c.fFirstBefore);
			continue;
		}
		EXPECT_TRUE(shownWhole(c.fSelected));
		// As little as it takes: one tab less scrolled would hide it, or none is needed.
		if (fBlock.fFirstVisible != c.fFirstBefore && fBlock.fFirstVisible > 0 && c.fSelected > c.fFirstBefore) {
			--fBlock.fFirstVisible;
			fBlock.fSelectionMoved = false;
			layOut();
			EXPECT_FALSE(shownWhole(c.fSelected));
		}
		if (c.fSelected >= c.fFirstBefore && c.fSelected <= 2 + c.fFirstBefore) {
			EXPECT_EQ(fBlock.fFirstVisible, c.fFirstBefore);
		}
	}
}

// The office bevel drawn into an image: its pixels by state.
TEST(OfficeBevelTest, FlatAtRestFramedWhenHotPressedOrSet)
{
	GCVI_Handler_WindowsClassic painter;
	painter.Init();
	const VColor background = VColor::FromRGB(0xD4D0C8);
	const VColor accent = VColor::FromRGB(0x0A246A);
	struct Case {
		sLONG fMouse, fValue;
		bool fEnabled, fFramed;
	} cases[] = {
		{ 0, 0, true, false },
		{ 3, 0, true, true },
		{ 1, 0, true, true },
		{ 0, 1, true, true },
		{ 3, 0, false, false },
	};
	for (const Case& test : cases) {
		VRefPtr<VImage> image = VImage::Create(60, 30);
		ASSERT_TRUE(image);
		image->Fill(background);
		VImageGraphicContext context(*image);
		VIObj bevel;
		VI_BevelInfoBlock block;
		block.fBevelStyle = 7;
		block.fPopUpArrowMode = 2;
		bevel.fAppearance = kVIBevelButton;
		bevel.fWidgetKind = 18;
		bevel.fBevelInfo = &block;
		bevel.fMouseState = test.fMouse;
		bevel.fValue = test.fValue;
		if (!test.fEnabled)
			bevel.fFlags = 0;
		bevel.SetFrameFromRect({ 5, 5, 55, 25 });
		GCVI_Handler::DrawObject(painter, context, bevel, 0);
		EXPECT_EQ(block.fArrowRect, (VRect{ 44, 5, 55, 25 }));
		EXPECT_EQ(block.fButtonArea, (VRect{ 7, 7, 44, 23 }));
		const VColor corner = image->GetPixel(5, 5);
		const VColor inside = image->GetPixel(8, 8);
		EXPECT_EQ(corner == accent, test.fFramed) << test.fMouse << "/" << test.fValue;
		EXPECT_EQ(image->GetPixel(44, 20) == accent, test.fFramed); // the arrow part's separator
		if (test.fFramed) {
			// A tint of the accent: lighter than it, bluer than grey.
			EXPECT_GT(inside.fRed, accent.fRed);
			EXPECT_GT(inside.fBlue, inside.fRed);
		} else {
			EXPECT_EQ(inside, background);
		}
		// The arrow: a black (shadow when disabled) row at the arrow rectangle's centre.
		const VColor arrow = image->GetPixel(49, 14);
		EXPECT_EQ(arrow, test.fEnabled ? kBlackColor : VColor::FromRGB(0x808080)) << test.fMouse;
	}
}

// A painter that counts what it was asked to draw.
class CountingPainter : public GCVI_Handler {
public:
	explicit CountingPainter(sLONG inLook)
		: fLook(inLook)
	{}
	sLONG GetLookCode() const override { return fLook; }
	void DrawPushButton(VIObj&) override { ++fDrawn; }
	sLONG fLook;
	int fDrawn = 0;
};

TEST(VIObjDrawTest, ObjectPainterThenGivenThenManager)
{
	CountingPainter own(3), given(3);
	VRecordingGraphicContext context;
	VIObj button;
	button.SetWidgetKind(2, kVIPushButton);
	button.SetFrameFromRect({ 0, 0, 80, 24 });
	VI_Manager::Destroy();
	EXPECT_FALSE(button.Draw(context, 0, nullptr)); // no manager, no painter
	EXPECT_TRUE(button.Draw(context, 0, &given));
	EXPECT_EQ(given.fDrawn, 1);
	button.fPainter = &own;
	EXPECT_TRUE(button.Draw(context, 0, &given));
	EXPECT_EQ(own.fDrawn, 1);
	EXPECT_EQ(given.fDrawn, 1);
	EXPECT_EQ(button.fContext, nullptr); // unbound after drawing
	// The manager's: its screen painter, or its printer painter for a printing object.
	button.fPainter = nullptr;
	VI_Manager::Create();
	VRecordingGraphicContext screen;
	EXPECT_TRUE(button.Draw(screen, 0, kVIPainterMarker));
	EXPECT_FALSE(screen.GetCalls().empty());
	button.fPrinting = true;
	button.fBackColor = VQzColor(kColorCodeAutomaticBackground, kRGBAWhite);
	EXPECT_TRUE(button.Draw(screen, 0, nullptr));
	VI_Manager::Destroy();
}

TEST(HDCChecksTest, SwitchesRememberTheFlagAndTheHandOver)
{
	EnableHDCChecks(true);
	EXPECT_TRUE(AreHDCChecksEnabled());
	EXPECT_TRUE(AreHDCChecksHandedOver());
	SuspendHDCChecks();
	EXPECT_TRUE(AreHDCChecksEnabled());
	EXPECT_FALSE(AreHDCChecksHandedOver());
	ResumeHDCChecks();
	EXPECT_TRUE(AreHDCChecksHandedOver());
	EnableHDCChecks(false);
	EXPECT_FALSE(AreHDCChecksHandedOver());
	ResumeHDCChecks(); // off stays off
	EXPECT_FALSE(AreHDCChecksHandedOver());
	EXPECT_FALSE(AreHDCChecksEnabled());
}

} // namespace
