#pragma once

// The menus and menu bars of one database, by number and by reference, and their stored form:
// 'LIBA' (a 32-bit count, then the menu bar numbers), ('BAQz', number) one menu bar and
// ('MENQ', DistantID) one menu, each a value bag in its stream form. A VIdMenuManger shared by
// the lists of one database hands out free numbers.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"

#include <map>
#include <vector>

class CPseudoResContainer;
class VQzDatabase;
class VQzUserLock;
class VTreeMenu;

constexpr ulmo::OsType kMenuBarListResType = ulmo::MakeOsType("LIBA");
constexpr ulmo::OsType kMenuBarBagResType = ulmo::MakeOsType("BAQz");
constexpr ulmo::OsType kMenuBagResType = ulmo::MakeOsType("MENQ");

// The menu bar numbers of a 'LIBA' block; false when it is damaged (below 4 bytes, or a count
// other than (size - 4) / 4). Nothing is read past the block.
bool ReadMenuBarList(const ulmo::uBYTE* inBytes, size_t inSize, std::vector<ulmo::sLONG>& outNumbers);
std::vector<ulmo::uBYTE> WriteMenuBarList(const std::vector<ulmo::sLONG>& inNumbers);
// A menu tree of a stored bag's bytes (stream form); null when the bytes hold no bag.
ulmo::VRefPtr<VTreeMenu> LoadMenuFromStoredBytes(const ulmo::uBYTE* inBytes, size_t inSize, VQzDatabase* inHost);

class VIdMenuManger : public ulmo::IRefCountable {
public:
	explicit VIdMenuManger(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}
	// The numbers in use, read again from the stored menus (nothing when built, unless forced).
	void Rebuild(bool inForce);
	// The numbers in use as a load just read them (the same as Rebuild would find, without
	// reading the resources again); nothing when built.
	void NoteLoaded(const std::vector<ulmo::sLONG>& inMenuBarNumbers, const std::vector<ulmo::sLONG>& inMenuNumbers);
	ulmo::sLONG NewMenuBarNumber() { return AllocateFreeNumber(fMenuBarNumbers, 1); }
	ulmo::sLONG NewMenuNumber() { return AllocateFreeNumber(fMenuNumbers, 32000); }
	// A number kept as given: never handed out afterwards.
	void ReserveMenuBarNumber(ulmo::sLONG inNumber) { Reserve(fMenuBarNumbers, inNumber); }
	void ReserveMenuNumber(ulmo::sLONG inNumber) { Reserve(fMenuNumbers, inNumber); }
	// The smallest number at or above the start that is not in use, taken at once.
	static ulmo::sLONG AllocateFreeNumber(std::vector<ulmo::sLONG>& ioNumbers, ulmo::sLONG inStart);

private:
	static void Reserve(std::vector<ulmo::sLONG>& ioNumbers, ulmo::sLONG inNumber);

	bool fBuilt = false;
	VQzDatabase* fDatabase;
	std::vector<ulmo::sLONG> fMenuBarNumbers;
	std::vector<ulmo::sLONG> fMenuNumbers;
};

class VMenuList {
public:
	// Shares the numbers of inShared when given (the structure's own list).
	explicit VMenuList(VQzDatabase* inDatabase, VIdMenuManger* inShared = nullptr);
	VMenuList(const VMenuList&) = delete;
	VMenuList& operator=(const VMenuList&) = delete;
	~VMenuList();

	VQzDatabase* GetDatabase() const { return fDatabase; }
	CPseudoResContainer* GetResourceManager() const;
	VIdMenuManger* GetNumbers() const { return fNumbers.Get(); }
	bool IsReadOnly() const { return fReadOnly; }
	// Writing the stored menus is allowed (the design lock's holder).
	void SetReadOnly(bool inReadOnly) { fReadOnly = inReadOnly; }

	// Reads the stored menus; inReadOnly false asks for the menus' design lock, and the list
	// is writable exactly while that lock was obtained. Returns the lock (one reference, the
	// caller releases it when editing ends) or null. A damaged 'LIBA' found under the lock
	// empties the stored menus.
	VQzUserLock* Load(bool inReadOnly);
	// The last load found the stored 'LIBA' damaged.
	bool IsDamaged() const { return fDamaged; }
	// Mode 1 read-only, 2 with the lock, another mode as the list is now.
	VQzUserLock* Reload(ulmo::sLONG inMode);
	void Clear();

