#pragma once

// Who the current user is, read from the current language process's security token (process
// 1's outside language processes). Users 0 and 1 are the designer level, 0 to 2 the
// administrator level. Groups are answered by the token (nested groups included).

#include "database/application/VMethodInfo_resource.h"
#include "platform/base/VString.h"

class VSecurityToken;
class VUser;

ulmo::sLONG GetCurrentUserNumber();
// The name the token was issued with; empty without a token.
void GetCurrentUserName(ulmo::VString& outName);
// The user of the current process's token, retained; null with no process, no token or a
// token no users and groups issued.
VUser* GetCurrentUser();
bool IsCurrentUserDesignerLevel();
bool IsCurrentUserAdminLevel();
// Group 0 takes everyone; the designer is in every group; without a token to test, true.
bool IsCurrentUserInGroup(ulmo::sLONG inGroup, VSecurityToken* inToken);

// The owner groups of methods, forms and menu items asked of the current process's token;
// the groups known are the host database's.
class VTokenGroupMembership : public IGroupMembership {
public:
	bool UserInGroup(int32_t inGroup) override;
	bool IsKnownGroup(int32_t inGroup) override;
};
