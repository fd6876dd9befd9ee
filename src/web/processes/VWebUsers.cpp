/*
 * Passes the web layer's questions about users on to the host database's security manager and
 * keeps no users of its own. The manager is fetched anew on each call, since a database may not be
 * there. Without one, logins answer an unknown user, lookups come back empty and the web user is
 * the guest.
 */
#include "web/processes/VWebUsers.h"

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/PropertyListSeams.h"
#include "security/VSecurityManager.h"
#include "web/server/VWebSettings.h"

using namespace ulmo;

VWebUsers& VWebUsers::Get()
{
	static VWebUsers users;
	return users;
}

VSecurityManager* VWebUsers::GetManager() const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database ? database->GetSecurityManager() : nullptr;
}

bool VWebUsers::IsFirstUserPasswordEmpty() const
{
	VSecurityManager* manager = GetManager();
	// No manager counts as no password, so callers must not read true as proof that a first user
	// exists.
	return !manager || manager->IsFirstUserPasswordEmpty();
}

VSecurityToken* VWebUsers::OpenTokenForUserName(const VString& inName, const VString& inPassword, sLONG* outResult, bool inIsDigest) const
{
	VSecurityManager* manager = GetManager();
	if (!manager) {
		if (outResult)
			*outResult = kLoginUnknownUser;
		return nullptr;
	}
	// The manager takes inIsDigest before outResult, the reverse of this method's order.
	return manager->OpenTokenForUserName(inName, inPassword, inIsDigest, outResult);
}

sLONG VWebUsers::CountUsersNamed(const VString& inName) const
{
	VSecurityManager* manager = GetManager();
	// The conditional covers the whole test: 1 needs both a manager and a non-zero number.
	return manager && manager->GetUserIDByName(inName) != 0 ? 1 : 0;
}

VString VWebUsers::GetUserName(sLONG inNumber) const
{
	VString name;
	if (VSecurityManager* manager = GetManager())
		(void)manager->GetUserName(inNumber, name);
	return name;
}

VSecurityToken* VWebUsers::RetainWebUserToken() const
{
	const sLONG user = VWebSettings::Get().GetGenericWebUser();
	VSecurityManager* manager = GetManager();
	// Stays null for a setting of 0 or less, without a manager, or when the manager gives no
	// token; each case ends in a new guest token below.
	VSecurityToken* token = user > 0 && manager ? manager->GetWebToken(user) : nullptr;
	return token ? token : new VSecurityToken(kWebGuestUserNumber);
}

bool VWebUsers::ChangeCurrentUser(VSecurityToken* inToken, sLONG) const
{
	VQzTask* process = GetCurrentProcessContext();
	if (!process)
		return false;
	// A null token is set too: that is how ClearCurrentProcessWebUser drops the user. The answer
	// is then false although the process has changed.
	SetProcessToken(process, inToken);
	return inToken != nullptr;
}

sLONG VWebUsers::GetItemList(sLONG inKind, std::vector<std::pair<sLONG, VString>>& ioList) const
{
	VSecurityManager* manager = GetManager();
	if (!manager)
		return sLONG(ioList.size());
	// Collected apart from ioList, so entries the caller already had stay in front. Any kind but 0
	// takes the second branch.
	std::vector<VSecurityID> items;
	if (inKind == 0)
		manager->GetUserList(0, items);
	else
		manager->GetItemList(0, items);
	for (const VSecurityID& item : items)
		ioList.emplace_back(item.fID, item.fName);
	return sLONG(ioList.size());
}

namespace {

class VHostPropertyListUsers : public IPropertyListUsers {
public:
	sLONG GetItemList(sLONG inKind, std::vector<std::pair<sLONG, VString>>& ioList) override { return VWebUsers::Get().GetItemList(inKind, ioList); }
};

} // namespace

void VWebUsers::InstallPropertyListUsers()
{
	// Must outlive this call, as the slot receives its address; a provider installed earlier is
	// kept.
	static VHostPropertyListUsers sUsers;
	if (!PropertyListUsersSlot().IsInstalled())
		PropertyListUsersSlot().Install(&sUsers);
}
