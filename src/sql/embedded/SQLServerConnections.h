#pragma once

// The SQL servers a process reaches by a data source text: "IP:" address [":" port [":"
// "ssl"]] (an IPv6 address between "[" and "]"), or "Qz:" name [":" port [":" "ssl"]], the
// name one a server publishes on the local network. The connection is made beside the calling
// task, which yields meanwhile.

#include "platform/sql/SQLQzConnector.h"

#include <cstdint>
#include <string>

namespace ulmo {
class VString;
class VValueBag;
}

// The SQL server's port when a text names none.
constexpr uint16_t kDefaultSQLServerPort = 19812;
// How long a "Qz:" name is looked for.
constexpr int32_t kPublishedServerWaitMs = 3000;

struct SQLServerAddress {
	std::string fAddress;
	uint16_t fPort = kDefaultSQLServerPort;
	bool fUseTLS = false;
};

// The port and TLS flag a text without them takes: the database's SQL publication settings
// ("port_number", "enable_ssl" of com.qz/sql/publication), else 19812 without TLS.
SQLServerAddress ReadSQLPublicationDefaults(const ulmo::VValueBag* inSettings);

// The parts of an "IP:" text (any case), from the defaults: false for another text, an empty
// address or a port that is no number from 1 to 65535. TLS when the defaults ask for it or a
// third part is "ssl".
bool ParseSQLServerAddress(const ulmo::VString& inText, const SQLServerAddress& inDefaults, SQLServerAddress& outAddress);

// The parts of a "Qz:" text (any case): the published name, the port and TLS from the
// defaults; false for another text, an empty name or a port that is no number from 1 to
// 65535. TLS when the defaults ask for it or a third part is "ssl".
bool ParsePublishedSQLServer(const ulmo::VString& inText, const SQLServerAddress& inDefaults, std::string& outName, SQLServerAddress& outAddress);

// Where the published names are asked for: QZ_DISCOVERY_ADDRESS ("address:port"), else a
// broadcast to the discovery port.
bool GetSQLDiscoveryTarget(std::string& outAddress, uint16_t& outPort);

// The address of the server that publishes inName, asked for until one answers or inTimeoutMs
// have passed: 1001 'sqps' when none did, 1002 'sqps' when nothing could be asked.
[[nodiscard]] ulmo::VError ResolvePublishedServer(const std::string& inName, int32_t inTimeoutMs, std::string& outAddress);

// A new retained connection to the server the text names, or null with the error (0 for a
// text that names no server) and the server's or the connector's message.
CSQLQzConnection* ConnectToSQLServer(const ulmo::VString& inText, const ulmo::VValueBag* inSettings, const ulmo::VString& inUser, const ulmo::VString& inPassword, int32_t inTimeoutMs,
	ulmo::VError& outError, ulmo::VString& outMessage);

// Runs one statement on the connection beside the calling task.
[[nodiscard]] ulmo::VError ExecuteOnSQLConnection(CSQLQzConnection& ioConnection, const std::string& inStatement, const std::vector<const ulmo::VValueSingle*>& inValues,
	ulmo::VRefPtr<VSQLQzResultSet>& outResult, ulmo::VString& outMessage);
