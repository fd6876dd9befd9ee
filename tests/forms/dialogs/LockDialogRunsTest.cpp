// The design-lock dialog "alreadyedit" run for real on a headless desk: opened by its caller
// and fed from the caller's own loop, it names the holder, offers Retry when asked, tries the
// lock at a click on Retry and at every pass after it, and ends with the lock granted or
// refused; the installed dialogs retry by themselves every second when asked.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/LockDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

VRefPtr<VValueBag> MakeRequest(const char* inObject)
{
	VRefPtr<VValueBag> request(new VValueBag, false);
	request->SetString("object_name", VString(inObject));
	return request;
}

VRefPtr<VValueBag> MakeHolder(const char* inTask)
{
	VRefPtr<VValueBag> holder(new VValueBag, false);
	holder->SetString("task_name", VString(inTask));
	return holder;
}

// A click on the dialog's object, where the window shows it.
void ClickObject(VQzDialog& inDialog, const char* inName)
{
	VFormObject* object = inDialog.FindFormObject(inName);
	VWindow* window = inDialog.GetWindow();
	ASSERT_TRUE(object && window) << inName;
	const MacRect rect = object->GetWindowQDRect();
	const VRect content = window->GetContentRect();
	const VPoint where{ content.fLeft + (rect.fLeft + rect.fRight) / 2.0, content.fTop + (rect.fTop + rect.fBottom) / 2.0 };
	VWindowMgr::Get().InjectMouseDown(where);
	VWindowMgr::Get().InjectMouseUp(where);
}

using LockDialogRuns = DialogProcessFixture;

} // namespace

TEST_F(LockDialogRuns, TheShownDialogNamesTheHolderAndRetriesAtEachPassOnceRetryWasClicked)
{
	VRefPtr<VValueBag> request = MakeRequest("Target");
	VRefPtr<VValueBag> holder = MakeHolder("Holder");
	const VString first("{object_name} is being edited by {task_name}."), second("Wait for {task_name}.");
	EXPECT_EQ(ShowLockDialog(*request, holder.Get(), &first, &second, nullptr, true), nullptr) << "no process to show it in";
	int attempts = 0, attemptsAfterClick = 0, attemptsLater = 0;
	bool allow = false, granted = false, retryShown = false, stillOpenAfterRefusal = false, endedAccepted = false;
	std::string message, explanation;
	RunInDialogTask([&](VQzTask*) {
		std::unique_ptr<VQzUserLockDelegate> shown(ShowLockDialog(*request, holder.Get(), &first, &second, nullptr, true));
		ASSERT_TRUE(shown);
		VQzDialog* dialog = shown->GetDialog();
		ASSERT_TRUE(dialog && IsDialogRunningInLoop(*dialog));
		shown->SetRetry([&](VRefPtr<VValueBag>&) { return ++attempts > 0 && allow; }, false);
		ASSERT_TRUE(Feed([&] { return dialog->FindFormObject("bRetry") != nullptr; }));
		message = dialog->GetTextVariable("mess0").ToUTF8();
		explanation = dialog->GetTextVariable("mess1").ToUTF8();
		retryShown = dialog->IsObjectVisible("bRetry", false);
		// Nothing is tried before Retry is clicked.
		for (int pass = 0; pass < 5; ++pass)
			(void)shown->Step();
		EXPECT_EQ(attempts, 0);
		ClickObject(*dialog, "bRetry");
		for (int pass = 0; pass < 200 && attempts == 0 && shown->Step(); ++pass) {
		}
		attemptsAfterClick = attempts;
		stillOpenAfterRefusal = IsDialogRunningInLoop(*dialog);
		// Later passes try again without another click.
		for (int pass = 0; pass < 5; ++pass)
			(void)shown->Step();
		attemptsLater = attempts;
		allow = true;
		for (int pass = 0; pass < 200 && shown->Step(); ++pass) {
		}
		granted = shown->IsGranted();
		endedAccepted = dialog->IsAccepted();
	});
	EXPECT_EQ(message, "Target is being edited by Holder.");
	EXPECT_EQ(explanation, "Wait for Holder.");
	EXPECT_TRUE(retryShown);
	EXPECT_TRUE(stillOpenAfterRefusal) << "a refused retry keeps the dialog";
	EXPECT_TRUE(granted);
	EXPECT_TRUE(endedAccepted);
	EXPECT_GE(attemptsAfterClick, 1);
	EXPECT_GT(attemptsLater, attemptsAfterClick) << "every pass tries once Retry was clicked";
}

TEST_F(LockDialogRuns, TheInstalledDialogsEndGrantedOrRefusedAsTheUserAndTheHolderSay)
{
	VRefPtr<VValueBag> request = MakeRequest("Target");
	VRefPtr<VValueBag> holder = MakeHolder("Holder");
	VInternalLockDialogs dialogs;
	struct Case {
		const char* fName;
		bool fRetryByItself;
		int fGrantAt; // attempts before the lock is granted (0: never)
		bool fCloseFirst; // the user closes the dialog once it shows
		bool fGranted;
	} cases[] = {
		{ "every second until granted", true, 1, false, true },
		{ "closed by the user", false, 0, true, false },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		int attempts = 0;
		bool granted = !test.fGranted, retryShown = true;
		auto closer = [&] {
			VQzDialog* dialog = GetDialogOfWindow(VWindowMgr::Get().GetFrontWindow());
			if (!dialog)
				return;
			retryShown = dialog->IsObjectVisible("bRetry", false);
			if (test.fCloseFirst)
				VWindowMgr::Get().InjectCloseRequest(dialog->GetWindow());
			dialog->Release();
		};
		RunInDialogTask(
			[&](VQzTask*) {
				granted = dialogs.RunLockDialog(*request, holder.Get(), VString("{object_name}"), VString(), !test.fRetryByItself, test.fRetryByItself, [&](VRefPtr<VValueBag>&) { return ++attempts == test.fGrantAt; });
			},
			closer);
		EXPECT_EQ(granted, test.fGranted);
		EXPECT_EQ(retryShown, !test.fRetryByItself) << "Retry is offered only to a dialog that does not retry by itself";
		if (test.fGrantAt)
			EXPECT_EQ(attempts, test.fGrantAt);
		else
			EXPECT_EQ(attempts, 0);
	}
}
