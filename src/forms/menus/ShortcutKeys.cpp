/*
 * Translates special keys between window server keys, Windows virtual keys, bracketed names and
 * the emulation's own key numbers, and finds their display texts. KeyEventToEmulationKey chains
 * these steps: server key to virtual key, to bracketed name, to emulation number, then the menu
 * lookup. Each step has its own table or switch, so a key added to one of them is found at the end
 * of the chain only if the others know it too.
 */
#include "forms/menus/ShortcutKeys.h"

#include "platform/emulation/MacMenus.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <utility>

using namespace ulmo;

namespace {

struct NamedKey {
	const char* fName;
	int32_t fCode;
};

// Searched by name and by code, and the first match wins, so both must stay unique. No code may be
// 0, which stands for "not found".
constexpr NamedKey kNamedKeys[] = {
	{ "[F1]", 0x70 }, { "[F2]", 0x71 }, { "[F3]", 0x72 }, { "[F4]", 0x73 }, { "[F5]", 0x74 },
	{ "[F6]", 0x75 }, { "[F7]", 0x76 }, { "[F8]", 0x77 }, { "[F9]", 0x78 }, { "[F10]", 0x79 },
	{ "[F11]", 0x7A }, { "[F12]", 0x7B }, { "[F13]", 0x7C }, { "[F14]", 0x7D }, { "[F15]", 0x7E },
	{ "[Return]", 0x0D }, { "[Enter]", 0x2B }, { "[Backspace]", 0x08 }, { "[Tab]", 0x09 },
	{ "[Esc]", 0x1B }, { "[Del]", 0x2E }, { "[Home]", 0x24 }, { "[End]", 0x23 }, { "[Help]", 0x2F },
	{ "[Page up]", 0x21 }, { "[Page down]", 0x22 }, { "[left arrow]", 0x25 }, { "[right arrow]", 0x27 },
	{ "[up arrow]", 0x26 }, { "[down arrow]", 0x28 }
};

} // namespace

int32_t ShortcutKeyCodeFromName(const VString& inText)
{
	for (const NamedKey& key : kNamedKeys) {
		if (inText == key.fName)
			return key.fCode;
	}
	return 0;
}

int32_t ShortcutKeyCodeOfKey(uint32_t inKey)
{
	// Fifteen function keys follow each other in both numberings: the fifth, kFirstFunctionKey +
	// 4, gives 0x74, the code of [F5].
	if (inKey >= kFirstFunctionKey && inKey < kFirstFunctionKey + 15)
		return 0x70 + int32_t(inKey - kFirstFunctionKey);
	// Enter arrives as character 3 and Return as 13, and they keep separate codes, 0x2B and 0x0D.
	static constexpr std::pair<uint32_t, int32_t> kPressedKeys[] = { { 13, 0x0D }, { 3, 0x2B }, { 8, 0x08 }, { 9, 0x09 }, { 27, 0x1B },
		{ 127, 0x2E }, { kKeyHome, 0x24 }, { kKeyEnd, 0x23 }, { kKeyHelp, 0x2F }, { kKeyPageUp, 0x21 }, { kKeyPageDown, 0x22 },
		{ kKeyLeftArrow, 0x25 }, { kKeyRightArrow, 0x27 }, { kKeyUpArrow, 0x26 }, { kKeyDownArrow, 0x28 } };
	for (const auto& [key, code] : kPressedKeys)
		if (key == inKey)
			return code;
	return 0;
}

VString ShortcutKeyName(int32_t inKeyCode)
{
	for (const NamedKey& key : kNamedKeys) {
		if (key.fCode == inKeyCode)
			return VString(key.fName);
	}
	return VString();
}

bool IsNamedShortcutKey(const VString& inText) { return ShortcutKeyCodeFromName(inText) != 0; }

void VirtualKeyToShortcutName(int32_t inKeyCode, VString& ioText)
{
	// The name goes through a local because ShortcutKeyName answers an empty text for an unknown
	// code, which must not overwrite ioText.
	VString name = ShortcutKeyName(inKeyCode);
	if (!name.IsEmpty())
		ioText = name;
}

