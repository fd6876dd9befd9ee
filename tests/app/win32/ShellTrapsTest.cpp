// The shell's window traps: routed and given back, windows placed at their level's position,
// moved below the toolbar, given their state and record kind, parked windows kept hidden, and
// the cursor left to the process whose window decides.

#include "app/win32/ShellTraps.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/windows/WindowPlacement.h"
#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

VRect XYWH(double inX, double inY, double inW, double inH) { return VRect::FromSize(inX, inY, inW, inH); }

class ShellTraps : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().SetScreens({ XYWH(0, 0, 1000, 800) });
		VQzWindowManager::SetApplicationManager(&fManager);
		fOwnNew = EmuGetTrapAddress(kNewCWindowTrapNumber, kToolTrapKind);
		ASSERT_TRUE(InstallShellTraps());
	}
	void TearDown() override
	{
		RemoveShellTraps();
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows()))
			CloseWindow(window);
		EmuSetOption(kEmuOptionFloatingWindows, 0);
		CurrentProcessNumber.store(0);
		VQzWindowManager::SetApplicationManager(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
	}
	// A window made as any code would, through the emulation's routine.
	WindowPtr Make(const VRect& inBounds, int16_t inCode, bool inVisible, int32_t inRefCon = 0)
	{
		return NewCWindow(inBounds, VString("W"), inVisible, inCode, kInFrontOfAllWindows, true, inRefCon);
	}
	VQzWindowManager fManager;
	void* fOwnNew = nullptr;
};

TEST_F(ShellTraps, RoutedWhileInstalledAndGivenBack)
{
	EXPECT_TRUE(AreShellTrapsInstalled());
	EXPECT_NE(EmuGetTrapAddress(kNewCWindowTrapNumber, kToolTrapKind), fOwnNew);
	EXPECT_TRUE(InstallShellTraps()) << "a second installation changes nothing";
	RemoveShellTraps();
	EXPECT_FALSE(AreShellTrapsInstalled());
	EXPECT_EQ(EmuGetTrapAddress(kNewCWindowTrapNumber, kToolTrapKind), fOwnNew);
	// Without the traps a window gets no state of its own.
	WindowPtr bare = Make(XYWH(10, 30, 100, 100), kDocumentProc, true);
	ASSERT_TRUE(bare);
	EXPECT_FALSE(fManager.GetWindowState(MakeWindowFromMacWindow(bare)));
	EXPECT_EQ(EmuGetTrapAddress(int16_t(0xA000), kToolTrapKind), nullptr);
	EXPECT_EQ(EmuGetTrapAddress(kNewCWindowTrapNumber, 0), nullptr);
	ASSERT_TRUE(InstallShellTraps());
}

TEST_F(ShellTraps, NewWindowsTakeTheirLevelStateAndRecordKind)
{
	CurrentProcessNumber.store(3);
	EmuSetOption(kEmuOptionFloatingWindows, 1);
	WindowPtr palette = Make(XYWH(10, 30, 100, 100), kDocumentProc, true);
	ASSERT_TRUE(palette);
	EXPECT_EQ(EmuGetOption(kEmuOptionFloatingWindows), 0) << "the floating flag is cleared after each creation";
	EXPECT_EQ(palette->fWindowKind, 14);
	VWindow* paletteWindow = MakeWindowFromMacWindow(palette);
	EXPECT_EQ(GetWindowKind(paletteWindow), kFloatingWindowKind);
	EXPECT_EQ(GetMacWindowProcess(palette), 3);

	// A document asked in front of all goes behind the shown palette.
	WindowPtr document = Make(XYWH(50, 60, 200, 100), kDocumentProc, true);
	ASSERT_TRUE(document);
	EXPECT_EQ(GetWindowKind(MakeWindowFromMacWindow(document)), kDocumentWindowKind);
	EXPECT_EQ(EmuGetFirstWindow(), palette);
	EXPECT_EQ(palette->fNextWindow, document);
	EXPECT_EQ(FindLevelPosition(kInFrontOfAllWindows, kDocumentWindowKind), palette);
	EXPECT_EQ(FindLevelPosition(kInFrontOfAllWindows, kModalWindowKind), kInFrontOfAllWindows);
	EXPECT_EQ(FindLevelPosition(nullptr, kDocumentWindowKind), nullptr);
	// Behind a given document of the same level: that document.
	EXPECT_EQ(FindLevelPosition(document, kDocumentWindowKind), document);

	// Definition 32 is a plain window of definition 3 that never activates; -1111 a kind 14.
	WindowPtr plain = Make(XYWH(300, 300, 50, 50), 32, true, -1111);
	ASSERT_TRUE(plain);
	EXPECT_EQ(plain->fDefinitionCode, kAltDialogBoxProc);
	EXPECT_EQ(plain->fWindowKind, 14);
	EXPECT_EQ(GetWindowKind(MakeWindowFromMacWindow(plain)), kNeverActiveWindowKind);

	// Selecting the document keeps it behind the palette, whose server layer is in front.
	MacSelectWindow(document);
	ASSERT_EQ(EmuGetFirstWindow(), palette);
	EXPECT_TRUE(palette->fNextWindow == document || (palette->fNextWindow == plain && plain->fNextWindow == document));
	EXPECT_EQ(MacFrontWindow(), palette);
	EXPECT_EQ(FindFrontPlainWindow(), palette);
	MacHideWindow(palette);
	EXPECT_EQ(MacFrontWindow(), palette->fNextWindow) << "the front window is a visible one";
	EXPECT_EQ(GetMacWindowProcess(document), 3);
	EXPECT_EQ(GetMacWindowProcess(nullptr), -1);
}

