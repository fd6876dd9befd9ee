// The window layer over the manager, the emulation's window records and the window server:
// reference numbers, kinds, the front and active windows, the exclusive window, showing and
// hiding through the emulation, per-process work, bound floating windows, invalid regions and
// the debugging description.

#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

class PostedEvents : public VNoProcessEvents {
public:
	void PostEventToProcess(sLONG inProcess, const VQzEvent& inEvent) override { fPosted.push_back({ inProcess, inEvent }); }
	struct Posted {
		sLONG fProcess;
		VQzEvent fEvent;
	};
	std::vector<Posted> fPosted;
};

class WindowLayerTest : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fManager); }
	void TearDown() override
	{
		SetExclusiveWindow(nullptr);
		ClearPressedWindow();
		SetApplicationStartupWindow(nullptr);
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows())) {
			if (WindowRecord* record = GetMacWindowOfWindow(window))
				MacDisposeWindow(record);
		}
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
		CurrentProcessNumber.store(0);
	}

	// An emulated window of the process, its state made as the new-window trap makes it.
	VWindow* Open(sLONG inProcess, int16_t inCode = kDocumentProc, const char* inTitle = "W", bool inVisible = true, const VRect& inBounds = { 100, 100, 300, 250 })
	{
		WindowRecord* record = NewCWindow(inBounds, VString(inTitle), false, inCode, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		CreateWindowState(window, inProcess, GetKindOfMacWindow(record));
		if (inVisible)
			ShowWindow(window);
		return window;
	}

	VQzWindowManager fManager;
	PostedEvents fEvents;
	StServiceInstaller<IProcessEvents> fInstalled{ ProcessEventsSlot(), &fEvents };
};

TEST_F(WindowLayerTest, ReferenceNumbersGoStaleWithTheirWindow)
{
	VWindow* first = Open(3);
	EXPECT_EQ(GetWindowReference(first), 65536); // slot 0, stamp 1
	EXPECT_EQ(GetWindowByReference(65536), first);
	EXPECT_EQ(GetWindowByReference(65536 | 0x8000), nullptr); // bit 15: never a window
	EXPECT_EQ(GetWindowByReference(65536 + 7), nullptr); // no such slot
	EXPECT_EQ(GetWindowReference(nullptr), 0);

	CloseWindow(first);
	ForgetWindow(first);
	VWindow* second = Open(3);
	EXPECT_EQ(GetWindowReference(second) & 0xFFFF, 0); // the same slot
	EXPECT_EQ(GetWindowByReference(65536), nullptr); // another stamp
	EXPECT_EQ(GetWindowByReference(GetWindowReference(second)), second);

	// Conversions both ways; null for null.
	WindowRecord* record = GetMacWindowOfWindow(second);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(MakeWindowFromMacWindow(record), second);
	EXPECT_EQ(MakeWindowFromMacWindow(nullptr), nullptr);
	EXPECT_EQ(GetMacWindowOfWindow(nullptr), nullptr);
	VWindow* pointed = first;
	SetWindowFromMacWindow(nullptr, pointed);
	EXPECT_EQ(pointed, nullptr);
}

TEST_F(WindowLayerTest, KindsComeFromTheRequestTheFloatingOptionOrTheDefinitionCode)
{
	struct Case {
		int16_t fCode;
		sLONG fRequested;
		bool fFloatingOption;
		sLONG fKind;
	};
	const Case cases[] = {
		{ kDocumentProc, 0, false, kDocumentWindowKind },
		{ kNoGrowDocumentProc, 0, false, kDocumentWindowKind },
		{ kDialogBoxProc, 0, false, kModalWindowKind },
		{ kMovableDialogBoxProc, 0, false, kModalWindowKind },
		{ kFloatingProc, 0, false, kFloatingWindowKind },
		{ kFloatingSideProc + 3, 0, false, kFloatingWindowKind },
		{ kPlainWindowProc, 0, false, kNeverActiveWindowKind },
		{ kDocumentProc, 0, true, kFloatingWindowKind },
		{ kDialogBoxProc, kToolbarWindowKind, true, kToolbarWindowKind }, // a request wins
	};
	for (const Case& c : cases) {
		EmuSetOption(kEmuOptionFloatingWindows, c.fFloatingOption);
		EXPECT_EQ(ComputeWindowKind(c.fCode, c.fRequested), c.fKind) << c.fCode;
		if (c.fRequested == 0) {
			VWindow* window = Open(2, c.fCode);
			EXPECT_EQ(GetKindOfMacWindow(GetMacWindowOfWindow(window)), c.fKind) << c.fCode;
			EXPECT_EQ(GetWindowKind(window), c.fKind) << c.fCode;
		}
		EmuSetOption(kEmuOptionFloatingWindows, 0);
	}
	// A window of no state: neutral answers.
	VWindow* bare = VWindowMgr::Get().NewWindow({ 0, 0, 10, 10 }, { 0, 0, 10, 10 }, 2);
	EXPECT_EQ(GetWindowKind(bare), 0);
	EXPECT_FALSE(IsDocumentLikeWindow(bare));
	EXPECT_TRUE(IsWindowUsable(bare));
	EXPECT_EQ(SetWindowDisableCount(bare, 3, false), 0);
	// The hidden mark makes the state it needs.
	SetWindowHiddenMark(bare, true);
	EXPECT_TRUE(HasWindowHiddenMark(bare));
	EXPECT_NE(GetWindowKind(bare), 0);
}

