#pragma once

// Servers found on the local network: a client sends a 96-byte datagram to the discovery port
// and each server that publishes answers with one of its own. Three fields of 32 bytes, each
// ended by a zero when shorter: a request carries a marker (empty to list every server, a TAB
// to find one database), the kind looked for and the wanted database name (empty to list); an
// answer the server's computer name, its kind and its published database name.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/wire/net/VUDPEndPoint.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

constexpr size_t kDiscoveryDatagramSize = 96;
constexpr size_t kDiscoveryFieldSize = 32;
constexpr uint16_t kDefaultDiscoveryPort = 19813;
constexpr char kDefaultDiscoveryKind[] = "Qz Server II";
// The request's marker when it looks for one database by name.
constexpr char kDiscoveryFindMarker[] = "\t";

using VDiscoveryDatagram = std::array<ulmo::uBYTE, kDiscoveryDatagramSize>;

struct VDiscoveryFields {
	std::string fFirst;
	std::string fKind;
	std::string fDatabase;
};

// Each text cut to 31 bytes and ended by a zero; a TAB of an answer's texts becomes "_".
VDiscoveryDatagram MakeDiscoveryAnswer(const std::string& inComputer, const std::string& inKind, const std::string& inDatabase);
VDiscoveryDatagram MakeDiscoveryRequest(const std::string& inKind, const std::string& inDatabase, bool inFind);
// False for a datagram of another size. A field without its zero stops at its 32 bytes.
bool ReadDiscoveryDatagram(const ulmo::uBYTE* inBytes, size_t inLength, VDiscoveryFields& outFields);

// A server that answered: its database name, its computer name and its address.
struct VServerInfo {
	std::string fDatabase;
	std::string fComputer;
	std::string fAddress;
};

// Sends a listing request for the kind to the address (255.255.255.255 broadcasts) and port,
// then collects the answers of that kind for the milliseconds given, each server once.
std::vector<VServerInfo> DiscoverServers(const std::string& inAddress, uint16_t inPort, ulmo::sLONG inWaitMs, const std::string& inKind = kDefaultDiscoveryKind);

// How long a client looks for a server publishing its application's name (600 ticks).
constexpr ulmo::sLONG kServerByNameWaitMs = 10000;
// A server publishing the name (diacritics ignored): its address. The request is sent again
// each 100 ms until one answers or the milliseconds given have passed.
// Without an address, the discovery target (GetDiscoveryTarget).
bool DiscoverServerByName(const ulmo::VString& inName, std::string& outServerPath, const std::string& inAddress = std::string(), uint16_t inPort = kDefaultDiscoveryPort, ulmo::sLONG inWaitMs = kServerByNameWaitMs);

// Where a client's discovery requests go: QZ_DISCOVERY_ADDRESS ("IP:PORT", numeric) when it
// is set and reads, else the broadcast address on the default port.
void GetDiscoveryTarget(std::string& outIP, uint16_t& outPort);

// The default layer's discovery client: a datagram socket of its own that asks, again at each
// start, for the servers of the kind (one database when it has a name, else every one) and
// gathers their answers as they come, without waiting.
class VQzServerDiscoveryServiceClient {
public:
	VQzServerDiscoveryServiceClient(const std::string& inIP, uint16_t inPort, const ulmo::VString& inName, const std::string& inKind = kDefaultDiscoveryKind);
	VQzServerDiscoveryServiceClient(const VQzServerDiscoveryServiceClient&) = delete;
	VQzServerDiscoveryServiceClient& operator=(const VQzServerDiscoveryServiceClient&) = delete;

	// The socket bound, once; then the request sent.
	[[nodiscard]] ulmo::VError Start();
	// The answers received so far added to what the client found, each server once; the
	// servers found since the last start.
	[[nodiscard]] ulmo::VError List(std::vector<VServerInfo>& outServers);

private:
	ulmo::VUDPEndPoint fSocket;
	std::string fIP;
	uint16_t fPort;
	std::string fName;
	std::string fKind;
	std::vector<VServerInfo> fFound;
};

// The discovery operations over a client. A name (may be empty) looks for that database only.
// 0 and a new client, or -10002 when its socket cannot be made.
int16_t MakeDiscoveryClient(std::unique_ptr<VQzServerDiscoveryServiceClient>& outClient, const ulmo::VString& inName);
void ReleaseDiscoveryClient(std::unique_ptr<VQzServerDiscoveryServiceClient>& ioClient);
// 0 for a null client.
int16_t StartDiscovery(VQzServerDiscoveryServiceClient* inClient);
// The list emptied, then filled with the servers found so far.
int16_t ListDiscoveredServers(VQzServerDiscoveryServiceClient* inClient, std::vector<VServerInfo>& outList);
// Appended when the list holds no server with the same three texts; whether it was.
bool AddServerInfo(std::vector<VServerInfo>& ioList, const std::string& inDatabase, const std::string& inComputer, const std::string& inAddress);
