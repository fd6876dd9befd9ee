// The menu manager's operations as the language's menu commands call them: menus designated
// by reference, items by number (-1 the last inserted), ";"-split insertions, shortcuts,
// marks and the enabling of whole sub-trees.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;

namespace {

// Calls the menu manager with textual references and reads the effects from the menu tree itself.
// Each test starts with a new empty menu known in two ways: fReference goes into the manager's
// calls, fMenu serves to look at the items directly. Both have to designate the same live menu,
// because TearDown releases it through the reference. Across the tests, an operation on an item
// number that matches nothing answers true and changes nothing, while a reference that designates
// no menu answers false.
class MenuOperations : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager = GetTreeMenuManager();
		fReference = fManager->CreateMenu(VString(), nullptr, false, false);
		fMenu = fManager->FindMenuBar(fReference);
	}
	void TearDown() override { fManager->ReleaseMenu(fReference); }
	// Joins the titles with commas, so one comparison checks order and count together. A separator
	// has an empty title and shows as nothing between or after commas.
	std::string Titles() const
	{
		std::string titles;
		for (sLONG i = 1; i <= fMenu->CountItems(); ++i) {
			VRefPtr<VTreeMenuItem> item(fMenu->GetItem(i), false);
			titles += (i > 1 ? "," : "") + item->GetTitle().ToUTF8();
		}
		return titles;
	}
	VRefPtr<VTreeMenuItem> Item(sLONG inPosition) const { return VRefPtr<VTreeMenuItem>(fMenu->GetItem(inPosition), false); }

	VTreeMenuManager* fManager = nullptr;
	VString fReference;
	// A plain pointer that holds no use of the menu: it is good only until fReference is released.
	VTreeMenu* fMenu = nullptr;
};

} // namespace

TEST_F(MenuOperations, InsertAppendAndDelete)
{
	// Titles and Item go through fMenu unchecked, so a failed creation has to stop the test here.
	ASSERT_TRUE(fMenu);
	EXPECT_TRUE(fManager->IsMenuHeld(fMenu));
	VString sub = fManager->CreateMenu(VString(), nullptr, false, false);
	// After -1 with nothing inserted yet: at the top.
	EXPECT_TRUE(fManager->InsertMenuItems(fReference, 0, VString("x"), -1, VString(), -1, true, false));
	EXPECT_TRUE(fManager->AppendMenuItems(fReference, 0, VString("a;b;c;d"), VString(), -1, false));
	EXPECT_EQ(Titles(), "x,a,b,c,d");
	// Inserted after item 2, "a", the three land at 3, 4 and 5. The sub-menu goes to "first"
	// alone.
	EXPECT_TRUE(fManager->InsertMenuItems(fReference, 0, VString("first;second;third"), 2, sub, -1, true, false));
	EXPECT_EQ(Titles(), "x,a,first,second,third,b,c,d");
	EXPECT_TRUE(Item(3)->HasSubMenu() || VRefPtr<VTreeMenu>(Item(3)->GetSubMenu(), false).Get() == fManager->FindMenuBar(sub));
	EXPECT_EQ(VRefPtr<VTreeMenu>(Item(3)->GetSubMenu(), false).Get(), fManager->FindMenuBar(sub)) << "the first only";
	EXPECT_FALSE(Item(4)->HasSubMenu());
	EXPECT_EQ(VTreeMenuManager::ResolveItemNumber(fMenu, -1), 5) << "-1: the last inserted";
	// Text made of separators only, or empty text, inserts nothing and still answers true; the
	// count stays 5 + 3 = 8.
	EXPECT_TRUE(fManager->InsertMenuItems(fReference, 0, VString(";;"), 1, VString(), -1, true, false));
	EXPECT_TRUE(fManager->InsertMenuItems(fReference, 0, VString(), 1, VString(), -1, false, false));
	sLONG count = 0;
	EXPECT_TRUE(fManager->CountMenuItems(fReference, 0, -1, count));
	EXPECT_EQ(count, 8);
	// The two insertions that added nothing have not moved "the last inserted": -1 still means
	// "third" at 5, and that is the item deleted.
	EXPECT_TRUE(fManager->DeleteMenuItem(fReference, 0, -1, -1));
	// Item 99 does not exist: the answer is true and the titles stay as they are.
	EXPECT_TRUE(fManager->DeleteMenuItem(fReference, 0, 99, -1));
	EXPECT_EQ(Titles(), "x,a,first,second,b,c,d");
	EXPECT_FALSE(fManager->CountMenuItems(VString("|MR|999999999999"), 0, -1, count));
	// TearDown knows only fReference, so a test releases the other menus it creates.
	fManager->ReleaseMenu(sub);
}

