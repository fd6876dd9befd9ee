/*
 * Converts keyboard and mouse input between Windows messages, the toolkit's pane events and Mac
 * event records. ConvertMessageToEventRecord tries a message together with the one after it, then
 * alone; FillFromToolkitEvent fills an empty record from a pane event, and MakeEventFromMacRecord
 * goes back from a record. Key codes come from one constant table indexed by virtual key, while
 * layout, held modifiers and time come through IWinKeyboard. Throughout, Windows Control stands
 * for Mac command, Alt for option, and the right button for the Mac control modifier.
 */
#include "runtime/events/MacEventRecords.h"

#include "platform/base/VSystem.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/text/MacText.h"
#include "runtime/text/VUniToMacConverter.h"
#include "runtime/windows/VQzEvent.h"

#include <array>
#include <clocale>
#include <cmath>

using namespace ulmo;

namespace {

// The row of one virtual key. A key code of 0 does not by itself mean an empty row, since it is
// also the code of the letter A; the character tells the two apart.
struct KeyRow {
	uint8_t fCharacter = 0;
	uint8_t fKeyCode = 0;
};

constexpr std::array<KeyRow, 256> MakeKeyTable()
{
	std::array<KeyRow, 256> table{};
	// The arguments are the virtual key, its character and its Mac key code; keys left out keep a
	// row of zeros.
	auto set = [&table](int inKey, int inCharacter, int inKeyCode) { table[inKey] = { uint8_t(inCharacter), uint8_t(inKeyCode) }; };
	set(8, 8, 51);
	set(9, 9, 48);
	set(13, 13, 36);
	set(16, 0, 56);
	set(17, 0, 55);
	set(18, 0, 58);
	set(20, 0, 57);
	set(27, 27, 53);
	set(32, 32, 49);
	set(33, 11, 116);
	set(34, 12, 121);
	set(35, 4, 119);
	set(36, 1, 115);
	set(37, 28, 123);
	set(38, 30, 126);
	set(39, 29, 124);
	set(40, 31, 125);
	set(45, 5, 114);
	set(47, 5, 114);
	set(46, 127, 117);
	// Indexed by digit: 1 has code 18, 5 has code 23.
	constexpr uint8_t digitCodes[] = { 29, 18, 19, 20, 21, 23, 22, 26, 28, 25 };
	for (int digit = 0; digit < 10; ++digit)
		set('0' + digit, '0' + digit, digitCodes[digit]);
	// Indexed from A, so C, at index 2, has code 8. The rows hold capitals; a typed letter's case
	// comes from the keyboard's ToAscii.
	constexpr uint8_t letterCodes[] = { 0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6 };
	for (int letter = 0; letter < 26; ++letter)
		set('A' + letter, 'A' + letter, letterCodes[letter]);
	// Keypad digits give the same characters as the main row but codes of their own: keypad 5 is
	// virtual key 101 with code 87.
	constexpr uint8_t keypadCodes[] = { 82, 83, 84, 85, 86, 87, 88, 89, 91, 92 };
	for (int digit = 0; digit < 10; ++digit)
		set(96 + digit, '0' + digit, keypadCodes[digit]);
	set(106, '*', 67);
	set(107, '+', 69);
	set(108, 3, 76);
	set(109, '-', 78);
	set(110, '.', 65);
	set(111, '/', 75);
	// All function keys share character 16, so only the key code tells them apart: virtual key
	// 116, the fifth, has code 96.
	constexpr uint8_t functionCodes[] = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113 };
	for (int key = 0; key < 15; ++key)
		set(112 + key, 16, functionCodes[key]);
	// Keys 128-135 of the older keyboards' table; no key code.
	constexpr uint8_t oldKeys[] = { 128, 129, 213, 196, 128, 129, 213, 196 };
	// VirtualKeyToMacKeyCode stops at 127, so only the character of these rows is ever read.
	for (int key = 0; key < 8; ++key)
		set(128 + key, oldKeys[key], 0);
	return table;
}

constexpr std::array<KeyRow, 256> kKeyTable = MakeKeyTable();

constexpr intptr_t kExtendedKeyBit = intptr_t(1) << 24;
constexpr intptr_t kRepeatBit = intptr_t(1) << 14;
constexpr uintptr_t kMouseShift = 0x0004;
constexpr uintptr_t kMouseControl = 0x0008;

