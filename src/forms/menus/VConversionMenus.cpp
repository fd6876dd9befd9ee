// The menu trees an old structure's conversion stores in place of its old menus and bars.

#include "database/conversion/ConversionMenus.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"

#include "platform/base/VPtrStream.h"

#include <string>

using namespace ulmo;

namespace {

// outBag changes only when opening, writing and closing have all succeeded, so a caller's old
// bytes survive a failure.
bool StoredBytes(const VTreeMenu& inMenu, std::vector<uint8_t>& outBag)
{
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK || inMenu.WriteBagToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
		return false;
	const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
	// The bytes are copied because the stream, which holds them, ends with this function.
	outBag.assign(bytes, bytes + stream.GetDataSize());
	return true;
}

VRefPtr<VTreeMenuItem> Append(VTreeMenu& ioMenu, const VString& inTitle)
{
	return VRefPtr<VTreeMenuItem>(ioMenu.InsertNewItem(inTitle, 0, true), false);
}

// An item linked to the menu of the number.
VRefPtr<VTreeMenuItem> LinkedItem(VTreeMenu& ioBar, sLONG inMenuNumber, const VString& inTitle, sLONG inPosition)
{
	VRefPtr<VTreeMenuItem> item(ioBar.InsertNewItem(inTitle, inPosition, false), false);
	// A failed insertion is answered as a null pointer, which the callers turn into false.
	if (item)
		item->SetDistantChildrenID(inMenuNumber);
	return item;
}

// Each method builds a menu tree or loads one, changes it and ends in StoredBytes, which writes
// the result. The trees live only during the call; what goes back to the conversion is their
// bytes.
class VConversionMenus final : public IConversionMenus {
public:
	bool MakeMenu(sLONG inNumber, const VString& inTitle, const std::vector<VOldMenuItem>& inItems, std::vector<uint8_t>& outBag) override
	{
		VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
		// Bars refer to a menu by number through SetDistantChildrenID, so this must be the number
		// that MakeMenuBar or InsertMenuInBar is given for it.
		menu->SetDistantID(inNumber);
		menu->SetDistantName(inTitle);
		for (const VOldMenuItem& old : inItems) {
			VRefPtr<VTreeMenuItem> item = Append(*menu, old.fTitle);
			if (!item)
				return false;
			item->SetStandardActionCode(old.fAction);
			item->SetMethodName(old.fMethod);
			// An icon number of 0 or below is not passed on, and the item keeps what it was
			// created with.
			if (old.fToolbarIcon > 0)
				item->SetToolbarIconID(old.fToolbarIcon);
			item->SetAccessGroup(old.fAccess);
			item->SetOwner(old.fOwner);
			item->SetCheckable(true);
			item->SetChecked((old.fFlags & kOldMenuChecked) != 0 ? 1 : 0);
			item->SetEnabled((old.fFlags & kOldMenuEnabled) != 0);
			item->SetSeparator((old.fFlags & kOldMenuSeparator) != 0);
			// Both the flag and a byte other than 0 are needed; the flag alone gives no shortcut.
			if ((old.fFlags & kOldMenuShortcut) != 0 && old.fShortcut != 0) {
				// The old shortcut is a single byte in the Mac character set, so it is converted
				// to text first.
				VString key;
				(void)key.FromBlock(&old.fShortcut, 1, VTC_MacOSAnsi);
				item->SetShortcutKey(key);
			}
			// The old style flags are repacked as bold 1, italic 2 and underline 4: bold with
			// underline gives 5.
			item->SetStyle(((old.fFlags & kOldMenuBold) ? 1 : 0) | ((old.fFlags & kOldMenuItalic) ? 2 : 0) | ((old.fFlags & kOldMenuUnderline) ? 4 : 0));
			item->SetExecuteWithoutValidating((old.fFlags & kOldMenuNoValidation) != 0 ? 1 : 0);
			item->SetStartNewProcess((old.fFlags & kOldMenuNewProcess) != 0 ? 1 : 0);
			item->SetModifiers((old.fFlags & kOldMenuModifiers) != 0 ? 1 : 0);
		}
		return StoredBytes(*menu, outBag);
	}

