#pragma once

// What converting an old structure asks of the menu layer: its old menus and menu bars made
// into menu trees and stored in their bag form, and the Edit menu added to the bars of older
// structures. The menus' floor installs it when the library loads; without it no tree can be
// made, and the old menus are copied as they were.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <utility>
#include <vector>

// One item of an old menu, as its 86-byte record holds it.
struct VOldMenuItem {
	ulmo::VString fTitle;
	ulmo::VString fMethod;
	uint32_t fFlags = 0;
	uint8_t fShortcut = 0;
	ulmo::sLONG fOwner = 0;
	ulmo::sLONG fAccess = 0;
	ulmo::sLONG fAction = 0;
	ulmo::sLONG fToolbarIcon = 0;
};

// The old item flags.
enum : uint32_t {
	kOldMenuNewProcess = 1u << 0,
	kOldMenuModifiers = 1u << 5,
	kOldMenuNoValidation = 1u << 6,
	kOldMenuChecked = 1u << 7,
	kOldMenuEnabled = 1u << 8,
	kOldMenuSeparator = 1u << 9,
	kOldMenuShortcut = 1u << 10,
	kOldMenuUnderline = 1u << 13,
	kOldMenuItalic = 1u << 14,
	kOldMenuBold = 1u << 15
};

constexpr ulmo::sLONG kAutomaticEditMenuID = 33000;

class IConversionMenus {
public:
	virtual ~IConversionMenus() = default;
	// The menu of the number (its title and items) as stored bag bytes; false when it can't
	// be made.
	virtual bool MakeMenu(ulmo::sLONG inNumber, const ulmo::VString& inTitle, const std::vector<VOldMenuItem>& inItems, std::vector<uint8_t>& outBag) = 0;
	// The menu bar of the resource id at its 1-based place in the old list, one item linked
	// to each menu number (0: none) under the menu's title.
	virtual bool MakeMenuBar(ulmo::sLONG inResourceID, ulmo::sLONG inPosition, const std::vector<std::pair<ulmo::sLONG, ulmo::VString>>& inMenus, std::vector<uint8_t>& outBag) = 0;
	// The Edit menu of the standard editing actions, numbered kAutomaticEditMenuID.
	virtual bool MakeEditMenu(std::vector<uint8_t>& outBag) = 0;
	// The stored bar with an item linked to the menu inserted at the position (0 appends);
	// outPosition is the bar's "Qz_id".
	virtual bool InsertMenuInBar(std::vector<uint8_t>& ioBar, ulmo::sLONG inMenuNumber, ulmo::sLONG inPosition, ulmo::sLONG& outPosition) = 0;
};

class VNoConversionMenus : public IConversionMenus {
public:
	bool MakeMenu(ulmo::sLONG, const ulmo::VString&, const std::vector<VOldMenuItem>&, std::vector<uint8_t>&) override { return false; }
	bool MakeMenuBar(ulmo::sLONG, ulmo::sLONG, const std::vector<std::pair<ulmo::sLONG, ulmo::VString>>&, std::vector<uint8_t>&) override { return false; }
	bool MakeEditMenu(std::vector<uint8_t>&) override { return false; }
	bool InsertMenuInBar(std::vector<uint8_t>&, ulmo::sLONG, ulmo::sLONG, ulmo::sLONG&) override { return false; }
};

VServiceSlot<IConversionMenus>& ConversionMenusSlot();
