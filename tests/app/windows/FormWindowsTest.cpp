// Form windows: window types and positions decoded, emulated windows made with their kinds,
// close boxes, owners and fitting, and the refused second toolbar window.

#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/win32/ShellTraps.h"
#include "app/windows/FormWindows.h"
#include "app/windows/WindowPlacement.h"
#include "../../forms/descriptions/JSONFormTestSupport.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "widgets/painters/VI_Manager.h"
#include "database/access/BagKeys.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/PendingWindowSettings.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace ulmo;

namespace {

// Checks how form windows are decoded, created, placed and maximized, from a numeric type down to
// the frame on screen. The first two tests call the decoders on plain values. The others share a
// fixture that sets one 1000 by 800 screen, the window manager and the shell traps, all global
// state that has to be taken down again in order. Tests of MDI behaviour register a frame window
// before creating children, because parent, toolbar strip and maximized area all follow from it.
// Expected rectangles are mostly worked out from that screen or from the frame's content.
VRect XYWH(double inX, double inY, double inW, double inH) { return VRect::FromSize(inX, inY, inW, inH); }
// Takes edges in the order top, left, bottom, right, while XYWH takes left, top, width, height.
// TLBR(100, 50, 300, 450) is therefore the same area as XYWH(50, 100, 400, 200), a pair many tests
// below rely on.
MacRect TLBR(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) { return { inTop, inLeft, inBottom, inRight }; }

TEST(DecodeFormWindowType, TypesModifiersAndResizing)
{
	struct Case {
		sLONG type;
		bool resizable;
		int16_t code;
		sLONG kind;
		bool floating, closeBox, toolbar, child;
		int32_t refCon;
	};
	// The resizable flag can change the result for one type: 5 stays code 5 when fixed but becomes
	// code 8 with the modal kind when resizable, and 720 fixed gives 1984 while 1984 resizable
	// gives 1990.
	const Case cases[] = {
		{ 1, true, 1, 0, false, true, false, false, 8 },
		{ 5, false, 5, 0, false, true, false, false, 8 },
		{ 5, true, 8, kModalWindowKind, false, true, false, false, 8 },
		{ 32, true, 32, kNeverActiveWindowKind, false, false, false, false, -1111 },
		{ 33, false, 1, kModalWindowKind, false, true, false, true, 8 },
		{ 34, true, 0, kModalWindowKind, false, true, false, true, 8 },
		{ 35, true, 35, kToolbarWindowKind, false, true, true, false, 8 },
		{ 720, false, 1984, 0, true, true, false, false, 8 },
		{ 1984, true, 1990, 0, true, true, false, false, 8 },
		{ 8, false, 4, 0, false, true, false, false, 8 }, // both dimensions fixed
		{ 8, true, 8, 0, false, true, false, false, 8 },
		{ -8, true, 8, 0, false, true, false, false, 8 },
		{ 8 | 0x1000 | 0x8000 | 0x800 | 0x10000 | 0x40000, true, 8, 0, false, true, false, false, 8 },
		{ -(1 | 0x8000), false, 1, 0, false, true, false, false, 8 },
	};
	// The sign and the extra bits must not disturb the base type: -8 decodes like 8, and -(1 |
	// 0x8000) gives code 1. The type is streamed into every message because a failure would
	// otherwise not tell which row it came from.
	for (const Case& c : cases) {
		const VFormWindowType type = DecodeFormWindowType(c.type, c.resizable);
		EXPECT_EQ(type.fDefinitionCode, c.code) << c.type;
		EXPECT_EQ(type.fKind, c.kind) << c.type;
		EXPECT_EQ(type.fFloating, c.floating) << c.type;
		EXPECT_EQ(type.fCloseBox, c.closeBox) << c.type;
		EXPECT_EQ(type.fToolbar, c.toolbar) << c.type;
		EXPECT_EQ(type.fChildOfFormWindow, c.child) << c.type;
		EXPECT_EQ(type.fRefCon, c.refCon) << c.type;
		EXPECT_FALSE(type.fMaximized || type.fExtraStyle) << c.type;
	}
	// The two bits are tested together under a negative type, so both flags have to survive the
	// sign being dropped while the base type still decodes to 8.
	const VFormWindowType both = DecodeFormWindowType(-(8 | 0x2000 | 0x4000), true);
	EXPECT_TRUE(both.fMaximized);
	EXPECT_TRUE(both.fExtraStyle);
	EXPECT_EQ(both.fDefinitionCode, 8);
	// The smallest signed value has no positive counterpart, so plain negation would overflow. The
	// decoder has to cope with it and end at code 8.
	EXPECT_EQ(DecodeFormWindowType(std::numeric_limits<sLONG>::min(), true).fDefinitionCode, 8);
}

TEST(GetFormWindowPlacementCode, ConstantsAndCoordinates)
{
	// The boolean picks the direction, and each direction has three constants of its own that map
	// to 1, 0 and 2. The result 8 stands for a plain coordinate.
	EXPECT_EQ(GetFormWindowPlacementCode(0x10000, true), 1);
	EXPECT_EQ(GetFormWindowPlacementCode(0x20000, true), 0);
	EXPECT_EQ(GetFormWindowPlacementCode(0x30000, true), 2);
	EXPECT_EQ(GetFormWindowPlacementCode(0x40000, false), 1);
	EXPECT_EQ(GetFormWindowPlacementCode(0x50000, false), 0);
	EXPECT_EQ(GetFormWindowPlacementCode(0x60000, false), 2);
	// A constant of the other direction, or any other value, is a coordinate.
	EXPECT_EQ(GetFormWindowPlacementCode(0x40000, true), 8);
	EXPECT_EQ(GetFormWindowPlacementCode(0x10000, false), 8);
	EXPECT_EQ(GetFormWindowPlacementCode(100, true), 8);
	EXPECT_EQ(GetFormWindowPlacementCode(-5, false), 8);
}

// Keeps the errors a context-free raise hands over, in place of the runtime's handling.
class ErrorKeepingLanguage : public VNoLanguageContexts {
public:
	// Reads the last error from the current task's error context, so it has to run in the task
	// that raised the error and before that context is flushed.
	void HandleTaskErrors(VDBLanguageContext*) override { fHandled.push_back(VErrorTaskContext::GetCurrent()->GetLastError()); }
	// One entry is added per call, in order of arrival, so comparing with a one-element vector
	// also proves that the error was reported once.
	std::vector<VError> fHandled;
};

class FormWindows : public ::testing::Test {
protected:
	// The screen size is the base of the expected numbers: a window maximized without an MDI frame
	// must come out as 0, 0, 1000, 800.
	void SetUp() override
	{
		VWindowMgr::Get().SetScreens({ XYWH(0, 0, 1000, 800) });
		// The manager is registered by address and belongs to the fixture, so TearDown has to
		// withdraw it before the fixture is destroyed.
		VQzWindowManager::SetApplicationManager(&fManager);
		InstallShellTraps();
	}
	void TearDown() override
	{
		// The main frame is itself one of the windows closed below, so the global pointer to it is
		// cleared first and cannot be left pointing at a closed window.
		SetMainFrameWindow(nullptr);
		SetFloatingWindowCreation(false);
		// The loop walks a copy of the list, since closing a window changes the manager's own list
		// and would upset an iteration over it.
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows()))
			CloseWindow(window);
		RemoveShellTraps();
		VQzWindowManager::SetApplicationManager(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
		// The error context belongs to the task and outlives the fixture, so errors raised by one
		// test would otherwise still be there in the next.
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	VQzWindowManager fManager;
};

TEST_F(FormWindows, EmulatedWindowsTakeTheirKindsVisibilityAndCloseBox)
{
	WindowRecord* document = CreateEmulatedWindow(TLBR(100, 50, 300, 450), VString("Doc"), 8, 0, nullptr, kWindowCloseBoxFlag, 8);
	ASSERT_TRUE(document);
	VWindow* window = MakeWindowFromMacWindow(document);
	// The edges become a size: 450 - 50 gives the width 400 and 300 - 100 the height 200. The
	// rectangle passed in describes the content, not the frame with its borders.
	EXPECT_EQ(window->GetContentRect(), XYWH(50, 100, 400, 200));
	EXPECT_FALSE(window->IsVisible()) << "visible only with flag 0x2";
	EXPECT_EQ(GetWindowKind(window), kDocumentWindowKind);
	EXPECT_EQ(document->fGoAwayFlag, 1);
	EXPECT_EQ(document->fRefCon, 8);

	// Definition code 32: a window of definition 3 that never activates.
	WindowRecord* plain = CreateEmulatedWindow(TLBR(10, 10, 50, 50), VString("Plain"), 32, 0, nullptr, kCreateWindowVisibleFlag, -1111);
	ASSERT_TRUE(plain);
	// The record holds the translated definition, not the 32 that was asked for, so code that
	// looks for this sort of window has to test its kind instead.
	EXPECT_EQ(plain->fDefinitionCode, kAltDialogBoxProc);
	EXPECT_EQ(GetWindowKind(MakeWindowFromMacWindow(plain)), kNeverActiveWindowKind);
	EXPECT_TRUE(MakeWindowFromMacWindow(plain)->IsVisible());
	EXPECT_EQ(plain->fGoAwayFlag, 0);

	// An owner's window holds the new one; the title is cut to what the emulation keeps.
	VString longTitle;
	for (int i = 0; i < 300; ++i)
		longTitle.AppendUniChar('x');
	// The kind argument is 0 here, as it is for the document, yet the window comes out modal:
	// definition code 1 decides it.
	WindowRecord* sheet = CreateEmulatedWindow(TLBR(120, 60, 200, 300), longTitle, 1, 0, document, 0, 8);
	ASSERT_TRUE(sheet);
	EXPECT_EQ(MakeWindowFromMacWindow(sheet)->GetParent(), window);
	EXPECT_EQ(GetWindowKind(MakeWindowFromMacWindow(sheet)), kModalWindowKind);
	// The 300 characters appended above are cut to 255, and creation still succeeds.
	EXPECT_EQ(MakeWindowFromMacWindow(sheet)->GetTitle().GetLength(), 255);

	// Top and bottom are both 10, so the height is 0. Such a rectangle is refused with a null
	// record even though its width is 40.
	EXPECT_EQ(CreateEmulatedWindow(TLBR(10, 10, 10, 50), VString("Empty"), 8, 0, nullptr, 0, 8), nullptr);
}

TEST_F(FormWindows, ALanguageWindowUsesUpThePendingSizeAndTitle)
{
	// A reference to the shared settings, not a copy, so the checks after each call see what the
	// opener left in them.
	VPendingWindowSettings& pending = PendingWindowSettings();
	pending.fWidth = 300;
	pending.fHeight = 200;
	pending.fTitle = VString("Next");
	VFormWindowOpener opener;
	// A window that does not open leaves them for the next one.
	EXPECT_EQ(opener.OpenLanguageWindow(nullptr, TLBR(10, 10, 10, 50), 8, 1, false, 0, VString("Empty"), VString()), 0);
	EXPECT_EQ(pending.fWidth, 300);
	EXPECT_EQ(pending.fTitle, VString("Next"));
	// This rectangle is 100 by 100 and opens, which consumes the settings. A size of -1 and an
	// empty title are the state with nothing pending.
	EXPECT_NE(opener.OpenLanguageWindow(nullptr, TLBR(10, 10, 110, 110), 8, 1, false, kCreateWindowVisibleFlag, VString("Own"), VString()), 0);
	EXPECT_EQ(pending.fWidth, -1);
	EXPECT_EQ(pending.fHeight, -1);
	EXPECT_TRUE(pending.fTitle.IsEmpty());
}

TEST_F(FormWindows, FittingPullsOnScreenUnlessParkedFarBelow)
{
	VWindow* lost = nullptr;
	// The rectangle starts 2000 to the right of the screen's edge and 500 above its top, so
	// fitting has to correct both directions.
	NewFormWindow(lost, TLBR(-500, 3000, -300, 3300), VString("Lost"), 8, 0, nullptr, kFitWindowToScreenFlag, 8);
	ASSERT_TRUE(lost);
	VRect frame;
	ASSERT_TRUE(GetWindowFrameRectGlobal(lost, frame));
	// The right edge of the frame, not of the content, meets the screen's edge, so the borders end
	// up on screen too.
	EXPECT_EQ(frame.fRight, 1000) << "moved back onto the screen";
	EXPECT_GE(frame.fTop, 0);
	EXPECT_EQ(lost->GetContentRect().GetWidth(), 300) << "moved, not resized";

	VWindow* parked = nullptr;
	// Same size, left edge and flag as before, but with a top of -1200 instead of -500. Fitting
	// then leaves the window exactly where it was asked for, in both directions.
	NewFormWindow(parked, TLBR(-1200, 3000, -1000, 3300), VString("Parked"), 8, 0, nullptr, kFitWindowToScreenFlag, 8);
	ASSERT_TRUE(parked);
	EXPECT_EQ(parked->GetContentRect(), XYWH(3000, -1200, 300, 200));
}

TEST_F(FormWindows, FloatingWindowsAndTheCreationFlag)
{
	VWindow* palette = nullptr;
	CreateFormWindow(palette, nullptr, TLBR(10, 10, 110, 210), 1984, 0, true, VString("Palette"), VString(), true, false, nullptr, nullptr, 0);
	ASSERT_TRUE(palette);
	EXPECT_EQ(GetWindowKind(palette), kFloatingWindowKind);
	// The flag is global, so a value left set would still be there when the next window is made.
	// TearDown clears it as well, in case a creation ends early.
	EXPECT_FALSE(IsFloatingWindowCreation()) << "cleared after each creation";
	EXPECT_EQ(GetMacWindowOfWindow(palette)->fGoAwayFlag, 1);

	VWindow* document = nullptr;
	CreateFormWindow(document, nullptr, TLBR(10, 10, 110, 210), 4, 0, false, VString("Doc"), VString(), false, false, nullptr, nullptr, 0);
	ASSERT_TRUE(document);
	EXPECT_EQ(GetWindowKind(document), kDocumentWindowKind);
	EXPECT_EQ(GetMacWindowOfWindow(document)->fGoAwayFlag, 0) << "no close box flag, no method";
	VWindow* withMethod = nullptr;
	// The close box argument is false here as in the previous call. The method name is the one
	// difference that matters, so a close box appears when either the argument or a method asks
	// for it.
	CreateFormWindow(withMethod, nullptr, TLBR(10, 10, 110, 210), 4, 0, false, VString("Doc"), VString("Close_it"), false, false, nullptr, nullptr, 0);
	EXPECT_EQ(GetMacWindowOfWindow(withMethod)->fGoAwayFlag, 1) << "a close-box method gives a close box";
}

TEST_F(FormWindows, OneToolbarWindowInItsStrip)
{
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(10, 20, 800, 620), XYWH(10, 40, 800, 600), 2);
	// Has to come before the strip is computed: the strip's width is the 800 of the frame's
	// content, not the 1000 of the screen.
	SetMainFrameWindow(frame);
	const VRect strip = GetToolbarStripRect(40);
	// The strip starts at 0 although the frame's content starts at 10 on the screen, so these
	// "global" coordinates are relative to the frame's content.
	EXPECT_EQ(strip, XYWH(0, kMenuBarHeight, 800, 40));
	VWindow* toolbar = nullptr;
	// Creation takes edges as a MacRect while the strip is a VRect, so it is converted from
	// position and size. The same rectangle is used again for the refused window.
	const MacRect rect = ConvertVRectToMacRect(strip.fLeft, strip.fTop, strip.GetWidth(), strip.GetHeight());
	CreateFormWindow(toolbar, nullptr, rect, kToolbarFormWindowType, kToolbarWindowKind, false, VString("Tools"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	ASSERT_TRUE(toolbar);
	EXPECT_EQ(toolbar->GetParent(), frame) << "inside the MDI frame";
	EXPECT_EQ(GetWindowContentRectGlobal(toolbar), strip);
	EXPECT_EQ(toolbar->GetFrame(), toolbar->GetContentRect()) << "a strip without a frame over the bar";
	EXPECT_EQ(GetToolbarWindow(), toolbar);
	EXPECT_EQ(FindFormToolbarWindow(), toolbar);
	EXPECT_DOUBLE_EQ(GetToolbarWindowHeight(), 40);
	VRect area;
	ASSERT_TRUE(GetWorkingAreaRect(0, area));
	EXPECT_DOUBLE_EQ(area.fTop, kMenuBarHeight + 40) << "windows go below the toolbar";

	// A second one is refused with -10613 and the first stays.
	ErrorKeepingLanguage language;
	// Install returns the language that was there before. It is put back right after the one call
	// under test, because the replacement is a local object and must not stay registered.
	IRuntimeLanguage* previous = RuntimeLanguageSlot().Install(&language);
	// A non-null start value that is not a real address, and must not be dereferenced. It shows
	// that a refused creation writes null into the variable, where a null start value would prove
	// nothing.
	VWindow* second = reinterpret_cast<VWindow*>(1);
	EXPECT_EQ(CreateFormWindow(second, nullptr, rect, kToolbarFormWindowType, kToolbarWindowKind, false, VString("More"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag), nullptr);
	RuntimeLanguageSlot().Install(previous);
	EXPECT_EQ(second, nullptr);
	EXPECT_EQ(language.fHandled, std::vector<VError>{ MakeLanguageError(kErrorSecondToolbarWindow) });
	EXPECT_EQ(FindFormToolbarWindow(), toolbar);
	EXPECT_TRUE(VWindowMgr::Get().IsWindow(toolbar));

	// Moved away, placing brings it back to the strip.
	MoveWindow(toolbar, 300, 300, false);
	PlaceFormToolbarWindow();
	EXPECT_EQ(GetWindowContentRectGlobal(toolbar), strip);
}

TEST_F(FormWindows, OpenedMaximizedWithTheRectangleToRestore)
{
	// Single-window mode: it stays maximized on its screen.
	VWindow* window = nullptr;
	CreateFormWindow(window, nullptr, TLBR(100, 50, 300, 450), 8, 0, false, VString("Big"), VString(), true, false, nullptr, nullptr, kOpenWindowMaximizedFlag);
	ASSERT_TRUE(window);
	EXPECT_TRUE(IsWindowMaximized(window));
	// No main frame is set in this test, so the window fills the whole screen, borders included.
	EXPECT_EQ(window->GetFrame(), XYWH(0, 0, 1000, 800));
	VRect restore;
	ASSERT_TRUE(GetMaximizedInfos(window, nullptr, &restore));
	EXPECT_EQ(restore, XYWH(50, 100, 400, 200)) << "the rectangle given";
	// Restoring uses up the maximized state, so the command answers true once and false when
	// repeated.
	EXPECT_TRUE(HandleRestoreCommand(window));
	EXPECT_EQ(window->GetContentRect(), XYWH(50, 100, 400, 200));
	EXPECT_FALSE(HandleRestoreCommand(window)) << "not maximized any more";
	// The zoom box of a window without a form: the whole screen.
	EXPECT_TRUE(HandleMaximizeCommand(window));
	EXPECT_EQ(window->GetFrame(), XYWH(0, 0, 1000, 800));
}

TEST_F(FormWindows, InsideTheMDIClientMaximizedOnlyWithAMaximizedActiveChild)
{
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(10, 20, 800, 620), XYWH(10, 40, 800, 600), 2);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMainFrameWindow(frame);
	VWindow* first = nullptr;
	// No child is active and maximized yet, so the flag to open maximized does not last and the
	// window ends at the rectangle it was given.
	CreateFormWindow(first, nullptr, TLBR(100, 50, 300, 450), 8, 0, false, VString("First"), VString(), true, false, nullptr, nullptr, kOpenWindowMaximizedFlag | kCreateWindowVisibleFlag);
	ASSERT_TRUE(first);
	EXPECT_FALSE(IsWindowMaximized(first)) << "restored at once";
	EXPECT_EQ(GetWindowContentRectGlobal(first), XYWH(50, 100, 400, 200));

	// The next window takes its state from the active child, so this one has to be both active and
	// maximized before the second is created.
	ShowAndSelectWindow(first);
	ASSERT_EQ(GetActiveManagedWindow(), first);
	ASSERT_TRUE(HandleMaximizeCommand(first));
	EXPECT_TRUE(IsWindowMaximized(first));
	// A child's frame is in screen coordinates: the area starts at the content's 10, 40, moved
	// down by the bar, and loses the bar's height from its 600.
	EXPECT_EQ(first->GetFrame(), XYWH(10, 40 + kMenuBarHeight, 800, 600 - kMenuBarHeight)) << "the children's area below the bar";

	VWindow* second = nullptr;
	CreateFormWindow(second, nullptr, TLBR(10, 10, 110, 210), 8, 0, false, VString("Second"), VString(), true, false, nullptr, nullptr, kOpenWindowMaximizedFlag);
	ASSERT_TRUE(second);
	EXPECT_TRUE(IsWindowMaximized(second)) << "MDI children go maximized together";
	VRect restore;
	ASSERT_TRUE(GetMaximizedInfos(second, nullptr, &restore));
	// The rectangle TLBR(10, 10, 110, 210) comes back without the frame's content origin of 10, 40
	// added, unlike the screen coordinates of GetFrame.
	EXPECT_EQ(restore, XYWH(10, 10, 200, 100)) << "in the frame's content coordinates";
}

TEST_F(FormWindows, MaximizedWithinFormLimits)
{
	// The frame's content runs from 20 to 820, so the area's bottom lies below the 800 of the
	// screen. The corner check further down expects 820 for that reason.
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(0, 0, 1000, 820), XYWH(0, 20, 1000, 800), 2);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMainFrameWindow(frame);
	VWindow* window = nullptr;
	CreateFormWindow(window, nullptr, TLBR(300, 400, 400, 600), 8, 0, false, VString("Limited"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	ASSERT_TRUE(window);
	// Limits apply to the content while placement works on the frame. The borders are measured
	// from the window rather than written as numbers, so the test holds for any border size.
	const VRect insets{ window->GetContentRect().fLeft - window->GetFrame().fLeft, window->GetContentRect().fTop - window->GetFrame().fTop, window->GetFrame().fRight - window->GetContentRect().fRight, window->GetFrame().fBottom - window->GetContentRect().fBottom };
	const double extraWidth = insets.fLeft + insets.fRight, extraHeight = insets.fTop + insets.fBottom;

	VValueBag limits;
	EXPECT_FALSE(GetFormSizeLimits(window, &limits)) << "no form runs in it";
	// A null bag means no limits at all, so any size fits. The empty bag in the next check counts
	// as limits left at their defaults.
	EXPECT_TRUE(FitsFormSizeLimits(window, nullptr));
	EXPECT_TRUE(MaximumSizeCoversScreen(window, &limits)) << "defaults cover anything";
	SetBagLongOrRemoveDefault(kFormLimitMaxWidth, &limits, 400);
	SetBagLongOrRemoveDefault(kFormLimitMaxHeight, &limits, 300);
	EXPECT_TRUE(FitsFormSizeLimits(window, &limits)) << "200 x 100 inside 400 x 300";
	EXPECT_FALSE(MaximumSizeCoversScreen(window, &limits));

	// Grown around its centre to the limits' content size.
	const VRect before = window->GetFrame();
	ASSERT_TRUE(MaximizeWithinFormLimits(window, &limits));
	EXPECT_TRUE(IsWindowMaximized(window));
	EXPECT_DOUBLE_EQ(window->GetContentRect().GetWidth(), 400);
	EXPECT_DOUBLE_EQ(window->GetContentRect().GetHeight(), 300);
	// The borders cancel out: the content grows from 200 to 400, so the left edge moves 100 to the
	// left. In height it grows from 100 to 300, and the top moves up by 100. Fractions are cut
	// off.
	EXPECT_DOUBLE_EQ(window->GetFrame().fLeft, std::trunc(before.fLeft - (400 + extraWidth - before.GetWidth()) / 2));
	EXPECT_DOUBLE_EQ(window->GetFrame().fTop, std::trunc(before.fTop - (300 + extraHeight - before.GetHeight()) / 2));
	ASSERT_TRUE(HandleRestoreCommand(window));
	EXPECT_EQ(window->GetFrame(), before);
	// Maximized whole, it is past the limits.
	ASSERT_TRUE(MaximizeWindow(window));
	EXPECT_FALSE(FitsFormSizeLimits(window, &limits));
	ASSERT_TRUE(RestoreWindow(window));

	// Near the area's corner it is pushed back inside; a minimum wider than the area wins.
	MoveWindow(window, 990, 790, false);
	ASSERT_TRUE(MaximizeWithinFormLimits(window, &limits));
	EXPECT_DOUBLE_EQ(window->GetFrame().fRight, 1000);
	EXPECT_DOUBLE_EQ(window->GetFrame().fBottom, 820);
	// The minimum of 1500 exceeds the area's 1000. The maximum is raised to 2000 with it, since
	// 400 would contradict the new minimum.
	SetBagLongOrRemoveDefault(kFormLimitMinWidth, &limits, 1500);
	SetBagLongOrRemoveDefault(kFormLimitMaxWidth, &limits, 2000);
	// Called while the window is still maximized from the call before: the new limits take effect
	// without a restore in between.
	ASSERT_TRUE(MaximizeWithinFormLimits(window, &limits));
	EXPECT_DOUBLE_EQ(window->GetContentRect().GetWidth(), 1500);
	EXPECT_DOUBLE_EQ(window->GetFrame().fLeft, 0) << "its left edge kept in the area";
}

TEST_F(FormWindows, TheFramesResizeKeepsMaximizedChildrenFillingIt)
{
	// Without a registered frame the call has nothing to resize and answers false.
	EXPECT_FALSE(ResizeMainFrameWindow(500, 400)) << "no frame";
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(10, 20, 800, 620), XYWH(10, 40, 800, 600), 2);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMainFrameWindow(frame);
	VWindow* zoomed = nullptr;
	CreateFormWindow(zoomed, nullptr, TLBR(100, 50, 300, 450), 8, 0, false, VString("Zoomed"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	VWindow* plain = nullptr;
	CreateFormWindow(plain, nullptr, TLBR(10, 10, 110, 210), 8, 0, false, VString("Plain"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	ASSERT_TRUE(zoomed && plain);
	ASSERT_TRUE(HandleMaximizeCommand(zoomed));

	EXPECT_FALSE(ResizeMainFrameWindow(0, 400));
	// Ordered comparisons with NaN are false, so a check such as "width <= 0" alone would let it
	// through. It needs a refusal of its own.
	EXPECT_FALSE(ResizeMainFrameWindow(std::nan(""), 400));
	ASSERT_TRUE(ResizeMainFrameWindow(1000, 700));
	// The size given is the content's, and the origin 10, 40 stays where it was.
	EXPECT_EQ(frame->GetContentRect(), XYWH(10, 40, 1000, 700));
	EXPECT_TRUE(IsWindowMaximized(zoomed));
	EXPECT_EQ(zoomed->GetFrame(), XYWH(10, 40 + kMenuBarHeight, 1000, 700 - kMenuBarHeight)) << "the new area";
	EXPECT_EQ(GetWindowContentRectGlobal(plain), XYWH(10, 10, 200, 100)) << "the others stay";
	// The frame's own zoom box does the same.
	ASSERT_TRUE(HandleMaximizeCommand(frame));
	EXPECT_EQ(frame->GetFrame(), XYWH(0, 0, 1000, 800));
	// With the frame over the whole screen its content starts 20 down and is 780 high, and the bar
	// is then taken from the child's area.
	EXPECT_EQ(zoomed->GetFrame(), XYWH(0, 20 + kMenuBarHeight, 1000, 780 - kMenuBarHeight));
	ASSERT_TRUE(HandleRestoreCommand(frame));
	EXPECT_EQ(frame->GetContentRect(), XYWH(10, 40, 1000, 700));
	EXPECT_EQ(zoomed->GetFrame(), XYWH(10, 40 + kMenuBarHeight, 1000, 700 - kMenuBarHeight));
	ASSERT_TRUE(HandleRestoreCommand(zoomed));
	// The rectangle to restore was recorded when the child was maximized. Three later changes of
	// the frame's size must not overwrite it.
	EXPECT_EQ(GetWindowContentRectGlobal(zoomed), XYWH(50, 100, 400, 200)) << "where it was before";
}

TEST_F(FormWindows, AMaximizedChildPastItsFormsLimitsIsRestoredWithTheFrame)
{
	// Registered before the form is built, because the description below contains an object of
	// type "rectangle" that needs a reader.
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(10, 20, 800, 620), XYWH(10, 40, 800, 600), 2);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMainFrameWindow(frame);
	VWindow* child = nullptr;
	CreateFormWindow(child, nullptr, TLBR(100, 50, 300, 350), 8, 0, false, VString("Fixed"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	ASSERT_TRUE(child);
	ShowAndSelectWindow(child);
	{
		// The width is fixed at 300, so the form cannot fill a wider area. The inner block makes
		// sure that form, context and entry are gone before VI_Manager is destroyed.
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Fixed", nullptr, ParseObject(R"({"width": 300, "height": 200, "windowSizingX": "fixed", "pages": [{"objects": {}}, {"objects": {"box": {"type": "rectangle", "left": 10, "top": 10, "width": 40, "height": 30}}}]})").Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		VFormContext context(nullptr, nullptr, nullptr, false);
		saisierec entry(&context);
		ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
		// Ties the running form to the window, which is how the window's limits are found. It is
		// undone at the end of the block, before the entry is destroyed.
		entry.SetWindow(child);
		context.SetWindowSize(300, 200);
		ASSERT_TRUE(HandleMaximizeCommand(child));
		EXPECT_TRUE(IsWindowMaximized(child));
		EXPECT_DOUBLE_EQ(child->GetContentRect().GetWidth(), 300) << "the form's width";

		// The frame grows: a maximized child would fill it, past the fixed width: restored.
		ASSERT_TRUE(ResizeMainFrameWindow(1000, 700));
		EXPECT_FALSE(IsWindowMaximized(child));
		// Restored to the size and place it was created with, not to the 300 wide maximized state
		// in between.
		EXPECT_EQ(GetWindowContentRectGlobal(child), XYWH(50, 100, 300, 200));
		entry.SetWindow(nullptr);
	}
	VI_Manager::Destroy();
}

// A maximized child hands its state on to the child activated, within that one's form's
// limits; when those do not cover the children's area it is only restored.
TEST_F(FormWindows, MaximizedChildrenFollowTheActivationWithinFormLimits)
{
	VFormMDIActivation activation;
	// The installer puts the activation in its slot for the length of this scope. The activation
	// is declared before it and so outlives it.
	StServiceInstaller<IMDIActivation> installed(MDIActivationSlot(), &activation);
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(10, 20, 800, 620), XYWH(10, 40, 800, 600), 2);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMainFrameWindow(frame);
	VWindow* zoomed = nullptr;
	VWindow* plain = nullptr;
	VWindow* fixed = nullptr;
	CreateFormWindow(zoomed, nullptr, TLBR(100, 50, 300, 450), 8, 0, false, VString("Zoomed"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	CreateFormWindow(plain, nullptr, TLBR(50, 30, 150, 230), 8, 0, false, VString("Plain"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	CreateFormWindow(fixed, nullptr, TLBR(120, 60, 320, 360), 8, 0, false, VString("Fixed"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
	ASSERT_TRUE(zoomed && plain && fixed);
	// The children's area in screen coordinates: the frame's content less the bar at its top.
	const VRect area = XYWH(10, 40 + kMenuBarHeight, 800, 600 - kMenuBarHeight);
	{
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Fixed", nullptr, ParseObject(R"({"width": 300, "height": 200, "windowSizingX": "fixed", "pages": [{"objects": {}}, {"objects": {"box": {"type": "rectangle", "left": 10, "top": 10, "width": 40, "height": 30}}}]})").Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		VFormContext context(nullptr, nullptr, nullptr, false);
		saisierec entry(&context);
		ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
		entry.SetWindow(fixed);
		context.SetWindowSize(300, 200);

		ShowAndSelectWindow(zoomed);
		ASSERT_TRUE(HandleMaximizeCommand(zoomed));
		// Selecting another child is what moves the maximized state: no maximize command is given
		// for this window.
		ShowAndSelectWindow(plain);
		ASSERT_EQ(GetActiveManagedWindow(), plain);
		EXPECT_TRUE(IsWindowMaximized(plain)) << "a window without a form fills the area";
		EXPECT_EQ(plain->GetFrame(), area);
		EXPECT_FALSE(IsWindowMaximized(zoomed));
		EXPECT_EQ(GetWindowContentRectGlobal(zoomed), XYWH(50, 100, 400, 200));

		// The form's width is 300 and the area's 800, so the state ends here: the previous child
		// is restored and this one keeps its own rectangle.
		ShowAndSelectWindow(fixed);
		ASSERT_EQ(GetActiveManagedWindow(), fixed);
		EXPECT_FALSE(IsWindowMaximized(plain)) << "restored first";
		EXPECT_EQ(GetWindowContentRectGlobal(plain), XYWH(30, 50, 200, 100));
		EXPECT_FALSE(IsWindowMaximized(fixed)) << "its fixed width does not cover the area";
		EXPECT_EQ(GetWindowContentRectGlobal(fixed), XYWH(60, 120, 300, 200));
		entry.SetWindow(nullptr);
	}
	VI_Manager::Destroy();
}

// Each window made for the stack, or asked for in vain, uses up the application process's
// next-window position.
TEST_F(FormWindows, TheApplicationProcesssNextWindowPositionIsResetByEachWindow)
{
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(events.Get()));
	// The task manager has to be in place before a process is created, and it must stay until the
	// last process has ended.
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	std::atomic<bool> stop{ false }, started{ false };
	// The process does nothing but wait for events until told to stop, which keeps it alive as
	// number 1 while the windows are created.
	const sLONG number = NewLanguageProcess([&](VQzTask*, IRefCountable*) {
		started = true;
		while (!stop) {
			VSystemEvent event;
			(void)VQzScheduler::Get()->GetNextProcessEvent(60, event);
		}
	},
		0, VString("Application"), kNewProcessType, 0, nullptr);
	ASSERT_EQ(number, 1);
	// Runs the scheduler until the body has set its flag, so the process is known to be running
	// before it is looked up.
	VQzScheduler::Get()->RunWhile([&] { return !started; });
	{
		VRefPtr<VQzTask> application(FindProcessByNumber(1), false);
		ASSERT_TRUE(application);
		int16_t h = 0, v = 0;
		application->GetNextWindowPosition(h, v);
		EXPECT_EQ(h, -1);
		EXPECT_EQ(v, -1);
		// The second rectangle has a height of 0 and opens no window. The position is set anew in
		// each round, so the reset is proved separately for success and failure.
		for (const MacRect& rect : { TLBR(100, 50, 300, 450), TLBR(10, 10, 10, 50) }) {
			application->SetNextWindowPosition(120, 80);
			VWindow* window = nullptr;
			CreateFormWindow(window, nullptr, rect, 8, 0, false, VString("Next"), VString(), true, false, nullptr, nullptr, kCreateWindowVisibleFlag);
			EXPECT_EQ(window != nullptr, rect.fBottom > rect.fTop);
			application->GetNextWindowPosition(h, v);
			EXPECT_EQ(h, -1) << rect.fBottom;
			EXPECT_EQ(v, -1) << rect.fBottom;
		}
	}
	stop = true;
	// The flag is set first and the wait ended after it, so the loop wakes, sees the flag and
	// returns instead of waiting out its 60.
	VQzScheduler::Get()->ExpireProcessEventWait(number);
	// The process's body refers to locals of this test, so it has to finish before the scheduler,
	// the manager and those locals go away.
	VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
}

} // namespace
