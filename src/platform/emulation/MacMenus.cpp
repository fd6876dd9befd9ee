/*
 * Keeps menus as heap records known by address, and menu lists as relocatable handles holding raw
 * pointers to them. Calls that read or change a menu first check that it is in the live set, so a
 * disposed pointer is ignored rather than read. Changes to the bar run in one cycle: ReadList
 * decodes the current handle into two vectors, the call edits them and WriteList encodes them
 * back. Lists do not own their menus: a disposed menu leaves its entry behind, which later reads
 * skip. No lock guards this state, so calls must not overlap between threads.
 */
#include "platform/emulation/MacMenus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

using namespace ulmo;

struct MenuItemInfo {
	VString fText;
	bool fEnabled = true;
	bool fSeparator = false;
	// Holds the submenu's ID instead of a mark character while fCommandChar is hMenuCmd.
	uint8_t fMark = 0;
	uint8_t fStyle = 0;
	uint8_t fCommandChar = 0;
	uint8_t fModifiers = 0;
};

struct MenuInfo {
	int16_t fMenuID = 0;
	bool fEnabled = true; // the whole menu
	VString fTitle;
	std::vector<MenuItemInfo> fItems;
};

namespace {

// A list's handle: the count of bar menus and of submenus, then the menu pointers, bar
// menus first.
constexpr Size kListHeader = 6;
constexpr Size kListEntry = Size(sizeof(MenuInfo*));

// Owns the records from NewMenu until DisposeMenu or EmuResetMenus deletes them. Membership is
// tested by address alone, so asking about a stale pointer never reads through it.
std::unordered_set<MenuInfo*>& LiveMenus()
{
	static std::unordered_set<MenuInfo*> sMenus;
	return sMenus;
}

// Borrowed from the caller of SetMenuList, until EmuReleaseCurrentMenuList hands it over.
Handle sCurrentList = nullptr;
// Lists whose holders went while they were current, with the menus the holders owned.
std::vector<std::pair<Handle, std::vector<MenuHandle>>> sReleasedLists;
// A menu ID and not a pointer, 0 for none, so calls that remove a menu must clear it when the IDs
// match.
int16_t sHilitedMenu = 0;
int64_t sDrawCount = 0;

// Items are numbered from 1, so item 0 and numbers past the end give null. The pointer reaches
// into the menu's vector and must not be kept across an insertion or deletion.
MenuItemInfo* ItemOf(MenuHandle inMenu, int16_t inItem)
{
	if (!EmuIsLiveMenu(inMenu) || inItem < 1 || size_t(inItem) > inMenu->fItems.size())
		return nullptr;
	return &inMenu->fItems[size_t(inItem - 1)];
}

// The caller checks first that the handle holds the header; the block's address is taken afresh
// because a resize may move it.
int16_t ReadCount(Handle inList, Size inOffset)
{
	int16_t value = 0;
	std::memcpy(&value, *inList + inOffset, sizeof(value));
	return value;
}

// The list's entries, bar menus then submenus, live menus only.
struct ListEntries {
	std::vector<MenuInfo*> fBar;
	std::vector<MenuInfo*> fSubmenus;
};

// With 8-byte pointers, two bar menus and one submenu lie at offsets 6, 14 and 22 of a list of at
// least 30 bytes. A null or too short list reads as empty.
ListEntries ReadList(Handle inList)
{
	ListEntries entries;
	if (!inList || GetHandleSize(inList) < kListHeader)
		return entries;
	Size size = GetHandleSize(inList);
	// A negative count is taken as 0, so it cannot lower the sum of the two and hide entries of
	// the other part.
	int16_t bar = std::max<int16_t>(ReadCount(inList, 0), 0);
	int16_t sub = std::max<int16_t>(ReadCount(inList, 2), 0);
	for (int16_t i = 0; i < bar + sub; ++i) {
		Size offset = kListHeader + Size(i) * kListEntry;
		// The counts are not trusted beyond the block: reading stops at the first entry that would
		// not fit whole.
		if (offset + kListEntry > size)
			break;
		MenuInfo* menu = nullptr;
		std::memcpy(&menu, *inList + offset, sizeof(menu));
		// A menu disposed while listed is skipped, never reached.
		if (!EmuIsLiveMenu(menu))
			continue;
		(i < bar ? entries.fBar : entries.fSubmenus).push_back(menu);
	}
	return entries;
}

// Rewrites the whole list, which also drops the entries of disposed menus that ReadList left out.
void WriteList(Handle inList, const ListEntries& inEntries)
{
	if (!inList)
		return;
	size_t count = inEntries.fBar.size() + inEntries.fSubmenus.size();
	Size needed = std::max<Size>(kEmptyMenuListSize, kListHeader + Size(count) * kListEntry);
	if (GetHandleSize(inList) != needed) {
		// On failure the old contents stay whole, since nothing has been written yet. The callers
		// are not told, so the list then simply keeps its former menus.
		SetHandleSize(inList, needed);
		if (MemError() != noErr)
			return;
	}
	std::memset(*inList, 0, size_t(needed));
	int16_t bar = int16_t(inEntries.fBar.size());
	int16_t sub = int16_t(inEntries.fSubmenus.size());
	std::memcpy(*inList, &bar, sizeof(bar));
	std::memcpy(*inList + 2, &sub, sizeof(sub));
	Size offset = kListHeader;
	for (const auto* part : { &inEntries.fBar, &inEntries.fSubmenus }) {
		for (MenuInfo* menu : *part) {
			std::memcpy(*inList + offset, &menu, sizeof(menu));
			offset += kListEntry;
		}
	}
}

bool Listed(const ListEntries& inEntries, MenuInfo* inMenu)
{
	return std::find(inEntries.fBar.begin(), inEntries.fBar.end(), inMenu) != inEntries.fBar.end()
		|| std::find(inEntries.fSubmenus.begin(), inEntries.fSubmenus.end(), inMenu) != inEntries.fSubmenus.end();
}

// One item of the classic notation.
MenuItemInfo ParseItem(const VString& inText)
{
	MenuItemInfo item;
	std::string text = inText.ToUTF8();
	std::string plain;
	size_t i = 0;
	if (!text.empty() && text[0] == '(') {
		item.fEnabled = false;
		i = 1;
	}
	for (; i < text.size(); ++i) {
		char c = text[i];
		bool hasNext = i + 1 < text.size();
		if (c == '/' && hasNext) {
			item.fCommandChar = uint8_t(text[++i]);
		} else if (c == '!' && hasNext) {
			item.fMark = uint8_t(text[++i]);
		} else if (c == '<' && hasNext) {
			char style = text[++i];
			// Styles add up, so "<B<I" gives 3; an unknown letter is consumed but sets nothing.
			item.fStyle |= style == 'B' ? 1 : style == 'I' ? 2 : style == 'U' ? 4 : style == 'O' ? 8 : style == 'S' ? 16 : 0;
		} else {
			plain.push_back(c);
		}
	}
	// Tested after the codes are stripped, so "(-" is a separator as well as "-".
	if (plain == "-") {
		item.fSeparator = true;
		item.fEnabled = false;
	}
	item.fText = VString(plain);
	return item;
}

// Items are split at semicolons and returns, and empty pieces are dropped: "Cut;;Copy" gives two
// items.
std::vector<MenuItemInfo> ParseItems(const VString& inItems)
{
	std::vector<MenuItemInfo> items;
	std::string text = inItems.ToUTF8();
	size_t start = 0;
	// When no delimiter is left, end is the text's size and start becomes one more, which ends the
	// loop. An empty text makes one pass and adds nothing.
	while (start <= text.size()) {
		size_t end = text.find_first_of(";\r", start);
		if (end == std::string::npos)
			end = text.size();
		std::string piece = text.substr(start, end - start);
		if (!piece.empty())
			items.push_back(ParseItem(VString(piece)));
		start = end + 1;
	}
	return items;
}

void InsertItems(MenuHandle inMenu, std::vector<MenuItemInfo> inItems, int16_t inAfterItem)
{
	if (!EmuIsLiveMenu(inMenu))
		return;
	// Since items count from 1, the number of the item to insert after is also the vector index to
	// insert at: 0 puts the new ones first, 2 after the second item. Numbers out of range go to
	// the nearer end.
	size_t at = size_t(std::clamp<int>(inAfterItem, 0, int(inMenu->fItems.size())));
	inMenu->fItems.insert(inMenu->fItems.begin() + ptrdiff_t(at), inItems.begin(), inItems.end());
}

// Folds only the letters a to z; other key codes are compared as they are.
uint16_t FoldKey(uint16_t inKey) { return inKey >= 'a' && inKey <= 'z' ? uint16_t(inKey - 'a' + 'A') : inKey; }

} // namespace

