#pragma once

// One TCP connection of the older transport carrying any number of sessions, each message
// behind a 12-byte header; and the sessions themselves. Nothing blocks: the component's Idle
// calls CQzConn::Poll, which does one step of the send and receive machines.

#include "network/oldtransport/CommAddress.h"
#include "network/oldtransport/CommPB.h"

#include <cstdint>
#include <deque>
#include <poll.h>
#include <vector>

namespace oldtransport {

class CQzConn;
class SockGen;

constexpr int32_t kFrameHeaderSize = 12;
constexpr int32_t kGreetingSize = 72;
constexpr int32_t kGreetingNameMax = 62;
constexpr int32_t kSessionFrameBufferSize = 3000;
constexpr int32_t kWriteSmallMaximum = 127;
// Larger payloads are neither skipped nor kept: the connection fails.
constexpr int32_t kFrameSkipLimit = 104857600;
// What messages nobody has read yet may hold, in a session and in all the sessions of one
// connection: a message that would pass either is read and dropped (its read gets -10033),
// unless nothing else waits there. A kept message's block grows with what arrives, by
// pieces of kReceivePiece.
constexpr int64_t kSessionQueuedLimit = 8 * 1024 * 1024;
constexpr int64_t kConnectionQueuedLimit = 32 * 1024 * 1024;
constexpr int32_t kReceivePiece = 65536;
// How long a server keeps the sessions of a client whose link broke, for its resume.
constexpr uint32_t kResumeGraceSeconds = 30;
constexpr uint32_t kGreetingSeconds = 10;
// Whole frames of several sessions leave in one write of at most this many bytes.
constexpr size_t kSendBatchMaximum = 16384;

enum : uint8_t {
	kFrameOpen = 1,
	kFrameClose = 2,
	kFrameData = 3,
	kFrameTimeout = 7,
	kFrameResume = 0x42,
	kFrameProbe = 0xF9,
};

struct ReceiveNode {
	int32_t size = 0;
	uint8_t* data = nullptr;
	// data is the session's own block, of capacity bytes so far.
	bool owned = false;
	int32_t capacity = 0;
	// Its payload is read and dropped: it matched no read, or was too large to keep.
	bool dropped = false;
	int32_t received = 0;
	ReceiveNode* next = nullptr;
};

class CommSession {
public:
	explicit CommSession(CQzConn* inConnection, uint16_t inIdentifier);
	~CommSession();
	CommSession(const CommSession&) = delete;
	CommSession& operator=(const CommSession&) = delete;

	static int32_t Open(CommPB& ioPB, CQzConn& inConnection);
	static int32_t Close(CommPB& ioPB);
	static int32_t Read(CommPB& ioPB);
	static int32_t Write(CommPB& ioPB);
	static int32_t WriteSmall(CommPB& ioPB);
	static int32_t Abort(CommPB& ioPB);
	static int32_t Release(CommPB& ioPB);

	// The connection's side.
	void StartMessage(int32_t inSize);
	// 0 done or nothing to read, 1 not yet, -1 failed.
	int32_t ReceivePayload();
	void PeerClosed();
	// True when the connection may delete it.
	bool Finish();
	int32_t SendStep();
	bool IsFinal() const { return opState == 4 || opState == 7 || opState == 9; }
	// Ends the pending operation with the code, every state back to 0.
	void AbortWith(int32_t inCode);
	bool HasRestToSend() const { return restOffset != 0; }
	// Its whole frame waits in its frame buffer (nothing from the writer's own buffer).
	bool IsFrameWhole() const { return restOffset == 0 && sendPosition == frame; }
	// What follows once its frame left, or failed to.
	void FrameSent();
	void FrameFailed();
	// No longer on its connection (the connection ends or let it go).
	void Detach();

	CQzConn* connection;
	int16_t receiveState = 0;
	int16_t sendState = 0;
	int16_t opState = 0;
	uint8_t frame[kSessionFrameBufferSize];
	int32_t frameLength = 0;
	const uint8_t* sendPosition = nullptr;
	int32_t sendLength = 0;
	int32_t restOffset = 0;
	ReceiveNode* firstNode = nullptr;
	ReceiveNode* lastNode = nullptr;
	CommPB* currentPB = nullptr;
	int32_t savedTimeout = 0;
	uint16_t identifier;
	CommSession* next = nullptr;
	// The sizes of the messages it keeps for reads to come.
	int64_t queued = 0;

private:
	void Complete(int32_t inResult);
	void RemoveFirstNode();
	bool MayQueue(int32_t inSize) const;
	void Forget(ReceiveNode* inNode);
	void AppendHeader(uint8_t inType, int32_t inLength);
};

class CQzConn {
public:
	CQzConn();
	virtual ~CQzConn();
	CQzConn(const CQzConn&) = delete;
	CQzConn& operator=(const CQzConn&) = delete;