// The character goes in the low byte and the key code in the next one: character 3 with code 76
// gives 0x4C03.
uint32_t KeyMessage(const MacKey& inKey)
{
	return (uint32_t(inKey.fKeyCode) << 8) | inKey.fCharacter;
}

// A character of 128 or more is typed with option.
MacKey ToolkitKeyToMac(uint32_t inKey)
{
	// A character without a virtual key, such as an accented letter or ';', gets 0 here. Its
	// character is still converted, but its key code is that of row 0.
	const sLONG virtualKey = PaneKeyToVirtualKey(inKey);
	if (inKey < kFirstFunctionKey)
		return ConvertCharacterToMac(virtualKey, UniChar(inKey), GetDefaultWinKeyboard());
	return { VirtualKeyToMacCharacter(virtualKey), VirtualKeyToMacKeyCode(virtualKey), false };
}

void SetWhere(VPoint inPoint, MacEventRecord& ioRecord)
{
	// Rounds to the nearest whole, halves away from zero: 10.5 gives 11, -10.5 gives -11.
	ioRecord.fWhereV = int16_t(std::lround(inPoint.fY));
	ioRecord.fWhereH = int16_t(std::lround(inPoint.fX));
}

void SetWhere(const WinMessage& inMessage, MacEventRecord& ioRecord)
{
	ioRecord.fWhereV = int16_t(inMessage.fY);
	ioRecord.fWhereH = int16_t(inMessage.fX);
}

// The Mac character of a character: 0 when the converter has none.
uint8_t ToMacCharacter(UniChar inCharacter)
{
	const VUniToMacConverter* converter = GetApplicationConverter();
	// Characters below 128 are the same in both sets. Without a converter those up to 255 pass
	// unchanged, and higher ones give 0 instead of being cut to a wrong byte.
	if (inCharacter < 128 || converter == nullptr)
		return inCharacter < 256 ? uint8_t(inCharacter) : 0;
	uBYTE mac[2] = {};
	const UniChar* source = &inCharacter;
	uBYTE* dest = mac;
	// The end passed leaves room for one byte; dest still at its start afterwards means that
	// nothing was written.
	ConvertUnicodeToMac(converter, source, dest, mac + 1, 1);
	return dest == mac ? 0 : mac[0];
}

bool IsKeypadEnter(const WinMessage& inKeyMessage, UniChar inCharacter)
{
	// Both Enter keys give the same character, so the extended bit has to tell them apart.
	return (inCharacter == 13 || inCharacter == 10) && (inKeyMessage.fLParam & kExtendedKeyBit) != 0;
}

const MacKey kKeypadEnter{ 3, 76, false };

uint16_t KeyboardModifiers(const IWinKeyboard& inKeyboard)
{
	// The Mac control modifier is not set here: it is kept for the right mouse button.
	const VKeyboardModifiers held = inKeyboard.GetModifierState();
	uint16_t modifiers = 0;
	if (held.fShift)
		modifiers |= kMacShiftModifier;
	if (held.fAlt)
		modifiers |= kMacOptionModifier;
	if (held.fControl)
		modifiers |= kMacCommandModifier;
	if (held.fCapsLock)
		modifiers |= kMacCapsLockModifier;
	return modifiers;
}

uint16_t KeyKind(const WinMessage& inKeyMessage)
{
	return (inKeyMessage.fLParam & kRepeatBit) != 0 ? kMacAutoKey : kMacKeyDown;
}

void SetKeyRecord(uint16_t inWhat, const MacKey& inKey, const WinMessage& inWhere, MacEventRecord& ioRecord)
{
	// Option is added to the modifiers already in the record, so these must be set before the
	// call.
	if (inKey.fOption)
		ioRecord.fModifiers |= kMacOptionModifier;
	ioRecord.fWhat = inWhat;
	ioRecord.fMessage = KeyMessage(inKey);
	SetWhere(inWhere, ioRecord);
}

