// The "GetKeys" dialog's state: a menu item's character key takes the command modifier and
// locks its box while a named key leaves it free, control has no place on a menu item, the
// check boxes set their flags, "bClear5" empties everything; the pane's keys as virtual keys;
// the shipped form found by the internal dialogs' database.

#include "forms/menus/ShortcutDialog.h"

#include "database/application/VQzDatabase_dialqz.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/lists/VFormServices_resource.h"
#include "forms/menus/ShortcutText.h"
#include "resources/VResourceChain.h"
#include "forms/menus/ShortcutKeyCodes.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

constexpr sLONG kF5 = 0x74;

struct KeyCase {
	const char* fWhat;
	sLONG fKind;
	uint32_t fKey; // as the pane gives it
	uint32_t fModifiers;
	uint32_t fFlags;
	bool fCommandBoxEnabled;
};

} // namespace

TEST(ShortcutDialogState, TypedKeys)
{
	const KeyCase cases[] = {
		{ "a plain letter on a menu item takes command", kShortcutForMenuItem, 's', 0, kShortcutCommand, false },
		{ "shifted, it keeps shift", kShortcutForMenuItem, 'S', kShiftKey, kShortcutCommand | kShortcutShift, false },
		{ "F5 leaves command free", kShortcutForMenuItem, kFirstFunctionKey + 4, 0, 0, true },
		{ "F5 with command and alt", kShortcutForMenuItem, kFirstFunctionKey + 4, kCommandKey | kAltKey, kShortcutCommand | kShortcutOption, true },
		{ "control has no flag, caps lock is a toggle", kShortcutForMenuItem, kKeyLeftArrow, kControlKey | kCapsLockKey, 0, true },
		{ "a form object's letter stays plain", kShortcutForObject, 's', 0, 0, true },
		{ "a Mac shortcut's letter stays plain", kShortcutForMacCharacter, 'q', kAltKey, kShortcutOption, true },
	};
	for (const KeyCase& test : cases) {
		VShortcutEditorState state(test.fKind, VString(), 0, 0);
		state.Ready();
		const VString text = test.fKey < kFirstFunctionKey ? VString(std::u16string(1, char16_t(test.fKey | 0x20))) : VString();
		state.KeyDown(text, PaneKeyToKeyCode(test.fKey), test.fModifiers);
		EXPECT_EQ(state.GetFlags(), test.fFlags) << test.fWhat;
		EXPECT_EQ(state.IsCommandBoxEnabled(), test.fCommandBoxEnabled) << test.fWhat;
	}
}

TEST(ShortcutDialogState, OpeningAMenuItemShortcut)
{
	// A character key with control: command is taken, control dropped and its box locked.
	VShortcutEditorState letter(kShortcutForMenuItem, VString("P"), 'P', kShortcutControl | kShortcutShift);
	letter.Ready();
	EXPECT_EQ(letter.GetFlags(), kShortcutCommand | kShortcutShift);
	EXPECT_FALSE(letter.IsCommandBoxEnabled());
	EXPECT_FALSE(letter.IsControlBoxEnabled());
	EXPECT_EQ(letter.GetModifierBox(1), 1);
	EXPECT_EQ(letter.GetModifierBox(4), 0);
	EXPECT_EQ(letter.GetDisplayText().ToUTF8(), "P");

	// A named key keeps its modifiers as they were.
	VShortcutEditorState named(kShortcutForMenuItem, VString(), kF5, kShortcutOption);
	named.Ready();
	EXPECT_EQ(named.GetFlags(), kShortcutOption);
	EXPECT_TRUE(named.IsCommandBoxEnabled());

	// A form object's shortcut keeps control and both boxes.
	VShortcutEditorState object(kShortcutForObject, VString("p"), 'P', kShortcutControl);
	object.Ready();
	EXPECT_EQ(object.GetFlags(), kShortcutControl);
	EXPECT_TRUE(object.IsControlBoxEnabled());
}

