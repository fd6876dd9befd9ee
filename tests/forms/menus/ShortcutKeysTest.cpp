// Shortcut key names and the key events that become menu choices through the emulation's
// shortcut lookup, characters going through the Mac character set.

#include "forms/menus/ShortcutKeys.h"

#include "platform/emulation/MacMenus.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(ShortcutKeyNames, NamesCodesAndEmulationKeys)
{
	EXPECT_TRUE(IsNamedShortcutKey(VString("[F15]")));
	EXPECT_TRUE(IsNamedShortcutKey(VString("[Help]")));
	EXPECT_FALSE(IsNamedShortcutKey(VString("F5")));
	EXPECT_FALSE(IsNamedShortcutKey(VString("[F16]")));
	EXPECT_EQ(ShortcutNameToVirtualKey(VString("[F1]")), 112);
	EXPECT_EQ(ShortcutNameToVirtualKey(VString("[Enter]")), 43);
	EXPECT_EQ(ShortcutNameToVirtualKey(VString("[Return]")), 13);
	EXPECT_EQ(ShortcutNameToVirtualKey(VString("x")), 0);
	EXPECT_EQ(ShortcutNameToEmulationKey(VString("[F1]"), false), 17);
	EXPECT_EQ(ShortcutNameToEmulationKey(VString("F1"), false), 17);
	EXPECT_EQ(ShortcutNameToEmulationKey(VString("[F13]"), false), 0);
	EXPECT_EQ(ShortcutNameToEmulationKey(VString("[Help]"), false), 0);
	VString text("kept");
	VirtualKeyToShortcutName(65, text);
	EXPECT_EQ(text.ToUTF8(), "kept");
	VirtualKeyToShortcutName(34, text);
	EXPECT_EQ(text.ToUTF8(), "[Page down]");
	EXPECT_TRUE(IsNamedShortcutKeyCode(9));
	EXPECT_FALSE(IsNamedShortcutKeyCode(65));
	// Pressed keys to the codes of their names; a letter or F16 has none.
	const std::pair<uint32_t, const char*> pressed[] = { { kFirstFunctionKey, "[F1]" }, { kFirstFunctionKey + 14, "[F15]" }, { 13, "[Return]" },
		{ 3, "[Enter]" }, { 27, "[Esc]" }, { 127, "[Del]" }, { kKeyPageDown, "[Page down]" }, { kKeyLeftArrow, "[left arrow]" }, { kKeyHelp, "[Help]" } };
	for (const auto& [pressedKey, name] : pressed)
		EXPECT_EQ(ShortcutKeyCodeOfKey(pressedKey), ShortcutKeyCodeFromName(VString(name))) << name;
	EXPECT_EQ(ShortcutKeyCodeOfKey('a'), 0);
	EXPECT_EQ(ShortcutKeyCodeOfKey(kFirstFunctionKey + 15), 0);

	int16_t key = 0;
	EXPECT_TRUE(CharacterToEmulationKey(UniChar('Q'), key));
	EXPECT_EQ(key, 0x51);
	EXPECT_TRUE(CharacterToEmulationKey(UniChar(0x00E9), key)); // é
	EXPECT_EQ(key, int16_t(int8_t(0x8E)));
	key = 7;
	EXPECT_FALSE(CharacterToEmulationKey(UniChar(0x0151), key)); // ő: not in the set
	EXPECT_EQ(key, 7);
}

// Display names come from string list 9000 of the application's localization.
TEST(ShortcutKeyNames, DisplayNamesAndShortcutTexts)
{
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	VString expected;
	ASSERT_TRUE(GetApplicationLocalizationManager()->GetListString(9000, 31, expected));

	VString text("kept");
	EXPECT_FALSE(VirtualKeyToKeyName(124, text)); // F13 has no display name
	EXPECT_EQ(text.ToUTF8(), "kept");
	EXPECT_TRUE(VirtualKeyToKeyName(32, text));
	EXPECT_EQ(text, expected);

	struct Case {
		const char* fKeyText;
		int32_t fVirtualKey;
		sLONG fIndex;	// item of list 9000, 0 when the text is fExpected
		const char* fExpected;
	};
	const Case cases[] = {
		{ "q", 0, 0, "Q" },
		{ "7", 0, 0, "7" },
		{ "", 0, 0, "" },
		{ "q", 0x70, 5, nullptr },	// the virtual key wins over the key text
		{ "", 40, 29, nullptr },
		{ "\t", 0, 30, nullptr },
		{ "\r", 0, 37, nullptr },
		{ "\x03", 0, 34, nullptr },
	};
	for (const Case& c : cases) {
		VString shown("old");
		FormatShortcutKey(shown, VString(c.fKeyText), c.fVirtualKey);
		if (c.fIndex != 0) {
			VString name;
			ASSERT_TRUE(GetApplicationLocalizationManager()->GetListString(9000, c.fIndex, name));
			EXPECT_EQ(shown, name) << c.fKeyText << " " << c.fVirtualKey;
		} else {
			EXPECT_EQ(shown.ToUTF8(), c.fExpected) << c.fKeyText;
		}
	}
	// A control character without a name is appended as "\" and its number.
	VString shown("Ctrl+");
	FormatShortcutKey(shown, VString("\x05"), 0);
	EXPECT_EQ(shown.ToUTF8(), "Ctrl+\\5");
	// A virtual key without a display name leaves the text as it was.
	shown = VString("old");
	FormatShortcutKey(shown, VString(), 124);
	EXPECT_EQ(shown.ToUTF8(), "old");
}

TEST(ShortcutKeyNames, KeyEventsBecomeMenuChoices)
{
	EmuResetMenus();
	Handle list = NewMenuList();
	SetMenuList(list);
	MenuHandle file = NewMenu(5, VString("File"));
	MacAppendMenuItemText(file, VString("Quit"));
	SetItemCmd(file, 1, 'Q');
	InsertMenu(file, 0);
	auto key = [](uint32_t inKey, uint32_t inModifiers) {
		VPaneEvent event;
		event.fType = kKeyDownEvent;
		event.fKey = inKey;
		event.fModifiers = inModifiers;
		return KeyEventToEmulationKey(event);
	};
	EXPECT_EQ(key('q', kControlKey), MakeMenuCommand(5, 1));
	EXPECT_EQ(key('q', 0), 0) << "no shortcut key held";
	EXPECT_EQ(key(0x0151, kControlKey), 0) << "ő has no Mac byte: not the item whose key is Q (0x51)";
	EXPECT_EQ(key(0x10151, kControlKey), 0);
	SetMenuList(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
}
