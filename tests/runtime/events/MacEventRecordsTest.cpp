/*
 * Turns Windows messages and toolkit events into classic Mac event records, and records back into
 * events, and compares every field that matters with tables. Message tests go through a fake
 * keyboard, so the machine's layout and held keys have no influence; the default keyboard has a
 * test of its own. A key record's message holds the key code above the character: 0x7B1C is key
 * code 123 with character 28. Filling from a toolkit event refuses a record that is already
 * filled, so tests reusing one reset it first.
 */
#include "runtime/events/MacEventRecords.h"

#include "runtime/windows/VQzEvent.h"

#include "platform/panes/VPaneEvent.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// A keyboard whose held modifiers, layout answers and separator a case chooses.
class VTestKeyboard : public IWinKeyboard {
public:
	// What the converter is told is held, whatever the message says.
	VKeyboardModifiers fHeld;
	UniChar fTyped = 0; // what ToAscii produces; 0 for nothing
	// Makes the first ToAscii call answer -1, as Windows does for a dead key; later calls give
	// fTyped.
	bool fDeadFirst = false;
	// Rises only while fDeadFirst is on, because the test in ToAscii stops before the increment
	// otherwise.
	int fToAsciiCalls = 0;
	VKeyboardModifiers fToAsciiHeld;
	UniChar fSeparator = ',';

	VKeyboardModifiers GetModifierState() const override { return fHeld; }
	// Keeps the modifiers it was given, so a test can see which ones the converter released before
	// asking. The result follows Windows: -1 for a dead key, 0 for nothing, 1 for one character.
	int ToAscii(sLONG, sLONG, const VKeyboardModifiers& inHeld, UniChar& outCharacter) override
	{
		fToAsciiHeld = inHeld;
		if (fDeadFirst && fToAsciiCalls++ == 0)
			return -1;
		outCharacter = fTyped;
		return fTyped != 0 ? 1 : 0;
	}
	// The offsets differ and are not zero, so a point left in client coordinates or with its axes
	// swapped shows up.
	VPoint ClientToScreen(uintptr_t, VPoint inPoint) const override { return { inPoint.fX + 100, inPoint.fY + 50 }; }
	UniChar GetDecimalSeparator() const override { return fSeparator; }
	// A fixed time, so fWhen can be compared exactly.
	uint32_t GetTicks() const override { return 777; }
};

// Bit 24 of a key message's lParam marks an extended key. It is what tells keypad Enter from
// Return, both of which arrive as key 13.
constexpr intptr_t kExtended = intptr_t(1) << 24;
constexpr intptr_t kRepeat = intptr_t(1) << 14;

// The point given by inX and inY is the message's own; a button message carries its client
// position in inLParam instead.
WinMessage Message(uint32_t inMessage, uintptr_t inWParam, intptr_t inLParam = 0, sLONG inX = 0, sLONG inY = 0)
{
	WinMessage message;
	message.fMessage = inMessage;
	message.fWParam = inWParam;
	message.fLParam = inLParam;
	message.fX = inX;
	message.fY = inY;
	return message;
}

// One message, the message that follows it, and the record expected from the pair.
struct RecordCase {
	const char* fName;
	VKeyboardModifiers fHeld;
	WinMessage fMessage;
	// Decides how a key down is read: a character message supplies the character and the point, a
	// key up makes a null event, and another key down sends the converter to the layout.
	WinMessage fFollowing;
	uint16_t fWhat;
	uint8_t fCharacter;
	uint8_t fKeyCode;
	uint16_t fModifiers;
	int16_t fWhereH;
	int16_t fWhereV;
};

} // namespace

