// Application mode's menus: the default bar's trees, their installation as the process's
// emulated menus, the shortcuts turned into menu commands in the main task, and the menu
// items that do nothing.

#include "app/menus/TaskMenuStandIns.h"
#include "forms/menus/ProcessMenuBars.h"
#include "app/windows/ApplicationMode.h"
#include "app/windows/WindowPlacement.h"
#include "platform/emulation/MacMenus.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"
#include "support/WindowEventsFixture.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(TaskMenuSelection, TheDefaultBarAndItsItems)
{
	TaskMenuSelection& selection = TaskMenuSelection::Get();
	selection.ResetDefaultBar();
	selection.SelectMenuBar(0);
	EXPECT_EQ(selection.CountMenus(), 0);
	EXPECT_EQ(selection.GetMenu(1), nullptr);
	selection.SelectMenuBar(4); // not in the list: nothing selected
	EXPECT_EQ(selection.GetCurrentMenuBarNumber(), 0);
	selection.SelectMenuBar(1);
	ASSERT_EQ(selection.CountMenus(), 3);
	const char* titles[] = { "File", "Edit", "Mode" };
	for (sLONG i = 1; i <= 3; ++i)
		EXPECT_EQ(selection.GetMenu(i)->GetDistantName().ToUTF8(), titles[i - 1]);
	VRefPtr<VTreeMenuItem> quit(selection.GetItem(1, 1, true), false);
	ASSERT_TRUE(quit);
	VString action;
	quit->GetStandardActionName(action);
	EXPECT_EQ(action.ToUTF8(), "quit");
	VString key;
	quit->GetShortcutKey(key);
	EXPECT_EQ(key.ToUTF8(), "Q");

	// A disabled item is not found when only enabled ones are asked for; a hidden one is not
	// counted among the shown.
	VTreeMenu* edit = selection.GetMenu(2);
	VRefPtr<VTreeMenuItem> cut(edit->GetItem(2), false);
	cut->SetEnabled(false);
	EXPECT_EQ(VRefPtr<VTreeMenuItem>(selection.GetItem(2, 2, true), false), nullptr);
	EXPECT_TRUE(VRefPtr<VTreeMenuItem>(selection.GetItem(2, 2, false), false));
	cut->SetVisible(0);
	VRefPtr<VTreeMenuItem> shownSecond(edit->GetItem(2, true), false);
	EXPECT_EQ(shownSecond->GetTitle().ToUTF8(), "Copy");
	EXPECT_EQ(VRefPtr<VTreeMenuItem>(selection.GetItem(9, 1, false), false), nullptr);
	EXPECT_EQ(VRefPtr<VTreeMenuItem>(selection.GetItem(1, 9, false), false), nullptr);
	selection.ResetDefaultBar();
	selection.SelectMenuBar(0);
}

class ApplicationModeMenus : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		EmuResetMenus();
		TaskMenuSelection::Get().ResetDefaultBar();
		TaskMenuSelection::Get().SelectMenuBar(1);
		CurrentProcessNumber.store(0);
		fScheduler->SetProcessMenuBar(0, nullptr);
	}
	void TearDown() override
	{
		TaskMenuSelection::Get().SelectMenuBar(0);
		TaskMenuSelection::Get().ResetDefaultBar();
		WindowEventsFixture::TearDown();
		EmuResetMenus();
	}

	static VSystemEvent Key(uint32_t inKey, uint32_t inModifiers)
	{
		VPaneEvent input;
		input.fType = kKeyDownEvent;
		input.fKey = inKey;
		input.fModifiers = inModifiers;
		return MakeInputEvent(input);
	}
};

