#pragma once

// What the web request commands share with the rest of the web server: the common answer of
// texts and BLOBs, and raw responses with a head of their own.

#include "platform/base/VString.h"
#include "platform/wire/http/IHTTPResponse.h"

#include <string>

class VDBLanguageContext;

// The bytes as the answer: the type a media type, or a file extension (".jpg") the server
// maps to one; a charset named in the type (or already on the response) when inCharSet is 0.
// Status 200, expiring at once unless an expiry is set, compressed when the type allows.
void SendWebResponseContent(VDBLanguageContext* inContext, ulmo::IHTTPResponse* inResponse, const void* inBytes, ulmo::VSize inLength, const ulmo::VString& inType, ulmo::CharSet inCharSet, bool inProcessTags);
// A status line ("HTTP/1.0 404 ...") and a header block ended by an empty line, taken from the
// front of the bytes into the response; outConsumed the bytes they used.
bool ParseRawResponseHead(ulmo::IHTTPResponse* inResponse, const char* inBytes, size_t inLength, size_t* outConsumed);
// True when every line (split at LF, else at CR) holds ":".
bool IsHeaderBlockText(const std::string& inText);
// The bytes after their head as the body; streamed on when raw chunks were sent already.
[[nodiscard]] ulmo::VError SendWebRawResponse(ulmo::IHTTPResponse* inResponse, const void* inBytes, ulmo::VSize inLength, bool inChunk);
