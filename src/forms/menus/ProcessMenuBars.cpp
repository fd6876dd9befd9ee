/*
 * Carries out menu operations on the current process's bar and on single items. The process number
 * leads through the shell's table to a bar; list operations then run with that bar's list current,
 * and the bar is invalidated if it is on screen. The command functions work differently: they look
 * the menu up in whatever list is current at the time, without switching to the process's bar
 * first. Item numbers are range-checked before they are narrowed to 16 bits.
 */
#include "forms/menus/ProcessMenuBars.h"

#include "forms/menus/ProcessMenuBarTable.h"
#include "runtime/ProcessNumbers.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace ulmo;

namespace {

constexpr sLONG kMaxItemText = 255;

VString LimitItemText(const VString& inText)
{
	// Exactly 255 characters pass unchanged; from 256 on, the first 255 are kept.
	if (inText.GetLength() <= kMaxItemText)
		return inText;
	VString cut;
	inText.GetSubString(1, kMaxItemText, cut);
	return cut;
}

VQzMenuBar* CurrentBar()
{
	sLONG current = CurrentProcessNumber.load();
	// A negative number means no language process, and the table is not asked.
	return current >= 0 ? ProcessMenuBarTableSlot().Get().GetProcessMenuBar(current) : nullptr;
}

// Runs inCall on the current process's bar: directly when it is shown, else with its list
// current for the call. Answers inNone without a bar.
template <class R, class F>
R OnProcessBar(R inNone, F&& inCall)
{
	// A bar without a menu list is treated as no bar, since there would be nothing to make
	// current.
	VQzMenuBar* bar = CurrentBar();
	if (!bar || !bar->GetMenuList())
		return inNone;
	if (bar->IsInstalled())
		return inCall();
	// The emulation's calls work on its current list, so the saved one must go back before
	// returning or the screen's bar would stay replaced.
	Handle saved = ::GetMenuList();
	::SetMenuList(bar->GetMenuList());
	R result = inCall();
	::SetMenuList(saved);
	return result;
}

} // namespace

QZ_DEFINE_SERVICE_SLOT(IProcessMenuBarTable, VNoProcessMenuBarTable, ProcessMenuBarTableSlot);

// --- The current process's bar

VQzMenuBar* GetCurrentProcessMenuBar() { return CurrentBar(); }

void SetCurrentProcessMenuBar(VQzMenuBar* inBar)
{
	// The number is read once, so the test and the call use the same process.
	sLONG current = CurrentProcessNumber.load();
	if (current >= 0)
		ProcessMenuBarTableSlot().Get().SetProcessMenuBar(current, inBar);
}

bool IsProcessMenuBarShown()
{
	VQzMenuBar* bar = CurrentBar();
	return bar && bar->IsInstalled();
}

VQzMenuBar* RedrawProcessMenuBar()
{
	// Only marks the bar for a later redraw, where DrawProcessMenuBar draws at once; a bar that is
	// not on screen needs neither.
	if (IsProcessMenuBarShown())
		InvalMenuBar();
	return CurrentBar();
}

VQzMenuBar* DrawProcessMenuBar()
{
	if (IsProcessMenuBarShown())
		DrawMenuBar();
	return CurrentBar();
}

void ClearProcessMenuBar()
{
	VQzMenuBar* bar = CurrentBar();
	if (!bar)
		return;
	// The shown bar is the emulation's current list, so the emulation clears it; a hidden one is
	// emptied through its own object, leaving the screen alone.
	if (bar->IsInstalled())
		ClearMenuBar();
	else
		bar->Clear();
	RedrawProcessMenuBar();
}

void InsertProcessMenu(MenuHandle inMenu, sLONG inBeforeID)
{
	// The 0 has no meaning: OnProcessBar needs a value to hand back.
	OnProcessBar(0, [&] { ::InsertMenu(inMenu, int16_t(inBeforeID)); return 0; });
	RedrawProcessMenuBar();
}

void DeleteProcessMenu(sLONG inMenuID)
{
	OnProcessBar(0, [&] { ::DeleteMenu(int16_t(inMenuID)); return 0; });
	RedrawProcessMenuBar();
}