bool IsNamedShortcutKeyCode(int32_t inKeyCode)
{
	// For a code without a name this stays empty, and an empty text is not in the table, so the
	// answer is false.
	VString name;
	VirtualKeyToShortcutName(inKeyCode, name);
	return IsNamedShortcutKey(name);
}

int32_t ShortcutNameToVirtualKey(const VString& inName) { return ShortcutKeyCodeFromName(inName); }

int16_t ShortcutNameToEmulationKey(const VString& inName, bool inControl)
{
	(void)inControl;
	VString name(inName);
	// Indexing counts from 0 but GetSubString from 1: "[F5]" has length 4, so two characters from
	// position 2 give "F5".
	if (name.GetLength() >= 2 && name[0] == '[' && name[name.GetLength() - 1] == ']')
		name = name.GetSubString(2, name.GetLength() - 2);
	struct EmulationKey {
		const char* fName;
		int16_t fKey;
	};
	// F13 to F15 and Help have no number here, so they give 0 although they have bracketed names.
	static const EmulationKey sKeys[] = {
		{ "up arrow", 1 }, { "down arrow", 2 }, { "left arrow", 3 }, { "right arrow", 4 }, { "tab", 29 },
		{ "F1", 17 }, { "F2", 18 }, { "F3", 19 }, { "F4", 20 }, { "F5", 21 }, { "F6", 22 }, { "F7", 23 },
		{ "F8", 24 }, { "F9", 25 }, { "F10", 26 }, { "F11", 27 }, { "F12", 28 }, { "Enter", 5 },
		{ "Backspace", 6 }, { "Return", 7 }, { "Esc", 8 }, { "Del", 9 }, { "Home", 10 }, { "End", 11 },
		{ "Page up", 12 }, { "Page down", 13 },
	};
	for (const EmulationKey& key : sKeys) {
		if (name == VString(key.fName))
			return key.fKey;
	}
	return 0;
}

namespace {

constexpr sLONG kKeyNamesList = 9000;

// Item of string list 9000, else its "STR# 9000,n" reference so that a missing text shows.
void GetKeyNameText(sLONG inIndex, VString& outText)
{
	VString text;
	GetListStringOrId(kKeyNamesList, inIndex, text);
	outText = text;
}

struct KeyDisplayIndex {
	int32_t fCode;
	sLONG fIndex;
};

// The second number is the item in the string list: 0x70 to 0x7B take items 5 to 16. F13 to F15
// are absent.
constexpr KeyDisplayIndex kVirtualKeyNames[] = {
	{ 0x70, 5 }, { 0x71, 6 }, { 0x72, 7 }, { 0x73, 8 }, { 0x74, 9 }, { 0x75, 10 }, { 0x76, 11 },
	{ 0x77, 12 }, { 0x78, 13 }, { 0x79, 14 }, { 0x7A, 15 }, { 0x7B, 16 }, { 13, 37 }, { 43, 34 },
	{ 8, 33 }, { 9, 30 }, { 27, 35 }, { 46, 21 }, { 36, 22 }, { 35, 23 }, { 47, 20 }, { 33, 24 },
	{ 34, 25 }, { 37, 26 }, { 39, 27 }, { 38, 28 }, { 40, 29 }, { 3, 18 }, { 19, 19 }, { 32, 31 },
	{ 42, 17 },
};

// Kept apart from the virtual keys because one number can mean different keys: character 3 takes
// item 34, as virtual key 43 does, while virtual key 3 takes item 18.
constexpr KeyDisplayIndex kCharacterNames[] = {
	{ 3, 34 }, { 8, 37 }, { 13, 37 }, { 9, 30 }, { 27, 35 }, { 28, 26 }, { 29, 27 }, { 30, 28 },
	{ 31, 29 }, { 32, 31 },
};

} // namespace

bool VirtualKeyToKeyName(int32_t inKeyCode, VString& ioText)
{
	for (const KeyDisplayIndex& key : kVirtualKeyNames) {
		if (key.fCode == inKeyCode) {
			GetKeyNameText(key.fIndex, ioText);
			return true;
		}
	}
	return false;
}

bool CharCodeToKeyName(UniChar inCharacter, VString& ioText)
{
	for (const KeyDisplayIndex& key : kCharacterNames) {
		if (key.fCode == int32_t(inCharacter)) {
			GetKeyNameText(key.fIndex, ioText);
			return true;
		}
	}
	return false;
}

