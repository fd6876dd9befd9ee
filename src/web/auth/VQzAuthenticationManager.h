#pragma once

// The program's authentication manager: it guards only the program's internal URLs (the test,
// statistics and cache pages; replication and SQL authentication). Every other URL is left to
// the handlers. A guarded URL always needs a user that the security manager or
// "onWebAuthentication" accepts, whatever the kind of web passwords; kind 0 challenges with
// Digest there.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRegexMatcher.h"
#include "platform/wire/http/IHTTPRequestHandler.h"

#include <vector>

class VQzAuthenticationManager : public ulmo::IAuthenticationManager {
public:
	VQzAuthenticationManager();

	ulmo::VError CheckRequestAuthentication(ulmo::IHTTPResponse* inResponse) override;
	ulmo::VError AddAuthenticationChallenge(ulmo::IHTTPResponse* inResponse) override;
	bool ChecksURLPath(const ulmo::VString& inURLPath) override { return IsGuardedURL(inURLPath); }
	// Answers 0.
	ulmo::VError ValidateAuthentication(ulmo::IHTTPResponse*) { return ulmo::VE_OK; }
	// Whether the URL path is one of the guarded ones.
	bool IsGuardedURL(const ulmo::VString& inPath);

private:
	std::vector<ulmo::VRefPtr<ulmo::VRegexMatcher>> fPatterns;
	ulmo::VCriticalSection fLock;
};