MenuHandle NewMenu(int16_t inMenuID, const VString& inTitle)
{
	auto menu = std::make_unique<MenuInfo>();
	menu->fMenuID = inMenuID;
	menu->fTitle = inTitle;
	MenuInfo* raw = menu.release();
	LiveMenus().insert(raw);
	return raw;
}

void DisposeMenu(MenuHandle inMenu)
{
	// Erased from the set before the record is touched, so a null, unknown or already disposed
	// menu returns here without being read.
	if (LiveMenus().erase(inMenu) == 0)
		return;
	if (sHilitedMenu == inMenu->fMenuID)
		sHilitedMenu = 0;
	delete inMenu;
}

bool EmuIsLiveMenu(MenuHandle inMenu) { return inMenu && LiveMenus().count(inMenu) != 0; }

int16_t GetMenuID(MenuHandle inMenu) { return EmuIsLiveMenu(inMenu) ? inMenu->fMenuID : 0; }

VString GetMenuTitle(MenuHandle inMenu) { return EmuIsLiveMenu(inMenu) ? inMenu->fTitle : VString(); }

void SetMenuTitle(MenuHandle inMenu, const VString& inTitle)
{
	if (EmuIsLiveMenu(inMenu))
		inMenu->fTitle = inTitle;
}

void AppendMenu(MenuHandle inMenu, const VString& inItems)
{
	if (EmuIsLiveMenu(inMenu))
		InsertItems(inMenu, ParseItems(inItems), int16_t(inMenu->fItems.size()));
}

