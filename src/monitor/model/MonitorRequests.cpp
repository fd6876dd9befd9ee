#include "monitor/model/MonitorRequests.h"

#include "monitor/data/VQzServerDataController.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VStream.h"
#include "platform/base/VUUID.h"

using namespace ulmo;

void HandleMonitorUpdateRequest(VStream& inRequest, VStream& outReply, const VMonitorRequester& inRequester)
{
	if (!inRequester.fAdministrator) {
		outReply.PutLong8(VQzServerDataController::kNoUpdateMark);
		return;
	}
	VRefPtr<VQzMonitor> monitor(GetMonitor());
	monitor->AnswerUpdateRequest(inRequest, outReply, inRequester.fUser);
}

void HandleMonitorRequest(VStream& inRequest, VStream& outReply, const VMonitorRequester& inRequester)
{
	sLONG action = inRequest.GetLong();
	(void)inRequest.GetLong(); // the argument, for the actions
	(void)inRequest.GetLong(); // the bag flag, likewise
	if (inRequest.GetLastError() != VE_OK)
		return;
	if (!inRequester.fAdministrator) {
		outReply.PutLong8(kMonitorStatusRefused);
		return;
	}
	VRefPtr<VQzMonitor> monitor(GetMonitor());
	if (!monitor->GetDataController() || monitor->IsRemote())
		return;
	const VUUID* user = inRequester.fUser;
	switch (action) {
	case kMonitorServiceAddClient:
		if (user)
			monitor->AddClient(*user);
		break;
	case kMonitorServiceRemoveClient:
		if (user)
			monitor->RemoveClient(*user);
		break;
	case kMonitorServiceStartWatching:
	case kMonitorServiceStopWatching: {
		sLONG kind = inRequest.GetLong();
		if (!user || inRequest.GetLastError() != VE_OK)
			break;
		if (action == kMonitorServiceStartWatching)
			monitor->StartWatching(*user, kind);
		else
			monitor->StopWatching(*user, kind);
		break;
	}
	case kMonitorServiceGetUpdateInterval:
		outReply.PutLong8(0);
		outReply.PutLong(monitor->GetUpdateInterval());
		break;
	case kMonitorServiceSetUpdateInterval: {
		sLONG interval = inRequest.GetLong();
		if (inRequest.GetLastError() != VE_OK)
			break;
		outReply.PutLong8(0);
		monitor->SetUpdateInterval(interval);
		break;
	}
	case kMonitorServiceSetCompactPeriod: {
		sLONG period = inRequest.GetLong();
		if (inRequest.GetLastError() != VE_OK)
			break;
		outReply.PutLong8(0);
		monitor->SetCompactPeriod(period);
		break;
	}
	case kMonitorServiceSetValueHistory: {
		sLONG kind = inRequest.GetLong();
		sLONG period = inRequest.GetLong();
		sLONG duration = inRequest.GetLong();
		if (inRequest.GetLastError() != VE_OK)
			break;
		outReply.PutLong8(0);
		monitor->SetValueHistory(kind, duration, period);
		break;
	}
	default:
		break;
	}
}
