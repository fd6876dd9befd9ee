/*
 * Answers a failed web request with an error page and records the failure for the server's side.
 * SendErrorsAsWebPage drives it: it checks that the context serves a request, reads the text of
 * the current line, has BuildErrorXML describe the errors and passes that XML to whatever service
 * sits in the slot. Only when the service reports a page sent does LogWebRequestErrors write the
 * same errors to the log. With false nothing was logged here, and reporting the errors stays with
 * the caller.
 */
#include "language/context/WebErrorPage.h"

#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/ILogger.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTime.h"
#include "platform/markup/VSaxWriter.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <cstdio>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IWebErrorPage, VNoWebErrorPage, WebErrorPageSlot);

namespace {

void WriteTextElement(VSaxWriter& ioWriter, const char* inName, const VString& inText)
{
	ioWriter.StartElement(VString(inName));
	ioWriter.AddCharacters(inText);
	ioWriter.EndElement();
}

// What failed, for the one who runs the server: the request, the method and its line with its
// text, and each error, on one line. The client's page tells none of it.
void LogWebRequestErrors(const IHTTPRequest& inRequest, const VErrorContext& inErrors, const VString& inMethod, int32_t inLine, const VString& inFormula)
{
	VString text("web request ");
	text += inRequest.GetRequestMethodName();
	text += " ";
	text += inRequest.GetURL();
	text += " failed in method ";
	text += inMethod;
	if (inLine != 0) {
		text += ", line ";
		text.AppendLong(inLine);
	}
	if (!inFormula.IsEmpty()) {
		text += " (";
		text += inFormula;
		text += ")";
	}
	VString reports = FormatErrorReports(inErrors);
	reports.TrimeSpaces();
	// Keeps the entry on one line: reports "a" and "b" on two lines become "a; b".
	reports.ExchangeAll(VString("\n"), VString("; "));
	text += ": ";
	text += reports;
	// There may be no process object, or a process without a logger; both leave the pointer null
	// and send the text to standard error below.
	VRefPtr<ILogger> logger = VProcess::Get() ? VProcess::Get()->GetLogger() : VRefPtr<ILogger>();
	if (logger) {
		logger->LogMessage(EML_Error, text, kCOMPONENT_QZRT);
		return;
	}
	std::fprintf(stderr, "qz: %s\n", text.ToUTF8().c_str());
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
	// With no error in the context both texts stay empty: the description then falls back to the
	// formula, and the stack below gets no frame.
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
		// The signature is four characters packed in one integer, highest byte first: 0x74657374
		// gives "test". The closing 0 makes it a C string.
		const char signature[5] = { char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0 };
		writer.AddAttribute(VString("component"), VString(signature));
		// One string serves all the getters of a frame in turn, so each value must be written out
		// before the next getter fills it again.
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
	// The context hands over a reference already counted; false keeps the pointer from counting it
	// a second time, and its destructor releases it on each way out. The object is the response,
	// from which the request is reached for the log.
	VRefPtr<IHTTPResponse> request(inContext->RetainWebRequest(), false);
	if (!request)
		return false;
	VString formula;
	inContext->GetCurrentLineText(formula);
	if (!WebErrorPageSlot().Get().SendWebErrorPage(inContext, BuildErrorXML(inErrors, inMethod, inLine, formula)))
		return false;
	// Comes after the page is sent: on a false return the caller reports the errors itself, and
	// logging earlier would report them twice.
	LogWebRequestErrors(request->GetRequest(), inErrors, inMethod, inLine, formula);
	return true;
}
