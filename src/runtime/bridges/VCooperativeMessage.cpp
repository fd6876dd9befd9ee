#include "runtime/bridges/VCooperativeMessage.h"

#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/bridges/VCooperativeExecutor.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

VCooperativeMessage::VCooperativeMessage(const VString& inUserName, const VString& inPassword, uint8_t inOption, sLONG* outUserNumber)
	: fUserName(inUserName)
	, fPassword(inPassword)
	, fOption(inOption)
	, fUserNumber(outUserNumber)
{
}

void VCooperativeMessage::DoExecute()
{
	VRefPtr<VQzSecurityToken> token(BridgeUsersSlot().Get().OpenTokenForUserName(fUserName, fPassword, fOption), false);
	if (!token)
		return;
	if (fUserNumber)
		*fUserNumber = token->GetUserID();
	fResult = true;
}

VError ValidateUserOnMainTask(const VString& inUserName, const VString& inPassword, void* /*inUnused*/, sLONG* outUserNumber)
{
	VRefPtr<VCooperativeMessage> message(new VCooperativeMessage(inUserName, inPassword, 0, outUserNumber), false);
	// A send that times out leaves the result false.
	(void)RunOnMainTask(message.Get());
	return message->GetResult() ? VE_OK : kBridgeBadUser;
}
