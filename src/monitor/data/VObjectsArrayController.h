#pragma once

// One list of monitored objects (the connected users, the processes, the console entries)
// with what a remote monitor needs to follow it: the version at which each object was added
// and removed, the display keys of removed objects, the objects that ended and wait for the
// next purge, and the groups of objects sharing a parent. The kinds derive from it.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace ulmo {
class VStream;
}
class VObjectController;
class VValueController;

using IDToVersionMap = std::map<ulmo::sLONG, ulmo::sLONG8>;

// Events of a list by version: equal versions keep their order.
class VVersionToIDMultimap {
public:
	void Insert(ulmo::sLONG8 inVersion, ulmo::sLONG inID);
	bool EraseID(ulmo::sLONG inID, bool inFirstOnly);
	// Every entry newer than inVersion; an identifier keeps its newest version.
	void CollectNewerThan(ulmo::sLONG8 inVersion, IDToVersionMap& ioOut) const;
	// Each entry up to inVersion whose identifier inOther also holds leaves both.
	void TakePairedUpTo(ulmo::sLONG8 inVersion, VVersionToIDMultimap& ioOther, std::vector<ulmo::sLONG>& ioIDs, bool inFirstOnly);
	void Clear();
	ulmo::sLONG GetCount() const { return fCount; }
	bool IsChanged() const { return fChanged; }
	void SetChanged(bool inChanged) { fChanged = inChanged; }

	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream* inStream) const;
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream* inStream);

private:
	std::multimap<ulmo::sLONG8, ulmo::sLONG> fEntries;
	ulmo::sLONG fCount = 0;
	bool fChanged = false;
};

class VObjectsArrayController : public ulmo::IRefCountable {
public:
	enum EArrayKind : ulmo::sLONG { kArrayUsers = 0, kArrayProcesses = 1, kArrayConsole = 2, kArrayBase = 100 };

	VObjectsArrayController();

	virtual ulmo::sLONG GetArrayKind() const { return kArrayBase; }
	virtual bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion);
	[[nodiscard]] virtual ulmo::VError ReadLinksFromStream(ulmo::VStream* inStream);
	[[nodiscard]] virtual ulmo::VError WriteLinksToStream(ulmo::VStream* inStream);
	virtual void OnObjectRemoved(VObjectController*) {}

	void AddObject(VObjectController* inObject, ulmo::sLONG8 inVersion);
	void RemoveObject(ulmo::sLONG inID, ulmo::sLONG8 inVersion);
	void AddEnded(VObjectController* inObject);
	void RemoveEnded(VObjectController* inObject);
	bool Purge(ulmo::sLONG8 inVersion);
	void Compact(ulmo::sLONG8 inVersion);
	void GetChangesSince(ulmo::sLONG8 inVersion, IDToVersionMap& outAdded, IDToVersionMap& outRemoved);
	std::vector<ulmo::VString> GetRemovedKeys(ulmo::sLONG inID);
	std::vector<VObjectController*> GetObjects();
	std::vector<VObjectController*> GetObjectsRetained();
	VObjectController* FindObject(ulmo::sLONG inID);
	VObjectController* FindObjectRetained(ulmo::sLONG inID);
	ulmo::sLONG CountGroupedChildren();
	void CollectChangedValues(ulmo::sLONG8 inVersion, std::vector<ulmo::sLONG>& ioValueIDs, std::vector<ulmo::sLONG>& ioObjectIDs);

	// Every value of every object, each retained (VQzServerDataController::ReleaseValues).
	void CollectAllValues(std::vector<VValueController*>& outValues);
	VValueController* FindValueByID(ulmo::sLONG inID);
	VValueController* FindValueByKind(ulmo::sLONG inKind);
	// The array's lock, which the data controller holds through a packet (after its own);
	// while it is held the peeks below find a value or an object without taking it (neither
	// retained).
	void LockArray() { fLock.Lock(); }
	void UnlockArray() { fLock.Unlock(); }
	VValueController* PeekValueByID(ulmo::sLONG inID) const;
	VObjectController* PeekObject(ulmo::sLONG inID) const;
	ulmo::sLONG GetValueCellCount();
	void ResolveAllLinks(bool inForce);
	void ResolveAllValueLinks();

	void AddChild(VObjectController* inParent, VObjectController* inChild);
	void RemoveChild(VObjectController* inParent, VObjectController* inChild);
	void DissolveGroup(VObjectController* inParent);
	void GetGroup(VObjectController* inObject, std::vector<VObjectController*>& outGroup, bool inIncludeParent);

	void SetName(const ulmo::VString& inName);
	void SetListKey(const ulmo::VString& inKey);
	void SetSortKey(const ulmo::VString& inKey);
	ulmo::VString GetListKey();
	ulmo::VString GetSortKey();
	const ulmo::VString& GetName() const { return fName; }
	ulmo::sLONG GetID() const { return fID; }
	bool GetGrouping() const { return fGrouping; }
	const VVersionToIDMultimap& GetAdded() const { return fAdded; }
	const VVersionToIDMultimap& GetRemoved() const { return fRemoved; }

	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream* inStream);
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream* inStream);

protected:
	~VObjectsArrayController() override;
	void Clear();

	ulmo::VCriticalSection fLock;
	// Each group root (its own parent) and the children it holds.
	std::map<VObjectController*, std::vector<VObjectController*>> fGroups;
	// Children are shown inside their group, and roots show the group's totals.
	bool fGrouping = true;

private:
	void RemoveLocked(ulmo::sLONG inID, ulmo::sLONG8 inVersion);
	void IndexValuesLocked(VObjectController& inObject, bool inAdd);

	ulmo::VString fName;
	ulmo::sLONG fID;
	std::vector<VObjectController*> fObjects; // one reference each
	std::unordered_map<ulmo::sLONG, VObjectController*> fObjectsByID;
	// Which object holds each value: its values are made with it.
	std::unordered_map<ulmo::sLONG, VObjectController*> fObjectOfValue;
	std::map<ulmo::sLONG, std::vector<ulmo::VString>> fRemovedKeys;
	VVersionToIDMultimap fRemoved;
	VVersionToIDMultimap fAdded;
	std::vector<VObjectController*> fEndedObjects;
	ulmo::VString fListKey;
	ulmo::VString fSortKey;
};
