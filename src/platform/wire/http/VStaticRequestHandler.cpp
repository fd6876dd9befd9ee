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
#include <string_view>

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

namespace {

bool IsReadMethod(const IHTTPRequest& inRequest)
{
	const VString& method = inRequest.GetRequestMethodName();
	return method.EqualToStringRaw(VString("GET")) || method.EqualToStringRaw(VString("HEAD"));
}

// inPrefix (lower case) at the start of the path, ASCII letters without case (no collation:
// every static request asks).
bool BeginsWithPrefix(const VString& inURLPath, std::string_view inPrefix)
{
	if (inURLPath.GetLength() < VIndex(inPrefix.size()))
		return false;
	const UniChar* chars = inURLPath.GetCPointer();
	for (size_t i = 0; i < inPrefix.size(); ++i) {
		UniChar c = chars[i];
		if (c >= 'A' && c <= 'Z')
			c = UniChar(c + 32);
		if (c != UniChar(inPrefix[i]))
			return false;
	}
	return true;
}

// "/QzImg/": pictures of pages with tags, kept in the page cache only.
bool IsPicturePath(const VString& inURLPath) { return BeginsWithPrefix(inURLPath, "/qzimg/"); }

// "/qz/": the style sheets the built-in pages name, which the server puts in the page cache
// from the program's resources when the web folder has none of its own.
bool IsServerResourcePath(const VString& inURLPath) { return BeginsWithPrefix(inURLPath, "/qz/"); }

// The page cache's entry for the URL, whatever its age, as the answer.
bool AnswerCachedEntry(IHTTPResponse* inResponse, IVirtualHost* inHost, VHTTPCacheManager* inCache)
{
	std::string bytes;
	VString cachedType;
	if (!inCache || !inCache->Lookup(inResponse->GetRequest().GetURLPath(), inHost->GetHostID(), 0, bytes, cachedType))
		return false;
	inResponse->GetResponseBody() = std::move(bytes);
	inResponse->SetResponseStatus(200);
	inResponse->SetContentTypeHeader(cachedType, CharSet(0));
	return true;
}

bool IsTagPageFile(const std::string& inExtension) { return EqualsNoCase(inExtension, ".shtml") || EqualsNoCase(inExtension, ".shtm"); }

// The file a URL path names, a folder standing for its default page.
bool FindWebFile(IVirtualHost* inHost, const VString& inURLPath, std::string& outPath, struct stat& outInfo)
{
	if (!inHost->ResolveURLPath(inURLPath, outPath))
		return false;
	// One stat for the kind and the time (the canonical path has no link left to follow).
	if (::stat(outPath.c_str(), &outInfo) != 0)
		return false;
	if (S_ISDIR(outInfo.st_mode)) {
		std::shared_ptr<const VHTTPServerProjectSettings::Values> settings = inHost->GetProject()->GetSettings().GetShared();
		std::string page = settings->fDefaultIndexPage.ToUTF8();
		std::string canonical;
		if (page.empty() || page.find('/') != std::string::npos || !VVirtualHost::IsInsideFolder(inHost->GetWebFolderPath(), outPath + "/" + page, canonical))
			return false;
		outPath = canonical;
		if (::stat(outPath.c_str(), &outInfo) != 0)
			return false;
	}
	return S_ISREG(outInfo.st_mode);
}

// The fields of a file's answer, its body set.
void AnswerWebFile(IHTTPResponse* inResponse, const VString& inMediaType, bool inCompressible, std::time_t inModified)
{
	inResponse->SetResponseStatus(200);
	inResponse->SetContentTypeHeader(inMediaType, CharSet(0));
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Last-Modified", FormatHTTPDate(inModified), true);
	inResponse->AllowCompression(inCompressible);
}

} // namespace

bool VStaticRequestHandler::HandleRequestAtOnce(IHTTPResponse* inResponse, VError& outError)
{
	if (!inResponse || !IsReadMethod(inResponse->GetRequest()))
		return false;
	IVirtualHost* host = inResponse->GetVirtualHost();
	auto* cache = dynamic_cast<VHTTPCacheManager*>(GetHTTPServerComponent()->GetCacheManager());
	if (!host || !cache)
		return false;
	const VString& url = inResponse->GetRequest().GetURLPath();
	std::string path;
	struct stat info {};
	if (IsPicturePath(url) || !FindWebFile(host, url, path, info)) {
		if ((!IsPicturePath(url) && !IsServerResourcePath(url)) || !AnswerCachedEntry(inResponse, host, cache))
			return false;
		outError = VE_OK;
		return true;
	}
	std::string bytes;
	VString cachedType;
	const std::string extension = fs::path(path).extension().string();
	if (IsTagPageFile(extension) || !cache->Lookup(url, host->GetHostID(), info.st_mtime, bytes, cachedType, sLONG8(info.st_size)))
		return false;
	VString mediaType;
	bool compressible = false;
	GetHTTPServerComponent()->GetMIMETypeFromExtension(VString(extension.c_str()), mediaType, &compressible);
	inResponse->GetResponseBody() = std::move(bytes);
	AnswerWebFile(inResponse, mediaType, compressible, info.st_mtime);
	outError = VE_OK;
	return true;
}

VError VStaticRequestHandler::HandleRequest(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	const IHTTPRequest& request = inResponse->GetRequest();
	if (!IsReadMethod(request)) {
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Allow", "GET, HEAD", true);
		return VE_HTTP_METHOD_NOT_ALLOWED;
	}
	IVirtualHost* host = inResponse->GetVirtualHost();
	if (!host)
		return VE_HTTP_NOT_FOUND;
	std::string path;
	struct stat info {};
	if (IsPicturePath(request.GetURLPath()) || !FindWebFile(host, request.GetURLPath(), path, info)) {
		const bool serverKept = IsPicturePath(request.GetURLPath()) || IsServerResourcePath(request.GetURLPath());
		auto* cache = dynamic_cast<VHTTPCacheManager*>(GetHTTPServerComponent()->GetCacheManager());
		return serverKept && AnswerCachedEntry(inResponse, host, cache) ? VE_OK : VE_HTTP_NOT_FOUND;
	}
	const std::time_t modified = info.st_mtime;

	IHTTPServerComponent* component = GetHTTPServerComponent();
	const std::string extension = fs::path(path).extension().string();
	VString mediaType;
	bool compressible = false;
	component->GetMIMETypeFromExtension(VString(extension.c_str()), mediaType, &compressible);

	// Pages with tags are dynamic: their source never goes into the page cache.
	auto* cache = IsTagPageFile(extension) ? nullptr : dynamic_cast<VHTTPCacheManager*>(component->GetCacheManager());
	const VString& url = request.GetURLPath();
	std::string bytes;
	VString cachedType;
	if (cache && cache->Lookup(url, host->GetHostID(), modified, bytes, cachedType, sLONG8(info.st_size))) {
		inResponse->GetResponseBody() = std::move(bytes);
	} else {
		if (VError err = inResponse->SendFile(path); err != VE_OK)
			return err;
		if (cache)
			(void)cache->AddFile(url, host->GetHostID(), path, mediaType);
	}
	AnswerWebFile(inResponse, mediaType, compressible, modified);
	return VE_OK;
}

} // namespace ulmo
