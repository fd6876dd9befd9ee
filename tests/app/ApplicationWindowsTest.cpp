// The core application's window manager: installed for the window layer while it lives, and
// its window commands.

#include "app/application/VQzApplicationWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Creates the application's window manager in an inner scope, drives two windows through its
// commands, and checks after the scope that nothing stays installed. The windows belong to the
// shared window server and differ in their process number, 0 for a and 7 for b, which decides who
// is closed later.
TEST(ApplicationWindowsTest, InstallsItsManagerAndRunsTheWindowCommands)
{
	{
		VQzApplicationWindows windows;
		ASSERT_EQ(VQzWindowManager::GetApplicationManager(), &windows.GetManager());
		VWindowMgr& server = VWindowMgr::Get();
		VWindow* a = server.NewWindow({ 0, 0, 100, 100 }, { 1, 22, 99, 99 }, 2);
		VWindow* b = server.NewWindow({ 0, 0, 100, 100 }, { 1, 22, 99, 99 }, 2);
		a->SetStyle(kWindowCollapsibleLook);
		b->SetStyle(kWindowCollapsibleLook);
		server.ShowWindow(a, true);
		CreateWindowState(a, 0, kDocumentWindowKind);
		CreateWindowState(b, 7, kDocumentWindowKind);
		// Window b exists but has not been shown, so the count is 1.
		EXPECT_EQ(windows.CountVisibleWindows(), 1);

		EXPECT_TRUE(windows.ExecuteWindowCommand(kCollapseFrontWindowCommand));
		EXPECT_TRUE(a->IsCollapsed());
		EXPECT_TRUE(windows.ExecuteWindowCommand(kExpandAllWindowsCommand));
		EXPECT_FALSE(a->IsCollapsed());
		// With b visible too, the collapse command has two windows to act on.
		server.ShowWindow(b, true);
		EXPECT_TRUE(windows.ExecuteWindowCommand(kCollapseAllWindowsCommand));
		EXPECT_TRUE(a->IsCollapsed() && b->IsCollapsed());
		EXPECT_TRUE(windows.ExecuteWindowCommand(kCascadeWindowsCommand));
		// An unknown code is answered with false.
		EXPECT_FALSE(windows.ExecuteWindowCommand(MakeOsType("????")));

		// The current process's windows close; the others stay.
		CurrentProcessNumber.store(7);
		// The current process is 7 just for this command, so b goes and a, of process 0, stays.
		EXPECT_TRUE(windows.ExecuteWindowCommand(kCloseProcessWindowsCommand));
		CurrentProcessNumber.store(0);
		EXPECT_FALSE(server.IsWindow(b));
		EXPECT_TRUE(server.IsWindow(a));
		EXPECT_EQ(windows.CountVisibleWindows(), 1);
		// Window a is still in the shared server, which later tests use as well.
		server.Reset();
	}
	EXPECT_EQ(VQzWindowManager::GetApplicationManager(), nullptr);
}

} // namespace
