#pragma once

// Errors of the HTTP server: the component 'HTTP' with an HTTP status as number (404, 500 ...)
// and the library's own numbers above 999. Every named number is here.

#include "platform/base/VTypes.h"

namespace ulmo {

constexpr OsType kCOMPONENT_HTTP = MakeOsType("HTTP");

// An HTTP status as an error of the component.
constexpr VError MakeHTTPError(sLONG inStatus) { return MakeVError(kCOMPONENT_HTTP, inStatus); }
constexpr bool IsHTTPError(VError inError) { return inError != 0 && ERRCODE_FROM_VERROR(inError) == kCOMPONENT_HTTP; }

constexpr VError VE_HTTP_BAD_REQUEST = MakeHTTPError(400);
constexpr VError VE_HTTP_UNAUTHORIZED = MakeHTTPError(401);
constexpr VError VE_HTTP_NOT_FOUND = MakeHTTPError(404);
constexpr VError VE_HTTP_METHOD_NOT_ALLOWED = MakeHTTPError(405);
constexpr VError VE_HTTP_ENTITY_TOO_LARGE = MakeHTTPError(413);
constexpr VError VE_HTTP_INTERNAL_ERROR = MakeHTTPError(500);
constexpr VError VE_HTTP_SERVICE_UNAVAILABLE = MakeHTTPError(503);
// A handler asked for its patterns without a list to fill.
constexpr VError VE_HTTP_NO_PATTERN_LIST = MakeHTTPError(1004);
// The authentication manager has no security manager to ask.
constexpr VError VE_HTTP_NO_SECURITY_MANAGER = MakeHTTPError(1002);
// The server could not listen on its address and port.
constexpr VError VE_HTTP_CANNOT_LISTEN = MakeHTTPError(1010);
// TLS: the library refused parameters, a certificate or a key.
constexpr VError VE_HTTP_TLS_ERROR = MakeHTTPError(1011);
// HTTPS alone was asked for and "cert.pem" or "key.pem" is missing or unreadable.
constexpr VError VE_HTTP_TLS_FILES_MISSING = MakeHTTPError(1012);
// The web server's start: a listening address not of this machine; a port already held.
constexpr VError VE_HTTP_ADDRESS_NOT_LOCAL = MakeHTTPError(1029);
constexpr VError VE_HTTP_PORT_IN_USE = MakeHTTPError(1030);

// The status an error answers with: its number for an 'HTTP' status code (100 to 599), else 500.
constexpr sLONG HTTPStatusOfError(VError inError)
{
	if (IsHTTPError(inError)) {
		sLONG status = NATIVE_ERRCODE_FROM_VERROR(inError);
		if (status >= 100 && status <= 599)
			return status;
	}
	return 500;
}

} // namespace ulmo