TEST(MacEventRecords, MessagesBecomeRecords)
{
	// The four flags stand for Shift, Control, Alt and Caps Lock, in that order; AltGr is Control
	// and Alt together.
	const VKeyboardModifiers none{};
	const VKeyboardModifiers control{ false, true, false, false };
	const VKeyboardModifiers altGr{ false, true, true, false };
	const VKeyboardModifiers shiftCaps{ true, false, false, true };
	const VKeyboardModifiers alt{ false, false, true, false };
	// Button rows: an lParam of (20 << 16) | 10 is x 10, y 20, which the fake moves to 110, 70.
	// Bits 0x4 and 0x8 of wParam are Shift and Control, and Control becomes the command bit. Key
	// rows: a typed line feed becomes 13, and 0xE9 becomes Mac Roman 0x8E with the option bit
	// added. A system character has key code 0 whatever the key, as the row for F shows, whose
	// code would be 3.
	const RecordCase cases[] = {
		{ "Return", none, Message(kWinKeyDown, 13), Message(kWinChar, 13, 0, 4, 5), kMacKeyDown, 13, 36, 0, 4, 5 },
		{ "keypad Enter", none, Message(kWinKeyDown, 13, kExtended), Message(kWinChar, 13), kMacKeyDown, 3, 76, 0, 0, 0 },
		{ "line feed typed", none, Message(kWinKeyDown, 'J'), Message(kWinChar, 10), kMacKeyDown, 13, 38, 0, 0, 0 },
		{ "held key repeats", none, Message(kWinKeyDown, 'A', kRepeat), Message(kWinChar, 'a'), kMacAutoKey, 'a', 0, 0, 0, 0 },
		{ "control letter is the key", control, Message(kWinKeyDown, 'C'), Message(kWinChar, 3), kMacKeyDown, 'C', 8, kMacCommandModifier, 0, 0 },
		{ "AltGr keeps option, drops command", altGr, Message(kWinKeyDown, 'Q'), Message(kWinChar, '@'), kMacKeyDown, '@', 12, kMacOptionModifier, 0, 0 },
		{ "shift and caps lock", shiftCaps, Message(kWinKeyDown, 'B'), Message(kWinChar, 'b'), kMacKeyDown, 'b', 11, kMacShiftModifier | kMacCapsLockModifier, 0, 0 },
		{ "keypad decimal key types the separator", none, Message(kWinKeyDown, 110), Message(kWinChar, '.'), kMacKeyDown, ',', 65, 0, 0, 0 },
		{ "character of 128 or more sets option", none, Message(kWinKeyDown, 0xDE), Message(kWinChar, 0xE9), kMacKeyDown, 0x8E, 127, kMacOptionModifier, 0, 0 },
		{ "system character", alt, Message(kWinKeyDown, 'F'), Message(kWinSysChar, 'f', 0, 7, 8), kMacKeyDown, 'f', 0, kMacOptionModifier, 7, 8 },
		{ "system line feed", alt, Message(0x104, 'J'), Message(kWinSysChar, 10), kMacKeyDown, 13, 0, kMacOptionModifier, 0, 0 },
		{ "key down then key up", none, Message(kWinKeyDown, 'A'), Message(kWinKeyUp, 'A'), kMacNullEvent, 0, 0, 0, 0, 0 },
		{ "key up keypad Enter", none, Message(kWinKeyUp, 13, kExtended, 2, 3), {}, kMacKeyUp, 3, 76, 0, 2, 3 },
		{ "key up: what the layout types", none, Message(kWinKeyUp, 9), {}, kMacKeyUp, 'x', 48, 0, 0, 0 },
		{ "end of composition", control, Message(kWinCompositionEnd, 0, 0, 9, 9), {}, kMacCompositionEnd, 0, 0, 0, 0, 0 },
		{ "left button down", alt, Message(kWinLeftButtonDown, 0x4, (20 << 16) | 10), {}, kMacMouseDown, 0, 0, kMacShiftModifier | kMacOptionModifier, 110, 70 },
		{ "left button up", none, Message(kWinLeftButtonUp, 0x8, 0), {}, kMacMouseUp, 0, 0, kMacCommandModifier, 100, 50 },
		{ "right button up is a mouse down", none, Message(0x205, 0), {}, kMacMouseDown, 0, 0, kMacControlModifier, 100, 50 },
		{ "middle button is no button message", shiftCaps, Message(0x207, 0), {}, kMacNullEvent, 0, 0, 0, 0, 0 },
		{ "other message", shiftCaps, Message(0x0F, 0, 0, 5, 5), {}, kMacNullEvent, 0, 0, 0, 0, 0 },
	};
	for (const RecordCase& test : cases) {
		VTestKeyboard keyboard;
		keyboard.fHeld = test.fHeld;
		// Only the key-up row for key 9 expects this x. In any other row it would mean that the
		// layout was asked where the message or the key table decides.
		keyboard.fTyped = 'x';
		const MacEventRecord record = ConvertMessageToEventRecord(test.fMessage, test.fFollowing, keyboard);
		SCOPED_TRACE(test.fName);
		EXPECT_EQ(record.fWhat, test.fWhat);
		EXPECT_EQ(record.GetCharacter(), test.fCharacter);
		EXPECT_EQ(record.GetKeyCode(), test.fKeyCode);
		EXPECT_EQ(record.fModifiers, test.fModifiers);
		EXPECT_EQ(record.fWhereH, test.fWhereH);
		EXPECT_EQ(record.fWhereV, test.fWhereV);
		// The time is set even for a null event.
		EXPECT_EQ(record.fWhen, 777u);
	}
}

