#pragma once

// The tags of a response body processed in the process that answers the exchange: the body
// decoded with the character set the page names (else its header's), run through the tag
// parser, written back in that character set with the dates and caching of a dynamic page.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <filesystem>

class VDBLanguageContext;
namespace ulmo {
class IHTTPResponse;
}

// inPagePath: a full file path when inFullPath, else an URL the response's host maps to a
// file; empty: the request's URL. The parser's error when the run failed: the body then no
// longer holds the page's source (the caller answers 500).
[[nodiscard]] ulmo::VError ProcessPageTags(VDBLanguageContext* inContext, ulmo::IHTTPResponse* inResponse, const ulmo::VString& inPagePath, bool inFullPath, ulmo::sLONG inParserMode);

// The same work in three steps, so that a request worker does what needs no language
// process (decoding, the page's file, encoding and headers) and the process only runs the
// parser: PreparePageTags reads the body (fRun false: the response stays as it is),
// RunPageTags runs the parser in the process, FinishPageTags writes the output back and
// sets the headers of a dynamic page.
struct PageTagsRun {
	bool fRun = false; // a body to process was read
	ulmo::VString fText;
	ulmo::VString fMediaType;
	ulmo::CharSet fCharSet = ulmo::VTC_UTF_8;
	bool fSendExtended = false;
	std::filesystem::path fFile; // the page's file, empty when unknown
	std::filesystem::path fWebFolder;
	ulmo::VString fOutput;
};
void PreparePageTags(ulmo::IHTTPResponse* inResponse, const ulmo::VString& inPagePath, bool inFullPath, PageTagsRun& outRun);
[[nodiscard]] ulmo::VError RunPageTags(VDBLanguageContext* inContext, PageTagsRun& ioRun, ulmo::sLONG inParserMode);
void FinishPageTags(ulmo::IHTTPResponse* inResponse, const PageTagsRun& inRun);
