// The shown bar: titles laid out in the bar window's strip, a click pulling a menu down as a
// window under its title, a click on an item choosing it, and shortcut texts.

#include "app/menus/MenuBarView.h"
#include "app/windows/WindowPlacement.h"
#include "platform/emulation/MacMenus.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class MenuBarViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		fList = NewMenuList();
		SetMenuList(fList);
		fFile = NewMenu(1, VString("File"));
		AppendMenu(fFile, VString("New/N;(Open;-;Quit/Q"));
		fEdit = NewMenu(2, VString("Edit"));
		AppendMenu(fEdit, VString("Copy/C"));
		InsertMenu(fFile, 0);
		InsertMenu(fEdit, 0);
		const VRect bounds = VRect::FromSize(10, 20, 800, 600);
		fBar = VWindowMgr::Get().NewWindow(bounds, bounds, 2);
		VWindowMgr::Get().ShowWindow(fBar, true);
		VMenuBarView::SetBarWindow(fBar);
	}
	void TearDown() override
	{
		VMenuBarView::SetBarWindow(nullptr);
		VWindowMgr::Get().Reset();
		EmuResetMenus();
		DisposeHandle(fList);
	}
	// A global point of the bar window's content.
	VPoint At(double inX, double inY) const { return { 10 + inX, 20 + inY }; }
	sLONG Click(const VPoint& inWhere, bool* outTaken = nullptr)
	{
		sLONG choice = -1;
		bool taken = VMenuBarView::HandleMouseDown(inWhere, choice);
		if (outTaken)
			*outTaken = taken;
		return choice;
	}

	Handle fList = nullptr;
	MenuHandle fFile = nullptr;
	MenuHandle fEdit = nullptr;
	VWindow* fBar = nullptr;
};

TEST_F(MenuBarViewTest, TitlesPullMenusDownAndItemsAreChosen)
{
	std::vector<VMenuTitleBox> boxes = LayoutMenuBar();
	ASSERT_EQ(boxes.size(), 2u);
	EXPECT_EQ(boxes[0].fMenu, fFile);
	EXPECT_EQ(boxes[0].fRect.fLeft, 0);
	EXPECT_EQ(boxes[1].fRect.fLeft, boxes[0].fRect.fRight);
	EXPECT_EQ(boxes[0].fRect.GetHeight(), kMenuBarHeight);

	bool taken = false;
	EXPECT_EQ(Click(At(boxes[1].fRect.fLeft + 5, 10), &taken), 0);
	EXPECT_TRUE(taken);
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), fEdit);
	EXPECT_EQ(GetHilitedMenu(), 2);
	VWindow* menuWindow = VMenuBarView::GetOpenMenuWindow();
	ASSERT_NE(menuWindow, nullptr);
	EXPECT_TRUE(menuWindow->IsDescendantOf(fBar));
	EXPECT_EQ(menuWindow->GetContentRect().fLeft, 10 + boxes[1].fRect.fLeft);
	EXPECT_EQ(menuWindow->GetContentRect().fTop, 20 + kMenuBarHeight);

	// Another title opens its menu in place of the first; a click on the open title closes it.
	const uintptr_t editHandle = menuWindow->GetNativeHandle();
	size_t windows = VWindowMgr::Get().GetWindows().size();
	Click(At(5, 10));
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), fFile);
	EXPECT_NE(VMenuBarView::GetOpenMenuWindow()->GetNativeHandle(), editHandle);
	EXPECT_EQ(VWindowMgr::Get().GetWindows().size(), windows);
	Click(At(5, 10));
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), nullptr);
	EXPECT_EQ(GetHilitedMenu(), 0);

	// Disabled items and separators choose nothing and keep the menu; an enabled one is
	// chosen and the menu goes.
	Click(At(5, 10));
	for (int16_t item : { 2, 3 }) {
		VRect rect = VMenuBarView::GetOpenItemRect(item);
		EXPECT_EQ(Click({ rect.fLeft + 5, rect.fTop + 5 }, &taken), 0) << item;
		EXPECT_TRUE(taken);
		EXPECT_EQ(VMenuBarView::GetOpenMenu(), fFile);
	}
	VRect quit = VMenuBarView::GetOpenItemRect(4);
	EXPECT_EQ(Click({ quit.fLeft + 5, quit.fBottom - 2 }), MakeMenuCommand(1, 4));
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), nullptr);

	// Outside the bar: nothing taken without an open menu; with one, it is taken away.
	EXPECT_EQ(Click(At(300, 300), &taken), 0);
	EXPECT_FALSE(taken);
	Click(At(5, 10));
	Click(At(300, 300), &taken);
	EXPECT_TRUE(taken);
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), nullptr);

	// A disabled menu does not open.
	DisableMenuItem(fEdit, 0);
	Click(At(boxes[1].fRect.fLeft + 5, 10));
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), nullptr);
}

