#pragma once

// The classic Mac event record that form and dialog code reads keys and clicks in, made from
// the Windows messages a key or a click came as, or from the toolkit's own event, and the
// event a record stands for; and the key table between Windows virtual keys and Mac
// characters and key codes.

#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {
struct VPaneEvent;
}
struct VQzEvent;

// Kinds of the record.
enum : uint16_t {
	kMacNullEvent = 0,
	kMacMouseDown = 1,
	kMacMouseUp = 2,
	kMacKeyDown = 3,
	kMacKeyUp = 4,
	kMacAutoKey = 5,
	kMacWindowEvent = 38,
	kMacWheelEvent = 39,
	kMacCommandEvent = 40,
	kMacCompositionEnd = 44
};

// Modifier bits of the record.
enum : uint16_t {
	kMacCommandModifier = 0x0100, // the Control key on Windows
	kMacShiftModifier = 0x0200,
	kMacCapsLockModifier = 0x0400,
	kMacOptionModifier = 0x0800, // the Alt key, or a typed character of 128 or more
	kMacControlModifier = 0x1000 // right-button messages
};

struct MacEventRecord {
	uint16_t fWhat = kMacNullEvent;
	uint32_t fMessage = 0; // key: Mac key code in bits 8-15, Mac character in bits 0-7
	uint32_t fWhen = 0; // ticks
	int16_t fWhereV = 0;
	int16_t fWhereH = 0;
	uint16_t fModifiers = 0;

	uint8_t GetCharacter() const { return uint8_t(fMessage & 0xFF); }
	uint8_t GetKeyCode() const { return uint8_t((fMessage >> 8) & 0xFF); }
};

// A Windows message as the message loop receives it (MSG).
struct WinMessage {
	uintptr_t fWindow = 0;
	uint32_t fMessage = 0;
	uintptr_t fWParam = 0;
	intptr_t fLParam = 0;
	uint32_t fTime = 0;
	ulmo::sLONG fX = 0;
	ulmo::sLONG fY = 0;
};

enum : uint32_t {
	kWinKeyDown = 0x100,
	kWinKeyUp = 0x101,
	kWinChar = 0x102,
	kWinSysChar = 0x106,
	kWinCompositionEnd = 0x10E,
	kWinLeftButtonDown = 0x201,
	kWinLeftButtonUp = 0x202,
	kWinRightButtonDown = 0x204
};

// Modifier keys a Windows message or ToAscii is given with.
struct VKeyboardModifiers {
	bool fShift = false;
	bool fControl = false;
	bool fAlt = false;
	bool fCapsLock = false; // toggled on
};

// What the conversion asks of the system: the keyboard state (GetKeyState), the characters a
// key types (ToAscii), a window's client point on the screen, the decimal separator of the
// regional settings and the tick count. The default answers for this system's window server.
class IWinKeyboard {
public:
	virtual ~IWinKeyboard() = default;
	virtual VKeyboardModifiers GetModifierState() const = 0;
	// The characters the key types with those modifiers held: 1 and the character, 0 for
	// none, -1 for a dead key (whose next call gives the character alone).
	virtual int ToAscii(ulmo::sLONG inVirtualKey, ulmo::sLONG inScanCode, const VKeyboardModifiers& inHeld, ulmo::UniChar& outCharacter) = 0;
	virtual ulmo::VPoint ClientToScreen(uintptr_t inWindow, ulmo::VPoint inPoint) const = 0;
	virtual ulmo::UniChar GetDecimalSeparator() const = 0;
	virtual uint32_t GetTicks() const = 0;
};

// The keyboard of the window server: no key held, a US layout, client points taken as screen
// points (the server's events carry global points), the C library's locale separator.
IWinKeyboard& GetDefaultWinKeyboard();

// The record of a message and the one that followed it (a key down's character message).
MacEventRecord ConvertMessageToEventRecord(const WinMessage& inMessage, const WinMessage& inFollowing, IWinKeyboard& inKeyboard);

struct MacKey {
	uint8_t fCharacter = 0;
	uint8_t fKeyCode = 0;
	bool fOption = false; // the character is of 128 or more
};

// A character typed on a virtual key in the Mac character set (the application's converter),
// with the key's Mac key code; the keypad decimal key types the regional separator.
MacKey ConvertCharacterToMac(ulmo::sLONG inVirtualKey, ulmo::UniChar inCharacter, const IWinKeyboard& inKeyboard);
// The character a key types with the Mac modifiers held (Control released for command, Alt as
// well with option); the key table's character when ToAscii gives none.
ulmo::UniChar VirtualKeyToCharacter(ulmo::sLONG inVirtualKey, intptr_t inLParam, uint16_t inModifiers, IWinKeyboard& inKeyboard);

// The key table (the Apple extended keyboard's key codes): 127 above key 127.
uint8_t VirtualKeyToMacKeyCode(ulmo::sLONG inVirtualKey);
uint8_t VirtualKeyToMacCharacter(ulmo::sLONG inVirtualKey);
// The first key of the table with that key code; 0 for none.
ulmo::sLONG MacKeyCodeToVirtualKey(uint8_t inMacKeyCode);
// A key of the toolkit's events (a character, or a named key) as a Windows virtual key: a
// letter by its capital, a digit, a named key; 0 for any other character.
ulmo::sLONG PaneKeyToVirtualKey(uint32_t inKey);

// The key message of a toolkit key event: the Mac key code in the high byte, the Mac
// character in the low one.
uint32_t KeyEventToMacKeyMessage(const ulmo::VPaneEvent& inEvent);
// The Mac modifier word of the toolkit's modifier keys: command for Control (and the command
// key), shift, caps lock, option for Alt.
uint16_t ToolkitModifiersToMac(uint32_t inModifiers);
// The Mac modifier word of a toolkit event: command for Control (and the command key), shift,
// caps lock, option for Alt; a mouse event's right button adds control.
uint16_t KeyEventToMacModifiers(const ulmo::VPaneEvent& inEvent);
uint16_t MouseEventToMacModifiers(const ulmo::VPaneEvent& inEvent);

// Fills a record of kind 0 from a toolkit key, mouse or wheel event (a record of another kind
// is left as it is); false when the event is none of those.
bool FillFromToolkitEvent(const ulmo::VPaneEvent& inEvent, uint32_t inTicks, MacEventRecord& ioRecord);
// The event a record stands for: a mouse down or up at its global point, a key down, up or
// repeat of its Mac character (the arrows, home, end, page keys and help as the toolkit's
// named keys), with its modifiers; false for a null event or any other kind.
bool MakeEventFromMacRecord(const MacEventRecord& inRecord, VQzEvent& outEvent);
// A wheel's message and modifiers: the vertical delta (the horizontal one when it is 0), shift
// only with a vertical delta.
void SetWheelRecord(ulmo::sLONG inVerticalDelta, ulmo::sLONG inHorizontalDelta, MacEventRecord& ioRecord);
