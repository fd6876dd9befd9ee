// The main frame window: placed from "MDI.json", the windows' frame while it lives, its
// bounds written back when it closes, and laid out right to left only for a right-to-left
// interface whose database asks for inverted objects.

#include "app/win32/MainFrameWindow.h"
#include "app/windows/WindowPlacement.h"
#include "platform/base/VFolder.h"
#include "platform/panes/VWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ulmo;

namespace {

class MainFrame : public ::testing::Test {
protected:
	void SetUp() override { VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1920, 1080) }); }
	void TearDown() override
	{
		CloseMainFrame(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
	}
	VRefPtr<VFolder> Bounds() { return VRefPtr<VFolder>(new VFolder(VFilePath(VString((fTemp.GetPath().string() + "/").c_str()))), false); }

	qztest::TempFolder fTemp{ "qz-frame" };
};

TEST_F(MainFrame, PlacedFromTheBoundsFileAndWrittenBack)
{
	std::ofstream(fTemp.Path("MDI.json")) << R"({"bounds":{"left":10,"top":20,"width":800,"height":600}})";
	VWindow* frame = CreateMainFrameWindow(VString("Shop"), Bounds().Get());
	ASSERT_NE(frame, nullptr);
	EXPECT_EQ(frame->GetFrame(), VRect::FromSize(10, 20, 800, 600));
	EXPECT_EQ(frame->GetContentRect(), frame->GetFrame()) << "no title bar of its own";
	EXPECT_TRUE(frame->IsVisible());
	EXPECT_EQ(frame->GetTitle().ToUTF8(), "Shop");
	EXPECT_EQ(GetMainFrameWindow(), frame);
	EXPECT_EQ(CreateMainFrameWindow(VString("Other"), Bounds().Get()), frame) << "one frame";

	frame->SetFrame(VRect::FromSize(30, 40, 700, 500));
	CloseMainFrame(Bounds().Get());
	EXPECT_EQ(GetMainFrameWindow(), nullptr);
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(frame));
	std::ifstream written(fTemp.Path("MDI.json"));
	std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
	for (const char* member : { "\"left\":30", "\"top\":40", "\"width\":700", "\"height\":500" })
		EXPECT_NE(text.find(member), std::string::npos) << text;
}

TEST_F(MainFrame, UnreachableOrMissingBoundsFallBackToTheScreen)
{
	for (const char* content : { "", R"({"bounds":{"left":5000,"top":20,"width":800,"height":600}})" }) {
		if (*content)
			std::ofstream(fTemp.Path("MDI.json")) << content;
		VWindow* frame = CreateMainFrameWindow(VString("Shop"), Bounds().Get());
		ASSERT_NE(frame, nullptr);
		EXPECT_EQ(frame->GetFrame(), VRect::FromSize(0, 0, 1920, 1080)) << content;
		CloseMainFrame(nullptr);
	}
	// A frame the server closed on its own is no frame any more.
	VWindow* frame = CreateMainFrameWindow(VString("Shop"), nullptr);
	VWindowMgr::Get().CloseWindow(frame);
	EXPECT_EQ(GetMainFrameWindow(), nullptr);
	VRect area;
	ASSERT_TRUE(GetWorkingAreaRect(0, area));
	EXPECT_EQ(area, VRect::FromSize(0, 0, 1920, 1080));
}

TEST_F(MainFrame, RightToLeftOnlyForARightToLeftInterfaceWithInvertedObjects)
{
	VWindow* frame = CreateMainFrameWindow(VString("Shop"), nullptr);
	ASSERT_NE(frame, nullptr);
	struct Case {
		bool fRightToLeft;
		sLONG fInversion;
		bool fMirrored;
	};
	const Case cases[] = { { true, 2, true }, { true, 0, false }, { true, 1, false }, { false, 2, false }, { true, 2, true } };
	bool before = false;
	for (const Case& c : cases) {
		EXPECT_EQ(SetMainWindowRightToLeft(c.fRightToLeft, c.fInversion), before) << c.fRightToLeft << " " << c.fInversion;
		EXPECT_EQ(VWindowMgr::IsMainWindowLayoutRTL(), c.fMirrored) << c.fRightToLeft << " " << c.fInversion;
		EXPECT_EQ(VWindowMgr::IsWindowLayoutRTL(frame), c.fMirrored) << c.fRightToLeft << " " << c.fInversion;
		before = c.fMirrored;
	}
	EXPECT_TRUE(SetMainWindowRightToLeft(false, 0));
	EXPECT_FALSE(VWindowMgr::IsWindowLayoutRTL(frame));
}

// Laid out right to left, the frame's coordinates run from its content's right edge: a window
// inside keeps its place in them and so shows mirrored, its close box on the right of its
// title bar; back to left to right it is where it was.
TEST_F(MainFrame, AWindowInsideARightToLeftFrameShowsMirrored)
{
	VWindow* frame = CreateMainFrameWindow(VString("Shop"), nullptr);
	ASSERT_NE(frame, nullptr);
	const VRect inFrame = VRect::FromSize(30, 50, 200, 100);
	const VRect global = MainFrameRectToGlobal(inFrame);
	VWindow* child = VWindowMgr::Get().NewWindow({ global.fLeft - 1, global.fTop - 22, global.fRight + 1, global.fBottom + 1 }, global, 2, frame);
	child->SetStyle(child->GetStyle() | kWindowCloseBoxLook);
	ASSERT_EQ(GetWindowContentRectGlobal(child), inFrame);
	const VRect boxBefore = VWindowMgr::Get().GetCloseBoxRect(child);
	const double inset = boxBefore.fLeft - child->GetFrame().fLeft;
	EXPECT_LT(inset, 20) << "on the left";

	SetMainWindowRightToLeft(true, 2);
	EXPECT_EQ(GetWindowContentRectGlobal(child), inFrame) << "the same place in the frame's coordinates";
	EXPECT_EQ(child->GetContentRect(), VRect::FromSize(1920 - 30 - 200, 50, 200, 100)) << "30 from the right edge";
	EXPECT_EQ(MainFrameRectToGlobal(inFrame), child->GetContentRect());
	const VRect box = VWindowMgr::Get().GetCloseBoxRect(child);
	EXPECT_EQ(child->GetFrame().fRight - box.fRight, inset) << "the close box on the right";
	EXPECT_EQ(box.fTop, boxBefore.fTop);
	// Placed 40 from the working area's start: 40 from the frame's right edge.
	PlaceWindowOnScreen(child, 0, 0, 40, 30);
	EXPECT_EQ(child->GetFrame().fRight, 1920 - 40);
	EXPECT_EQ(child->GetFrame().fTop, kMenuBarHeight + 30);
	EXPECT_EQ(child->GetFrame().GetWidth(), 202);
	// Back where it was: its frame 29 from the edge, its content inside the border.
	PlaceWindowOnScreen(child, 0, 0, 29, 50 - 22 - kMenuBarHeight);
	ASSERT_EQ(GetWindowContentRectGlobal(child), inFrame);

	SetMainWindowRightToLeft(false, 2);
	EXPECT_EQ(child->GetContentRect(), global);
	EXPECT_EQ(VWindowMgr::Get().GetCloseBoxRect(child), boxBefore);
}

} // namespace
