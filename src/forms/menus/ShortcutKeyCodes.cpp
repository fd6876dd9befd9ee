/*
 * Converts key codes between the window server, the Windows virtual keys and the Mac keyboard,
 * testing its own pairs for Enter and Help before the general tables in both directions.
 */
#include "forms/menus/ShortcutKeyCodes.h"

#include "runtime/events/MacEventRecords.h"

using namespace ulmo;

namespace {

constexpr sLONG kEnterKeyCode = 0x2B;
constexpr sLONG kKeypadEnterKey = 108;
constexpr sLONG kHelpKeyCode = 0x2F;
constexpr uint8_t kMacEnterKeyCode = 76;
constexpr uint8_t kMacHelpKeyCode = 114;

} // namespace

sLONG PaneKeyToKeyCode(uint32_t inKey)
{
	const sLONG virtualKey = PaneKeyToVirtualKey(inKey);
	// Keypad Enter, 108, becomes 0x2B; other keys keep their virtual key.
	return virtualKey == kKeypadEnterKey ? kEnterKeyCode : virtualKey;
}

uint8_t KeyCodeToMacKeyCode(sLONG inKeyCode)
{
	if (inKeyCode == kEnterKeyCode)
		return kMacEnterKeyCode;
	if (inKeyCode == kHelpKeyCode)
		return kMacHelpKeyCode;
	// Only codes 1 to 127 reach the table: 0x70 does, 0x80 gives 0.
	return inKeyCode > 0 && inKeyCode < 128 ? VirtualKeyToMacKeyCode(inKeyCode) : 0;
}

sLONG MacKeyCodeToKeyCode(uint8_t inMacKeyCode)
{
	if (inMacKeyCode == kMacEnterKeyCode)
		return kEnterKeyCode;
	if (inMacKeyCode == kMacHelpKeyCode)
		return kHelpKeyCode;
	return MacKeyCodeToVirtualKey(inMacKeyCode);
}
