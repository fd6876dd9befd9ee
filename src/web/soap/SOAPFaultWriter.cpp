/*
 * Builds a complete SOAP fault document in memory, logs it and sets it as the HTTP response.
 * WriteSOAPFaultOfKind turns a numeric kind into the code text of the context's SOAP version and
 * passes it to WriteSOAPFault, which does the rest. The version decides the namespaces, the
 * element layout and the content type together, so these must change together.
 */
#include "web/soap/SOAPFaultWriter.h"

#include "platform/base/ILogger.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTask.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "web/soap/SOAPConversions.h"
#include "web/soap/StStringBuffer.h"
#include "web/soap/VSOAPContext.h"

using namespace ulmo;

namespace {

constexpr OsType kSOAPComponent = MakeOsType("SOAP");

// The value is written as it stands, without escaping, so it must hold no quote or markup
// character; the namespace constants passed here meet that.
void AppendAttribute(StStringBuffer& ioBuffer, const char* inName, const char* inValue)
{
	ioBuffer.AppendCString(" ");
	ioBuffer.AppendCString(inName);
	ioBuffer.AppendCString("=\"");
	ioBuffer.AppendCString(inValue);
	ioBuffer.AppendCString("\"");
}

// Reads the peer address from inResponse without a null test, so the caller has to rule out null
// first, as WriteSOAPFault does.
void LogFault(const VString& inKind, const VString& inDescription, IHTTPResponse* inResponse, sLONG inErrorNumber)
{
	VProcess* process = VProcess::Get();
	VRefPtr<ILogger> logger = process ? process->GetLogger() : VRefPtr<ILogger>();
	// Leaves before the bag is built when nobody would record it, so a fault costs no message text
	// with error logging off.
	if (!logger || !logger->ShouldLog(EML_Error))
		return;
	VValueBag entry;
	VString message("Fault Kind: ");
	message.AppendString(inKind);
	message.AppendCString(", Description: ");
	message.AppendString(inDescription);
	entry.SetString(ILoggerBagKeys::message, message);
	entry.SetLong(ILoggerBagKeys::level, EML_Error);
	entry.SetLong(ILoggerBagKeys::component_signature, sLONG(kSOAPComponent));
	entry.SetLong8(ILoggerBagKeys::task_id, sLONG8(VTask::GetCurrentID()));
	entry.SetLong8(ILoggerBagKeys::error_code, sLONG8(inErrorNumber));
	if (!inResponse->GetRequest().GetPeerIP().IsEmpty())
		entry.SetString(ILoggerBagKeys::peer_addr, inResponse->GetRequest().GetPeerIP());
	logger->Log(entry);
}

} // namespace

void AppendSOAPEnvelopeStart(StStringBuffer& ioBuffer, bool inSOAP12)
{
	const sLONG version = inSOAP12 ? 1 : 0;
	ioBuffer.AppendCString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope");
	// SOAP 1.2 does not allow encodingStyle on the Envelope element, so only the 1.1 form gets it.
	if (!inSOAP12)
		AppendAttribute(ioBuffer, "SOAP-ENV:encodingStyle", SOAPNamespace(version, 1));
	AppendAttribute(ioBuffer, "xmlns:SOAP-ENV", SOAPNamespace(version, 0));
	AppendAttribute(ioBuffer, "xmlns:SOAP-ENC", SOAPNamespace(version, 1));
	AppendAttribute(ioBuffer, "xmlns:xsd", kXMLSchemaNamespace);
	AppendAttribute(ioBuffer, "xmlns:xsi", kXMLSchemaInstanceNamespace);
	// Only the start tag is closed here. The caller must still write the Body and the closing
	// Envelope tag.
	ioBuffer.AppendCString(">\n");
}

VError WriteSOAPFault(const VSOAPContext* inContext, const VString& inKind, const VString& inDescription, IHTTPResponse* inResponse, sLONG inErrorNumber)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	// Logged with the caller's own values: an error number of 0 and an empty description appear as
	// such in the log, while the answer carries 500 and "Undefined error.".
	LogFault(inKind, inDescription, inResponse, inErrorNumber);
	const sLONG status = inErrorNumber == 0 ? 500 : inErrorNumber;
	const bool soap12 = inContext && inContext->IsSOAP12();
	const VString description = inDescription.IsEmpty() ? VString("Undefined error.") : inDescription;
	StStringBuffer document;
	AppendSOAPEnvelopeStart(document, soap12);
	document.AppendCString("<SOAP-ENV:Body>\n\t<SOAP-ENV:Fault>\n");
	// Descriptions carry parser messages and method texts: both texts are escaped.
	if (soap12) {
		document.AppendCString("\t\t<SOAP-ENV:Code>\n\t\t\t<SOAP-ENV:Value>");
		document.AppendXMLEscaped(inKind);
		document.AppendCString("</SOAP-ENV:Value>\n\t\t</SOAP-ENV:Code>\n\t\t<SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">");
		document.AppendXMLEscaped(description);
		document.AppendCString("</SOAP-ENV:Text></SOAP-ENV:Reason>\n");
	} else {
		// SOAP 1.1 names these elements without a prefix, unlike the nested Code and Reason of
		// 1.2.
		document.AppendCString("\t\t<faultcode>");
		document.AppendXMLEscaped(inKind);
		document.AppendCString("</faultcode>\n\t\t<faultstring>");
		document.AppendXMLEscaped(description);
		document.AppendCString("</faultstring>\n");
	}
	document.AppendCString("\t</SOAP-ENV:Fault>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
	// Each version has its own media type, by which a client can tell the envelope's version
	// before parsing it.
	inResponse->SetContentTypeHeader(VString(soap12 ? "application/soap+xml" : "text/xml"), VTC_UTF_8);
	inResponse->SetResponseStatus(status);
	inResponse->SetResponseBody(document.GetBytes().data(), document.GetLength());
	// The result is an error made from the status even when the fault was written as intended, so
	// it does not mean that writing failed.
	return MakeHTTPError(status);
}

VError WriteSOAPFaultOfKind(const VSOAPContext* inContext, sLONG inKind, const VString& inDescription, IHTTPResponse* inResponse, sLONG inErrorNumber)
{
	// Without a context version 0 is used, which matches the SOAP 1.1 envelope WriteSOAPFault then
	// chooses.
	return WriteSOAPFault(inContext, FaultCodeText(inKind, inContext ? inContext->GetSOAPVersion() : 0), inDescription, inResponse, inErrorNumber);
}
