#pragma once

// Stand-in for the web authentication manager until it is built: it guards only the
// program's internal URLs (the test, statistics and cache pages; replication and SQL
// authentication), which need credentials of the program's users. No user exists yet, so
// with web passwords on they answer 401 with a challenge; with web passwords of kind 0 they
// pass. Every other URL is left to the handlers.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRegexMatcher.h"
#include "platform/wire/http/IHTTPRequestHandler.h"

#include <vector>

class VQzAuthenticationManager : public ulmo::IAuthenticationManager {
public:
	VQzAuthenticationManager();

	ulmo::VError CheckRequestAuthentication(ulmo::IHTTPResponse* inResponse) override;
	ulmo::VError AddAuthenticationChallenge(ulmo::IHTTPResponse* inResponse) override;
	// Whether the URL path is one of the guarded ones.
	bool IsGuardedURL(const ulmo::VString& inPath);

private:
	std::vector<ulmo::VRefPtr<ulmo::VRegexMatcher>> fPatterns;
	ulmo::VCriticalSection fLock;
};
