#include "network/oldtransport/CommManager.h"

#include "network/oldtransport/CommSecurity.h"

#include <algorithm>
#include <utility>
#include <arpa/inet.h>

namespace oldtransport {

namespace {

std::list<CAltConn*>* ListOf(CAltConn* inRaw)
{
	CommManager* manager = GetCommManager();
	if (!manager || !inRaw)
		return nullptr;
	for (std::list<CAltConn*>* list : { &manager->plainAlt, &manager->secureAlt })
		for (CAltConn* raw : *list)
			if (raw == inRaw)
				return list;
	return nullptr;
}

SockGen* MakeListener(int32_t inProtocol, int32_t inAdopted, uint16_t inPort, uint32_t inAddress, int32_t& outResult)
{
	SockGen* listener = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fProtocol = inProtocol;
	PlainSocket* adopted = nullptr;
	if (inAdopted >= 0) {
		adopted = new PlainSocket{ inAdopted, kProtocolTCP, AF_INET, SOCK_STREAM, 0 };
		spec.fExisting = adopted;
	}
	outResult = listener ? listener->Open(spec) : kCommNoConnection;
	if (outResult == 0) {
		if (adopted)
			outResult = 0;
		else
			outResult = listener->Listen(inPort, AF_INET, nullptr, nullptr, inAddress, true);
	}
	if (outResult != 0) {
		delete listener;
		return nullptr;
	}
	return listener;
}

// One accepted connection of the listener becomes a new raw connection at the list's end.
int32_t AcceptOn(CommPB& ioPB, SockGen*& ioListener, std::list<CAltConn*>& ioList, bool inSecure)
{
	if (ioListener) {
		SockGen* accepted = nullptr;
		sockaddr_in peer{};
		socklen_t peerLength = sizeof peer;
		sockaddr_in local{};
		socklen_t localLength = sizeof local;
		if (ioListener->Accept(&accepted, &peer, &peerLength, &local, &localLength, false) != 0) {
			delete ioListener;
			ioListener = nullptr;
			return ioPB.result = kCommNoConnection;
		}
		if (accepted) {
			auto* raw = new CAltConn(accepted);
			raw->secure = inSecure ? 1 : 0;
			raw->peer.fAddress = peer.sin_addr.s_addr;
			raw->peer.fPort = peer.sin_port;
			ioList.push_back(raw);
			ioPB.name = reinterpret_cast<const char*>(uintptr_t(local.sin_addr.s_addr));
			ioPB.address = reinterpret_cast<void*>(uintptr_t(peer.sin_addr.s_addr));
		}
	}
	return GetCommManager()->PollAlt(ioPB, ioList);
}

} // namespace

CAltConn::CAltConn(SockGen* inSocket)
	: socket(inSocket)
{
	if (socket)
		socket->SetTracking(true);
}

CAltConn::~CAltConn()
{
	delete socket;
}

int32_t CAltConn::Attempt()
{
	if (!currentPB || !socket)
		return -1;
	if (state == 3)
		return socket->WritePartial(currentPB->data, currentPB->length);
	int32_t count = 0;
	int32_t result = 0;
	if (readMode == 0)
		result = socket->ReadLine(currentPB->data, kSockReceiveBufferSize, &count);
	else if (readMode < 0) {
		result = socket->ReadAvailable(currentPB->data, currentPB->length, &count);
		// What is there, even nothing, completes the read.
		if (result == 0)
			currentPB->length = count;
		return result;
	} else {
		return socket->ReadExact(currentPB->data, currentPB->length);
	}
	if (result == 0)
		currentPB->length = count;
	return result;
}

int32_t CAltConn::Poll()
{
	switch (state) {
		case 0:
			state = 1;
			return 66;
		case 1:
			if (socket && socket->DriveHandshake() < 0) {
				state = 4;
				return 0;
			}
			return 1;
		case 4:
			return 0;
		case 5: {
			int32_t step = socket ? socket->ConnectStep(peer.ToSocketAddress()) : -1;
			if (step == 0) {
				state = 1;
				if (currentPB)
					currentPB->result = 0;
				waitStart = 0;
				return 66;
			}
			if (step == 1)
				return 1;
			state = 1;
			if (currentPB)
				currentPB->result = kCommConnectionFailed;
			return 0;
		}
		case 2:
		case 3: {
			int32_t attempt = Attempt();
			if (attempt == 0) {
				state = 1;
				currentPB->result = 0;
				waitStart = 0;
				return 44;
			}
			if (attempt < 0) {
				if (currentPB)
					currentPB->result = kCommConnectionFailed;
				state = 4;
				return 0;
			}
			int32_t result = 1;
			uint32_t now = CommSeconds();
			if (!socket->GetWouldBlock()) {
				waitStart = now;
			} else if (now - waitStart >= uint32_t(timeout)) {
				currentPB->result = kCommConnectionFailed;
				state = 4;
				result = 0;
			}
			socket->ClearWouldBlock();
			return result;
		}
		default:
			return 1;
	}
}

int32_t CommManager::PollAlt(CommPB& ioPB, std::list<CAltConn*>& ioList)
{
	for (;;) {
		bool active = false;
		for (auto it = ioList.begin(); it != ioList.end();) {
			CAltConn* raw = *it;
			int32_t polled = raw->Poll();
			if (polled == 0) {
				it = ioList.erase(it);
				delete raw;
				continue;
			}
			if (polled == 44) {
				ioPB.activity = 1;
				active = true;
			} else if (polled == 66 && !raw->outgoing) {
				ioPB.session = raw;
				ioPB.connection = reinterpret_cast<CQzConn*>(raw);
				return ioPB.result = 0;
			}
			++it;
		}
		if (!active)
			return ioPB.result = kCommPending;
	}
}

CAltConn* FindAltConn(void* inSession)
{
	auto* raw = static_cast<CAltConn*>(inSession);
	return ListOf(raw) ? raw : nullptr;
}

int32_t AltListen(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	if (!manager.altListener) {
		int32_t result = 0;
		manager.altListener = MakeListener(kProtocolTCP, ioPB.altSocket, manager.altPort, manager.altListenAddress, result);
		if (!manager.altListener)
			return ioPB.result = result;
	}
	if (GetCommSecurity() && ioPB.tls && !manager.secureListener) {
		int32_t result = 0;
		manager.secureListener = MakeListener(kProtocolTlsRaw, ioPB.secureSocket, manager.securePort, manager.secureListenAddress, result);
		ioPB.secondaryResult = result;
	}
	return ioPB.result = 0;
}

int32_t AltStopListen(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	delete std::exchange(manager.altListener, nullptr);
	if (GetCommSecurity())
		delete std::exchange(manager.secureListener, nullptr);
	return ioPB.result = 0;
}

int32_t AltAccept(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	ioPB.session = nullptr;
	ioPB.connection = nullptr;
	ioPB.address = nullptr;
	int32_t result = AcceptOn(ioPB, manager.altListener, manager.plainAlt, false);
	if (result != 0 && ioPB.session == nullptr && GetCommSecurity())
		result = AcceptOn(ioPB, manager.secureListener, manager.secureAlt, true);
	return ioPB.result = result;
}

int32_t AltConnect(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	ioPB.session = nullptr;
	ioPB.connection = nullptr;
	auto* address = static_cast<CommAddress*>(ioPB.address);
	if (!address)
		return ioPB.result = kCommNoConnection;
	bool secure = ioPB.tls && GetCommSecurity();
	SockGen* socket = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fProtocol = secure ? kProtocolTlsRaw : address->fProtocol;
	if (!socket || socket->Open(spec) != 0) {
		delete socket;
		return ioPB.result = kCommNoConnection;
	}
	if (ioPB.value > 0 && !secure)
		socket->SetConnectTimeout(ioPB.value);
	auto* raw = new CAltConn(socket);
	raw->secure = secure ? 1 : 0;
	raw->outgoing = 1;
	raw->peer = *address;
	raw->state = 5;
	raw->currentPB = &ioPB;
	raw->waitStart = CommSeconds();
	ioPB.result = kCommPending;
	ioPB.session = raw;
	if (secure)
		ioPB.connection = reinterpret_cast<CQzConn*>(raw);
	std::list<CAltConn*>& list = secure ? manager.secureAlt : manager.plainAlt;
	list.push_back(raw);
	CommPB poll;
	manager.PollAlt(poll, list);
	if (ioPB.result == kCommConnectionFailed) {
		ioPB.session = nullptr;
		ioPB.connection = nullptr;
	}
	return ioPB.result;
}

int32_t AltPoll(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	int32_t result = manager.PollAlt(ioPB, manager.plainAlt);
	if (GetCommSecurity())
		result = manager.PollAlt(ioPB, manager.secureAlt);
	return ioPB.result = result;
}

int32_t AltRead(CommPB& ioPB)
{
	CAltConn* raw = FindAltConn(ioPB.session);
	if (!raw)
		return ioPB.result = kCommConnectionFailed;
	if (raw->state != 1)
		return ioPB.result = kCommBusy;
	if (ioPB.length != 0 && !ioPB.data)
		return ioPB.result = kCommNoConnection;
	raw->currentPB = &ioPB;
	raw->readMode = ioPB.length == 0 ? 0 : ioPB.length < 0 ? -1
														   : 1;
	if (ioPB.length < 0)
		ioPB.length = -ioPB.length;
	raw->state = 2;
	if (ioPB.value == kCommSyncValue) {
		int32_t attempt = raw->Attempt();
		if (attempt == 0) {
			raw->state = 1;
			raw->waitStart = 0;
			return ioPB.result = 0;
		}
		if (attempt < 0) {
			raw->state = 4;
			return ioPB.result = kCommConnectionFailed;
		}
	}
	raw->waitStart = CommSeconds();
	return ioPB.result = kCommPending;
}

int32_t AltWrite(CommPB& ioPB)
{
	CAltConn* raw = FindAltConn(ioPB.session);
	if (!raw)
		return ioPB.result = kCommConnectionFailed;
	if (raw->state != 1)
		return ioPB.result = kCommRawNotIdle;
	if (ioPB.length < 0 || (ioPB.length > 0 && !ioPB.data))
		return ioPB.result = kCommNoConnection;
	raw->state = 3;
	raw->currentPB = &ioPB;
	raw->waitStart = CommSeconds();
	return ioPB.result = kCommPending;
}

int32_t AltClose(CommPB& ioPB)
{
	auto* raw = static_cast<CAltConn*>(ioPB.session);
	std::list<CAltConn*>* list = ListOf(raw);
	if (!list)
		return ioPB.result = kCommConnectionFailed;
	list->remove(raw);
	delete raw;
	ioPB.session = nullptr;
	return ioPB.result = 0;
}

int32_t AltIsSecure(CommPB& ioPB)
{
	auto* raw = static_cast<CAltConn*>(ioPB.session);
	std::list<CAltConn*>* list = ListOf(raw);
	if (!list) {
		ioPB.value = 0;
		return ioPB.result = 1;
	}
	ioPB.value = list == &GetCommManager()->secureAlt ? 1 : 0;
	return ioPB.result = 0;
}

int32_t AltCheck(CommPB& ioPB)
{
	return ioPB.result = FindAltConn(ioPB.session) ? 0 : kCommConnectionFailed;
}

int32_t AltSecure(CommPB& ioPB)
{
	CommManager& manager = *GetCommManager();
	auto* raw = static_cast<CAltConn*>(ioPB.session);
	if (ListOf(raw) != &manager.plainAlt)
		return ioPB.result = kCommConnectionFailed;
	if (GetCommSecurity() && raw->socket->SecureAccepted() != 0)
		return ioPB.result = kCommConnectionFailed;
	manager.plainAlt.remove(raw);
	manager.secureAlt.push_back(raw);
	raw->secure = 1;
	return ioPB.result = 0;
}

int32_t AltRelease(CommPB& ioPB)
{
	CAltConn* raw = FindAltConn(ioPB.session);
	if (raw) {
		if (raw->currentPB && raw->currentPB != ioPB.data)
			CommDiagnostic("(currentPB == pb) || (currentPB == NULL)", "network/nc/common/altconn", __LINE__);
		raw->currentPB = nullptr;
	}
	return ioPB.result;
}

} // namespace oldtransport
