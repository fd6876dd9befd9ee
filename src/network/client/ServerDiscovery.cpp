/*
 * Finds servers by UDP: a 96-byte request is broadcast or sent to one address, and the datagrams
 * that come back are filtered by kind and turned into database, computer and address. Two paths
 * share the encoding and the sending. DiscoverServers and DiscoverServerByName block until a
 * deadline, while the client object is polled: Start sends, and List takes what has arrived by
 * then. Start also empties the client's gathered list, so a caller that wants to keep showing
 * earlier servers holds its own copy.
 */
#include "network/client/ServerDiscovery.h"

#include "network/client/NetworkLayer.h"
#include "platform/wire/net/VUDPEndPoint.h"
#include "platform/wire/net/UlmoWireTools.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

using namespace ulmo;

namespace {

// Copies at most 31 bytes, so a 40-byte name keeps its first 31. No terminator is written: the
// caller's datagram must start zeroed, and the byte after the text is then the ending zero.
void PutField(VDiscoveryDatagram& ioDatagram, size_t inField, const std::string& inText, bool inReplaceTabs)
{
	size_t length = std::min(inText.size(), kDiscoveryFieldSize - 1);
	uBYTE* field = ioDatagram.data() + inField * kDiscoveryFieldSize;
	std::memcpy(field, inText.data(), length);
	// In an answer, a computer name that was a lone TAB would equal the find marker, and the
	// receivers here would drop it. Requests pass false because the TAB is their marker.
	if (inReplaceTabs)
		std::replace(field, field + length, uBYTE('\t'), uBYTE('_'));
}

// The search stops at the field's end, so 32 bytes without a zero give a 32-byte text and never
// run into the next field.
std::string FieldText(const uBYTE* inField)
{
	const uBYTE* end = std::find(inField, inField + kDiscoveryFieldSize, uBYTE(0));
	return std::string(inField, end);
}

constexpr const char* kLimitedBroadcast = "255.255.255.255";

// The broadcast address of each IPv4 subnet of an interface that is up and can broadcast
// (its address with the host bits set: an address given without "brd" has no other).
std::vector<std::string> InterfaceBroadcastAddresses()
{
	std::vector<std::string> addresses;
	ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0)
		return addresses;
	for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
		// An interface can be listed without an address, hence the null test before the family is
		// read.
		if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
			continue;
		if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_BROADCAST) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
			continue;
		// Both values are brought to host order for the mask arithmetic. With a /24 mask, ~mask is
		// 0x000000FF: the last byte of the address becomes 255 and the other three stay. A /31
		// leaves 1 and a /32 leaves 0, which the test below skips.
		const uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
		const uint32_t mask = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
		// A /31 or /32 has no broadcast address.
		if (~mask <= 1)
			continue;
		in_addr broadcast{};
		broadcast.s_addr = htonl(address | ~mask);
		char text[INET_ADDRSTRLEN] = {};
		if (!inet_ntop(AF_INET, &broadcast, text, sizeof text))
			continue;
		// Two addresses in one subnet give the same broadcast address; it is kept once so that the
		// subnet gets one copy of the request.
		if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
			addresses.emplace_back(text);
	}
	freeifaddrs(list);
	return addresses;
}

// A broadcast goes to 255.255.255.255 and to each interface's own broadcast address: the
// first needs a route (a network without a default gateway has none) and leaves by one
// interface only. Success when any send succeeded.
VError SendDiscoveryDatagram(VUDPEndPoint& ioSocket, const std::string& inIP, uint16_t inPort, const VDiscoveryDatagram& inDatagram)
{
	VError result = ioSocket.SendTo(inIP, inPort, inDatagram.data(), inDatagram.size());
	if (inIP != kLimitedBroadcast)
		return result;
	// One interface that fails does not undo another's success. When all fail, the error returned
	// is the one of the first send.
	for (const std::string& address : InterfaceBroadcastAddresses()) {
		if (ioSocket.SendTo(address, inPort, inDatagram.data(), inDatagram.size()) == VE_OK)
			result = VE_OK;
	}
	return result;
}

} // namespace