TEST_F(ShellTraps, BelowTheToolbarUnlessPlaced)
{
	VWindow* toolbar = VWindowMgr::Get().NewWindow(XYWH(0, 0, 1000, 40), XYWH(0, 0, 1000, 40), 3);
	CreateWindowState(toolbar, 0, kToolbarWindowKind);
	VWindowMgr::Get().ShowWindow(toolbar, true);
	ASSERT_DOUBLE_EQ(GetToolbarWindowHeight(), 40);
	WindowPtr moved = Make(XYWH(100, 20, 200, 100), kDocumentProc, false);
	ASSERT_TRUE(moved);
	EXPECT_EQ(MakeWindowFromMacWindow(moved)->GetContentRect(), XYWH(100, 50, 200, 100)) << "30 lower";
	SetPlacedWindowMark();
	WindowPtr placed = Make(XYWH(100, 20, 200, 100), kDocumentProc, false);
	EXPECT_EQ(MakeWindowFromMacWindow(placed)->GetContentRect(), XYWH(100, 20, 200, 100));
	WindowPtr lower = Make(XYWH(100, 60, 200, 100), kDocumentProc, false);
	EXPECT_EQ(MakeWindowFromMacWindow(lower)->GetContentRect(), XYWH(100, 60, 200, 100)) << "already below it";
}

TEST_F(ShellTraps, ParkedWindowsStayHiddenAndHiddenMarksClear)
{
	WindowPtr parked = Make(XYWH(-10000, 100, 100, 100), kDocumentProc, false);
	ASSERT_TRUE(parked);
	MacShowWindow(parked);
	EXPECT_FALSE(MakeWindowFromMacWindow(parked)->IsVisible());
	WindowPtr shown = Make(XYWH(100, 100, 100, 100), kDocumentProc, false);
	VWindow* window = MakeWindowFromMacWindow(shown);
	SetWindowHiddenMark(window, true);
	MacSelectWindow(shown);
	EXPECT_FALSE(window->IsVisible()) << "an invisible window is not selected";
	MacShowWindow(shown);
	EXPECT_TRUE(window->IsVisible());
	EXPECT_FALSE(HasWindowHiddenMark(window));
	MacHideWindow(shown);
	EXPECT_FALSE(window->IsVisible());
	MacDisposeWindow(shown);
	EXPECT_FALSE(fManager.GetWindowState(window)) << "its state goes with it";
}

TEST_F(ShellTraps, TheCursorFollowsTheDecidingWindowsProcess)
{
	CurrentProcessNumber.store(2);
	WindowPtr mine = Make(XYWH(0, 20, 400, 400), kDocumentProc, true);
	ASSERT_TRUE(mine);
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseMoved({ 900, 700 });
	MacSetCursor(1);
	EXPECT_EQ(server.GetCursor(), 1) << "the front window is the current process's";
	CurrentProcessNumber.store(5);
	MacSetCursor(2);
	EXPECT_EQ(server.GetCursor(), 1) << "another process's front window keeps the cursor";
	EmuSetOption(kEmuOptionFloatingWindows, 1);
	WindowPtr palette = Make(XYWH(800, 600, 150, 150), kDocumentProc, true);
	ASSERT_TRUE(palette);
	server.InjectMouseMoved({ 850, 650 });
	MacSetCursor(4);
	EXPECT_EQ(server.GetCursor(), 4) << "the palette under the mouse is process 5's";
}

} // namespace

namespace {

// What the library's own close routine saw of the scheduler's holds.
WindowRoutine sLibraryClose = nullptr;
sLONG sHoldsWhileClosing = -1;
void RecordHoldsAndClose(WindowPtr inWindow)
{
	sHoldsWhileClosing = VQzScheduler::Get() ? VQzScheduler::Get()->GetSwitchingHolds() : -1;
	sLibraryClose(inWindow);
}

// While the library disposes of a window no other process may run: the switching hold is
// taken around the library's routine and given back after it.
TEST_F(ShellTraps, ClosingHoldsProcessSwitching)
{
	RemoveShellTraps();
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(nullptr));
	RemoveShellTraps(); // the scheduler installs them: put the recorder below them first
	sLibraryClose = reinterpret_cast<WindowRoutine>(EmuGetTrapAddress(kCloseWindowTrapNumber, kToolTrapKind));
	ASSERT_TRUE(EmuSetTrapAddress(reinterpret_cast<void*>(&RecordHoldsAndClose), kCloseWindowTrapNumber, kToolTrapKind));
	ASSERT_TRUE(InstallShellTraps());
	WindowPtr window = Make(XYWH(10, 30, 100, 100), kDocumentProc, true);
	ASSERT_TRUE(window);
	EXPECT_EQ(VQzScheduler::Get()->GetSwitchingHolds(), 0);
	MacDisposeWindow(window);
	EXPECT_EQ(sHoldsWhileClosing, 1);
	EXPECT_EQ(VQzScheduler::Get()->GetSwitchingHolds(), 0);
	RemoveShellTraps();
	EXPECT_TRUE(EmuSetTrapAddress(reinterpret_cast<void*>(sLibraryClose), kCloseWindowTrapNumber, kToolTrapKind));
	VQzScheduler::RemoveMainTaskScheduler();
	ASSERT_TRUE(InstallShellTraps());
}

} // namespace
