#pragma once

// The SQL authentication (/qzsqlauth/) and replication (/qzsync/) services, run in a web
// process made for the one request. Each answers 0 when it built an answer and 1 without
// language context or attached request.

#include "platform/base/VString.h"

namespace ulmo {
class IHTTPResponse;
}
class VDBLanguageContext;

// Headers of an SQL authentication request.
constexpr const char* kSQLUserNameHeader = "SQLQz-UserName";
constexpr const char* kSQLUserPasswordHeader = "SQLQz-UserPassword";
// Database method 12.
constexpr ulmo::sLONG kOnSqlAuthenticationMethod = 12;

ulmo::sLONG HandleSQLAuthentication(VDBLanguageContext* inContext);
ulmo::sLONG HandleReplicationRequest(VDBLanguageContext* inContext);

// Appends the 16 bytes of an MD5 digest as decimal numbers without separators. Besides the
// user, the clock and the password, the digest covers random bytes of the system's
// generator, so that a ticket cannot be foreseen.
void MakeSessionTicket(const ulmo::VString& inUser, const ulmo::VString& inPassword, ulmo::VString& ioText);
// Unless ioText begins with "[", moves what precedes the first separator into outPart and
// drops it with the separator; without separator the whole text moves.
void SplitAtChar(ulmo::VString& ioText, char inSeparator, ulmo::VString& outPart);
// Status 409 with the text as the message (none when empty), expiring at once, not cached.
void AnswerConflict(ulmo::IHTTPResponse* inResponse, const ulmo::VString& inText);