// With no character message to read, the character has to come from ToAscii. The dead key's -1
// makes the converter ask a second time, and that call gives q.
TEST(MacEventRecords, KeyDownFollowedByKeyDownAsksTheLayout)
{
	VTestKeyboard keyboard;
	keyboard.fTyped = 'q';
	keyboard.fDeadFirst = true;
	// Shift, Control and Alt are down; the checks on fToAsciiHeld show that only Shift is still
	// passed to the layout.
	keyboard.fHeld = { true, true, true, false };
	const MacEventRecord record = ConvertMessageToEventRecord(Message(kWinKeyDown, 'Q', kRepeat), Message(kWinKeyDown, 'W'), keyboard);
	EXPECT_EQ(record.fWhat, kMacAutoKey);
	EXPECT_EQ(record.GetCharacter(), 'q') << "a dead key is asked again";
	EXPECT_EQ(record.GetKeyCode(), 12);
	EXPECT_EQ(keyboard.fToAsciiCalls, 2);
	// Command releases Control, and Alt with it.
	EXPECT_FALSE(keyboard.fToAsciiHeld.fControl);
	EXPECT_FALSE(keyboard.fToAsciiHeld.fAlt);
	EXPECT_TRUE(keyboard.fToAsciiHeld.fShift);

	// Nothing typed: the key table's character.
	keyboard.fTyped = 0;
	// Off again, so that ToAscii answers 0 and not -1: this is the path of a key that types
	// nothing.
	keyboard.fDeadFirst = false;
	EXPECT_EQ(VirtualKeyToCharacter(37, 0, 0, keyboard), 28) << "Left";
	EXPECT_EQ(VirtualKeyToCharacter(0x74, 0, 0, keyboard), 16) << "F5";
	keyboard.fHeld = {};
	// A key up takes the same way: nothing is typed for 0x22, so character 12 and key code 121
	// come from the table.
	const MacEventRecord up = ConvertMessageToEventRecord(Message(kWinKeyUp, 0x22), {}, keyboard);
	EXPECT_EQ(up.GetCharacter(), 12) << "Page Down";
	EXPECT_EQ(up.GetKeyCode(), 121);
}

TEST(MacEventRecords, KeyTable)
{
	// The function keys listed here share character 16, so only the key code tells them apart.
	// Modifier keys have a key code but no character. Key 200 gives code 127 and key 127 gives
	// code 0, so a code of 0 does not by itself mean A.
	const struct {
		sLONG fKey;
		uint8_t fCharacter;
		uint8_t fKeyCode;
	} rows[] = {
		{ 8, 8, 51 }, { 9, 9, 48 }, { 13, 13, 36 }, { 27, 27, 53 }, { 32, 32, 49 }, { 33, 11, 116 }, { 34, 12, 121 }, { 35, 4, 119 },
		{ 36, 1, 115 }, { 37, 28, 123 }, { 38, 30, 126 }, { 39, 29, 124 }, { 40, 31, 125 }, { 45, 5, 114 }, { 46, 127, 117 },
		{ 'A', 'A', 0 }, { 'S', 'S', 1 }, { 'D', 'D', 2 }, { 'F', 'F', 3 }, { 'Z', 'Z', 6 }, { '0', '0', 29 }, { '5', '5', 23 }, { '9', '9', 25 },
		{ 96, '0', 82 }, { 103, '7', 89 }, { 104, '8', 91 }, { 105, '9', 92 }, { 106, '*', 67 }, { 107, '+', 69 }, { 108, 3, 76 },
		{ 109, '-', 78 }, { 110, '.', 65 }, { 111, '/', 75 }, { 112, 16, 122 }, { 116, 16, 96 }, { 126, 16, 113 },
		{ 16, 0, 56 }, { 17, 0, 55 }, { 18, 0, 58 }, { 20, 0, 57 }, { 200, 0, 127 }, { 127, 0, 0 },
	};
	for (const auto& row : rows) {
		EXPECT_EQ(VirtualKeyToMacCharacter(row.fKey), row.fCharacter) << row.fKey;
		EXPECT_EQ(VirtualKeyToMacKeyCode(row.fKey), row.fKeyCode) << row.fKey;
	}
	EXPECT_EQ(MacKeyCodeToVirtualKey(0), 'A') << "key code 0 is A's, not an empty row's";
	// Keypad Enter's code leads back to the separate key 108, not to 13, which needs the extended
	// flag to mean Enter.
	EXPECT_EQ(MacKeyCodeToVirtualKey(76), 108);
	// A code without a row gives 0, which is no key.
	EXPECT_EQ(MacKeyCodeToVirtualKey(200), 0);
}