// Steps of a key down followed by its character, by another key down or by a system character.
bool ConvertKeyPair(const WinMessage& inMessage, const WinMessage& inFollowing, IWinKeyboard& inKeyboard, MacEventRecord& ioRecord)
{
	const sLONG virtualKey = sLONG(inMessage.fWParam);
	if (inMessage.fMessage == kWinKeyDown && inFollowing.fMessage == kWinChar) {
		// Windows reports AltGr as Control and Alt together. Without this step the test for
		// command below would take a character typed with AltGr for a shortcut.
		if ((ioRecord.fModifiers & kMacOptionModifier) != 0 && (ioRecord.fModifiers & kMacCommandModifier) != 0)
			ioRecord.fModifiers &= ~kMacCommandModifier; // AltGr
		const UniChar character = UniChar(inFollowing.fWParam);
		MacKey key;
		// With command held, the character message of a letter carries a control code, so the
		// virtual key serves as the character: Control+C gives 'C' (67) with code 8, not 3.
		// Virtual keys up to 31, such as Tab and Return, keep the character that came.
		if (IsKeypadEnter(inMessage, character))
			key = kKeypadEnter;
		else if (virtualKey > 31 && (ioRecord.fModifiers & kMacCommandModifier) != 0)
			key = { uint8_t(virtualKey), VirtualKeyToMacKeyCode(virtualKey), false };
		else
			key = ConvertCharacterToMac(virtualKey, character, inKeyboard);
		SetKeyRecord(KeyKind(inMessage), key, inFollowing, ioRecord);
		return true;
	}
	// No character message came between the two key downs, so the first key's character is worked
	// out from the layout. The second key is not converted here.
	if (inMessage.fMessage == kWinKeyDown && inFollowing.fMessage == kWinKeyDown) {
		const UniChar character = VirtualKeyToCharacter(virtualKey, inMessage.fLParam, ioRecord.fModifiers, inKeyboard);
		SetKeyRecord(KeyKind(inMessage), ConvertCharacterToMac(virtualKey, character, inKeyboard), inMessage, ioRecord);
		return true;
	}
	// Only the second message is tested, whatever the first was. The record gets the character
	// alone; the key code byte stays 0.
	if (inFollowing.fMessage == kWinSysChar) {
		uint8_t character = ToMacCharacter(UniChar(inFollowing.fWParam));
		if (character == 10)
			character = 13;
		if (character >= 128)
			ioRecord.fModifiers |= kMacOptionModifier;
		ioRecord.fWhat = kMacKeyDown;
		ioRecord.fMessage = character;
		SetWhere(inFollowing, ioRecord);
		return true;
	}
	// The record is unchanged on this way out, so ConvertSingleMessage still finds the modifiers
	// set by the caller.
	return false;
}

void ConvertSingleMessage(const WinMessage& inMessage, IWinKeyboard& inKeyboard, MacEventRecord& ioRecord)
{
	const sLONG virtualKey = sLONG(inMessage.fWParam);
	const uint32_t message = inMessage.fMessage;
	if (message == kWinKeyUp) {
		MacKey key = kKeypadEnter;
		// A key up has no character message to read, so the character is derived from the key and
		// the modifiers; only the keypad Enter is recognized directly.
		if (!(virtualKey == 13 && (inMessage.fLParam & kExtendedKeyBit) != 0))
			key = ConvertCharacterToMac(virtualKey, VirtualKeyToCharacter(virtualKey, inMessage.fLParam, ioRecord.fModifiers, inKeyboard), inKeyboard);
		SetKeyRecord(kMacKeyUp, key, inMessage, ioRecord);
	} else if (message == kWinCompositionEnd) {
		// Drops the modifiers set earlier; the caller still stamps the time.
		ioRecord = MacEventRecord{};
		ioRecord.fWhat = kMacCompositionEnd;
	} else if (message >= kWinLeftButtonDown && message <= kWinLeftButtonDown + 5) {
		// The point is packed as two signed 16-bit halves. The casts keep negative coordinates,
		// left of or above the window's client area: 0xFFF6 is -10, not 65526.
		const VPoint client{ double(int16_t(inMessage.fLParam & 0xFFFF)), double(int16_t((inMessage.fLParam >> 16) & 0xFFFF)) };
		SetWhere(inKeyboard.ClientToScreen(inMessage.fWindow, client), ioRecord);
		// Mouse messages carry Shift and Control in fWParam but not Alt, so only option is kept
		// from the keyboard's state; caps lock is dropped.
		uint16_t modifiers = ioRecord.fModifiers & kMacOptionModifier;
		if ((inMessage.fWParam & kMouseShift) != 0)
			modifiers |= kMacShiftModifier;
		if ((inMessage.fWParam & kMouseControl) != 0)
			modifiers |= kMacCommandModifier;
		if (message >= kWinRightButtonDown)
			modifiers |= kMacControlModifier;
		ioRecord.fModifiers = modifiers;
		ioRecord.fWhat = message == kWinLeftButtonUp ? kMacMouseUp : kMacMouseDown;
	} else {
		ioRecord = MacEventRecord{};
	}
}

