#include "web/server/ProcessPageTags.h"

#include "platform/base/VChecksum.h"
#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "web/server/ExecuteURLMethod.h"
#include "web/server/VWebSettings.h"
#include "web/tags/SniffPageCharSet.h"
#include "web/tags/VQzTagsParser.h"

#include <ctime>
#include <filesystem>
#include <string>

using namespace ulmo;

VError ProcessPageTags(VDBLanguageContext* inContext, IHTTPResponse* inResponse, const VString& inPagePath, bool inFullPath, sLONG inParserMode)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	VString pagePath = inPagePath.IsEmpty() ? inResponse->GetRequest().GetURLPath() : inPagePath;
	VString mediaType;
	CharSet charSet = VTC_UNKNOWN;
	(void)inResponse->GetContentTypeHeader(mediaType, charSet);
	if (!GetHTTPServerComponent()->IsMIMETypeTagProcessed(mediaType))
		return VE_OK;
	if (charSet == VTC_UNKNOWN)
		charSet = VTC_UTF_8;

	const std::string& body = inResponse->GetResponseBody();
	size_t skip = 0;
	CharSet named = CharSet(0);
	if (SniffPageCharSet(body.data(), body.size(), named)) {
		charSet = named;
	} else {
		VSize bomSize = 0;
		CharSet guess = VTC_UNKNOWN;
		if (VTextConverters::ParseBOM(body.data(), body.size(), bomSize, guess) && bomSize > 0) {
			charSet = guess;
			skip = size_t(bomSize);
		}
	}
	VString text;
	if (body.size() > skip)
		(void)VTextConverters::ConvertToString(body.data() + skip, body.size() - skip, charSet, text);
	if (text.IsEmpty())
		return VE_OK;

	std::filesystem::path file;
	IVirtualHost* host = inResponse->GetVirtualHost();
	if (inFullPath) {
		file = pagePath.ToUTF8();
	} else if (host) {
		std::string native;
		if (host->ResolveURLPath(pagePath, native))
			file = native;
	}
	VError code = VE_OK;
	if (inContext) {
		WebCallTaskData task;
		VQzTagsParser parser(inContext, file, false, &task);
		parser.SetDollarForms(inParserMode == 1);
		if (host)
			parser.SetWebFolder(host->GetWebFolderPath());
		// Escaped as the page is answered: numeric references for ISO 8859 pages unless
		// extended characters are sent.
		parser.SetOutputCharSet(charSet, VWebSettings::Get().GetSendExtended());
		VString output;
		code = parser.ProcessTagsInText(text, output);
		if (code != VE_OK) {
			// The page's source, its code included, never reaches the client.
			inResponse->GetResponseBody().clear();
			return code;
		}
		if (!output.IsEmpty()) {
			std::string bytes;
			(void)VTextConverters::ConvertFromString(output.GetCPointer(), output.GetLength(), charSet, bytes);
			inResponse->SetResponseBody(bytes.data(), bytes.size());
			inResponse->SetContentTypeHeader(mediaType, charSet);
		}
	}
	const std::string date = FormatHTTPDate(std::time(nullptr));
	inResponse->SetCacheable(false);
	inResponse->AllowCompression(true);
	if (!inResponse->IsResponseHeaderSet("Expires"))
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Expires", date, true);
	if (!inResponse->IsResponseHeaderSet("Last-Modified"))
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Last-Modified", date, true);
	std::string agent, expires;
	if (inResponse->GetRequest().GetHTTPHeaders().GetHeaderValue("User-Agent", agent) && FindNoCase(agent, "MSIE") != std::string::npos && !inResponse->IsResponseHeaderSet("ETag")
		&& inResponse->GetResponseHeaders().GetHeaderValue("Expires", expires)) {
		VString hex;
		VChecksumMD5::GetChecksumFromBytesHexa(expires.data(), expires.size(), hex);
		(void)inResponse->GetResponseHeaders().SetHeaderValue("ETag", hex.ToUTF8(), true);
	}
	return code;
}
