// The menu manager's operations on menus and items that the language's menu commands call.

#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"

#include "database/application/VQzDatabase.h"
#include "forms/menus/VMenuServices.h"
#include "platform/base/VNumbers.h"
#include "resources/CPseudoResContainer.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "forms/menus/ShortcutKeys.h"

using namespace ulmo;

namespace {

// The language's modifier mask.
constexpr sLONG kLanguageShift = 512;
constexpr sLONG kLanguageAlt = 2048;
constexpr sLONG kLanguageAccelerator = 256;
constexpr sLONG kLanguageControl = 4096;

VString Localized(const VString& inText, VQzDatabase* inDatabase)
{
	VQzLocalizationManager* localization = inDatabase ? inDatabase->GetLocalizationManager() : nullptr;
	if (!localization)
		localization = GetApplicationLocalizationManager();
	VString resolved;
	if (localization && localization->ResolveReference(inText, nullptr, nullptr, resolved))
		return resolved;
	return inText;
}

} // namespace

bool VTreeMenuManager::WithItem(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const std::function<void(VTreeMenu&, VTreeMenuItem&)>& inCall)
{
	VRefPtr<VTreeMenu> menu;
	ResolveMenu(menu, inMenu, inMenuNumber, inProcess);
	if (!menu)
		return false;
	const sLONG item = ResolveItemNumber(menu.Get(), inItem);
	if (item >= 1 && item <= menu->CountItems()) {
		VRefPtr<VTreeMenuItem> found(menu->GetItem(item), false);
		if (found)
			inCall(*menu, *found);
	}
	return true;
}

bool VTreeMenuManager::CountMenuItems(const VString& inMenu, sLONG inMenuNumber, sLONG inProcess, sLONG& outCount)
{
	VRefPtr<VTreeMenu> menu;
	ResolveMenu(menu, inMenu, inMenuNumber, inProcess);
	if (!menu)
		return false;
	outCount = menu->CountItems();
	return true;
}

bool VTreeMenuManager::DeleteMenuItem(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [](VTreeMenu& ioMenu, VTreeMenuItem& ioItem) { ioMenu.DeleteItem(ioMenu.GetItemPosition(&ioItem)); });
}

bool VTreeMenuManager::GetMenuItemTitle(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, VString& outTitle)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) { (void)inItem.GetLocalizedTitle(outTitle); });
}

bool VTreeMenuManager::GetMenuItemKey(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG& outKey)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		VString key;
		inItem.GetShortcutKey(key);
		outKey = key.IsEmpty() || IsNamedShortcutKey(key) ? 0 : sLONG(key[0]);
	});
}

bool VTreeMenuManager::GetMenuItemModifiers(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG& ioMask)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		const sLONG modifiers = inItem.GetModifiers();
		VString key;
		inItem.GetShortcutKey(key);
		if (modifiers & kMenuModifierShift)
			ioMask |= kLanguageShift;
		if (modifiers & kMenuModifierAlt)
			ioMask |= kLanguageAlt;
		if ((modifiers & kMenuModifierAccelerator) && IsNamedShortcutKey(key))
			ioMask |= kLanguageAccelerator;
	});
}

bool VTreeMenuManager::GetMenuItemMark(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG& outState, VString& outMark)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		outState = inItem.GetChecked();
		outMark.Clear();
		inItem.GetMarkString(outMark);
	});
}

bool VTreeMenuManager::GetMenuItemMethod(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, VString& outMethod)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) { inItem.GetMethodName(outMethod); });
}

bool VTreeMenuManager::GetMenuItemParameter(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, VString& outParameter)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) { inItem.GetParameter(outParameter); });
}

bool VTreeMenuManager::GetMenuItemStyle(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG& outStyle)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) { outStyle = inItem.GetStyle(); });
}

bool VTreeMenuManager::GetMenuItemPropertyText(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, VString& outValue)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		VString value;
		inItem.GetAttribute(inName, value);
		outValue = value;
	});
}

bool VTreeMenuManager::GetMenuItemPropertyLong(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, sLONG& outValue)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		VLong value(0);
		inItem.GetAttribute(inName, value);
		outValue = value.GetLong();
	});
}

