#pragma once

// Stand-in for the web process pool and the web sessions, until they are built: every
// exchange gets a fresh cooperative web process (kind -3) that serves one message and ends.
// No session outlives its request, so nothing is kept between requests.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"

namespace ulmo {
class IHTTPResponse;
class VMessage;
}

constexpr ulmo::sLONG kWebProcessType = -3;

class VQzWebProcess : public ulmo::IRefCountable {
public:
	VQzWebProcess(const ulmo::VString& inName, const ulmo::VUUID& inUserUUID);

	// Sends the message to a new process of this web process and waits for its answer, at
	// least 300 seconds (the inactive process time-out when longer). 503 'HTTP' when no process
	// can be made or it did not answer in time.
	[[nodiscard]] ulmo::VError Execute(ulmo::VMessage* inMessage);

protected:
	~VQzWebProcess() override = default;

private:
	const ulmo::VString fName;
	const ulmo::VUUID fUserUUID;
};

// A session is itself a web process.
class VQzWebSession : public VQzWebProcess {
public:
	using VQzWebProcess::VQzWebProcess;
};

class VQzWebSessionManager {
public:
	static VQzWebSessionManager& Get();

	// The exchange's session (one reference in outSession): 500 'HTTP' without response.
	[[nodiscard]] ulmo::VError GetWebSession(ulmo::IHTTPResponse* inResponse, VQzWebSession** outSession);
	// Gives back the session taken for the exchange.
	void EndSessionRequest(VQzWebSession* inSession);
	// A plain web process (one reference), null when none can be had.
	VQzWebProcess* AcquireWebProcess(ulmo::sLONG inTimeout, const ulmo::VString& inName, const ulmo::VUUID& inUserUUID, bool inCooperative);
	void ReleaseWebProcess(VQzWebProcess* inProcess);
	// No session lasts: nothing to expire.
	void ExpireAllSessions() {}
};
