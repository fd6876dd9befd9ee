#pragma once

// What the program gives the HTTP server: request handlers matched by URL patterns, the
// authentication manager that checks requests first, and the handler that may replace an
// error answer.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {

class IHTTPResponse;

class IHTTPRequestHandler : public IRefCountable {
public:
	// Fills the list with the handler's URL patterns (regular expressions).
	[[nodiscard]] virtual VError GetPatterns(std::vector<VString>* outPatterns) const = 0;
	// Answers the exchange: 0, or an error whose 'HTTP' number becomes the status.
	[[nodiscard]] virtual VError HandleRequest(IHTTPResponse* inResponse) = 0;
	// Called on the connection's I/O thread first: answers there when the answer is at hand
	// (nothing blocks, no language runs) and gives true with its code in outError; false
	// leaves the exchange untouched, and a worker calls HandleRequest.
	virtual bool HandleRequestAtOnce(IHTTPResponse*, VError& /*outError*/) { return false; }
	virtual bool IsEnabled() const { return true; }
	virtual void SetEnabled(bool) {}
};

class IAuthenticationManager : public IRefCountable {
public:
	// 0 lets the request go on; 401 'HTTP' asks for a challenge; any other code is an error.
	[[nodiscard]] virtual VError CheckRequestAuthentication(IHTTPResponse* inResponse) = 0;
	[[nodiscard]] virtual VError AddAuthenticationChallenge(IHTTPResponse* inResponse) = 0;
	// False when CheckRequestAuthentication lets every request for the path go on untouched:
	// such requests may be answered without it, on the I/O thread.
	virtual bool ChecksURLPath(const VString& /*inURLPath*/) { return true; }
};

class IErrorProcessingHandler : public IRefCountable {
public:
	// The code that replaces inError (0: the exchange was answered).
	[[nodiscard]] virtual VError HandleHTTPError(VError inError, IHTTPResponse* inResponse) = 0;
};

} // namespace ulmo