bool VTreeMenuManager::GetMenuItemPropertyReal(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, Real& outValue)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		VReal value(0);
		inItem.GetAttribute(inName, value);
		outValue = value.GetReal();
	});
}

bool VTreeMenuManager::GetMenuItemPropertyBoolean(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, bool& outValue)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		VBoolean value(false);
		inItem.GetAttribute(inName, value);
		outValue = value.GetBoolean();
	});
}

bool VTreeMenuManager::SetMenuItemTitle(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inTitle, bool inInterpret)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) { ioItem.SetTitle(inTitle, inInterpret); });
}

bool VTreeMenuManager::SetMenuItemMark(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG inKind, const VString& inMark)
{
	(void)inMark;
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) {
		if (ioItem.IsSeparator())
			return;
		if (inKind != 0)
			ioItem.SetCheckable(true);
		ioItem.SetChecked(inKind);
	});
}

bool VTreeMenuManager::SetMenuItemStyle(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG inStyle)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) { ioItem.SetStyle(inStyle); });
}

bool VTreeMenuManager::SetMenuItemMethod(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inMethod)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) { ioItem.SetMethodName(inMethod); });
}

bool VTreeMenuManager::OverrideTextCommand(const VString& inFirst, const VString& inSecond, VQzDatabase* inDatabase)
{
	(void)inFirst;
	(void)inSecond;
	(void)inDatabase;
	return false;
}

void VTreeMenuManager::SetMenuItemValueStub(const VString& inMenu, sLONG inItem, const VValueSingle& inValue, sLONG inProcess, VQzDatabase* inDatabase)
{
	(void)inMenu;
	(void)inItem;
	(void)inValue;
	(void)inProcess;
	(void)inDatabase;
}

bool VTreeMenuManager::SetMenuItemParameter(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inParameter)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) { ioItem.SetParameter(inParameter); });
}

bool VTreeMenuManager::SetMenuItemPropertyLong(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, sLONG inValue)
{
	return SetMenuItemPropertyValue(inMenu, inMenuNumber, inItem, inProcess, inName, VLong(inValue));
}

bool VTreeMenuManager::SetMenuItemPropertyReal(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, Real inValue)
{
	return SetMenuItemPropertyValue(inMenu, inMenuNumber, inItem, inProcess, inName, VReal(inValue));
}

bool VTreeMenuManager::SetMenuItemPropertyValue(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, const VValueSingle& inValue)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) { ioItem.SetAttribute(inName, inValue); });
}

bool VTreeMenuManager::SetMenuItemPropertyBoolean(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VString& inName, bool inValue)
{
	return SetMenuItemPropertyValue(inMenu, inMenuNumber, inItem, inProcess, inName, VBoolean(inValue));
}

VQzPictureProxy* VTreeMenuManager::GetMenuItemIcon(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess)
{
	VQzPictureProxy* copy = nullptr;
	(void)WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& inItem) {
		const VQzPictureProxy* icon = inItem.GetIconProxy();
		if (icon && !icon->GetPicture().IsEmpty() && !copy)
			copy = new VQzPictureProxy(*icon);
	});
	return copy;
}

bool VTreeMenuManager::SetMenuItemIcon(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, const VQzPictureProxy* inProxy)
{
	return WithItem(inMenu, inMenuNumber, inItem, inProcess, [&](VTreeMenu&, VTreeMenuItem& ioItem) { ioItem.SetIconProxy(inProxy); });
}

