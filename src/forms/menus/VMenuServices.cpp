/*
 * Turns menu and menu bar records into menu trees and back, over one VMenuList per database.
 * AddMenu and AddMenuBar build a tree from a record and hand it to the list; GetMenus and
 * GetMenuBars walk the list's trees and fill records again. AddStoredMenuBar builds on the first
 * two, then finds the trees through the menu manager by reference to store them. The list is
 * registered with that manager for the lifetime of its owner, which is how FindStructureMenuList
 * reaches it from a database pointer.
 */
#include "forms/menus/VMenuServices.h"

#include "database/application/PictureLibraryAccess.h"
#include "database/application/VQzDatabase.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/locks/VQzUserLockManager.h"

using namespace ulmo;

namespace {

VString MenuText(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

} // namespace

VStructureMenuList::VStructureMenuList(VQzDatabase& inDatabase)
	: fDatabase(inDatabase)
	, fList(&inDatabase)
{
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		manager->SetStructureList(&fDatabase, &fList);
}

// The manager was given the address of fList, so it is told to forget the database here, before
// the members are destroyed.
VStructureMenuList::~VStructureMenuList()
{
	if (VTreeMenuManager* manager = PeekTreeMenuManager())
		manager->ForgetDatabase(&fDatabase);
}

bool VStructureMenuList::LoadMenuBars()
{
	fList.Clear();
	VRefPtr<VQzUserLock> lock;
	// Load returns its lock with one reference for the caller to release; Adopt takes that
	// reference over without adding another.
	lock.Adopt(fList.Load(true));
	return !fList.IsDamaged();
}

// The result refers to a member that is refilled on each call, so a later call changes what an
// earlier caller still holds.
const std::vector<VMenuBarRecord>& VStructureMenuList::GetMenuBars() const
{
	fBarRecords.clear();
	std::vector<VRefPtr<VTreeMenu>> bars;
	fList.GetMenuBars(bars);
	for (const VRefPtr<VTreeMenu>& bar : bars) {
		VMenuBarRecord record;
		// fID is the number the list keeps the bar under, while fIdentity is the ID stored in the
		// bar's own attributes.
		record.fID = fList.FindByName(bar->GetReference());
		record.fIdentity = bar->GetID();
		record.fName = bar->GetDistantName().ToUTF8();
		for (sLONG position = 1; position <= bar->CountItems(); ++position) {
			VRefPtr<VTreeMenuItem> item(bar->GetItem(position), false);
			// Items without a linked menu are left out: links 5, 0 and 7 give fMenus 5 and 7, so
			// an index here is not an item position.
			if (item && item->GetDistantChildrenID() > 0)
				record.fMenus.push_back(item->GetDistantChildrenID());
		}
		fBarRecords.push_back(record);
	}
	return fBarRecords;
}

const std::vector<VMenuRecord>& VStructureMenuList::GetMenus() const
{
	fMenuRecords.clear();
	std::vector<VRefPtr<VTreeMenu>> menus;
	fList.GetMenus(menus);
	for (const VRefPtr<VTreeMenu>& menu : menus) {
		VMenuRecord record;
		record.fID = menu->GetDistantID();
		record.fTitle = menu->GetDistantName().ToUTF8();
		for (sLONG position = 1; position <= menu->CountItems(); ++position) {
			VRefPtr<VTreeMenuItem> item(menu->GetItem(position), false);
			if (!item)
				continue;
			VMenuItemRecord entry;
			VString text;
			item->GetStandardActionName(text);
			entry.fAction = text.ToUTF8();
			// One string serves both reads; it is emptied so that nothing of the action name can
			// remain in the shortcut.
			text.Clear();
			item->GetShortcutKey(text);
			entry.fShortcut = text.ToUTF8();
			entry.fTitle = item->IsSeparator() ? "(-" : item->GetTitle().ToUTF8();
			entry.fEnabled = item->IsEnabled();
			entry.fCheckable = item->IsCheckable();
			// A mark value other than 1 is reported as not checked.
			entry.fChecked = item->GetChecked() == 1;
			record.fItems.push_back(entry);
		}
		fMenuRecords.push_back(record);
	}
	return fMenuRecords;
}

void VStructureMenuList::AddMenu(const VMenuRecord& inMenu)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(&fDatabase);
	menu->SetDistantID(inMenu.fID);
	menu->SetDistantName(MenuText(inMenu.fTitle));
	for (const VMenuItemRecord& record : inMenu.fItems) {
		const bool separator = record.fTitle == "(-";
		VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(separator ? VString() : MenuText(record.fTitle), 0, false), false);
		if (separator)
			item->SetSeparator(true);
		if (!record.fAction.empty())
			item->SetStandardActionName(MenuText(record.fAction));
		if (!record.fShortcut.empty()) {
			item->SetShortcutKey(MenuText(record.fShortcut));
			// The record carries a key without modifiers, so a shortcut is given the accelerator
			// modifier here.
			item->SetModifiers(kMenuModifierAccelerator);
		}
		// A separator ends up disabled even when its record says enabled.
		item->SetEnabled(record.fEnabled && !separator);
		item->SetCheckable(record.fCheckable);
		item->SetChecked(record.fChecked ? 1 : 0);
	}
	fList.AddMenu(menu.Get());
}

