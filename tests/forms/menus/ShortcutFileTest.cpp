// Shortcut files applied to the design menus: a letter with the command key, a key name
// without it, the entries skipped, clearing first, and texts that change nothing (no list,
// no entry, an external entity).

#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "forms/menus/ShortcutFile.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Builds the design menus anew for each test, since applying a shortcut text changes the menus
// themselves.
class ShortcutFile : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		// A failure here ends SetUp, and the test body is then not run on menus that were not
		// built.
		ASSERT_TRUE(BuildDesignMenus());
	}
	void TearDown() override
	{
		DisposeDesignMenus();
		EmuResetMenus();
	}
	static MenuHandle Menu(sLONG inCommand)
	{
		sLONG item = 0;
		// Only the menu handle is wanted; the item number comes out of the command through
		// MenuCommandItem below.
		return FindDesignMenuItem(inCommand, item);
	}
	static uint8_t Key(sLONG inCommand) { return GetItemCmd(Menu(inCommand), MenuCommandItem(inCommand)); }
	static uint8_t Modifiers(sLONG inCommand) { return GetMenuItemModifiers(Menu(inCommand), MenuCommandItem(inCommand)); }
};

// Wraps the entries in a whole document. Its DOCTYPE names an external DTD on a host that cannot
// exist, so the text must be readable without fetching it.
VString List(const char* inEntries)
{
	return VString(std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE shortcut_list SYSTEM \"http://www.example.invalid/dtd/2007/shortcuts.dtd\">\n<shortcut_list>") + inEntries + "</shortcut_list>");
}

} // namespace

TEST_F(ShortcutFile, LettersAndKeyNames)
{
	// Three of the six entries count as applied. An unknown command, the key name "FX" and an
	// empty letter are skipped without stopping the others.
	const sLONG save = MakeMenuCommand(1400, 8), revert = MakeMenuCommand(1400, 10), comment = MakeMenuCommand(300, 6);
	EXPECT_EQ(ApplyShortcutText(List("<shortcut name=\"SaveEditor\" letter=\"T\" command=\"true\" shift=\"true\"/>"
									 "<shortcut name=\"Revert\" letter=\"F5\" command=\"false\"/>"
									 "<shortcut name=\"MethodComment\" letter=\"/\" command=\"true\" alt=\"true\" control=\"true\"/>"
									 "<shortcut name=\"NoSuchCommand\" letter=\"K\" command=\"true\"/>"
									 "<shortcut name=\"Print\" letter=\"FX\" command=\"true\"/>"
									 "<shortcut name=\"PageSetup\" letter=\"\" command=\"true\"/>"),
				  false),
			  3);
	EXPECT_EQ(Key(save), 'T');
	// The bit is a negative one: clear means the command key is part of the shortcut, set means
	// the key works without it, as for F5.
	EXPECT_EQ(Modifiers(save) & kMenuNoCommandModifier, 0) << "one character takes the command key";
	EXPECT_NE(Modifiers(save) & kMenuShiftModifier, 0);
	EXPECT_EQ(Key(revert), GetKeyCodeOfKeyName(VString("F5")));
	EXPECT_NE(Modifiers(revert) & kMenuNoCommandModifier, 0);
	EXPECT_EQ(Key(comment), '/') << "menu 300 is in no bar the shortcuts' list shows";
	EXPECT_NE(Modifiers(comment) & kMenuOptionModifier, 0);
	EXPECT_EQ(Key(MakeMenuCommand(1400, 20)), 'P') << "the skipped entries leave their items as they were";
	EXPECT_EQ(Key(MakeMenuCommand(1400, 19)), 0);
}

TEST_F(ShortcutFile, ClearingFirst)
{
	// The key must be there beforehand, or the 0 expected later would prove nothing about
	// clearing.
	ASSERT_EQ(Key(MakeMenuCommand(1400, 8)), 'S');
	EXPECT_EQ(ApplyShortcutText(List("<shortcut name=\"Quit\" letter=\"Q\" command=\"true\"/>"), true), 1);
	EXPECT_EQ(Key(MakeMenuCommand(1400, 8)), 0) << "every named command lost its shortcut";
	EXPECT_EQ(Key(MakeMenuCommand(1400, 22)), 'Q');
}

TEST_F(ShortcutFile, TextsThatChangeNothing)
{
	const char* texts[] = {
		"<other><shortcut name=\"Quit\" letter=\"X\"/></other>",
		"<shortcut_list></shortcut_list>",
		"<shortcut_list><shortcut name=\"Quit\" letter=\"X\"",
		("<?xml version=\"1.0\"?><!DOCTYPE shortcut_list [<!ENTITY key SYSTEM \"file:///etc/hostname\">]>"
		 "<shortcut_list><shortcut name=\"Quit\" letter=\"&key;\" command=\"true\"/></shortcut_list>"),
	};
	for (const char* text : texts) {
		// Clearing is asked for in each case, but it may happen only once the text has been read
		// as a shortcut list.
		const sLONG applied = ApplyShortcutText(VString(text), true);
		EXPECT_LE(applied, 0) << text;
		// A negative result means the text was refused and the menus keep S and Q. A result of 0
		// means a list was read with no entry applied, after the clearing, so both keys are gone.
		EXPECT_EQ(Key(MakeMenuCommand(1400, 8)), applied < 0 ? 'S' : 0) << text;
		EXPECT_EQ(Key(MakeMenuCommand(1400, 22)), applied < 0 ? 'Q' : 0) << "no entity is read: " << text;
	}
}
