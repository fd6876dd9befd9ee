/*
 * Routes a parameter block to the operation its selector names, after checking that the session
 * and the manager which that operation relies on exist. Init creates the one CommManager and
 * Shutdown ends it; in between, the handlers here read and change its ports, kinds, rules,
 * listeners and connections. Results go back in the block itself. An operation that cannot finish
 * leaves its block pending, and Idle moves connections, raw connections and a running search
 * forward until such blocks are completed.
 */
#include "network/oldtransport/CommDispatch.h"

#include "network/oldtransport/CommManager.h"
#include "network/oldtransport/CommSecurity.h"

#include <algorithm>
#include <utility>
#include <arpa/inet.h>
#include <cstring>
#include <unistd.h>

namespace oldtransport {

namespace {

// Length first, then the five characters. Init hands out a pointer to it, so it has to outlive the
// call.
const uint8_t kComponentVersion[] = { 5, 'v', '2', '0', '0', '4' };

// The first byte is the length, cut to inMaximum: a length byte of 40 with a maximum of 31 yields
// 31 characters. Null yields an empty string.
std::string LengthPrefixed(const uint8_t* inText, size_t inMaximum)
{
	if (!inText)
		return {};
	return std::string(reinterpret_cast<const char*>(inText + 1), std::min<size_t>(inText[0], inMaximum));
}

// Writes the kind with its length byte in front, so the caller's buffer needs one byte more than
// the text: 32 for the longest kind SetParam stores. A buffer in data wins over an address passed
// in value, which has room for 32 bits.
int32_t GetKind(const std::string& inKind, CommPB& ioPB)
{
	auto* buffer = reinterpret_cast<uint8_t*>(uintptr_t(uint32_t(ioPB.value)));
	if (ioPB.data)
		buffer = static_cast<uint8_t*>(ioPB.data);
	if (!buffer)
		return ioPB.result = kCommNoConnection;
	buffer[0] = uint8_t(inKind.size());
	std::memcpy(buffer + 1, inKind.data(), inKind.size());
	return ioPB.result = 0;
}

int32_t Init(CommPB& ioPB)
{
	// Set before the check for a manager, so a repeated Init replaces the security object yet
	// keeps the running manager and its connections. Such a repeat leaves code, lengthName and
	// value as they came.
	SetCommSecurity(static_cast<Security*>(ioPB.security));
	if (GetCommManager())
		return ioPB.result = 0;
	if (!SockStartup())
		return ioPB.result = kCommStartupFailed;
	// Opened just to learn whether the system grants IPv4 stream sockets, before a manager exists
	// that would have to be undone.
	int trial = ::socket(AF_INET, SOCK_STREAM, 0);
	if (trial < 0)
		return ioPB.result = kCommStartupFailed;
	::close(trial);
	SetCommManager(new CommManager);
	ioPB.code = CommCode("NEWC");
	ioPB.lengthName = kComponentVersion;
	ioPB.value = 29;
	return ioPB.result = 0;
}

int32_t Shutdown(CommPB& ioPB)
{
	CommManager* manager = GetCommManager();
	if (!manager)
		return ioPB.result = 0;
	// Listeners are closed by StopServer and AltStopListen; the manager's end releases them.
	delete manager->listener;
	delete manager->discovery;
	delete manager->altListener;
	delete manager->secureListener;
	// The manager's destructor deletes the plain raw connections but not these, so they have to go
	// first.
	for (CAltConn* raw : manager->secureAlt)
		delete raw;
	manager->secureAlt.clear();
	// Cleared before the delete, so GetCommManager gives null while the destructor runs and no
	// half-destroyed manager can be reached through it.
	SetCommManager(nullptr);
	delete manager;
	return ioPB.result = 0;
}

int32_t SetParam(CommPB& ioPB)
{
	// CommDispatch has already refused the call when there is no manager, so the pointer is not
	// tested here or in the other handlers.
	CommManager& manager = *GetCommManager();
	switch (ioPB.code) {
		case CommCode("altp"):
			manager.altPort = uint16_t(ioPB.value);
			break;
		case CommCode("sslp"):
			manager.securePort = uint16_t(ioPB.value);
			break;
		case CommCode("alta"):
			manager.altListenAddress = manager.secureListenAddress = uint32_t(ioPB.value);
			break;
		// A session that FindAltConn does not know is passed over, and the result is still 0.
		case CommCode("altT"):
			if (CAltConn* raw = FindAltConn(ioPB.session))
				raw->timeout = ioPB.value;
			break;
		case CommCode("port"):
			manager.port = uint16_t(ioPB.value);
			break;
		case CommCode("time"):
			manager.connectionTimeout = ioPB.value;
			break;
		case CommCode("tpub"):
			manager.publishKind = LengthPrefixed(static_cast<const uint8_t*>(ioPB.data), 31);
			break;
		case CommCode("tsel"):
			manager.browseKind = LengthPrefixed(static_cast<const uint8_t*>(ioPB.data), 31);
			break;
		case CommCode("tfin"):
			manager.findKind = LengthPrefixed(ioPB.data ? static_cast<const uint8_t*>(ioPB.data) : reinterpret_cast<const uint8_t*>(uintptr_t(uint32_t(ioPB.value))), 31);
			break;
		case CommCode("brst"):
			manager.broadcast = uint8_t(ioPB.value);
			break;
		case CommCode("brda"):
			manager.broadcastAddress = uint32_t(ioPB.value);
			break;
		case CommCode("reco"):
			GetCommHooks().automaticReconnection = ioPB.value != 0;
			break;
		// The new list replaces the old one whole. Null data leaves it empty, which admits
		// everyone. A null text is stored as an empty rule: IsAddressAllowed skips it, but the
		// list then counts as filled, so clients matching no rule are refused.
		case CommCode("IPTa"): {
			manager.accessRules.clear();
			auto* texts = static_cast<const char* const*>(ioPB.data);
			for (int32_t i = 0; texts && i < ioPB.length; ++i)
				manager.accessRules.emplace_back(texts[i] ? texts[i] : "");
			break;
		}
		case CommCode("fpos"):
			if (CAltConn* raw = FindAltConn(ioPB.session))
				raw->socket->DiscardInput();
			break;
		default:
			return ioPB.result = kCommUnknownParameter;
	}
	return ioPB.result = 0;
}

int32_t GetParam(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	switch (ioPB.code) {
		case CommCode("altp"):
			ioPB.value = manager.altPort;
			break;
		case CommCode("sslp"):
			ioPB.value = manager.securePort;
			break;
		case CommCode("port"):
			ioPB.value = manager.port;
			break;
		case CommCode("time"):
			ioPB.value = manager.connectionTimeout;
			break;
		case CommCode("tpub"):
			return GetKind(manager.publishKind, ioPB);
		case CommCode("tsel"):
			return GetKind(manager.browseKind, ioPB);
		case CommCode("tfin"):
			return GetKind(manager.findKind, ioPB);
		// The address is in network order, as AcceptAndAnswer stored it, and 0 once the session
		// has lost its connection.
		case CommCode("ipcl"):
			if (auto* session = static_cast<CommSession*>(ioPB.session))
				ioPB.value = session->connection ? int32_t(session->connection->peerIP) : 0;
			break;
		default:
			return ioPB.result = kCommUnknownParameter;
	}
	return ioPB.result = 0;
}

int32_t StartServer(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	// A second start while listening succeeds without taking over the new name; StopServer has to
	// come first.
	if (manager.listener)
		return ioPB.result = 0;
	// Sessions run over TLS always: without the security object's identity nothing listens.
	Security* security = GetCommSecurity();
	if (!security || !security->HasServerIdentity(kProtocolTlsSession))
		return ioPB.result = kCommNoConnection;
	// Cleared first, so a shorter name keeps no tail of an earlier, longer one. The discovery
	// answer copies this name and is therefore built after it.
	std::memset(manager.publishedName, 0, sizeof manager.publishedName);
	std::string name = LengthPrefixed(ioPB.lengthName, 63);
	std::memcpy(manager.publishedName, name.data(), name.size());
	if (manager.broadcast)
		manager.BuildDiscoveryAnswer();
	manager.listener = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fType = 3;
	spec.fProtocol = kProtocolTlsSession;
	int32_t result = manager.listener ? manager.listener->Open(spec) : kCommNoConnection;
	if (result == 0)
		result = manager.listener->Listen(manager.port, AF_INET, manager.publishedName, manager.publishKind.c_str(), 0, true);
	// Port 0 takes a free one: the port is then the one bound.
	if (result == 0 && manager.port == 0) {
		sockaddr_in bound{};
		socklen_t length = sizeof bound;
		if (::getsockname(manager.listener->GetSocket(), reinterpret_cast<sockaddr*>(&bound), &length) == 0)
			manager.port = ntohs(bound.sin_port);
	}
	// Comes after the port is settled, because discovery binds the same number for UDP that the
	// listener holds for TCP; a finder uses the answer's source port as the session port. A
	// discovery socket may still be here when AcceptAndAnswer dropped a failed listener, and is
	// then kept.
	if (result == 0 && manager.broadcast && !manager.discovery) {
		manager.discovery = SockGen::Make(AF_INET);
		SockOpenSpec datagram;
		datagram.fType = SOCK_DGRAM;
		datagram.fProtocol = kProtocolUDP;
		result = manager.discovery ? manager.discovery->Open(datagram) : kCommNoConnection;
		if (result == 0)
			result = manager.discovery->Bind(manager.port);
	}
	// Both sockets go together, so a failed start leaves nothing half open and the next
	// StartServer begins afresh.
	if (result != 0) {
		delete std::exchange(manager.listener, nullptr);
		delete std::exchange(manager.discovery, nullptr);
	}
	return ioPB.result = result;
}

// Hands out one session a call. Sessions already waiting on a connection come first: the head of
// the pending list moves to the head of the active list. New sockets are taken in when none waits,
// and that path never returns a session itself, so the caller has to ask again.
int32_t Accept(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	if (ioPB.length == kCommResumeMatchLength)
		return ioPB.result = manager.ResumeMatch(ioPB.connection);
	for (CQzConn* connection : manager.connections) {
		if (CommSession* session = connection->pendingIncoming) {
			connection->pendingIncoming = session->next;
			session->next = connection->active;
			connection->active = session;
			ioPB.session = session;
			ioPB.connection = connection;
			return ioPB.result = 0;
		}
	}
	return manager.AcceptAndAnswer(ioPB);
}

int32_t Address(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	auto* record = static_cast<CommAddress*>(ioPB.address);
	// Both codes need a record. Without one the call goes on and resolves ioPB.name instead.
	if (record && ioPB.code == CommCode("dele")) {
		DeleteCommAddress(record);
		ioPB.address = nullptr;
		return ioPB.result = 0;
	}
	if (record && ioPB.code == CommCode("dupl")) {
		ioPB.address = DuplicateCommAddress(record);
		return ioPB.result = 0;
	}
	ioPB.address = ResolveAddress(ioPB.name, manager.port);
	// One search runs at a time, since the manager has room for a single find. The search keeps a
	// pointer to ioPB, so the block must stay alive until its result is no longer pending.
	if (!ioPB.address && manager.broadcast && ioPB.name && !manager.find.socket)
		return manager.FindServerByName(ioPB, ioPB.name);
	return ioPB.result = ioPB.address ? 0 : kCommAddressNotFound;
}

int32_t Open(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	auto* address = static_cast<CommAddress*>(ioPB.address);
	if (ioPB.length != kCommReconnectLength)
		return manager.OpenSession(ioPB);
	for (CQzConn* connection : manager.connections)
		if (address && connection->outgoing && CommAddressEqual(connection->peer, *address)) {
			// Set before Reconnect, which receives the block and may complete it; setting it
			// afterwards would overwrite that result.
			ioPB.result = kCommPending;
			if (connection->Reconnect(*address, &ioPB) != 0) {
				manager.DestroyConnection(connection);
				// Returning at once matters: DestroyConnection has erased an element from the list
				// this loop walks.
				return ioPB.result = kCommNoConnection;
			}
			return ioPB.result;
		}
	return ioPB.result = kCommNoConnection;
}

int32_t Idle(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	int32_t result = manager.PollConnections(ioPB);
	if (GetCommSecurity()) {
		// Raw connections are polled with a block of their own, so the activity found by
		// PollConnections is merged, not overwritten. The result of this poll replaces the earlier
		// one.
		CommPB poll;
		result = manager.PollAlt(poll, manager.secureAlt);
		ioPB.activity |= poll.activity;
	}
	manager.FindStep();
	// The flag is read and cleared in one step, so a reconnection is reported by a single Idle.
	if (std::exchange(GetCommHooks().reconnected, false))
		ioPB.length = kCommReconnectedIdleLength;
	return ioPB.result = result;
}

// Lists the selectors that work without Init. Others up to kCommConvertText need the manager: the
// unassigned 23 fails without one, while 41 is let through and ends in CommDispatch's default with
// result 0. A selector added above kCommConvertText therefore has to raise that bound, or its
// handler would run with a null manager.
bool NeedsManager(int32_t inSelector)
{
	switch (inSelector) {
		case kCommInit:
		case kCommShutdown:
		case kCommLocalAddresses:
		case kCommBrowseOpen:
		case kCommBrowseClose:
		case kCommBrowseSend:
		case kCommBrowseRead:
		case kCommUnsupported:
		case kCommSetEventCallback:
		case kCommGetEventCallback:
		case kCommSetDiagnosticHandler:
		case kCommGetDiagnosticHandler:
		case kCommRelease:
		case kCommConvertText:
			return false;
		default:
			return inSelector <= kCommConvertText;
	}
}

} // namespace

int32_t CommDispatch(CommPB& ioPB)
{
	ioPB.result = 0;
	switch (ioPB.selector) {
		// These go straight to CommSession, so a block without a session is turned away first.
		case kCommClose:
		case kCommRead:
		case kCommWrite:
		case kCommWriteSmall:
		case kCommAbort:
			if (!ioPB.session)
				return ioPB.result = kCommNoConnection;
			break;
		default:
			break;
	}
	if (NeedsManager(ioPB.selector) && !GetCommManager())
		return ioPB.result = kCommNoConnection;
	switch (ioPB.selector) {
		case kCommInit:
			return Init(ioPB);
		case kCommIdle:
			return Idle(ioPB);
		case kCommShutdown:
			return Shutdown(ioPB);
		case kCommStartServer:
			return StartServer(ioPB);
		// Stops new clients and discovery answers but leaves existing connections running. The
		// pointers become null, which lets StartServer run again.
		case kCommStopServer: {
			CommManager& manager = *GetCommManager();
			delete std::exchange(manager.listener, nullptr);
			delete std::exchange(manager.discovery, nullptr);
			return ioPB.result = 0;
		}
		case kCommAccept:
			return Accept(ioPB);
		case kCommAddress:
			return Address(ioPB);
		case kCommOpen:
			return Open(ioPB);
		case kCommClose:
			return CommSession::Close(ioPB);
		case kCommRead:
			return CommSession::Read(ioPB);
		case kCommWrite:
			return CommSession::Write(ioPB);
		case kCommWriteSmall:
			return CommSession::WriteSmall(ioPB);
		case kCommAbort:
			return CommSession::Abort(ioPB);
		case kCommRelease:
			return CommSession::Release(ioPB);
		case kCommSetParam:
			return SetParam(ioPB);
		case kCommGetParam:
			return GetParam(ioPB);
		case kCommAltAccept:
			return AltAccept(ioPB);
		case kCommAltPoll:
			return AltPoll(ioPB);
		case kCommAltClose:
			return AltClose(ioPB);
		case kCommAltRead:
			return AltRead(ioPB);
		case kCommAltWrite:
			return AltWrite(ioPB);
		case kCommAltListen:
			return AltListen(ioPB);
		case kCommAltStopListen:
			return AltStopListen(ioPB);
		case kCommAltIsSecure:
			return AltIsSecure(ioPB);
		case kCommAltConnect:
			return AltConnect(ioPB);
		case kCommAltSecure:
			return AltSecure(ioPB);
		case kCommAltCheck:
			return AltCheck(ioPB);
		case kCommAltRelease:
			return AltRelease(ioPB);
		case kCommLocalAddresses:
			// length carries the array's capacity in and the number of addresses stored out.
			ioPB.length = ioPB.data ? LocalAddresses(static_cast<uint32_t*>(ioPB.data), ioPB.length) : 0;
			return ioPB.result = 0;
		case kCommBrowseOpen:
			return BrowseOpen(ioPB);
		case kCommBrowseClose:
			return BrowseClose(ioPB);
		case kCommBrowseSend:
			return BrowseSend(ioPB);
		case kCommBrowseRead:
			return BrowseRead(ioPB);
		case kCommUnsupported:
			return ioPB.result = kCommStartupFailed;
		case kCommSetDrop: {
			CommManager& manager = *GetCommManager();
			for (SockGen* socket : { manager.listener, manager.discovery })
				if (socket)
					socket->SetDrop(ioPB.value != 0);
			return ioPB.result = 0;
		}
		case kCommSetEventCallback:
			GetCommHooks().event = reinterpret_cast<CommEventCallback>(ioPB.data);
			return ioPB.result = 0;
		case kCommGetEventCallback:
			ioPB.data = reinterpret_cast<void*>(GetCommHooks().event);
			return ioPB.result = 0;
		case kCommSetDiagnosticHandler:
			GetCommHooks().diagnostic = reinterpret_cast<CommDiagnosticHandler>(ioPB.data);
			return ioPB.result = 0;
		case kCommGetDiagnosticHandler:
			ioPB.data = reinterpret_cast<void*>(GetCommHooks().diagnostic);
			return ioPB.result = 0;
		case kCommConvertText:
			// The sign is tested before the cast, since a negative length would become a huge
			// size_t.
			if (ioPB.data && ioPB.length > 0)
				ConvertAnsiToMac(static_cast<uint8_t*>(ioPB.data), size_t(ioPB.length));
			return ioPB.result = 0;
		default:
			return ioPB.result = 0;
	}
}

} // namespace oldtransport
