#pragma once

// The older transport's one state object while it is initialised: its parameters, listeners,
// connections, raw connections and the discovery answer; and the raw connections and the
// server browser it keeps.

#include "network/oldtransport/CQzConn.h"
#include "network/oldtransport/CommPB.h"
#include "network/oldtransport/SockGen.h"

#include <array>
#include <cstdint>
#include <list>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace oldtransport {

constexpr uint16_t kCommDefaultPort = 19813;
constexpr int32_t kDiscoverySize = 96;
constexpr int32_t kDiscoveryField = 32;
constexpr char kCommDefaultKind[] = "Qz Server II";
constexpr int32_t kAltDefaultTimeout = 15;
constexpr uint32_t kFindSeconds = 2;

class CAltConn {
public:
	explicit CAltConn(SockGen* inSocket);
	~CAltConn();
	CAltConn(const CAltConn&) = delete;
	CAltConn& operator=(const CAltConn&) = delete;

	// 0 ended (the block holds the outcome), 1 nothing, 44 moved, 66 ready to hand out.
	int32_t Poll();
	// One attempt of the current read or write: 0 complete, 1 not yet, -1 failed.
	int32_t Attempt();

	int16_t state = 0;
	SockGen* socket;
	uint8_t secure = 0;
	CommPB* currentPB = nullptr;
	uint32_t waitStart = 0;
	CommAddress peer;
	uint8_t outgoing = 0;
	int32_t timeout = kAltDefaultTimeout;
	// The read mode: 0 line, -1 what is there, 1 an exact count.
	int32_t readMode = 0;
};

struct ServerBrowser {
	std::vector<uint8_t> answers;
	SockGen* socket = nullptr;
	std::string kind;
	uint16_t port = kCommDefaultPort;
};

// A search by name in progress (Address of a name that does not resolve).
struct CommFind {
	CommPB* pb = nullptr;
	SockGen* socket = nullptr;
	uint32_t start = 0;
	std::string computer;
	bool found = false;
	sockaddr_in answer{};
};

struct CommManager {
	uint16_t altPort = 80;
	uint16_t securePort = 443;
	uint32_t altListenAddress = 0;
	uint32_t secureListenAddress = 0;
	std::list<CAltConn*> plainAlt;
	std::list<CAltConn*> secureAlt;
	char publishedName[64] = {};
	std::string publishKind = kCommDefaultKind;
	std::string browseKind = kCommDefaultKind;
	std::string findKind = kCommDefaultKind;
	uint8_t broadcast = 1;
	uint16_t port = kCommDefaultPort;
	int32_t connectionTimeout = 0;
	SockGen* listener = nullptr;
	SockGen* discovery = nullptr;
	SockGen* altListener = nullptr;
	SockGen* secureListener = nullptr;
	uint8_t discoveryBuffer[kDiscoverySize] = {};
	int32_t discoveryReceived = 0;
	sockaddr_in discoverySender{};
	socklen_t discoverySenderLength = 0;
	uint8_t discoveryAnswer[kDiscoverySize] = {};
	std::list<CQzConn*> connections;
	std::vector<std::string> accessRules;
	// Where browse and find requests go (host order); the broadcast address unless set.
	uint32_t broadcastAddress = INADDR_BROADCAST;
	CommFind find;

	~CommManager();

	int32_t PollConnections(CommPB& ioPB);
	// Sends what the sessions queued, as far as the sockets take it now; nothing is read.
	void FlushOutput();
	int32_t PollAlt(CommPB& ioPB, std::list<CAltConn*>& ioList);
	int32_t OpenSession(CommPB& ioPB);
	int32_t AcceptAndAnswer(CommPB& ioPB);
	int32_t ResumeMatch(CQzConn* inConnection);
	// Starts the search; its block stays pending until FindStep ends it.
	int32_t FindServerByName(CommPB& ioPB, const char* inText);
	void FindStep();
	void BuildDiscoveryAnswer();
	void AnswerDiscovery();
	bool IsAddressAllowed(const sockaddr_in& inClient) const;
	void DestroyConnection(CQzConn* inConnection);
	// The descriptors the next Idle waits on (ioWaits gains them; first the listening and
	// searching sockets, outListening of them); true when it has work without waiting (bytes
	// already received, a raw connection or a search in progress).
	bool CollectWaits(std::vector<pollfd>& ioWaits, size_t* outListening = nullptr) const;
	// A session a peer opened waits to be accepted.
	bool HasPendingIncoming() const;
	// Holds the connections' output back until uncorked (a burst of writes leaves together).
	void CorkConnections(bool inCork) const;
};

CommManager* GetCommManager();
void SetCommManager(CommManager* inManager);

// "*" any run of characters, "?" exactly one, every other character itself.
bool MatchAddressPattern(const std::string& inText, const std::string& inPattern);

// The event callback, the diagnostic handler and the reconnection switch, process-wide: set
// through the entry's selectors, they outlive the manager.
struct CommHooks {
	CommEventCallback event = nullptr;
	CommDiagnosticHandler diagnostic = nullptr;
	bool automaticReconnection = false;
	// A connection was re-established since the last Idle.
	bool reconnected = false;
};
CommHooks& GetCommHooks();
void CommDiagnostic(const char* inMessage, const char* inSource, int32_t inLine);

// Browsing: the selectors of the same names.
int32_t BrowseOpen(CommPB& ioPB);
int32_t BrowseSend(CommPB& ioPB);
int32_t BrowseRead(CommPB& ioPB);
int32_t BrowseClose(CommPB& ioPB);

// Raw connections: the selectors of the same names.
int32_t AltListen(CommPB& ioPB);
int32_t AltStopListen(CommPB& ioPB);
int32_t AltAccept(CommPB& ioPB);
int32_t AltConnect(CommPB& ioPB);
int32_t AltPoll(CommPB& ioPB);
int32_t AltRead(CommPB& ioPB);
int32_t AltWrite(CommPB& ioPB);
int32_t AltClose(CommPB& ioPB);
int32_t AltIsSecure(CommPB& ioPB);
int32_t AltCheck(CommPB& ioPB);
int32_t AltSecure(CommPB& ioPB);
int32_t AltRelease(CommPB& ioPB);
// The listed raw connection, or none.
CAltConn* FindAltConn(void* inSession);

} // namespace oldtransport
