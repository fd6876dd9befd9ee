/*
 * Packs a shortcut into one text and unpacks it again, and maps its flags to and from the
 * toolkit's and the Mac's modifier bits. Encoding folds both shift flags into one, which is the
 * only shift that decoding takes over.
 */
#include "forms/menus/ShortcutText.h"

#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr char16_t kSeparator[] = u"{{{}}}";

// A decimal number at the start of the part, 0 when there is none.
sLONG ReadNumber(const VString& inPart)
{
	const std::string text = inPart.ToUTF8();
	return sLONG(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

VString EncodeShortcutText(const VString& inKeyText, sLONG inKeyCode, uint32_t inFlags)
{
	// A key text with code 0, or a code with an empty text, is still encoded.
	if (inKeyText.IsEmpty() && inKeyCode == 0)
		return VString();
	// Key text "S", code 83 and flags 5 (command and the second shift flag) give flags 3 and the
	// text "S{{{}}}83{{{}}}3".
	const uint32_t flags = (inFlags & kShortcutCommand) | ((inFlags & (kShortcutShift | kShortcutShiftToo)) ? kShortcutShift : 0) | (inFlags & kShortcutOption) | (inFlags & kShortcutControl);
	VString text = inKeyText;
	text.AppendString(VString(kSeparator));
	text.AppendString(VString(std::to_string(inKeyCode)));
	text.AppendString(VString(kSeparator));
	text.AppendString(VString(std::to_string(flags)));
	return text;
}

void DecodeShortcutText(const VString& inText, VString& outKeyText, sLONG& outKeyCode, uint32_t& outFlags)
{
	// The results are reset first, so an early return or a missing part leaves empty and 0.
	outKeyText.Clear();
	outKeyCode = 0;
	outFlags = 0;
	VectorOfVString parts;
	// The last argument keeps empty parts; without it a shortcut with no key text would have its
	// code read as the text.
	if (inText.IsEmpty() || !inText.GetSubStrings(VString(kSeparator), parts, true))
		return;
	if (!parts.empty())
		outKeyText = parts[0];
	if (parts.size() > 1)
		outKeyCode = ReadNumber(parts[1]);
	if (parts.size() > 2) {
		const uint32_t flags = uint32_t(ReadNumber(parts[2]));
		outFlags = flags & (kShortcutCommand | kShortcutOption | kShortcutControl);
		if (flags & kShortcutShift)
			outFlags |= kShortcutShift;
	}
}

uint32_t ModifiersToShortcutFlags(uint32_t inModifiers)
{
	return ((inModifiers & 0x10) ? kShortcutCommand : 0) | ((inModifiers & 0x2) ? kShortcutShift : 0) | ((inModifiers & 0x8) ? kShortcutOption : 0);
}

uint32_t ShortcutFlagsToModifiers(uint32_t inFlags)
{
	return ((inFlags & kShortcutCommand) ? 0x10u : 0) | ((inFlags & kShortcutShift) ? 0x2u : 0) | ((inFlags & kShortcutOption) ? 0x8u : 0);
}

// Shifting by eight puts 0x100, 0x200 and 0x800 on 1, 2 and 8, so 0x900 gives 9. The mask leaves
// out 4, where the Mac's caps lock bit, 0x400, would pass for the second shift flag.
uint32_t MacModifiersToShortcutFlags(uint32_t inModifiers) { return (inModifiers >> 8) & 0xB; }

uint16_t ShortcutFlagsToMacModifiers(uint32_t inFlags)
{
	uint16_t modifiers = 0;
	if (inFlags & kShortcutCommand)
		modifiers |= 0x100;
	// Flags 3 give 0x300, while flags 7 give only 0x100.
	if ((inFlags & (kShortcutShift | kShortcutShiftToo)) == kShortcutShift)
		modifiers |= 0x200;
	if (inFlags & kShortcutOption)
		modifiers |= 0x800;
	return modifiers;
}
