// The searches from an emulated menu ID back to the tree, and the test of a form bar's menus
// that the process bar already shows.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacMenus.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// A holder item titled inTitle whose sub-menu (returned) has the DistantID (0: none).
VRefPtr<VTreeMenu> AddSubMenu(VTreeMenu& ioMenu, const char* inTitle, sLONG inDistantID)
{
	VRefPtr<VTreeMenuItem> holder(ioMenu.InsertNewItem(VString(inTitle), 0, false), false);
	VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
	if (inDistantID != 0)
		sub->SetDistantID(inDistantID);
	VRefPtr<VTreeMenuItem> leaf(sub->InsertNewItem(VString("Leaf"), 0, false), false);
	holder->SetSubMenu(sub.Get());
	return sub;
}

} // namespace

TEST(VTreeMenuSearch, SubMenusByEmulatedID)
{
	EmuResetMenus();
	Handle list = NewMenuList();
	SetMenuList(list);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenu> file = AddSubMenu(*bar, "File", 0);
	VRefPtr<VTreeMenu> edit = AddSubMenu(*bar, "Edit", 0);
	VRefPtr<VTreeMenu> deep = AddSubMenu(*edit, "More", 0);
	std::vector<MenuHandle> made;
	bar->InstallAllInMenuBar(2048, &made);

	VRefPtr<VTreeMenuItem> fileItem(bar->GetItem(1), false), editItem(bar->GetItem(2), false);
	VRefPtr<VTreeMenuItem> moreItem(edit->GetItem(2), false);
	ASSERT_GT(moreItem->GetMacSubMenuID(), 0);
	VRefPtr<VTreeMenuItem> holder;
	VRefPtr<VTreeMenu> found(bar->FindSubMenuByMacID(editItem->GetMacSubMenuID(), &holder), false);
	EXPECT_EQ(found.Get(), edit.Get());
	EXPECT_EQ(holder.Get(), editItem.Get());
	found = VRefPtr<VTreeMenu>(bar->FindSubMenuByMacID(moreItem->GetMacSubMenuID(), &holder), false);
	EXPECT_EQ(found.Get(), deep.Get());
	EXPECT_EQ(holder.Get(), editItem.Get()) << "the item of the searched menu, not the deeper one";
	found = VRefPtr<VTreeMenu>(bar->FindSubMenuByMacID(9999, &holder), false);
	EXPECT_EQ(found.Get(), nullptr);

	SetMenuList(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
}

TEST(VTreeMenuSearch, SubMenusAlreadyInTheProcessBar)
{
	VRefPtr<VTreeMenu> processBar = NewTreeMenu(nullptr);
	(void)AddSubMenu(*processBar, "File", 32001);
	(void)AddSubMenu(*processBar, "Anonymous", 0);
	VRefPtr<VTreeMenuItem> plain(processBar->InsertNewItem(VString("Plain"), 0, false), false);

	VRefPtr<VTreeMenu> formBar = NewTreeMenu(nullptr);
	(void)AddSubMenu(*formBar, "File", 32001);
	(void)AddSubMenu(*formBar, "Other", 32009);
	(void)AddSubMenu(*formBar, "Unnumbered", 0);
	VRefPtr<VTreeMenuItem> formPlain(formBar->InsertNewItem(VString("Plain"), 0, false), false);
	const VString name = processBar->GetReference();
	auto shown = [&](sLONG inPosition) {
		VRefPtr<VTreeMenuItem> item(formBar->GetItem(inPosition), false);
		return VTreeMenu::HasSubMenuInMenuBar(item.Get(), name);
	};
	EXPECT_TRUE(shown(1));
	EXPECT_FALSE(shown(2));
	EXPECT_TRUE(shown(3)) << "two sub-menus without DistantID count as the same";
	EXPECT_FALSE(shown(4)) << "an item without sub-menu";
	VRefPtr<VTreeMenuItem> first(formBar->GetItem(1), false);
	EXPECT_FALSE(VTreeMenu::HasSubMenuInMenuBar(first.Get(), VString("|MR|no such menu")));
}
