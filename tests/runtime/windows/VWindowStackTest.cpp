// A process's window stack over emulated windows: popping refuses the permanent bottom window
// and windows whose form runs, gives the saved activatable flag back, closes level by level,
// and answers which of its windows is covered.

#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// Runs a VWindowStack over windows made by the Mac emulation and registered as windows of process
// 3. A test opens windows, pushes them and then pops, closes or queries, checking the stack's
// entries and the windows separately, since popping leaves a window open while closing destroys
// it. Window states, form records and activatable flags are reached through free functions, so the
// fixture's manager is installed as the application's before a test starts and taken out after its
// windows are gone.
class WindowStackTest : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fManager); }
	void TearDown() override
	{
		// A copy of the list, since disposing of a window changes the original. Windows without an
		// emulated record are left to the reset below.
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows())) {
			if (WindowRecord* record = GetMacWindowOfWindow(window))
				MacDisposeWindow(record);
		}
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
		CurrentProcessNumber.store(0);
	}

	// A visible emulated window of process 3.
	VWindow* Open(int16_t inCode = kDocumentProc)
	{
		// Created invisible and shown only after its state exists, so the manager knows the window
		// by the time it appears.
		WindowRecord* record = NewCWindow({ 100, 100, 300, 250 }, VString("W"), false, inCode, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		CreateWindowState(window, 3, GetKindOfMacWindow(record));
		ShowWindow(window);
		return window;
	}

	// Only looks the pointer up among the open windows, so it may be asked about a window that has
	// been closed.
	static bool IsLive(const VWindow* inWindow) { return VWindowMgr::Get().IsWindow(inWindow); }

	VQzWindowManager fManager;
	// False takes over the reference the new object starts with instead of adding another.
	VRefPtr<VWindowStack> fStack{ new VWindowStack(true), false };
};

TEST_F(WindowStackTest, PopRefusesThePermanentBottomAndRunningForms)
{
	VRefPtr<VWindowStack> started(new VWindowStack(true), false);
	started->PushFirst(nullptr, VString(), false, nullptr);
	EXPECT_EQ(started->GetCount(), 0u) << "no null window";
	VWindow* bottom = Open();
	// PushFirst makes the bottom entry permanent. Windows added with Push, as to fStack below, can
	// all be popped.
	started->PushFirst(bottom, VString(), false, nullptr);
	started->PushFirst(Open(), VString(), false, nullptr);
	EXPECT_EQ(started->GetCount(), 1u) << "only into an empty stack";
	EXPECT_FALSE(started->GetBottomMayClose());
	EXPECT_EQ(started->Pop().Get(), nullptr) << "one entry, bottom may not close";
	EXPECT_EQ(started->GetFrontWindow(), bottom);

	VWindow* a = Open();
	VWindow* b = Open();
	fStack->Push(a, VString(), false, nullptr);
	fStack->Push(b, VString("CloseBox"), true, nullptr);
	VQzFormRecord form(3, b);
	// The form is a local variable, and the window refers to it until the link is cleared again
	// below.
	SetWindowFormRecord(&form, b);
	EXPECT_EQ(fStack->Pop().Get(), nullptr) << "its form closes it";
	EXPECT_EQ(fStack->GetCount(), 2u);
	EXPECT_EQ(fStack->FindTopFormRecord(), &form);
	SetWindowFormRecord(nullptr, b);
	EXPECT_EQ(fStack->FindTopFormRecord(), nullptr);
	EXPECT_EQ(fStack->Pop().Get(), b);
	EXPECT_EQ(fStack->Pop().Get(), a) << "a stack of the language context empties";
	EXPECT_EQ(fStack->Pop().Get(), nullptr);
	EXPECT_TRUE(IsLive(a) && IsLive(b)) << "popping closes no window";
}

TEST_F(WindowStackTest, PoppingGivesTheSavedActivatableFlagBack)
{
	VWindow* a = Open();
	fStack->Push(a, VString(), false, nullptr);
	SetWindowActivatable(a, false);
	// Saves the flag of the entry that is on top now, so it has to come before the next push.
	fStack->SaveTopActivatable(); // a window opens above it
	// Differs from the saved value on purpose. If popping restored nothing, the flag would still
	// be true at the end.
	SetWindowActivatable(a, true);
	VWindow* b = Open();
	fStack->Push(b, VString(), false, nullptr);
	ASSERT_TRUE(fStack->GetEntry(1)->fSavedActivatable) << "pushed with 1";
	EXPECT_EQ(fStack->Pop().Get(), b);
	EXPECT_FALSE(IsWindowActivatable(a));
}

TEST_F(WindowStackTest, ClosingDownToALevelFinishesTheFrontEntryAndStopsAtARunningForm)
{
	std::vector<VWindow*> windows;
	for (int i = 0; i < 4; ++i) {
		windows.push_back(Open());
		fStack->Push(windows.back(), VString(), false, nullptr);
	}
	// Sits on the second window from the bottom, so closing down to one window has to stop at two.
	VQzFormRecord running(3, windows[1]);
	SetWindowFormRecord(&running, windows[1]);
	VQzFormRecord entering(3, windows[3]);
	entering.fInEntry = true;
	SetWindowFormRecord(&entering, windows[3]);

	fStack->CloseWindowsDownTo(1, false);
	EXPECT_EQ(fStack->GetCount(), 4u) << "the front form is in its entry";
	// True lets the stack finish the entry of the front form first. Then windows 3 and 2 close,
	// and window 1 stays because its form runs.
	fStack->CloseWindowsDownTo(1, true);
	EXPECT_EQ(entering.fFinishEntryCount, 1);
	EXPECT_EQ(fStack->GetCount(), 2u) << "stops at the window whose form runs";
	EXPECT_FALSE(IsLive(windows[3]) || IsLive(windows[2]));
	EXPECT_TRUE(IsLive(windows[1]));

	SetWindowFormRecord(nullptr, windows[1]);
	fStack->CloseAllWindows();
	EXPECT_EQ(fStack->GetCount(), 0u);
	EXPECT_FALSE(IsLive(windows[1]) || IsLive(windows[0]));
}

