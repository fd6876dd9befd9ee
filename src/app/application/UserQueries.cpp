#include "app/application/UserQueries.h"

#include "database/application/VQzDatabase.h"
#include "runtime/tasks/VQzTask.h"
#include "security/VSecurityManager.h"

using namespace ulmo;

namespace {

// The token of the current process; outside language processes, process 1's. Null when
// neither exists or the process has none.
VRefPtr<VSecurityToken> FindToken()
{
	if (VQzTask* process = GetCurrentProcessContext())
		return VRefPtr<VSecurityToken>(process->GetSecurityToken(), false);
	VRefPtr<VQzTask> first(FindProcessByNumber(1), false);
	return VRefPtr<VSecurityToken>(first ? first->GetSecurityToken() : nullptr, false);
}

} // namespace

sLONG GetCurrentUserNumber()
{
	if (VQzTask* process = GetCurrentProcessContext()) {
		VRefPtr<VSecurityToken> token(process->GetSecurityToken(), false);
		return token ? token->GetUserID() : 0;
	}
	// Outside a process: the application's own start, the files' owner, so the designer.
	return 1;
}

void GetCurrentUserName(VString& outName)
{
	VRefPtr<VSecurityToken> token = FindToken();
	outName = token ? token->GetUserName() : VString();
}

VUser* GetCurrentUser()
{
	VQzTask* process = GetCurrentProcessContext();
	VRefPtr<VSecurityToken> token(process ? process->GetSecurityToken() : nullptr, false);
	VSecurityManager* manager = token ? dynamic_cast<VSecurityManager*>(token->GetIssuer()) : nullptr;
	return manager ? manager->GetUserByID(token->GetUserID()).Forget() : nullptr;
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

bool IsCurrentUserInGroup(sLONG inGroup, VSecurityToken* inToken)
{
	if (inGroup == 0)
		return true;
	VRefPtr<VSecurityToken> found = inToken ? VRefPtr<VSecurityToken>() : FindToken();
	VSecurityToken* token = inToken ? inToken : found.Get();
	if (!token)
		return true;
	return token->BelongsToGroup(inGroup);
}

bool VTokenGroupMembership::UserInGroup(int32_t inGroup)
{
	// A security answer: without a token to ask, only group 0 takes the caller.
	VRefPtr<VSecurityToken> token = FindToken();
	return inGroup == 0 || (token && token->BelongsToGroup(inGroup));
}

bool VTokenGroupMembership::IsKnownGroup(int32_t inGroup)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VSecurityManager* manager = database ? database->GetSecurityManager() : nullptr;
	// While no structure's users are loaded a stored owner group is kept as it is.
	return !manager || manager->GetGroupByID(inGroup);
}