// A US keyboard.
UniChar USLayoutCharacter(sLONG inVirtualKey, const VKeyboardModifiers& inHeld)
{
	if (inVirtualKey >= 'A' && inVirtualKey <= 'Z') {
		// Control turns letters into the codes 1 to 26: C gives 3.
		if (inHeld.fControl)
			return UniChar(inVirtualKey - 'A' + 1);
		// Shift and caps lock cancel each other: with both on, the letter is small.
		return UniChar(inHeld.fShift != inHeld.fCapsLock ? inVirtualKey : inVirtualKey - 'A' + 'a');
	}
	// The digit indexes the string of shifted characters: Shift+2 gives '@'.
	if (inVirtualKey >= '0' && inVirtualKey <= '9')
		return UniChar(inHeld.fShift ? ")!@#$%^&*("[inVirtualKey - '0'] : inVirtualKey);
	struct Punctuation {
		sLONG fKey;
		char fPlain;
		char fShifted;
	};
	constexpr Punctuation kPunctuation[] = { { 0xBA, ';', ':' }, { 0xBB, '=', '+' }, { 0xBC, ',', '<' }, { 0xBD, '-', '_' }, { 0xBE, '.', '>' },
		{ 0xBF, '/', '?' }, { 0xC0, '`', '~' }, { 0xDB, '[', '{' }, { 0xDC, '\\', '|' }, { 0xDD, ']', '}' }, { 0xDE, '\'', '"' } };
	for (const Punctuation& row : kPunctuation)
		if (row.fKey == inVirtualKey)
			return UniChar(inHeld.fShift ? row.fShifted : row.fPlain);
	switch (inVirtualKey) {
		case 8:
		case 9:
		case 13:
		case 27:
		case 32:
			return UniChar(inVirtualKey);
		default:
			break;
	}
	// The keypad's characters come from the key table whatever the modifiers. Key 108 is left out
	// and gives 0; VirtualKeyToCharacter then takes its character 3 from the table.
	if (inVirtualKey >= 96 && inVirtualKey <= 111 && inVirtualKey != 108)
		return kKeyTable[inVirtualKey].fCharacter;
	return 0;
}

// A keyboard that reads no device: nothing is held and points are returned unchanged. ToAscii
// still honours the modifiers it is given.
class VServerKeyboard : public IWinKeyboard {
public:
	VKeyboardModifiers GetModifierState() const override { return {}; }
	int ToAscii(sLONG inVirtualKey, sLONG, const VKeyboardModifiers& inHeld, UniChar& outCharacter) override
	{
		// The range test also protects the later table access. The answer is 1 or 0, never
		// negative, so this layout has no dead keys.
		outCharacter = inVirtualKey >= 0 && inVirtualKey < 256 ? USLayoutCharacter(inVirtualKey, inHeld) : 0;
		return outCharacter != 0 ? 1 : 0;
	}
	VPoint ClientToScreen(uintptr_t, VPoint inPoint) const override { return inPoint; }
	UniChar GetDecimalSeparator() const override
	{
		const std::lconv* conventions = std::localeconv();
		// Takes the first byte of the C locale's decimal point, or '.' when the locale gives none.
		return conventions != nullptr && conventions->decimal_point != nullptr && conventions->decimal_point[0] != 0 ? UniChar(uint8_t(conventions->decimal_point[0])) : UniChar('.');
	}
	uint32_t GetTicks() const override { return VSystem::GetCurrentTicks(); }
};

} // namespace

