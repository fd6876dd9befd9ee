/*
 * Keeps the transport's connections and moves them forward, admits clients, and finds servers by
 * broadcast. Each poll deletes the connections that have ended, while their sessions stay with
 * their owners. Discovery uses one fixed-size datagram of three fields, computer, kind and
 * database name, for both request and answer: AnswerDiscovery replies on the server's side,
 * FindServerByName and FindStep look for one server, and the Browse functions gather many. The
 * Browse functions also work without a manager, using default values.
 */
#include "network/oldtransport/CommManager.h"

#include "network/oldtransport/CommSecurity.h"
#include "network/server/AccessRules.h"

#include <algorithm>
#include <utility>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace oldtransport {

namespace {

// Null before Init and after Shutdown. The Browse functions test it, since they may run in either
// state.
CommManager* gManager = nullptr;

// A field of a datagram up to its zero, never past its 32 bytes.
std::string Field(const uint8_t* inDatagram, int32_t inField)
{
	const char* start = reinterpret_cast<const char*>(inDatagram + inField * kDiscoveryField);
	return std::string(start, strnlen(start, kDiscoveryField));
}

// Writes no closing zero, so the datagram has to be zeroed beforehand. A maximum of 31 keeps a
// zero at the field's end; with 32 a text may fill the field, which Field can read as well.
void PutField(uint8_t* outDatagram, int32_t inField, const std::string& inText, size_t inMaximum)
{
	std::memcpy(outDatagram + inField * kDiscoveryField, inText.data(), std::min(inText.size(), inMaximum));
}

sockaddr_in BroadcastTarget(const CommManager& inManager, uint16_t inPort)
{
	sockaddr_in target{};
	target.sin_family = AF_INET;
	target.sin_port = htons(inPort);
	// The manager holds the broadcast address in host order, unlike the addresses in CommAddress.
	target.sin_addr.s_addr = htonl(inManager.broadcastAddress);
	return target;
}

} // namespace

CommManager* GetCommManager()
{
	return gManager;
}

void SetCommManager(CommManager* inManager)
{
	gManager = inManager;
}

// Kept apart from the manager, so callbacks can be set before Init and survive Shutdown.
CommHooks& GetCommHooks()
{
	static CommHooks sHooks;
	return sHooks;
}

void CommDiagnostic(const char* inMessage, const char* inSource, int32_t inLine)
{
	if (CommDiagnosticHandler handler = GetCommHooks().diagnostic)
		handler(inMessage, inSource, inLine);
}

bool MatchAddressPattern(const std::string& inText, const std::string& inPattern)
{
	return WildcardMatch(inText, inPattern);
}

// Listeners and secure raw connections are not released here; Shutdown deletes them beforehand.
CommManager::~CommManager()
{
	for (CQzConn* connection : connections)
		delete connection;
	connections.clear();
	for (CAltConn* raw : plainAlt)
		delete raw;
	plainAlt.clear();
	if (find.socket) {
		delete find.socket;
		// Completes the block of a search still running, whose owner would otherwise wait for a
		// result that no FindStep can bring.
		if (find.pb)
			find.pb->result = kCommAddressNotFound;
	}
}

// Takes the connection off the list, detaches its sessions and then deletes it, so callers must
// not use the pointer or go on iterating over the list. A connection that is not listed is
// reported and left alone.
void CommManager::DestroyConnection(CQzConn* inConnection)
{
	for (auto it = connections.begin(); it != connections.end(); ++it)
		if (*it == inConnection) {
			connections.erase(it);
			// Their owners keep the sessions until they close them.
			inConnection->FinishSessions();
			delete inConnection;
			return;
		}
	CommDiagnostic("*l_conn == aConn", "COMMON/Qztcp", __LINE__);
}

// Gives each connection at most 16 turns, so one slow peer cannot hold up the rest. A Poll result
// other than 44 ends its turns; a connection that has ended stays listed until PollConnections
// removes it, which keeps this loop's iterator valid.
void CommManager::FlushOutput()
{
	for (CQzConn* connection : connections)
		for (int turn = 0; turn < 16 && connection->HasOutput(); ++turn)
			if (connection->Poll(nullptr, true) != 44)
				break;
}

