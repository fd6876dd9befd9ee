// The clipboard window through the application's editor services: one window of kind code
// 'CLIP' showing the clipboard's kinds and text; asked for again it comes to the front with the
// clipboard read anew, and no second window opens.

#include "app/application/CoreNeighbours.h"
#include "app/usermode/ClipboardWindow.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/windows/WindowLayer.h"
#include "support/DialogProcessFixture.h"

#include "platform/panes/VScrap.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// Runs the clipboard window inside a dialog process and looks at it from two sides: the window
// list, filtered by kind code, and the dialog behind the window. Both tests put text on the public
// clipboard first, open the window through the editor services, and keep a reference to the dialog
// past the process's end. Closing and the last reference count can then be checked from outside.
class ClipboardWindow : public DialogProcessFixture {
protected:
	void TearDown() override
	{
		// The clipboard is shared by the tests, so text left here would reach the next one.
		VScrap::GetPublicScrap().Clear();
		DialogProcessFixture::TearDown();
	}

	static std::vector<VWindow*> ClipboardWindows()
	{
		std::vector<VWindow*> found;
		for (VWindow* window : VWindowMgr::Get().GetWindows())
			if (GetWindowKindCode(window) == kClipboardKindCode)
				found.push_back(window);
		return found;
	}
};

} // namespace

TEST_F(ClipboardWindow, OpensOnceAndComesForwardWithTheClipboardReadAgain)
{
	VScrap::GetPublicScrap().Clear();
	VScrap::GetPublicScrap().SetText(VString("héllo"));
	VRefPtr<VQzDialog> dialog;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		IQzEditorServices& editors = *GetStandInNeighbours().fEditors;
		editors.ShowClipboardWindow();
		std::vector<VWindow*> windows = ClipboardWindows();
		ASSERT_EQ(windows.size(), 1u);
		EXPECT_TRUE(windows[0]->IsVisible());
		// False takes over the reference the call returns without adding another; the final count
		// of 1 depends on it.
		dialog = VRefPtr<VQzDialog>(GetDialogOfWindow(windows[0]), false);
		ASSERT_TRUE(dialog);
		EXPECT_EQ(dialog->GetTextVariable("CLIP_Text"), VString("héllo"));
		EXPECT_FALSE(dialog->GetTextVariable("CLIP_Kinds").IsEmpty());

		// With another window in front, the later front check can pass only if the second request
		// reorders the windows.
		VWindow* other = OpenStackWindow(inContext, MacRect{ 50, 50, 300, 400 });
		ASSERT_TRUE(other);
		ASSERT_NE(VWindowMgr::Get().GetFrontWindow(), windows[0]);
		VScrap::GetPublicScrap().SetText(VString("second"));
		editors.ShowClipboardWindow();
		EXPECT_EQ(ClipboardWindows(), windows) << "the same window, no second one";
		EXPECT_EQ(VWindowMgr::Get().GetFrontWindow(), windows[0]);
		EXPECT_EQ(dialog->GetTextVariable("CLIP_Text"), VString("second"));

		VScrap::GetPublicScrap().Clear();
		editors.ShowClipboardWindow();
		EXPECT_EQ(dialog->GetTextVariable("CLIP_Text"), VString()) << "an empty clipboard shows no text";
	});
	EXPECT_TRUE(ClipboardWindows().empty()) << "closed with its process's windows";
	// A failed ASSERT in the lambda leaves only the lambda, so the dialog may still be null here.
	ASSERT_TRUE(dialog);
	EXPECT_TRUE(dialog->IsClosed()) << "the dialog closes with its window";
	EXPECT_EQ(dialog->GetRefCount(), 1) << "only the test holds it: nothing else keeps it open";
}

TEST_F(ClipboardWindow, ItsCloseBoxClosesTheWindowAndLetsTheDialogGo)
{
	VScrap::GetPublicScrap().Clear();
	VScrap::GetPublicScrap().SetText(VString("text"));
	VRefPtr<VQzDialog> dialog;
	// Stays false if an ASSERT ends the lambda before the close request is fed.
	bool gone = false;
	RunInDialogProcess([&](VDBLanguageContext*) {
		GetStandInNeighbours().fEditors->ShowClipboardWindow();
		std::vector<VWindow*> windows = ClipboardWindows();
		ASSERT_EQ(windows.size(), 1u);
		dialog = VRefPtr<VQzDialog>(GetDialogOfWindow(windows[0]), false);
		ASSERT_TRUE(dialog);
		VWindowMgr::Get().InjectCloseRequest(windows[0]);
		// Checked inside the process, since its end would close the window anyway and prove
		// nothing about the close box.
		gone = Feed([] { return ClipboardWindows().empty(); });
	});
	EXPECT_TRUE(gone) << "the close box closes the window while its process goes on";
	ASSERT_TRUE(dialog);
	EXPECT_TRUE(dialog->IsClosed());
	EXPECT_EQ(dialog->GetRefCount(), 1);
}