TEST(MacEventRecords, ToolkitEvents)
{
	// A vertical wheel step: the delta becomes the record's message and the shift bit marks the
	// direction.
	VPaneEvent wheel;
	wheel.fType = kWheelEvent;
	wheel.fWheelDelta = -3;
	wheel.fWhere = { 30, 40 };
	MacEventRecord record;
	ASSERT_TRUE(FillFromToolkitEvent(wheel, 5, record));
	EXPECT_EQ(record.fWhat, kMacWheelEvent);
	// The message field is unsigned, so the cast is needed to read the negative delta back.
	EXPECT_EQ(sLONG(record.fMessage), -3);
	EXPECT_EQ(record.fModifiers, kMacShiftModifier);
	EXPECT_EQ(record.fWhereH, 30);
	EXPECT_EQ(record.fWhereV, 40);
	EXPECT_EQ(record.fWhen, 5u);
	// Only a horizontal delta: that delta, no shift bit.
	SetWheelRecord(0, 7, record);
	EXPECT_EQ(record.fMessage, 7u);
	EXPECT_EQ(record.fModifiers, 0);

	// A record already filled is kept.
	EXPECT_FALSE(FillFromToolkitEvent(wheel, 5, record));
	// Still 7 from the horizontal step: the refused call changed nothing.
	EXPECT_EQ(record.fMessage, 7u);

	VPaneEvent click;
	click.fType = kMouseUpEvent;
	click.fButton = VMouseButton::kRight;
	click.fModifiers = kControlKey | kShiftKey;
	click.fWhere = { 1, 2 };
	// Without this reset the fill would be refused, as the record still holds the wheel event.
	record = {};
	ASSERT_TRUE(FillFromToolkitEvent(click, 0, record));
	EXPECT_EQ(record.fWhat, kMacMouseUp);
	// Three sources meet here: the Control key gives the command bit, Shift its own, and the right
	// button the control bit.
	EXPECT_EQ(record.fModifiers, kMacCommandModifier | kMacShiftModifier | kMacControlModifier);

	// The key code is found from the character for letters and named keys. 0xE9 has no row, so its
	// code stays 0, while its character is converted to 0x8E and the option bit is added.
	const struct {
		OsType fType;
		uint32_t fKey;
		uint32_t fModifiers;
		uint16_t fWhat;
		uint8_t fCharacter;
		uint8_t fKeyCode;
		uint16_t fMacModifiers;
	} keys[] = {
		{ kKeyDownEvent, 'a', 0, kMacKeyDown, 'a', 0, 0 },
		{ kKeyUpEvent, 'S', kAltKey, kMacKeyUp, 'S', 1, kMacOptionModifier },
		{ kKeyDownEvent, kKeyLeftArrow, kCapsLockKey, kMacKeyDown, 28, 123, kMacCapsLockModifier },
		{ kKeyDownEvent, kFirstFunctionKey + 4, 0, kMacKeyDown, 16, 96, 0 },
		{ kKeyDownEvent, 3, 0, kMacKeyDown, 3, 76, 0 },
		{ kKeyDownEvent, 0xE9, 0, kMacKeyDown, 0x8E, 0, kMacOptionModifier },
	};
	for (const auto& key : keys) {
		VPaneEvent event;
		event.fType = key.fType;
		event.fKey = key.fKey;
		event.fModifiers = key.fModifiers;
		record = {};
		ASSERT_TRUE(FillFromToolkitEvent(event, 0, record)) << key.fKey;
		EXPECT_EQ(record.fWhat, key.fWhat) << key.fKey;
		EXPECT_EQ(record.GetCharacter(), key.fCharacter) << key.fKey;
		EXPECT_EQ(record.GetKeyCode(), key.fKeyCode) << key.fKey;
		EXPECT_EQ(record.fModifiers, key.fMacModifiers) << key.fKey;
	}

	// A mouse move has no record: the fill returns false and the record stays a null event.
	VPaneEvent moved;
	moved.fType = kMouseMovedEvent;
	record = {};
	EXPECT_FALSE(FillFromToolkitEvent(moved, 0, record));
	EXPECT_EQ(record.fWhat, kMacNullEvent);
}