bool VTreeMenuManager::SetMenuItemShortcut(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, sLONG inCharacter, const VString& inKey, sLONG inMask, bool inTextFlag)
{
	VRefPtr<VTreeMenu> menu;
	ResolveMenu(menu, inMenu, inMenuNumber, inProcess);
	if (!menu)
		return false;
	const sLONG item = ResolveItemNumber(menu.Get(), inItem);
	const sLONG count = menu->CountItems();
	if (item < 0 || item > count)
		return true;
	sLONG modifiers = 0;
	if (inMask & kLanguageShift)
		modifiers |= kMenuModifierShift;
	if (inMask & kLanguageAlt)
		modifiers |= kMenuModifierAlt;
	if (inMask & kLanguageAccelerator)
		modifiers |= kMenuModifierAccelerator;
	if (inMask & kLanguageControl)
		modifiers |= kMenuModifierControl;
	for (sLONG position = item == 0 ? 1 : item; position <= (item == 0 ? count : item); ++position) {
		VRefPtr<VTreeMenuItem> target(menu->GetItem(position), false);
		if (!target)
			continue;
		if (inTextFlag) {
			target->SetShortcutKey(inKey);
			target->SetModifiers(modifiers);
		} else {
			VString key;
			if (inCharacter > 0 && inCharacter <= 0xFFFF)
				key.AppendUniChar(UniChar(inCharacter));
			target->SetShortcutKey(key);
		}
	}
	return true;
}

void VTreeMenuManager::EnableItemTree(VTreeMenuItem& ioItem)
{
	ioItem.SetEnabled(true);
	if (!ioItem.HasSubMenu())
		return;
	VRefPtr<VTreeMenu> sub(ioItem.GetSubMenu(), false);
	for (sLONG position = 1; sub && position <= sub->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> child(sub->GetItem(position), false);
		if (child)
			EnableItemTree(*child);
	}
}

void VTreeMenuManager::DisableItemTree(VTreeMenuItem& ioItem)
{
	ioItem.SetEnabled(false);
	if (!ioItem.HasSubMenu())
		return;
	ioItem.SetEnabled(true);
	VRefPtr<VTreeMenu> sub(ioItem.GetSubMenu(), false);
	for (sLONG position = 1; sub && position <= sub->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> child(sub->GetItem(position), false);
		if (child)
			DisableItemTree(*child);
	}
}

namespace {

bool ApplyToItems(VTreeMenuManager& ioManager, const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess, void (*inRule)(VTreeMenuItem&))
{
	VRefPtr<VTreeMenu> menu;
	VRefPtr<VTreeMenuItem> designated;
	ioManager.ResolveMenu(menu, inMenu, inMenuNumber, inProcess, &designated);
	if (!menu)
		return false;
	if (inItem == 0 && designated) {
		inRule(*designated);
		return true;
	}
	const sLONG item = VTreeMenuManager::ResolveItemNumber(menu.Get(), inItem);
	const sLONG count = menu->CountItems();
	if (item < 0 || item > count)
		return true;
	for (sLONG position = item == 0 ? 1 : item; position <= (item == 0 ? count : item); ++position) {
		VRefPtr<VTreeMenuItem> target(menu->GetItem(position), false);
		if (target)
			inRule(*target);
	}
	return true;
}

} // namespace

bool VTreeMenuManager::EnableMenuItem(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess)
{
	return ApplyToItems(*this, inMenu, inMenuNumber, inItem, inProcess, &EnableItemTree);
}

bool VTreeMenuManager::DisableMenuItem(const VString& inMenu, sLONG inMenuNumber, sLONG inItem, sLONG inProcess)
{
	return ApplyToItems(*this, inMenu, inMenuNumber, inItem, inProcess, &DisableItemTree);
}

// --- Menus

bool VTreeMenuManager::InsertMenuItems(const VString& inMenu, sLONG inMenuNumber, const VString& inItems, sLONG inAfter, const VString& inSubMenu, sLONG inProcess, bool inSplit, bool inInterpret)
{
	VTreeMenu* subMenu = inSubMenu.IsEmpty() ? nullptr : FindMenuBar(inSubMenu);
	VRefPtr<VTreeMenu> menu;
	ResolveMenu(menu, inMenu, inMenuNumber, inProcess);
	if (!menu)
		return false;
	VectorOfVString parts;
	if (inSplit)
		(void)inItems.GetSubStrings(UniChar(';'), parts, true);
	else if (!inItems.IsEmpty())
		parts.push_back(inItems);
	sLONG position = inAfter;
	sLONG number = 0;
	for (const VString& part : parts) {
		++number;
		if (part.IsEmpty())
			continue;
		position = ResolveItemNumber(menu.Get(), position) + 1;
		VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(part, position, inInterpret), false);
		menu->SetLastInsertedItem(item.Get());
		if (number == 1 && subMenu)
			item->SetSubMenu(subMenu);
	}
	return true;
}

