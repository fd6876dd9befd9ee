/*
 * Keeps the registered clients and the calls queued for them, both guarded by fMutex. An execute
 * request turns a target name into connection keys and pushes the call at the front; a fetch
 * searches from the back, writes the oldest call to the reply and strikes the client's key from
 * it. The call and its share of fQueuedBytes go with the last key. The private helpers take no
 * lock: their callers must hold it, and the mutex is not recursive.
 */
#include "network/server/VClientToClientCalls.h"

#include "network/users/VQzServerUser.h"
#include "platform/base/VStream.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

constexpr int16_t kReplyRefused = -9991;
constexpr int16_t kReplyMemoryFull = -108;

} // namespace

int16_t VClientToClientRegistry::HandleRegisterClientRequest(VStream& ioRequest, VStream& ioReply, const VClientCallSender& inSender)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// A connection that is registered already keeps its first name: the request is left unread and
	// the reply stays without the byte 1 that marks a new record.
	if (FindClient(inSender.fConnectionKey))
		return 0;
	VString userName, clientName;
	if (ioRequest.GetValue(userName) != VE_OK || ioRequest.GetValue(clientName) != VE_OK || clientName.IsEmpty())
		return kReplyRefused;
	CCClient client;
	client.fClientName = clientName;
	client.fUserName = userName;
	client.fConnectionKey = inSender.fConnectionKey;
	client.fUser = VRefPtr<VQzServerUser>(inSender.fUser);
	fClients.push_front(std::move(client));
	ioReply.PutByte(1);
	return 0;
}

int16_t VClientToClientRegistry::HandleUnregisterClientRequest(const VClientCallSender& inSender)
{
	ForgetConnection(inSender.fConnectionKey);
	return 0;
}

int16_t VClientToClientRegistry::HandleListRegisteredClientsRequest(VStream& ioReply) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	WriteRegisteredClients(ioReply);
	return 0;
}

// A 1 precedes each record and a 0 ends the list, so no count is sent ahead: two clients give 1,
// name, calls, 1, name, calls, 0.
void VClientToClientRegistry::WriteRegisteredClients(VStream& ioReply) const
{
	for (const CCClient& client : fClients) {
		ioReply.PutByte(1);
		(void)client.fClientName.WriteToStream(&ioReply, 0);
		ioReply.PutLong(client.fPendingCalls);
	}
	ioReply.PutByte(0);
}

int16_t VClientToClientRegistry::HandleExecuteOnClientRequest(VStream& ioRequest, const VClientCallSender& inSender, const MethodCheck& inCallerMayRun, const Notifier& inNotify)
{
	VClientToClientProc call;
	sLONG size = 0;
	if (ioRequest.GetValue(call.fTargetName) != VE_OK || ioRequest.GetValue(call.fMethodName) != VE_OK || ioRequest.GetLong(call.fParameterCount) != VE_OK || ioRequest.GetLong(size) != VE_OK)
		return kReplyRefused;
	// What the caller announces is bounded by what it sent: a parameter takes ten bytes at least.
	const sLONG8 available = ioRequest.GetAvailableBytes();
	// Checked before the resize, so that an announced size cannot allocate more than has arrived.
	// Three parameters need a size of 30 at least; 25 is refused. The product is taken in sLONG8
	// because ten times a large count would overflow sLONG.
	if (call.fParameterCount < 0 || size < 0 || sLONG8(size) > available || sLONG8(call.fParameterCount) * 10 > sLONG8(size) || call.fMethodName.IsEmpty())
		return kReplyRefused;
	call.fParameters.resize(size_t(size));
	if ((size > 0 && ioRequest.GetData(call.fParameters.data(), VSize(size)) != VE_OK) || ioRequest.GetValue(call.fOrigin) != VE_OK)
		return kReplyRefused;
	// A missing check refuses here, whereas the fetch takes a missing check as permission.
	if (!inCallerMayRun || !inCallerMayRun(inSender.fUser, call.fMethodName))
		return kReplyRefused;
	call.fCallerUUID = inSender.fConnectionUUID;
	call.fCallerAddress = inSender.fPeerAddress;

	// The counted references keep the users alive for the notifications, as a client may be
	// forgotten once the lock is released.
	std::vector<std::pair<VRefPtr<VQzServerUser>, sLONG>> notified;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// Tested before any client is touched, so a refused call leaves no pending count behind.
		if (fCalls.size() >= kMaxQueuedClientCalls || fQueuedBytes + call.fParameters.size() > kMaxQueuedClientCallBytes)
			return kReplyMemoryFull;
		for (CCClient& client : fClients) {
			if (!client.fClientName.EqualToString_Like(call.fTargetName, false))
				continue;
			// Several connections may be registered under one name: each becomes a target with its
			// own pending count, and all share the one queued copy.
			call.fTargetKeys.push_back(client.fConnectionKey);
			++client.fPendingCalls;
			notified.emplace_back(client.fUser, client.fConnectionKey);
		}
		// Nobody registered under that name: the call is dropped.
		if (call.fTargetKeys.empty())
			return 0;
		call.fRemainingTargets = sLONG(call.fTargetKeys.size());
		call.fSerial = ++fSerial;
		// Added before the move below, which takes the parameters out of the local call.
		fQueuedBytes += call.fParameters.size();
		fCalls.push_front(std::move(call));
	}
	// Outside the lock: a push may wait on a service connection.
	if (inNotify) {
		for (const auto& [user, key] : notified)
			inNotify(user.Get(), key);
	}
	return 0;
}

