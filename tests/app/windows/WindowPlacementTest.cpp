// Window placement: pulling frames back onto the working areas, placing by codes, the main
// frame's coordinates in MDI mode, and the placement record.

#include "app/windows/WindowPlacement.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

VRect XYWH(double inX, double inY, double inW, double inH) { return VRect::FromSize(inX, inY, inW, inH); }

TEST(FitRectToWorkingAreas, PullsFramesBackOntoAScreen)
{
	const VRect area = XYWH(0, 0, 1000, 800);
	const VRect second = XYWH(1000, 0, 800, 600);
	struct Case {
		const char* what;
		VRect in;
		bool allScreens;
		VRect out;
	};
	const Case cases[] = {
		{ "inside stays", XYWH(100, 100, 300, 200), true, XYWH(100, 100, 300, 200) },
		{ "only in the left margin: pulled in", XYWH(-300, 100, 340, 200), false, XYWH(0, 100, 340, 200) },
		{ "only in the bottom margin: pulled up", XYWH(100, 760, 300, 200), false, XYWH(100, 600, 300, 200) },
		{ "wholly right: right edge on the area's", XYWH(1200, 100, 300, 200), false, XYWH(700, 100, 300, 200) },
		{ "wholly right and wider: left edge, then cut", XYWH(1200, 100, 1300, 200), false, XYWH(0, 100, 1000, 200) },
		{ "top above the area: moved down, x kept", XYWH(100, -40, 300, 200), false, XYWH(100, 0, 300, 200) },
		{ "wholly above", XYWH(100, -400, 300, 200), false, XYWH(100, 0, 300, 200) },
		{ "too tall: cut", XYWH(100, 10, 300, 2000), false, XYWH(100, 10, 300, 800) },
		{ "on the second screen: stays, cut to its size", XYWH(1100, 100, 900, 700), true, XYWH(1100, 100, 800, 600) },
		{ "second screen in MDI: brought to the first", XYWH(1100, 100, 300, 200), false, XYWH(700, 100, 300, 200) },
	};
	for (const Case& c : cases) {
		VRect rect = c.in;
		double dx = -1, dy = -1, dw = -1, dh = -1;
		FitRectToWorkingAreas(rect, { area, second }, c.allScreens, &dx, &dy, &dw, &dh);
		EXPECT_EQ(rect, c.out) << c.what;
		EXPECT_DOUBLE_EQ(dx, c.out.fLeft - c.in.fLeft) << c.what;
		EXPECT_DOUBLE_EQ(dy, c.out.fTop - c.in.fTop) << c.what;
		EXPECT_DOUBLE_EQ(dw, c.out.GetWidth() - c.in.GetWidth()) << c.what;
		EXPECT_DOUBLE_EQ(dh, c.out.GetHeight() - c.in.GetHeight()) << c.what;
	}
	VRect untouched = XYWH(5000, 5000, 10, 10);
	double dx = -1;
	FitRectToWorkingAreas(untouched, {}, true, &dx, nullptr, nullptr, nullptr);
	EXPECT_EQ(untouched, XYWH(5000, 5000, 10, 10));
	EXPECT_EQ(dx, 0);
}

TEST(PlaceRectInArea, CodesAndTheirDefaults)
{
	const VRect area = XYWH(0, 20, 1000, 800);
	const VRect frame = XYWH(300, 300, 400, 200);
	struct Case {
		int h, v;
		double ho, vo;
		bool windowRules;
		VRect out;
	};
	const Case cases[] = {
		{ 0, 0, 10, 15, false, XYWH(10, 35, 400, 200) },
		{ 1, 1, 5, 5, false, XYWH(305, 325, 400, 200) },
		{ 2, 2, 10, 10, false, XYWH(590, 610, 400, 200) },
		{ 3, 3, 10, 10, false, XYWH(10, 30, 980, 780) },
		{ 5, 7, 7, 9, false, XYWH(307, 229, 400, 200) }, // the default rules take the offsets here
		{ 5, 7, 7, 9, true, XYWH(300, 220, 400, 200) }, // and not when placing a window
		{ 8, 8, 7, 9, false, XYWH(307, 229, 400, 200) },
		{ 8, 8, 7, 9, true, XYWH(300, 300, 400, 200) }, // 8 keeps the window where it is
		{ 0, 8, 40, 40, true, XYWH(40, 300, 400, 200) },
	};
	for (const Case& c : cases)
		EXPECT_EQ(PlaceRectInArea(frame, area, c.h, c.v, c.ho, c.vo, c.windowRules), c.out) << c.h << "," << c.v << " window " << c.windowRules;
}

class PlacedWindows : public ::testing::Test {
protected:
	void SetUp() override { VWindowMgr::Get().SetScreens({ XYWH(0, 0, 1000, 800), XYWH(1000, 0, 800, 600) }); }
	void TearDown() override
	{
		SetMainFrameWindow(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
	}
	// A window whose content is 20 below its frame's top.
	VWindow* NewWindow(const VRect& inFrame, VWindow* inParent = nullptr)
	{
		return VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft, inFrame.fTop + 20, inFrame.fRight, inFrame.fBottom }, 2, inParent);
	}
};

