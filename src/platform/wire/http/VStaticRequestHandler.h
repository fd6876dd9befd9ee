#pragma once

// The project's default request handler: the files of the web folder, for GET and HEAD, a
// folder answered by its default page. Through the page cache when it may keep them.

#include "platform/wire/http/IHTTPRequestHandler.h"

namespace ulmo {

class VStaticRequestHandler : public IHTTPRequestHandler {
public:
	VError GetPatterns(std::vector<VString>* outPatterns) const override;
	VError HandleRequest(IHTTPResponse* inResponse) override;
	// A page the page cache holds, still as its file is: everything else goes to a worker.
	bool HandleRequestAtOnce(IHTTPResponse* inResponse, VError& outError) override;
};

} // namespace ulmo