void DisposeProcessMenu(MenuHandle inMenu)
{
	if (VQzMenuBar* bar = CurrentBar())
		bar->DisposeMenu(inMenu);
	RedrawProcessMenuBar();
}

MenuHandle GetProcessMenuByID(sLONG inMenuID)
{
	return OnProcessBar<MenuHandle>(nullptr, [&] { return ::GetMenuHandle(int16_t(inMenuID)); });
}

void HiliteProcessMenu(sLONG inMenuID)
{
	// Highlighting concerns the screen alone, so nothing is done for a hidden bar.
	if (IsProcessMenuBarShown())
		HiliteMenu(int16_t(inMenuID));
}

// --- Items

MenuHandle FindCommandMenuItem(sLONG inCommand, sLONG& outItem)
{
	outItem = 0;
	int16_t id = MenuCommandID(inCommand);
	int16_t item = MenuCommandItem(inCommand);
	// Command 0x00030002 splits into menu 3 and item 2. Item 0 finds nothing here, although
	// IsMenuItemEnabled accepts it.
	if (id < 1)
		return nullptr;
	MenuHandle menu = ::GetMenuHandle(id);
	if (!menu || item < 1 || item > CountMenuItems(menu))
		return nullptr;
	outItem = item;
	return menu;
}

bool IsMenuItemEnabled(MenuHandle inMenu, sLONG inItem)
{
	// Numbers beyond 16 bits would wrap to another item in the cast.
	if (inItem < 0 || inItem > 0x7FFF)
		return false;
	return MacIsMenuItemEnabled(inMenu, int16_t(inItem));
}

bool IsCommandEnabled(sLONG inCommand)
{
	sLONG item = 0;
	MenuHandle menu = FindCommandMenuItem(inCommand, item);
	return menu && IsMenuItemEnabled(menu, item);
}

bool SetCommandEnabled(sLONG inCommand, bool inEnable)
{
	sLONG item = 0;
	MenuHandle menu = FindCommandMenuItem(inCommand, item);
	if (!menu)
		return false;
	// Read before the change, so that a caller can put the old state back later.
	bool was = IsMenuItemEnabled(menu, item);
	if (inEnable)
		EnableMenuItem(menu, int16_t(item));
	else
		DisableMenuItem(menu, int16_t(item));
	RedrawProcessMenuBar();
	return was;
}

void SetCommandChecked(sLONG inCommand, bool inCheck)
{
	sLONG item = 0;
	if (MenuHandle menu = FindCommandMenuItem(inCommand, item))
		CheckMenuItem(menu, int16_t(item), inCheck);
}

void SetCommandText(sLONG inCommand, const VString& inText)
{
	sLONG item = 0;
	if (MenuHandle menu = FindCommandMenuItem(inCommand, item))
		SetMenuItemTextString(menu, item, inText);
}

void SetCommandTextPascal(sLONG inCommand, const unsigned char* inText)
{
	VString text;
	// The first byte is the length: 3, 'C', 'u', 't' gives "Cut". A null pointer or length 0
	// leaves the text empty, and the empty text is still set on the item.
	if (inText && inText[0] != 0)
		(void)text.FromBlock(inText + 1, inText[0], VTC_UTF_8);
	SetCommandText(inCommand, text);
}

void SetCommandShortcut(sLONG inCommand, bool inShift, bool inOption, bool inCommandKey, const VString& inKey)
{
	sLONG item = 0;
	if (MenuHandle menu = FindCommandMenuItem(inCommand, item))
		SetMenuItemShortcut(menu, item, inShift, inOption, inCommandKey, inKey);
}