int16_t VClientToClientRegistry::HandleFetchClientCallRequest(VStream& ioReply, const VClientCallSender& inSender, const MethodCheck& inTargetMayRun)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// 0 marks a struck entry in fTargetKeys, so it must not be searched for as a key.
	const sLONG key = inSender.fConnectionKey;
	// Only a registered client has calls; the oldest first.
	while (key != 0 && FindClient(key)) {
		auto call = FindCallForClient(key);
		if (call == fCalls.end())
			break;
		if (inTargetMayRun && !inTargetMayRun(inSender.fUser, call->fMethodName)) {
			// This may erase the call, which leaves the iterator unusable; the loop searches
			// afresh. It ends because each refusal strikes one more key.
			RemoveTarget(call, key);
			continue;
		}
		ioReply.PutByte(1);
		(void)ioReply.PutValue(call->fMethodName, false);
		ioReply.PutLong(call->fParameterCount);
		ioReply.PutLong(sLONG(call->fParameters.size()));
		if (!call->fParameters.empty())
			(void)ioReply.PutData(call->fParameters.data(), VSize(call->fParameters.size()));
		(void)ioReply.PutValue(call->fCallerUUID, false);
		(void)ioReply.PutValue(call->fOrigin, false);
		(void)ioReply.PutValue(call->fCallerAddress, false);
		// Last, because the reply is written from the call's own data and this may free it.
		RemoveTarget(call, key);
		return 0;
	}
	ioReply.PutByte(0);
	return 0;
}

void VClientToClientRegistry::ForgetConnection(sLONG inConnectionKey)
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = std::find_if(fClients.begin(), fClients.end(), [inConnectionKey](const CCClient& inClient) { return inClient.fConnectionKey == inConnectionKey; });
	if (found == fClients.end())
		return;
	// The record goes first, so RemoveTarget finds no client and has no pending count to lower.
	fClients.erase(found);
	RemoveClientFromCalls(inConnectionKey);
}

size_t VClientToClientRegistry::CountRegisteredClients() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fClients.size();
}

size_t VClientToClientRegistry::CountQueuedCalls() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fCalls.size();
}

CCClient* VClientToClientRegistry::FindClient(sLONG inConnectionKey)
{
	for (CCClient& client : fClients) {
		if (client.fConnectionKey == inConnectionKey)
			return &client;
	}
	return nullptr;
}

std::list<VClientToClientProc>::iterator VClientToClientRegistry::FindCallForClient(sLONG inConnectionKey)
{
	// New calls enter at the front, so the reverse search meets the oldest first. The base of a
	// reverse iterator lies one past its element, hence the step back.
	auto found = std::find_if(fCalls.rbegin(), fCalls.rend(), [inConnectionKey](const VClientToClientProc& inCall) {
		return std::find(inCall.fTargetKeys.begin(), inCall.fTargetKeys.end(), inConnectionKey) != inCall.fTargetKeys.end();
	});
	return found == fCalls.rend() ? fCalls.end() : std::prev(found.base());
}

void VClientToClientRegistry::RemoveClientFromCalls(sLONG inConnectionKey)
{
	for (auto call = fCalls.begin(); call != fCalls.end();) {
		// Taken beforehand, since RemoveTarget may erase the current call; erasing from a
		// std::list leaves the other iterators valid.
		auto next = std::next(call);
		if (std::find(call->fTargetKeys.begin(), call->fTargetKeys.end(), inConnectionKey) != call->fTargetKeys.end())
			RemoveTarget(call, inConnectionKey);
		call = next;
	}
}

// Strikes the key by zeroing its entry and frees the call with the last one. Keys 7 and 9 with 2
// remaining become 0 and 9 with 1 once 7 has fetched; when 9 follows, the count reaches 0, the
// parameter bytes are given back and the call is erased.
void VClientToClientRegistry::RemoveTarget(std::list<VClientToClientProc>::iterator inCall, sLONG inConnectionKey)
{
	auto entry = std::find(inCall->fTargetKeys.begin(), inCall->fTargetKeys.end(), inConnectionKey);
	if (entry == inCall->fTargetKeys.end())
		return;
	if (CCClient* client = FindClient(inConnectionKey))
		--client->fPendingCalls;
	*entry = 0;
	if (--inCall->fRemainingTargets > 0)
		return;
	fQueuedBytes -= inCall->fParameters.size();
	fCalls.erase(inCall);
}
