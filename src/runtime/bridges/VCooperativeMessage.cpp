#include "runtime/bridges/VCooperativeMessage.h"

#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/bridges/VCooperativeExecutor.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

VCooperativeMessage::VCooperativeMessage(const VString& inUserName, const VString& inPassword, uint8_t inOption)
	: fUserName(inUserName)
	, fPassword(inPassword)
	, fOption(inOption)
{
}

void VCooperativeMessage::DoExecute()
{
	VRefPtr<VSecurityToken> token(BridgeUsersSlot().Get().OpenTokenForUserName(fUserName, fPassword, fOption), false);
	if (!token)
		return;
	fUserNumber.store(token->GetUserID());
	fResult.store(true);
}

VError ValidateUserOnMainTask(const VString& inUserName, const VString& inPassword, void* /*inUnused*/, sLONG* outUserNumber)
{
	VRefPtr<VCooperativeMessage> message(new VCooperativeMessage(inUserName, inPassword, 0), false);
	// A send that timed out counts as a refusal, whatever the message does later.
	if (RunOnMainTask(message.Get()) != VE_OK || !message->GetResult())
		return kBridgeBadUser;
	if (outUserNumber)
		*outUserNumber = message->GetUserNumber();
	return VE_OK;
}