TEST_F(ApplicationModeMenus, TheBarBecomesTheProcessesEmulatedMenus)
{
	// A disabled item comes disabled, and its shortcut answers nothing.
	VRefPtr<VTreeMenuItem> copy(TaskMenuSelection::Get().GetItem(2, 3, false), false);
	copy->SetEnabled(false);
	InstallApplicationMenuBar(true);
	ASSERT_TRUE(IsProcessMenuBarShown());
	ASSERT_EQ(CountMenus(GetMenuList()), 3);
	MenuHandle file = GetNthMenu(1);
	EXPECT_EQ(GetMenuTitle(file).ToUTF8(), "File");
	EXPECT_EQ(GetMenuItemText(file, 1).ToUTF8(), "Quit");
	EXPECT_EQ(GetItemCmd(file, 1), 'Q');
	MenuHandle edit = GetNthMenu(2);
	EXPECT_EQ(CountMenuItems(edit), 7);
	EXPECT_FALSE(IsMenuItemEnabled(edit, 3));
	EXPECT_EQ(MenuKey('q'), MakeMenuCommand(GetMenuID(file), 1));
	EXPECT_EQ(MenuKey('c'), 0);
	EXPECT_EQ(MenuKey('v'), MakeMenuCommand(GetMenuID(edit), 4));

	// Installing again replaces the menus rather than adding to them.
	InstallApplicationMenuBar(false);
	EXPECT_EQ(CountMenus(GetMenuList()), 3);

	// Unchanged, the process keeps the bar built from the working copy; a change builds it anew.
	VQzMenuBar* built = GetCurrentProcessMenuBar();
	InstallApplicationMenuBar(false);
	EXPECT_EQ(GetCurrentProcessMenuBar(), built);
	copy->SetEnabled(true);
	InstallApplicationMenuBar(false);
	EXPECT_NE(GetCurrentProcessMenuBar(), built);
	ASSERT_TRUE(IsProcessMenuBarShown());
	EXPECT_EQ(CountMenus(GetMenuList()), 3);
	EXPECT_TRUE(IsMenuItemEnabled(GetNthMenu(2), 3));
}

