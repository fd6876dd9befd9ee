// A dialog fed by its process's own loop: the start returns at once with the form shown in the
// host window, the loop's events and turns reach the form and its controller (keys, the tick,
// the requests to end, which the controller may refuse), the end of a method does not wait for
// it, and ending it leaves the host open.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;

namespace {

// Counts what the dialog tells it; accepts once it refused fRefusals times.
class CountingDelegate : public IQzDialogDelegate {
public:
	void OnDialogShown(VQzDialog*) override { ++fShown; }
	void OnIdleTick(VQzDialog* inDialog) override
	{
		++fTicks;
		if (fOnTick)
			fOnTick(inDialog);
	}
	bool CanAccept(VQzDialog*) override { return ++fAcceptAsked > fRefusals; }
	void OnDialogAccepted(VQzDialog*) override { ++fAccepted; }
	void OnDialogCancelled(VQzDialog*) override { ++fCancelled; }
	void OnDialogClosed(VQzDialog*) override { ++fClosed; }

	int fRefusals = 0;
	int fShown = 0, fTicks = 0, fAcceptAsked = 0, fAccepted = 0, fCancelled = 0, fClosed = 0;
	std::function<void(VQzDialog*)> fOnTick;
};

class LoopFedDialogs : public DialogProcessFixture {
protected:
	static VWindow* OpenHostWindow(VDBLanguageContext* inContext) { return OpenStackWindow(inContext, MacRect{ 100, 100, 400, 600 }); }

	// Fed as the application's loops feed the dialogs of no loop of their own: each event to
	// the registered dialogs only (counted when one took it), each idle pass the registry's
	// step.
	static bool FeedThroughRegistry(const std::function<bool()>& inUntil, int& ioTaken)
	{
		for (int pass = 0; pass < 200; ++pass) {
			if (inUntil())
				return true;
			VQzEvent event;
			if (!ProcessEventsSlot().Get().GetNextProcessEvent(1, event))
				StepRegisteredDialogsOfProcess();
			else if (DispatchEventToDialogDelegate(event))
				++ioTaken;
		}
		return inUntil();
	}

	// The dialog shown in a host window of the context's stack and started in the loop.
	static VQzDialog* StartInHost(VDBLanguageContext* inContext, IQzDialogDelegate& ioDelegate)
	{
		VWindow* host = OpenHostWindow(inContext);
		VQzDialog* dialog = host ? OpenInternalDialogInContext(inContext, VString("attention"), &ioDelegate, true) : nullptr;
		if (dialog && (!dialog->OpenInWindow(host) || !StartDialogInLoop(*dialog))) {
			dialog->Release();
			return nullptr;
		}
		return dialog;
	}

	static void TypeReturn()
	{
		uint32_t key = 0, modifiers = 0;
		ASSERT_TRUE(FindKeyOfName("Return", key, modifiers));
		VWindowMgr::Get().InjectKey(key, modifiers, true);
		VWindowMgr::Get().InjectKey(key, modifiers, false);
	}
};

} // namespace

