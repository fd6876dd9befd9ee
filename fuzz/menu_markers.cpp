// Any text read as a menu item title with markers, as a shortcut text and as a shortcut file
// applied to the design menus: never a crash, a title never grows, a literal title loses its
// lead code only, and a decoded shortcut text holds only the flags that travel.
#include "forms/menus/DesignMenus.h"
#include "forms/menus/ShortcutFile.h"
#include "forms/menus/MenuItemMarkers.h"
#include "forms/menus/ShortcutText.h"
#include "platform/base/VErrorContext.h"
#include "platform/panes/VMenu.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

void Markers(const VString& inText)
{
	VString title = inText;
	const MenuItemMarkers markers = ParseMenuItemMarkers(title);
	if (title.GetLength() > inText.GetLength() || markers.fShortcut.GetLength() > 1)
		__builtin_trap();
	if (!inText.IsEmpty() && inText[0] == 1 && title.GetLength() != inText.GetLength() - 1)
		__builtin_trap();
	std::unique_ptr<VMenuItem> item(MakeMenuItemFromText(inText, VString("fuzz"), false));
	std::unique_ptr<VMenuItem> literal(MakeMenuItemFromText(inText, VString("fuzz"), true));
	if (literal->GetTitle() != inText)
		__builtin_trap();
}

void Shortcut(const VString& inText)
{
	VString key, again;
	sLONG code = 0, codeAgain = 0;
	uint32_t flags = 0, flagsAgain = 0;
	DecodeShortcutText(inText, key, code, flags);
	DecodeShortcutText(EncodeShortcutText(key, code, flags), again, codeAgain, flagsAgain);
	// Only the flags that travel come back.
	if ((flags & ~uint32_t(kShortcutCommand | kShortcutShift | kShortcutOption | kShortcutControl)) != 0 || (flagsAgain & kShortcutShiftToo) != 0)
		__builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 14))
		return 0;
	StErrorContextInstaller errors(false);
	static const bool built = BuildDesignMenus();
	const VString text(std::string(reinterpret_cast<const char*>(data), size));
	Markers(text);
	Shortcut(text);
	if (built)
		(void)ApplyShortcutText(text, size % 2 == 0);
	return 0;
}