VDiscoveryDatagram MakeDiscoveryAnswer(const std::string& inComputer, const std::string& inKind, const std::string& inDatabase)
{
	VDiscoveryDatagram datagram{};
	PutField(datagram, 0, inComputer, true);
	PutField(datagram, 1, inKind, true);
	PutField(datagram, 2, inDatabase, true);
	return datagram;
}

VDiscoveryDatagram MakeDiscoveryRequest(const std::string& inKind, const std::string& inDatabase, bool inFind)
{
	VDiscoveryDatagram datagram{};
	PutField(datagram, 0, inFind ? kDiscoveryFindMarker : "", false);
	PutField(datagram, 1, inKind, false);
	PutField(datagram, 2, inDatabase, false);
	return datagram;
}

bool ReadDiscoveryDatagram(const uBYTE* inBytes, size_t inLength, VDiscoveryFields& outFields)
{
	if (inLength != kDiscoveryDatagramSize)
		return false;
	outFields.fFirst = FieldText(inBytes);
	outFields.fKind = FieldText(inBytes + kDiscoveryFieldSize);
	outFields.fDatabase = FieldText(inBytes + 2 * kDiscoveryFieldSize);
	return true;
}

// Blocks for the whole wait even when a server answers at once, since others may follow. A socket
// that cannot be bound or a request that cannot be sent gives an empty list, the same as no
// answer.
std::vector<VServerInfo> DiscoverServers(const std::string& inAddress, uint16_t inPort, sLONG inWaitMs, const std::string& inKind)
{
	std::vector<VServerInfo> servers;
	VUDPEndPoint socket;
	if (socket.Bind("0.0.0.0", 0, true) != VE_OK)
		return servers;
	VDiscoveryDatagram request = MakeDiscoveryRequest(inKind, "", false);
	if (SendDiscoveryDatagram(socket, inAddress, inPort, request) != VE_OK)
		return servers;
	// The deadline is set once and each receive gets only the time left, so a stream of unrelated
	// datagrams cannot prolong the wait.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inWaitMs);
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0)
			break;
		// One byte more than a datagram: an oversized one then reads as 97 bytes and is refused
		// for its length, instead of being cut to 96 and accepted.
		uBYTE buffer[kDiscoveryDatagramSize + 1];
		std::string ip;
		uint16_t port = 0;
		ptrdiff_t received = socket.ReceiveFrom(buffer, sizeof buffer, sLONG(left), ip, port);
		VDiscoveryFields fields;
		if (received < 0 || !ReadDiscoveryDatagram(buffer, size_t(received), fields) || fields.fKind != inKind || fields.fFirst == kDiscoveryFindMarker)
			continue;
		VServerInfo info{ fields.fDatabase, fields.fFirst, ip };
		// The computer name is not compared here, unlike in AddServerInfo: the same database at
		// the same address is one server.
		bool known = std::any_of(servers.begin(), servers.end(), [&](const VServerInfo& inOther) { return inOther.fAddress == info.fAddress && inOther.fDatabase == info.fDatabase; });
		if (!known)
			servers.push_back(info);
	}
	return servers;
}

// Each round lists every server for 100 ms and compares the names here; the request does not carry
// the name. The test comes after the round, so a wait of 0 still asks once. outServerPath receives
// the answer's IP without a port, and is left alone when nothing matches.
bool DiscoverServerByName(const VString& inName, std::string& outServerPath, const std::string& inAddress, uint16_t inPort, sLONG inWaitMs)
{
	std::string address = inAddress;
	uint16_t port = inPort;
	if (address.empty())
		GetDiscoveryTarget(address, port);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inWaitMs);
	do {
		for (const VServerInfo& server : DiscoverServers(address, port, 100)) {
			VString name;
			name.FromUTF8(server.fDatabase);
			if (name.EqualToString(inName, false)) {
				outServerPath = server.fAddress;
				return true;
			}
		}
	} while (std::chrono::steady_clock::now() < deadline);
	return false;
}

