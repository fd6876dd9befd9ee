#pragma once

// The choice lists (enumerations) of a database: named hierarchical lists kept with its design
// resources. The manager holds the index (ID and name of each list) and builds a fresh list
// each time one is asked for; the kind that stores them (VEnumManager_resource) lives with the
// design resources, above the database, and is made through a factory installed at start-up.
// Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <map>
#include <vector>

class VQzDatabase;
class VQzUserLock;
class VTree;

namespace ulmo {
class VValueBag;
class VWindow;
}

// One index entry; never changed once made (a rename makes a new one).
class VEnumInfo : public ulmo::IRefCountable {
public:
	VEnumInfo(int32_t inID, const ulmo::VString& inName)
		: fID(inID)
		, fName(inName)
	{}
	int32_t GetID() const { return fID; }
	void GetName(ulmo::VString& outName) const { outName = fName; }
	const ulmo::VString& GetNameRef() const { return fName; }
	// "ID" and "Name".
	void WriteToBag(ulmo::VValueBag& ioBag) const;

private:
	const int32_t fID;
	const ulmo::VString fName;
};

// Null for a null bag or one without "ID" or "Name".
VEnumInfo* NewEnumInfoFromBag(const ulmo::VValueBag* inBag);

class VEnumManager : public ulmo::IRefCountable {
public:
	virtual bool Reload() = 0;
	virtual bool DeleteList(int32_t inID, VQzUserLock* inHeldLock) = 0;
	// 0, or the container's error; the out ID gets the list's ID when written.
	virtual int16_t SaveList(const VTree& inList, const ulmo::VString& inName, VQzUserLock* inHeldLock, int32_t* outID) = 0;
	virtual int16_t SaveListContent(const VTree& inList, int32_t inID, VQzUserLock* inHeldLock) = 0;
	virtual void RenameList(int32_t inID, const ulmo::VString& inName, VQzUserLock* inHeldLock) = 0;
	// Choice lists are edited on the main task only: the held lock is handed back, none taken.
	virtual VQzUserLock* LockForEditing(ulmo::VWindow* inWindow, VQzUserLock* inHeldLock);
	// A new list owned by the caller, or null.
	virtual VTree* LoadListTree(int32_t inID) = 0;
	// The chooser over the list: the chosen item's text and reference; false when nothing was
	// chosen.
	virtual bool ChooseFromList(ulmo::VWindow* inWindow, int32_t inID, ulmo::VString& outText, int32_t& outReference) = 0;
	virtual VQzDatabase* GetDatabase() const = 0;
	virtual void AddOrphanList(int32_t inID) = 0;
	virtual bool SaveIndex() = 0;

	int32_t GetModificationCount() const { return fModificationCount; }
	size_t CountLists() const { return fLists.size(); }
	// False (0) when no list has the name; the lowest ID when several have it.
	bool FindListByName(const ulmo::VString& inName, int32_t* outID) const;
	ulmo::VRefPtr<VEnumInfo> RetainListInfo(int32_t inID) const;
	// 0-based in ID order; null outside.
	ulmo::VRefPtr<VEnumInfo> RetainNthList(int32_t inIndex) const;
	void GetListIDs(std::vector<int32_t>& ioIDs) const;

protected:
	~VEnumManager() override = default;

	std::map<int32_t, ulmo::VRefPtr<VEnumInfo>> fLists;
	int32_t fModificationCount = 0;
};

// A snapshot of the IDs of a database's lists, in ascending order.
class VEnumIterator {
public:
	explicit VEnumIterator(VQzDatabase* inDatabase);
	// The entry at the position (looked up again), null when its list has gone or past the end.
	ulmo::VRefPtr<VEnumInfo> Current() const;
	void Next() { ++fPosition; }
	bool AtEnd() const { return fPosition >= fIDs.size(); }

private:
	ulmo::VRefPtr<VEnumManager> fManager;
	std::vector<int32_t> fIDs;
	size_t fPosition = 0;
};

// The design area's maker of choice-list managers, installed when the library loads: a
// manager for the database with its index read (one reference), or null when it cannot be
// read. Without one, no database has a manager.
class IChoiceListManagerFactory {
public:
	virtual VEnumManager* NewChoiceListManager(VQzDatabase* inDatabase) = 0;

protected:
	~IChoiceListManagerFactory() = default;
};
class VNoChoiceListManagers : public IChoiceListManagerFactory {
public:
	VEnumManager* NewChoiceListManager(VQzDatabase*) override { return nullptr; }
};
VServiceSlot<IChoiceListManagerFactory>& ChoiceListManagerFactorySlot();
// What the installed factory makes for the database.
VEnumManager* NewChoiceListManager(VQzDatabase* inDatabase);
