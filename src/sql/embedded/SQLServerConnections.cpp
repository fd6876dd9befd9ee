/*
 * Turns a data source text into an open connection to an SQL server, then runs statements on it.
 * ConnectToSQLServer fills an address from the publication settings, lets the text override the
 * port and ask for TLS, and for a published name first asks the local network which machine
 * answers to it. The parsers and the discovery work on plain strings and a UDP socket, while the
 * network waits go through RunBesideTask. The connection it hands back is what
 * ExecuteOnSQLConnection later takes.
 */
#include "sql/embedded/SQLServerConnections.h"

#include "network/client/ServerDiscovery.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VUDPEndPoint.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

using namespace ulmo;

SQLServerAddress ReadSQLPublicationDefaults(const VValueBag* inSettings)
{
	SQLServerAddress defaults;
	const VValueBag* publication = inSettings ? inSettings->GetUniqueElementByPath(VString("com.qz/sql/publication")) : nullptr;
	if (!publication)
		return defaults;
	sLONG port = 0;
	// A port outside 1 to 65535 is passed over, so the default of SQLServerAddress stays instead
	// of being cut to 16 bits.
	if (publication->GetLong("port_number", port) && port >= 1 && port <= 65535)
		defaults.fPort = uint16_t(port);
	(void)publication->GetBool("enable_ssl", defaults.fUseTLS);
	return defaults;
}

namespace {

constexpr OsType kPublishedServerKind = MakeOsType("sqps");
constexpr VError kPublishedServerNotFound = MakeVError(kPublishedServerKind, 1001);
constexpr VError kPublishedServerNoDiscovery = MakeVError(kPublishedServerKind, 1002);
// The published names are asked for again after this long without an answer.
constexpr sLONG kDiscoveryRepeatMs = 500;

// Only inText is put in upper case, so inPrefix must be given in capitals: "QZ:" matches "Qz:" and
// "qz:".
bool HasPrefix(const std::string& inText, const char* inPrefix)
{
	for (size_t i = 0; inPrefix[i]; ++i)
		if (i >= inText.size() || std::toupper(static_cast<unsigned char>(inText[i])) != inPrefix[i])
			return false;
	return true;
}

// The optional ":" port [":" flag] from inNext on: false for a port that is no number from 1
// to 65535.
bool ParsePortAndTLS(const std::string& inText, size_t inNext, SQLServerAddress& ioAddress)
{
	// This also covers npos, which callers pass when no ":" follows the address or name; the
	// defaults then stand.
	if (inNext >= inText.size())
		return true;
	if (inText[inNext] != ':')
		return false;
	// For "IP:host:19900:ssl" inNext is 7 and third is 13, so the port is the 5 characters from 8
	// on and the flag is "ssl".
	const size_t third = inText.find(':', inNext + 1);
	const std::string port = inText.substr(inNext + 1, third == std::string::npos ? std::string::npos : third - inNext - 1);
	// The digit and length tests come before std::stoul, which would throw on an empty text or an
	// overflowing number.
	if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
		return false;
	const unsigned long number = std::stoul(port);
	if (number < 1 || number > 65535)
		return false;
	ioAddress.fPort = uint16_t(number);
	if (third != std::string::npos) {
		std::string flag = inText.substr(third + 1);
		for (char& c : flag)
			c = char(std::tolower(static_cast<unsigned char>(c)));
		// The flag can only add TLS: another word is ignored and does not switch off what the
		// defaults ask for.
		ioAddress.fUseTLS = ioAddress.fUseTLS || flag == "ssl";
	}
	return true;
}

} // namespace

bool ParseSQLServerAddress(const VString& inText, const SQLServerAddress& inDefaults, SQLServerAddress& outAddress)
{
	const std::string text = inText.ToUTF8();
	if (!HasPrefix(text, "IP:"))
		return false;
	// Filled before the port is read, so after a false return outAddress may hold part of the text
	// and must not be used.
	outAddress = inDefaults;
	outAddress.fAddress.clear();
	size_t next;
	const size_t open = text.find('[', 3);
	const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
	// Brackets keep the colons of an IPv6 address from being read as the start of the port:
	// "IP:[a::b]:19900" gives "a::b", and next is the ":" after "]".
	if (close != std::string::npos) {
		outAddress.fAddress = text.substr(open + 1, close - open - 1);
		next = close + 1;
	} else {
		next = text.find(':', 3);
		outAddress.fAddress = text.substr(3, next == std::string::npos ? std::string::npos : next - 3);
	}
	return !outAddress.fAddress.empty() && ParsePortAndTLS(text, next, outAddress);
}

bool ParsePublishedSQLServer(const VString& inText, const SQLServerAddress& inDefaults, std::string& outName, SQLServerAddress& outAddress)
{
	const std::string text = inText.ToUTF8();
	if (!HasPrefix(text, "QZ:"))
		return false;
	outAddress = inDefaults;
	outAddress.fAddress.clear();
	// The first ":" after the prefix ends the name, so a name containing one cannot be reached
	// this way.
	const size_t next = text.find(':', 3);
	outName = text.substr(3, next == std::string::npos ? std::string::npos : next - 3);
	return !outName.empty() && ParsePortAndTLS(text, next, outAddress);
}