// Repeats passes over the list until one brings no activity. From Poll, 1 means nothing to do, 44
// that something moved, 0 and 22 that the connection is to be deleted. After 22, or after 0 in a
// pass that had activity, polling restarts from the front; after 0 in a quiet pass it returns at
// once. Example: results 44 and 1 lead to a second pass, and if that gives 1 and 1 the method
// returns 1.
int32_t CommManager::PollConnections(CommPB& ioPB)
{
	ioPB.sessionsWaiting = 0;
	int32_t pass = 1;
	for (;;) {
		bool restart = false;
		for (auto it = connections.begin(); it != connections.end() && !restart;) {
			CQzConn* connection = *it;
			int32_t polled = connection->Poll(&ioPB.sessionsWaiting);
			if (polled == 1) {
				++it;
			} else if (polled == 44) {
				ioPB.activity = 1;
				pass = 44;
				++it;
			} else if (polled == 0 || polled == 22) {
				it = connections.erase(it);
				delete connection;
				if (polled == 22) {
					pass = 1;
					restart = true;
				} else if (pass != 44) {
					return pass;
				} else {
					pass = 1;
					restart = true;
				}
			} else {
				CommDiagnostic("false", "COMMON/Qztcp", __LINE__);
			}
		}
		if (restart)
			continue;
		if (pass != 44)
			return pass;
		pass = 1;
	}
}

int32_t CommManager::OpenSession(CommPB& ioPB)
{
	auto* address = static_cast<CommAddress*>(ioPB.address);
	if (!address)
		return ioPB.result = kCommNoConnection;
	CQzConn* connection = nullptr;
	// Sessions to the same address share one outgoing connection. Accepted connections are passed
	// over, even from an equal address.
	for (CQzConn* candidate : connections)
		if (candidate->outgoing && CommAddressEqual(candidate->peer, *address)) {
			connection = candidate;
			break;
		}
	if (!connection) {
		connection = new CQzConn;
		// Sessions run over TLS always.
		connection->tls = 1;
		// The connection joins the list after Connect succeeds, so on failure a plain delete is
		// enough.
		if (!GetCommSecurity() || connection->Connect(*address) != 0) {
			delete connection;
			return ioPB.result = kCommNoConnection;
		}
		connections.push_back(connection);
	}
	connection->SetTimeout(connectionTimeout);
	return CommSession::Open(ioPB, *connection);
}

// Appends the descriptors to poll, listening sockets first, with their number in outListening. Raw
// connections add no descriptor here; their presence makes the result true instead.
bool CommManager::CollectWaits(std::vector<pollfd>& ioWaits, size_t* outListening) const
{
	bool now = !plainAlt.empty() || !secureAlt.empty();
	const size_t before = ioWaits.size();
	for (const SockGen* socket : { listener, discovery, altListener, secureListener, find.socket })
		if (socket && socket->GetSocket() >= 0)
			ioWaits.push_back({ socket->GetSocket(), POLLIN, 0 });
	if (outListening)
		*outListening = ioWaits.size() - before;
	for (const CQzConn* connection : connections)
		now = connection->AddWaits(ioWaits) || now;
	return now;
}

bool CommManager::HasPendingIncoming() const
{
	return std::any_of(connections.begin(), connections.end(), [](const CQzConn* inConnection) { return inConnection->pendingIncoming != nullptr; });
}

// While corked, the kernel holds back partial segments so that small writes leave together; taking
// the cork out sends what is held.
void CommManager::CorkConnections(bool inCork) const
{
	const int cork = inCork ? 1 : 0;
	for (const CQzConn* connection : connections)
		if (connection->socket && connection->socket->GetSocket() >= 0)
			(void)::setsockopt(connection->socket->GetSocket(), IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);
}

bool CommManager::IsAddressAllowed(const sockaddr_in& inClient) const
{
	if (accessRules.empty())
		return true;
	std::string text = FormatDottedAddress(inClient);
	for (const std::string& rule : accessRules) {
		if (rule.empty() || (rule[0] != '+' && rule[0] != '-'))
			continue;
		if (MatchAddressPattern(text, rule.substr(1)))
			return rule[0] == '+';
	}
	return false;
}

// Takes at most one client a call and then answers discovery. Success still reports pending: the
// new connection's sessions appear later in its pendingIncoming, where Accept picks them up. If
// the listener fails, it is deleted and the call ends with an error.
int32_t CommManager::AcceptAndAnswer(CommPB& ioPB)
{
	if (listener) {
		SockGen* accepted = nullptr;
		sockaddr_in client{};
		socklen_t clientLength = sizeof client;
		if (listener->Accept(&accepted, &client, &clientLength, nullptr, nullptr, false) != 0) {
			delete listener;
			listener = nullptr;
			return ioPB.result = kCommNoConnection;
		}
		if (accepted) {
			if (IsAddressAllowed(client)) {
				accepted->SetOptions(SOCK_STREAM);
				auto* connection = new CQzConn;
				connection->InitServer(accepted, reinterpret_cast<const uint8_t*>(publishedName), int32_t(strnlen(publishedName, sizeof publishedName)), 2);
				connections.push_back(connection);
				connection->SetTimeout(connectionTimeout);
				connection->peerIP = client.sin_addr.s_addr;
			} else {
				// A refused client reads a greeting of length 0. Over TLS it fails its handshake.
				const uint8_t zeros[8] = {};
				if (!accepted->IsTls())
					for (int i = 0; i < 50 && accepted->WritePartial(zeros, sizeof zeros) == 1; ++i) {
					}
				delete accepted;
			}
		}
	}
	AnswerDiscovery();
	return ioPB.result = kCommPending;
}

