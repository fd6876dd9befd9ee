#include "web/processes/VSecurityManager.h"

#include "forms/descriptions/PropertyListSeams.h"
#include "web/server/VWebSettings.h"

using namespace ulmo;

VSecurityManager& VSecurityManager::Get()
{
	static VSecurityManager manager;
	return manager;
}

VQzSecurityToken* VSecurityManager::OpenTokenForUserName(const VString&, const VString&, sLONG* outResult) const
{
	if (outResult)
		*outResult = kOpenUnknownUser;
	return nullptr;
}

sLONG VSecurityManager::CountUsersNamed(const VString&) const { return 0; }

VQzSecurityToken* VSecurityManager::RetainWebUserToken() const
{
	sLONG user = VWebSettings::Get().GetGenericWebUser();
	return new VQzSecurityToken(user > 0 ? user : kWebGuestUserNumber);
}

bool VSecurityManager::ChangeCurrentUser(VQzSecurityToken* inToken, sLONG) const
{
	VQzTask* process = GetCurrentProcessContext();
	if (!inToken || !process)
		return false;
	SetProcessSecurityToken(process, inToken);
	return true;
}

sLONG VSecurityManager::GetItemList(sLONG, std::vector<std::pair<sLONG, VString>>& ioList) const
{
	return sLONG(ioList.size());
}

namespace {

class VSecurityManagerUsers : public IPropertyListUsers {
public:
	sLONG GetItemList(sLONG inKind, std::vector<std::pair<sLONG, VString>>& ioList) override { return VSecurityManager::Get().GetItemList(inKind, ioList); }
};

} // namespace

void VSecurityManager::InstallPropertyListUsers()
{
	static VSecurityManagerUsers sUsers;
	if (!PropertyListUsersSlot().IsInstalled())
		PropertyListUsersSlot().Install(&sUsers);
}