void SetMenuItemShortcut(MenuHandle inMenu, sLONG inItem, bool inShift, bool inOption, bool inCommandKey, const VString& inKey)
{
	if (inItem < 1 || inItem > CountMenuItems(inMenu))
		return;
	int16_t item = int16_t(inItem);
	uint8_t character = 0;
	if (inKey.GetLength() == 1) {
		UniChar c = inKey.GetUniChar(1);
		// The command character is a single byte, so a character from 0x100 up leaves the item
		// without one.
		character = c < 0x100 ? uint8_t(c) : 0;
	} else if (inKey.GetLength() > 1) {
		character = GetKeyCodeOfKeyName(inKey);
	}
	SetItemCmd(inMenu, item, character);
	// The current byte is the starting point, so modifier bits other than shift, option and
	// no-command survive.
	uint8_t modifiers = GetMenuItemModifiers(inMenu, item);
	modifiers = uint8_t(inShift ? modifiers | kMenuShiftModifier : modifiers & ~kMenuShiftModifier);
	modifiers = uint8_t(inOption ? modifiers | kMenuOptionModifier : modifiers & ~kMenuOptionModifier);
	// A one-character key has the command modifier even when inCommandKey is false. "F5" with
	// shift and without command gets character 0xE5 and, from a zero byte, modifiers 0x40 | 0x80 =
	// 0xC0.
	if (inKey.GetLength() == 1 || inCommandKey)
		modifiers = uint8_t(modifiers & ~kMenuNoCommandModifier);
	else
		modifiers = uint8_t(modifiers | kMenuNoCommandModifier);
	SetMenuItemModifiers(inMenu, item, modifiers);
}

void SetMenuItemTextString(MenuHandle inMenu, sLONG inItem, const VString& inText)
{
	if (inItem >= 1 && inItem <= 0x7FFF)
		SetMenuItemText(inMenu, int16_t(inItem), LimitItemText(inText));
}

VString GetMenuItemTextString(MenuHandle inMenu, sLONG inItem)
{
	if (inItem < 1 || inItem > 0x7FFF)
		return VString();
	return GetMenuItemText(inMenu, int16_t(inItem));
}

void InsertMenuItemText(MenuHandle inMenu, const VString& inText, sLONG inAfterItem)
{
	std::string text;
	// Going byte by byte is sound in UTF-8, where these ASCII codes never occur inside a longer
	// character. "R&D (old)" becomes "R&&D {old}".
	for (char c : inText.ToUTF8()) {
		if (c == '(')
			text.push_back('{');
		else if (c == ')')
			text.push_back('}');
		else if (c == '&')
			text.append("&&");
		else
			text.push_back(c);
	}
	MacInsertMenuItemText(inMenu, LimitItemText(VString(text)), int16_t(std::clamp<sLONG>(inAfterItem, 0, 0x7FFF)));
}

void AppendMenuItemText(MenuHandle inMenu, const VString& inText) { MacAppendMenuItemText(inMenu, LimitItemText(inText)); }

MenuHandle NewMenuWithTitle(sLONG inMenuID, const VString& inTitle) { return NewMenu(int16_t(inMenuID), LimitItemText(inTitle)); }

uint8_t GetKeyCodeOfKeyName(const VString& inName)
{
	struct Name {
		const char* fName;
		uint8_t fCode;
	};
	// F1 to F15 are 0xE0 plus their number, so F5 is 0xE5.
	static const Name kNames[] = {
		{ "Home", 0x01 }, { "Enter", 0x03 }, { "End", 0x04 }, { "Help", 0x05 }, { "Delete", 0x08 },
		{ "Tab", 0x09 }, { "PageUp", 0x0B }, { "PageDown", 0x0C }, { "Return", 0x0D },
		{ "Left", 0x1C }, { "Right", 0x1D }, { "Up", 0x1E }, { "Down", 0x1F }, { "Escape", 0xF0 },
		{ "F1", 0xE1 }, { "F2", 0xE2 }, { "F3", 0xE3 }, { "F4", 0xE4 }, { "F5", 0xE5 },
		{ "F6", 0xE6 }, { "F7", 0xE7 }, { "F8", 0xE8 }, { "F9", 0xE9 }, { "F10", 0xEA },
		{ "F11", 0xEB }, { "F12", 0xEC }, { "F13", 0xED }, { "F14", 0xEE }, { "F15", 0xEF },
	};
	std::string name = inName.ToUTF8();
	for (const Name& entry : kNames)
		if (strcasecmp(entry.fName, name.c_str()) == 0)
			return entry.fCode;
	return 0;
}