TEST_F(LoopFedDialogs, TheLoopFeedsTheFormUntilTheControllerAgreesToEnd)
{
	CountingDelegate delegate;
	delegate.fRefusals = 1;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VWindow* host = OpenHostWindow(inContext);
		ASSERT_TRUE(host);
		VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("attention"), &delegate, true);
		ASSERT_TRUE(dialog);
		ASSERT_TRUE(dialog->OpenInWindow(host));
		const int32_t modeless = OpenModelessFormCount.load();
		ASSERT_TRUE(StartDialogInLoop(*dialog));
		// Back at once, the form running in the host.
		EXPECT_TRUE(IsDialogRunningInLoop(*dialog));
		ASSERT_TRUE(dialog->GetEntryContext());
		EXPECT_EQ(dialog->GetEntryContext()->GetWindow(), host);
		EXPECT_FALSE(StartDialogInLoop(*dialog)) << "a running dialog does not start twice";
		// Nothing for the end of a method to wait for.
		EXPECT_EQ(OpenModelessFormCount.load(), modeless);

		// Return accepts; the refusal keeps the form running, the next Return ends it.
		TypeReturn();
		EXPECT_TRUE(Feed([&] { return delegate.fAcceptAsked == 1; }));
		EXPECT_TRUE(IsDialogRunningInLoop(*dialog));
		EXPECT_FALSE(dialog->IsAccepted());
		TypeReturn();
		EXPECT_TRUE(Feed([&] { return !IsDialogRunningInLoop(*dialog); }));
		EXPECT_EQ(delegate.fAcceptAsked, 2);
		// Ended by itself: the dialog waits for its owner to close it.
		EXPECT_FALSE(dialog->IsClosed());
		EXPECT_EQ(delegate.fClosed, 0);
		EndDialogInLoop(*dialog, true);
		EXPECT_TRUE(dialog->IsClosed());
		EXPECT_EQ(delegate.fAccepted, 1);
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(host));
		dialog->Release();
	});
	EXPECT_EQ(delegate.fShown, 1);
	EXPECT_EQ(delegate.fClosed, 1);
}

TEST_F(LoopFedDialogs, TheLoopsTurnsGiveTheControllerItsTickAndEndingKeepsTheHost)
{
	CountingDelegate delegate;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VWindow* host = OpenHostWindow(inContext);
		VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("attention"), &delegate, true);
		ASSERT_TRUE(host && dialog);
		ASSERT_TRUE(dialog->OpenInWindow(host));
		ASSERT_TRUE(StartDialogInLoop(*dialog));
		dialog->SetIdlePeriod(-1, 0);
		EXPECT_TRUE(Feed([&] { return delegate.fTicks >= 3; }));
		// Ended from outside while it runs: the form leaves the host, which stays in front.
		EndDialogInLoop(*dialog, true);
		EXPECT_FALSE(IsDialogRunningInLoop(*dialog));
		EXPECT_TRUE(dialog->IsClosed());
		EXPECT_EQ(GetDialogOfWindow(host), nullptr);
		EXPECT_EQ(GetWindowFormRecord(host), nullptr);
		EXPECT_EQ(inContext->GetWindowStack()->GetFrontWindow(), host);
		// No tick once it ended.
		const int ticks = delegate.fTicks;
		(void)Feed([] { return false; }, 10);
		EXPECT_EQ(delegate.fTicks, ticks);
		dialog->Release();
	});
	EXPECT_EQ(delegate.fClosed, 1);
	EXPECT_EQ(delegate.fAccepted, 0);
	EXPECT_EQ(delegate.fCancelled, 1) << "ended from outside: a cancel";
}

TEST_F(LoopFedDialogs, ADialogWithoutAWindowOrClosedDoesNotStart)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		CountingDelegate delegate;
		VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("attention"), &delegate, true);
		ASSERT_TRUE(dialog);
		EXPECT_FALSE(StartDialogInLoop(*dialog)) << "not shown yet";
		VWindow* host = OpenHostWindow(inContext);
		ASSERT_TRUE(dialog->OpenInWindow(host));
		dialog->Close(true);
		EXPECT_FALSE(StartDialogInLoop(*dialog)) << "closed";
		EXPECT_EQ(GetWindowFormRecord(host), nullptr);
		// Ending one that never ran closes it all the same, once.
		EndDialogInLoop(*dialog, true);
		EXPECT_EQ(delegate.fClosed, 1);
		dialog->Release();
	});
}

