#include "language/context/WebErrorPage.h"

#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTime.h"
#include "platform/markup/VSaxWriter.h"
#include "platform/wire/http/IHTTPResponse.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IWebErrorPage, VNoWebErrorPage, WebErrorPageSlot);

namespace {

void WriteTextElement(VSaxWriter& ioWriter, const char* inName, const VString& inText)
{
	ioWriter.StartElement(VString(inName));
	ioWriter.AddCharacters(inText);
	ioWriter.EndElement();
}

} // namespace

std::string BuildErrorXML(const VErrorContext& inErrors, const VString& inMethod, int32_t inLine, const VString& inFormula)
{
	VSaxWriter writer;
	writer.StartDocument();
	writer.StartElement(VString("error"));
	WriteTextElement(writer, "method", inMethod);
	WriteTextElement(writer, "line", inLine != 0 ? VString(std::to_string(inLine).c_str()) : VString());
	VString contents;
	VString action;
	if (const VErrorBase* newest = inErrors.GetLast()) {
		newest->GetErrorDescription(contents);
		newest->GetActionDescription(action);
	}
	WriteTextElement(writer, "contents", contents);
	VString now;
	VTime::Now().GetXMLString(now);
	WriteTextElement(writer, "description", VString("[") + now + VString("] ") + (action.IsEmpty() ? inFormula : action));
	writer.StartElement(VString("error_stack"));
	for (const auto& error : inErrors.GetErrorStack()) {
		writer.StartElement(VString("frame"));
		const OsType component = error->GetComponentSignature();
		const char signature[5] = { char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0 };
		writer.AddAttribute(VString("component"), VString(signature));
		VString text;
		error->GetErrorString(text);
		writer.AddAttribute(VString("error"), text);
		error->GetErrorDescription(text);
		writer.AddAttribute(VString("error_description"), text);
		error->GetActionDescription(text);
		writer.AddAttribute(VString("action_description"), text);
		error->GetLocation(text);
		writer.AddAttribute(VString("location"), text);
		error->GetTaskName(text);
		writer.AddAttribute(VString("task_name"), text);
		error->DumpToString(text);
		writer.AddCharacters(text);
		writer.EndElement();
	}
	writer.EndDocument();
	return writer.GetText().ToUTF8();
}

bool SendErrorsAsWebPage(VDBLanguageContext* inContext, const VErrorContext& inErrors, const VString& inMethod, int32_t inLine)
{
	if (!inContext)
		return false;
	VRefPtr<IHTTPResponse> request(inContext->RetainWebRequest(), false);
	if (!request)
		return false;
	VString formula;
	inContext->GetCurrentLineText(formula);
	return WebErrorPageSlot().Get().SendWebErrorPage(inContext, BuildErrorXML(inErrors, inMethod, inLine, formula));
}
