/*
 * Carries one session's messages over a connection that several sessions can share. Requests
 * become frames queued on the connection, and arriving messages become a list of nodes that reads
 * consume in order. A request that cannot end at once leaves its block in currentPB and returns
 * pending; the send, receive and closing steps set the result later. opState tells the operation
 * in progress or how the session ended, while sendState and receiveState follow the two
 * directions. Bytes in nodes the session owns are counted on the session and on its connection,
 * and both counts must change together.
 */
#include "network/oldtransport/CQzConn.h"

#include "network/oldtransport/CommManager.h"

#include <algorithm>
#include <utility>
#include <cstring>

namespace oldtransport {

CommSession::CommSession(CQzConn* inConnection, uint16_t inIdentifier)
	: connection(inConnection)
	, identifier(inIdentifier)
{}

CommSession::~CommSession()
{
	while (firstNode)
		RemoveFirstNode();
}

// Sets the result only. Callers that are done with the block clear currentPB themselves, after
// this call.
void CommSession::Complete(int32_t inResult)
{
	if (currentPB)
		currentPB->result = inResult;
}

void CommSession::AbortWith(int32_t inCode)
{
	Complete(inCode);
	currentPB = nullptr;
	receiveState = sendState = opState = 0;
	// A message half-received is lost with its link.
	if (lastNode && lastNode->received < lastNode->size) {
		// The list is singly linked, so the node before the last is found by walking. With A, B
		// and a half-received C, B becomes the last; with C alone both ends become null.
		ReceiveNode* node = firstNode;
		ReceiveNode* previous = nullptr;
		while (node != lastNode) {
			previous = node;
			node = node->next;
		}
		Forget(node);
		lastNode = previous;
		(previous ? previous->next : firstNode) = nullptr;
	}
}

// An owned node was counted with its full size when its message started, however little has
// arrived, so the full size is given back. A node that is not owned may point into a caller's
// buffer, which must not be freed.
void CommSession::Forget(ReceiveNode* inNode)
{
	if (inNode->owned) {
		delete[] inNode->data;
		queued -= inNode->size;
		if (connection)
			connection->queued -= inNode->size;
	}
	delete inNode;
}

// The list must not be empty.
void CommSession::RemoveFirstNode()
{
	ReceiveNode* node = firstNode;
	firstNode = node->next;
	if (!firstNode)
		lastNode = nullptr;
	Forget(node);
}

// An empty queue takes a message of any size, so one larger than the limit can still be delivered
// when it is alone. The limits hold once something is queued, first for the session, then for the
// connection.
bool CommSession::MayQueue(int32_t inSize) const
{
	if (queued != 0 && queued + inSize > kSessionQueuedLimit)
		return false;
	return !connection || connection->queued == 0 || connection->queued + inSize <= kConnectionQueuedLimit;
}

// The queued messages stay with the session, but their bytes leave the connection's count here;
// with connection null, Forget later lowers only the session's.
void CommSession::Detach()
{
	if (connection)
		connection->queued -= queued;
	connection = nullptr;
}

// Appends behind what the frame already holds, so a small message kept there stays in front.
// Identifier and length go high byte first: a length of 300 is written as 0, 0, 1, 44.
void CommSession::AppendHeader(uint8_t inType, int32_t inLength)
{
	uint8_t* header = frame + frameLength;
	header[0] = inType;
	header[1] = 0;
	header[2] = uint8_t(identifier >> 8);
	header[3] = uint8_t(identifier);
	header[4] = uint8_t(uint32_t(inLength) >> 24);
	header[5] = uint8_t(uint32_t(inLength) >> 16);
	header[6] = uint8_t(uint32_t(inLength) >> 8);
	header[7] = uint8_t(inLength);
	header[8] = 1;
	header[9] = 2;
	header[10] = 3;
	header[11] = 4;
	frameLength += kFrameHeaderSize;
}

// The request completes when the open frame has been sent (FrameSent, state 2); it does not wait
// for an answer from the peer.
int32_t CommSession::Open(CommPB& ioPB, CQzConn& inConnection)
{
	auto* session = new CommSession(&inConnection, inConnection.NextSessionId());
	session->opState = session->sendState = 2;
	session->AppendHeader(kFrameOpen, 0);
	session->sendPosition = session->frame;
	session->sendLength = session->frameLength;
	session->currentPB = &ioPB;
	session->next = inConnection.active;
	inConnection.active = session;
	inConnection.QueueOutput(session);
	ioPB.session = session;
	ioPB.connection = &inConnection;
	ioPB.name = reinterpret_cast<const char*>(inConnection.GreetingName());
	ioPB.lengthName = inConnection.GreetingName();
	return ioPB.result = kCommPending;
}

int32_t CommSession::Close(CommPB& ioPB)
{
	auto* session = static_cast<CommSession*>(ioPB.session);
	if (!session)
		return ioPB.result = kCommNoConnection;
	// The peer closed first, so no close frame is sent and the request ends at once.
	if (session->opState == 7) {
		session->sendState = session->opState = 4;
		session->identifier = 0;
		if (session->connection)
			session->connection->MarkCleanup();
		return ioPB.result = 0;
	}
	// The connection is gone, so the session is deleted here and the block's pointer cleared; the
	// caller must not use the session again.
	if (session->opState == 9 || !session->connection) {
		delete session;
		ioPB.session = nullptr;
		return ioPB.result = 0;
	}
	session->frameLength = 0;
	session->restOffset = 0;
	session->AppendHeader(kFrameClose, 0);
	session->sendPosition = session->frame;
	session->sendLength = session->frameLength;
	session->sendState = session->opState = 3;
	session->currentPB = &ioPB;
	session->connection->QueueOutput(session);
	return ioPB.result = kCommPending;
}

int32_t CommSession::Read(CommPB& ioPB)
{
	auto* session = static_cast<CommSession*>(ioPB.session);
	if (!session)
		return ioPB.result = kCommNoConnection;
	CQzConn* connection = session->connection;
	// A positive timeout replaces the connection's own, which is saved once. With 30 on the
	// connection, reads with 5 and then 8 keep 30 saved, and a read with 0 restores it. A negative
	// value changes nothing.
	if (ioPB.readTimeout > 0) {
		if (connection) {
			if (session->savedTimeout == 0)
				session->savedTimeout = connection->timeout;
			connection->timeout = ioPB.readTimeout;
			connection->ResetActivity();
		}
	} else if (ioPB.readTimeout == 0 && session->savedTimeout != 0) {
		if (connection)
			connection->SetTimeout(session->savedTimeout);
		session->savedTimeout = 0;
	}
	if (session->opState == 9 || session->receiveState == 8)
		return ioPB.result = kCommConnectionFailed;
	if (session->opState != 0)
		return ioPB.result = kCommBusy;
	ReceiveNode* node = session->firstNode;
	// The first message is whole when another follows it, or when nothing is being received.
	if (node && (node != session->lastNode || session->receiveState == 0)) {
		// The length must match exactly, and the message is consumed either way: reading 10 bytes
		// from a message of 8 gives kCommSizeMismatch, and the 8 bytes are gone.
		bool equal = node->size == ioPB.length && !node->dropped;
		if (equal && node->size > 0)
			std::memcpy(ioPB.data, node->data, size_t(node->size));
		session->RemoveFirstNode();
		return ioPB.result = equal ? 0 : kCommSizeMismatch;
	}
	// A read of length 0 with no message begun ends at once with 0; any other waits, and
	// ReceivePayload completes it.
	if (node || ioPB.length != 0) {
		if (!connection)
			return ioPB.result = kCommConnectionFailed;
		session->currentPB = &ioPB;
		session->opState = 1;
		return ioPB.result = kCommPending;
	}
	return ioPB.result = 0;
}

int32_t CommSession::Write(CommPB& ioPB)
{
	auto* session = static_cast<CommSession*>(ioPB.session);
	if (!session)
		return ioPB.result = kCommNoConnection;
	// State 6 with sendState 5 is a small message that WriteSmall left in the frame; this write
	// takes it along.
	if (session->opState != 0 && !(session->opState == 6 && session->sendState == 5))
		return ioPB.result = kCommNoConnection;
	if (!session->connection)
		return ioPB.result = kCommConnectionFailed;
	if (ioPB.length < 0 || (ioPB.length > 0 && !ioPB.data))
		return ioPB.result = kCommNoConnection;
	if (session->sendState != 5)
		session->frameLength = 0;
	session->AppendHeader(kFrameData, ioPB.length);
	// What does not fit is sent from the caller's own buffer, which must therefore stay valid
	// until the result is final. With room for 1000 and a length of 1500, 1000 bytes are copied,
	// restOffset is 1000, and FrameSent sends the other 500.
	int32_t room = kSessionFrameBufferSize - session->frameLength;
	int32_t copied = std::min(room, ioPB.length);
	if (copied > 0)
		std::memcpy(session->frame + session->frameLength, ioPB.data, size_t(copied));
	session->frameLength += copied;
	session->restOffset = copied < ioPB.length ? copied : 0;
	session->sendPosition = session->frame;
	session->sendLength = session->frameLength;
	session->opState = session->sendState = 6;
	session->currentPB = &ioPB;
	session->connection->QueueOutput(session);
	return ioPB.result = kCommPending;
}

// Only fills the frame and returns 0; nothing is queued for output until the next Write, which
// sends both messages together. Until then opState 6 makes Read answer kCommBusy.
int32_t CommSession::WriteSmall(CommPB& ioPB)
{
	auto* session = static_cast<CommSession*>(ioPB.session);
	if (!session || session->opState != 0 || ioPB.length < 0 || ioPB.length > kWriteSmallMaximum || (ioPB.length > 0 && !ioPB.data))
		return ioPB.result = kCommNoConnection;
	session->frameLength = 0;
	session->AppendHeader(kFrameData, ioPB.length);
	if (ioPB.length > 0)
		std::memcpy(session->frame + session->frameLength, ioPB.data, size_t(ioPB.length));
	session->frameLength += ioPB.length;
	session->sendState = 5;
	session->opState = 6;
	session->restOffset = 0;
	return ioPB.result = 0;
}

int32_t CommSession::Abort(CommPB& ioPB)
{
	auto* session = static_cast<CommSession*>(ioPB.session);
	if (!session)
		return ioPB.result = kCommNoConnection;
	// A message arriving straight into the aborted read's buffer goes on into one of its own:
	// the caller's buffer is not the session's once the read ends.
	if (ReceiveNode* node = session->lastNode; node && session->currentPB && node->data == session->currentPB->data && !node->owned && node->received < node->size) {
		auto* copy = new uint8_t[size_t(std::max(node->size, 1))];
		// While a payload goes into a caller's buffer, received stays 0 until all of it is there,
		// so the whole size is copied.
		std::memcpy(copy, node->data, size_t(node->size));
		node->data = copy;
		node->owned = true;
		node->capacity = node->size;
		session->queued += node->size;
		if (session->connection)
			session->connection->queued += node->size;
	}
	// A message in progress stays in receiveState 1: the rest of its payload still has to be taken
	// off the connection before the next frame can be read.
	bool receiving = session->receiveState == 1;
	session->Complete(kCommAborted);
	session->currentPB = nullptr;
	session->sendState = session->opState = 0;
	session->receiveState = receiving ? 1 : 0;
	return ioPB.result = 0;
}

// Lets go of the block without setting its result. A block other than the one given in data is
// reported through CommDiagnostic and let go all the same.
int32_t CommSession::Release(CommPB& ioPB)
{
	auto* session = static_cast<CommSession*>(ioPB.session);
	if (!session)
		return ioPB.result;
	if (session->currentPB && session->currentPB != ioPB.data)
		CommDiagnostic("(currentPB == NULL) || (currentPB == pb)", "COMMON/QzProc", __LINE__);
	session->currentPB = nullptr;
	return ioPB.result;
}

// Chooses where the payload goes. A waiting read of the same length receives it straight into its
// buffer; with a waiting read of another length it is dropped; without a waiting read it is queued
// if the limits allow.
void CommSession::StartMessage(int32_t inSize)
{
	auto* node = new ReceiveNode;
	node->size = inSize;
	if (opState == 1 && currentPB) {
		if (currentPB->length == inSize)
			node->data = static_cast<uint8_t*>(currentPB->data);
		else
			node->dropped = true;
	} else if (inSize > kFrameSkipLimit || !MayQueue(inSize)) {
		// A dropped message still gets its node, so the read that reaches it gets
		// kCommSizeMismatch and the order of the messages is kept.
		node->dropped = true;
	} else {
		// Its block grows as the payload arrives.
		node->owned = true;
		// The full size is counted before any byte arrives, so MayQueue already reckons with it
		// for the messages that follow.
		queued += inSize;
		if (connection)
			connection->queued += inSize;
	}
	(lastNode ? lastNode->next : firstNode) = node;
	lastNode = node;
	receiveState = 1;
}

// Returns 0 when the message is complete or there is none to receive, 1 when more must arrive, -1
// when the connection failed. An unfinished piece leaves received unchanged, so the next call asks
// for the same piece at the same place.
int32_t CommSession::ReceivePayload()
{
	ReceiveNode* node = lastNode;
	if (!node || !connection || receiveState != 1)
		return 0;
	int32_t read = 0;
	while (node->received < node->size) {
		if (node->dropped) {
			static uint8_t scrap[4096];
			int32_t piece = std::min<int32_t>(node->size - node->received, int32_t(sizeof scrap));
			read = connection->ReadExact(scrap, piece);
			if (read != 0)
				break;
			node->received += piece;
			connection->receiveState = 6;
			connection->receiving = this;
		} else if (node->owned) {
			int32_t piece = std::min(node->size - node->received, kReceivePiece);
			if (node->capacity < node->received + piece) {
				// At least doubles, up to the message's size: with 64 bytes held and full and a
				// piece of 16, max(80, 128) gives 128.
				int32_t capacity = std::min(node->size, std::max(node->received + piece, node->capacity * 2));
				auto* grown = new (std::nothrow) uint8_t[size_t(capacity)];
				if (!grown) {
					// What is left of it is read and dropped.
					delete[] node->data;
					node->data = nullptr;
					node->owned = false;
					node->dropped = true;
					// With owned cleared, Forget will not give these bytes back, so both counts
					// are lowered here. The loop then goes on in the branch for dropped messages.
					queued -= node->size;
					connection->queued -= node->size;
					continue;
				}
				if (node->received > 0)
					std::memcpy(grown, node->data, size_t(node->received));
				delete[] node->data;
				node->data = grown;
				node->capacity = capacity;
			}
			read = connection->ReadExact(node->data + node->received, piece);
			if (read != 0)
				break;
			node->received += piece;
			connection->receiveState = 6;
			connection->receiving = this;
		} else {
			read = connection->ReadExact(node->data, node->size);
			if (read == 0)
				node->received = node->size;
			break;
		}
	}
	if (read < 0) {
		// State 8 makes later reads fail with kCommConnectionFailed, and a read waiting now ends
		// with the same result.
		receiveState = 8;
		if (opState == 1) {
			if (!currentPB)
				CommDiagnostic("currentPB != NULL", "COMMON/QzProc", __LINE__);
			Complete(kCommConnectionFailed);
			currentPB = nullptr;
			opState = 0;
		}
		return -1;
	}
	if (node->received < node->size)
		return 1;
	// The whole payload is taken, so the connection lets go of this session.
	connection->receiving = nullptr;
	connection->receiveState = 3;
	receiveState = 0;
	if (opState == 1 && currentPB) {
		bool equal = !node->dropped && node->size == currentPB->length;
		// A read that began after its message did finds the payload in the node's own block and
		// needs the copy; otherwise the bytes are already in its buffer.
		if (equal && node->data != currentPB->data && node->size > 0)
			std::memcpy(currentPB->data, node->data, size_t(node->size));
		Complete(equal ? 0 : kCommSizeMismatch);
		opState = 0;
		currentPB = nullptr;
		// A read waits only when no whole message is queued, so the first node is the one just
		// completed.
		RemoveFirstNode();
	}
	return 0;
}

// A pending read, open, close or write ends with kCommNoConnection. State 7 then lets Close finish
// without a frame.
void CommSession::PeerClosed()
{
	if (opState == 1 || opState == 2 || opState == 3 || opState == 6) {
		Complete(kCommNoConnection);
		currentPB = nullptr;
	}
	sendState = opState = 7;
	if (connection)
		connection->MarkCleanup();
}

// Ends the session when its connection goes. True means this side had closed it or was closing it;
// false leaves it in state 9, where Close deletes it.
bool CommSession::Finish()
{
	receiveState = sendState = 8;
	switch (opState) {
		case 0:
			opState = 9;
			if (connection)
				connection->MarkCleanup();
			return false;
		case 7:
		case 9:
			opState = 9;
			return false;
		case 3:
			// A close still being sent counts as done, since the session is over either way.
			Complete(0);
			currentPB = nullptr;
			return true;
		case 4:
			return true;
		default:
			opState = 9;
			if (connection)
				connection->MarkCleanup();
			Complete(kCommConnectionFailed);
			currentPB = nullptr;
			return false;
	}
}

// Returns 0 when the current buffer has left, 1 when it must be tried again, -1 on failure. After
// 0 the request may still be pending, because FrameSent can have set up a second buffer.
int32_t CommSession::SendStep()
{
	if (!connection) {
		Complete(kCommConnectionFailed);
		return -1;
	}
	int32_t written = connection->Write(sendPosition, sendLength);
	if (written < 0) {
		FrameFailed();
		return -1;
	}
	if (written == 1)
		return 1;
	FrameSent();
	return 0;
}

void CommSession::FrameFailed()
{
	sendState = 8;
	Complete(kCommConnectionFailed);
	currentPB = nullptr;
	opState = 0;
}

void CommSession::FrameSent()
{
	switch (sendState) {
		case 2:
			sendState = opState = 0;
			Complete(0);
			currentPB = nullptr;
			break;
		case 3:
			// The close is complete once its frame is out, without an answer from the peer; Finish
			// then returns true for state 4.
			sendState = opState = 4;
			identifier = 0;
			if (connection)
				connection->MarkCleanup();
			Complete(0);
			currentPB = nullptr;
			break;
		case 6:
			// The frame has left and the rest follows straight from the caller's data, still in
			// state 6. restOffset is cleared, so the next call completes the write.
			if (restOffset != 0 && currentPB) {
				sendPosition = static_cast<const uint8_t*>(currentPB->data) + restOffset;
				sendLength = currentPB->length - restOffset;
				restOffset = 0;
			} else {
				sendState = opState = 0;
				Complete(0);
				currentPB = nullptr;
			}
			break;
		default:
			break;
	}
}

} // namespace oldtransport
