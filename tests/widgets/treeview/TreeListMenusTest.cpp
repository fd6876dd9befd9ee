/*
 * Builds menus from a small tree of items and checks the command numbers, item kinds, fonts and
 * the report of a chosen command. Items take numbers in depth-first order, separators included,
 * and a command ID is the given prefix followed by that number. The same tree becomes two menus,
 * one with a submenu and one limited to depth 1, so the numbers after "Recent" differ between
 * them.
 */
#include "widgets/treeview/TreeListMenus.h"

#include "platform/panes/VMenu.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ulmo::VMenu;
using ulmo::VMenuItem;
using ulmo::VString;

namespace {

class Chosen : public ulmo::IMenuDelegate {
public:
	void MenuCommandChosen(const VString& inID) override { fIDs.push_back(inID.ToUTF8()); }
	std::vector<std::string> fIDs;
};

} // namespace

TEST(TreeListMenus, ItemsNumberedDepthFirstWithSubmenusAndSeparators)
{
	VTree* tree = new VTree;
	// With submenus the numbers run Open 1, Recent 2, one 3, two 4, "-" 5, "- " 6, "" 7, Bold 8.
	// The IDs passed here, such as 21, play no part in the command IDs.
	tree->InsertNewItem("Open", 1);
	ulmo::VRefPtr<VTreeItem> recent = tree->InsertNewItem("Recent", 2);
	recent->GetSublist()->InsertNewItem("one", 21);
	recent->GetSublist()->InsertNewItem("two", 22);
	tree->InsertNewItem("-", 3);
	tree->InsertNewItem("- ", 4);
	tree->InsertNewItem("", 5);
	ulmo::VRefPtr<VTreeItem> bold = tree->InsertNewItem("Bold", 6);
	bold->SetStyle(1);
	bold->SetFlags(uint16_t(bold->GetFlags() | kTreeItemOwnStyle));

	// Declared before both menus, so it is destroyed after them.
	Chosen delegate;
	std::unique_ptr<VMenu> menu(MakeMenuFromTree(tree, nullptr, nullptr, nullptr, VString("cmd"), &delegate));
	ASSERT_EQ(menu->CountItems(), 6);
	EXPECT_FALSE(menu->GetShowCheckmarks());
	EXPECT_FALSE(menu->GetEnableUsingCustomFont());
	EXPECT_EQ(menu->GetItem(1)->GetCommandID().ToUTF8(), "cmd1");
	VMenuItem* sub = menu->GetItem(2);
	ASSERT_EQ(sub->GetStyle(), ulmo::kMenuItemSubMenu);
	ASSERT_TRUE(sub->GetSubMenu());
	EXPECT_EQ(sub->GetSubMenu()->GetItem(1)->GetCommandID().ToUTF8(), "cmd3");
	EXPECT_EQ(sub->GetSubMenu()->GetItem(2)->GetCommandID().ToUTF8(), "cmd4");
	EXPECT_TRUE(menu->GetItem(3)->IsSeparator());
	EXPECT_EQ(menu->GetItem(4)->GetCommandID().ToUTF8(), "cmd6"); // "- " is a command
	EXPECT_EQ(menu->GetItem(5)->GetTitle().ToUTF8(), "");
	EXPECT_EQ(menu->GetItem(5)->GetCommandID().ToUTF8(), "cmd7");
	EXPECT_FALSE(menu->GetItem(6)->GetFont()); // no font given: no item fonts
	// The search goes into submenus: "cmd4" is the item "two" under "Recent".
	ASSERT_TRUE(menu->FindItemByCommandID(VString("cmd4")));
	EXPECT_TRUE(menu->FindItemByCommandID(VString("cmd4"))->Choose());
	EXPECT_FALSE(menu->GetItem(3)->Choose());
	EXPECT_EQ(delegate.fIDs, (std::vector<std::string>{ "cmd4" }));

	// Depth 1 at most: the submenu's item becomes a command; a font gives own fonts.
	ulmo::VFont font(VString("DejaVu Sans"), 13);
	std::unique_ptr<VMenu> flat(MakeMenuFromTree(tree, &font, nullptr, nullptr, VString("x"), &delegate, 1));
	EXPECT_EQ(flat->GetItem(2)->GetStyle(), ulmo::kMenuItemCommand);
	EXPECT_EQ(flat->GetItem(2)->GetCommandID().ToUTF8(), "x2");
	// The separator has no command ID but still uses up number 3, so the next item is "x4".
	EXPECT_EQ(flat->GetItem(3)->GetCommandID().ToUTF8(), ""); // the separator
	EXPECT_EQ(flat->GetItem(4)->GetCommandID().ToUTF8(), "x4");
	EXPECT_TRUE(flat->GetEnableUsingCustomFont());
	ASSERT_TRUE(flat->GetItem(6)->GetFont());
	EXPECT_EQ(flat->GetItem(6)->GetFont()->GetStyle(), uint32_t(ulmo::kFontBold));
	EXPECT_EQ(flat->GetItem(6)->GetFont()->GetSize(), 13);
	EXPECT_FALSE(flat->GetItem(1)->GetFont());
	tree->Release();
}
