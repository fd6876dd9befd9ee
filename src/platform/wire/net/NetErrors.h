#pragma once

// The errors of the network library's own component ('srvr').

#include "platform/base/VTypes.h"

namespace ulmo {

constexpr OsType kCOMPONENT_SRVR = MakeOsType("srvr");

constexpr VError VE_SRVR_INVALID_PARAMETER = MakeVError(kCOMPONENT_SRVR, 1);
constexpr VError VE_SRVR_CONNECT_FAILED = MakeVError(kCOMPONENT_SRVR, 5);
// The peer closed the connection, or it was closed here.
constexpr VError VE_SRVR_CONNECTION_BROKEN = MakeVError(kCOMPONENT_SRVR, 9);
constexpr VError VE_SRVR_TIMED_OUT = MakeVError(kCOMPONENT_SRVR, 17);
constexpr VError VE_SRVR_SOCKET_ERROR = MakeVError(kCOMPONENT_SRVR, 23);
constexpr VError VE_SRVR_TLS_HANDSHAKE_FAILED = MakeVError(kCOMPONENT_SRVR, 30);
// The peer's certificate is not the pinned one, or its chain or name fails the trust.
constexpr VError VE_SRVR_PEER_NOT_TRUSTED = MakeVError(kCOMPONENT_SRVR, 31);
constexpr VError VE_SRVR_RESOLVE_FAILED = MakeVError(kCOMPONENT_SRVR, 32);
constexpr VError VE_SRVR_BIND_FAILED = MakeVError(kCOMPONENT_SRVR, 33);
constexpr VError VE_SRVR_CERTIFICATE_FAILED = MakeVError(kCOMPONENT_SRVR, 34);
// A frame announcing a body above the limit of its connection.
constexpr VError VE_SRVR_FRAME_TOO_LARGE = MakeVError(kCOMPONENT_SRVR, 40);
// The handshake's packets are not the protocol's.
constexpr VError VE_SRVR_HANDSHAKE_REFUSED = MakeVError(kCOMPONENT_SRVR, 41);

} // namespace ulmo