TEST(ShortcutDialogState, CheckBoxesAndClear)
{
	// On a menu item the command box follows only for a named key, control never.
	VShortcutEditorState letter(kShortcutForMenuItem, VString("s"), 'S', kShortcutCommand);
	letter.Ready();
	letter.ObjectCommand(VString("mod1"), false);
	letter.ObjectCommand(VString("mod4"), true);
	EXPECT_EQ(letter.GetFlags(), kShortcutCommand);

	VShortcutEditorState named(kShortcutForMenuItem, VString(), kF5, kShortcutCommand);
	named.Ready();
	named.ObjectCommand(VString("mod1"), false);
	EXPECT_EQ(named.GetFlags(), 0u);

	// Shift clears the second shift flag too; option and control follow their boxes.
	VShortcutEditorState object(kShortcutForObject, VString("x"), 'X', kShortcutShift | kShortcutShiftToo);
	EXPECT_EQ(object.GetModifierBox(2), 1);
	object.ObjectCommand(VString("mod2"), false);
	EXPECT_EQ(object.GetFlags(), 0u);
	object.ObjectCommand(VString("mod2"), true);
	object.ObjectCommand(VString("mod3"), true);
	object.ObjectCommand(VString("mod4"), true);
	EXPECT_EQ(object.GetFlags(), kShortcutShift | kShortcutOption | kShortcutControl);
	EXPECT_EQ(object.GetModifierBox(3), 1);
	EXPECT_EQ(object.GetModifierBox(4), 1);

	object.ObjectCommand(VString("bClear5"), false);
	EXPECT_TRUE(object.GetKeyText().IsEmpty());
	EXPECT_EQ(object.GetKeyCode(), 0);
	EXPECT_EQ(object.GetFlags(), 0u);
	EXPECT_TRUE(object.GetDisplayText().IsEmpty());
	for (sLONG box = 1; box <= 4; ++box)
		EXPECT_EQ(object.GetModifierBox(box), 0) << box;
}

TEST(ShortcutDialogState, PaneKeysAsVirtualKeys)
{
	const std::pair<uint32_t, sLONG> keys[] = {
		{ kFirstFunctionKey, 0x70 }, { kFirstFunctionKey + 14, 0x7E }, { kFirstFunctionKey + 15, 0 },
		{ kKeyLeftArrow, 0x25 }, { kKeyDownArrow, 0x28 }, { kKeyPageUp, 0x21 }, { kKeyHelp, 0x2F },
		{ 13, 0x0D }, { 3, 0x2B }, { 27, 0x1B }, { 127, 0x2E },
		{ 'a', 'A' }, { 'Z', 'Z' }, { '7', '7' },
		// Punctuation has no key code: '!' and '.' are not Page up and Del.
		{ '!', 0 }, { '.', 0 }, { 'p', 'P' },
	};
	for (auto [key, virtualKey] : keys)
		EXPECT_EQ(PaneKeyToKeyCode(key), virtualKey) << key;
	// A Mac shortcut's key code goes there and back; Mac key code 0 is A's.
	for (sLONG virtualKey : { 0x74, 0x0D, 0x2B, sLONG('S'), sLONG('A'), sLONG('9'), 0x28 })
		EXPECT_EQ(MacKeyCodeToKeyCode(KeyCodeToMacKeyCode(virtualKey)), virtualKey) << virtualKey;
	EXPECT_EQ(KeyCodeToMacKeyCode(0x2B), 76) << "keypad Enter";
	EXPECT_EQ(KeyCodeToMacKeyCode(0x0D), 36) << "Return";
}

TEST(ShortcutDialogForm, TheDialogsDatabaseHasGetKeys)
{
	RegisterJSONFormObjectReaders();
	VFormServices_resource services;
	StServiceInstaller<IFormServices> installed{ FormServicesSlot(), &services };
	VRefPtr<VResourceChain> chain(new VResourceChain, false);
	std::unique_ptr<VQzDatabase_dialqz> dialogs = NewDialogDatabase(chain.Get(), nullptr);
	ASSERT_TRUE(dialogs);
	VFormInfo form;
	ASSERT_TRUE(dialogs->FindFormInfo(nullptr, VString("GetKeys"), form));
	EXPECT_NE(form.GetJSONForm(), nullptr);
	dialogs.reset();
	VErrorTaskContext::GetCurrent()->GetContext()->Flush();
}
