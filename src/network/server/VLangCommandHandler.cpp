/*
 * Answers "/GetTime" below "/qzlangcmd" with a JSON body and other paths with 404. The pattern
 * list routes the prefix, alone or followed by a slash, to the handler, and HandleLangCommand then
 * compares the whole path itself.
 */
#include "network/server/VLangCommandHandler.h"

#include "platform/base/VTime.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <strings.h>

using namespace ulmo;

namespace {

constexpr char kLangCommandPrefix[] = "/qzlangcmd";

// Seconds east of GMT with daylight saving included: 7200 where local time is two hours ahead.
long GMTOffsetSeconds()
{
	time_t now = ::time(nullptr);
	struct tm local {};
	(void)::localtime_r(&now, &local);
	return local.tm_gmtoff;
}

} // namespace

VError HandleLangCommand(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INVALID_PARAMETER;
	std::string path = inResponse->GetRequest().GetURLPath().ToUTF8();
	// Less the terminating zero, which sizeof counts: 10 characters, so "/QzLangCmd/GetTime"
	// leaves "/GetTime" to compare.
	size_t prefix = sizeof kLangCommandPrefix - 1;
	if (path.size() < prefix || ::strncasecmp(path.c_str(), kLangCommandPrefix, prefix) != 0 || ::strcasecmp(path.c_str() + prefix, "/GetTime") != 0) {
		inResponse->ReplyWithStatusCode(404);
		return VE_HTTP_NOT_FOUND;
	}
	VString now;
	VTime::Now().GetJSONString(now);
	std::string body = nlohmann::json{ { "result", now.ToUTF8() }, { "gmt_offset", GMTOffsetSeconds() } }.dump();
	inResponse->SetResponseStatus(200);
	(void)inResponse->SetResponseHeader(VString("Cache-Control"), VString("no-cache"));
	inResponse->SetContentTypeHeader(VString("application/json"), VTC_UTF_8);
	inResponse->SetResponseBody(body.data(), body.size());
	return VE_OK;
}

VError VLangCommandRequestHandler::GetPatterns(std::vector<VString>* outPatterns) const
{
	if (!outPatterns)
		return VE_HTTP_NO_PATTERN_LIST;
	outPatterns->clear();
	// "(?i)" ignores case as the comparisons in HandleLangCommand do; "/qzlangcmdx" does not
	// match.
	outPatterns->push_back(VString("(?i)^/qzlangcmd(/.*)?$"));
	return VE_OK;
}
