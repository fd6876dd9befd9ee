#pragma once

// The managers the open sequence must build whose areas are not built yet. Each answers as
// that area would with nothing to manage, so the sequence can go on; each names the work
// that replaces it. They live here only, so the day one lands there is one place to cut.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <vector>

class VQzDatabase;

// One item of a menu: its title key, standard action and shortcut letter (none: empty); a
// separator is the title "(-" with no action.
struct VMenuItemStandIn {
	std::string fTitle;
	std::string fAction;
	std::string fShortcut;
	bool fEnabled = true;
	bool fCheckable = true;
	bool fChecked = false;
};

struct VMenuStandIn {
	ulmo::sLONG fID = 0;
	std::string fTitle;
	std::vector<VMenuItemStandIn> fItems;
};

struct VMenuBarStandIn {
	ulmo::sLONG fID = 0;
	std::string fName;
	std::vector<ulmo::sLONG> fMenus;
};

// The database's menu list. Replaced by the menu editor's resource-backed menu list (issue
// of the menus): until then the bars are kept in memory and none is read from the structure,
// so every structure opens as one without bars.
class VMenuListStandIn {
public:
	// Reads the bars of the structure: there are none to read yet.
	bool LoadMenuBars() { return true; }
	size_t CountMenuBars() const { return fBars.size(); }
	void AddMenuBar(const VMenuBarStandIn& inBar) { fBars.push_back(inBar); }
	void AddMenu(const VMenuStandIn& inMenu) { fMenus.push_back(inMenu); }
	const std::vector<VMenuBarStandIn>& GetMenuBars() const { return fBars; }
	const std::vector<VMenuStandIn>& GetMenus() const { return fMenus; }

private:
	std::vector<VMenuBarStandIn> fBars;
	std::vector<VMenuStandIn> fMenus;
};

// The database's plug-in list. Replaced by the plug-in loader (issue of the plug-ins): no
// plug-in is ever loaded, the list is empty and loaded.
class VPluginListStandIn {
public:
	bool Load() { fLoaded = true; return true; }
	bool IsLoaded() const { return fLoaded; }
	size_t CountPlugins() const { return 0; }

private:
	bool fLoaded = false;
};

// The managers the open sequence calls required. Each answers true: its area keeps nothing
// yet, so there is nothing it could fail to load.
//  - style sheets (VStyleSheetManager_resource): replaced by the forms issue (style sheets);
//  - tips (VTipsManager_resource): replaced by the forms issue (help tips);
//  - choice lists (VEnumManager_resource): replaced by the lists issue;
//  - entry filters (CreateFilterManager): replaced by the lists issue;
//  - the Explorer (VExplorer): replaced by the design environment issue;
//  - the project form lists (VFormList_resource): replaced by the forms issue, which reads
//    the project and table form lists; until then no form is kept, and orphan forms are none.
struct VOpenSequenceStandIns {
	static bool LoadStyleSheets(VQzDatabase&) { return true; }
	static bool LoadTips(VQzDatabase&) { return true; }
	static bool CreateChoiceLists(VQzDatabase&) { return true; }
	static bool CreateFilterManager(VQzDatabase&) { return true; }
	static bool CreateExplorer(VQzDatabase&) { return true; }
	static bool LoadFormLists(VQzDatabase&) { return true; }
};