TEST_F(WindowStackTest, TopWindowIsCoveredByAnotherOfItsWindowsButNotByAPalette)
{
	VWindow* outside = Open();
	EXPECT_FALSE(fStack->IsTopWindowCovered()) << "no window of the stack";
	VWindow* a = Open();
	VWindow* b = Open();
	fStack->Push(a, VString(), false, nullptr);
	fStack->Push(b, VString(), false, nullptr);
	// Comes to the front of everything but was never pushed, so it does not cover the top window.
	SelectWindow(outside, false);
	EXPECT_FALSE(fStack->IsTopWindowCovered()) << "other windows do not count";
	// Now a stands in front of b, and b is the top of the stack.
	SelectWindow(a, false);
	EXPECT_TRUE(fStack->IsTopWindowCovered());

	VRefPtr<VWindowStack> withPalette(new VWindowStack(true), false);
	VWindow* palette = Open(kFloatingProc);
	withPalette->Push(palette, VString(), false, nullptr);
	withPalette->Push(b, VString(), false, nullptr);
	// If the window were not a floating one, the next check would say nothing about palettes.
	ASSERT_EQ(GetWindowKind(palette), kFloatingWindowKind);
	EXPECT_FALSE(withPalette->IsTopWindowCovered()) << "a floating palette covers nothing";
	EXPECT_TRUE(fStack->Contains(a));
	EXPECT_FALSE(fStack->Contains(outside));
}

TEST_F(WindowStackTest, ObjectsAttachToATopWindowWithoutFormAndGoWithItsEntry)
{
	VWindow* a = Open();
	fStack->Push(a, VString(), false, nullptr);
	VRefPtr<IRefCountable> object(new IRefCountable, false);
	fStack->AppendToTopEntry(Open(), object.Get());
	EXPECT_TRUE(fStack->GetEntry(0)->fAttached.empty()) << "not the top window";
	fStack->AppendToTopEntry(a, object.Get());
	// One reference is the test's own, the other belongs to the stack entry.
	EXPECT_EQ(object->GetRefCount(), 2);
	std::vector<VRefPtr<IRefCountable>> swapped;
	fStack->SwapTopObjects(swapped);
	EXPECT_EQ(swapped.size(), 1u);
	// The second swap hands the object back to the entry. Left in the vector, it would keep its
	// second reference after the pop.
	fStack->SwapTopObjects(swapped);
	fStack->PopEntry();
	EXPECT_EQ(object->GetRefCount(), 1);
	EXPECT_TRUE(IsLive(a));
}

} // namespace

TEST_F(WindowStackTest, TheFirstWindowAndTheTopCloseMethod)
{
	// An empty stack answers with no window and an empty method name.
	EXPECT_EQ(fStack->GetFirstWindow(), nullptr);
	EXPECT_TRUE(fStack->GetTopCloseMethod().IsEmpty());
	VWindow* bottom = Open();
	VWindow* top = Open();
	fStack->Push(bottom, VString("Close_bottom"), false, nullptr);
	fStack->Push(top, VString("Close_top"), false, nullptr);
	EXPECT_EQ(fStack->GetFirstWindow(), bottom);
	// The first window is the bottom of the stack, while the close method comes from the top.
	EXPECT_EQ(fStack->GetTopCloseMethod(), "Close_top");
	EXPECT_EQ(fStack->GetCount(), 2u);
}

// The geometry a level keeps goes to the first form shown in its window, once; the restore
// flag stays with the level.
TEST_F(WindowStackTest, ALevelHandsItsGeometryOnOnce)
{
	VWindow* bottom = Open();
	VWindow* top = Open();
	VRefPtr<IRefCountable> geometry(new IRefCountable, false);
	fStack->Push(bottom, VString(), false, nullptr);
	fStack->Push(top, VString(), true, geometry.Get());
	// A window that was never pushed has no entry.
	EXPECT_EQ(fStack->FindEntry(Open()), nullptr);
	ASSERT_NE(fStack->FindEntry(top), nullptr);
	EXPECT_TRUE(fStack->FindEntry(top)->fRestore);
	EXPECT_FALSE(fStack->FindEntry(bottom)->fRestore);
	EXPECT_EQ(fStack->TakeGeometry(bottom).Get(), nullptr);
	VRefPtr<IRefCountable> taken = fStack->TakeGeometry(top);
	EXPECT_EQ(taken.Get(), geometry.Get());
	// The two references are the test's own and the one just taken. A level that still held the
	// geometry would make it three.
	EXPECT_EQ(geometry->GetRefCount(), 2) << "the level no longer holds it";
	EXPECT_EQ(fStack->TakeGeometry(top).Get(), nullptr);
	EXPECT_TRUE(fStack->FindEntry(top)->fRestore);
}