TEST_F(LoopFedDialogs, TheRegisteredRecordTakesItsWindowsEventsAndIdleStepsWithoutALoopOfItsOwn)
{
	CountingDelegate delegate;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VQzDialog* dialog = StartInHost(inContext, delegate);
		ASSERT_TRUE(dialog);
		VWindow* host = dialog->GetWindow();
		EXPECT_EQ(FindDialogRecordOfWindow(host), dialog->GetDialogRecord()) << "registered for its window";
		EXPECT_EQ(GetDialogRecordOfWindow(host), dialog->GetDialogRecord());

		// The registry's idle steps give the controller its tick.
		int taken = 0;
		dialog->SetIdlePeriod(-1, 0);
		EXPECT_TRUE(FeedThroughRegistry([&] { return delegate.fTicks >= 3; }, taken));
		dialog->StopIdleTimer();
		// The process's dispatch hands the record the key: the run ends, accepted, and the
		// dialog stays open for its owner.
		TypeReturn();
		EXPECT_TRUE(FeedThroughRegistry([&] { return !IsDialogRunningInLoop(*dialog); }, taken));
		EXPECT_GT(taken, 0) << "the dispatch took the key";
		EXPECT_TRUE(dialog->IsAccepted());
		EXPECT_FALSE(dialog->IsClosed());
		EXPECT_EQ(delegate.fClosed, 0);
		EXPECT_EQ(GetWindowFormRecord(host), nullptr) << "the form left the host";
		EndDialogInLoop(*dialog, true);
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(host));
		dialog->Release();
	});
	EXPECT_EQ(delegate.fAcceptAsked, 1);
	EXPECT_EQ(delegate.fAccepted, 1);
	EXPECT_EQ(delegate.fClosed, 1);
}

TEST_F(LoopFedDialogs, RunOneStepStepsTheRecordAndConfirmsTheEndsAskedFor)
{
	struct Case {
		const char* fWhat;
		int fRefusals;
		bool fCloseAtTick; // the controller closes the dialog from inside the step
		bool fAcceptBetweenSteps; // the end is asked for outside any step
	};
	const Case cases[] = {
		{ "an end refused, then agreed", 1, false, false },
		{ "a close from inside the step does nothing", 0, true, false },
		{ "an end asked for between steps", 0, false, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		CountingDelegate delegate;
		delegate.fRefusals = c.fRefusals;
		bool runningAfterClose = false;
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			VQzDialog* dialog = StartInHost(inContext, delegate);
			ASSERT_TRUE(dialog);
			if (c.fCloseAtTick) {
				delegate.fOnTick = [](VQzDialog* inDialog) { inDialog->Close(false); };
				dialog->SetIdlePeriod(-1, 0);
				for (int pass = 0; pass < 200 && delegate.fTicks == 0; ++pass)
					ASSERT_TRUE(dialog->RunOneStep());
				dialog->StopIdleTimer();
				runningAfterClose = IsDialogRunningInLoop(*dialog) && !dialog->IsClosed();
			}
			if (c.fAcceptBetweenSteps) {
				dialog->Accept();
				EXPECT_FALSE(dialog->RunOneStep()) << "confirmed at once";
			} else {
				for (int end = 0; end <= c.fRefusals; ++end) {
					TypeReturn();
					const int asked = delegate.fAcceptAsked;
					for (int pass = 0; pass < 200 && delegate.fAcceptAsked == asked; ++pass)
						(void)dialog->RunOneStep();
					EXPECT_EQ(IsDialogRunningInLoop(*dialog), end < c.fRefusals) << "end " << end;
				}
			}
			EXPECT_FALSE(IsDialogRunningInLoop(*dialog));
			EXPECT_TRUE(dialog->IsAccepted());
			EXPECT_FALSE(dialog->IsClosed()) << "left open for its owner";
			EXPECT_FALSE(dialog->RunOneStep()) << "no run, no step";
			EndDialogInLoop(*dialog, true);
			dialog->Release();
		});
		EXPECT_EQ(delegate.fAcceptAsked, c.fRefusals + 1);
		EXPECT_EQ(delegate.fAccepted, 1);
		EXPECT_EQ(delegate.fClosed, 1);
		EXPECT_EQ(runningAfterClose, c.fCloseAtTick);
	}
}