TEST_F(WindowLayerTest, StatesAreMadeOnDemandForTheCurrentProcess)
{
	CurrentProcessNumber.store(9);
	WindowRecord* record = NewCWindow({ 0, 0, 50, 50 }, VString("M"), true, kMovableDialogBoxProc, nullptr, false, 0);
	bool exists = true;
	EXPECT_EQ(GetMacWindowState(record, false, &exists), nullptr);
	EXPECT_FALSE(exists);
	VQzWindowState* state = GetMacWindowState(record, true, &exists);
	ASSERT_NE(state, nullptr);
	EXPECT_FALSE(exists);
	EXPECT_EQ(state->GetProcess(), 9);
	EXPECT_EQ(state->GetLevel(), kModalWindowKind);
	EXPECT_EQ(GetMacWindowState(record, true, &exists), state);
	EXPECT_TRUE(exists);
	EXPECT_EQ(SetWindowProcess(MakeWindowFromMacWindow(record), 11), state);
	EXPECT_EQ(state->GetProcess(), 11);

	// Kind codes are saved and given back over all states.
	VWindow* window = MakeWindowFromMacWindow(record);
	SetWindowKindCode(window, kFormKindCode);
	ReplaceWindowKindCodes(kFormKindCode, kSplashKindCode, false);
	EXPECT_EQ(GetWindowKindCode(window), kSplashKindCode);
	ReplaceWindowKindCodes(kFormKindCode, 0, true);
	EXPECT_EQ(GetWindowKindCode(window), kFormKindCode);
	// Disable counts make a window unusable.
	EXPECT_TRUE(IsWindowUsable(window));
	AdjustWindowDisableCount(window, false);
	EXPECT_FALSE(IsWindowUsable(window));
	EXPECT_EQ(SetWindowDisableCount(window, -1, true), 1);
	EXPECT_TRUE(IsWindowUsable(window));
	window->SetStyle(kWindowComboListStyle);
	EXPECT_TRUE(TestWindowPopupFlags(window));
	MacDisposeWindow(record);
}

TEST_F(WindowLayerTest, FrontWindowsAndKinds)
{
	EXPECT_EQ(GetFrontWindowKind(), kDocumentWindowKind); // none: 1
	VWindow* document = Open(2);
	VWindow* floating = Open(2, kFloatingProc);
	VWindow* toolbar = Open(2);
	CreateWindowState(toolbar, 2, kToolbarWindowKind);
	BringEmulatedWindowToFront(toolbar);
	EXPECT_EQ(GetFrontManagedWindow(false), floating); // the floating layer is above documents
	HideWindow(floating);
	EXPECT_EQ(GetFrontManagedWindow(true), toolbar);
	EXPECT_EQ(GetFrontManagedWindow(false), document);
	EXPECT_EQ(GetFrontDocumentWindow(), document);
	VWindow* front = nullptr;
	EXPECT_EQ(GetFrontWindowKind(&front), kDocumentWindowKind);
	EXPECT_EQ(front, document);
	VWindow* modal = Open(2, kMovableDialogBoxProc);
	EXPECT_EQ(GetFrontWindowKind(&front), kModalWindowKind);
	EXPECT_EQ(front, modal);
	EXPECT_FALSE(IsWindowNotBehindModal(document));
	SetWindowKindCode(document, kDebuggerKindCode);
	EXPECT_TRUE(IsWindowNotBehindModal(document)); // the debugger goes through
	HideWindow(modal);
	EXPECT_FALSE(IsDocumentLikeWindow(modal));
	EXPECT_TRUE(IsDocumentLikeWindow(document));
	EXPECT_TRUE(IsToolbarWindow(toolbar));
}

