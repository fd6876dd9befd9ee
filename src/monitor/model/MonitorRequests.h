#pragma once

// The server's side of the monitor's two client/server requests: the update request (84),
// answered with an update packet, and the monitor request (85), whose services register a
// remote administrator, its watch lists and the monitor's settings. Only an administrator is
// served: anyone else gets the no-update mark (84) or the refusal status (85), and nothing is
// done.

#include "platform/base/VTypes.h"

namespace ulmo {
class VStream;
class VUUID;
}

enum EMonitorService : ulmo::sLONG {
	kMonitorServiceGetRunningAction = 12,
	kMonitorServiceAbortProgress = 13,
	kMonitorServiceAddClient = 14,
	kMonitorServiceRemoveClient = 15,
	kMonitorServiceStartWatching = 16,
	kMonitorServiceStopWatching = 17,
	kMonitorServiceGetUpdateInterval = 18,
	kMonitorServiceSetUpdateInterval = 19,
	kMonitorServiceSetCompactPeriod = 20,
	kMonitorServiceSetValueHistory = 21,
};

// The status of a monitor request refused to a user who is no administrator.
constexpr ulmo::sLONG8 kMonitorStatusRefused = -9991;

// Who asks: the server user's UUID (null without one) and whether it is an administrator.
struct VMonitorRequester {
	const ulmo::VUUID* fUser = nullptr;
	bool fAdministrator = false;
};

void HandleMonitorUpdateRequest(ulmo::VStream& inRequest, ulmo::VStream& outReply, const VMonitorRequester& inRequester);
// Answers nothing while the monitor does not run on this server's own database with its
// local delegate. Any code but the services is an administration action, run through the
// action entry with the options bag marked as a remote administrator's.
void HandleMonitorRequest(ulmo::VStream& inRequest, ulmo::VStream& outReply, const VMonitorRequester& inRequester);