TEST_F(LoopFedDialogs, ItKeepsItsTickWhileAModalDialogOfItsProcessRuns)
{
	CountingDelegate fed;
	CountingDelegate modal;
	int fedTicksDuringModal = 0;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VQzDialog* dialog = StartInHost(inContext, fed);
		ASSERT_TRUE(dialog);
		dialog->SetIdlePeriod(-1, 0);
		VQzDialog* alert = OpenInternalDialogInContext(inContext, VString("attention"), &modal, true);
		ASSERT_TRUE(alert && alert->OpenDefault(1, 0));
		// The modal run ends once the loop-fed dialog ticked a few times meanwhile.
		const int before = fed.fTicks;
		alert->SetIdlePeriod(-1, 0);
		modal.fOnTick = [&](VQzDialog* inAlert) {
			if (modal.fTicks > 200 || fed.fTicks - before >= 3)
				inAlert->Accept();
		};
		alert->RunModal();
		fedTicksDuringModal = fed.fTicks - before;
		alert->Close(false);
		alert->Release();
		EXPECT_TRUE(IsDialogRunningInLoop(*dialog));
		EndDialogInLoop(*dialog, true);
		dialog->Release();
	});
	EXPECT_GE(fedTicksDuringModal, 3) << "the modal run's idle passes step the registered records";
	EXPECT_EQ(modal.fAccepted, 1);
}

TEST_F(LoopFedDialogs, InAWindowThatIsNeverActiveItLeavesTheMouseToTheOtherWindows)
{
	CountingDelegate delegate;
	VWindow* exclusive = nullptr;
	bool running = false;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		// The application window's kind: a modal run there takes every mouse event.
		VWindow* host = OpenHostWindow(inContext);
		ASSERT_TRUE(host && CreateWindowState(host, CurrentProcessNumber.load(), kNeverActiveWindowKind));
		ASSERT_EQ(GetWindowKind(host), kNeverActiveWindowKind);
		VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("attention"), &delegate, true);
		ASSERT_TRUE(dialog && dialog->OpenInWindow(host) && StartDialogInLoop(*dialog));
		running = IsDialogRunningInLoop(*dialog);
		exclusive = GetExclusiveWindow();
		EndDialogInLoop(*dialog, true);
		dialog->Release();
	});
	EXPECT_TRUE(running);
	EXPECT_EQ(exclusive, nullptr);
}

TEST_F(LoopFedDialogs, AControllerMayEndTheDialogFromItsOwnTick)
{
	CountingDelegate delegate;
	bool runningAfter = true, closedAfter = false;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VQzDialog* dialog = StartInHost(inContext, delegate);
		ASSERT_TRUE(dialog);
		VWindow* host = dialog->GetWindow();
		// Ended from inside the form's idle work: the run goes once that work is over.
		delegate.fOnTick = [](VQzDialog* inDialog) { EndDialogInLoop(*inDialog, true); };
		dialog->SetIdlePeriod(-1, 0);
		int taken = 0;
		EXPECT_TRUE(FeedThroughRegistry([&] { return delegate.fTicks > 0; }, taken));
		runningAfter = IsDialogRunningInLoop(*dialog);
		closedAfter = dialog->IsClosed();
		EXPECT_EQ(GetWindowFormRecord(host), nullptr);
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(host));
		dialog->Release();
	});
	EXPECT_FALSE(runningAfter);
	EXPECT_TRUE(closedAfter);
	EXPECT_EQ(delegate.fTicks, 1);
	EXPECT_EQ(delegate.fCancelled, 1);
	EXPECT_EQ(delegate.fClosed, 1);
}

