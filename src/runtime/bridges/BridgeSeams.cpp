#include "runtime/bridges/BridgeSeams.h"

#include "runtime/bridges/BridgeErrors.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

VError VNoBridgeMethods::RunCall(VBridgeMethodCall&, bool) { return kBridgeNoSuchMethod; }

void VUserTable::AddUser(const VString& inName, const VString& inPassword, sLONG inNumber) { fUsers[inName] = { inPassword, inNumber }; }

VSecurityToken* VUserTable::OpenTokenForUserName(const VString& inName, const VString& inPassword, uint8_t)
{
	auto found = fUsers.find(inName);
	if (found == fUsers.end() || !found->second.fPassword.EqualToStringRaw(inPassword))
		return nullptr;
	return new VSecurityToken(found->second.fNumber);
}

QZ_DEFINE_SERVICE_SLOT(IBridgeMethods, VNoBridgeMethods, BridgeMethodsSlot);

QZ_DEFINE_SERVICE_SLOT(IBridgeUsers, VNoBridgeUsers, BridgeUsersSlot);