TEST_F(WindowLayerTest, TheExclusiveWindowIsTheOnlyActiveOne)
{
	VWindow* a = Open(2);
	VWindow* b = Open(2, kDocumentProc, "B", false);
	ASSERT_TRUE(ActivateWindow(a, false));
	EXPECT_TRUE(IsWindowActive(a));
	SetExclusiveWindow(b); // invisible, all the same
	EXPECT_TRUE(IsExclusiveWindow(b));
	EXPECT_TRUE(IsWindowActive(b));
	EXPECT_FALSE(IsWindowActive(a));
	EXPECT_EQ(GetActiveManagedWindow(), b);
	EXPECT_FALSE(ActivateWindow(a, false));

	// Closing it posts "CLOS" to its owner with its reference; not when it is the one spared.
	const size_t before = fEvents.fPosted.size(); // the activation's window events
	CloseExclusiveWindowUnless(b);
	EXPECT_EQ(fEvents.fPosted.size(), before);
	CloseExclusiveWindow();
	ASSERT_EQ(fEvents.fPosted.size(), before + 1);
	const auto& posted = fEvents.fPosted.back();
	EXPECT_EQ(posted.fProcess, 2);
	EXPECT_EQ(posted.fEvent.fCommand, kCloseWindowCommand);
	EXPECT_EQ(posted.fEvent.fWindowRef, GetWindowReference(b));

	// Forgetting the window clears it.
	ForgetWindow(b);
	EXPECT_EQ(GetExclusiveWindow(), nullptr);
	EXPECT_TRUE(IsWindowActive(a));
}

TEST_F(WindowLayerTest, TheCursorIsSetOnlyForTheProcessUnderOrInFront)
{
	// The main task owns its windows without a process table; process 7 has no process here,
	// so its palette belongs to no one living.
	CurrentProcessNumber.store(0);
	VWindowMgr& server = VWindowMgr::Get();
	VWindow* own = Open(0, kDocumentProc, "own", true, { 0, 0, 100, 100 });
	VWindow* palette = Open(7, kFloatingProc, "palette", true, { 200, 0, 300, 100 });
	server.InjectMouseMoved({ 50, 50 });
	SetCursorOverWindow(3, own);
	EXPECT_EQ(server.GetCursor(), 3);
	server.InjectMouseMoved({ 250, 50 }); // another process's palette
	SetCursorOverWindow(4, nullptr);
	EXPECT_EQ(server.GetCursor(), 3);
	server.SetInBackground(true);
	server.InjectMouseMoved({ 50, 50 });
	SetCursorOverWindow(5, own);
	EXPECT_EQ(server.GetCursor(), 3);
	server.SetInBackground(false);
	// Over an active window that is not the one given: nothing.
	ASSERT_TRUE(ActivateWindow(own, false));
	SetCursorOverWindow(6, palette);
	EXPECT_EQ(server.GetCursor(), 3);
	server.SetCursor(0);
}

TEST_F(WindowLayerTest, ClearingTheActiveWindowsActivatableFlagMovesActivation)
{
	VWindow* back = Open(2, kDocumentProc, "back");
	VWindow* front = Open(3, kDocumentProc, "front");
	SelectWindow(front, false);
	ASSERT_TRUE(IsWindowActive(front));
	SetWindowActivatable(back, false); // inactive: nothing else changes
	EXPECT_TRUE(IsWindowActive(front));
	EXPECT_FALSE(IsWindowActivatable(back));
	SetWindowActivatable(back, true);
	SetWindowActivatable(front, false);
	EXPECT_FALSE(IsWindowActive(front));
	EXPECT_TRUE(IsWindowActive(back));
}

TEST_F(WindowLayerTest, ShowingGoesThroughTheEmulationAndClearsTheHiddenMark)
{
	VWindow* window = Open(2, kDocumentProc, "W", false);
	WindowRecord* record = GetMacWindowOfWindow(window);
	SetWindowHiddenMark(window, true);
	sLONG changes = fManager.GetChangeCount();
	ShowWindow(window);
	EXPECT_TRUE(window->IsVisible());
	EXPECT_EQ(record->fVisible, 1);
	EXPECT_FALSE(HasWindowHiddenMark(window));
	HideWindow(window);
	HideWindow(window); // hidden already: no change counted
	EXPECT_EQ(record->fVisible, 0);
	EXPECT_EQ(fManager.GetChangeCount(), changes + 2);

	// Selecting an invisible window without the show flag does nothing.
	SelectWindow(window, false);
	EXPECT_FALSE(window->IsVisible());
	SelectWindow(window, true);
	EXPECT_TRUE(window->IsVisible());
	EXPECT_EQ(record->fHilited, 1);
	EXPECT_TRUE(IsWindowActive(window));

	// Move and resize place the content.
	MoveWindow(window, 50, 60, false);
	EXPECT_EQ(window->GetContentRect(), (VRect{ 50, 60, 250, 210 }));
	EXPECT_EQ(window->GetFrame(), (VRect{ 49, 38, 251, 211 }));
	ResizeWindow(window, 120, 80, true);
	EXPECT_EQ(window->GetContentRect(), (VRect{ 50, 60, 170, 140 }));
	EXPECT_EQ(record->fPortRect, (VRect{ 0, 0, 120, 80 }));

	CloseWindow(window);
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(window));
	PurgeDestroyedWindows(); // its state goes with it
	EXPECT_EQ(fManager.CountVisibleWindows(), 0);
	EXPECT_EQ(GetWindowKind(window), 0);
}