	// --- In memory
	void AddMenuBar(VTreeMenu* inMenuBar, ulmo::sLONG inNumber);
	void AddMenu(VTreeMenu* inMenu);
	void RemoveMenuBar(VTreeMenu* inMenuBar);
	void RemoveMenu(VTreeMenu* inMenu);
	ulmo::sLONG CountMenuBars() const;
	ulmo::sLONG CountMenus() const;
	ulmo::VString GetMenuBarName(ulmo::sLONG inIndex) const;
	ulmo::VString GetMenuName(ulmo::sLONG inIndex) const;
	ulmo::VString GetMenuBarNameByID(ulmo::sLONG inID) const;
	ulmo::VString GetMenuBarNameByNumber(ulmo::sLONG inNumber) const;
	ulmo::VString GetMenuNameByID(ulmo::sLONG inDistantID) const;
	ulmo::sLONG FindByName(const ulmo::VString& inReference) const;
	ulmo::VString FindMenuBarByTitle(const ulmo::VString& inTitle) const;
	void GetMenuBars(std::vector<ulmo::VRefPtr<VTreeMenu>>& outBars) const;
	void GetMenus(std::vector<ulmo::VRefPtr<VTreeMenu>>& outMenus) const;

	// --- Stored
	ulmo::sLONG SaveMenuBarResource(VTreeMenu* inMenuBar, ulmo::sLONG inNumber);
	void SaveMenuResource(VTreeMenu* inMenu);
	// A writable list stores a copy of the registered menu of the name as a new 'MENQ' (its
	// "DistantID") and takes the menu among its menus; a read-only one does nothing.
	void StoreMenu(const ulmo::VString& inName);
	// The same as a 'BAQz' of the number (0: the bar's resource number), taken among the bars
	// under the number stored.
	void StoreMenuBar(const ulmo::VString& inName, ulmo::sLONG inNumber);
	void SaveMenuBar(const ulmo::VString& inReference);
	void SaveMenu(const ulmo::VString& inReference);
	void DeleteMenuBar(const ulmo::VString& inReference);
	void DeleteMenu(const ulmo::VString& inReference);
	void ClearStoredMenuBars();
	ulmo::sLONG NewMenuBarNumber() { return fNumbers->NewMenuBarNumber(); }
	ulmo::sLONG NewMenuNumber() { return fNumbers->NewMenuNumber(); }

	// --- Bag forms: "MenuBar" and "Menu" elements.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	void SaveMenuBarToBag(const ulmo::VString& inReference, ulmo::VValueBag& ioBag) const;
	// Stores every "MenuBar" and "Menu" of a list bag: given numbers kept, missing ones new,
	// links to renumbered menus followed. The menu bars' numbers in order.
	std::vector<ulmo::sLONG> StoreListBag(const ulmo::VValueBag& inBag);
	// The same from a bag the caller gives up: the menus take its attribute bags.
	std::vector<ulmo::sLONG> StoreListBag(ulmo::VValueBag&& ioBag);
	// Stores a bag's single "MenuBar" with its "Menu" elements under new numbers (links
	// renumbered), for a read-only list while the menus' design lock can be held (inLock: the
	// caller's, or null). False when nothing was stored.
	bool ImportMenuBar(const ulmo::VValueBag& inBag, ulmo::sLONG* outNumber, VQzUserLock* inLock);

private:
	std::vector<ulmo::sLONG> StoreListBagContent(const ulmo::VValueBag& inBag, bool inTake);
	bool ReadStoredList(std::vector<ulmo::sLONG>& outNumbers, bool& outDamaged) const;
	void WriteStoredList(const std::vector<ulmo::sLONG>& inNumbers);

	VQzDatabase* fDatabase;
	bool fReadOnly = true;
	bool fDamaged = false;
	std::map<ulmo::sLONG, ulmo::VString> fBarsByNumber;
	std::map<ulmo::VString, ulmo::sLONG> fBarsByReference;
	std::map<ulmo::sLONG, ulmo::VString> fMenusByNumber;
	std::map<ulmo::VString, ulmo::sLONG> fMenusByReference;
	std::map<const VTreeMenu*, ulmo::VRefPtr<VTreeMenu>> fMembers;
	ulmo::VRefPtr<VIdMenuManger> fNumbers;
};