IWinKeyboard& GetDefaultWinKeyboard()
{
	// Created at the first call and then shared by all callers; the language makes that creation
	// happen once even with several threads.
	static VServerKeyboard keyboard;
	return keyboard;
}

MacEventRecord ConvertMessageToEventRecord(const WinMessage& inMessage, const WinMessage& inFollowing, IWinKeyboard& inKeyboard)
{
	MacEventRecord record;
	// Set before the conversion, because the steps below read the modifiers to choose the
	// character.
	record.fModifiers = KeyboardModifiers(inKeyboard);
	if (!ConvertKeyPair(inMessage, inFollowing, inKeyboard, record)) {
		if (inMessage.fMessage == kWinKeyDown)
			record = MacEventRecord{}; // a key down followed by anything else
		else
			ConvertSingleMessage(inMessage, inKeyboard, record);
	}
	// Stamped last, since several paths replace the whole record and would lose an earlier time.
	record.fWhen = inKeyboard.GetTicks();
	return record;
}

MacKey ConvertCharacterToMac(sLONG inVirtualKey, UniChar inCharacter, const IWinKeyboard& inKeyboard)
{
	MacKey key;
	key.fKeyCode = VirtualKeyToMacKeyCode(inVirtualKey);
	key.fCharacter = ToMacCharacter(inCharacter);
	// From 128 on the character needs option; the caller adds the flag to the record's modifiers.
	if (key.fCharacter >= 128) {
		key.fOption = true;
		return key;
	}
	// A line feed becomes a return. The '.' of the keypad's decimal key (110) becomes the
	// keyboard's separator, a comma for instance, while the '.' of the main keys stays.
	if (key.fCharacter == 10)
		key.fCharacter = 13;
	else if (key.fCharacter == '.' && inVirtualKey == 110)
		key.fCharacter = ToMacCharacter(inKeyboard.GetDecimalSeparator());
	return key;
}

UniChar VirtualKeyToCharacter(sLONG inVirtualKey, intptr_t inLParam, uint16_t inModifiers, IWinKeyboard& inKeyboard)
{
	VKeyboardModifiers held;
	held.fShift = (inModifiers & kMacShiftModifier) != 0;
	held.fCapsLock = (inModifiers & kMacCapsLockModifier) != 0;
	held.fAlt = (inModifiers & kMacOptionModifier) != 0;
	held.fControl = (inModifiers & kMacCommandModifier) != 0;
	// Control is hidden from the layout so that it answers with the plain character: Control+C
	// gives 'c', not 3. Alt goes with it, but is kept when held alone.
	if (held.fControl) {
		held.fControl = false;
		if (held.fAlt)
			held.fAlt = false;
	}
	const sLONG scanCode = sLONG((inLParam >> 16) & 0xFF);
	UniChar character = 0;
	int produced = inKeyboard.ToAscii(inVirtualKey, scanCode, held, character);
	// As in the Windows function of that name, a negative count means a dead key, such as an
	// accent waiting for its letter; the key is then asked a second time.
	if (produced < 0)
		produced = inKeyboard.ToAscii(inVirtualKey, scanCode, held, character);
	// Any other count falls back on the key table, which gives function keys their character 16.
	if (produced == 1)
		return character;
	return VirtualKeyToMacCharacter(inVirtualKey);
}

uint8_t VirtualKeyToMacKeyCode(sLONG inVirtualKey)
{
	// Out of range gives 127, whereas an unlisted key within the range gives its row's 0.
	if (inVirtualKey < 0 || inVirtualKey > 127)
		return 127;
	return kKeyTable[inVirtualKey].fKeyCode;
}

uint8_t VirtualKeyToMacCharacter(sLONG inVirtualKey)
{
	// Goes up to 255, unlike the key code, because the rows 128 to 135 have characters.
	return inVirtualKey >= 0 && inVirtualKey < 256 ? kKeyTable[inVirtualKey].fCharacter : 0;
}

sLONG MacKeyCodeToVirtualKey(uint8_t inMacKeyCode)
{
	// The first match wins: code 114 belongs to keys 45 and 47 and gives 45. Code 0 is also found
	// in empty rows, so it needs a character as well and gives 65, the letter A.
	for (sLONG key = 0; key < 128; ++key)
		if (kKeyTable[key].fKeyCode == inMacKeyCode && (kKeyTable[key].fCharacter != 0 || inMacKeyCode != 0))
			return key;
	return 0;
}

