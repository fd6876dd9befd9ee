#pragma once

// The user a process acts for: a token the users and groups manager issues at a login and a
// process holds; a new process gets its creator's. It never changes once made. Its groups are
// asked of the manager that issued it (retained, so that a token outlives no answer).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

// What a token asks of the users and groups that issued it.
class ISecurityTokenIssuer : public ulmo::IRefCountable {
public:
	// Whether the id is a member of the group, through nested groups too.
	virtual bool IsMemberOfGroup(ulmo::sLONG inGroup, ulmo::sLONG inID) = 0;
	// The "owner" of the group of the id; 0 for none.
	virtual ulmo::sLONG GetGroupOwner(ulmo::sLONG inID) = 0;

protected:
	~ISecurityTokenIssuer() override = default;
};

class VSecurityToken : public ulmo::IRefCountable {
public:
	// A token no manager issued (a bridge user, the web guest): in no group but group 0.
	explicit VSecurityToken(ulmo::sLONG inUserID, const ulmo::VString& inUserName = ulmo::VString())
		: fUserID(inUserID)
		, fUserName(inUserName)
	{}
	VSecurityToken(ISecurityTokenIssuer* inIssuer, ulmo::sLONG inUserID, const ulmo::VString& inUserName)
		: fIssuer(inIssuer)
		, fUserID(inUserID)
		, fUserName(inUserName)
	{}

	ulmo::sLONG GetUserID() const { return fUserID; }
	bool GetUserName(ulmo::VString& outName) const
	{
		outName = fUserName;
		return true;
	}
	const ulmo::VString& GetUserName() const { return fUserName; }
	bool IsBuiltInUser() const { return fUserID >= 0 && fUserID <= 2; }
	bool IsFirstUser() const { return fUserID == 0 || fUserID == 1; }
	// Group 0 takes everyone and user 1 (the designer) is in every group; user 0 is no user
	// and a token no manager issued belongs to no other group.
	bool BelongsToGroup(ulmo::sLONG inGroup) const
	{
		if (inGroup == 0 || fUserID == 1)
			return true;
		return fUserID != 0 && fIssuer && fIssuer->IsMemberOfGroup(inGroup, fUserID);
	}
	ulmo::sLONG GetGroupOwnerForID() const { return fIssuer ? fIssuer->GetGroupOwner(fUserID) : 0; }
	ISecurityTokenIssuer* GetIssuer() const { return fIssuer.Get(); }

private:
	const ulmo::VRefPtr<ISecurityTokenIssuer> fIssuer;
	const ulmo::sLONG fUserID;
	const ulmo::VString fUserName;
};
