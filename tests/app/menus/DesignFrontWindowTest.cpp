// The design items that follow the front window: the Window menu built again when the front
// window or the windows change, the front window's check, Print and the checks of the
// window kinds that have an item.

#include "forms/menus/DesignFrontWindow.h"

#include "DesignWindowsFixture.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/WindowMenu.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

class DesignFrontWindowTest : public DesignWindowsFixture {
protected:
	// The checked items of the Window menu from 7 on, by text.
	std::vector<std::string> Checked() const
	{
		std::vector<std::string> texts;
		for (int16_t item = 7; item <= CountMenuItems(fWindowMenu); ++item)
			if (GetItemMark(fWindowMenu, item) == kCheckMark)
				texts.push_back(GetMenuItemText(fWindowMenu, item).ToUTF8());
		return texts;
	}
	static bool Enabled(sLONG inCommand)
	{
		sLONG item = 0;
		MenuHandle menu = FindDesignMenuItem(inCommand, item);
		return menu && MacIsMenuItemEnabled(menu, int16_t(item));
	}
	static bool Marked(sLONG inCommand)
	{
		sLONG item = 0;
		MenuHandle menu = FindDesignMenuItem(inCommand, item);
		return menu && GetItemMark(menu, int16_t(item)) == kCheckMark;
	}
};

constexpr sLONG kPrint = 91750420;
constexpr sLONG kRuntimeExplorer = 98435076;
constexpr sLONG kCompilationWindow = 104857608;
constexpr sLONG kExplorerDefaultPage = (161 << 16) | 2;

} // namespace

TEST_F(DesignFrontWindowTest, FollowsTheFrontWindow)
{
	Open(MakeOsType("FORM"), "Customers");
	EXPECT_TRUE(UpdateDesignMenusForFrontWindow());
	EXPECT_EQ(CountMenuItems(fWindowMenu), 7) << "the separator and the form";
	EXPECT_EQ(Checked(), std::vector<std::string>{ "Customers" });
	EXPECT_TRUE(Enabled(kPrint));
	EXPECT_FALSE(UpdateDesignMenusForFrontWindow()) << "nothing changed";

	// A method window in front: listed, checked alone; Print stays for methods.
	VWindow* method = Open(MakeOsType("PROC"), "Hello");
	EXPECT_TRUE(UpdateDesignMenusForFrontWindow());
	EXPECT_EQ(Checked(), std::vector<std::string>{ "Hello" });
	EXPECT_TRUE(Enabled(kPrint));

	// The runtime explorer in front: its item checked, nothing to print.
	Open(MakeOsType("RtEx"), "Runtime Explorer");
	EXPECT_TRUE(UpdateDesignMenusForFrontWindow());
	EXPECT_TRUE(Marked(kRuntimeExplorer));
	EXPECT_FALSE(Marked(kCompilationWindow));
	EXPECT_FALSE(Enabled(kPrint));
	EXPECT_EQ(Checked(), std::vector<std::string>{ "Runtime Explorer" });

	// Brought forward again, the method window takes the check and the explorer loses its own.
	ShowAndSelectWindow(method);
	EXPECT_TRUE(UpdateDesignMenusForFrontWindow());
	EXPECT_EQ(Checked(), std::vector<std::string>{ "Hello" });
	EXPECT_FALSE(Marked(kRuntimeExplorer));
}

TEST_F(DesignFrontWindowTest, KindItems)
{
	struct Case {
		const char* fTitle;
		OsType fKind;
		bool fPrint, fRuntimeExplorer, fCompilation, fExplorer;
	};
	const Case cases[] = {
		{ "FORM", MakeOsType("FORM"), true, false, false, false },
		{ "PROC", MakeOsType("PROC"), true, false, false, false },
		{ "RtEx", MakeOsType("RtEx"), false, true, false, false },
		{ "CmpW", MakeOsType("CmpW"), false, false, true, false },
		{ "EXPL", MakeOsType("EXPL"), false, false, false, true },
		{ "USER", MakeOsType("USER"), false, false, false, false },
	};
	for (const Case& test : cases) {
		VWindow* window = Open(test.fKind, test.fTitle);
		UpdateDesignCommandsForWindow(window, GetWindowReference(window));
		EXPECT_EQ(Enabled(kPrint), test.fPrint) << test.fTitle;
		EXPECT_EQ(Marked(kRuntimeExplorer), test.fRuntimeExplorer) << test.fTitle;
		EXPECT_EQ(Marked(kCompilationWindow), test.fCompilation) << test.fTitle;
		EXPECT_EQ(Marked(kExplorerDefaultPage), test.fExplorer) << test.fTitle;
	}
	// No window in front: nothing to print, nothing checked.
	UpdateDesignCommandsForWindow(nullptr, 0);
	EXPECT_FALSE(Enabled(kPrint));
	EXPECT_FALSE(Marked(kExplorerDefaultPage));
}

TEST(DesignExplorerPage, MenuItemOfPage)
{
	const std::pair<sLONG, sLONG> pages[] = { { 1, 2 }, { 11, 2 }, { 2, 3 }, { 3, 4 }, { 4, 6 }, { 5, 5 }, { 7, 7 }, { 8, 1 }, { 9, 8 }, { 6, 2 }, { 0, 2 } };
	for (auto [page, item] : pages)
		EXPECT_EQ(GetExplorerPageMenuItem(page), item) << page;
}