TEST_F(ApplicationModeMenus, ShortcutsBecomeMenuCommandsOfTheProcess)
{
	sLONG listener = StartListener();
	InstallApplicationMenuBar(true);
	// The listener shares the bar: routing an event shows the front process's bar.
	fScheduler->SetProcessMenuBar(listener, GetCurrentProcessMenuBar());
	const sLONG quit = MakeMenuCommand(GetMenuID(GetNthMenu(1)), 1);
	struct Case {
		uint32_t key;
		uint32_t modifiers;
		bool taken;
	};
	const Case cases[] = {
		{ 'q', kControlKey, true },
		{ 'q', kCommandKey, true },
		{ 'q', 0, false }, // typing, no shortcut
		{ 'q', kControlKey | kShiftKey, false }, // Quit has no shift
		{ 'k', kControlKey, false }, // no item has it
		{ kFirstFunctionKey + 9, kControlKey, false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(PostMenuShortcut(*fScheduler, listener, Key(c.key, c.modifiers)), c.taken) << char(c.key) << c.modifiers;
	ASSERT_TRUE(RunUntil([&] { return TakenBy(listener, false).size() >= 2; }));
	for (const Taken& taken : TakenBy(listener, false)) {
		EXPECT_EQ(taken.fEvent.fKind, sLONG(kCommandEventKind));
		EXPECT_EQ(taken.fEvent.fCommand, kMenuCommandCode);
		EXPECT_EQ(taken.fEvent.fMessage, quit);
	}
}

TEST_F(ApplicationModeMenus, ItemsThatRunNothing)
{
	InstallApplicationMenuBar(true);
	// Skipped, menu 0, unknown menus and items, a disabled item unless forced, and an item's
	// method (not built): none of them reaches the application, of which there is none here.
	VRefPtr<VTreeMenuItem> undo(TaskMenuSelection::Get().GetItem(2, 1, false), false);
	undo->SetMethodName(VString("M_Undo"));
	VRefPtr<VTreeMenuItem> cut(TaskMenuSelection::Get().GetItem(2, 2, false), false);
	cut->SetEnabled(false);
	bool forced = true;
	for (sLONG command : { MakeMenuCommand(1, 1), MakeMenuCommand(0, 1), MakeMenuCommand(9, 1), MakeMenuCommand(2, 40), MakeMenuCommand(2, 2), MakeMenuCommand(2, 1) })
		EXPECT_EQ(ExecuteMenuCommand(command, command == MakeMenuCommand(1, 1), nullptr), 0);
	EXPECT_EQ(ExecuteMenuCommand(MakeMenuCommand(2, 2), false, &forced), 0);
	EXPECT_FALSE(RouteStandardAction(VString("quit"))) << "no application to handle it";
	EXPECT_TRUE(IsCurrentUserInGroup(0));
}

// The environment's Edit menu (1500) in application mode: Show Clipboard (16) posts "CLIP" to
// the process of the front window, its other items do nothing.
TEST_F(ApplicationModeMenus, TheEnvironmentEditMenu)
{
	const sLONG listener = StartListener();
	NewWindow(listener, { 0, 0, 100, 100 });
	for (sLONG item : { 1, 15, 17, 0 })
		EXPECT_EQ(ExecuteMenuCommand(MakeMenuCommand(1500, item), false, nullptr), 0);
	Settle();
	EXPECT_TRUE(TakenBy(listener, false).empty());
	EXPECT_EQ(ExecuteMenuCommand(MakeMenuCommand(1500, 16), true, nullptr), 0) << "skipped";
	Settle();
	EXPECT_TRUE(TakenBy(listener, false).empty());
	EXPECT_EQ(ExecuteMenuCommand(MakeMenuCommand(1500, 16), false, nullptr), 0);
	ASSERT_TRUE(RunUntil([&] { return TakenBy(listener, false).size() == 1; }));
	EXPECT_EQ(TakenBy(listener, false)[0].fEvent.fCommand, MakeOsType("CLIP"));
}

TEST_F(ApplicationModeMenus, TheApplicationWindow)
{
	VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1920, 1080) });
	VWindow* window = OpenApplicationWindow(VString("Shop"));
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(window->GetTitle().ToUTF8(), "Shop");
	EXPECT_TRUE(window->IsVisible());
	EXPECT_EQ(window->GetContentRect().GetWidth(), 600);
	EXPECT_EQ(window->GetContentRect().GetHeight(), 450);
	EXPECT_EQ(window->GetFrame().fLeft, 40);
	EXPECT_EQ(window->GetFrame().fTop, 40);
	EXPECT_EQ(GetWindowKind(window), kNeverActiveWindowKind);
	EXPECT_EQ(GetWindowKindCode(window), kSplashKindCode);
	EXPECT_EQ(GetWindowProcess(window), 0);
	EXPECT_EQ(OpenApplicationWindow(VString("Other")), window) << "one application window";
	EXPECT_EQ(GetApplicationWindow(), window);
	ClearApplicationWindow();
	EXPECT_EQ(GetApplicationWindow(), nullptr);
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(window));
	ClearApplicationWindow();
	VWindowMgr::Get().SetScreens({});
}

} // namespace

