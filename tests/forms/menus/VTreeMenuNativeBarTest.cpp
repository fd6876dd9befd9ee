// A tree's native menu bar: built in a bar of its own (the current list left alone), its
// sub-menus linked by ID and owned by the bar, rebuilt only after a change; hidden items
// left out of an emulated menu, an unchanged menu not filled again, and a form bar's menus
// that the shown bar holds already skipped; items of a group the user is not in shown
// disabled.

#include "database/application/VMethodInfo_resource.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/emulation/MacMenus.h"
#include "forms/menus/VQzMenuBar.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

using namespace ulmo;

namespace {

VRefPtr<VTreeMenuItem> AddItem(VTreeMenu& ioMenu, const char* inTitle)
{
	return VRefPtr<VTreeMenuItem>(ioMenu.InsertNewItem(VString(inTitle), 0, false), false);
}

// A holder item titled inTitle opening a new sub-menu (returned) with the given items.
VRefPtr<VTreeMenu> AddSubMenu(VTreeMenu& ioMenu, const char* inTitle, std::initializer_list<const char*> inItems)
{
	VRefPtr<VTreeMenuItem> holder = AddItem(ioMenu, inTitle);
	VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
	for (const char* title : inItems)
		(void)AddItem(*sub, title);
	holder->SetSubMenu(sub.Get());
	return sub;
}

// The user belongs to the given groups only.
class VGroupsOfUser : public IGroupMembership {
public:
	explicit VGroupsOfUser(std::set<int32_t> inGroups)
		: fGroups(std::move(inGroups))
	{}
	bool UserInGroup(int32_t inGroup) override { return fGroups.count(inGroup) != 0; }
	bool IsKnownGroup(int32_t) override { return true; }

private:
	std::set<int32_t> fGroups;
};

class VTreeMenuNativeBar : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		fShown = NewMenuList();
		SetMenuList(fShown);
	}
	void TearDown() override
	{
		SetMenuList(nullptr);
		DisposeHandle(fShown);
		EmuResetMenus();
	}
	Handle fShown = nullptr;
};

} // namespace

TEST_F(VTreeMenuNativeBar, BuiltOnceLinkedAndOwned)
{
	VRefPtr<VTreeMenu> tree = NewTreeMenu(nullptr);
	(void)AddSubMenu(*tree, "File", { "Quit" });
	VRefPtr<VTreeMenu> edit = AddSubMenu(*tree, "Edit", { "Copy" });
	(void)AddSubMenu(*edit, "More", { "Leaf" });

	VRefPtr<VQzMenuBar> bar(tree->GetMenuBar(nullptr), false);
	ASSERT_TRUE(bar);
	EXPECT_EQ(GetMenuList(), fShown) << "built in its own list, the shown one untouched";
	EXPECT_FALSE(bar->IsCurrentBar());
	EXPECT_FALSE(tree->IsModified());
	EXPECT_EQ(tree->GetBuiltStamp(), tree->GetNewestStamp());
	MenuHandle file = bar->GetNthMenu(1);
	MenuHandle editMenu = bar->GetNthMenu(2);
	ASSERT_TRUE(file && editMenu);
	EXPECT_EQ(bar->GetNthMenu(3), nullptr) << "sub-menus are no bar menus";
	EXPECT_EQ(GetMenuTitle(file).ToUTF8(), "File");
	EXPECT_EQ(GetMenuID(file), kFirstMenuBarMenuID);
	EXPECT_EQ(GetMenuItemText(file, 1).ToUTF8(), "Quit");
	// Edit's second item opens More, whose menu the bar holds under the linked ID.
	const int16_t moreID = GetMenuItemHierarchicalID(editMenu, 2);
	ASSERT_GT(moreID, 0);
	EXPECT_TRUE(bar->ContainsMenuID(moreID));
	EXPECT_EQ(GetMenuItemText(bar->GetMenuByID(moreID), 1).ToUTF8(), "Leaf");
	EXPECT_EQ(bar->GetOwnedMenus().size(), 3u) << "File, Edit and More";
	EXPECT_EQ(GetMenuHandle(moreID), nullptr) << "nothing went into the shown list";

	// Unchanged: the same bar, one more use for the caller.
	VRefPtr<VQzMenuBar> again(tree->GetMenuBar(nullptr), false);
	EXPECT_EQ(again.Get(), bar.Get());
	// Changed: a new bar with the new menu.
	(void)AddSubMenu(*tree, "Tools", { "Report" });
	EXPECT_TRUE(tree->IsModified());
	VRefPtr<VQzMenuBar> rebuilt(tree->GetMenuBar(nullptr), false);
	EXPECT_NE(rebuilt.Get(), bar.Get());
	ASSERT_TRUE(rebuilt->GetNthMenu(3));
	EXPECT_EQ(GetMenuTitle(rebuilt->GetNthMenu(3)).ToUTF8(), "Tools");
	EXPECT_EQ(GetMenuItemText(rebuilt->GetNthMenu(1), 1).ToUTF8(), "Quit") << "unchanged sub-menus are filled into their new menus";

	// An empty tree gives an empty bar.
	VRefPtr<VTreeMenu> empty = NewTreeMenu(nullptr);
	VRefPtr<VQzMenuBar> none(empty->GetMenuBar(nullptr), false);
	ASSERT_TRUE(none);
	EXPECT_EQ(none->GetNthMenu(1), nullptr);
}

