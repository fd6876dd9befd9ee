#include "network/oldtransport/CQzConn.h"

#include "network/oldtransport/CommManager.h"
#include "network/oldtransport/SockGen.h"

#include <algorithm>
#include <utility>
#include <arpa/inet.h>
#include <cstring>
#include <poll.h>
#include <random>
#include <sys/random.h>

namespace oldtransport {

namespace {

const uint8_t kMagic[4] = { 1, 2, 3, 4 };

void PutBig32(uint8_t* outBytes, uint32_t inValue)
{
	outBytes[0] = uint8_t(inValue >> 24);
	outBytes[1] = uint8_t(inValue >> 16);
	outBytes[2] = uint8_t(inValue >> 8);
	outBytes[3] = uint8_t(inValue);
}

uint32_t GetBig32(const uint8_t* inBytes)
{
	return (uint32_t(inBytes[0]) << 24) | (uint32_t(inBytes[1]) << 16) | (uint32_t(inBytes[2]) << 8) | inBytes[3];
}

void MakeProbe(uint8_t* outHeader, int32_t inTimeout)
{
	std::memset(outHeader, 0, kFrameHeaderSize);
	outHeader[0] = kFrameProbe;
	PutBig32(outHeader + 4, uint32_t(inTimeout));
	std::memcpy(outHeader + 8, kMagic, 4);
}

} // namespace

CQzConn::CQzConn()
{
	MakeProbe(probe, 0);
	if (::getrandom(identity, sizeof identity, 0) != ssize_t(sizeof identity))
		for (uint8_t& byte : identity)
			byte = uint8_t(std::random_device{}());
}

bool CQzConn::AddWaits(std::vector<pollfd>& ioWaits) const
{
	int descriptor = socket ? socket->GetSocket() : -1;
	if (descriptor < 0)
		return false;
	bool writing = sendState == 0 || sendState == 1 || sendState == 7 || sendState == 8 || !outputQueue.empty();
	ioWaits.push_back({ descriptor, short(POLLIN | (writing ? POLLOUT : 0)), 0 });
	return socket->HasInputWaiting();
}

CQzConn::~CQzConn()
{
	CloseSocket();
	for (CommSession* session = active; session;) {
		CommSession* next = session->next;
		session->Finish();
		delete session;
		session = next;
	}
	for (CommSession* session = pendingIncoming; session;) {
		CommSession* next = session->next;
		delete session;
		session = next;
	}
	active = pendingIncoming = sending = receiving = nullptr;
	outputQueue.clear();
	batchSessions.clear();
	ReconnectDone(kCommNoConnection);
}

void CQzConn::Event(int32_t inEvent, CommSession* inSession)
{
	if (CommEventCallback callback = GetCommHooks().event)
		callback(this, inSession, inEvent, socket ? socket->GetLastError() : -1, peerIP);
}

void CQzConn::ResetActivityIfTimed()
{
	if (timeout > 0)
		ResetActivity();
}

void CQzConn::Lose(int32_t inEvent)
{
	Event(inEvent);
	// A client whose process ended (its stream ends without the TLS close) never resumes.
	const bool clientGone = socket && socket->EndedUnclosed();
	CloseSocket();
	if (!outgoing && tls && active && !clientGone) {
		// Its client may come back with the resume header within the grace.
		if (lostAt == 0)
			lostAt = CommSeconds();
		sendState = 5;
		return;
	}
	FinishSessions();
}

int32_t CQzConn::Connect(const CommAddress& inAddress)
{
	receiveState = sendState = 1;
	outgoing = 1;
	peer = inAddress;
	CloseSocket();
	receiveState = sendState = 1;
	socket = SockGen::Make(AF_INET);
	if (!socket)
		return kCommConnectionFailed;
	SockOpenSpec spec;
	spec.fType = SOCK_STREAM;
	spec.fProtocol = (tls && GetCommSecurity()) ? kProtocolTlsSession : inAddress.fProtocol;
	int32_t opened = socket->Open(spec);
	if (opened != 0) {
		delete socket;
		socket = nullptr;
		return opened;
	}
	ResetActivityIfTimed();
	return 0;
}

void CQzConn::InitServer(SockGen* inSocket, const uint8_t* inName, int32_t inNameLength, int32_t inKind)
{
	sendState = 0;
	receiveState = 3;
	socket = inSocket;
	tls = inSocket && inSocket->IsTls() ? 1 : 0;
	int32_t length = std::min(std::max(inNameLength, 0), kGreetingNameMax);
	std::memset(greeting, 0, sizeof greeting);
	PutBig32(greeting, kGreetingSize);
	PutBig32(greeting + 4, uint32_t(inKind));
	greeting[8] = uint8_t(length);
	std::memcpy(greeting + 9, inName, size_t(length));
	ResetActivityIfTimed();
}

uint16_t CQzConn::NextSessionId()
{
	for (int32_t candidate = 1; candidate < 0x8000; ++candidate) {
		bool used = false;
		for (CommSession* list : { active, pendingIncoming })
			for (CommSession* session = list; session && !used; session = session->next)
				used = int16_t(session->identifier) == candidate;
		if (!used) {
			lastIdentifier = candidate;
			return uint16_t(candidate);
		}
	}
	return 0;
}

int32_t CQzConn::Write(const void* inData, int32_t inLength)
{
	if (receiveState == 5 && !socket)
		return 0;
	if (!socket)
		return -1;
	int32_t written = socket->WritePartial(inData, inLength);
	if (written == 0) {
		ResetActivity();
		pollResult = 44;
		if (sendState == 7 && sending && !sending->HasRestToSend())
			sendState = 3;
	}
	return written;
}

void CQzConn::SetTimeout(int32_t inSeconds)
{
	timeout = inSeconds;
	keepAlive = 0;
	lastActivity = CommSeconds();
}

void CQzConn::ResetActivity()
{
	keepAlive = 0;
	lastActivity = CommSeconds();
}

void CQzConn::CloseSocket()
{
	delete socket;
	socket = nullptr;
	receiveState = 5;
}

void CQzConn::FinishSessions()
{
	for (CommSession* session = active; session;) {
		CommSession* next = session->next;
		session->next = nullptr;
		if (session->Finish()) {
			if (sending == session)
				sending = nullptr;
			if (receiving == session)
				receiving = nullptr;
			delete session;
		} else {
			session->Detach();
		}
		session = next;
	}
	active = nullptr;
	sending = receiving = nullptr;
	outputQueue.clear();
	batchSessions.clear();
	batch.clear();
	lostAt = 0;
}

void CQzConn::AdoptSocket(CQzConn& ioOther)
{
	delete socket;
	socket = std::exchange(ioOther.socket, nullptr);
	tls = ioOther.tls;
	ioOther.receiveState = 5;
	// What the broken link left half-read or half-sent is gone with it.
	DropBatch(kCommReconnected);
	receiveState = 3;
	sendState = 3;
	sending = receiving = nullptr;
	skip = 0;
	for (CommSession* session = active; session; session = session->next)
		session->AbortWith(kCommReconnected);
	lostAt = 0;
	ResetActivity();
}

void CQzConn::DropBatch(int32_t inCode)
{
	std::vector<CommSession*> dropped;
	dropped.swap(batchSessions);
	for (CommSession* session : dropped)
		inCode == kCommConnectionFailed ? session->FrameFailed() : session->AbortWith(inCode);
	batch.clear();
	if (sendState == 8)
		sendState = 3;
}

void CQzConn::QueueOutput(CommSession* inSession)
{
	for (CommSession* queued : outputQueue)
		if (queued == inSession)
			return;
	outputQueue.push_back(inSession);
}

void CQzConn::RemoveFromQueue(CommSession* inSession)
{
	for (auto it = batchSessions.begin(); it != batchSessions.end();)
		it = *it == inSession ? batchSessions.erase(it) : it + 1;
	for (auto it = outputQueue.begin(); it != outputQueue.end();)
		it = *it == inSession ? outputQueue.erase(it) : it + 1;
}

void CQzConn::Unlink(CommSession* inSession)
{
	for (CommSession** link : { &active, &pendingIncoming })
		for (CommSession** entry = link; *entry; entry = &(*entry)->next)
			if (*entry == inSession) {
				*entry = inSession->next;
				inSession->next = nullptr;
				return;
			}
}

int32_t CQzConn::ReadExact(void* outData, int32_t inCount)
{
	if (!socket)
		return -1;
	int32_t read = socket->ReadExact(outData, inCount);
	if (read == 0) {
		ResetActivityIfTimed();
		pollResult = 44;
		switch (receiveState) {
			case 3:
				return HandleHeader();
			case 4:
				receiveState = 3;
				return 0;
			case 6:
				receiving = nullptr;
				receiveState = 3;
				return 0;
			default:
				return 0;
		}
	}
	if (read == 1)
		return 1;
	if (receiveState == 6)
		return -1;
	if (TryReconnect())
		return 1;
	ResetActivityIfTimed();
	pollResult = 44;
	Lose(6);
	return -1;
}

int32_t CQzConn::HandleHeader()
{
	receiving = nullptr;
	if (std::memcmp(header + 8, kMagic, 4) != 0)
		return -1;
	uint8_t type = header[0];
	uint16_t identifier = uint16_t((header[2] << 8) | header[3]);
	uint32_t length = GetBig32(header + 4);
	if (type == kFrameProbe || type == kFrameTimeout) {
		int32_t announced = int32_t(length);
		if (announced > 0 && (timeout == 0 || announced < timeout)) {
			timeout = announced;
			uint32_t now = CommSeconds();
			keepAlive = int32_t(now);
			probeStart = now;
			lastActivity = now - uint32_t(announced);
		}
		return 1;
	}
	if (type == kFrameResume) {
		resumed = 1;
		type = kFrameOpen;
		// Its length field is a marker, not a payload.
		length = 0;
	}
	CommSession* found = nullptr;
	for (CommSession* list : { active, pendingIncoming })
		for (CommSession* session = list; session && !found; session = session->next)
			if (session->identifier == identifier && !session->IsFinal())
				found = session;
	if (found) {
		if (type == kFrameClose) {
			found->PeerClosed();
			length = 0;
		} else if (type == kFrameData) {
			found->StartMessage(int32_t(std::min<uint32_t>(length, 0x7FFFFFFF)));
		}
	} else if (type == kFrameOpen) {
		auto* session = new CommSession(this, identifier);
		if (identifier > lastIdentifier)
			lastIdentifier = identifier;
		session->next = pendingIncoming;
		pendingIncoming = session;
		return 0;
	}
	if (length != 0) {
		if (found && type == kFrameData) {
			receiving = found;
			receiveState = 6;
			return 1;
		}
		if (length < uint32_t(kFrameSkipLimit)) {
			skip = int32_t(length);
			receiveState = 4;
			return 1;
		}
	}
	receiveState = 3;
	return 0;
}

int32_t CQzConn::ReadGreeting()
{
	if (!socket)
		return -1;
	uint32_t now = CommSeconds();
	if (!greetingLengthRead) {
		int32_t read = socket->ReadExact(greeting, 4);
		if (read == 1)
			return 1;
		if (read < 0) {
			pollResult = 44;
			return -1;
		}
		if (GetBig32(greeting) != uint32_t(kGreetingSize))
			return -1;
		greetingLengthRead = true;
		greetingStart = now;
	}
	if (now - greetingStart > kGreetingSeconds) {
		greetingLengthRead = false;
		return -1;
	}
	int32_t read = socket->ReadExact(greeting + 4, kGreetingSize - 4);
	if (read == 1)
		return 1;
	greetingLengthRead = false;
	if (read < 0) {
		pollResult = 44;
		return -1;
	}
	uint32_t kind = GetBig32(greeting + 4);
	if (kind != 2 && kind != 3)
		return -1;
	// A name longer than its field holds is cut at the field's end.
	if (greeting[8] > kGreetingNameMax)
		greeting[8] = kGreetingNameMax;
	greeting[9 + greeting[8]] = 0;
	receiveState = sendState = 3;
	return 0;
}

bool CQzConn::IsCandidateForReconnection() const
{
	return GetCommHooks().automaticReconnection && outgoing;
}

int32_t CQzConn::Reconnect(const CommAddress& inAddress, CommPB* inPB)
{
	CommDiagnostic("AUTOMATIC_RECONNECT", "COMMON/QzConn", __LINE__);
	CloseSocket();
	if (Connect(inAddress) != 0)
		return 22;
	resuming = true;
	reconnectPB = inPB;
	greetingLengthRead = false;
	// What was half-sent or half-read went with the old socket.
	DropBatch(kCommReconnected);
	if (sending) {
		sending->AbortWith(kCommReconnected);
		sending = nullptr;
	}
	receiving = nullptr;
	skip = 0;
	return 0;
}

void CQzConn::ReconnectDone(int32_t inResult)
{
	if (CommPB* pb = std::exchange(reconnectPB, nullptr))
		pb->result = inResult;
	resuming = false;
}

int32_t CQzConn::TryReconnect()
{
	if (!IsCandidateForReconnection())
		return 0;
	CommDiagnostic("!IsCandidateForReconnection()", "COMMON/QzConn", __LINE__);
	if (Reconnect(peer) != 0)
		return 0;
	return 1;
}

int32_t CQzConn::Poll(uint8_t* outSessionsWaiting, bool inSendOnly)
{
	if (inSendOnly && (!HasOutput() || sendState < 3))
		return 1;
	pollResult = 1;
	if (outSessionsWaiting)
		*outSessionsWaiting = pendingIncoming ? 1 : 0;
	if (lostAt != 0) {
		if (CommSeconds() - lostAt <= kResumeGraceSeconds)
			return 1;
		FinishSessions();
		return 0;
	}
	bool sentBytes = false;
	switch (sendState) {
		case 0: {
			if (!socket) {
				Event(2);
				CloseSocket();
				FinishSessions();
				return 0;
			}
			int32_t written = socket->WritePartial(greeting, kGreetingSize);
			if (written == 0) {
				receiveState = sendState = 3;
				pollResult = 44;
			} else if (written < 0) {
				Lose(3);
				return lostAt ? 1 : 0;
			}
			break;
		}
		case 1: {
			int32_t step = socket ? socket->ConnectStep(peer.ToSocketAddress()) : -1;
			if (step == 0) {
				ResetActivityIfTimed();
				receiveState = sendState = 2;
				if (resuming) {
					uint8_t resume[kFrameHeaderSize] = { kFrameResume, 0, 0, 1, 0x57, 0x04, 0, 0, 1, 2, 3, 4 };
					if (socket->WritePartial(resume, kFrameHeaderSize) != 0) {
						ReconnectDone(kCommNoConnection);
						Event(4);
						CloseSocket();
						FinishSessions();
						return 22;
					}
				}
				if (ReadGreeting() < 0) {
					ReconnectDone(kCommNoConnection);
					Event(5);
					CloseSocket();
					FinishSessions();
					return 22;
				}
				pollResult = 44;
			} else if (step != 1) {
				ResetActivityIfTimed();
				ReconnectDone(kCommNoConnection);
				Event(4);
				CloseSocket();
				FinishSessions();
				return 22;
			}
			break;
		}
		case 3:
			if (outputQueue.size() > 1 && outputQueue.front()->IsFrameWhole()) {
				batch.clear();
				batchSessions.clear();
				while (!outputQueue.empty() && outputQueue.front()->IsFrameWhole() && batch.size() + size_t(outputQueue.front()->sendLength) <= kSendBatchMaximum) {
					CommSession* session = outputQueue.front();
					outputQueue.pop_front();
					batch.insert(batch.end(), session->sendPosition, session->sendPosition + session->sendLength);
					batchSessions.push_back(session);
				}
				if (batchSessions.size() == 1) {
					outputQueue.push_front(batchSessions.front());
					batchSessions.clear();
				} else if (!batchSessions.empty()) {
					sendState = 8;
				}
			}
			if (sendState == 8)
				goto sendBatch;
			if (!outputQueue.empty()) {
				sending = outputQueue.front();
				outputQueue.pop_front();
				sendState = 7;
			} else {
				break;
			}
			[[fallthrough]];
		case 7: {
			int32_t step = sending ? sending->SendStep() : 0;
			if (step < 0) {
				if (TryReconnect())
					return 1;
				ResetActivityIfTimed();
				Lose(8);
				return lostAt ? 1 : 0;
			}
			if (!sending)
				sendState = 3;
			if (sendState == 3)
				sending = nullptr;
			sentBytes = step == 0;
			break;
		}
		case 8:
		sendBatch : {
			int32_t written = socket ? socket->WritePartial(batch.data(), int32_t(batch.size())) : -1;
			if (written == 0) {
				sendState = 3;
				std::vector<CommSession*> sent;
				sent.swap(batchSessions);
				for (CommSession* session : sent)
					session->FrameSent();
				ResetActivity();
				pollResult = 44;
				sentBytes = true;
			} else if (written < 0) {
				DropBatch(kCommConnectionFailed);
				if (TryReconnect())
					return 1;
				ResetActivityIfTimed();
				Lose(8);
				return lostAt ? 1 : 0;
			}
			break;
		}
		default:
			break;
	}
	if (inSendOnly) {
		if (sentBytes) {
			pollResult = 44;
			ResetActivity();
		}
		return pollResult;
	}
	switch (receiveState) {
		case 2:
			if (int32_t read = ReadGreeting(); read < 0) {
				ReconnectDone(kCommNoConnection);
				Event(7);
				FinishSessions();
				CloseSocket();
				return 0;
			} else if (read == 0 && resuming) {
				ReconnectDone(0);
				for (CommSession* session = active; session; session = session->next)
					session->AbortWith(kCommReconnected);
				GetCommHooks().reconnected = true;
			}
			break;
		case 5:
			if (lostAt)
				return 1;
			return 0;
		case 3: {
			int32_t read = ReadExact(header, kFrameHeaderSize);
			if (read == -1 && !active) {
				if (socket)
					Event(6);
				CloseSocket();
				FinishSessions();
				return 0;
			}
			if (receiveState == 5)
				return lostAt ? 1 : 0;
			if (receiveState != 6)
				break;
			[[fallthrough]];
		}
		case 6:
			if (receiving) {
				int32_t before = pollResult;
				receiving->ReceivePayload();
				if (pollResult == 44 && before != 44)
					ResetActivity();
			}
			break;
		case 4: {
			int32_t piece = std::min<int32_t>(skip, int32_t(sizeof skipScratch));
			int32_t read = socket ? socket->ReadExact(skipScratch, piece) : -1;
			if (read == 0) {
				skip -= piece;
				pollResult = 44;
				if (skip == 0)
					receiveState = 3;
			} else if (read < 0) {
				ResetActivityIfTimed();
				pollResult = 0;
				Lose(6);
				return lostAt ? 1 : 0;
			}
			break;
		}
		default:
			break;
	}
	if (sentBytes) {
		pollResult = 44;
		ResetActivity();
	}
	if (timeout > 0 && socket && receiveState != 5 && sendState != 1 && sendState != 2) {
		uint32_t now = CommSeconds();
		if (now - lastActivity > uint32_t(timeout)) {
			if (keepAlive == 0) {
				keepAlive = int32_t(now);
				probeStart = now;
			}
			if (keepAlive == -1) {
				keepAlive = -2;
				lastActivity = now;
			} else if (keepAlive == -2) {
				Event(1);
				ResetActivity();
				CloseSocket();
				FinishSessions();
				return 0;
			} else if (sendState != 3) {
				// A frame is half-sent: the probe cannot go between its bytes.
				ResetActivity();
				keepAlive = -1;
			} else {
				MakeProbe(probe, timeout);
				int32_t written = socket->WritePartial(probe, kFrameHeaderSize);
				if (written == 0) {
					ResetActivity();
					keepAlive = -1;
				} else if (written < 0 || now - probeStart >= uint32_t(timeout)) {
					Event(9);
					CloseSocket();
					FinishSessions();
					return 0;
				}
			}
		}
	}
	if (cleanup) {
		for (CommSession* session = active; session;) {
			CommSession* next = session->next;
			if (session->IsFinal()) {
				Unlink(session);
				if (session->Finish()) {
					RemoveFromQueue(session);
					if (sending == session) {
						sending = nullptr;
						sendState = 3;
					}
					if (receiving == session)
						receiving = nullptr;
					delete session;
				} else {
					session->Detach();
				}
			}
			session = next;
		}
		cleanup = false;
		if (!active && !pendingIncoming) {
			CloseSocket();
			return 0;
		}
	}
	return pollResult;
}

} // namespace oldtransport