TEST_F(PlacedWindows, PlacingAndFittingMoveTheWindow)
{
	VWindow* window = NewWindow(XYWH(1200, 100, 300, 220));
	FitWindowToScreen(window, false, true); // the second screen holds it: nothing to do
	EXPECT_EQ(window->GetFrame(), XYWH(1200, 100, 300, 220));
	VWindow* lost = NewWindow(XYWH(3000, -500, 300, 220));
	FitWindowToScreen(lost, true, false);
	EXPECT_EQ(lost->GetFrame(), XYWH(700, 0, 300, 220));
	EXPECT_EQ(lost->GetContentRect(), XYWH(700, 20, 300, 200));

	PlaceWindowOnScreen(window, 3, 3, 10, 10);
	EXPECT_EQ(window->GetFrame(), XYWH(10, 10, 980, 780));
	PlaceWindowOnScreen(window, 2, 8, 0, 0);
	EXPECT_EQ(window->GetFrame(), XYWH(20, 10, 980, 780));
	VRect placed;
	PlaceRectOnScreen(placed, window, 0, 0, 40, 40);
	EXPECT_EQ(placed, XYWH(40, 40, 980, 780));
	EXPECT_EQ(window->GetFrame(), XYWH(20, 10, 980, 780)) << "placing a rectangle moves nothing";
	PlaceRectOnScreen(placed, nullptr, 0, 0, 40, 40);
	EXPECT_TRUE(placed.IsEmpty());
	PlaceWindowOnScreen(nullptr, 0, 0, 0, 0);

	VRect area;
	EXPECT_TRUE(GetWorkingAreaRect(1, area));
	EXPECT_EQ(area, XYWH(1000, 0, 800, 600));
	EXPECT_FALSE(GetWorkingAreaRect(2, area));
}

TEST_F(PlacedWindows, MainFrameCoordinates)
{
	VWindow* frame = NewWindow(XYWH(10, 20, 800, 620)); // content at 10, 40: 800 x 600
	VWindow* child = NewWindow(XYWH(110, 140, 300, 220), frame);
	VWindow* loose = NewWindow(XYWH(500, 500, 100, 120));
	EXPECT_EQ(GetWindowContentRectGlobal(child), XYWH(110, 160, 300, 200)) << "single-window mode";
	SetMainFrameWindow(frame);
	const VRect inFrame = XYWH(100, 120, 300, 200);
	EXPECT_EQ(GetWindowContentRectGlobal(child), inFrame);
	EXPECT_EQ(MainFrameRectToGlobal(inFrame), child->GetContentRect());
	EXPECT_EQ(GetWindowContentRectGlobal(loose), loose->GetContentRect()) << "not in the frame";
	EXPECT_EQ(GetWindowContentRectLocal(child), XYWH(0, 0, 300, 200));
	VRect area;
	ASSERT_TRUE(GetWorkingAreaRect(0, area));
	EXPECT_EQ(area, XYWH(0, kMenuBarHeight, 800, 600 - kMenuBarHeight)) << "below the frame's bar";
	EXPECT_TRUE(GetWorkingAreaRect(5, area)) << "the frame is every screen's area";

	// Fitting in the frame: the child's frame lies in frame coordinates.
	child->SetFrame(XYWH(10 + 900, 40 + 100, 300, 220));
	FitWindowToScreen(child, true, true);
	EXPECT_EQ(GetWindowContentRectGlobal(child), XYWH(500, 100 + 20, 300, 200));

	EXPECT_TRUE(GetWindowContentRectGlobal(nullptr).IsEmpty());
	EXPECT_TRUE(MainFrameRectToGlobal(XYWH(0, 0, 1, 1)) == XYWH(10, 40, 1, 1));
}

TEST(VQzWindowPlacement, DefaultsAndOptionalValues)
{
	VQzWindowPlacement placement;
	EXPECT_EQ(placement.GetHorizontalCode(), 7);
	EXPECT_EQ(placement.GetVerticalCode(), 7);
	float value = -1;
	EXPECT_FALSE(placement.GetWidth(value));
	EXPECT_EQ(value, -1);
	const float width = 600;
	placement.SetWidth(&width);
	placement.Set(0, 2, 40, 30);
	VQzWindowPlacement copy = placement;
	ASSERT_TRUE(copy.GetWidth(value));
	EXPECT_EQ(value, 600);
	EXPECT_EQ(copy.GetVerticalCode(), 2);
	EXPECT_EQ(copy.GetHorizontalOffset(), 40);
	copy.SetWidth(nullptr);
	EXPECT_FALSE(copy.GetWidth(value));
	placement.Reset();
	EXPECT_FALSE(placement.GetWidth(value));
	EXPECT_EQ(placement.GetHorizontalOffset(), 0);
	EXPECT_EQ(placement.GetVerticalCode(), 7);
}

} // namespace
