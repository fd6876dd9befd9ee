#pragma once

// Who the current user is, read from the current language process's security token (process
// 1's outside language processes). Users 0 and 1 are the designer level, 0 to 2 the
// administrator level. No security manager exists yet: no user has a password, a name or a
// group besides the designer's all of them.

#include "platform/base/VString.h"

class VQzSecurityToken;
class VUser;

ulmo::sLONG GetCurrentUserNumber();
// Empty: no security manager gives names.
void GetCurrentUserName(ulmo::VString& outName);
// The user object of the current process's token, retained; null with no process or no token.
VUser* GetCurrentUser();
bool IsCurrentUserDesignerLevel();
bool IsCurrentUserAdminLevel();
// Group 0 takes everyone; users 0 and 1 are in every group; without a token to test, true.
bool IsCurrentUserInGroup(ulmo::sLONG inGroup, VQzSecurityToken* inToken);