void InsertMenuItem(MenuHandle inMenu, const VString& inItems, int16_t inAfterItem)
{
	InsertItems(inMenu, ParseItems(inItems), inAfterItem);
}

// Goes straight to the item's text without ParseItem, so characters such as '/' and ';' stay in it
// and one item is added whatever the text holds.
void MacAppendMenuItemText(MenuHandle inMenu, const VString& inText)
{
	if (EmuIsLiveMenu(inMenu))
		MacInsertMenuItemText(inMenu, inText, int16_t(inMenu->fItems.size()));
}

void MacInsertMenuItemText(MenuHandle inMenu, const VString& inText, int16_t inAfterItem)
{
	MenuItemInfo item;
	item.fText = inText;
	InsertItems(inMenu, { item }, inAfterItem);
}

void DeleteMenuItem(MenuHandle inMenu, int16_t inItem)
{
	if (ItemOf(inMenu, inItem))
		inMenu->fItems.erase(inMenu->fItems.begin() + (inItem - 1));
}

int16_t CountMenuItems(MenuHandle inMenu) { return EmuIsLiveMenu(inMenu) ? int16_t(inMenu->fItems.size()) : 0; }

// A separator given a text becomes an ordinary item but keeps its enabled flag, so one made by
// ParseItem stays disabled until EnableMenuItem. A text of "-" set here does not make a separator.
void SetMenuItemText(MenuHandle inMenu, int16_t inItem, const VString& inText)
{
	if (MenuItemInfo* item = ItemOf(inMenu, inItem)) {
		item->fText = inText;
		item->fSeparator = false;
	}
}

