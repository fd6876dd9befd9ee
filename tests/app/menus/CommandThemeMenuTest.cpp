// The menu of the language's commands by theme: every theme listed in order, one without
// commands with an empty submenu; each command item with the one identifier and its number.

#include "forms/menus/CommandThemeMenu.h"

#include "language/registry/LanguageCatalog.h"
#include "platform/panes/VMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Commands 1, 2 and 4: two of theme 1, none of theme 2, one of theme 3; line 3 has no command.
const char* const kGrammar = "T <== text_upper : 1 : T\rT <== text_lower : 1 : T\r\rR <== values_sum : 3 : y\r";

} // namespace

TEST(CommandThemeMenu, EveryThemeWithItsCommands)
{
	VLegacyLanguage catalog;
	ASSERT_TRUE(catalog.LoadGrammarText(VString(kGrammar), nullptr));
	catalog.SetThemeNames({ VString("Texts"), VString("Empty"), VString("Arrays") });
	catalog.BuildThemes();
	std::unique_ptr<VMenu> menu(BuildCommandThemeMenu(catalog, VString("watchInsertCommand")));
	ASSERT_TRUE(menu);
	ASSERT_GE(menu->CountItems(), 3);
	const char* themes[] = { "Texts", "Empty", "Arrays" };
	for (sLONG n = 1; n <= 3; ++n) {
		ASSERT_NE(menu->GetItem(n)->GetSubMenu(), nullptr) << n;
		EXPECT_EQ(menu->GetItem(n)->GetTitle().ToUTF8(), themes[n - 1]);
	}
	EXPECT_EQ(menu->GetItem(2)->GetSubMenu()->CountItems(), 0) << "a theme without commands";

	// The commands in the catalogue's (name) order, each with its number.
	const VMenu* texts = menu->GetItem(1)->GetSubMenu();
	ASSERT_EQ(texts->CountItems(), 2);
	std::vector<std::string> titles;
	std::vector<sLONG> numbers;
	for (sLONG n = 1; n <= texts->CountItems(); ++n) {
		const VMenuItem* item = texts->GetItem(n);
		EXPECT_EQ(item->GetCommandID().ToUTF8(), "watchInsertCommand");
		ASSERT_NE(item->GetValue(), nullptr);
		titles.push_back(item->GetTitle().ToUTF8());
		numbers.push_back(item->GetValue()->GetLong());
	}
	EXPECT_EQ(titles, (std::vector<std::string>{ "text_lower", "text_upper" }));
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 2, 1 }));
	EXPECT_EQ(menu->GetItem(3)->GetSubMenu()->GetItem(1)->GetValue()->GetLong(), 4);
}

TEST(CommandThemeMenu, NoThemesNoItems)
{
	VLegacyLanguage catalog;
	std::unique_ptr<VMenu> menu(BuildCommandThemeMenu(catalog, VString("watchInsertCommand")));
	ASSERT_TRUE(menu);
	EXPECT_EQ(menu->CountItems(), 0);
}
