/*
 * Turns a key's name into its code and modifiers by taking off the prefix, then trying a table of
 * names and last the function keys. Names match by exact case.
 */
#include "platform/panes/KeyNames.h"

#include "platform/panes/VPaneEvent.h"

#include <utility>

namespace ulmo {

bool FindKeyOfName(std::string_view inName, uint32_t& outKey, uint32_t& outModifiers)
{
	outKey = 0;
	outModifiers = 0;
	std::string_view name = inName;
	if (name.starts_with("Shift+")) {
		outModifiers = kShiftKey;
		// Only one prefix is taken off, so "Shift+Shift+Tab" is not found.
		name.remove_prefix(6);
	}
	static constexpr std::pair<std::string_view, uint32_t> kKeys[] = { { "Tab", 9 }, { "Return", 13 }, { "Enter", 3 }, { "Backspace", 8 }, { "Delete", 127 }, { "Escape", 27 },
		{ "Left", kKeyLeftArrow }, { "Right", kKeyRightArrow }, { "Up", kKeyUpArrow }, { "Down", kKeyDownArrow }, { "Home", kKeyHome }, { "End", kKeyEnd }, { "space", ' ' } };
	for (const auto& [keyName, code] : kKeys) {
		if (name == keyName) {
			outKey = code;
			return true;
		}
	}
	// The function keys F1 to F15.
	if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
		// "F12" gives 1 * 10 + 2 = 12, so the code is kFirstFunctionKey + 11. "F1x" gives 0 and
		// "F16" gives 16, both refused below.
		const uint32_t number = name.size() == 2 ? uint32_t(name[1] - '0') : name[2] >= '0' && name[2] <= '9' ? uint32_t(name[1] - '0') * 10 + uint32_t(name[2] - '0') : 0;
		if (number >= 1 && number <= 15) {
			outKey = kFirstFunctionKey + number - 1;
			return true;
		}
	}
	outModifiers = 0;
	return false;
}

} // namespace ulmo
