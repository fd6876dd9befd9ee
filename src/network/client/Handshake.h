#pragma once

// The exchange that opens every connection: the server's base info, the client's first
// packet, TLS over the same socket, then the client's identifier block inside TLS. A client
// sends nothing after the first packet before it has checked the server against its trust.

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

class VQzConnection;
namespace ulmo {
struct VTLSTrust;
class VTLSServerIdentity;
}

// Client side. A null connection UUID opens a new connection (a new UUID is made), another
// resumes that one. Both UUIDs are recorded on the connection.
[[nodiscard]] ulmo::VError WriteClientUUID(VQzConnection* inConnection, const ulmo::VUUID& inClientUUID, const ulmo::VUUID& inConnectionUUID, const ulmo::VTLSTrust& inTrust);

// A session of the older transport (TLS at its connection) carries the identifiers alone, as
// one message; the server's client UUID joins the client's to its connection's identity.
//
// Server side. Every failure is an error, a time-out included: a connection without TLS and
// identifiers is never taken. A first byte other than 0 and 8 gets the switch packet first.
[[nodiscard]] ulmo::VError ReadClientUUID(VQzConnection* inConnection, const ulmo::VTLSServerIdentity& inIdentity, ulmo::VUUID& outClientUUID, bool& outIsResume);
