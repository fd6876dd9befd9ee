// The window and screen commands run by methods over windows of the application's window
// manager: the searches front to back (floating windows by the star, hidden and toolbar
// windows never), kinds, the window under a point, content rectangles set and read (a
// reversed rectangle refused), hiding, showing, maximizing and restoring; the screens, their
// rectangles and depths; and the coordinate conversion's refusals.

#include "menus/DesignWindowsFixture.h"
#include "app/MethodDatabase.h"

#include "app/ProgramEntry.h"
#include "platform/panes/VDisplay.h"
#include "runtime/RuntimeHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

class WindowListCommandsTest : public DesignWindowsFixture {
protected:
	void SetUp() override
	{
		DesignWindowsFixture::SetUp();
		ASSERT_TRUE(StartRuntime());
		VWindowMgr::Get().SetScreens({ VRect{ 0, 0, 1920, 1080 }, VRect{ 1920, 0, 3200, 1024 } });
		VDisplay::ResetScreenColorDepths();
	}
	void TearDown() override
	{
		VDisplay::ResetScreenColorDepths();
		VWindowMgr::Get().SetScreens({ VRect{ 0, 0, 1920, 1080 } });
		DesignWindowsFixture::TearDown();
	}
	// A window of the kind (the emulation's own when 0) at the content rectangle.
	VWindow* OpenKind(const char* inTitle, sLONG inKind, bool inVisible = true)
	{
		WindowRecord* record = NewCWindow({ 100, 100, 300, 250 }, VString(inTitle), false, kDocumentProc, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		(void)CreateWindowState(window, 1, inKind ? inKind : GetKindOfMacWindow(record));
		if (inVisible)
			ShowWindow(window);
		return window;
	}
	// Runs the method text; its error code.
	int Run(const std::string& inText)
	{
		MethodDatabase host;
		host.AddMethodText("Check", inText.c_str());
		host.BecomeHost();
		const int code = host.ExecuteProjectMethodByName(host.GetTestContext(), VString("Check"));
		fValues.clear();
		for (const char* name : { "a", "b", "c", "d", "e", "f", "g", "h" }) {
			sLONG value = -12345;
			(void)GetRuntimeLanguage().ReadInterprocessLong(host.GetTestContext(), VString(name), value);
			fValues.push_back(value);
		}
		host.StopBeingHost();
		return code;
	}
	static std::string Ref(const VWindow* inWindow) { return std::to_string(GetWindowReference(inWindow)); }

	std::vector<sLONG> fValues; // <>a to <>h after a run (the process keeps them across runs)
};

} // namespace

TEST_F(WindowListCommandsTest, SearchesGoFrontToBackPastHiddenAndToolbarWindows)
{
	VWindow* back = OpenKind("back", 0);
	VWindow* hidden = OpenKind("hidden", 0, false);
	(void)OpenKind("toolbar", kToolbarWindowKind);
	VWindow* palette = OpenKind("palette", kFloatingWindowKind);
	VWindow* front = OpenKind("front", 0);
	BringWindowToFront(palette);
	ASSERT_EQ(Run("array_declare_long($list;0)\rwindow_list_get($list)\r<>a:=array_size($list)\r<>b:=$list{1}\r<>c:=$list{2}\r"
	              "window_list_get($list;*)\r<>d:=array_size($list)\r<>e:=window_frontmost\r<>f:=window_frontmost(*)\r"
	              "<>g:=window_next(" + Ref(front) + ")\r<>h:=window_next(" + Ref(back) + ")"),
	    0);
	EXPECT_EQ(fValues[0], 2) << "the floating, hidden and toolbar windows are left out";
	EXPECT_EQ(fValues[1], GetWindowReference(front));
	EXPECT_EQ(fValues[2], GetWindowReference(back));
	EXPECT_EQ(fValues[3], 3) << "the star takes the floating window";
	EXPECT_EQ(fValues[4], GetWindowReference(front));
	EXPECT_EQ(fValues[5], GetWindowReference(palette));
	EXPECT_EQ(fValues[6], GetWindowReference(back));
	EXPECT_EQ(fValues[7], 0) << "nothing after the back window";
	ASSERT_EQ(Run("<>a:=window_next(" + Ref(hidden) + ")"), 0);
	EXPECT_EQ(fValues[0], GetWindowReference(back)) << "the window after a hidden one";

	// No window shown: the list is emptied.
	for (VWindow* window : { back, palette, front })
		HideWindow(window);
	ASSERT_EQ(Run("array_declare_long($list;3)\rwindow_list_get($list)\r<>a:=array_size($list)\r<>b:=window_frontmost(*)"), 0);
	EXPECT_EQ(fValues[0], 0);
	EXPECT_EQ(fValues[1], 0);
}

