#include "network/users/VStructureUsers.h"

#include "security/VSecurityManager.h"

using namespace ulmo;

VStructureUsers::VStructureUsers(VSecurityManager& inManager)
	: fManager(inManager)
{}

sLONG VStructureUsers::CheckPassword(const std::string& inUserName, const std::string& inPassword)
{
	VString name;
	name.FromUTF8(inUserName);
	VString password;
	password.FromUTF8(inPassword);
	sLONG result = kLoginUnknownUser;
	VRefPtr<VSecurityToken> token(fManager.OpenTokenForUserName(name, password, false, &result), false);
	password.Clear();
	return token ? token->GetUserID() : 0;
}

VSecurityToken* VStructureUsers::RetainUserToken(sLONG inUser)
{
	return fManager.GetTokenForUserID(inUser);
}
