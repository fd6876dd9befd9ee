/*
 * Passes preedit and committed text to one current client, held by a plain pointer, so a client
 * must call RemoveClient before it is destroyed.
 */
#include "platform/panes/VIMEManager.h"

namespace ulmo {

VIMEManager& VIMEManager::Get()
{
	static VIMEManager manager;
	return manager;
}

void VIMEManager::SetClient(IIMEClient* inClient)
{
	// The old client's preedit is ended first; its later Compose and Commit calls would go
	// elsewhere.
	if (fClient && fClient != inClient && fComposing)
		fClient->IMESetMarkedText(VString(), 0);
	fClient = inClient;
	fComposing = false;
}

void VIMEManager::RemoveClient(IIMEClient* inClient)
{
	if (fClient == inClient) {
		fClient = nullptr;
		fComposing = false;
	}
}

bool VIMEManager::Compose(const VString& inText, sLONG inCursor)
{
	if (!fClient)
		return false;
	fComposing = !inText.IsEmpty();
	fClient->IMESetMarkedText(inText, inCursor);
	return true;
}

bool VIMEManager::Commit(const VString& inText)
{
	if (!fClient)
		return false;
	fComposing = false;
	fClient->IMECommitText(inText);
	return true;
}

} // namespace ulmo
