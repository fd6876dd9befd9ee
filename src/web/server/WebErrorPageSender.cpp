/*
 * Turns the XML description of errors into an HTML page and stores it as the 500 answer of the
 * context's web request. InstallWebErrorPage puts the sender into the language's slot, and
 * IsWebErrorPageAnswer later recognises its answer by status and media type.
 */
#include "web/server/WebErrorPageSender.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/WebErrorPage.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "xml/xslt/XSLTCommands.h"

using namespace ulmo;

namespace {

constexpr const char* kErrorPageStylesheet = "web_error_to_html.xsl";
constexpr const char* kErrorPageMediaType = "text/html";

class VWebErrorPageSender final : public IWebErrorPage {
public:
	bool SendWebErrorPage(VDBLanguageContext* inContext, const std::string& inErrorXML) override
	{
		// The false makes the pointer take over the reference already retained.
		VRefPtr<IHTTPResponse> request(inContext ? inContext->RetainWebRequest() : nullptr, false);
		VQzLocalizationManager* localization = GetApplicationLocalizationManager();
		if (!request || !localization || inErrorXML.empty())
			return false;
		VRefPtr<VFile> stylesheet(localization->RetainLocalizedFile(VString(kErrorPageStylesheet)), false);
		if (!stylesheet)
			return false;
		std::string page;
		{
			// The transformation's own problems stay out of the errors being reported.
			StErrorContextInstaller quiet(false);
			if (!TransformBlobInProcess(*inContext, inErrorXML, stylesheet->GetPath().GetNativePath(), page) || page.empty())
				return false;
		}
		// The response is changed only once the page exists, so every false return leaves it
		// untouched.
		request->SetResponseStatus(500);
		request->SetResponseBody(page.data(), page.size());
		request->SetContentTypeHeader(VString(kErrorPageMediaType), VTC_UTF_8);
		(void)request->GetResponseHeaders().SetHeaderValue("Cache-Control", "no-cache", true);
		return true;
	}
};

} // namespace

void InstallWebErrorPage()
{
	// Static because the slot keeps its address. A sender installed earlier is not replaced.
	static VWebErrorPageSender sSender;
	if (!WebErrorPageSlot().IsInstalled())
		WebErrorPageSlot().Install(&sSender);
}

bool IsWebErrorPageAnswer(const IHTTPResponse& inResponse)
{
	VString mediaType;
	CharSet charSet;
	// Any 500 answer in this media type counts, whoever wrote it.
	return inResponse.GetResponseStatus() == 500 && inResponse.GetContentTypeHeader(mediaType, charSet) && mediaType == VString(kErrorPageMediaType);
}