sLONG PaneKeyToVirtualKey(uint32_t inKey)
{
	// The fifteen function keys follow one another from 0x70, as in the key table: the fifth gives
	// 0x74.
	if (inKey >= kFirstFunctionKey && inKey < kFirstFunctionKey + 15)
		return sLONG(0x70 + inKey - kFirstFunctionKey);
	switch (inKey) {
		case kKeyLeftArrow: return 0x25;
		case kKeyRightArrow: return 0x27;
		case kKeyUpArrow: return 0x26;
		case kKeyDownArrow: return 0x28;
		case kKeyHome: return 0x24;
		case kKeyEnd: return 0x23;
		case kKeyPageUp: return 0x21;
		case kKeyPageDown: return 0x22;
		case kKeyHelp: return 0x2F;
		case 3: return 108; // Enter
		case 127: return 0x2E;
		case 8:
		case 9:
		case 13:
		case 27:
		case 32: return sLONG(inKey);
		default: break;
	}
	// Small and capital letters share one virtual key: 'a' and 'A' both give 65.
	if (inKey >= 'a' && inKey <= 'z')
		return sLONG(inKey - 'a' + 'A');
	if ((inKey >= 'A' && inKey <= 'Z') || (inKey >= '0' && inKey <= '9'))
		return sLONG(inKey);
	return 0;
}

uint16_t ToolkitModifiersToMac(uint32_t inModifiers)
{
	uint16_t modifiers = 0;
	// Control and Command merge into one modifier, so the way back in MacModifiersToToolkit can
	// only give Control.
	if ((inModifiers & (kControlKey | kCommandKey)) != 0)
		modifiers |= kMacCommandModifier;
	if ((inModifiers & kShiftKey) != 0)
		modifiers |= kMacShiftModifier;
	if ((inModifiers & kCapsLockKey) != 0)
		modifiers |= kMacCapsLockModifier;
	if ((inModifiers & kAltKey) != 0)
		modifiers |= kMacOptionModifier;
	return modifiers;
}

uint32_t KeyEventToMacKeyMessage(const VPaneEvent& inEvent)
{
	// Only character and key code fit in the message; whether the key needs option is not passed
	// on.
	return KeyMessage(ToolkitKeyToMac(inEvent.fKey));
}

uint16_t KeyEventToMacModifiers(const VPaneEvent& inEvent)
{
	return ToolkitModifiersToMac(uint32_t(inEvent.fModifiers));
}

uint16_t MouseEventToMacModifiers(const VPaneEvent& inEvent)
{
	uint16_t modifiers = KeyEventToMacModifiers(inEvent);
	if (inEvent.fButton == VMouseButton::kRight)
		modifiers |= kMacControlModifier;
	return modifiers;
}

void SetWheelRecord(sLONG inVerticalDelta, sLONG inHorizontalDelta, MacEventRecord& ioRecord)
{
	ioRecord.fWhat = kMacWheelEvent;
	// A vertical delta wins over a horizontal one, and the shift modifier marks it as vertical. A
	// negative delta keeps its bits: -2 is stored as 0xFFFFFFFE.
	ioRecord.fMessage = uint32_t(inVerticalDelta != 0 ? inVerticalDelta : inHorizontalDelta);
	ioRecord.fModifiers = inVerticalDelta != 0 ? kMacShiftModifier : 0;
}