bool VTreeMenuManager::AppendMenuItems(const VString& inMenu, sLONG inMenuNumber, const VString& inItems, const VString& inSubMenu, sLONG inProcess, bool inInterpret)
{
	sLONG count = 0;
	if (!CountMenuItems(inMenu, inMenuNumber, inProcess, count))
		return false;
	return InsertMenuItems(inMenu, inMenuNumber, inItems, count, inSubMenu, inProcess, true, inInterpret);
}

bool VTreeMenuManager::GetMenuTitle(const VString& inMenu, sLONG inMenuNumber, sLONG inProcess, VString& outTitle)
{
	VRefPtr<VTreeMenu> menu;
	ResolveMenu(menu, inMenu, inMenuNumber, inProcess);
	if (!menu)
		return false;
	outTitle = Localized(menu->GetDistantName(), menu->GetHost());
	return true;
}

bool VTreeMenuManager::CountProcessMenus(sLONG inProcess, sLONG& outCount)
{
	VString name;
	GetProcessMenuBarName(name, inProcess);
	if (name.IsEmpty())
		return false;
	VTreeMenu* bar = FindMenuBar(name);
	outCount = bar ? bar->CountItems() : 0;
	return true;
}

void VTreeMenuManager::GetProcessMenuBarReference(sLONG inProcess, VString& ioReference)
{
	VRefPtr<VTreeMenu> bar;
	ResolveMenu(bar, VString(), -1, inProcess);
	if (bar)
		ioReference = bar->GetReference();
}

void VTreeMenuManager::ListMenuItems(const VString& inMenu, std::map<sLONG, VString>& outReferences, std::map<sLONG, VString>& outTitles)
{
	VTreeMenu* menu = FindMenuBar(inMenu);
	if (!menu)
		return;
	for (sLONG position = 1; position <= menu->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(menu->GetItem(position), false);
		if (!item)
			continue;
		VString title = item->GetTitle();
		VRefPtr<VTreeMenu> sub;
		if (item->HasSubMenu())
			sub = VRefPtr<VTreeMenu>(item->GetSubMenu(), false);
		if (title.IsEmpty()) {
			if (item->GetDistantChildrenID() > 0) {
				VRefPtr<VTreeMenu> linked;
				FindMenuBarByID(linked, item->GetDistantChildrenID());
				if (linked)
					title = linked->GetDistantName();
			} else if (sub) {
				title = sub->GetDistantName();
			}
		}
		outTitles[position - 1] = Localized(title, menu->GetHost());
		outReferences[position - 1] = sub ? sub->GetReference() : VString();
	}
}

VString VTreeMenuManager::CreateMenu(const VString& inSource, VQzDatabase* inDatabase, bool inShareItems, bool inDeep)
{
	VTreeMenu* source = nullptr;
	if (!inSource.IsEmpty() && inDatabase) {
		CPseudoResContainer* container = inDatabase->GetResourceContainer();
		const sLONG number = container ? container->GetResourceIDByName(kMenuBarBagResType, inSource) : 0;
		VMenuList* list = FindStructureList(inDatabase);
		if (number != 0 && list)
			source = FindMenuBar(list->GetMenuBarNameByNumber(number));
	}
	if (!source && !inSource.IsEmpty())
		source = FindMenuBar(inSource);
	VRefPtr<VTreeMenu> menu = source ? NewTreeMenuCopy(source, inShareItems, inDeep, false, inDatabase) : NewTreeMenu(inDatabase);
	HoldMenu(menu.Get());
	return menu->GetReference();
}

void VTreeMenuManager::ReleaseMenu(const VString& inReference)
{
	if (VTreeMenu* menu = FindMenuBar(inReference))
		DropMenu(menu);
}
