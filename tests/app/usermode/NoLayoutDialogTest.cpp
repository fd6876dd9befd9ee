// "NO_LAYOUT" in the window that has no list to show: it names the table, runs fed by the
// process's loop (the start returns at once, the loop's keys reach it), its OK ends it and the
// next idle pass closes it, the window staying free for a list; a window that is hidden or shows
// a form already gets none.

#include "app/usermode/NoLayoutDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "platform/panes/KeyNames.h"
#include "runtime/windows/WindowLayer.h"
#include "support/DialogProcessFixture.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class NoLayoutDialog : public DialogProcessFixture {
protected:
	static VWindow* OpenApplicationWindow(VDBLanguageContext* inContext) { return OpenStackWindow(inContext, MacRect{ 100, 100, 500, 700 }); }

	static void TypeReturn()
	{
		uint32_t key = 0, modifiers = 0;
		ASSERT_TRUE(FindKeyOfName("Return", key, modifiers));
		VWindowMgr::Get().InjectKey(key, modifiers, true);
		VWindowMgr::Get().InjectKey(key, modifiers, false);
	}

	static VRefPtr<VQzDialog> DialogOf(const VWindow* inWindow) { return VRefPtr<VQzDialog>(GetDialogOfWindow(inWindow), false); }
};

} // namespace

TEST_F(NoLayoutDialog, ItNamesTheTableRunsInTheLoopAndItsOKLeavesTheWindowFree)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VWindow* window = OpenApplicationWindow(inContext);
		ASSERT_TRUE(window);
		const int32_t modeless = OpenModelessFormCount.load();
		ASSERT_TRUE(ShowNoLayoutDialog(inContext->GetWindowStack(), VString("Orders")));
		VRefPtr<VQzDialog> dialog = DialogOf(window);
		ASSERT_TRUE(dialog);
		EXPECT_EQ(dialog->GetTextVariable("C_tableName"), VString("Orders"));
		EXPECT_TRUE(IsDialogRunningInLoop(*dialog)) << "back at once, the form running in the window";
		EXPECT_EQ(OpenModelessFormCount.load(), modeless) << "nothing for the end of a method to wait for";
		EXPECT_FALSE(ShowNoLayoutDialog(inContext->GetWindowStack(), VString("Orders"))) << "the window shows a form";
		EXPECT_TRUE(CloseEndedNoLayoutDialog(window)) << "running: it stays";

		// Return is its OK: the loop hands it the key and the run ends.
		TypeReturn();
		EXPECT_TRUE(Feed([&] { return !IsDialogRunningInLoop(*dialog); }));
		EXPECT_TRUE(dialog->IsAccepted());
		EXPECT_FALSE(CloseEndedNoLayoutDialog(window));
		EXPECT_TRUE(dialog->IsClosed());
		EXPECT_FALSE(DialogOf(window));
		EXPECT_EQ(GetWindowFormRecord(window), nullptr) << "free for a list";
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(window));
		EXPECT_TRUE(window->IsVisible());
	});
}

TEST_F(NoLayoutDialog, ShowingAListClosesItWhileItRunsAndItsCloseBoxHidesTheWindow)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VWindow* window = OpenApplicationWindow(inContext);
		ASSERT_TRUE(window);
		ASSERT_TRUE(ShowNoLayoutDialog(inContext->GetWindowStack(), VString()));
		VRefPtr<VQzDialog> dialog = DialogOf(window);
		ASSERT_TRUE(dialog);
		EXPECT_EQ(dialog->GetTextVariable("C_tableName"), VString()) << "no table: no name";

		// The close box: the window hides, the dialog stays in it.
		dialog->GetDelegate()->OnCloseBox(dialog.Get());
		EXPECT_FALSE(window->IsVisible());
		EXPECT_TRUE(IsDialogRunningInLoop(*dialog));
		ShowWindow(window);

		CloseNoLayoutDialog(window);
		EXPECT_FALSE(IsDialogRunningInLoop(*dialog));
		EXPECT_TRUE(dialog->IsClosed());
		EXPECT_TRUE(dialog->IsCancelled());
		EXPECT_EQ(GetWindowFormRecord(window), nullptr);
		EXPECT_EQ(inContext->GetWindowStack()->GetFrontWindow(), window);
		CloseNoLayoutDialog(window); // none left: nothing
	});
}

TEST_F(NoLayoutDialog, AHiddenWindowOrNoneGetsNoDialog)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		EXPECT_FALSE(ShowNoLayoutDialog(nullptr, VString("Orders")));
		EXPECT_FALSE(ShowNoLayoutDialog(inContext->GetWindowStack(), VString("Orders"))) << "an empty stack";
		VWindow* window = OpenApplicationWindow(inContext);
		ASSERT_TRUE(window);
		HideWindow(window);
		EXPECT_FALSE(ShowNoLayoutDialog(inContext->GetWindowStack(), VString("Orders")));
		EXPECT_FALSE(DialogOf(window));
		EXPECT_FALSE(CloseEndedNoLayoutDialog(window));
	});
}
