// Menu item titles with markers: what each marker sets and what stays of the title, the
// literal lead code, and the toolkit and menu tree items made from such titles.

#include "forms/menus/MenuItemMarkers.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "platform/panes/VMenu.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

TEST(MenuItemMarkers, Table)
{
	// "<BSave/S" gives up "<B" for the style and "/S" for the shortcut, leaving "Save". In
	// "And/Or/" the first slash takes the O and the last one, with nothing after it, stays:
	// "Andr/". A marker counts once, so a second "<B" or "(" is text. A leading \x01 is removed
	// and makes all the rest literal.
	struct Case {
		const char16_t* fTitle;
		const char16_t* fText;
		// "!" takes the character after it as the mark, and still checks the item when it ends the
		// title.
		bool fSeparator, fEnabled, fChecked;
		// Each style marker adds its own bit, so several in a row combine.
		sLONG fStyle;
		const char16_t* fShortcut;
	} cases[] = {
		{ u"<BSave/S", u"Save", false, true, false, 1, u"S" },
		{ u"(Print", u"Print", false, false, false, 0, u"" },
		{ u"(-", u"", true, true, false, 0, u"" },
		{ u"-", u"-", true, true, false, 0, u"" },
		{ u"!\x12" u"Done", u"Done", false, true, true, 0, u"" },
		{ u"And/Or/", u"Andr/", false, true, false, 0, u"O" },
		{ u"Trailing/", u"Trailing/", false, true, false, 0, u"" },
		{ u"<I<U<ESlanted", u"Slanted", false, true, false, 2 | 4 | 64, u"" },
		{ u"<B<BTwice", u"<BTwice", false, true, false, 1, u"" },
		{ u"((Two", u"(Two", false, false, false, 0, u"" },
		{ u"\x01<B(Kept!x/S", u"<B(Kept!x/S", false, true, false, 0, u"" },
		{ u"", u"", false, true, false, 0, u"" },
		{ u"!", u"", false, true, true, 0, u"" },
	};
	for (const Case& c : cases) {
		// Parsing cuts the markers out of the string it is given, so each case works on its own
		// copy.
		VString title(c.fTitle);
		const MenuItemMarkers markers = ParseMenuItemMarkers(title);
		SCOPED_TRACE(VString(c.fTitle).ToUTF8());
		EXPECT_EQ(title, VString(c.fText));
		EXPECT_EQ(markers.fSeparator, c.fSeparator);
		EXPECT_EQ(markers.fEnabled, c.fEnabled);
		EXPECT_EQ(markers.fChecked, c.fChecked);
		EXPECT_EQ(markers.fStyle, c.fStyle);
		EXPECT_EQ(markers.fShortcut, VString(c.fShortcut));
		// The modifier follows from the shortcut: Ctrl when a key was found, none otherwise.
		EXPECT_EQ(markers.fModifiers, markers.fShortcut.IsEmpty() ? 0u : uint32_t(kMenuShortcutCtrl));
	}
}

TEST(MenuItemMarkers, ToolkitItems)
{
	// The caller owns the item made. The last argument false has the markers read; true keeps the
	// text as it is.
	std::unique_ptr<VMenuItem> save(MakeMenuItemFromText(VString("<B(Save/S"), VString("macro_1"), false));
	EXPECT_EQ(save->GetTitle(), VString("Save"));
	EXPECT_EQ(save->GetCommandID(), VString("macro_1"));
	EXPECT_FALSE(save->IsEnabled());
	EXPECT_EQ(save->GetShortcutKey(), VString("S"));
	EXPECT_EQ(save->GetShortcutModifiers(), uint32_t(kMenuShortcutCtrl));

	std::unique_ptr<VMenuItem> line(MakeMenuItemFromText(VString("(-"), VString("macro_2"), false));
	EXPECT_TRUE(line->IsSeparator());

	// The same kinds of markers under true: the title stays whole and nothing is disabled, checked
	// or given a key.
	std::unique_ptr<VMenuItem> literal(MakeMenuItemFromText(VString("(!xDone/S"), VString("macro_3"), true));
	EXPECT_FALSE(literal->IsSeparator());
	EXPECT_EQ(literal->GetTitle(), VString("(!xDone/S"));
	EXPECT_TRUE(literal->IsEnabled());
	EXPECT_FALSE(literal->IsChecked());
	EXPECT_TRUE(literal->GetShortcutKey().IsEmpty());
}

// The menu tree's items read their titles with the same markers: only the first "(" disables.
TEST(MenuItemMarkers, TreeItems)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	// "<U" gives style 4, the first "(" disables, the second stays in the title and "/T" becomes
	// the key.
	VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(VString("<U((Two/T"), 1, true), false);
	EXPECT_EQ(item->GetTitle(), VString("(Two"));
	EXPECT_FALSE(item->IsEnabled());
	EXPECT_EQ(item->GetStyle(), 4);
	VString key;
	item->GetShortcutKey(key);
	EXPECT_EQ(key, VString("T"));
	VRefPtr<VTreeMenuItem> line(menu->InsertNewItem(VString("(-"), 2, true), false);
	EXPECT_TRUE(line->IsSeparator());
	EXPECT_TRUE(line->GetTitle().IsEmpty());
}
