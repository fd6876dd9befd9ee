#pragma once

// The steps the HTTP client commands share (HTTPClientCommands.cpp).

#include "language/registry/CommandCallBlock.h"
#include "platform/base/VString.h"

namespace ulmo {
class VHTTPClient;
}

// The process's client, cleared for a new request (made on first use); null without a
// language context.
ulmo::VHTTPClient* GetProcessHTTPClient(CommandCallBlock& ioBlock);
// "get" 0, "head" 1, "post" 2, "put" 3, "delete" 4, "trace" 5, "options" 6 in any letter case;
// -1 for any other name.
ulmo::sLONG HTTPMethodFromName(const ulmo::VString& inName);
// The media type of a Content-Type value and its charset parameter (VTC_UNKNOWN when none).
void ParseHTTPContentType(const ulmo::VString& inValue, ulmo::VString& outMediaType, ulmo::CharSet& outCharSet);
// False when an error was raised (nothing is to be sent then).
bool SetHTTPRequestBodyFromParam(CommandCallBlock& ioBlock, ulmo::VHTTPClient& ioClient, int32_t inNumber);
bool ReadHTTPResponseBodyIntoParam(CommandCallBlock& ioBlock, const ulmo::VHTTPClient& inClient, int32_t inNumber);
// The language error of an exchange that failed with the code.
void RaiseHTTPClientError(CommandCallBlock& ioBlock, const ulmo::VHTTPClient& inClient, ulmo::sLONG inError);
