#pragma once

// One monitored object (a connected user, a running process, a console entry): a bag of value
// controllers, one per attribute, kept in exactly one objects array, which may group it under
// a parent. The kinds derive from it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace ulmo {
class VStream;
}
class VObjectsArrayController;
class VValueController;

class VObjectController : public ulmo::IRefCountable {
public:
	enum EKind : ulmo::sLONG { kKindUser = 0, kKindProcess = 1, kKindConsole = 2 };

	VObjectController();
	explicit VObjectController(const ulmo::VString& inName);

	virtual bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion);
	virtual void CheckEnded() {}
	// A parent that would close a cycle of references is not taken.
	virtual void SetParent(VObjectController* inParent, bool inSilent);
	virtual void ResolveParent();
	virtual ulmo::sLONG GetKind() const = 0;
	virtual ulmo::sLONG GetValueCount() const = 0;
	[[nodiscard]] virtual ulmo::VError ReadFromStream(ulmo::VStream* inStream, ulmo::sLONG inParameter = 0);
	[[nodiscard]] virtual ulmo::VError WriteToStream(ulmo::VStream* inStream, ulmo::sLONG inParameter = 0) const;

	const ulmo::VString& GetName() const { return fName; }
	ulmo::sLONG GetID() const { return fID; }
	const ulmo::VString& GetFullKey();
	const ulmo::VString& GetIDKey();
	void SetArray(VObjectsArrayController* inArray);
	VObjectsArrayController* GetArray() const { return fArray; }

	void AddValue(VValueController* inValue);
	// Retained for the caller, or null.
	VValueController* FindValueByID(ulmo::sLONG inID) const;
	// The same, not retained.
	VValueController* PeekValueByID(ulmo::sLONG inID) const;
	VValueController* FindValueByKind(ulmo::sLONG inKind) const;
	void GetValues(std::vector<VValueController*>& outValues, bool inRetain) const;
	void CollectChangedValueIDs(ulmo::sLONG8 inVersion, std::vector<ulmo::sLONG>& ioIDs, bool* outFound) const;
	void CollectKeys(std::vector<ulmo::VString>& ioKeys);
	void RequestValuesRefresh(bool inForce);

	void SetEnded(bool inEnded);
	bool IsEnded() const { return fEnded; }
	void SetParentID(ulmo::sLONG inID);
	void SetGrouped(bool inGrouped);
	void UpdateGrouping();
	bool IsGrouped() const { return fGrouped; }
	bool IsGroupedChild() const { return fParent && fGrouped && fParent != this; }
	bool HasGroupParent() const { return fGrouped && fParent; }
	bool IsOwnParent() const { return fParent == this; }
	VObjectController* GetParent() const { return fParent; }
	ulmo::sLONG GetParentID() const { return fParentID; }
	bool GetLinksChanged() const { return fLinksChanged; }
	void ClearLinksChanged() { fLinksChanged = false; }
	void ResolveValueLinks(bool inForce);
	bool IsUpdatedOnce() const { return fUpdatedOnce; }

protected:
	~VObjectController() override;

	bool fUpdatedOnce = false;

private:
	// Whether following the parents from this object reaches inObject.
	bool HasAncestor(const VObjectController* inObject) const;

	ulmo::VString fName;
	ulmo::sLONG fID;
	ulmo::VString fFullKey;
	ulmo::VString fIDKey;
	bool fFullKeyDirty = false;
	std::unordered_map<ulmo::VString, VValueController*> fValuesByKey;
	std::map<ulmo::sLONG, VValueController*> fValuesByID;
	std::vector<VValueController*> fValues; // one reference each
	bool fEnded = false;
	VObjectsArrayController* fArray = nullptr;
	VObjectController* fParent = nullptr; // retained unless this
	ulmo::sLONG fParentID = 0;
	bool fLinksChanged = false;
	bool fGrouped = true;
};

// The empty object of a kind, to be read from a stream; null for a kind no class serves.
VObjectController* CreateObjectController(ulmo::sLONG inKind);