TEST_F(MenuOperations, ShortcutsMarksAndProperties)
{
	// The "-" makes item 3 a separator with an empty title, hence "a,b," further down.
	ASSERT_TRUE(fManager->AppendMenuItems(fReference, 0, VString("a;b;-"), VString(), -1, true));
	EXPECT_TRUE(fManager->SetMenuItemShortcut(fReference, 0, 0, -1, 'K', VString(), 0, false));
	VString key;
	Item(2)->GetShortcutKey(key);
	EXPECT_EQ(key.ToUTF8(), "K") << "item 0: every item";
	Item(1)->SetModifiers(2);
	EXPECT_TRUE(fManager->SetMenuItemShortcut(fReference, 0, 1, -1, 'L', VString(), 0, false));
	EXPECT_EQ(Item(1)->GetModifiers(), 2) << "a character code keeps the modifiers";
	// The mask given and the modifiers stored are numbered differently: 512 + 256 = 768 goes in
	// and 5 is stored. Unlike a character code, a named key replaces the modifiers that were
	// there.
	EXPECT_TRUE(fManager->SetMenuItemShortcut(fReference, 0, 1, -1, 0, VString("[F3]"), 512 + 256, true));
	EXPECT_EQ(Item(1)->GetModifiers(), 5);
	// There are three items, so 9 matches none and nothing is set.
	EXPECT_TRUE(fManager->SetMenuItemShortcut(fReference, 0, 9, -1, 'Z', VString(), 0, false));
	Item(1)->SetModifiers(15);
	sLONG mask = 0;
	EXPECT_TRUE(fManager->GetMenuItemModifiers(fReference, 0, 1, -1, mask));
	EXPECT_EQ(mask, 512 + 2048 + 256);
	// The same stored 15 reads differently by item: item 1, with its named key, gives 2816, while
	// item 2, with the character K, comes without the 256.
	Item(2)->SetModifiers(15);
	mask = 0;
	EXPECT_TRUE(fManager->GetMenuItemModifiers(fReference, 0, 2, -1, mask));
	EXPECT_EQ(mask, 512 + 2048);
	// Starts at -1, so a 0 can only come from the call.
	sLONG code = -1;
	EXPECT_TRUE(fManager->GetMenuItemKey(fReference, 0, 1, -1, code));
	EXPECT_EQ(code, 0) << "a named key";

	EXPECT_TRUE(fManager->SetMenuItemMark(fReference, 0, 3, -1, 2, VString()));
	EXPECT_EQ(Item(3)->GetChecked(), 0) << "no mark on a separator";
	Item(2)->SetCheckable(false);
	// Mark 0 leaves an item that cannot be checked as it is. A mark other than 0, such as the 2
	// below, makes it checkable first and is then stored.
	EXPECT_TRUE(fManager->SetMenuItemMark(fReference, 0, 2, -1, 0, VString()));
	EXPECT_FALSE(Item(2)->IsCheckable());
	EXPECT_TRUE(fManager->SetMenuItemMark(fReference, 0, 2, -1, 2, VString()));
	EXPECT_TRUE(Item(2)->IsCheckable());
	EXPECT_EQ(Item(2)->GetChecked(), 2);

	EXPECT_TRUE(fManager->SetMenuItemMethod(fReference, 0, 1, -1, VString("M_Open")));
	VString method;
	EXPECT_TRUE(fManager->GetMenuItemMethod(fReference, 0, 1, -1, method));
	EXPECT_EQ(method.ToUTF8(), "M_Open");

	// Command 316 does its own work, and items keep no value: nothing of the menu changes.
	EXPECT_FALSE(fManager->OverrideTextCommand(VString("a"), VString("b"), nullptr));
	fManager->SetMenuItemValueStub(fReference, 1, VString("value"), -1, nullptr);
	EXPECT_EQ(Titles(), "a,b,");
	EXPECT_TRUE(fManager->GetMenuItemMethod(fReference, 0, 1, -1, method));
	EXPECT_EQ(method.ToUTF8(), "M_Open");
}

