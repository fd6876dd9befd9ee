// A dialog fed by its process's own loop: the start returns at once with the form shown in the
// host window, the loop's events and turns reach the form and its controller (keys, the tick,
// the requests to end, which the controller may refuse), the end of a method does not wait for
// it, and ending it leaves the host open.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "platform/panes/KeyNames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;

namespace {

// Counts what the dialog tells it; accepts once it refused fRefusals times.
class CountingDelegate : public IQzDialogDelegate {
public:
	void OnDialogShown(VQzDialog*) override { ++fShown; }
	void OnIdleTick(VQzDialog*) override { ++fTicks; }
	bool CanAccept(VQzDialog*) override { return ++fAcceptAsked > fRefusals; }
	void OnDialogAccepted(VQzDialog*) override { ++fAccepted; }
	void OnDialogCancelled(VQzDialog*) override { ++fCancelled; }
	void OnDialogClosed(VQzDialog*) override { ++fClosed; }

	int fRefusals = 0;
	int fShown = 0, fTicks = 0, fAcceptAsked = 0, fAccepted = 0, fCancelled = 0, fClosed = 0;
};

class LoopFedDialogs : public DialogProcessFixture {
protected:
	static VWindow* OpenHostWindow(VDBLanguageContext* inContext) { return OpenStackWindow(inContext, MacRect{ 100, 100, 400, 600 }); }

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