	int32_t Connect(const CommAddress& inAddress);
	void InitServer(SockGen* inSocket, const uint8_t* inName, int32_t inNameLength, int32_t inKind);
	// 1 nothing happened, 44 data moved, 0 finished, 22 failed (the caller destroys it).
	// inSendOnly: only what its sessions queued to send moves.
	int32_t Poll(uint8_t* outSessionsWaiting, bool inSendOnly = false);
	// Frames wait to be sent over its socket.
	bool HasOutput() const { return socket && lostAt == 0 && (!outputQueue.empty() || sendState == 7 || sendState == 8); }
	uint16_t NextSessionId();
	int32_t Write(const void* inData, int32_t inLength);
	void SetTimeout(int32_t inSeconds);
	void ResetActivity();
	void CloseSocket();
	void FinishSessions();
	void AdoptSocket(CQzConn& ioOther);
	void QueueOutput(CommSession* inSession);
	int32_t ReadExact(void* outData, int32_t inCount);
	int32_t HandleHeader();
	int32_t ReadGreeting();
	// Starts again to the address: the connect, the resume header and the greeting are
	// pending steps of the next polls. 0 started, 22 failed. inPB, when given, gets the
	// outcome.
	int32_t Reconnect(const CommAddress& inAddress, CommPB* inPB = nullptr);
	int32_t TryReconnect();
	bool IsCandidateForReconnection() const;
	// A server's connection whose link broke while it kept sessions, waiting for its resume.
	bool IsWaitingForResume() const { return lostAt != 0; }
	void Unlink(CommSession* inSession);
	void RemoveFromQueue(CommSession* inSession);
	void MarkCleanup() { cleanup = true; }
	bool HasSocket() const { return socket != nullptr; }
	const uint8_t* GreetingName() const { return greeting + 8; }
	// What the socket waits for before the next poll moves anything: read always, write while
	// it connects or has output to send. True when a poll has work without waiting.
	bool AddWaits(std::vector<pollfd>& ioWaits) const;

	CommSession* active = nullptr;
	CommSession* sending = nullptr;
	CommSession* receiving = nullptr;
	CommSession* pendingIncoming = nullptr;
	uint8_t greeting[kGreetingSize] = {};
	CommAddress peer;
	uint32_t peerIP = 0;
	uint8_t resumed = 0;
	SockGen* socket = nullptr;
	uint8_t header[kFrameHeaderSize] = {};
	int32_t skip = 0;
	std::deque<CommSession*> outputQueue;
	bool cleanup = false;
	int16_t receiveState = 3;
	int16_t sendState = 3;
	int32_t pollResult = 1;
	int32_t lastIdentifier = 0;
	int32_t timeout = 0;
	uint32_t lastActivity = 0;
	uint8_t outgoing = 0;
	int32_t keepAlive = 0;
	uint8_t tls = 0;
	uint8_t probe[kFrameHeaderSize] = {};
	// Random bytes naming the peer at this end for as long as the connection lives: every
	// session of it comes from the same peer process.
	uint8_t identity[16] = {};
	// What its sessions keep for reads to come.
	int64_t queued = 0;

private:
	void Event(int32_t inEvent, CommSession* inSession = nullptr);
	// The failure path: the event, the socket closed, the sessions finished, or, on a
	// server's TLS connection with sessions, kept for their resume.
	void Lose(int32_t inEvent);
	void ReconnectDone(int32_t inResult);
	void ResetActivityIfTimed();

	uint32_t greetingStart = 0;
	bool greetingLengthRead = false;
	bool resuming = false;
	CommPB* reconnectPB = nullptr;
	uint32_t lostAt = 0;
	uint32_t probeStart = 0;
	uint8_t skipScratch[4096];
	// Send state 8: the frames of these sessions, in their queue's order, in one write.
	std::vector<uint8_t> batch;
	std::vector<CommSession*> batchSessions;
	void DropBatch(int32_t inCode);
};

} // namespace oldtransport