TEST(MacEventRecords, KeyMessagesAndModifierWordsOfToolkitEvents)
{
	// Each message is the key code times 256 plus the character. B has key code 11, so 'B' gives
	// 0x0B42 and 'b' 0x0B62: case changes only the low byte.
	const struct {
		uint32_t fKey;
		uint32_t fMessage;
	} keys[] = {
		{ 8, 0x3308 }, { 9, 0x3009 }, { 13, 0x240D }, { 27, 0x351B }, { kKeyPageUp, 0x740B }, { kKeyPageDown, 0x790C },
		{ kKeyEnd, 0x7704 }, { kKeyHome, 0x7301 }, { kKeyLeftArrow, 0x7B1C }, { kKeyUpArrow, 0x7E1E }, { kKeyRightArrow, 0x7C1D },
		{ kKeyDownArrow, 0x7D1F }, { 3, 0x4C03 }, { 127, 0x757F }, { kKeyHelp, 0x7205 }, { kFirstFunctionKey, 0x7A10 },
		{ kFirstFunctionKey + 4, 0x6010 }, { kFirstFunctionKey + 11, 0x6F10 }, { 'A', 0x0041 }, { 'B', 0x0B42 }, { 'b', 0x0B62 },
		{ ' ', 0x3120 }, { '1', 0x1231 },
	};
	for (const auto& key : keys) {
		VPaneEvent event;
		event.fType = kKeyDownEvent;
		event.fKey = key.fKey;
		EXPECT_EQ(KeyEventToMacKeyMessage(event), key.fMessage) << key.fKey;
		MacEventRecord record;
		ASSERT_TRUE(FillFromToolkitEvent(event, 0, record));
		EXPECT_EQ(record.fMessage, key.fMessage) << "the record's message is the same: " << key.fKey;
	}
	// Control and Command share the bit 0x0100, so they cannot be told apart afterwards. Control,
	// Shift and Alt together add up to 0x0100 + 0x0200 + 0x0800 = 0x0B00.
	const struct {
		uint32_t fModifiers;
		uint16_t fMac;
	} words[] = {
		{ 0, 0 },
		{ kShiftKey, 0x0200 },
		{ kCapsLockKey, 0x0400 },
		{ kAltKey, 0x0800 },
		{ kControlKey, 0x0100 },
		{ kCommandKey, 0x0100 },
		{ kControlKey | kShiftKey | kAltKey, 0x0B00 },
	};
	for (const auto& word : words)
		EXPECT_EQ(ToolkitModifiersToMac(word.fModifiers), word.fMac) << word.fModifiers;
	VPaneEvent press;
	press.fType = kMouseDownEvent;
	press.fButton = VMouseButton::kRight;
	press.fModifiers = kCommandKey;
	// 0x0100 for the Command key and 0x1000 for the right button.
	EXPECT_EQ(MouseEventToMacModifiers(press), 0x1100);
}

