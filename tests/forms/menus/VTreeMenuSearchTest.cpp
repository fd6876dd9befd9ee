// The searches from an emulated menu ID back to the tree, and the test of a form bar's menus
// that the process bar already shows.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacMenus.h"
#include "platform/paint/VFont.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// A holder item titled inTitle whose sub-menu (returned) has the DistantID (0: none).
VRefPtr<VTreeMenu> AddSubMenu(VTreeMenu& ioMenu, const char* inTitle, sLONG inDistantID)
{
	VRefPtr<VTreeMenuItem> holder(ioMenu.InsertNewItem(VString(inTitle), 0, false), false);
	VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
	// For 0 the setter is not called at all, so the menu stays as it was created.
	if (inDistantID != 0)
		sub->SetDistantID(inDistantID);
	// Each sub-menu starts with this leaf as item 1, so whatever a test adds to it comes at
	// position 2 or later.
	VRefPtr<VTreeMenuItem> leaf(sub->InsertNewItem(VString("Leaf"), 0, false), false);
	holder->SetSubMenu(sub.Get());
	return sub;
}

} // namespace

TEST(VTreeMenuSearch, SubMenusByEmulatedID)
{
	// The emulated menus are global state: the test starts from none and works in a list of its
	// own.
	EmuResetMenus();
	Handle list = NewMenuList();
	SetMenuList(list);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenu> file = AddSubMenu(*bar, "File", 0);
	VRefPtr<VTreeMenu> edit = AddSubMenu(*bar, "Edit", 0);
	VRefPtr<VTreeMenu> deep = AddSubMenu(*edit, "More", 0);
	// Installing gives the holder items the emulated IDs that the searches below start from, so it
	// has to come first.
	bar->InstallAllInMenuBar(nullptr, nullptr, 2048);

	VRefPtr<VTreeMenuItem> fileItem(bar->GetItem(1), false), editItem(bar->GetItem(2), false);
	// "More" is item 2 of Edit, after the leaf.
	VRefPtr<VTreeMenuItem> moreItem(edit->GetItem(2), false);
	ASSERT_GT(moreItem->GetMacSubMenuID(), 0);
	VRefPtr<VTreeMenuItem> holder;
	// The search returns the sub-menu itself and puts the item that leads to it into holder.
	VRefPtr<VTreeMenu> found(bar->FindSubMenuByMacID(editItem->GetMacSubMenuID(), &holder), false);
	EXPECT_EQ(found.Get(), edit.Get());
	EXPECT_EQ(holder.Get(), editItem.Get());
	found = VRefPtr<VTreeMenu>(bar->FindSubMenuByMacID(moreItem->GetMacSubMenuID(), &holder), false);
	EXPECT_EQ(found.Get(), deep.Get());
	EXPECT_EQ(holder.Get(), editItem.Get()) << "the item of the searched menu, not the deeper one";
	found = VRefPtr<VTreeMenu>(bar->FindSubMenuByMacID(9999, &holder), false);
	EXPECT_EQ(found.Get(), nullptr);

	// The list must no longer be the current one when its handle is disposed of.
	SetMenuList(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
}

TEST(VTreeMenuSearch, SubMenusAlreadyInTheProcessBar)
{
	// Neither bar is installed in this test: the comparison works on the trees alone.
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
	// The process bar is passed as a reference text, which is looked up at each call.
	auto shown = [&](sLONG inPosition) {
		VRefPtr<VTreeMenuItem> item(formBar->GetItem(inPosition), false);
		return VTreeMenu::HasSubMenuInMenuBar(item.Get(), name);
	};
	// Both sub-menus have DistantID 32001.
	EXPECT_TRUE(shown(1));
	EXPECT_FALSE(shown(2));
	// The titles "Anonymous" and "Unnumbered" differ, so titles play no part in the match.
	EXPECT_TRUE(shown(3)) << "two sub-menus without DistantID count as the same";
	EXPECT_FALSE(shown(4)) << "an item without sub-menu";
	VRefPtr<VTreeMenuItem> first(formBar->GetItem(1), false);
	// The item that matched above gives false once the reference designates no bar.
	EXPECT_FALSE(VTreeMenu::HasSubMenuInMenuBar(first.Get(), VString("|MR|no such menu")));
}

TEST(VTreeMenuSearch, ChosenMenusOfTheProcessBars)
{
	EmuResetMenus();
	Handle list = NewMenuList();
	SetMenuList(list);
	VTreeMenuManager* manager = GetTreeMenuManager();
	// The current process number is global, so it is kept here and put back at the end.
	const sLONG saved = CurrentProcessNumber.load();
	// ResolveChosenMenu is given no process; the bars are registered under 43, so 43 has to be the
	// current one.
	CurrentProcessNumber.store(43);
	VRefPtr<VTreeMenu> source = NewTreeMenu(nullptr);
	(void)AddSubMenu(*source, "File", 0);
	VRefPtr<VTreeMenu> edit = AddSubMenu(*source, "Edit", 0);
	(void)AddSubMenu(*edit, "More", 0);
	// The working bar is a tree of its own. It is the one installed, so the emulated IDs are read
	// from its items and not from the source's.
	VRefPtr<VTreeMenu> working = NewTreeMenuCopy(source.Get(), false, true, true, nullptr);
	working->InstallAllInMenuBar(nullptr, nullptr, 2048);
	// Refers to the manager's own entry for the process; it is not used after ForgetProcess.
	VProcessMenuBars& bars = manager->GetProcessMenuBars(43);
	bars.fProcessSource.SetName(source->GetReference());
	bars.fProcessWorking.SetName(working->GetReference());

	VRefPtr<VTreeMenuItem> workingEdit(working->GetItem(2), false);
	VRefPtr<VTreeMenu> workingEditMenu(workingEdit->GetSubMenu(), false);
	VRefPtr<VTreeMenuItem> leaf(workingEditMenu->GetItem(1), false);
	// Set on the working copy only, so getting this text back shows that the search went through
	// the working bar.
	leaf->SetParameter(VString("edit-leaf"));
	VString parameter, reference;
	// The answer is the position in the bar of the menu chosen from: Edit is 2. The second
	// argument, 1, is the item chosen in it, the leaf.
	EXPECT_EQ(ResolveChosenMenu(workingEdit->GetMacSubMenuID(), 1, parameter, reference, false), 2);
	EXPECT_EQ(parameter, VString("edit-leaf"));
	EXPECT_FALSE(reference.IsEmpty());

	// A menu deeper than the bar's own: found, but at no top-level position.
	VRefPtr<VTreeMenuItem> more(workingEditMenu->GetItem(2), false);
	// Emptied so that the text of the previous call cannot pass for a new answer.
	parameter.Clear();
	reference.Clear();
	EXPECT_EQ(ResolveChosenMenu(more->GetMacSubMenuID(), 1, parameter, reference, false), 0);
	EXPECT_FALSE(reference.IsEmpty()) << "the deeper menu is still the chosen one";
	reference.Clear();
	EXPECT_EQ(ResolveChosenMenu(9999, 1, parameter, reference, false), 0);
	EXPECT_TRUE(reference.IsEmpty());

	EXPECT_FALSE(manager->IsMenuBarNumberInUse(5));
	// The number is set on the process's source bar, and that alone makes 5 count as in use.
	bars.fProcessSource.SetNumber(5);
	EXPECT_TRUE(manager->IsMenuBarNumberInUse(5));
	manager->ForgetProcess(43);
	CurrentProcessNumber.store(saved);
	SetMenuList(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
}

// A system font item installed in an emulated menu gets a sub-menu of the fonts, its default
// font checked; a default that is no font checks none.
TEST(VTreeMenuSearch, SystemFontItemsGetTheFonts)
{
	const std::vector<VString> fonts = VFont::GetFontNameListForContextualMenu();
	// The second font serves as the default below, so at least two are needed.
	ASSERT_GE(fonts.size(), 2u);
	EmuResetMenus();
	Handle list = NewMenuList();
	SetMenuList(list);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenu> format = AddSubMenu(*bar, "Format", 0);
	VRefPtr<VTreeMenuItem> chosen(format->InsertNewItem(VString("Font"), 0, false), false);
	chosen->SetSystemFontItem(true);
	chosen->SetSystemFontDefault(fonts[1]);
	VRefPtr<VTreeMenuItem> unknown(format->InsertNewItem(VString("Other font"), 0, false), false);
	unknown->SetSystemFontItem(true);
	unknown->SetSystemFontDefault(VString("No such family"));
	// The font sub-menus are made during the installation, so they are fetched only afterwards.
	bar->InstallAllInMenuBar(nullptr, nullptr, 2048);

	VRefPtr<VTreeMenu> sub(chosen->GetSubMenu(), false);
	ASSERT_TRUE(sub);
	ASSERT_EQ(sub->CountItems(), sLONG(fonts.size()));
	EXPECT_EQ(sub->GetCustomDataLong(), -1);
	for (sLONG n = 1; n <= sub->CountItems(); ++n) {
		VRefPtr<VTreeMenuItem> item(sub->GetItem(n), false);
		VString title, font;
		item->GetTitle(title);
		item->GetFontName(font);
		// Items count from 1 and the list from 0: item 2 is fonts[1], the default, and the only
		// one checked.
		EXPECT_EQ(title, fonts[size_t(n - 1)]);
		EXPECT_EQ(font, fonts[size_t(n - 1)]);
		EXPECT_EQ(item->GetChecked(), n == 2 ? 1 : 0) << n;
	}
	VRefPtr<VTreeMenu> other(unknown->GetSubMenu(), false);
	ASSERT_TRUE(other);
	// "No such family" is in no entry, so this sub-menu has its fonts but no check.
	for (sLONG n = 1; n <= other->CountItems(); ++n)
		EXPECT_EQ(VRefPtr<VTreeMenuItem>(other->GetItem(n), false)->GetChecked(), 0) << n;

	SetMenuList(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
}
