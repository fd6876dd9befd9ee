#pragma once

// What the server keeps beside a client process's twin: the process's sets and named
// selections, and the server process that runs the methods the client asks to run on the
// server (made at the first of them). That process works on the twin's engine context, so a
// method sees the client's transaction and the records it holds, and runs as the client's user.
// Everything goes with the twin.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <cstdint>
#include <mutex>

class CDBQzBaseContext;
class VQzDatabase;
class VQzServer;
class VSecurityToken;
class VQzServerUser;
class VServerSetLists;
namespace ulmo {
class VStream;
class VTask;
} // namespace ulmo

class VServerTwin final : public ulmo::IRefCountable {
public:
	// A null database runs no method; a null token is no user. The user (may be null) lists
	// the process while it runs. The server (may be null) runs the method processes request 65
	// starts (RunServerMethodTask).
	VServerTwin(VQzServer* inServer, VQzDatabase* inDatabase, CDBQzBaseContext* inEngine, VSecurityToken* inToken, VQzServerUser* inUser, const ulmo::VString& inProcessName, const ulmo::VUUID& inProcessUUID);

	VServerSetLists& GetSetLists() { return *fSetLists; }
	// Request 66 run in the twin's server process: the answer code (the reply written when 0);
	// -1 when no process could run it.
	int16_t ExecuteServerRequest(ulmo::VStream& ioRequest, ulmo::VStream& ioReply);
	// Request 65: a project method the user may run started in a new server process, with the
	// values sent; the reply holds its number (4 bytes), an existing process of the name for a
	// unique start, 0 for an unknown method. -9991 for a method the user may not start.
	int16_t StartMethodProcess(ulmo::VStream& ioRequest, ulmo::VStream& ioReply);
	// The server process's number, 0 before its first method.
	ulmo::sLONG GetProcessNumber() const;

private:
	~VServerTwin() override;
	ulmo::VTask* StartProcess();

	ulmo::VRefPtr<VServerSetLists> fSetLists;
	VQzServer* const fServer;
	VQzDatabase* const fDatabase;
	ulmo::VRefPtr<CDBQzBaseContext> fEngine;
	ulmo::VRefPtr<VSecurityToken> fToken;
	ulmo::VRefPtr<VQzServerUser> fUser;
	const ulmo::VString fProcessName;
	// The client process the twin serves: its task is that process's second.
	const ulmo::VUUID fProcessUUID;
	mutable std::mutex fMutex;
	ulmo::VRefPtr<ulmo::VTask> fTask;
	ulmo::sLONG fProcessNumber = 0;
};

// Requests 68 (inWrite) and 69 on a server process the requesting user's processes run their
// methods in (the number the block names; another's, or none, is refused with -9991): the block
// of the pairs' variable records, each process or interprocess variable written or read in that
// process. A read answers a 4-byte length and a block of a status and the values' records.
int16_t TransferServerProcessVariables(VQzServerUser& inUser, ulmo::VStream& ioRequest, ulmo::VStream& ioReply, bool inWrite);