TEST_F(MenuOperations, EnablingWholeSubTrees)
{
	VString subReference = fManager->CreateMenu(VString(), nullptr, false, false);
	VTreeMenu* sub = fManager->FindMenuBar(subReference);
	ASSERT_TRUE(fManager->AppendMenuItems(subReference, 0, VString("leaf1;leaf2"), VString(), -1, false));
	ASSERT_TRUE(fManager->AppendMenuItems(fReference, 0, VString("parent"), subReference, -1, false));
	ASSERT_TRUE(fManager->AppendMenuItems(fReference, 0, VString("plain"), VString(), -1, false));
	// Disabling an item that opens a sub-menu goes down to the leaves and leaves the item itself
	// enabled; its neighbour "plain" is not touched.
	EXPECT_TRUE(fManager->DisableMenuItem(fReference, 0, 1, -1));
	EXPECT_TRUE(Item(1)->IsEnabled()) << "an item opening a submenu stays enabled";
	for (sLONG i = 1; i <= 2; ++i)
		EXPECT_FALSE(VRefPtr<VTreeMenuItem>(sub->GetItem(i), false)->IsEnabled()) << i;
	EXPECT_TRUE(Item(2)->IsEnabled());
	// Item 0 stands for every item of the menu, so "plain" is disabled now too.
	EXPECT_TRUE(fManager->DisableMenuItem(fReference, 0, 0, -1));
	EXPECT_FALSE(Item(2)->IsEnabled());
	EXPECT_TRUE(fManager->EnableMenuItem(fReference, 0, 0, -1));
	EXPECT_TRUE(Item(2)->IsEnabled());
	// Enabling goes down the tree in the same way and brings the leaves back.
	EXPECT_TRUE(VRefPtr<VTreeMenuItem>(sub->GetItem(2), false)->IsEnabled());

	std::map<sLONG, VString> references, titles;
	fManager->ListMenuItems(fReference, references, titles);
	// operator[] adds an entry for a missing key, so the size is checked before the lookups. Keys
	// count from 0, unlike item numbers: "parent" is item 1 and key 0.
	ASSERT_EQ(titles.size(), 2u);
	EXPECT_EQ(titles[0].ToUTF8(), "parent");
	EXPECT_EQ(references[0], subReference);
	EXPECT_TRUE(references[1].IsEmpty());

	// Released and held by nothing else, a menu goes.
	fManager->ReleaseMenu(fReference);
	fManager->ReleaseMenu(subReference);
	EXPECT_EQ(fManager->FindMenuBar(fReference), nullptr);
	// fMenu still points to the menu just released, and TearDown will release fReference. Both get
	// a new live menu here.
	fReference = fManager->CreateMenu(VString(), nullptr, false, false);
	fMenu = fManager->FindMenuBar(fReference);
}