TEST_F(WindowListCommandsTest, KindsAndTheWindowUnderAPoint)
{
	VWindow* document = OpenKind("document", kDocumentWindowKind);
	VWindow* palette = OpenKind("palette", kFloatingWindowKind);
	VWindow* modal = OpenKind("modal", kModalWindowKind);
	SendWindowBehind(modal, nullptr);
	BringWindowToFront(document);
	const VRect content = document->GetContentRect();
	ASSERT_EQ(Run("<>a:=window_kind_get(" + Ref(document) + ")\r<>b:=window_kind_get(" + Ref(palette) + ")\r<>c:=window_kind_get(" + Ref(modal) +
	              ")\r<>d:=window_kind_get(-1)\r<>e:=window_at_point(" + std::to_string(int(content.fLeft) + 5) + ";" + std::to_string(int(content.fTop) + 5) +
	              ";<>f)\r<>g:=window_at_point(1900;1000;<>h)"),
	    0);
	EXPECT_EQ(fValues[0], 8);
	EXPECT_EQ(fValues[1], 14);
	EXPECT_EQ(fValues[2], 9);
	EXPECT_EQ(fValues[3], 0) << "no window";
	EXPECT_EQ(fValues[4], GetWindowReference(document));
	EXPECT_EQ(fValues[5], 3);
	EXPECT_EQ(fValues[6], 0) << "the desktop";
	EXPECT_EQ(fValues[7], 0);
}

TEST_F(WindowListCommandsTest, RectanglesAreSetAndReadAndAReversedOneIsRefused)
{
	VWindow* window = OpenKind("w", 0);
	VWindow* other = OpenKind("other", 0);
	const std::string ref = Ref(window);
	// The star keeps the order: the other window stays in front.
	ASSERT_EQ(Run("window_rectangle_set(120;110;520;410;" + ref + ";*)\rwindow_rectangle_get(<>a;<>b;<>c;<>d;" + ref + ")\r<>e:=window_frontmost"), 0);
	EXPECT_EQ(std::vector<sLONG>(fValues.begin(), fValues.begin() + 5), (std::vector<sLONG>{ 120, 110, 520, 410, GetWindowReference(other) }));
	EXPECT_EQ(window->GetContentRect(), (VRect{ 120, 110, 520, 410 }));

	// Without the star the window comes forward, also when the rectangle is the same.
	ASSERT_EQ(Run("window_rectangle_set(120;110;520;410;" + ref + ")\r<>a:=window_frontmost"), 0);
	EXPECT_EQ(fValues[0], GetWindowReference(window));

	for (const char* reversed : { "520;110;120;410", "120;410;520;110" }) {
		EXPECT_NE(Run(std::string("window_rectangle_set(") + reversed + ";" + ref + ")"), 0) << reversed;
		EXPECT_EQ(window->GetContentRect(), (VRect{ 120, 110, 520, 410 })) << reversed << " moved nothing";
	}
	// No window: four zeros.
	ASSERT_EQ(Run("<>a:=7\rwindow_rectangle_get(<>a;<>b;<>c;<>d;12345)"), 0);
	EXPECT_EQ(std::vector<sLONG>(fValues.begin(), fValues.begin() + 4), (std::vector<sLONG>{ 0, 0, 0, 0 }));
}