// Lets a client that came back continue on its old connection: the incoming one from the same IP
// that waits for a resume adopts the new socket. On 1 the new connection has been deleted, so the
// caller must drop its pointer.
int32_t CommManager::ResumeMatch(CQzConn* inConnection)
{
	if (!inConnection || !inConnection->resumed || !inConnection->tls)
		return 0;
	for (CQzConn* old : connections)
		if (old != inConnection && old->peerIP == inConnection->peerIP && !old->outgoing && old->IsWaitingForResume()) {
			old->AdoptSocket(*inConnection);
			DestroyConnection(inConnection);
			return 1;
		}
	return 0;
}

// A snapshot: a kind set later through SetParam does not reach the answer until it is built again.
void CommManager::BuildDiscoveryAnswer()
{
	std::memset(discoveryAnswer, 0, sizeof discoveryAnswer);
	PutField(discoveryAnswer, 0, GetLocalComputerName(), 31);
	PutField(discoveryAnswer, 1, publishKind, 31);
	PutField(discoveryAnswer, 2, publishedName, 31);
	// A tab separates database from computer in a search text, and a lone tab in the computer
	// field marks a search request, so names in an answer must not contain one.
	for (uint8_t& byte : discoveryAnswer)
		if (byte == '\t')
			byte = '_';
	ConvertAnsiToMac(discoveryAnswer, 31);
}

void CommManager::AnswerDiscovery()
{
	if (!discovery)
		return;
	// The limit of 64 keeps a flood of requests from holding the caller; the rest wait for the
	// next call.
	for (int i = 0; i < 64; ++i) {
		// Reset each time, because the receive call may overwrite it with the sender's length.
		discoverySenderLength = sizeof discoverySender;
		discoveryReceived = discovery->ReceiveDatagram(discoveryBuffer, sizeof discoveryBuffer, &discoverySender, &discoverySenderLength);
		if (discoveryReceived != kDiscoverySize)
			return;
		if (Field(discoveryBuffer, 1) != Field(discoveryAnswer, 1))
			continue;
		std::string wanted = Field(discoveryBuffer, 2);
		// An empty name asks for any server of this kind, which is what BrowseSend sends.
		if (!wanted.empty() && wanted != Field(discoveryAnswer, 2))
			continue;
		discovery->SendDatagram(discoveryAnswer, kDiscoverySize, &discoverySender, discoverySenderLength);
	}
}

// "Sales\tOFFICE" searches for database "Sales" on computer "OFFICE"; without a tab the computer
// stays empty and any answer of the right kind will do. find is overwritten here, so no earlier
// search may still hold a socket; Address checks that.
int32_t CommManager::FindServerByName(CommPB& ioPB, const char* inText)
{
	std::string text(inText, strnlen(inText, 80));
	size_t tab = text.find('\t');
	std::string database = text.substr(0, tab);
	find = CommFind{};
	find.computer = tab == std::string::npos ? std::string() : text.substr(tab + 1);
	find.socket = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fType = SOCK_DGRAM;
	spec.fProtocol = kProtocolUDP;
	if (!find.socket || find.socket->Open(spec) != 0 || find.socket->Bind(0) != 0) {
		delete find.socket;
		find.socket = nullptr;
		return ioPB.result = kCommAddressNotFound;
	}
	uint8_t request[kDiscoverySize] = {};
	request[0] = '\t';
	PutField(request, 1, findKind, 32);
	PutField(request, 2, database, 32);
	ConvertAnsiToMac(request + 64, 31);
	sockaddr_in target = BroadcastTarget(*this, port);
	if (find.socket->SendDatagram(request, kDiscoverySize, &target, sizeof target) != kDiscoverySize) {
		delete find.socket;
		find.socket = nullptr;
		return ioPB.result = kCommAddressNotFound;
	}
	find.pb = &ioPB;
	find.start = CommSeconds();
	return ioPB.result = kCommPending;
}

