#include "app/application/UserQueries.h"

#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// The token of the current process; outside language processes, process 1's. Null when
// neither exists or the process has none.
VRefPtr<VQzSecurityToken> FindToken()
{
	if (VQzTask* process = GetCurrentProcessContext())
		return VRefPtr<VQzSecurityToken>(process->GetSecurityToken(), false);
	VRefPtr<VQzTask> first(FindProcessByNumber(1), false);
	return VRefPtr<VQzSecurityToken>(first ? first->GetSecurityToken() : nullptr, false);
}

// Users of no group but group 0: the groups of the security manager do not exist.
bool IsMemberOfGroup(sLONG inUser, sLONG) { return inUser == 0 || inUser == 1; }

} // namespace

sLONG GetCurrentUserNumber()
{
	if (VQzTask* process = GetCurrentProcessContext()) {
		VRefPtr<VQzSecurityToken> token(process->GetSecurityToken(), false);
		return token ? token->GetUserID() : 0;
	}
	// Outside a process: the first user has no password (none has), so the designer.
	return 1;
}

void GetCurrentUserName(VString& outName) { outName.Clear(); }

VUser* GetCurrentUser()
{
	VQzTask* process = GetCurrentProcessContext();
	if (!process)
		return nullptr;
	VRefPtr<VQzSecurityToken> token(process->GetSecurityToken(), false);
	return token ? RetainRefCountable(token->GetUser()) : nullptr;
}

bool IsCurrentUserDesignerLevel()
{
	if (!GetCurrentProcessContext())
		return true;
	const sLONG user = GetCurrentUserNumber();
	return user == 0 || user == 1;
}

bool IsCurrentUserAdminLevel()
{
	if (!GetCurrentProcessContext())
		return true;
	const sLONG user = GetCurrentUserNumber();
	return user >= 0 && user <= 2;
}

bool IsCurrentUserInGroup(sLONG inGroup, VQzSecurityToken* inToken)
{
	if (inGroup == 0)
		return true;
	VRefPtr<VQzSecurityToken> found = inToken ? VRefPtr<VQzSecurityToken>() : FindToken();
	VQzSecurityToken* token = inToken ? inToken : found.Get();
	if (!token)
		return true;
	return IsMemberOfGroup(token->GetUserID(), inGroup);
}