TEST_F(WindowListCommandsTest, HidingShowingMaximizingAndRestoring)
{
	VWindow* window = OpenKind("w", kDocumentWindowKind);
	const std::string ref = Ref(window);
	const VRect before = window->GetContentRect();
	ASSERT_EQ(Run("window_hide(" + ref + ")\r<>a:=window_frontmost\rwindow_show(" + ref + ")\r<>b:=window_frontmost"), 0);
	EXPECT_EQ(fValues[0], 0);
	EXPECT_EQ(fValues[1], GetWindowReference(window));
	EXPECT_TRUE(window->IsVisible());

	ASSERT_EQ(Run("window_maximize(" + ref + ")"), 0);
	EXPECT_TRUE(IsWindowMaximized(window));
	EXPECT_NE(window->GetContentRect(), before);
	ASSERT_EQ(Run("window_restore(" + ref + ")\rwindow_restore(" + ref + ")"), 0);
	EXPECT_FALSE(IsWindowMaximized(window));
	EXPECT_EQ(window->GetContentRect(), before) << "the rectangle given back";
}

TEST_F(WindowListCommandsTest, ScreensTheirRectanglesAndDepths)
{
	ASSERT_EQ(Run("<>a:=screen_count\r<>b:=menu_bar_screen_get\r<>c:=menu_bar_height_get\r<>h:=-7\rscreen_coordinates_get(<>d;<>e;<>f;<>g;2)\r"
	              "screen_coordinates_get(<>h;<>h;<>h;<>h;3)"),
	    0);
	EXPECT_EQ(fValues, (std::vector<sLONG>{ 2, 1, 0, 1920, 0, 3200, 1024, -7 })) << "a screen that is not there writes nothing";

	struct DepthCase {
		const char* fMethod;
		sLONG fDepth, fColour;
	} const cases[] = {
		{ "screen_depth_get(<>a;<>b)", 32, 1 },
		{ "screen_depth_set(1)\rscreen_depth_get(<>a;<>b)", 1, 0 },
		{ "screen_depth_set(7)\rscreen_depth_get(<>a;<>b)", 1, 0 }, // not a depth: kept
		{ "screen_depth_get(<>a;<>b;2)", 32, 1 },
		{ "screen_depth_set(8;1;2)\rscreen_depth_get(<>a;<>b;2)", 8, 1 },
		{ "screen_depth_get(<>a;<>b;9)", 0, -1 },
	};
	for (const DepthCase& c : cases) {
		ASSERT_EQ(Run(c.fMethod), 0) << c.fMethod;
		EXPECT_EQ(fValues[0], c.fDepth) << c.fMethod;
		EXPECT_EQ(fValues[1], c.fColour) << c.fMethod;
	}
}

// Without a data-entry context no system has its context: 48, the point kept; 5 is no system.
TEST_F(WindowListCommandsTest, ConversionsWithoutTheirContextRaise48)
{
	for (const char* systems : { "2;2", "3;1", "5;2" }) {
		EXPECT_EQ(Run(std::string("<>a:=10\r<>b:=20\rcoordinates_convert(<>a;<>b;") + systems + ")"), 48) << systems;
		EXPECT_EQ(fValues[0], 10) << systems;
		EXPECT_EQ(fValues[1], 20) << systems;
	}
}

// The toolbar window: its height while it shows, 0 once hidden, back when shown again; the
// searches never take it.
TEST_F(WindowListCommandsTest, TheToolbarShowsHidesAndMeasures)
{
	VWindow* toolbar = OpenKind("tool", kToolbarWindowKind);
	const sLONG height = sLONG(toolbar->GetContentRect().GetHeight());
	ASSERT_GT(height, 0);
	ASSERT_EQ(Run("<>a:=toolbar_height\r<>b:=window_frontmost(*)\rtoolbar_hide\r<>c:=toolbar_height\rtoolbar_hide\rtoolbar_show\r<>d:=toolbar_height"), 0);
	EXPECT_EQ(fValues[0], height);
	EXPECT_EQ(fValues[1], 0);
	EXPECT_EQ(fValues[2], 0);
	EXPECT_EQ(fValues[3], height);
	EXPECT_TRUE(toolbar->IsVisible());
}