// Reads the waiting answers and completes the block kept by FindServerByName. Without a computer
// name the first fitting answer ends the search. With one, the first answer is kept as a fallback,
// replaced if the named computer replies, and used once kFindSeconds have passed.
void CommManager::FindStep()
{
	if (!find.socket)
		return;
	bool done = false;
	for (;;) {
		// The extra byte makes a longer datagram show a different length, instead of passing for a
		// record cut to size.
		uint8_t answer[kDiscoverySize + 1];
		sockaddr_in from{};
		socklen_t fromLength = sizeof from;
		int32_t received = find.socket->ReceiveDatagram(answer, sizeof answer, &from, &fromLength);
		if (received != kDiscoverySize) {
			// A result of 1 can be a one-byte datagram or an empty queue; the socket's last error
			// tells them apart.
			if (received == 1 && find.socket->GetLastError() == EWOULDBLOCK)
				break;
			if (received < 0)
				break;
			continue;
		}
		ConvertAnsiToMac(answer, 31);
		std::string computer = Field(answer, 0);
		if (Field(answer, 1) != findKind || computer == "\t")
			continue;
		if (!find.found) {
			find.found = true;
			find.answer = from;
		}
		if (!find.computer.empty() && computer == find.computer) {
			find.answer = from;
			done = true;
			break;
		}
		if (find.computer.empty()) {
			done = true;
			break;
		}
	}
	if (!done && CommSeconds() - find.start < kFindSeconds)
		return;
	delete find.socket;
	find.socket = nullptr;
	CommPB* pb = std::exchange(find.pb, nullptr);
	if (!pb)
		return;
	if (!find.found) {
		pb->result = kCommAddressNotFound;
		return;
	}
	auto* record = new CommAddress;
	// The answer came from the server's discovery socket, which StartServer binds to the session
	// port's number, so its source port serves for the session too. The new record belongs to the
	// caller.
	record->fPort = find.answer.sin_port;
	record->fAddress = find.answer.sin_addr.s_addr;
	record->fPortCopy = port;
	record->fProtocol = kProtocolTCP;
	pb->address = record;
	pb->result = 0;
}

// The browser is kept in ioPB.address, where other calls hold a CommAddress; it must go to the
// Browse functions and be ended by BrowseClose. A kind in data is zero-terminated here, not
// length-prefixed as in SetParam.
int32_t BrowseOpen(CommPB& ioPB)
{
	auto* browser = new ServerBrowser;
	browser->kind = ioPB.data ? static_cast<const char*>(ioPB.data) : (gManager ? gManager->browseKind : std::string(kCommDefaultKind));
	browser->port = gManager ? gManager->port : kCommDefaultPort;
	browser->socket = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fType = SOCK_DGRAM;
	spec.fProtocol = kProtocolUDP;
	if (!browser->socket || browser->socket->Open(spec) != 0 || browser->socket->Bind(0) != 0) {
		delete browser->socket;
		delete browser;
		return ioPB.result = kCommStartupFailed;
	}
	ioPB.address = browser;
	return ioPB.result = 0;
}

int32_t BrowseSend(CommPB& ioPB)
{
	auto* browser = static_cast<ServerBrowser*>(ioPB.address);
	if (!browser || !browser->socket)
		return ioPB.result = kCommStartupFailed;
	uint8_t request[kDiscoverySize] = {};
	PutField(request, 1, browser->kind, 32);
	// Supplies the default broadcast address when there is no manager.
	CommManager fallback;
	sockaddr_in target = BroadcastTarget(gManager ? *gManager : fallback, browser->port);
	browser->socket->SendDatagram(request, kDiscoverySize, &target, sizeof target);
	return ioPB.result = 0;
}

int32_t BrowseRead(CommPB& ioPB)
{
	auto* browser = static_cast<ServerBrowser*>(ioPB.address);
	if (!browser || !browser->socket)
		return ioPB.result = kCommStartupFailed;
	browser->answers.clear();
	int32_t count = 0;
	for (;;) {
		uint8_t answer[kDiscoverySize + 1];
		sockaddr_in from{};
		socklen_t fromLength = sizeof from;
		int32_t received = browser->socket->ReceiveDatagram(answer, sizeof answer, &from, &fromLength);
		if (received < 0 || (received == 1 && browser->socket->GetLastError() == EWOULDBLOCK))
			break;
		if (received != kDiscoverySize || Field(answer, 1) != browser->kind)
			continue;
		for (const std::string& text : { Field(answer, 2), Field(answer, 0), FormatDottedAddress(from) }) {
			browser->answers.push_back(uint8_t(text.size()));
			browser->answers.insert(browser->answers.end(), text.begin(), text.end());
		}
		++count;
	}
	browser->answers.push_back(0);
	ioPB.data = browser->answers.data();
	ioPB.length = count;
	return ioPB.result = 0;
}

int32_t BrowseClose(CommPB& ioPB)
{
	auto* browser = static_cast<ServerBrowser*>(ioPB.address);
	if (browser) {
		delete browser->socket;
		delete browser;
	}
	ioPB.address = nullptr;
	return ioPB.result = 0;
}

} // namespace oldtransport
