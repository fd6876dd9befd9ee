#include "forms/menus/VQzMenuBar.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

template <class F>
auto VQzMenuBar::WithListCurrent(F&& inCall) const
{
	Handle saved = ::GetMenuList();
	if (saved == fMenuList)
		return inCall();
	::SetMenuList(fMenuList);
	auto result = inCall();
	::SetMenuList(saved);
	return result;
}

VQzMenuBar::VQzMenuBar(sLONG inKind)
{
	switch (inKind) {
	case 0:
		fMenuList = NewMenuList();
		break;
	case 1:
		fMenuList = ::GetMenuBar();
		break;
	case 2:
		fMenuList = ::GetMenuList();
		fWrapsList = true;
		break;
	default:
		break;
	}
}

VQzMenuBar::~VQzMenuBar()
{
	// A list on screen is left as it is, its menus and their items too, until another
	// list is shown.
	if (!fMenuList)
		return;
	// A wrapped list belongs to whoever made it: freeing or emptying it here would leave its
	// owner a freed handle. The menus the bar owns go (the list skips disposed menus).
	if (fWrapsList) {
		for (MenuHandle menu : fOwnedMenus)
			::DisposeMenu(menu);
		return;
	}
	if (IsInstalled()) {
		EmuReleaseCurrentMenuList(fMenuList, fOwnedMenus);
		return;
	}
	for (sLONG position = 1;; ++position) {
		MenuHandle menu = GetNthMenu(position);
		if (!menu)
			break;
		for (int16_t item = CountMenuItems(menu); item >= 1; --item)
			DeleteMenuItem(menu, item);
	}
	for (MenuHandle menu : fOwnedMenus)
		WithListCurrent([&] { ::DisposeMenu(menu); return 0; });
	DisposeHandle(fMenuList);
}

void VQzMenuBar::Install()
{
	if (IsInstalled() || !fMenuList)
		return;
	// The menus on screen come down through a duplicate, so the previous bar keeps its own.
	Handle duplicate = ::GetMenuList();
	if (duplicate && HandToHand(&duplicate) == noErr) {
		::SetMenuList(duplicate);
		ClearMenuBar();
		::SetMenuList(fMenuList);
		DisposeHandle(duplicate);
	} else {
		::SetMenuList(fMenuList);
	}
	// A list left on screen by a bar that went is not shown any more.
	EmuFreeReleasedMenuLists();
}

void VQzMenuBar::Clear()
{
	if (!fMenuList)
		return;
	SetHandleSize(fMenuList, kEmptyMenuListSize);
	if (MemError() == noErr)
		std::memset(*fMenuList, 0, size_t(kEmptyMenuListSize));
}

MenuHandle VQzMenuBar::GetNthMenu(sLONG inPosition) const
{
	if (!fMenuList || inPosition < 1 || inPosition > 0x7FFF)
		return nullptr;
	return WithListCurrent([&] { return ::GetNthMenu(int16_t(inPosition)); });
}

MenuHandle VQzMenuBar::GetMenuByID(sLONG inMenuID) const
{
	if (!fMenuList)
		return nullptr;
	return WithListCurrent([&] { return ::GetMenuHandle(int16_t(inMenuID)); });
}

void VQzMenuBar::InsertMenu(MenuHandle inMenu, sLONG inBeforeID, bool inOwned)
{
	if (!fMenuList || !EmuIsLiveMenu(inMenu))
		return;
	WithListCurrent([&] { ::InsertMenu(inMenu, int16_t(inBeforeID)); return 0; });
	if (inOwned && std::find(fOwnedMenus.begin(), fOwnedMenus.end(), inMenu) == fOwnedMenus.end())
		fOwnedMenus.push_back(inMenu);
}

void VQzMenuBar::DeleteMenu(sLONG inMenuID)
{
	if (fMenuList)
		WithListCurrent([&] { ::DeleteMenu(int16_t(inMenuID)); return 0; });
}

void VQzMenuBar::DisposeMenu(MenuHandle inMenu)
{
	fOwnedMenus.erase(std::remove(fOwnedMenus.begin(), fOwnedMenus.end(), inMenu), fOwnedMenus.end());
	WithListCurrent([&] { ::DisposeMenu(inMenu); return 0; });
}

void VQzMenuBar::SetAllMenusEnabled(bool inEnabled, sLONG inExceptID)
{
	for (sLONG position = 1;; ++position) {
		MenuHandle menu = GetNthMenu(position);
		if (!menu)
			break;
		if (!inEnabled && GetMenuID(menu) == inExceptID)
			continue;
		int16_t item = GetMenuID(menu) == 1 ? 1 : 0;
		if (inEnabled)
			EnableMenuItem(menu, item);
		else
			DisableMenuItem(menu, item);
	}
	if (IsInstalled())
		DrawMenuBar();
}

void VQzMenuBar::DisableMenusExcept(sLONG inMenuID) { SetAllMenusEnabled(false, inMenuID); }

void VQzMenuBar::EnableAllMenus() { SetAllMenusEnabled(true, 0); }
