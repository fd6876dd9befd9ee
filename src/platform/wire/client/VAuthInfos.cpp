/*
 * Keeps method numbers within the enum and resets credentials, leaving realm and domain untouched.
 */
#include "platform/wire/client/VAuthInfos.h"

namespace ulmo {

void VAuthInfos::SetAuthenticationMethod(sLONG inMethod)
{
	fMethod = (inMethod >= kAuthAny && inMethod <= kAuthNTLM) ? inMethod : kAuthAny;
}

void VAuthInfos::Clear()
{
	fUserName.Clear();
	fPassword.Clear();
	fMethod = kAuthAny;
}

} // namespace ulmo