TEST_F(WindowLayerTest, ProcessWindowsAreShownHiddenAndClosedTogether)
{
	VWindow* a = Open(5, kDocumentProc, "A");
	VWindow* b = Open(5, kDocumentProc, "B");
	VWindow* other = Open(6, kDocumentProc, "other");
	VWindow* startup = Open(1, kDocumentProc, "startup");
	SetApplicationStartupWindow(startup);

	EXPECT_EQ(HideProcessWindows(1), 0); // the application process keeps its windows
	EXPECT_TRUE(startup->IsVisible());
	HideProcessWindows(5);
	EXPECT_FALSE(a->IsVisible());
	EXPECT_FALSE(b->IsVisible());
	EXPECT_TRUE(other->IsVisible());
	SetWindowHiddenMark(b, true);
	ShowProcessWindows(5);
	EXPECT_TRUE(a->IsVisible());
	EXPECT_FALSE(b->IsVisible()); // marked: stays hidden

	CurrentProcessNumber.store(5);
	std::vector<VWindow*> windows;
	CollectProcessWindows(windows);
	EXPECT_EQ(windows, (std::vector<VWindow*>{ a, b }));

	CloseProcessWindows(5);
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(a));
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(b));
	EXPECT_TRUE(VWindowMgr::Get().IsWindow(other));
	// The start-up window stays visible; only its state goes.
	CloseProcessWindows(1);
	EXPECT_TRUE(startup->IsVisible());
	EXPECT_EQ(GetWindowKind(startup), 0);
}

// The stacked windows come forward bottom to top, then the process's others keeping their
// order; another process's windows fall behind.
TEST_F(WindowLayerTest, ProcessWindowsComeForwardInTheirStacksOrder)
{
	VWindow* a = Open(5, kDocumentProc, "A");
	VWindow* x = Open(5, kDocumentProc, "X");
	VWindow* b = Open(5, kDocumentProc, "B");
	VWindow* y = Open(5, kDocumentProc, "Y");
	VWindow* other = Open(6, kDocumentProc, "other");
	BringProcessWindowsToFrontInStackOrder(5, { a, b });
	std::vector<VWindow*> order;
	for (VWindowListIterator it(VWindowListIterator::kWithChildren); VWindow* window = it.Current(); it.Next())
		order.push_back(window);
	EXPECT_EQ(order, (std::vector<VWindow*>{ y, x, b, a, other }));
}

TEST_F(WindowLayerTest, BoundFloatingWindowsFollowTheFrontWindowsKindCode)
{
	CurrentProcessNumber.store(4);
	VWindow* palette = Open(4, kFloatingProc, "palette");
	SetWindowBoundKindCode(palette, kFormKindCode);
	VWindow* form = Open(4, kDocumentProc, "form");
	SetWindowKindCode(form, kFormKindCode);
	RefreshBoundWindows();
	EXPECT_TRUE(palette->IsVisible());

	VWindow* user = Open(4, kDocumentProc, "user");
	SetWindowKindCode(user, MakeOsType("USER"));
	SelectWindow(user, false);
	RefreshBoundWindows();
	EXPECT_FALSE(palette->IsVisible());
	EXPECT_TRUE(HasWindowHiddenMark(palette));
	RefreshBoundWindows(); // the front window did not change: nothing to do
	EXPECT_FALSE(palette->IsVisible());

	SelectWindow(form, false);
	RefreshBoundWindows();
	EXPECT_TRUE(palette->IsVisible());
	EXPECT_FALSE(HasWindowHiddenMark(palette));

	HideBoundWindows();
	EXPECT_FALSE(palette->IsVisible());
	EXPECT_TRUE(HasWindowHiddenMark(palette));
}

