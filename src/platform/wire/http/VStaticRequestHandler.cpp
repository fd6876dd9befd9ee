#include "platform/wire/http/VStaticRequestHandler.h"

#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPCacheManager.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "platform/wire/http/VVirtualHost.h"

#include <ctime>
#include <filesystem>

#include <sys/stat.h>

namespace ulmo {

namespace fs = std::filesystem;

VError VStaticRequestHandler::GetPatterns(std::vector<VString>* outPatterns) const
{
	if (!outPatterns)
		return VE_HTTP_NO_PATTERN_LIST;
	outPatterns->clear();
	outPatterns->push_back(VString(".*"));
	return VE_OK;
}

VError VStaticRequestHandler::HandleRequest(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	const IHTTPRequest& request = inResponse->GetRequest();
	const std::string method = request.GetRequestMethodName().ToUTF8();
	if (method != "GET" && method != "HEAD") {
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Allow", "GET, HEAD", true);
		return VE_HTTP_METHOD_NOT_ALLOWED;
	}
	IVirtualHost* host = inResponse->GetVirtualHost();
	if (!host)
		return VE_HTTP_NOT_FOUND;
	// Pictures of pages with tags live in the page cache only.
	if (request.GetURLPath().BeginsWith(VString("/QzImg/"))) {
		auto* cache = dynamic_cast<VHTTPCacheManager*>(GetHTTPServerComponent()->GetCacheManager());
		std::string bytes;
		VString cachedType;
		if (!cache || !cache->Lookup(request.GetURLPath(), host->GetHostID(), 0, bytes, cachedType))
			return VE_HTTP_NOT_FOUND;
		inResponse->SetResponseBody(bytes.data(), bytes.size());
		inResponse->SetResponseStatus(200);
		inResponse->SetContentTypeHeader(cachedType, CharSet(0));
		return VE_OK;
	}
	std::string path;
	if (!host->ResolveURLPath(request.GetURLPath(), path))
		return VE_HTTP_NOT_FOUND;
	// One stat for the kind and the time (the canonical path has no link left to follow).
	struct stat info {};
	if (::stat(path.c_str(), &info) != 0)
		return VE_HTTP_NOT_FOUND;
	if (S_ISDIR(info.st_mode)) {
		VHTTPServerProjectSettings::Values settings = host->GetProject()->GetSettings().Get();
		std::string page = settings.fDefaultIndexPage.ToUTF8();
		std::string canonical;
		if (page.empty() || page.find('/') != std::string::npos || !VVirtualHost::IsInsideFolder(host->GetWebFolderPath(), path + "/" + page, canonical))
			return VE_HTTP_NOT_FOUND;
		path = canonical;
		if (::stat(path.c_str(), &info) != 0)
			return VE_HTTP_NOT_FOUND;
	}
	if (!S_ISREG(info.st_mode))
		return VE_HTTP_NOT_FOUND;
	const std::time_t modified = info.st_mtime;

	IHTTPServerComponent* component = GetHTTPServerComponent();
	VString mediaType;
	bool compressible = false;
	component->GetMIMETypeFromExtension(VString(fs::path(path).extension().string().c_str()), mediaType, &compressible);

	// Pages with tags are dynamic: their source never goes into the page cache.
	const std::string extension = fs::path(path).extension().string();
	const bool tagPage = EqualsNoCase(extension, ".shtml") || EqualsNoCase(extension, ".shtm");
	auto* cache = tagPage ? nullptr : dynamic_cast<VHTTPCacheManager*>(component->GetCacheManager());
	const VString& url = request.GetURLPath();
	std::string bytes;
	VString cachedType;
	if (cache && cache->Lookup(url, host->GetHostID(), modified, bytes, cachedType)) {
		inResponse->SetResponseBody(bytes.data(), bytes.size());
		inResponse->SetResponseStatus(200);
	} else {
		if (VError err = inResponse->SendFile(path); err != VE_OK)
			return err;
		if (cache)
			(void)cache->AddFile(url, host->GetHostID(), path, mediaType);
	}
	inResponse->SetContentTypeHeader(mediaType, CharSet(0));
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Last-Modified", FormatHTTPDate(modified), true);
	inResponse->AllowCompression(compressible);
	return VE_OK;
}

} // namespace ulmo
