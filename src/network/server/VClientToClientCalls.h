#pragma once

// Client-to-client calls on the server: the clients registered under a name (one record a
// connection) and the calls queued for them, requests 74 to 78. Each connection is served on
// a thread of its own, so one lock guards both lists.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

class VQzServerUser;

namespace ulmo {
class VStream;
}

// Requests of client-to-client calls.
enum : int16_t {
	kRequestRegisterClient = 74,
	kRequestUnregisterClient = 75,
	kRequestListRegisteredClients = 76,
	kRequestExecuteOnClient = 77,
	kRequestFetchClientCall = 78
};

// The kind of the message that tells a registered client a call waits for it.
constexpr const char* kClientCallPendingKind = "c2c_notifyHasMethodToExecute";

// The calls waiting on the server at most, and the parameter bytes they hold together.
constexpr size_t kMaxQueuedClientCalls = 4096;
constexpr size_t kMaxQueuedClientCallBytes = 64u * 1024 * 1024;

// A client registered under a name by its connection.
struct CCClient {
	ulmo::VString fClientName;
	ulmo::VString fUserName;
	ulmo::sLONG fConnectionKey = 0;
	ulmo::sLONG fPendingCalls = 0;
	// The server user of the connection, whose service connection is told of its calls.
	ulmo::VRefPtr<VQzServerUser> fUser;
};

// A queued call: what to run, from whom, and the connections it has still to reach.
struct VClientToClientProc {
	ulmo::VString fMethodName;
	ulmo::VString fTargetName;
	ulmo::sLONG fParameterCount = 0;
	std::vector<ulmo::uBYTE> fParameters;
	ulmo::sLONG fSerial = 0;
	ulmo::VString fOrigin;
	ulmo::VUUID fCallerUUID{ false };
	ulmo::VString fCallerAddress;
	// 0 once delivered to that connection.
	std::vector<ulmo::sLONG> fTargetKeys;
	ulmo::sLONG fRemainingTargets = 0;
};

// Who sent a request.
struct VClientCallSender {
	ulmo::sLONG fConnectionKey = 0;
	VQzServerUser* fUser = nullptr;
	ulmo::VUUID fConnectionUUID{ false };
	ulmo::VString fPeerAddress;
};

class VClientToClientRegistry {
public:
	// Whether the user may have the method run: checked for the caller before a call is
	// queued, and for each target before it is handed the call.
	using MethodCheck = std::function<bool(VQzServerUser* inUser, const ulmo::VString& inMethod)>;
	// Tells a registered client (its connection's user, null when none) that a call waits.
	using Notifier = std::function<void(VQzServerUser* inUser, ulmo::sLONG inConnectionKey)>;

	// Each handler reads its request, writes its reply's payload and answers the status.
	int16_t HandleRegisterClientRequest(ulmo::VStream& ioRequest, ulmo::VStream& ioReply, const VClientCallSender& inSender);
	int16_t HandleUnregisterClientRequest(const VClientCallSender& inSender);
	int16_t HandleListRegisteredClientsRequest(ulmo::VStream& ioReply) const;
	// -9991 when the caller may not run the method; -108 when the queue is full; a call no
	// client is registered for is dropped.
	int16_t HandleExecuteOnClientRequest(ulmo::VStream& ioRequest, const VClientCallSender& inSender, const MethodCheck& inCallerMayRun, const Notifier& inNotify);
	// The oldest call queued for the sender. A call whose method the sender's user may not
	// run is taken from it without being handed over.
	int16_t HandleFetchClientCallRequest(ulmo::VStream& ioReply, const VClientCallSender& inSender, const MethodCheck& inTargetMayRun);

	// The connection's session ended: its record goes, and its calls lose it as a target.
	void ForgetConnection(ulmo::sLONG inConnectionKey);

	size_t CountRegisteredClients() const;
	size_t CountQueuedCalls() const;

private:
	void WriteRegisteredClients(ulmo::VStream& ioReply) const;
	CCClient* FindClient(ulmo::sLONG inConnectionKey);
	// The oldest call the connection is still a target of; end() when none.
	std::list<VClientToClientProc>::iterator FindCallForClient(ulmo::sLONG inConnectionKey);
	void RemoveClientFromCalls(ulmo::sLONG inConnectionKey);
	// The key's entry of the call delivered; the call goes once none is left.
	void RemoveTarget(std::list<VClientToClientProc>::iterator inCall, ulmo::sLONG inConnectionKey);

	mutable std::mutex fMutex;
	// Newest first.
	std::list<CCClient> fClients;
	std::list<VClientToClientProc> fCalls;
	size_t fQueuedBytes = 0;
	ulmo::sLONG fSerial = 0;
};
