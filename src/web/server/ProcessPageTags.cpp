/*
 * Runs the tags of a response body and writes the result back as a dynamic page. The three steps
 * share one PageTagsRun and must run in order: PreparePageTags decodes the body and finds the
 * page's file, RunPageTags fills fOutput, and FinishPageTags encodes it and sets the headers. Only
 * the middle step needs the language context. ProcessPageTags does all three in one go and stops
 * before the headers when the parser fails.
 */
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

void PreparePageTags(IHTTPResponse* inResponse, const VString& inPagePath, bool inFullPath, PageTagsRun& outRun)
{
	// Starts from defaults, so a run used again keeps nothing of an earlier page and each early
	// return leaves fRun false.
	outRun = PageTagsRun();
	if (!inResponse)
		return;
	VString pagePath = inPagePath.IsEmpty() ? inResponse->GetRequest().GetURLPath() : inPagePath;
	CharSet charSet = VTC_UNKNOWN;
	(void)inResponse->GetContentTypeHeader(outRun.fMediaType, charSet);
	if (!GetHTTPServerComponent()->IsMIMETypeTagProcessed(outRun.fMediaType))
		return;
	if (charSet == VTC_UNKNOWN)
		charSet = VTC_UTF_8;

	const std::string& body = inResponse->GetResponseBody();
	size_t skip = 0;
	CharSet named = CharSet(0);
	// A character set named in the page wins over a byte order mark, which wins over the header;
	// UTF-8 is the last resort.
	if (SniffPageCharSet(body.data(), body.size(), named)) {
		charSet = named;
	} else {
		VSize bomSize = 0;
		CharSet guess = VTC_UNKNOWN;
		if (VTextConverters::ParseBOM(body.data(), body.size(), bomSize, guess) && bomSize > 0) {
			charSet = guess;
			// The mark is not text: with a 3-byte UTF-8 mark, a body of 10 bytes has 7 decoded.
			skip = size_t(bomSize);
		}
	}
	if (body.size() > skip)
		(void)VTextConverters::ConvertToString(body.data() + skip, body.size() - skip, charSet, outRun.fText);
	// Kept for FinishPageTags, which must encode the output and name it in the header with the
	// same set.
	outRun.fCharSet = charSet;
	if (outRun.fText.IsEmpty())
		return;
	// Set only once there is text, since the later steps take it as leave to work on the response.
	outRun.fRun = true;
	outRun.fSendExtended = VWebSettings::Get().GetSendExtended();
	IVirtualHost* host = inResponse->GetVirtualHost();
	if (inFullPath) {
		outRun.fFile = pagePath.ToUTF8();
	} else if (host) {
		std::string native;
		// A URL the host can't map leaves fFile empty, and the page is still run.
		if (host->ResolveURLPath(pagePath, native))
			outRun.fFile = native;
	}
	if (host)
		outRun.fWebFolder = host->GetWebFolderPath();
}

VError RunPageTags(VDBLanguageContext* inContext, PageTagsRun& ioRun, sLONG inParserMode)
{
	// Emptied even when nothing runs, so FinishPageTags never writes the output of an earlier run.
	ioRun.fOutput.Clear();
	if (!ioRun.fRun || !inContext)
		return VE_OK;
	// The parser keeps company with this by address, so it is declared first and destroyed last.
	WebCallTaskData task;
	VQzTagsParser parser(inContext, ioRun.fFile, false, &task);
	parser.SetDollarForms(inParserMode == 1);
	if (!ioRun.fWebFolder.empty())
		parser.SetWebFolder(ioRun.fWebFolder);
	// Escaped as the page is answered: numeric references for ISO 8859 pages unless
	// extended characters are sent.
	parser.SetOutputCharSet(ioRun.fCharSet, ioRun.fSendExtended);
	return parser.ProcessTagsInText(ioRun.fText, ioRun.fOutput);
}

void FinishPageTags(IHTTPResponse* inResponse, const PageTagsRun& inRun)
{
	if (!inResponse || !inRun.fRun)
		return;
	if (!inRun.fOutput.IsEmpty()) {
		std::string bytes;
		(void)VTextConverters::ConvertFromString(inRun.fOutput.GetCPointer(), inRun.fOutput.GetLength(), inRun.fCharSet, bytes);
		inResponse->SetResponseBody(bytes.data(), bytes.size());
		inResponse->SetContentTypeHeader(inRun.fMediaType, inRun.fCharSet);
	}
	// One time serves both headers. An Expires of the present moment makes the page stale for
	// caches at once; values already set are left alone.
	const std::string date = FormatHTTPDate(std::time(nullptr));
	inResponse->SetCacheable(false);
	inResponse->AllowCompression(true);
	if (!inResponse->IsResponseHeaderSet("Expires"))
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Expires", date, true);
	if (!inResponse->IsResponseHeaderSet("Last-Modified"))
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Last-Modified", date, true);
	std::string agent, expires;
	// Must follow the Expires step, because the tag is the MD5 of that header's value: a page sent
	// with another date gets another tag. Other browsers get no ETag here.
	if (inResponse->GetRequest().GetHTTPHeaders().GetHeaderValue("User-Agent", agent) && FindNoCase(agent, "MSIE") != std::string::npos && !inResponse->IsResponseHeaderSet("ETag")
		&& inResponse->GetResponseHeaders().GetHeaderValue("Expires", expires)) {
		VString hex;
		VChecksumMD5::GetChecksumFromBytesHexa(expires.data(), expires.size(), hex);
		(void)inResponse->GetResponseHeaders().SetHeaderValue("ETag", hex.ToUTF8(), true);
	}
}

VError ProcessPageTags(VDBLanguageContext* inContext, IHTTPResponse* inResponse, const VString& inPagePath, bool inFullPath, sLONG inParserMode)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	PageTagsRun run;
	PreparePageTags(inResponse, inPagePath, inFullPath, run);
	if (VError code = RunPageTags(inContext, run, inParserMode); code != VE_OK) {
		// The page's source, its code included, never reaches the client.
		inResponse->GetResponseBody().clear();
		return code;
	}
	// Does nothing when fRun is false, so a body of another media type goes out as it was.
	FinishPageTags(inResponse, run);
	return VE_OK;
}