VString GetMenuItemText(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item ? item->fText : VString();
}

bool IsMenuItemSeparator(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item && item->fSeparator;
}

// Item 0 stands for the whole menu, whose flag is separate from those of its items. A separator is
// left as it is, so it cannot become choosable this way.
void EnableMenuItem(MenuHandle inMenu, int16_t inItem)
{
	if (inItem == 0 && EmuIsLiveMenu(inMenu))
		inMenu->fEnabled = true;
	else if (MenuItemInfo* item = ItemOf(inMenu, inItem); item && !item->fSeparator)
		item->fEnabled = true;
}

void DisableMenuItem(MenuHandle inMenu, int16_t inItem)
{
	if (inItem == 0 && EmuIsLiveMenu(inMenu))
		inMenu->fEnabled = false;
	else if (MenuItemInfo* item = ItemOf(inMenu, inItem))
		item->fEnabled = false;
}

// Reports the item's own flag even when its menu is disabled; IsMenuItemChoosable combines the
// two.
bool MacIsMenuItemEnabled(MenuHandle inMenu, int16_t inItem)
{
	if (inItem == 0)
		return EmuIsLiveMenu(inMenu) && inMenu->fEnabled;
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item && item->fEnabled;
}

bool IsMenuItemChoosable(MenuHandle inMenu, int16_t inItem)
{
	return inItem > 0 && MacIsMenuItemEnabled(inMenu, 0) && MacIsMenuItemEnabled(inMenu, inItem);
}

void CheckMenuItem(MenuHandle inMenu, int16_t inItem, bool inChecked) { SetItemMark(inMenu, inItem, inChecked ? kCheckMark : 0); }

void SetItemMark(MenuHandle inMenu, int16_t inItem, uint8_t inMark)
{
	if (MenuItemInfo* item = ItemOf(inMenu, inItem))
		item->fMark = inMark;
}

uint8_t GetItemMark(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item ? item->fMark : 0;
}

void SetItemStyle(MenuHandle inMenu, int16_t inItem, uint8_t inStyle)
{
	if (MenuItemInfo* item = ItemOf(inMenu, inItem))
		item->fStyle = inStyle;
}

uint8_t GetItemStyle(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item ? item->fStyle : 0;
}

void SetItemCmd(MenuHandle inMenu, int16_t inItem, uint8_t inCommandChar)
{
	if (MenuItemInfo* item = ItemOf(inMenu, inItem))
		item->fCommandChar = inCommandChar;
}

uint8_t GetItemCmd(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item ? item->fCommandChar : 0;
}

void SetMenuItemModifiers(MenuHandle inMenu, int16_t inItem, uint8_t inModifiers)
{
	if (MenuItemInfo* item = ItemOf(inMenu, inItem))
		item->fModifiers = inModifiers;
}

uint8_t GetMenuItemModifiers(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	return item ? item->fModifiers : 0;
}

// The link takes over both the command character and the mark, so an item cannot have a submenu
// and a shortcut or check mark at once. A later SetItemMark or SetItemCmd overwrites its half of
// the link; ID 0 clears both.
void SetMenuItemHierarchicalID(MenuHandle inMenu, int16_t inItem, int16_t inSubmenuID)
{
	// The mark is one byte: submenu IDs run from 1 to 255.
	if (inSubmenuID < 0 || inSubmenuID > 255)
		return;
	if (MenuItemInfo* item = ItemOf(inMenu, inItem)) {
		item->fCommandChar = inSubmenuID != 0 ? hMenuCmd : 0;
		item->fMark = uint8_t(inSubmenuID);
	}
}

int16_t GetMenuItemHierarchicalID(MenuHandle inMenu, int16_t inItem)
{
	const MenuItemInfo* item = ItemOf(inMenu, inItem);
	// Without hMenuCmd the mark is only a mark, and its value must not be read as an ID.
	return item && item->fCommandChar == hMenuCmd ? int16_t(item->fMark) : 0;
}

