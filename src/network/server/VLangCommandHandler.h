#pragma once

// The server's small questions over plain HTTP: a GET of "/QzLANGCMD" and a command name,
// answered with a JSON object. One command: "/GetTime", the server's time and its offset from
// GMT ({"result":"YYYY-MM-DDTHH:MM:SS.mmmZ","gmt_offset":SECONDS}). Any other: 404.

#include "platform/wire/http/IHTTPRequestHandler.h"

// Answers a request whose path begins with "/qzlangcmd" (letters without case).
[[nodiscard]] ulmo::VError HandleLangCommand(ulmo::IHTTPResponse* inResponse);

// The web server's handler of those paths.
class VLangCommandRequestHandler final : public ulmo::IHTTPRequestHandler {
public:
	[[nodiscard]] ulmo::VError GetPatterns(std::vector<ulmo::VString>* outPatterns) const override;
	[[nodiscard]] ulmo::VError HandleRequest(ulmo::IHTTPResponse* inResponse) override { return HandleLangCommand(inResponse); }
	// Nothing blocks: answered on the connection's own thread.
	bool HandleRequestAtOnce(ulmo::IHTTPResponse* inResponse, ulmo::VError& outError) override
	{
		outError = HandleLangCommand(inResponse);
		return true;
	}
};