TEST_F(WindowLayerTest, InvalidRegionsAreTakenFlushedAndValidated)
{
	VWindow* window = Open(2); // content (100, 100)-(300, 250)
	window->ValidateAll();
	InvalidateWindowMacRect(window, 110, 120, 130, 140); // top, left, bottom, right
	VRegion region;
	GetWindowInvalidRegion(window, region);
	EXPECT_EQ(region.GetBounds(), (VRect{ 120, 110, 140, 130 }));
	EXPECT_TRUE(WindowNeedsUpdate(window));
	EXPECT_TRUE(TakeWindowInvalidRegion(window, region));
	EXPECT_FALSE(TakeWindowInvalidRegion(window, region));
	EXPECT_TRUE(fManager.GetPendingUpdates().empty());

	// Flushed into the server window's own region, in its local coordinates.
	InvalidateWindowRect(window, { 100, 100, 110, 105 });
	FlushWindowInvalidRegion(window);
	EXPECT_EQ(window->GetInvalidRegion(), VRegion(VRect{ 0, 0, 10, 5 }));
	EXPECT_TRUE(WindowNeedsUpdate(window)); // the emulation's update region
	ValidateWindowUpdate(window);
	EXPECT_TRUE(window->GetInvalidRegion().IsEmpty());
	EXPECT_FALSE(WindowNeedsUpdate(window));

	MarkWindowForUpdate(window);
	EXPECT_EQ(fManager.GetPendingUpdates().size(), 1u);
	InvalidateWindowContent(nullptr); // the null window: nothing
}

TEST_F(WindowLayerTest, FocusedManagedWindowOfAPopupIsItsOwnerProperty)
{
	VWindow* form = Open(3);
	VWindow* list = VWindowMgr::Get().NewWindow({ 120, 150, 200, 250 }, { 120, 150, 200, 250 }, 0);
	list->SetStyle(kWindowPopupStyle | kWindowDropDownListStyle);
	VWindowMgr::Get().ShowWindow(list, true);
	VWindow* found = form;
	EXPECT_FALSE(GetFocusedManagedWindow(found)) << "no focus";
	EXPECT_EQ(found, nullptr);

	VWindowMgr::Get().SetFocusWindow(list);
	EXPECT_TRUE(GetFocusedManagedWindow(found));
	EXPECT_EQ(found, nullptr) << "no owner named, no parent";
	list->SetWindowProperty(kPopupParentProperty, form);
	EXPECT_EQ(GetFocusedManagedWindow(), form);

	// A window that is no pop-up goes up through its parent only.
	VWindow* child = VWindowMgr::Get().NewWindow({ 0, 0, 10, 10 }, { 0, 0, 10, 10 }, 0, list);
	child->SetWindowProperty(kPopupParentProperty, Open(3));
	VWindowMgr::Get().ShowWindow(child, true);
	VWindowMgr::Get().SetFocusWindow(child);
	EXPECT_EQ(GetFocusedManagedWindow(), form);

	CloseWindow(form);
	VWindowMgr::Get().SetFocusWindow(list);
	EXPECT_EQ(GetFocusedManagedWindow(), nullptr) << "a closed owner is not answered";
}

TEST_F(WindowLayerTest, DumpListsBothWindowListsInTheirForm)
{
	CurrentProcessNumber.store(0);
	VWindow* a = Open(0, kDocumentProc, "Panes A");
	VWindow* hidden = Open(0, kDocumentProc, "Hidden", false);
	SelectWindow(a, false);
	std::string a1 = "WindowRef=" + std::to_string(a->GetNativeHandle()) + ", title=Panes A, visible=true, active=true, ClassName=QzPanesWindow, WindowPID=0, CurrentPID=0, IsCombo=false\n";
	std::string h1 = "WindowRef=" + std::to_string(hidden->GetNativeHandle()) + ", title=Hidden, visible=false, active=false, ClassName=QzPanesWindow, WindowPID=0, CurrentPID=0, IsCombo=false\n";
	EXPECT_EQ(DumpWindowLists(false).ToUTF8(), "========== GUI window list ==========\n" + a1 + h1 + "========== Emulation window list ==========\n" + a1 + h1);
	EXPECT_EQ(DumpWindowLists(true).ToUTF8(), "========== GUI window list ==========\n" + a1 + "========== Emulation window list ==========\n" + a1);
	EXPECT_EQ(DescribeWindowForDump(VString("Front"), nullptr).ToUTF8(), "Front: WindowRef=NULL, CurrentPID=0\n");
	EXPECT_EQ(DescribeWindowForDump(VString(), nullptr).ToUTF8(), "WindowRef=NULL, CurrentPID=0\n");
}

} // namespace
