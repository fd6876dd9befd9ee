// The window manager: the language's window reference numbers, the activation rules and the
// events they send, and the windows waiting to be redrawn.

#include "platform/base/VActivityToken.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace ulmo;

namespace {

// The events the manager posts, as (process, reference).
class RecordingProcessEvents : public VNoProcessEvents {
public:
	// The code is checked on each post, so an event of another kind fails whichever test caused
	// it. The message field carries the window's reference number.
	void PostEventToProcess(sLONG inProcess, const VQzEvent& inEvent) override
	{
		EXPECT_EQ(inEvent.fCode, kWindowEventCode);
		fPosted.emplace_back(inProcess, inEvent.fMessage);
	}
	// Kept in the order of posting, which lets a test compare the sequence as well as the number
	// of events.
	std::vector<std::pair<sLONG, sLONG>> fPosted;
};

// Each test has its own VQzWindowManager, but the windows live in the one VWindowMgr that all
// tests share, so TearDown has to reset it.
class WindowManagerTest : public ::testing::Test {
protected:
	void TearDown() override { VWindowMgr::Get().Reset(); }

	// The second rectangle is the content. It starts 20 below the top of the frame, and that strip
	// is the title bar the update test relies on. The window gets no state in fManager until Add
	// is called.
	VWindow* NewWindow(sLONG inLayer = kDocumentWindowLayer, bool inVisible = true)
	{
		VWindow* window = VWindowMgr::Get().NewWindow({ 0, 0, 100, 100 }, { 0, 20, 100, 100 }, inLayer);
		VWindowMgr::Get().ShowWindow(window, inVisible);
		return window;
	}

	VQzWindowState* Add(VWindow* inWindow, sLONG inProcess, sLONG inLevel)
	{
		return fManager.AddWindow(inWindow, inProcess, inLevel);
	}

