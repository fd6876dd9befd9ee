/*
 * Translates between bracketed key names and key codes by searching one table in either direction.
 */
#include "widgets/menus/ShortcutKeys.h"

using namespace ulmo;

namespace {

struct NamedKey {
	const char* fName;
	int32_t fCode;
};

// Names and codes must each stay unique: both searches stop at the first match, and a duplicate
// would break the round trip. No row may use code 0, which means "not found".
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
	// The text must be the whole name, brackets included.
	for (const NamedKey& key : kNamedKeys) {
		if (inText == key.fName)
			return key.fCode;
	}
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
