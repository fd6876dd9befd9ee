/*
 * Sets the stage for tests of the design windows: the set-up installs a window manager for the
 * application before it builds the menus, the tests open their windows through one helper, and the
 * tear-down disposes of those windows while that manager is still installed.
 */
#pragma once

// The design menus built over the application's window manager, and windows of a kind opened
// in front, shown or not; everything goes at the end of the test.

#include "forms/menus/DesignMenus.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <vector>

class DesignWindowsFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		VQzWindowManager::SetApplicationManager(&fManager);
		ASSERT_TRUE(BuildDesignMenus());
		fWindowMenu = GetDesignMenu(1601);
		ASSERT_NE(fWindowMenu, nullptr);
	}
	void TearDown() override
	{
		// Runs over a copy of the list, since disposing of a window may change the manager's own.
		for (ulmo::VWindow* window : std::vector<ulmo::VWindow*>(ulmo::VWindowMgr::Get().GetWindows()))
			if (WindowRecord* record = GetMacWindowOfWindow(window))
				MacDisposeWindow(record);
		ulmo::VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
		CurrentProcessNumber.store(0);
		DisposeDesignMenus();
		EmuResetMenus();
	}
	ulmo::VWindow* Open(ulmo::OsType inKind, const char* inTitle, bool inVisible = true)
	{
		// Made hidden, so the kind is set before the window is shown.
		WindowRecord* record = NewCWindow({ 100, 100, 300, 250 }, ulmo::VString(inTitle), false, kDocumentProc, kInFrontOfAllWindows, true, 0);
		ulmo::VWindow* window = MakeWindowFromMacWindow(record);
		VQzWindowState* state = CreateWindowState(window, 1, GetKindOfMacWindow(record));
		state->SetKindCode(inKind);
		if (inVisible)
			ShowWindow(window);
		return window;
	}

	VQzWindowManager fManager;
	MenuHandle fWindowMenu = nullptr;
};