TEST_F(VTreeMenuNativeBar, HiddenItemsAndUnchangedMenus)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> hidden = AddItem(*menu, "Hidden");
	hidden->SetVisible(0);
	(void)AddItem(*menu, "Shown");
	(void)AddSubMenu(*menu, "Sub", { "Deep" });
	VRefPtr<VQzMenuBar> bar(new VQzMenuBar(0), false);
	MenuHandle target = NewMenu(300, VString("Target"));
	bar->InsertMenu(target, 0, true);
	sLONG next = 10;
	menu->FillMacMenu(target, bar.Get(), next, nullptr);
	ASSERT_EQ(CountMenuItems(target), 2);
	EXPECT_EQ(GetMenuItemText(target, 1).ToUTF8(), "Shown");
	EXPECT_EQ(GetMenuItemText(target, 2).ToUTF8(), "Sub");
	EXPECT_EQ(GetMenuItemHierarchicalID(target, 2), 10);
	EXPECT_EQ(next, 11);
	EXPECT_TRUE(menu->IsModified()) << "the hidden item was not installed";
	// Not modified: nothing added.
	menu->SetModified(false);
	menu->FillMacMenu(target, bar.Get(), next, nullptr);
	EXPECT_EQ(CountMenuItems(target), 2);
	EXPECT_EQ(next, 11);

	// IDs the bar uses are passed over.
	sLONG from = 300;
	EXPECT_EQ(VTreeMenu::NextFreeMenuID(bar.Get(), from), 301);
	EXPECT_EQ(from, 302);
}

TEST_F(VTreeMenuNativeBar, FormBarSkipsMenusTheBarShows)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	ASSERT_TRUE(manager);
	VRefPtr<VTreeMenu> processBar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenu> shared = AddSubMenu(*processBar, "File", { "Quit" });
	shared->SetDistantID(32001);
	VRefPtr<VTreeMenu> formSource = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> fileHolder = AddItem(*formSource, "File");
	fileHolder->SetSubMenu(shared.Get());
	(void)AddSubMenu(*formSource, "Records", { "Next" });
	VRefPtr<VTreeMenu> formWorking = NewTreeMenuCopy(formSource.Get(), false, true, true, nullptr);

	VRefPtr<VQzMenuBar> bar(new VQzMenuBar(0), false);
	processBar->InstallAllInMenuBar(nullptr, bar.Get(), kFirstMenuBarMenuID);
	ASSERT_TRUE(bar->GetNthMenu(1));
	sLONG next = 2;
	formWorking->InstallChanged(nullptr, bar.Get(), next, processBar->GetReference(), formSource.Get());
	ASSERT_TRUE(bar->GetNthMenu(2));
	EXPECT_EQ(GetMenuTitle(bar->GetNthMenu(2)).ToUTF8(), "Records");
	EXPECT_EQ(bar->GetNthMenu(3), nullptr) << "File is shown by the process bar already";
	EXPECT_EQ(GetMenuID(bar->GetNthMenu(2)), 3) << "the skipped menu used up an ID";
	EXPECT_FALSE(formWorking->IsModified());
}

TEST_F(VTreeMenuNativeBar, ItemsOfOtherGroupsShowDisabled)
{
	VGroupsOfUser groups({ 15002 });
	StServiceInstaller<IGroupMembership> installed(GroupMembershipSlot(), &groups);
	struct Case {
		const char* fTitle;
		sLONG fGroup;
		bool fEnabled;
		bool fShown;
	};
	const Case cases[] = {
		{ "Anyone", 0, true, true },
		{ "Members", 15002, true, true },
		{ "Others", 15001, true, false },
		{ "Off", 0, false, false },
		{ "OffMembers", 15002, false, false },
	};
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	for (const Case& c : cases) {
		VRefPtr<VTreeMenuItem> item = AddItem(*menu, c.fTitle);
		item->SetAccessGroup(c.fGroup);
		item->SetEnabled(c.fEnabled);
	}
	// A sub-menu's holder of another group: its item and the whole sub-menu.
	VRefPtr<VTreeMenu> sub = AddSubMenu(*menu, "Tools", { "Report" });
	VRefPtr<VTreeMenuItem> holder(menu->GetItem(menu->CountItems()), false);
	ASSERT_TRUE(holder);
	holder->SetAccessGroup(15001);
	VRefPtr<VQzMenuBar> bar(new VQzMenuBar(0), false);
	MenuHandle target = NewMenu(300, VString("Target"));
	bar->InsertMenu(target, 0, true);
	sLONG next = 10;
	menu->FillMacMenu(target, bar.Get(), next, nullptr);
	ASSERT_EQ(CountMenuItems(target), int16_t(std::size(cases) + 1));
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(MacIsMenuItemEnabled(target, int16_t(i + 1)), cases[i].fShown) << cases[i].fTitle;
	EXPECT_FALSE(MacIsMenuItemEnabled(target, int16_t(std::size(cases) + 1))) << "the holder";
	MenuHandle tools = bar->GetMenuByID(GetMenuItemHierarchicalID(target, int16_t(std::size(cases) + 1)));
	ASSERT_TRUE(tools);
	EXPECT_FALSE(MacIsMenuItemEnabled(tools, 0)) << "the sub-menu of another group";
}