void FormatShortcutKey(VString& ioText, const VString& inKeyText, int32_t inVirtualKey)
{
	if (inKeyText.IsEmpty() && inVirtualKey == 0) {
		ioText.Clear();
		return;
	}
	// A virtual key takes precedence over the key text. If it has no display name, ioText stays as
	// the caller passed it.
	if (inVirtualKey != 0) {
		VirtualKeyToKeyName(inVirtualKey, ioText);
		return;
	}
	const UniChar ch = inKeyText[0];
	if (CharCodeToKeyName(ch, ioText))
		return;
	// A control character without a name adds a backslash and its decimal code, such as \1 for
	// character 1.
	if (ch < 32) {
		ioText.AppendString(VString("\\"));
		ioText.AppendString(VString::Printf("%d", int(ch)));
		return;
	}
	ioText = inKeyText;
	// Only a first character from a to z brings capitals; an accented letter stays as typed.
	if (ch >= 'a' && ch <= 'z')
		ioText.ToUpperCase();
}

bool CharacterToEmulationKey(UniChar inCharacter, int16_t& outKey)
{
	// Through the Mac character set and back: a character the set does not hold does not
	// come back, and must never match the key of its low byte.
	VString text;
	text.AppendUniChar(inCharacter);
	uBYTE byte = 0;
	if (text.ToBlock(&byte, 1, VTC_MacOSAnsi) != 1)
		return false;
	VString back;
	if (!back.FromBlock(&byte, 1, VTC_MacOSAnsi) || back != text)
		return false;
	// The sign is extended: byte 233 becomes -23. KeyEventToEmulationKey casts it back to a byte
	// before the menu lookup.
	outKey = int16_t(int8_t(byte));
	return true;
}

namespace {

// The virtual key of a key the server names without a character; 0 for a character.
int32_t VirtualKeyOfPaneKey(uint32_t inKey)
{
	if (inKey >= kFirstFunctionKey && inKey < kFirstFunctionKey + 15)
		return int32_t(0x70 + (inKey - kFirstFunctionKey));
	switch (inKey) {
		case kKeyLeftArrow:
			return 0x25;
		case kKeyRightArrow:
			return 0x27;
		case kKeyUpArrow:
			return 0x26;
		case kKeyDownArrow:
			return 0x28;
		case kKeyHome:
			return 0x24;
		case kKeyEnd:
			return 0x23;
		case kKeyPageUp:
			return 0x21;
		case kKeyPageDown:
			return 0x22;
		case kKeyHelp:
			return 0x2F;
		// Keys that arrive as characters, such as Return (13), end here, so they can make a menu
		// choice only with control or command held.
		default:
			return 0;
	}
}

} // namespace

int32_t KeyEventToEmulationKey(const VPaneEvent& inEvent)
{
	if (inEvent.fType != kKeyDownEvent)
		return 0;
	VString name;
	if (const int32_t virtualKey = VirtualKeyOfPaneKey(inEvent.fKey); virtualKey != 0)
		VirtualKeyToShortcutName(virtualKey, name);
	// The name is still empty for a plain character, which makes this false.
	const bool named = IsNamedShortcutKey(name);
	const bool shortcutKey = (inEvent.fModifiers & (kControlKey | kCommandKey)) != 0;
	if (!shortcutKey && !named)
		return 0;
	int16_t key = 0;
	// A named key is tried first, so its server code is never taken for a character. Codes above
	// 0xFFFF are refused because the cast to UniChar would cut them down to another character.
	if (named)
		key = ShortcutNameToEmulationKey(name, (inEvent.fModifiers & kControlKey) != 0);
	else if (inEvent.fKey > 0xFFFF || !CharacterToEmulationKey(UniChar(inEvent.fKey), key))
		return 0;
	if (key == 0)
		return 0;
	// The byte cast undoes the sign extension, so -23 is looked up as 233 and not as 0xFFE9.
	// Control and command are passed as one flag, so either makes the same choice.
	return MenuShortcut(uint16_t(uint8_t(key)), shortcutKey, (inEvent.fModifiers & kShiftKey) != 0, (inEvent.fModifiers & kAltKey) != 0);
}