	bool MakeMenuBar(sLONG inResourceID, sLONG inPosition, const std::vector<std::pair<sLONG, VString>>& inMenus, std::vector<uint8_t>& outBag) override
	{
		VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
		// The position is kept as the bar's ID, which InsertMenuInBar reads back from the stored
		// bytes.
		bar->SetID(inPosition);
		bar->SetResourceID(inResourceID);
		// A menu number of 0 is passed over without failing; the other menus are linked in the
		// order of the list.
		for (const auto& [number, title] : inMenus)
			if (number != 0 && !LinkedItem(*bar, number, title, 0))
				return false;
		return StoredBytes(*bar, outBag);
	}

	bool MakeEditMenu(std::vector<uint8_t>& outBag) override
	{
		struct EditItem {
			const char* fTitle;
			const char* fAction;
			const char* fKey;
		};
		// A null title marks a separator line, and a null key an item without a shortcut.
		static const EditItem kItems[] = { { ":xliff:CommonMenuItemUndo", "undo", "Z" }, { nullptr, nullptr, nullptr }, { ":xliff:CommonMenuItemCut", "cut", "X" },
			{ ":xliff:CommonMenuItemCopy", "copy", "C" }, { ":xliff:CommonMenuItemPaste", "paste", "V" }, { ":xliff:CommonMenuItemClear", "clear", nullptr },
			{ ":xliff:CommonMenuItemSelectAll", "selectAll", "A" }, { nullptr, nullptr, nullptr }, { ":xliff:CommonMenuItemShowClipboard", "showClipboard", nullptr } };
		VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
		menu->SetDistantID(kAutomaticEditMenuID);
		menu->SetDistantName(VString(":xliff:CommonMenuEdit"));
		for (const EditItem& entry : kItems) {
			VRefPtr<VTreeMenuItem> item = Append(*menu, VString(entry.fTitle ? entry.fTitle : "(-"));
			if (!item)
				return false;
			// A separator must leave the loop here: its action is null, and the lines below build
			// strings from it.
			if (!entry.fTitle) {
				item->SetSeparator(true);
				continue;
			}
			item->SetStandardActionName(VString(entry.fAction));
			item->SetCheckable(true);
			item->SetChecked(0);
			item->SetEnabled(true);
			item->SetSeparator(false);
			if (entry.fKey)
				item->SetShortcutKey(VString(entry.fKey));
			// Style 0 is set explicitly on the items with a key and on "clear", which leaves out
			// only "showClipboard".
			if (entry.fKey || std::string(entry.fAction) == "clear")
				item->SetStyle(0);
		}
		return StoredBytes(*menu, outBag);
	}

	bool InsertMenuInBar(std::vector<uint8_t>& ioBar, sLONG inMenuNumber, sLONG inPosition, sLONG& outPosition) override
	{
		// The tree is loaded from the same vector that receives the result; the old bytes are
		// replaced only once the changed bar has been written.
		VRefPtr<VTreeMenu> bar = LoadMenuFromStoredBytes(ioBar.data(), ioBar.size(), nullptr);
		if (!bar || !LinkedItem(*bar, inMenuNumber, VString(":xliff:CommonMenuEdit"), inPosition))
			return false;
		// This is the position of the bar itself, set as its ID by MakeMenuBar, not the place of
		// the new item in it.
		outPosition = bar->GetID();
		return StoredBytes(*bar, ioBar);
	}
};

// The variable exists for its initializer, which installs the object during static initialization.
// The object is a static local, so the pointer given to the slot outlives the lambda.
[[maybe_unused]] const bool sConversionMenusInstalled = [] {
	static VConversionMenus sMenus;
	ConversionMenusSlot().Install(&sMenus);
	return true;
}();

} // namespace
