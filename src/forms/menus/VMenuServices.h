#pragma once

// The menus area's side of the database: the structure's menu list as the open sequence asks
// for it, over a VMenuList of menu trees and their stored form ('LIBA', 'BAQz', 'MENQ'), and
// the service that makes one per database. The menu bar icons of older structures have no
// picture library yet.

#include "database/application/MenuServices.h"
#include "forms/menus/VMenuList.h"

class VStructureMenuList : public IMenuList {
public:
	explicit VStructureMenuList(VQzDatabase& inDatabase);
	~VStructureMenuList() override;

	VMenuList& GetTrees() { return fList; }

	bool LoadMenuBars() override;
	size_t CountMenuBars() const override { return size_t(fList.CountMenuBars()); }
	const std::vector<VMenuBarRecord>& GetMenuBars() const override;
	const std::vector<VMenuRecord>& GetMenus() const override;
	// A record becomes a tree: a menu's items with their titles, actions and keys (a "(-"
	// title a separator), a bar's items linked to its menus by number.
	void AddMenuBar(const VMenuBarRecord& inBar) override;
	void AddMenu(const VMenuRecord& inMenu) override;
	bool BeginEdit(ulmo::sLONG inMode) override;
	void EndEdit() override;
	bool SetMenuBarIcon(ulmo::sLONG inBarID, ulmo::sLONG inPicture) override;
	// Stored as trees: each menu as ('MENQ', its number), the bar as ('BAQz', number) listed in
	// 'LIBA'.
	bool AddStoredMenuBar(const VMenuBarRecord& inBar, const std::vector<VMenuRecord>& inMenus) override;

private:
	VQzDatabase& fDatabase;
	VMenuList fList;
	mutable std::vector<VMenuBarRecord> fBarRecords;
	mutable std::vector<VMenuRecord> fMenuRecords;
};

class VMenuServices : public IMenuServices {
public:
	std::unique_ptr<IMenuList> NewMenuList(VQzDatabase& inDatabase) override { return std::make_unique<VStructureMenuList>(inDatabase); }
	// The structure's own.
	IPictureLibrary* GetPictureLibrary(VQzDatabase& inDatabase) override;
};

// The structure's list of trees of a database that has one (its open sequence made it).
VMenuList* FindStructureMenuList(VQzDatabase* inDatabase);