Handle NewMenuList()
{
	Handle list = NewHandle(kEmptyMenuListSize);
	if (list)
		std::memset(*list, 0, size_t(kEmptyMenuListSize));
	return list;
}

Handle GetMenuList() { return sCurrentList; }

// Neither takes ownership of the new list nor disposes of the former one. The highlight goes
// because its ID belonged to the former list.
void SetMenuList(Handle inList)
{
	sCurrentList = inList;
	sHilitedMenu = 0;
}

// Takes over the handle and the owned menus only when the list is current; otherwise it does
// nothing and they stay with the caller. EmuFreeReleasedMenuLists frees them once another list, or
// none, is current.
void EmuReleaseCurrentMenuList(Handle inList, const std::vector<MenuHandle>& inOwnedMenus)
{
	if (!inList || inList != sCurrentList)
		return;
	for (auto& [list, menus] : sReleasedLists) {
		if (list == inList) {
			// A second release of the same list joins the first entry, so that its handle is
			// disposed of only once.
			menus.insert(menus.end(), inOwnedMenus.begin(), inOwnedMenus.end());
			return;
		}
	}
	sReleasedLists.emplace_back(inList, inOwnedMenus);
}

void EmuFreeReleasedMenuLists()
{
	// A released list may be current again for a moment (a call made with another list
	// current puts it back): only the ones not current go.
	std::erase_if(sReleasedLists, [](const auto& inReleased) {
		if (inReleased.first == sCurrentList)
			return false;
		for (MenuHandle menu : inReleased.second)
			DisposeMenu(menu);
		DisposeHandle(inReleased.first);
		return true;
	});
}

// The caller gets a handle of its own, an empty list when none is current, or null when memory
// runs out. The copy holds the same menu pointers; the menus are not duplicated.
Handle GetMenuBar()
{
	if (!sCurrentList)
		return NewMenuList();
	Handle copy = sCurrentList;
	return HandToHand(&copy) == noErr ? copy : nullptr;
}

// Empties the list of bar menus and submenus alike; the menus stay live and can be inserted again.
void ClearMenuBar()
{
	if (!sCurrentList)
		return;
	WriteList(sCurrentList, {});
	sHilitedMenu = 0;
}

void InsertMenu(MenuHandle inMenu, int16_t inBeforeID)
{
	if (!sCurrentList || !EmuIsLiveMenu(inMenu))
		return;
	ListEntries entries = ReadList(sCurrentList);
	// A menu is listed once over both parts, so inserting it again neither moves it nor turns a
	// bar menu into a submenu.
	if (Listed(entries, inMenu))
		return;
	if (inBeforeID == kInsertHierarchicalMenu) {
		entries.fSubmenus.push_back(inMenu);
	} else {
		// An ID of 0, or one not in the bar, finds nothing and the menu goes last. With menus 1, 2
		// and 3 in the bar, inserting before 3 puts the new one third.
		auto before = std::find_if(entries.fBar.begin(), entries.fBar.end(), [&](MenuInfo* menu) { return inBeforeID != 0 && menu->fMenuID == inBeforeID; });
		entries.fBar.insert(before, inMenu);
	}
	WriteList(sCurrentList, entries);
}

// Takes the menu out of the list without disposing of it. The bar is searched first, and only one
// entry goes even when a submenu has the same ID.
void DeleteMenu(int16_t inMenuID)
{
	if (!sCurrentList)
		return;
	ListEntries entries = ReadList(sCurrentList);
	auto matches = [&](MenuInfo* menu) { return menu->fMenuID == inMenuID; };
	auto bar = std::find_if(entries.fBar.begin(), entries.fBar.end(), matches);
	if (bar != entries.fBar.end()) {
		entries.fBar.erase(bar);
	} else {
		auto sub = std::find_if(entries.fSubmenus.begin(), entries.fSubmenus.end(), matches);
		if (sub == entries.fSubmenus.end())
			return;
		entries.fSubmenus.erase(sub);
	}
	if (sHilitedMenu == inMenuID)
		sHilitedMenu = 0;
	WriteList(sCurrentList, entries);
}