TEST_F(LoopFedDialogs, AModalDialogInFrontKeepsItsClicksFromTheDialogBehind)
{
	CountingDelegate fed, modal;
	bool behindTakes = true, frontTakes = false, freedTakes = false;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VQzDialog* dialog = StartInHost(inContext, fed);
		ASSERT_TRUE(dialog);
		VWindow* host = dialog->GetWindow();
		const VRect content = host->GetContentRect();
		VPaneEvent click;
		click.fType = kMouseDownEvent;
		click.fButton = VMouseButton::kLeft;
		click.fWhere = { content.fLeft + 3, content.fTop + 3 };
		VQzDialog* alert = OpenInternalDialogInContext(inContext, VString("attention"), &modal, true);
		ASSERT_TRUE(alert && alert->OpenDefault(1, 0) && StartDialogInLoop(*alert));
		ASSERT_NE(VWindowMgr::Get().FindWindowByHit(click.fWhere), alert->GetWindow()) << "the click is outside the alert";
		ASSERT_FALSE(IsWindowNotBehindModal(host));
		behindTakes = DispatchEventToDialogDelegate(MakeInputEvent(click));
		const VRect alertContent = alert->GetWindow()->GetContentRect();
		VPaneEvent inAlert = click;
		inAlert.fWhere = { alertContent.fLeft + 3, alertContent.fTop + 3 };
		frontTakes = DispatchEventToDialogDelegate(MakeInputEvent(inAlert));
		EndDialogInLoop(*alert, false);
		alert->Release();
		freedTakes = DispatchEventToDialogDelegate(MakeInputEvent(click));
		EndDialogInLoop(*dialog, true);
		dialog->Release();
	});
	EXPECT_FALSE(behindTakes);
	EXPECT_TRUE(frontTakes);
	EXPECT_TRUE(freedTakes) << "once the modal one is gone";
}

TEST_F(LoopFedDialogs, AWindowClosedFromOutsideClosesItsDialogAndLetsItGo)
{
	struct Case {
		const char* fWhat;
		bool fOwnWindow; // a window of its own, else a host
		bool fCloseWithRun;
	};
	const Case cases[] = {
		{ "in a host, closed with its process's windows", false, false },
		{ "in its own window, closed with its process's windows", true, false },
		{ "started to close with its run", true, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		CountingDelegate delegate;
		VRefPtr<VQzDialog> dialog;
		bool registered = false;
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			VWindow* host = c.fOwnWindow ? nullptr : OpenHostWindow(inContext);
			dialog = VRefPtr<VQzDialog>(OpenInternalDialogInContext(inContext, VString("attention"), &delegate, true), false);
			ASSERT_TRUE(dialog);
			ASSERT_TRUE(c.fOwnWindow ? dialog->OpenDefault(1, 0) : dialog->OpenInWindow(host));
			ASSERT_TRUE(StartDialogInLoop(*dialog, c.fCloseWithRun));
			registered = FindDialogRecordOfWindow(dialog->GetWindow()) == dialog->GetDialogRecord();
			EXPECT_GT(dialog->GetRefCount(), 1) << "its registration holds it";
		});
		EXPECT_TRUE(registered);
		ASSERT_TRUE(dialog);
		// Nobody ended it: the window's closing with the process did.
		EXPECT_TRUE(dialog->IsClosed());
		EXPECT_FALSE(IsDialogRunningInLoop(*dialog));
		EXPECT_EQ(delegate.fClosed, 1);
		EXPECT_EQ(delegate.fCancelled, 1) << "closed from outside: a cancel";
		EXPECT_EQ(dialog->GetRefCount(), 1) << "only the test holds it";
	}
}

TEST_F(LoopFedDialogs, StartedToCloseWithItsRunTheEndOfTheRunClosesIt)
{
	CountingDelegate delegate;
	bool windowGone = false, closed = false;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("attention"), &delegate, true);
		ASSERT_TRUE(dialog && dialog->OpenDefault(1, 0) && StartDialogInLoop(*dialog, true));
		VWindow* window = dialog->GetWindow();
		dialog->Release(); // its registration holds it from here on
		TypeReturn();
		int taken = 0;
		EXPECT_TRUE(FeedThroughRegistry([&] { return delegate.fClosed > 0; }, taken));
		closed = delegate.fClosed == 1;
		windowGone = !VWindowMgr::Get().IsWindow(window);
	});
	EXPECT_TRUE(closed);
	EXPECT_TRUE(windowGone) << "its window closes with it";
	EXPECT_EQ(delegate.fAccepted, 1);
}
