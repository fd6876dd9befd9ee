#include "app/application/UserQueries.h"

#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// The token of the current process; outside language processes, process 1's. Null with
// outHasProcess false when neither exists.
VQzSecurityToken* FindToken(bool& outHasProcess)
{
	VQzTask* process = GetCurrentProcessContext();
	if (!process)
		process = FindProcessByNumber(1);
	outHasProcess = process != nullptr;
	return process ? process->GetSecurityToken() : nullptr;
}

// Users of no group but group 0: the groups of the security manager do not exist.
bool IsMemberOfGroup(sLONG inUser, sLONG) { return inUser == 0 || inUser == 1; }

} // namespace

sLONG GetCurrentUserNumber()
{
	if (VQzTask* process = GetCurrentProcessContext()) {
		VQzSecurityToken* token = process->GetSecurityToken();
		return token ? token->GetUserID() : 0;
	}
	// Outside a process: the first user has no password (none has), so the designer.
	return 1;
}

void GetCurrentUserName(VString& outName) { outName.Clear(); }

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
	bool hasProcess = false;
	VQzSecurityToken* token = inToken ? inToken : FindToken(hasProcess);
	if (!token)
		return true;
	return IsMemberOfGroup(token->GetUserID(), inGroup);
}