	VQzWindowManager fManager;
	RecordingProcessEvents fEvents;
	// Declared after fEvents, so it is destroyed before the recorder it points to.
	StServiceInstaller<IProcessEvents> fInstalled{ ProcessEventsSlot(), &fEvents };
};

TEST_F(WindowManagerTest, ReferencesLiveAsLongAsTheirWindow)
{
	VWindow* first = NewWindow();
	VQzWindowState* state = Add(first, 3, 1);
	sLONG reference = fManager.GetReferenceOfWindow(first);
	EXPECT_NE(reference, 0);
	EXPECT_EQ(fManager.GetWindowOfReference(reference), first);
	EXPECT_EQ(fManager.GetProcessOfReference(reference), 3);
	EXPECT_EQ(fManager.GetWindowStateOfReference(reference), state);

	// Adding it again changes process and level only.
	EXPECT_EQ(Add(first, 4, 2), state);
	EXPECT_EQ(fManager.GetReferenceOfWindow(first), reference);
	EXPECT_EQ(fManager.GetProcessOfReference(reference), 4);
	EXPECT_EQ(fManager.GetWindowLevel(first), 2);

	// Another window in the same slot: the old reference is stale, not the new window's.
	fManager.RemoveWindow(first);
	VWindow* second = NewWindow();
	Add(second, 5, 1);
	sLONG secondReference = fManager.GetReferenceOfWindow(second);
	// The low 16 bits are the slot and the high 16 bits its stamp. The second window took over the
	// emptied slot, so only the stamp tells the two references apart.
	EXPECT_EQ(secondReference & 0xFFFF, reference & 0xFFFF);
	EXPECT_NE(secondReference, reference);
	EXPECT_EQ(fManager.GetWindowOfReference(reference), nullptr);
	EXPECT_EQ(fManager.GetProcessOfReference(reference), -1);

	struct Case {
		sLONG fReference;
		const char* fWhat;
	};
	// Each value spoils one part of a good reference or is no reference at all. Adding 1 names
	// slot 1, while only slot 0 has been used here.
	for (const Case& test : { Case{ 0, "no window" }, Case{ secondReference | 0x8000, "bit 15" }, Case{ secondReference + 1, "beyond the slots" }, Case{ sLONG(0x00FF0000), "wrong stamp" }, Case{ -1, "all bits" } }) {
		EXPECT_EQ(fManager.GetWindowOfReference(test.fReference), nullptr) << test.fWhat;
		EXPECT_EQ(fManager.GetProcessOfReference(test.fReference), -1) << test.fWhat;
	}
	EXPECT_EQ(fManager.GetReferenceOfWindow(nullptr), 0);
	// The window itself is still open. Removing it from this manager is enough to leave it without
	// a reference.
	EXPECT_EQ(fManager.GetReferenceOfWindow(first), 0);
}

TEST_F(WindowManagerTest, TheStampSkipsZeroWhenItWraps)
{
	VWindow* window = NewWindow();
	// More rounds than a 16-bit stamp has values, so the stamp must pass its end. In slot 0 a
	// stamp of zero would make the whole reference 0, which means no window.
	for (sLONG round = 0; round < 65536 + 2; ++round) {
		Add(window, 1, 1);
		sLONG reference = fManager.GetReferenceOfWindow(window);
		// Asserts instead of expecting, so that a failure ends the loop and is not reported for
		// thousands of rounds.
		ASSERT_NE(reference, 0) << "round " << round;
		ASSERT_EQ(fManager.GetWindowOfReference(reference), window) << "round " << round;
		fManager.RemoveWindow(window);
	}
}

TEST_F(WindowManagerTest, AReferenceNeverComesBackToNameALaterWindow)
{
	// Every add and remove on one slot: past its last stamp the slot is retired and the
	// first reference never names a window again.
	VWindow* window = NewWindow();
	Add(window, 1, 1);
	const sLONG first = fManager.GetReferenceOfWindow(window);
	fManager.RemoveWindow(window);
	std::set<sLONG> seen{ first };
	// With the first one this asks for 65540 references, more than the 65536 stamps of a single
	// slot, so they cannot all be different unless another slot is used.
	for (sLONG round = 0; round < 65536 + 3; ++round) {
		Add(window, 1, 1);
		sLONG reference = fManager.GetReferenceOfWindow(window);
		// The insertion answers false in second when the reference was given out before.
		ASSERT_TRUE(seen.insert(reference).second) << "round " << round << " gave again " << reference;
		// Asked while the window is in the table, because that is when an old reference could be
		// taken for a current one.
		ASSERT_EQ(fManager.GetWindowOfReference(first), nullptr) << "round " << round;
		fManager.RemoveWindow(window);
	}
	EXPECT_EQ(fManager.GetWindowOfReference(first), nullptr);
}

TEST_F(WindowManagerTest, AddingTheNullWindowFailsAndSlotsAreReused)
{
	VError error = VE_OK;
	EXPECT_EQ(fManager.AddWindow(nullptr, 1, 1, &error), nullptr);
	EXPECT_EQ(error, VE_INDEX_OUT_OF_RANGE);
	VWindow* a = NewWindow();
	VWindow* b = NewWindow(kDocumentWindowLayer, false);
	VWindow* c = NewWindow();
	// Level 0 asks the manager to work out the level from the window's layer.
	Add(a, 1, 0);
	Add(b, 1, 0);
	Add(c, 1, 0);
	EXPECT_EQ(fManager.GetWindowLevel(a), kDocumentWindowLevel); // from its layer
	// Three windows were added, but b is hidden and does not count.
	EXPECT_EQ(fManager.CountVisibleWindows(), 2);
	fManager.RemoveWindow(a);
	EXPECT_EQ(fManager.CountVisibleWindows(), 1);
	// The index goes in as the slot to start from and comes back as the one after the slot found:
	// slot 0 is empty, b is in slot 1, so it ends at 2. Passing it on unchanged continues the
	// walk.
	sLONG index = 0;
	EXPECT_EQ(fManager.GetNextWindowState(index)->GetWindow(), b); // the empty slot skipped
	EXPECT_EQ(index, 2);
	VWindow* d = NewWindow();
	Add(d, 2, 0);
	EXPECT_EQ(fManager.GetReferenceOfWindow(d) & 0xFFFF, 0); // the first empty slot
	std::vector<VWindow*> level;
	fManager.GetWindowsOfLevel(kDocumentWindowLevel, level);
	// The order is that of the slots, not of adding: d came last but took slot 0. The hidden b is
	// listed too.
	EXPECT_EQ(level, (std::vector<VWindow*>{ d, b, c }));
}

TEST_F(WindowManagerTest, AnActivationUndoneBeforeItIsHandledSendsNothingMore)
{
	VWindow* window = NewWindow();
	VQzWindowState* state = Add(window, 7, 1);
	ASSERT_TRUE(fManager.TryActivateWindow(window, false));
	ASSERT_EQ(fEvents.fPosted.size(), 1u);
	// The event goes to the process the window was added for, not to the current one.
	EXPECT_EQ(fEvents.fPosted[0], std::make_pair(sLONG(7), fManager.GetReferenceOfWindow(window)));
	EXPECT_TRUE(state->IsActivationPending());
	// The activation is still pending, so the two cancel out: both flags are cleared and no second
	// event is posted.
	fManager.DeactivateCurrent(false);
	EXPECT_EQ(fEvents.fPosted.size(), 1u);
	EXPECT_FALSE(state->IsActive());
	EXPECT_FALSE(state->IsActivationPending());
	EXPECT_FALSE(state->IsDeactivationPending());

	// Handled, then deactivated: one event; a second deactivation adds none.
	fManager.MarkActive(window, false);
	// Stands for the process having handled the activation. Without it the next deactivation would
	// cancel the activation again and post nothing.
	state->ClearPendingActivation();
	fManager.DeactivateCurrent(false);
	fManager.DeactivateCurrent(false);
	// One event from the first activation, one from the second and one from the deactivation that
	// followed.
	EXPECT_EQ(fEvents.fPosted.size(), 3u);
	EXPECT_TRUE(state->IsDeactivationPending());

	// Frame events are the mirror of each other.
	fManager.PostFrameDeactivation(window);
	fManager.PostFrameActivation(window);
	// Only the frame deactivation adds an event. The activation after it finds it still pending
	// and takes it back.
	EXPECT_EQ(fEvents.fPosted.size(), 4u);
	EXPECT_FALSE(state->IsFrameDeactivationPending());
	EXPECT_FALSE(state->IsFrameActivationPending());
}

TEST_F(WindowManagerTest, WhichWindowsMayBecomeActive)
{
	struct Case {
		const char* fWhat;
		sLONG fAboveLevel; // -1: no window above
		bool fAboveActivatable;
		bool fAboveVisible;
		sLONG fLevel;
		bool fCanActivate;
	};
	// A window is blocked by a visible, activatable window of a lower level above it: level 1
	// blocks level 4, but level 8 does not block level 1. Hiding the upper window or clearing its
	// flag lifts the block. Level 3 is refused even when alone.
	const Case cases[] = {
		{ "alone", -1, true, true, 1, true },
		{ "under a lower level", 1, true, true, 4, false },
		{ "under a lower level, hidden", 1, true, false, 4, true },
		{ "under a lower level, not activatable", 1, false, true, 4, true },
		{ "under a higher level", 8, true, true, 1, true },
		{ "level 3", -1, true, true, 3, false },
	};
	for (const Case& test : cases) {
		VWindow* window = NewWindow(kModalWindowLayer);
		Add(window, 1, test.fLevel);
		if (test.fAboveLevel >= 0) {
			// Opened second in the same layer, so it stands above the window under test.
			VWindow* above = NewWindow(kModalWindowLayer, test.fAboveVisible);
			Add(above, 2, test.fAboveLevel);
			fManager.SetActivatable(above, test.fAboveActivatable);
		}
		EXPECT_EQ(fManager.CanActivate(window), test.fCanActivate) << test.fWhat;
		// Walks over a copy, because closing takes windows out of the manager's own list. Each
		// state is removed before its window closes, and the next case starts with no window at
		// all.
		for (VWindow* held : std::vector<VWindow*>(VWindowMgr::Get().GetWindows())) {
			fManager.RemoveWindow(held);
			VWindowMgr::Get().CloseWindow(held);
		}
	}
	// A window without state may, a hidden or the null window may not.
	EXPECT_TRUE(fManager.CanActivate(NewWindow()));
	EXPECT_FALSE(fManager.CanActivate(NewWindow(kDocumentWindowLayer, false)));
	EXPECT_FALSE(fManager.CanActivate(nullptr));
}

TEST_F(WindowManagerTest, ClearingActivatableOnTheActiveWindowActivatesTheNextOfLevelOneFourOrSix)
{
	VWindow* back = NewWindow();
	VWindow* palette = NewWindow(kFloatingWindowLayer);
	Add(back, 1, 1);
	Add(palette, 1, 2);
	VWindow* front = NewWindow(kModalWindowLayer);
	VQzWindowState* frontState = Add(front, 2, 1);
	ASSERT_TRUE(fManager.TryActivateWindow(front, false));
	// Needed for the events expected below: a pending activation would be cancelled by the
	// deactivation and process 2 would be sent nothing.
	frontState->ClearPendingActivation(); // its process handled the activation
	EXPECT_EQ(fManager.GetActiveWindow(), front);
	VWindow* focus = nullptr;
	EXPECT_TRUE(fManager.GetFocusWindow(focus));
	EXPECT_EQ(focus, front);
	// The focus goes away with the window's activatable flag (the system moves it).
	VWindowMgr::Get().SetFocusWindow(nullptr);
	// Drops the event of the first activation, so that only those caused by the next call are
	// compared.
	fEvents.fPosted.clear();
	fManager.SetActivatable(front, false);
	EXPECT_EQ(fManager.GetActiveWindow(), back); // the palette is of level 2
	EXPECT_TRUE(fManager.IsActive(back));
	EXPECT_FALSE(fManager.IsActive(front));
	// The order matters: the window losing its place is told first, then the one taking over, each
	// through its own process.
	EXPECT_EQ(fEvents.fPosted, (std::vector<std::pair<sLONG, sLONG>>{ { 2, fManager.GetReferenceOfWindow(front) }, { 1, fManager.GetReferenceOfWindow(back) } }));
}

TEST_F(WindowManagerTest, ATrackedWindowIsTheOnlyActiveOne)
{
	VWindow* active = NewWindow();
	VWindow* tracked = NewWindow();
	Add(active, 1, 1);
	Add(tracked, 1, 1);
	// Gives the other window the active state, so that tracking has something to take away.
	fManager.MarkActive(active, false);
	// Tracking needs the left button down, a value at the threshold, and no other capture.
	fManager.SetClickThreshold(5);
	// The value reaches the threshold, but the button is not down yet.
	EXPECT_FALSE(fManager.TrackClick(tracked, 5));
	VWindowMgr::Get().InjectMouseDown({ 1, 1 });
	// The button is down now, but 4 is below the threshold of 5.
	EXPECT_FALSE(fManager.TrackClick(tracked, 4));
	fManager.SetCaptureWindow(active);
	EXPECT_FALSE(fManager.TrackClick(tracked, 5));
	// A capture held by the tracked window itself is no obstacle, unlike the one held by the other
	// window just before.
	fManager.SetCaptureWindow(tracked);
	ASSERT_TRUE(fManager.TrackClick(tracked, 5));
	EXPECT_TRUE(fManager.IsActive(tracked));
	EXPECT_FALSE(fManager.IsActive(active));
	EXPECT_EQ(fManager.GetActiveWindow(), tracked);
	// As long as the tracking lasts no other window may be activated, not even the one that was
	// active before it.
	EXPECT_FALSE(fManager.CanActivate(active));
	EXPECT_TRUE(fManager.CanActivate(tracked));
	VWindowMgr::Get().InjectMouseUp({ 1, 1 });
}

TEST_F(WindowManagerTest, UpdatesWaitOnlyForWhatIsInsideTheContent)
{
	VWindow* window = NewWindow();
	VQzWindowState* state = Add(window, 3, 1);
	fManager.InvalidateWindowRegion(state, VRegion(VRect{ 0, 0, 100, 20 })); // the title bar
	EXPECT_EQ(fManager.GetFirstPendingUpdate(), nullptr);
	// Starts at 10, inside the title bar, and is cut to the content, which begins at 20.
	fManager.InvalidateWindowRegion(state, VRegion(VRect{ 0, 10, 50, 50 }));
	fManager.InvalidateWindowRegion(state, VRegion(VRect{ 60, 60, 70, 70 }));
	// Two invalidations leave the window in the list once; their areas are joined in its update
	// region.
	EXPECT_EQ(fManager.GetPendingUpdates(), std::vector<VQzWindowState*>{ state });
	// The cut rectangle from (0, 20) to (50, 50) and the one from (60, 60) to (70, 70) together
	// span (0, 20) to (70, 70).
	EXPECT_EQ(state->GetUpdateRegion().GetBounds(), (VRect{ 0, 20, 70, 70 }));
	// False puts the window on hold and true releases it. The update is not lost meanwhile, only
	// passed over by the search.
	fManager.ChangeUpdateHold(window, false);
	EXPECT_EQ(fManager.FindPendingUpdateOfProcess(3), nullptr);
	fManager.ChangeUpdateHold(window, true);
	EXPECT_EQ(fManager.FindPendingUpdateOfProcess(3), state);
	EXPECT_EQ(fManager.FindPendingUpdateOfProcess(4), nullptr);
	fManager.RemoveWindow(window);
	// The list points to window states, so an update left waiting after the removal would refer to
	// a state that is gone.
	EXPECT_EQ(fManager.GetFirstPendingUpdate(), nullptr);
}

TEST_F(WindowManagerTest, AWindowShowingAFormHoldsAnActivityTokenNamedAfterIt)
{
	// Counts are compared with this starting value, as activities from elsewhere in the process
	// may be alive.
	const size_t before = VActivityToken::CountLiveActivities();
	VWindow* window = NewWindow();
	VQzWindowState* state = Add(window, 3, 1);
	EXPECT_EQ(state->GetActivityToken(), nullptr) << "no form yet";
	auto form = VRefPtr<VQzFormRecord>::Make(3, window);
	// Set before the form is given to the window, because the token takes its name from it at that
	// moment.
	form->SetDisplayName(VString("Orders"));
	// The return value is the form the window had before: none here, and the form itself when it
	// is taken away below.
	EXPECT_EQ(fManager.SetFormContext(form.Get(), window), nullptr);
	ASSERT_NE(state->GetActivityToken(), nullptr);
	EXPECT_EQ(state->GetActivityToken()->GetName(), VString("Form: Orders"));
	EXPECT_EQ(VActivityToken::CountLiveActivities(), before + 1);
	// Setting a form again keeps the one token.
	VActivityToken* token = state->GetActivityToken();
	fManager.SetFormContext(form.Get(), window);
	EXPECT_EQ(state->GetActivityToken(), token);
	EXPECT_EQ(fManager.SetFormContext(nullptr, window), form.Get());
	EXPECT_EQ(state->GetActivityToken(), nullptr);
	EXPECT_EQ(VActivityToken::CountLiveActivities(), before);
	// The token goes with the window's state.
	fManager.SetFormContext(form.Get(), window);
	EXPECT_EQ(VActivityToken::CountLiveActivities(), before + 1);
	fManager.RemoveWindow(window);
	EXPECT_EQ(VActivityToken::CountLiveActivities(), before);
	// A window without state takes no form.
	EXPECT_EQ(fManager.SetFormContext(form.Get(), NewWindow()), nullptr);
	EXPECT_EQ(VActivityToken::CountLiveActivities(), before);
}

// Makes the fixture's manager the application's, because dispatching and refreshing are free
// functions that are handed no manager.
class DialogDelegates : public WindowManagerTest {
protected:
	void SetUp() override
	{
		WindowManagerTest::SetUp();
		VQzWindowManager::SetApplicationManager(&fManager);
	}
	void TearDown() override
	{
		CurrentProcessNumber.store(fProcessBefore);
		// The manager is a member of this fixture and is destroyed with it, so the application
		// must stop pointing to it first.
		VQzWindowManager::SetApplicationManager(nullptr);
		WindowManagerTest::TearDown();
	}

