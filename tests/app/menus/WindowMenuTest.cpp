// The design Window menu: the windows listed by kind and title with the separators between
// groups, the windows left out, the item-to-window table, check marks and titles, and the
// chosen item's window brought to the front, also by the application's command; a window
// retitled by the language renames its item.

#include "DesignWindowsFixture.h"
#include "app/MethodDatabase.h"

#include "app/ProgramEntry.h"
#include "app/application/VQzApplication.h"
#include "runtime/windows/VQzCommand.h"
#include "forms/menus/DesignMenus.h"
#include "app/menus/MenuBarView.h"
#include "forms/menus/WindowMenu.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

class WindowMenuTest : public DesignWindowsFixture {
protected:
	void TearDown() override
	{
		DesignWindowsFixture::TearDown();
		if (fList)
			DisposeHandle(fList);
	}
	// The item texts from 6 on, separators as "-".
	std::vector<std::string> Listed() const
	{
		std::vector<std::string> texts;
		for (int16_t item = 6; item <= CountMenuItems(fWindowMenu); ++item)
			texts.push_back(IsMenuItemSeparator(fWindowMenu, item) ? "-" : GetMenuItemText(fWindowMenu, item).ToUTF8());
		return texts;
	}

	Handle fList = nullptr;
};

} // namespace

TEST_F(WindowMenuTest, GroupsByKindThenTitle)
{
	Open(MakeOsType("PROC"), "b");
	VWindow* form = Open(MakeOsType("FORM"), "Customers");
	Open(MakeOsType("EXPL"), "Explorer");
	Open(MakeOsType("PROC"), "a");
	Open(MakeOsType("PROC"), "hidden", false);
	Open(MakeOsType("TABL"), "table");
	BuildWindowMenu(true);
	EXPECT_EQ(Listed(), (std::vector<std::string>{ "-", "Explorer", "-", "Customers", "-", "a", "b" }));
	ASSERT_EQ(GetWindowMenuReferences().size(), 6u);
	EXPECT_EQ(GetWindowMenuReferences()[1], 0) << "the separator before the forms";
	EXPECT_EQ(GetWindowMenuReferences()[2], GetWindowReference(form));
	EXPECT_TRUE(MacIsMenuItemEnabled(fWindowMenu, 1));
	EXPECT_TRUE(MacIsMenuItemEnabled(fWindowMenu, 5));

	// Built again: the listed items are replaced, not added.
	BuildWindowMenu(false);
	EXPECT_EQ(Listed().size(), 7u);
	EXPECT_FALSE(MacIsMenuItemEnabled(fWindowMenu, 1)) << "no database open";
}

// Pulled down from the shown bar, the menu lists the windows open then.
TEST_F(WindowMenuTest, ListsTheWindowsOpenWhenPulledDown)
{
	fList = NewMenuList();
	SetMenuList(fList);
	InsertMenu(fWindowMenu, 0);
	const VRect bounds = VRect::FromSize(10, 20, 800, 600);
	VWindow* bar = VWindowMgr::Get().NewWindow(bounds, bounds, 2);
	VWindowMgr::Get().ShowWindow(bar, true);
	VMenuBarView::SetBarWindow(bar);
	Open(MakeOsType("FORM"), "Customers");
	const std::vector<VMenuTitleBox> boxes = LayoutMenuBar();
	ASSERT_EQ(boxes.size(), 1u);
	sLONG choice = -1;
	VMenuBarView::HandleMouseDown({ 10 + boxes[0].fRect.fLeft + 5, 30 }, choice);
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), fWindowMenu);
	EXPECT_EQ(Listed(), (std::vector<std::string>{ "-", "Customers" }));
	VMenuBarView::CloseMenu();
	VMenuBarView::SetBarWindow(nullptr);
}

TEST_F(WindowMenuTest, NothingListed)
{
	Open(MakeOsType("PROC"), "hidden", false);
	BuildWindowMenu(true);
	EXPECT_EQ(CountMenuItems(fWindowMenu), 5);
	EXPECT_TRUE(GetWindowMenuReferences().empty());
	for (int16_t item : { 1, 2, 4, 5 })
		EXPECT_FALSE(MacIsMenuItemEnabled(fWindowMenu, item)) << item;
	EXPECT_FALSE(SelectWindowMenuItem(7));
}

TEST_F(WindowMenuTest, ChecksTitlesAndChoosing)
{
	VWindow* b = Open(MakeOsType("PROC"), "b");
	VWindow* a = Open(MakeOsType("PROC"), "a");
	BuildWindowMenu(true);
	ASSERT_EQ(Listed(), (std::vector<std::string>{ "-", "a", "b" }));
	SetWindowItemChecked(GetWindowReference(b), true);
	EXPECT_EQ(GetItemMark(fWindowMenu, 8), kCheckMark);
	SetWindowItemChecked(12345, true); // not listed: nothing
	b->SetTitle(VString("b renamed"));
	UpdateWindowItemTitle(GetWindowReference(b));
	EXPECT_EQ(GetMenuItemText(fWindowMenu, 8).ToUTF8(), "b renamed");

	// a was opened last and is in front: choosing b's item brings b forward.
	ASSERT_EQ(GetFrontManagedWindow(false), a);
	EXPECT_TRUE(SelectWindowMenuItem(8));
	EXPECT_EQ(GetFrontManagedWindow(false), b);
	EXPECT_TRUE(SelectWindowMenuItem(7));
	EXPECT_EQ(GetFrontManagedWindow(false), a);
	EXPECT_FALSE(SelectWindowMenuItem(6)) << "the separator";
	EXPECT_FALSE(SelectWindowMenuItem(9));

	// The application's answer to the item's command.
	VQzApplication application(0, nullptr);
	VQzCommand choose;
	choose.fCode = GetDesignCommandCode(MakeMenuCommand(1601, 8)).fCode;
	choose.fLongParameter = GetDesignCommandCode(MakeMenuCommand(1601, 8)).fParameter;
	EXPECT_TRUE(application.ExecuteCommand(choose));
	EXPECT_EQ(GetFrontManagedWindow(false), b);
}

// window_title_set renames the window and, through the shell's listener, its item;
// window_title_get reads the new title; a reference of no window changes nothing.
TEST_F(WindowMenuTest, TheLanguagesNewTitleReachesTheItem)
{
	ASSERT_TRUE(StartRuntime());
	VWindow* b = Open(MakeOsType("PROC"), "b");
	Open(MakeOsType("PROC"), "a");
	BuildWindowMenu(true);
	ASSERT_EQ(Listed(), (std::vector<std::string>{ "-", "a", "b" }));
	const std::string reference = std::to_string(GetWindowReference(b));
	MethodDatabase host;
	host.AddMethodText("Retitle", ("window_title_set(\"b renamed\";" + reference + ")\r<>got:=text_length(window_title_get(" + reference + "))\rwindow_title_set(\"none\";12345)").c_str());
	host.BecomeHost();
	EXPECT_EQ(host.ExecuteProjectMethodByName(host.GetTestContext(), VString("Retitle")), 0);
	sLONG got = 0;
	GetRuntimeLanguage().ReadInterprocessLong(host.GetTestContext(), VString("got"), got);
	host.StopBeingHost();
	EXPECT_EQ(b->GetTitle().ToUTF8(), "b renamed");
	EXPECT_EQ(got, 9) << "the length of the title read back";
	EXPECT_EQ(Listed(), (std::vector<std::string>{ "-", "a", "b renamed" }));
}