TEST_F(MenuBarViewTest, ShortcutTexts)
{
	SetMenuItemModifiers(fFile, 1, kMenuShiftModifier | kMenuOptionModifier);
	EXPECT_EQ(GetShortcutDisplayText(fFile, 1).ToUTF8(), "Ctrl+Shift+Alt+N");
	EXPECT_EQ(GetShortcutDisplayText(fFile, 4).ToUTF8(), "Ctrl+Q");
	EXPECT_EQ(GetShortcutDisplayText(fFile, 2).ToUTF8(), "");
	SetItemCmd(fFile, 2, 0xEA);
	SetMenuItemModifiers(fFile, 2, kMenuNoCommandModifier);
	EXPECT_EQ(GetShortcutDisplayText(fFile, 2).ToUTF8(), "F10");
	SetMenuItemHierarchicalID(fFile, 3, 9);
	EXPECT_EQ(GetShortcutDisplayText(fFile, 3).ToUTF8(), "");
}

TEST_F(MenuBarViewTest, TheStripIsDrawnFromTheCurrentList)
{
	VMenuBarView::Draw();
	VRefPtr<VImage> before = VWindowMgr::Get().ComposeWindow(fBar, false);
	ASSERT_TRUE(before);
	DeleteMenu(2);
	VMenuBarView::Draw();
	VRefPtr<VImage> after = VWindowMgr::Get().ComposeWindow(fBar, false);
	ASSERT_TRUE(after);
	// The Edit title's pixels changed; below the strip nothing did.
	auto differs = [&](const VRect& inArea) {
		for (int y = int(inArea.fTop); y < int(inArea.fBottom); ++y)
			for (int x = int(inArea.fLeft); x < int(inArea.fRight); ++x)
				if (before->GetPixel(x, y) != after->GetPixel(x, y))
					return true;
		return false;
	};
	EXPECT_TRUE(differs({ 40, 0, 80, kMenuBarHeight }));
	EXPECT_FALSE(differs({ 0, kMenuBarHeight, 200, 100 }));
}