bool FillFromToolkitEvent(const VPaneEvent& inEvent, uint32_t inTicks, MacEventRecord& ioRecord)
{
	// Fills only a record that is still a null event, so an event already there is not
	// overwritten.
	if (ioRecord.fWhat != kMacNullEvent)
		return false;
	const OsType type = inEvent.fType;
	if (type == kKeyDownEvent || type == kKeyUpEvent) {
		const MacKey key = ToolkitKeyToMac(inEvent.fKey);
		ioRecord.fWhat = type == kKeyDownEvent ? kMacKeyDown : kMacKeyUp;
		ioRecord.fMessage = KeyMessage(key);
		// Adds option for characters from 128 on, even when Alt was not reported.
		ioRecord.fModifiers = KeyEventToMacModifiers(inEvent) | (key.fOption ? kMacOptionModifier : 0);
		ioRecord.fWhereV = ioRecord.fWhereH = 0;
	} else if (type == kMouseDownEvent || type == kMouseUpEvent) {
		ioRecord.fWhat = type == kMouseUpEvent ? kMacMouseUp : kMacMouseDown;
		ioRecord.fMessage = 0;
		SetWhere(inEvent.fWhere, ioRecord);
		ioRecord.fModifiers = MouseEventToMacModifiers(inEvent);
	} else if (type == kWheelEvent) {
		SetWheelRecord(sLONG(std::lround(inEvent.fWheelDelta)), 0, ioRecord);
		SetWhere(inEvent.fWhere, ioRecord);
	} else {
		return false;
	}
	// Reached only by the types handled above; any other type has returned with the record
	// untouched.
	ioRecord.fWhen = inTicks;
	return true;
}

namespace {

uint32_t MacModifiersToToolkit(uint16_t inModifiers)
{
	// The Mac control modifier has no counterpart here: MakeEventFromMacRecord reads it as the
	// right button.
	uint32_t modifiers = 0;
	if ((inModifiers & kMacCommandModifier) != 0)
		modifiers |= kControlKey;
	if ((inModifiers & kMacShiftModifier) != 0)
		modifiers |= kShiftKey;
	if ((inModifiers & kMacCapsLockModifier) != 0)
		modifiers |= kCapsLockKey;
	if ((inModifiers & kMacOptionModifier) != 0)
		modifiers |= kAltKey;
	return modifiers;
}

// A Mac character as the toolkit's key: the named keys by their control characters, the
// others as the Unicode character they are.
uint32_t MacCharacterToKey(uint8_t inCharacter)
{
	// These are the characters the key table gives the same keys, so an arrow survives the way
	// there and back: left is 28, or 0x1C.
	switch (inCharacter) {
		case 0x1C: return kKeyLeftArrow;
		case 0x1D: return kKeyRightArrow;
		case 0x1E: return kKeyUpArrow;
		case 0x1F: return kKeyDownArrow;
		case 0x01: return kKeyHome;
		case 0x04: return kKeyEnd;
		case 0x0B: return kKeyPageUp;
		case 0x0C: return kKeyPageDown;
		case 0x05: return kKeyHelp;
		default: break;
	}
	VString text;
	// When the conversion fails or does not give exactly one character, the byte itself serves as
	// the key.
	if (inCharacter < 0x80 || !CopyMacTextToString(&inCharacter, 1, text) || text.GetLength() != 1)
		return inCharacter;
	return text[0];
}

} // namespace

bool MakeEventFromMacRecord(const MacEventRecord& inRecord, VQzEvent& outEvent)
{
	VPaneEvent input;
	input.fWhere = VPoint{ double(inRecord.fWhereH), double(inRecord.fWhereV) };
	input.fModifiers = MacModifiersToToolkit(inRecord.fModifiers);
	// Ticks are sixtieths of a second, the result milliseconds: 90 ticks give 1500. Widening to 64
	// bits first keeps the product from overflowing.
	input.fTime = sLONG8(inRecord.fWhen) * 1000 / 60;
	switch (inRecord.fWhat) {
		case kMacMouseDown:
		case kMacMouseUp:
			input.fType = inRecord.fWhat == kMacMouseDown ? kMouseDownEvent : kMouseUpEvent;
			input.fButton = (inRecord.fModifiers & kMacControlModifier) != 0 ? VMouseButton::kRight : VMouseButton::kLeft;
			break;
		case kMacKeyDown:
		case kMacKeyUp:
		case kMacAutoKey:
			// A repeated key is a key down for the toolkit, with the repeat in a flag of its own.
			input.fType = inRecord.fWhat == kMacKeyUp ? kKeyUpEvent : kKeyDownEvent;
			input.fAutoRepeat = inRecord.fWhat == kMacAutoKey;
			input.fKey = MacCharacterToKey(inRecord.GetCharacter());
			break;
		// Other records, the wheel's and the composition end's among them, leave outEvent as it
		// was.
		default: return false;
	}
	outEvent = MakeInputEvent(input);
	return true;
}