bool GetSQLDiscoveryTarget(std::string& outAddress, uint16_t& outPort)
{
	outAddress = "255.255.255.255";
	outPort = kDefaultDiscoveryPort;
	const char* target = std::getenv("QZ_DISCOVERY_ADDRESS");
	if (!target || !*target)
		return true;
	// The start value fails the range test below, so a port left unset is refused.
	int32_t port = -1;
	if (!ParseTransportAddress(target, outAddress, port) || port < 1 || port > 65535)
		return false;
	outPort = uint16_t(port);
	return true;
}

// Alternates between asking and listening on one socket until a matching answer or the deadline.
// With 3000 ms and no answer it asks at about 0, 500 and so on up to 2500 ms, at most six times.
// Only the address is learned here; the port stays the one from the text or the defaults.
VError ResolvePublishedServer(const std::string& inName, int32_t inTimeoutMs, std::string& outAddress)
{
	std::string target;
	uint16_t port = 0;
	VUDPEndPoint socket;
	if (!GetSQLDiscoveryTarget(target, port) || socket.Bind("0.0.0.0", 0, true) != VE_OK)
		return kPublishedServerNoDiscovery;
	// Only the server publishing the name answers; a lost datagram is asked again.
	const VDiscoveryDatagram request = MakeDiscoveryRequest(kDefaultDiscoveryKind, inName, true);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(inTimeoutMs, 0));
	// Already due, so the first pass asks at once.
	auto nextAsk = std::chrono::steady_clock::now();
	for (;;) {
		const auto now = std::chrono::steady_clock::now();
		if (now >= deadline)
			return kPublishedServerNotFound;
		if (now >= nextAsk) {
			if (VError err = socket.SendTo(target, port, request.data(), request.size()))
				return err;
			nextAsk = now + std::chrono::milliseconds(kDiscoveryRepeatMs);
		}
		// Listens no longer than to the next request or the deadline, whichever is nearer.
		const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, nextAsk) - now).count();
		uBYTE buffer[kDiscoveryDatagramSize + 1];
		std::string ip;
		uint16_t from = 0;
		// The cast to milliseconds rounds down, so a rest under 1 ms becomes 0; it is raised to 1
		// to keep the wait a real one.
		const ptrdiff_t received = socket.ReceiveFrom(buffer, sizeof buffer, sLONG(std::max<int64_t>(wait, 1)), ip, from);
		VDiscoveryFields fields;
		// Goes back to the deadline test, so a stream of unrelated datagrams cannot prolong the
		// search.
		if (received < 0 || !ReadDiscoveryDatagram(buffer, size_t(received), fields))
			continue;
		// Other programs' requests may arrive here too; the find marker tells them from answers.
		if (fields.fKind == kDefaultDiscoveryKind && fields.fFirst != kDiscoveryFindMarker && fields.fDatabase == inName) {
			outAddress = ip;
			return VE_OK;
		}
	}
}

CSQLQzConnection* ConnectToSQLServer(const VString& inText, const VValueBag* inSettings, const VString& inUser, const VString& inPassword, int32_t inTimeoutMs, VError& outError,
	VString& outMessage)
{
	outError = VE_OK;
	SQLServerAddress address;
	std::string name;
	const SQLServerAddress defaults = ReadSQLPublicationDefaults(inSettings);
	if (ParsePublishedSQLServer(inText, defaults, name, address)) {
		// The lambda writes to locals by reference and its result is read right after, so this
		// relies on RunBesideTask returning only once the work is done.
		RunBesideTask([&] { outError = ResolvePublishedServer(name, kPublishedServerWaitMs, address.fAddress); });
		if (outError != VE_OK) {
			outMessage = VString("No server publishes that name.");
			return nullptr;
		}
	} else if (!ParseSQLServerAddress(inText, defaults, address)) {
		// outError is still VE_OK here, so callers must test the returned pointer, not the error,
		// to detect failure.
		outMessage = VString("The data source names no SQL server.");
		return nullptr;
	}
	CSQLQzConnection* connection = nullptr;
	RunBesideTask([&] { connection = SQLQzConnector().Connect(address.fAddress, address.fPort, address.fUseTLS, inUser, inPassword, inTimeoutMs, outError, outMessage); });
	return connection;
}

// The statement, the values and the outputs are captured by reference; the caller keeps ownership
// of the values, which must live until this returns.
VError ExecuteOnSQLConnection(CSQLQzConnection& ioConnection, const std::string& inStatement, const std::vector<const VValueSingle*>& inValues, VRefPtr<VSQLQzResultSet>& outResult,
	VString& outMessage)
{
	VError err = VE_OK;
	RunBesideTask([&] { err = ioConnection.Execute(inStatement, inValues, outResult, outMessage); });
	return err;
}