TEST_F(MenuBarViewTest, ItemsOpenTheirSubMenusBesideThem)
{
	MenuHandle sizes = NewMenu(9, VString("Sizes"));
	AppendMenu(sizes, VString("8;12;(72"));
	InsertMenu(sizes, kInsertHierarchicalMenu);
	SetMenuItemHierarchicalID(fFile, 1, 9);
	std::vector<VMenuTitleBox> boxes = LayoutMenuBar();
	ASSERT_EQ(boxes.size(), 2u) << "a sub-menu is no title of the bar";
	Click(At(boxes[0].fRect.fLeft + 5, 10));
	ASSERT_EQ(VMenuBarView::GetOpenMenu(), fFile);
	const VRect holder = VMenuBarView::GetOpenItemRect(1);
	EXPECT_EQ(Click({ holder.fLeft + 5, holder.fTop + 5 }), 0) << "the holder is not chosen";
	ASSERT_EQ(VMenuBarView::GetOpenSubMenu(), sizes);
	const VRect twelve = VMenuBarView::GetOpenSubItemRect(2);
	EXPECT_EQ(twelve.fLeft, holder.fRight);
	EXPECT_EQ(twelve.fTop, holder.fTop + holder.GetHeight());
	const VRect disabled = VMenuBarView::GetOpenSubItemRect(3);
	EXPECT_EQ(Click({ disabled.fLeft + 5, disabled.fTop + 5 }), 0);
	EXPECT_EQ(VMenuBarView::GetOpenSubMenu(), sizes) << "a disabled item keeps the menus open";
	EXPECT_EQ(Click({ twelve.fLeft + 5, twelve.fTop + 5 }), MakeMenuCommand(9, 2));
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), nullptr);
	EXPECT_EQ(VMenuBarView::GetOpenSubMenu(), nullptr) << "both close on the choice";

	// A click elsewhere takes both away.
	Click(At(boxes[0].fRect.fLeft + 5, 10));
	const VRect again = VMenuBarView::GetOpenItemRect(1);
	Click({ again.fLeft + 5, again.fTop + 5 });
	ASSERT_EQ(VMenuBarView::GetOpenSubMenu(), sizes);
	bool taken = false;
	EXPECT_EQ(Click(At(700, 500), &taken), 0);
	EXPECT_TRUE(taken);
	EXPECT_EQ(VMenuBarView::GetOpenSubMenu(), nullptr);
	EXPECT_EQ(VMenuBarView::GetOpenMenu(), nullptr);
}

// A bar window laid out right to left: the titles run from the strip's right edge, a menu
// hangs from its title's right edge and a sub-menu opens on the left of its item; clicks
// find them there.
TEST_F(MenuBarViewTest, ARightToLeftBarRunsFromTheRight)
{
	MenuHandle sizes = NewMenu(9, VString("Sizes"));
	AppendMenu(sizes, VString("8;12"));
	InsertMenu(sizes, kInsertHierarchicalMenu);
	SetMenuItemHierarchicalID(fFile, 1, 9);
	const std::vector<VMenuTitleBox> leftToRight = LayoutMenuBar();
	fBar->SetStyle(fBar->GetStyle() | kWindowLayoutRTLStyle);
	const std::vector<VMenuTitleBox> boxes = LayoutMenuBar();
	ASSERT_EQ(boxes.size(), 2u);
	EXPECT_EQ(boxes[0].fMenu, fFile);
	EXPECT_EQ(boxes[0].fRect.fRight, 800);
	EXPECT_EQ(boxes[1].fRect.fRight, boxes[0].fRect.fLeft);
	for (size_t i = 0; i < boxes.size(); ++i)
		EXPECT_EQ(boxes[i].fRect.GetWidth(), leftToRight[i].fRect.GetWidth()) << i;

	Click(At(boxes[1].fRect.fLeft + 5, 10));
	ASSERT_EQ(VMenuBarView::GetOpenMenu(), fEdit);
	EXPECT_EQ(VMenuBarView::GetOpenMenuWindow()->GetContentRect().fRight, 10 + boxes[1].fRect.fRight);
	Click(At(boxes[0].fRect.fRight - 5, 10));
	ASSERT_EQ(VMenuBarView::GetOpenMenu(), fFile);
	const VRect holder = VMenuBarView::GetOpenItemRect(1);
	EXPECT_EQ(holder.fRight, 10 + boxes[0].fRect.fRight);
	Click({ holder.fRight - 5, holder.fTop + 5 });
	ASSERT_EQ(VMenuBarView::GetOpenSubMenu(), sizes);
	const VRect twelve = VMenuBarView::GetOpenSubItemRect(2);
	EXPECT_EQ(twelve.fRight, holder.fLeft);
	EXPECT_EQ(Click({ twelve.fLeft + 5, twelve.fTop + 5 }), MakeMenuCommand(9, 2));
}

} // namespace
