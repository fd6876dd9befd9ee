#pragma once

// What the database object asks of the menus area and of the picture library: the database's
// menu list (its bars and menus) and the library that keeps menu-bar icons. The menus area
// installs its services at start-up; until then the slot answers with a list kept in memory
// and no picture library.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VPicture.h"
#include "runtime/ServiceSlot.h"

#include <memory>
#include <string>
#include <vector>

class VQzDatabase;
class VQzPictureProxy;

// One item of a menu: its title key, standard action and shortcut letter (none: empty); a
// separator is the title "(-" with no action.
struct VMenuItemRecord {
	std::string fTitle;
	std::string fAction;
	std::string fShortcut;
	bool fEnabled = true;
	bool fCheckable = true;
	bool fChecked = false;
};

struct VMenuRecord {
	ulmo::sLONG fID = 0;
	std::string fTitle;
	std::vector<VMenuItemRecord> fItems;
};

// A menu bar: its id, its name, its menus by id, its icon (a picture of the library, 0 for
// none) and whether it changed since it was loaded.
struct VMenuBarRecord {
	ulmo::sLONG fID = 0; // the number of the resource the bar is stored in
	std::string fName;
	std::vector<ulmo::sLONG> fMenus;
	ulmo::sLONG fIcon = 0;
	bool fChanged = false;
	ulmo::sLONG fIdentity = 0; // the bar's own number ("Qz_id"), which a process menu bar names
};

class IMenuList {
public:
	virtual ~IMenuList() = default;
	// Reads the bars the structure keeps; false when they cannot be read.
	virtual bool LoadMenuBars() = 0;
	virtual size_t CountMenuBars() const = 0;
	virtual const std::vector<VMenuBarRecord>& GetMenuBars() const = 0;
	virtual const std::vector<VMenuRecord>& GetMenus() const = 0;
	virtual void AddMenuBar(const VMenuBarRecord& inBar) = 0;
	virtual void AddMenu(const VMenuRecord& inMenu) = 0;
	// An edit of the list (mode 1 or 2); changes made inside are written by EndEdit.
	virtual bool BeginEdit(ulmo::sLONG inMode) = 0;
	virtual void EndEdit() = 0;
	// The bar's icon becomes the picture and the bar is marked changed; false without the bar.
	virtual bool SetMenuBarIcon(ulmo::sLONG inBarID, ulmo::sLONG inPicture) = 0;
	// Adds the menus and the bar (named inName, its menus linked by id) and stores them in the
	// database's resources; false when the bar could not be stored.
	virtual bool AddStoredMenuBar(const VMenuBarRecord& inBar, const std::vector<VMenuRecord>& inMenus) = 0;
};

// The picture library of a database.
class IPictureLibrary {
public:
	virtual ~IPictureLibrary() = default;
	// The library's design lock, held while pictures are stored.
	virtual bool LockForDesign() = 0;
	virtual void UnlockForDesign() = 0;
	// Stores the picture's bytes; its id in the library, 0 when it cannot be stored.
	virtual ulmo::sLONG StorePicture(const std::vector<ulmo::uBYTE>& inBytes) = 0;
	// The picture of the library's entry; false when the library has no such entry.
	virtual bool GetLibraryPicture(ulmo::sLONG inNumber, ulmo::VPicture& outPicture) = 0;
};

class IMenuServices {
public:
	virtual ~IMenuServices() = default;
	virtual std::unique_ptr<IMenuList> NewMenuList(VQzDatabase& inDatabase) = 0;
	// The database's picture library (borrowed), null when it has none.
	virtual IPictureLibrary* GetPictureLibrary(VQzDatabase& inDatabase) = 0;
};

VServiceSlot<IMenuServices>& MenuServicesSlot();

// A new proxy (owned by the caller) holding the picture of the database's picture-library
// entry; null without database, library or entry.
VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase* inDatabase, ulmo::sLONG inNumber);

// The stored form of a menu bar: the bag written into its "BAQz" resource ("Qz_id",
// "Qz_resource_id", an "item" element per menu with "Qz_menu_ref").
ulmo::VValueBag* NewMenuBarBag(const VMenuBarRecord& inBar, ulmo::sLONG inResourceID);

// Resource types of stored menus.
constexpr ulmo::uLONG kMenuBarResType = ulmo::MakeOsType("BAQz");
// Icons of menu bars in the older format: "MEPI" id = the bar's id + 500.
constexpr ulmo::uLONG kMenuBarIconResType = ulmo::MakeOsType("MEPI");
constexpr ulmo::sLONG kMenuBarIconIDOffset = 500;