namespace {

// The server's close request of a window becomes a close event of that window; the frame's
// is taken by application mode (to end the run), any other window's is not.
TEST_F(ApplicationModeMenus, CloseRequestsOfTheFrame)
{
	VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1920, 1080) });
	const VRect bounds = VRect::FromSize(10, 20, 800, 600);
	VWindow* frame = VWindowMgr::Get().NewWindow(bounds, bounds, kDocumentWindowLayer);
	SetMainFrameWindow(frame);
	VWindow* other = NewWindow(0, { 100, 100, 300, 300 });
	struct Sink : IPaneEventSink {
		void PostPaneEvent(const VPaneEvent& inEvent) override { fEvents.push_back(inEvent); }
		std::vector<VPaneEvent> fEvents;
	} sink;
	VWindowMgr::Get().SetEventSink(&sink);
	VWindowMgr::Get().InjectCloseRequest(frame);
	VWindowMgr::Get().InjectCloseRequest(other);
	VWindowMgr::Get().InjectCloseRequest(nullptr);
	VWindowMgr::Get().SetEventSink(fEvents.Get());
	ASSERT_EQ(sink.fEvents.size(), 2u);
	VSystemEvent forFrame = MakeInputEvent(sink.fEvents[0]);
	VSystemEvent forOther = MakeInputEvent(sink.fEvents[1]);
	EXPECT_EQ(forFrame.fCode, kWindowCloseCode);
	EXPECT_EQ(forFrame.fInput.fWindow, frame->GetNativeHandle());
	EXPECT_TRUE(TakeFrameCloseRequest(forFrame));
	EXPECT_FALSE(TakeFrameCloseRequest(forOther));
	EXPECT_FALSE(TakeFrameCloseRequest(Key('q', kControlKey)));
	EXPECT_TRUE(VWindowMgr::Get().IsWindow(frame)) << "the request closes nothing by itself";
	SetMainFrameWindow(nullptr);
	EXPECT_FALSE(TakeFrameCloseRequest(forFrame));
	VWindowMgr::Get().SetScreens({});
}

// The user's resize of a window no form runs in is applied at once; the frame's and a form's
// window's are left to their own handling.
TEST_F(ApplicationModeMenus, ResizesOfWindowsWithoutAForm)
{
	const VRect bounds = VRect::FromSize(10, 20, 800, 600);
	VWindow* frame = VWindowMgr::Get().NewWindow(bounds, bounds, kDocumentWindowLayer);
	SetMainFrameWindow(frame);
	VWindow* plain = NewWindow(0, { 100, 100, 300, 300 });
	VWindow* formWindow = NewWindow(0, { 400, 100, 600, 300 });
	VQzFormRecord form(0, formWindow);
	(void)SetWindowFormRecord(&form, formWindow);
	struct Sink : IPaneEventSink {
		void PostPaneEvent(const VPaneEvent& inEvent) override { fEvents.push_back(inEvent); }
		std::vector<VPaneEvent> fEvents;
	} sink;
	VWindowMgr::Get().SetEventSink(&sink);
	VWindowMgr::Get().InjectWindowResize(plain, 320, 240);
	VWindowMgr::Get().InjectWindowResize(formWindow, 320, 240);
	VWindowMgr::Get().InjectWindowResize(frame, 700, 500);
	VWindowMgr::Get().InjectWindowResize(plain, 0, 240);
	VWindowMgr::Get().SetEventSink(fEvents.Get());
	ASSERT_EQ(sink.fEvents.size(), 4u);
	std::vector<VSystemEvent> events;
	for (const VPaneEvent& input : sink.fEvents)
		events.push_back(MakeInputEvent(input));

	EXPECT_TRUE(TakeWindowResize(events[0]));
	EXPECT_DOUBLE_EQ(plain->GetContentRect().GetWidth(), 320);
	EXPECT_DOUBLE_EQ(plain->GetContentRect().GetHeight(), 240);
	EXPECT_FALSE(TakeWindowResize(events[1])) << "its form applies it";
	EXPECT_DOUBLE_EQ(formWindow->GetContentRect().GetWidth(), 200);
	EXPECT_FALSE(TakeWindowResize(events[2])) << "the frame's own rule";
	EXPECT_FALSE(TakeWindowResize(events[3])) << "no size";
	EXPECT_DOUBLE_EQ(plain->GetContentRect().GetWidth(), 320);
	EXPECT_FALSE(TakeWindowResize(Key('q', kControlKey)));
	(void)SetWindowFormRecord(nullptr, formWindow);
	SetMainFrameWindow(nullptr);
}

} // namespace
