#include "network/client/NetworkLog.h"

#include "network/client/VQzConnection.h"
#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VString.h"

using namespace ulmo;

void LogNetworkEvent(sLONG inSeverity, const std::string& inMessage, VError inError, VQzConnection* inConnection)
{
	VProcess* process = VProcess::Get();
	VRefPtr<ILogger> logger = process ? process->GetLogger() : VRefPtr<ILogger>();
	if (!logger || !logger->ShouldLog(inSeverity))
		return;
	std::string text = inMessage;
	if (inConnection)
		text += " (" + inConnection->GetPeerIP() + ")";
	VString message;
	message.FromUTF8(text);
	logger->LogMessage(inSeverity, message, MakeOsType("QzCS"), inError);
}