TEST(MacEventRecords, DefaultKeyboardTypesAUSLayout)
{
	IWinKeyboard& keyboard = GetDefaultWinKeyboard();
	// The modifiers are Mac bits handed to the call, not keys held down. Shift and Caps Lock
	// together cancel out for a letter, and key 37 types nothing, so the key table's 28 is
	// returned.
	const struct {
		sLONG fKey;
		uint16_t fModifiers;
		UniChar fCharacter;
	} rows[] = {
		{ 'A', 0, 'a' }, { 'A', kMacShiftModifier, 'A' }, { 'A', kMacCapsLockModifier, 'A' }, { 'A', kMacShiftModifier | kMacCapsLockModifier, 'a' },
		{ '2', kMacShiftModifier, '@' }, { 0xBF, 0, '/' }, { 0xBF, kMacShiftModifier, '?' }, { 103, 0, '7' },
		// Command releases Control: the letter itself, not a control character.
		{ 'C', kMacCommandModifier, 'c' }, { 37, 0, 28 },
	};
	for (const auto& row : rows)
		EXPECT_EQ(VirtualKeyToCharacter(row.fKey, 0, row.fModifiers, keyboard), row.fCharacter) << row.fKey << " " << row.fModifiers;
}

// A record back to the event it stands for: clicks at its point (control: the right button),
// keys by their Mac character (named keys by their control characters, 0x8E is "é"), repeats,
// modifiers; a null record or one of another kind makes none.
TEST(MacEventRecords, RecordsBecomeEvents)
{
	// fButton is compared only for mouse rows and fKey only for key rows; the other one is just a
	// filler.
	struct Case {
		uint16_t fWhat;
		uint32_t fMessage;
		uint16_t fModifiers;
		bool fMade;
		int16_t fCode;
		uint32_t fKey;
		VMouseButton fButton;
		uint32_t fToolkitModifiers;
	};
	// The character decides, not the key code: 0x0062 has key code 0, which is A's, and still
	// makes a b. The command bit comes back as the Control key, the reverse of the conversion
	// above.
	const Case cases[] = {
		{ kMacMouseDown, 0, 0, true, kMouseDownCode, 0, VMouseButton::kLeft, 0 },
		{ kMacMouseUp, 0, kMacControlModifier, true, kMouseUpCode, 0, VMouseButton::kRight, 0 },
		{ kMacKeyDown, 0x0061, kMacShiftModifier, true, kKeyDownCode, 'a', VMouseButton::kNone, kShiftKey },
		{ kMacAutoKey, 0x0062, kMacCommandModifier | kMacOptionModifier, true, kAutoKeyCode, 'b', VMouseButton::kNone, kControlKey | kAltKey },
		{ kMacKeyUp, 0x7B1C, 0, true, kKeyUpCode, kKeyLeftArrow, VMouseButton::kNone, 0 },
		{ kMacKeyDown, 0x008E, 0, true, kKeyDownCode, 0x00E9, VMouseButton::kNone, 0 },
		{ kMacNullEvent, 0, 0, false, 0, 0, VMouseButton::kNone, 0 },
		{ 6, 0, 0, false, 0, 0, VMouseButton::kNone, 0 },
	};
	for (const Case& c : cases) {
		MacEventRecord record;
		record.fWhat = c.fWhat;
		record.fMessage = c.fMessage;
		record.fModifiers = c.fModifiers;
		// Vertical and horizontal differ, so swapped axes would be noticed below.
		record.fWhereV = 40;
		record.fWhereH = 120;
		record.fWhen = 600;
		VQzEvent event;
		ASSERT_EQ(MakeEventFromMacRecord(record, event), c.fMade) << c.fWhat;
		// For a null record or kind 6 no event is made, so its fields are not looked at.
		if (!c.fMade)
			continue;
		EXPECT_EQ(event.fCode, c.fCode) << c.fWhat;
		EXPECT_EQ(event.fInput.fModifiers, c.fToolkitModifiers) << c.fWhat;
		// A tick is a sixtieth of a second, so 600 ticks are 10 seconds, or 10000 milliseconds.
		EXPECT_EQ(event.fInput.fTime, 10000) << "600 ticks";
		if (event.IsMouse()) {
			EXPECT_EQ(event.fInput.fButton, c.fButton) << c.fWhat;
			EXPECT_EQ(event.fInput.fWhere.fX, 120);
			EXPECT_EQ(event.fInput.fWhere.fY, 40);
		} else {
			EXPECT_TRUE(event.IsKey()) << c.fWhat;
			EXPECT_EQ(event.fInput.fKey, c.fKey) << c.fWhat << " " << c.fMessage;
		}
	}
}
