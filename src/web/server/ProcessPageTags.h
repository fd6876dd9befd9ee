#pragma once

// The tags of a response body processed in the process that answers the exchange: the body
// decoded with the character set the page names (else its header's), run through the tag
// parser, written back in that character set with the dates and caching of a dynamic page.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

class VDBLanguageContext;
namespace ulmo {
class IHTTPResponse;
}

// inPagePath: a full file path when inFullPath, else an URL the response's host maps to a
// file; empty: the request's URL. The parser's error when the run failed: the body then no
// longer holds the page's source (the caller answers 500).
[[nodiscard]] ulmo::VError ProcessPageTags(VDBLanguageContext* inContext, ulmo::IHTTPResponse* inResponse, const ulmo::VString& inPagePath, bool inFullPath, ulmo::sLONG inParserMode);