// Each property setter writes what the getters of every kind read back; a menu that designates
// nothing leaves the caller's values alone.
TEST_F(MenuOperations, PropertiesByKind)
{
	ASSERT_TRUE(fManager->AppendMenuItems(fReference, 0, VString("a"), VString(), -1, false));
	// One way of writing the property, with what each of the four getters must then read.
	struct Case {
		// Names the case in failure messages.
		const char* fWritten;
		std::function<bool(VTreeMenuManager&, const VString&, const VString&)> fSet;
		const char* fText;
		sLONG fLong;
		Real fReal;
		bool fBoolean;
	};
	// The kinds convert into each other: 2.5 reads as the long 2, the text "12" as the number 12,
	// and the boolean true as the text "true" but the long 1. A number reads as true unless it is
	// 0.
	const Case cases[] = {
		{ "long 7", [](VTreeMenuManager& m, const VString& r, const VString& n) { return m.SetMenuItemPropertyLong(r, 0, 1, -1, n, 7); }, "7", 7, 7.0, true },
		{ "long 0", [](VTreeMenuManager& m, const VString& r, const VString& n) { return m.SetMenuItemPropertyLong(r, 0, 1, -1, n, 0); }, "0", 0, 0.0, false },
		{ "real 2.5", [](VTreeMenuManager& m, const VString& r, const VString& n) { return m.SetMenuItemPropertyReal(r, 0, 1, -1, n, 2.5); }, "2.5", 2, 2.5, true },
		{ "value text", [](VTreeMenuManager& m, const VString& r, const VString& n) { return m.SetMenuItemPropertyValue(r, 0, 1, -1, n, VString("12")); }, "12", 12, 12.0, true },
		{ "boolean true", [](VTreeMenuManager& m, const VString& r, const VString& n) { return m.SetMenuItemPropertyBoolean(r, 0, 1, -1, n, true); }, "true", 1, 1.0, true },
		{ "boolean false", [](VTreeMenuManager& m, const VString& r, const VString& n) { return m.SetMenuItemPropertyBoolean(r, 0, 1, -1, n, false); }, "false", 0, 0.0, false },
	};
	const VString name("custom");
	// All cases write the same property of the same item, so each one also shows that a new value
	// replaces one of another kind.
	for (const Case& c : cases) {
		EXPECT_TRUE(c.fSet(*fManager, fReference, name)) << c.fWritten;
		VString text("unset");
		sLONG number = -1;
		Real real = -1;
		// A boolean has no spare value to mark "not written", so it starts as the opposite of the
		// expected one.
		bool flag = !c.fBoolean;
		EXPECT_TRUE(fManager->GetMenuItemPropertyText(fReference, 0, 1, -1, name, text));
		EXPECT_TRUE(fManager->GetMenuItemPropertyLong(fReference, 0, 1, -1, name, number));
		EXPECT_TRUE(fManager->GetMenuItemPropertyReal(fReference, 0, 1, -1, name, real));
		EXPECT_TRUE(fManager->GetMenuItemPropertyBoolean(fReference, 0, 1, -1, name, flag));
		EXPECT_EQ(text.ToUTF8(), c.fText) << c.fWritten;
		EXPECT_EQ(number, c.fLong) << c.fWritten;
		EXPECT_DOUBLE_EQ(real, c.fReal) << c.fWritten;
		EXPECT_EQ(flag, c.fBoolean) << c.fWritten;
	}
	// An item out of range answers true and changes nothing; no menu answers false.
	sLONG number = 42;
	EXPECT_TRUE(fManager->GetMenuItemPropertyLong(fReference, 0, 9, -1, name, number));
	EXPECT_EQ(number, 42);
	EXPECT_TRUE(fManager->SetMenuItemPropertyLong(fReference, 0, 9, -1, name, 5));
	const VString nowhere("|MR|999999999999");
	EXPECT_FALSE(fManager->SetMenuItemPropertyLong(nowhere, 0, 1, -1, name, 5));
	EXPECT_FALSE(fManager->GetMenuItemPropertyLong(nowhere, 0, 1, -1, name, number));
	VString text("kept");
	EXPECT_FALSE(fManager->GetMenuItemPropertyText(nowhere, 0, 1, -1, name, text));
	EXPECT_EQ(text.ToUTF8(), "kept");
	// A missing attribute reads as zero, false or empty.
	EXPECT_TRUE(fManager->GetMenuItemPropertyLong(fReference, 0, 1, -1, VString("absent"), number));
	EXPECT_EQ(number, 0);
}
