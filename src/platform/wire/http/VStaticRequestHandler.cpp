#include "platform/wire/http/VStaticRequestHandler.h"

#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPCacheManager.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "platform/wire/http/VVirtualHost.h"

#include <chrono>
#include <filesystem>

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
	std::string path;
	if (!host->ResolveURLPath(request.GetURLPath(), path))
		return VE_HTTP_NOT_FOUND;
	std::error_code ec;
	if (fs::is_directory(path, ec)) {
		VHTTPServerProjectSettings::Values settings = host->GetProject()->GetSettings().Get();
		std::string page = settings.fDefaultIndexPage.ToUTF8();
		std::string canonical;
		if (page.empty() || page.find('/') != std::string::npos || !VVirtualHost::IsInsideFolder(host->GetWebFolderPath(), path + "/" + page, canonical))
			return VE_HTTP_NOT_FOUND;
		path = canonical;
	}
	if (!fs::is_regular_file(path, ec))
		return VE_HTTP_NOT_FOUND;

	IHTTPServerComponent* component = GetHTTPServerComponent();
	VString mediaType;
	bool compressible = false;
	component->GetMIMETypeFromExtension(VString(fs::path(path).extension().string().c_str()), mediaType, &compressible);
	auto stamp = fs::last_write_time(path, ec);
	std::time_t modified = ec ? 0 : std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(stamp)));

	auto* cache = dynamic_cast<VHTTPCacheManager*>(component->GetCacheManager());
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
