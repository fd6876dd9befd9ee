#pragma once

// The users and groups of one provider: kind 0 (positive ids) or kind 1 (negative ids), over
// a bag with the element arrays "user" and "user_group" and the store's "version".

#include "security/VItemsIndex.h"

#include <memory>

class VSecurityProvider : public ulmo::IRefCountable {
public:
	// Kind 0: users from 1, groups from 15001; kind 1: users from -11, groups from -15001.
	VSecurityProvider(ulmo::sLONG inKind, ulmo::VValueBag* inBag);

	ulmo::sLONG GetKind() const { return fKind; }
	bool IsModified() const;
	void SetModified() { fModified = true; }
	void ClearModified();

	// A bag without "user" or "user_group" gets an empty one and marks the provider modified.
	void SetBag(ulmo::VValueBag* inBag);
	ulmo::VValueBag* GetBag() const { return fBag.Get(); }
	ulmo::sLONG GetVersion() const { return fBag ? fBag->GetLongOrDefault("version", 0) : 0; }
	void SetVersion(ulmo::sLONG inVersion);

	VItemsIndex<VUser>& Users() { return *fUsers; }
	const VItemsIndex<VUser>& Users() const { return *fUsers; }
	VItemsIndex<VGroup>& Groups() { return *fGroups; }
	const VItemsIndex<VGroup>& Groups() const { return *fGroups; }

	ulmo::VRefPtr<VUser> GetUserByID(ulmo::sLONG inID) const { return fUsers->GetByID(inID); }
	ulmo::VRefPtr<VGroup> GetGroupByID(ulmo::sLONG inID) const { return fGroups->GetByID(inID); }
	ulmo::VRefPtr<VUser> FindUserByName(const ulmo::VString& inName) const { return fUsers->FindByName(inName); }
	ulmo::VRefPtr<VGroup> FindGroupByName(const ulmo::VString& inName) const { return fGroups->FindByName(inName); }
	ulmo::VRefPtr<VUser> NewUser(const ulmo::VString& inName) { return fUsers->NewItem(inName); }
	ulmo::VRefPtr<VGroup> NewGroup(const ulmo::VString& inName) { return fGroups->NewItem(inName); }
	ulmo::sLONG CountUsers() const { return fUsers->GetCount(); }
	ulmo::sLONG CountGroups() const { return fGroups->GetCount(); }

	// The group (magnitude above 15000) or user of the id.
	bool Exists(ulmo::sLONG inID) const;
	void Remove(ulmo::sLONG inID);
	// One member entry of the id out of every group; whether a group changed.
	bool RemoveFromAllGroups(ulmo::sLONG inID);
	void RebuildFreeIDs();
	// The bag in the bag stream form; false when the stream fails.
	bool WriteToBytes(std::vector<ulmo::uBYTE>& outBytes) const;

private:
	~VSecurityProvider() override = default;

	const ulmo::sLONG fKind;
	std::unique_ptr<VItemsIndex<VGroup>> fGroups;
	std::unique_ptr<VItemsIndex<VUser>> fUsers;
	bool fModified = false;
	ulmo::VRefPtr<ulmo::VValueBag> fBag;
};

// A bag in the bag stream form; false when the stream fails.
bool WriteBagBytes(const ulmo::VValueBag& inBag, std::vector<ulmo::uBYTE>& outBytes);
// A bag read from the bag stream form; null when the bytes are not one.
ulmo::VRefPtr<ulmo::VValueBag> ReadBagBytes(const void* inBytes, size_t inSize);
