/*
 * Runs on the server and turns a client's request into calls on the running monitor. An update
 * request is handed to the monitor to answer; a monitor request is read as three longs, checked
 * for rights and for a local monitor, then either handled as a service or run as an action by
 * AnswerAction. When a monitor request is answered, the reply begins with an eight-byte status;
 * one that cannot be read gets no reply.
 */
#include "monitor/model/MonitorRequests.h"

#include "monitor/data/VQzServerDataController.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VStream.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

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

namespace {

void AnswerAction(VQzMonitor& ioMonitor, sLONG inAction, sLONG inArgument, sLONG inBagFlag, VStream& inRequest, VStream& outReply, const VUUID* inUser)
{
	VValueBag options;
	// A flag of 0 leaves the bag empty, and the two attributes below are still dealt with. The
	// stream's error is tested after them, so an unreadable bag ends without a reply and without
	// running the action.
	if (inBagFlag > 0)
		(void)inRequest.GetValue(options);
	// Whatever the bag said, the action is the remote administrator's.
	options.SetBool("IsRemoteAction", true);
	if (inUser)
		options.SetVUUID("RemoteUserUUID", *inUser);
	else
		options.RemoveAttribute("RemoteUserUUID");
	if (inRequest.GetLastError() != VE_OK)
		return;
	VValueBag answer;
	sLONG8 result = ioMonitor.ExecuteAction(inAction, inArgument, &options, &answer);
	outReply.PutLong8(result);
	// The byte tells the client whether a bag follows. A posted action has left none, so it is
	// answered with status 0 and byte 0.
	if (answer.IsEmpty()) {
		outReply.PutByte(0);
	} else {
		outReply.PutByte(1);
		outReply.PutValue(answer);
	}
}

} // namespace

void HandleMonitorRequest(VStream& inRequest, VStream& outReply, const VMonitorRequester& inRequester)
{
	sLONG action = inRequest.GetLong();
	sLONG argument = inRequest.GetLong();
	sLONG bagFlag = inRequest.GetLong();
	if (inRequest.GetLastError() != VE_OK)
		return;
	if (!inRequester.fAdministrator) {
		outReply.PutLong8(kMonitorStatusRefused);
		return;
	}
	VRefPtr<VQzMonitor> monitor(GetMonitor());
	IQzMonitorDelegate* delegate = monitor->GetDelegate();
	if (!monitor->GetDataController() || monitor->IsRemote() || !delegate || !delegate->IsLocal())
		return;
	const VUUID* user = inRequester.fUser;
	switch (action) {
	case kMonitorServiceGetRunningAction: {
		sLONG running = 0;
		bool busy = delegate->GetRunningAction(&running);
		outReply.PutLong8(0);
		outReply.PutByte(busy ? 1 : 0);
		outReply.PutLong(running);
		break;
	}
	case kMonitorServiceAbortProgress:
		outReply.PutLong8(0);
		monitor->AbortProgress();
		break;
	case kMonitorServiceAddClient:
		// The client and watch services write no reply, and a requester without a UUID is passed
		// over: there is nothing to register it under.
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
		// Period comes before duration in the request, the order in which the client's
		// SetValueHistory sends them, while the method takes duration first; changing one side
		// alone would exchange the two values.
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
		AnswerAction(*monitor, action, argument, bagFlag, inRequest, outReply, user);
		break;
	}
}