	// A window of the process at the frame with a form, a dialog's or not.
	VQzFormRecord* WindowWithForm(sLONG inProcess, const VRect& inFrame, bool inDialog)
	{
		VWindow* window = VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft, inFrame.fTop + 20, inFrame.fRight, inFrame.fBottom }, kDocumentWindowLayer);
		VWindowMgr::Get().ShowWindow(window, true);
		Add(window, inProcess, 1);
		fForms.push_back(VRefPtr<VQzFormRecord>::Make(inProcess, window));
		fForms.back()->fDialog = inDialog;
		fManager.SetFormContext(fForms.back().Get(), window);
		return fForms.back().Get();
	}

	// Holds the forms for the whole test. The tests themselves work with plain pointers to them.
	std::vector<VRefPtr<VQzFormRecord>> fForms;
	// Read when the fixture is constructed, before a test can change the number.
	sLONG fProcessBefore = CurrentProcessNumber.load();
};

TEST_F(DialogDelegates, AnEventGoesToTheDelegateOfTheDialogItTargets)
{
	// The three frames lie side by side without touching, so a point falls into one window at
	// most.
	VQzFormRecord* dialog = WindowWithForm(3, { 0, 0, 100, 100 }, true);
	VQzFormRecord* plain = WindowWithForm(3, { 200, 0, 300, 100 }, false);
	VQzFormRecord* declining = WindowWithForm(4, { 400, 0, 500, 100 }, true);
	// This delegate is still asked, but answers that it did not take the event.
	declining->fDelegateTakesEvents = false;
	auto command = [&](VQzFormRecord* inForm) {
		VQzEvent event;
		event.fKind = sLONG(kCommandEventKind);
		event.fWindowRef = fManager.GetReferenceOfWindow(inForm->GetWindow());
		return event;
	};
	// Carries no window reference. The target is found from the position, as it is found from the
	// focus for the key event.
	auto click = [](VPoint inWhere) { return MakeInputEvent(VPaneEvent{ kMouseDownEvent, inWhere }); };
	VQzEvent key = MakeInputEvent(VPaneEvent{ kKeyDownEvent });
	VQzEvent stale = command(dialog);
	// Same slot, so the dialog would be found if the stamp were not compared.
	stale.fWindowRef += 0x10000; // another stamp
	// fOffered is the form whose delegate is called and fTaken is what it answers. They differ for
	// the declining delegate, which is offered the event and leaves it.
	const struct {
		const char* fName;
		std::function<void()> fBefore;
		VQzEvent fEvent;
		bool fTaken;
		VQzFormRecord* fOffered;
	} cases[] = {
		{ "command for the dialog", nullptr, command(dialog), true, dialog },
		{ "command for a form that is no dialog", nullptr, command(plain), false, nullptr },
		{ "a delegate that declines", nullptr, command(declining), false, declining },
		{ "a stale reference", nullptr, stale, false, nullptr },
		{ "click in the dialog", nullptr, click({ 50, 50 }), true, dialog },
		{ "click outside every window", nullptr, click({ 50, 500 }), false, nullptr },
		{ "key with the dialog focused", [&] { fManager.FocusWindow(dialog->GetWindow()); }, key, true, dialog },
		{ "key with the plain form focused", [&] { fManager.FocusWindow(plain->GetWindow()); }, key, false, nullptr },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.fName);
		if (test.fBefore)
			test.fBefore();
		// The counters run on from case to case, so each case compares the difference and expects
		// 1 for the offered form and 0 for the others.
		std::vector<sLONG> counts;
		for (const auto& form : fForms)
			counts.push_back(form->fDialogEventCount);
		EXPECT_EQ(DispatchEventToDialogDelegate(test.fEvent), test.fTaken);
		for (size_t index = 0; index < fForms.size(); ++index)
			EXPECT_EQ(fForms[index]->fDialogEventCount - counts[index], fForms[index].Get() == test.fOffered ? 1 : 0) << index;
	}
	EXPECT_EQ(plain->fWindowEventCount, 0);
}

TEST_F(DialogDelegates, RefreshingStepsTheDialogsOfTheCurrentProcessOnly)
{
	VQzFormRecord* own = WindowWithForm(3, { 0, 0, 100, 100 }, true);
	VQzFormRecord* ownPlain = WindowWithForm(3, { 200, 0, 300, 100 }, false);
	VQzFormRecord* other = WindowWithForm(4, { 400, 0, 500, 100 }, true);
	VWindowMgr::Get().ShowWindow(own->GetWindow(), false); // hidden dialogs step too
	CurrentProcessNumber.store(3);
	RefreshProcessWindows();
	// Each refresh steps a dialog once, so two of them give 2. The form that is no dialog and the
	// dialog of process 4 stay at 0.
	RefreshProcessWindows();
	EXPECT_EQ(own->fDialogStepCount, 2);
	EXPECT_EQ(ownPlain->fDialogStepCount, 0);
	EXPECT_EQ(other->fDialogStepCount, 0);
}

} // namespace