void VStructureMenuList::AddMenuBar(const VMenuBarRecord& inBar)
{
	VRefPtr<VTreeMenu> bar = NewTreeMenu(&fDatabase);
	bar->SetID(inBar.fID);
	bar->SetResourceID(inBar.fID);
	bar->SetDistantName(MenuText(inBar.fName));
	for (sLONG number : inBar.fMenus) {
		VRefPtr<VTreeMenuItem> item(bar->InsertEmptyItem(0), false);
		item->SetDistantChildrenID(number);
	}
	fList.AddMenuBar(bar.Get(), inBar.fID);
}

bool VStructureMenuList::BeginEdit(sLONG inMode)
{
	// Modes 1 and 2 make the list writable and another mode makes it read-only; the result is true
	// either way.
	fList.SetReadOnly(inMode != 1 && inMode != 2);
	return true;
}

void VStructureMenuList::EndEdit() { fList.SetReadOnly(true); }

bool VStructureMenuList::SetMenuBarIcon(sLONG inBarID, sLONG inPicture)
{
	// Without a picture library no icon is kept: the bar must exist all the same.
	(void)inPicture;
	return !fList.GetMenuBarNameByNumber(inBarID).IsEmpty();
}

bool VStructureMenuList::AddStoredMenuBar(const VMenuBarRecord& inBar, const std::vector<VMenuRecord>& inMenus)
{
	// Over a damaged 'LIBA' the bar is the one given, made of the menus given (not of stored
	// ones of the same numbers), and kept in memory only: the stored bars are not written over.
	if (fList.IsDamaged()) {
		VTreeMenuManager* manager = GetTreeMenuManager();
		for (const VMenuRecord& menu : inMenus) {
			// An earlier menu of the same number leaves the list first, so the number leads to the
			// menu given.
			if (manager)
				fList.RemoveMenu(manager->FindMenuBar(fList.GetMenuNameByID(menu.fID)));
			AddMenu(menu);
		}
		AddMenuBar(inBar);
		return false;
	}
	for (const VMenuRecord& menu : inMenus) {
		AddMenu(menu);
		if (VTreeMenuManager* manager = GetTreeMenuManager())
			fList.SaveMenuResource(manager->FindMenuBar(fList.GetMenuNameByID(menu.fID)));
	}
	AddMenuBar(inBar);
	VTreeMenuManager* manager = GetTreeMenuManager();
	// AddMenuBar returns nothing, so the new tree is found again: number to reference in the list,
	// then reference to tree in the manager.
	VTreeMenu* bar = manager ? manager->FindMenuBar(fList.GetMenuBarNameByNumber(inBar.fID)) : nullptr;
	if (!bar || !fList.GetResourceManager())
		return false;
	(void)fList.SaveMenuBarResource(bar, inBar.fID);
	// Success is judged by the resource being present under the number given, not by what the save
	// returned.
	return fList.GetResourceManager()->HasResource(kMenuBarBagResType, inBar.fID);
}

VMenuList* FindStructureMenuList(VQzDatabase* inDatabase)
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	return manager ? manager->FindStructureList(inDatabase) : nullptr;
}

IPictureLibrary* VMenuServices::GetPictureLibrary(VQzDatabase& inDatabase) { return inDatabase.GetPictureLibrary(); }