// With equal IDs the bar comes before the submenus, and the earlier menu wins.
MenuHandle GetMenuHandle(int16_t inMenuID)
{
	ListEntries entries = ReadList(sCurrentList);
	for (const auto* part : { &entries.fBar, &entries.fSubmenus })
		for (MenuInfo* menu : *part)
			if (menu->fMenuID == inMenuID)
				return menu;
	return nullptr;
}

MenuHandle GetNthMenu(int16_t inIndex)
{
	ListEntries entries = ReadList(sCurrentList);
	if (inIndex < 1 || size_t(inIndex) > entries.fBar.size())
		return nullptr;
	return entries.fBar[size_t(inIndex - 1)];
}

int16_t CountMenus(Handle inList) { return int16_t(ReadList(inList).fBar.size()); }

std::vector<MenuHandle> GetSubmenus() { return ReadList(sCurrentList).fSubmenus; }

// An ID not in the current list clears the highlight instead of being kept.
void HiliteMenu(int16_t inMenuID) { sHilitedMenu = inMenuID != 0 && GetMenuHandle(inMenuID) ? inMenuID : 0; }

int16_t GetHilitedMenu() { return sHilitedMenu; }

void DrawMenuBar() { ++sDrawCount; }

void InvalMenuBar() { ++sDrawCount; }

int64_t EmuGetMenuBarDrawCount() { return sDrawCount; }

// Gives the menu ID and item number, counted from 1, of the first match, bar menus before
// submenus, or 0 for none. Letter case is ignored, so Shift counts only through inShift.
int32_t MenuShortcut(uint16_t inKey, bool inCommandKey, bool inShift, bool inOption)
{
	if (inKey == 0)
		return 0;
	// The command key is the default, so its absence sets a bit: Shift with Command gives
	// kMenuShiftModifier alone, Shift without it adds kMenuNoCommandModifier. Modifier bits of an
	// item outside kCompared do not affect the match.
	uint8_t wanted = uint8_t((inShift ? kMenuShiftModifier : 0) | (inOption ? kMenuOptionModifier : 0) | (inCommandKey ? 0 : kMenuNoCommandModifier));
	constexpr uint8_t kCompared = kMenuShiftModifier | kMenuOptionModifier | kMenuNoCommandModifier;
	ListEntries entries = ReadList(sCurrentList);
	for (const auto* part : { &entries.fBar, &entries.fSubmenus }) {
		for (MenuInfo* menu : *part) {
			if (!menu->fEnabled)
				continue;
			for (size_t i = 0; i < menu->fItems.size(); ++i) {
				const MenuItemInfo& item = menu->fItems[i];
				// hMenuCmd marks a submenu link, so it must not match as a typed character.
				if (!item.fEnabled || item.fCommandChar == 0 || item.fCommandChar == hMenuCmd)
					continue;
				if (FoldKey(item.fCommandChar) == FoldKey(inKey) && (item.fModifiers & kCompared) == wanted)
					return MakeMenuCommand(menu->fMenuID, int16_t(i + 1));
			}
		}
	}
	return 0;
}

int32_t MenuKey(uint16_t inKey) { return MenuShortcut(inKey, true, false, false); }

// Deletes all live menus, after which every MenuHandle still held is dead. The draw count carries
// on, so tests should compare differences.
void EmuResetMenus()
{
	for (MenuInfo* menu : LiveMenus())
		delete menu;
	LiveMenus().clear();
	// Only the handles are left to free, since the released menus were in the live set and went
	// with it. A current list that was never released stays with its owner.
	for (const auto& released : sReleasedLists)
		DisposeHandle(released.first);
	sReleasedLists.clear();
	sCurrentList = nullptr;
	sHilitedMenu = 0;
}

int64_t EmuLiveMenuCount() { return int64_t(LiveMenus().size()); }
