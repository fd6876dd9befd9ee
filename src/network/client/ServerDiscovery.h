#pragma once

// Servers found on the local network: a client sends a 96-byte datagram to the discovery port
// and each server that publishes answers with one of its own. Three fields of 32 bytes, each
// ended by a zero when shorter: a request carries a marker (empty to list every server, a TAB
// to find one database), the kind looked for and the wanted database name (empty to list); an
// answer the server's computer name, its kind and its published database name.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <array>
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
bool DiscoverServerByName(const ulmo::VString& inName, std::string& outServerPath, const std::string& inAddress = "255.255.255.255", uint16_t inPort = kDefaultDiscoveryPort, ulmo::sLONG inWaitMs = kServerByNameWaitMs);