void GetDiscoveryTarget(std::string& outIP, uint16_t& outPort)
{
	outIP = kLimitedBroadcast;
	outPort = kDefaultDiscoveryPort;
	const char* given = std::getenv("QZ_DISCOVERY_ADDRESS");
	std::string host;
	int32_t port = -1;
	// The broadcast defaults are already in place, so a value that fails any test changes nothing.
	// The host may hold digits and dots only: a host name is refused, as are ports 0 and 65536.
	if (given && ParseTransportAddress(given, host, port) && port > 0 && port < 65536 && !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos) {
		outIP = host;
		outPort = uint16_t(port);
	}
}

VQzServerDiscoveryServiceClient::VQzServerDiscoveryServiceClient(const std::string& inIP, uint16_t inPort, const VString& inName, const std::string& inKind)
	: fIP(inIP)
	, fPort(inPort)
	, fName(inName.ToUTF8())
	, fKind(inKind)
{}

// The socket stays bound from one start to the next, so a late answer to an earlier request can
// still be gathered by a later List.
VError VQzServerDiscoveryServiceClient::Start()
{
	if (!fSocket.IsOpen()) {
		if (VError error = fSocket.Bind("0.0.0.0", 0, true); error != VE_OK)
			return error;
	}
	fFound.clear();
	VDiscoveryDatagram request = MakeDiscoveryRequest(fKind, fName, !fName.empty());
	return SendDiscoveryDatagram(fSocket, fIP, fPort, request);
}

// Drains the socket until a receive fails, then copies everything found since the last start, not
// just the new answers. Before any Start the list is empty and the result is still VE_OK.
VError VQzServerDiscoveryServiceClient::List(std::vector<VServerInfo>& outServers)
{
	if (fSocket.IsOpen()) {
		for (;;) {
			uBYTE buffer[kDiscoveryDatagramSize + 1];
			std::string ip;
			uint16_t port = 0;
			const ptrdiff_t received = fSocket.ReceiveFrom(buffer, sizeof buffer, 0, ip, port);
			if (received < 0)
				break;
			VDiscoveryFields fields;
			if (!ReadDiscoveryDatagram(buffer, size_t(received), fields) || fields.fKind != fKind || fields.fFirst == kDiscoveryFindMarker)
				continue;
			if (!fName.empty() && fields.fDatabase != fName)
				continue;
			(void)AddServerInfo(fFound, fields.fDatabase, fields.fFirst, ip);
		}
	}
	outServers = fFound;
	return VE_OK;
}

// Only builds the object; the socket is bound by Start, so a bind error comes out of
// StartDiscovery.
int16_t MakeDiscoveryClient(std::unique_ptr<VQzServerDiscoveryServiceClient>& outClient, const VString& inName)
{
	std::string ip;
	uint16_t port = 0;
	GetDiscoveryTarget(ip, port);
	outClient = std::make_unique<VQzServerDiscoveryServiceClient>(ip, port, inName);
	return 0;
}

void ReleaseDiscoveryClient(std::unique_ptr<VQzServerDiscoveryServiceClient>& ioClient)
{
	ioClient.reset();
}

int16_t StartDiscovery(VQzServerDiscoveryServiceClient* inClient)
{
	return inClient ? ToNetworkError(inClient->Start()) : int16_t(0);
}

// Emptied before the client is looked at, so a null client gives an empty list and 0.
int16_t ListDiscoveredServers(VQzServerDiscoveryServiceClient* inClient, std::vector<VServerInfo>& outList)
{
	outList.clear();
	return inClient ? ToNetworkError(inClient->List(outList)) : int16_t(0);
}

// All three texts count: one database that answers from two addresses is listed twice.
bool AddServerInfo(std::vector<VServerInfo>& ioList, const std::string& inDatabase, const std::string& inComputer, const std::string& inAddress)
{
	const bool known = std::any_of(ioList.begin(), ioList.end(), [&](const VServerInfo& inOther) {
		return inOther.fDatabase == inDatabase && inOther.fComputer == inComputer && inOther.fAddress == inAddress;
	});
	if (!known)
		ioList.push_back(VServerInfo{ inDatabase, inComputer, inAddress });
	return !known;
}
