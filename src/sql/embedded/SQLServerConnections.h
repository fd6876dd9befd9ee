#pragma once

// The SQL servers a process reaches by a data source text: "IP:" address [":" port [":"
// "ssl"]] (an IPv6 address between "[" and "]"). The connection is made beside the calling
// task, which yields meanwhile.

#include "platform/sql/SQLQzConnector.h"

#include <cstdint>
#include <string>

namespace ulmo {
class VString;
}

// The SQL server's port when a text names none.
constexpr uint16_t kDefaultSQLServerPort = 19812;

struct SQLServerAddress {
	std::string fAddress;
	uint16_t fPort = kDefaultSQLServerPort;
	bool fUseTLS = false;
};

// The parts of an "IP:" text (any case): false for another text, an empty address or a port
// that is no number from 1 to 65535. TLS with a third part "ssl".
bool ParseSQLServerAddress(const ulmo::VString& inText, SQLServerAddress& outAddress);

// A new retained connection to the server the text names, or null with the error (0 for a
// text that names no server) and the server's or the connector's message.
CSQLQzConnection* ConnectToSQLServer(const ulmo::VString& inText, const ulmo::VString& inUser, const ulmo::VString& inPassword, int32_t inTimeoutMs, ulmo::VError& outError,
	ulmo::VString& outMessage);

// Runs one statement on the connection beside the calling task.
[[nodiscard]] ulmo::VError ExecuteOnSQLConnection(CSQLQzConnection& ioConnection, const std::string& inStatement, const std::vector<const ulmo::VValueSingle*>& inValues,
	ulmo::VRefPtr<VSQLQzResultSet>& outResult, ulmo::VString& outMessage);
