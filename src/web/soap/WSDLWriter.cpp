/*
 * Builds the WSDL text in one buffer from the methods of the registry and hands it to the
 * response. WriteWSDL writes types, messages, port type, binding and service in that order; the
 * later sections refer by name to earlier ones, so the names must be formed alike in all of them.
 * One flag, typesOpened, is shared with WriteArrayComplexType so that the types section is opened
 * once and closed once. ChooseServiceHost supplies the address that clients are told to call.
 */
#include "web/soap/WSDLWriter.h"

#include "platform/base/VTime.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"
#include "web/soap/SOAPConversions.h"
#include "web/soap/SOAPFaultWriter.h"
#include "web/soap/SOAPResponseWriter.h"
#include "web/soap/SOAPTypes.h"
#include "web/soap/StStringBuffer.h"
#include "web/soap/VProcInfoManager.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace ulmo;

namespace {

constexpr const char* kWSDLNamespace = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char* kWSDLHTTPNamespace = "http://schemas.xmlsoap.org/wsdl/http/";
constexpr const char* kWSDLSOAPNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr const char* kSOAPHTTPTransport = "http://schemas.xmlsoap.org/soap/http";

std::string LowerHostText(std::string inText)
{
	std::transform(inText.begin(), inText.end(), inText.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
	return inText;
}

// The host part of a Host header: without port, brackets of an IPv6 address removed.
std::string HostPart(const std::string& inHost)
{
	// "[::1]:8080" gives "::1" and "shop:8080" gives "shop". A missing closing bracket gives an
	// empty text, which ChooseServiceHost does not accept as a host.
	if (!inHost.empty() && inHost[0] == '[') {
		size_t close = inHost.find(']');
		return close == std::string::npos ? std::string() : inHost.substr(1, close - 1);
	}
	size_t colon = inHost.find(':');
	return colon == std::string::npos ? inHost : inHost.substr(0, colon);
}

// The lower-case names and numeric addresses of this machine, read afresh at each call, so a
// changed interface counts at once. If a system call fails, its names are just absent and the
// three loopback names remain.
std::set<std::string> LocalNames()
{
	std::set<std::string> names = { "localhost", "127.0.0.1", "::1" };
	char name[256] = {};
	// One byte less than the buffer, which is zeroed, so the name stays terminated even when it is
	// cut.
	if (gethostname(name, sizeof name - 1) == 0)
		names.insert(LowerHostText(name));
	ifaddrs* interfaces = nullptr;
	if (getifaddrs(&interfaces) == 0) {
		for (ifaddrs* each = interfaces; each; each = each->ifa_next) {
			if (!each->ifa_addr || (each->ifa_addr->sa_family != AF_INET && each->ifa_addr->sa_family != AF_INET6))
				continue;
			char text[NI_MAXHOST] = {};
			const socklen_t size = each->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
			if (getnameinfo(each->ifa_addr, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
				names.insert(LowerHostText(text));
		}
		freeifaddrs(interfaces);
	}
	return names;
}

void Put(StStringBuffer& ioBuffer, const char* inText) { ioBuffer.AppendCString(inText); }
void Put(StStringBuffer& ioBuffer, const VString& inText) { ioBuffer.AppendString(inText); }

// Array types are declared by this document, hence tns:, and the name must be the one
// WriteArrayComplexType wrote. Other kinds are written as built-in XML Schema types.
void AppendArgumentType(StStringBuffer& ioBuffer, uBYTE inKind)
{
	if (IsSOAPArrayKind(inKind)) {
		std::string name = "tns:";
		AppendArrayTypeName(inKind, name);
		Put(ioBuffer, name.c_str());
	} else {
		Put(ioBuffer, "xsd:");
		Put(ioBuffer, GetSOAPTypeName(inKind, 0));
	}
}

} // namespace

VString GetPublishedServiceName()
{
	VString name = GetWebServiceName();
	return name.IsEmpty() ? VString("A_WebService") : name;
}

VString GetPublishedServiceNamespace()
{
	VString space = GetWebServiceNamespace();
	return space.IsEmpty() ? VString("http://www.qz.com/namespace/default") : space;
}

VString ChooseServiceHost(const VString& inHost, const VString& inLocalIP)
{
	const std::string host = inHost.ToUTF8();
	// The header is the client's text: one character outside this list sends the choice to the
	// local address. The unsigned char keeps bytes above 127 valid for isalnum, and the empty test
	// is needed since all_of holds for an empty text.
	const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']' || c == '_'; });
	std::string part = LowerHostText(HostPart(host));
	const std::string listening = LowerHostText(VWebSettings::Get().GetIPAddressToListen().ToUTF8());
	// The port takes no part in the comparison but is returned with the host: "LOCALHOST:8080"
	// comes back unchanged.
	if (plain && !part.empty() && (part == LowerHostText(inLocalIP.ToUTF8()) || part == listening || LocalNames().count(part) != 0))
		return inHost;
	std::string local = inLocalIP.ToUTF8();
	if (local.rfind("::ffff:", 0) == 0)
		local = local.substr(7);
	if (local.find(':') != std::string::npos)
		local = "[" + local + "]";
	VString chosen;
	chosen.FromUTF8(local);
	return chosen;
}

// Leaves the schema open for further types: the caller closes it when ioTypesOpened is true.
// inNamespace is written as it is, so it must already be transcoded to XML.
void WriteArrayComplexType(StStringBuffer& ioBuffer, const VString& inNamespace, const char* inTypeName, bool inDocument, bool& ioTypesOpened)
{
	if (!ioTypesOpened) {
		ioTypesOpened = true;
		Put(ioBuffer, "<types><schema targetNamespace=\"");
		Put(ioBuffer, inNamespace);
		Put(ioBuffer, inDocument ? "\" \t\t\t   elementFormDefault=\"qualified\" \t\t\t   xmlns=\"" : "\"\t\t\t   xmlns=\"");
		Put(ioBuffer, kXMLSchemaNamespace);
		Put(ioBuffer, inDocument ? "\" \t\t\t   xmlns:SOAP-ENC=\"" : "\"\t\t\t   xmlns:SOAP-ENC=\"");
		Put(ioBuffer, SOAPNamespace(0, 1));
		Put(ioBuffer, "\">\n");
	}
	Put(ioBuffer, "<complexType name=\"ArrayOf");
	Put(ioBuffer, inTypeName);
	if (inDocument) {
		// The item type has no prefix, since the default namespace of the schema element is XML
		// Schema.
		Put(ioBuffer, "\">\t\t   <sequence>\t\t   <element minOccurs=\"0\" maxOccurs=\"unbounded\" name=\"item\" nillable=\"true\" type=\"");
		Put(ioBuffer, inTypeName);
		Put(ioBuffer, "\"/>\t\t   </sequence>\t\t   </complexType>\n");
	} else {
		// The prefix wsdl is bound here, on the type itself, because the definitions element
		// declares the WSDL namespace as the default only.
		Put(ioBuffer, "\" xmlns:wsdl=\"");
		Put(ioBuffer, kWSDLNamespace);
		Put(ioBuffer, "\">\t\t   <complexContent>\t\t   <restriction base=\"SOAP-ENC:Array\">\t\t   <attribute ref=\"SOAP-ENC:arrayType\" wsdl:arrayType=\"xsd:");
		Put(ioBuffer, inTypeName);
		Put(ioBuffer, "[]\"/>\t\t   </restriction>\t\t   </complexContent>\t\t   </complexType>\n");
	}
}

VError WriteWSDL(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	if (!AreWebServiceRequestsAllowed())
		return WriteSOAPFaultOfKind(nullptr, kFaultServer, VString("SOAP is not activated on this Server."), inResponse, 503);
	const IHTTPRequest& request = inResponse->GetRequest();
	const bool document = URLBeginsWith(request.GetURLPath(), "/qzwsdl/doc");
	VString service = GetPublishedServiceName();
	// Service name and namespace are escaped once here and then written as they are throughout; a
	// second pass would escape the ampersands of the entities.
	service.TranscodeToXML();
	VString space = GetPublishedServiceNamespace();
	space.TranscodeToXML();
	VString generator;
	GetServerBanner(generator, true);
	StStringBuffer b(VTC_UTF_8);
	Put(b, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- This WSDL file was automatically generated by ");
	Put(b, generator);
	Put(b, " on ");
	VTime now;
	now.FromSystemTime();
	b.AppendTime(now, true);
	Put(b, "-->\n<definitions name=\"");
	Put(b, service);
	Put(b, "\" targetNamespace=\"");
	Put(b, space);
	Put(b, "\"");
	const std::pair<const char*, VString> attributes[] = {
		{ "xmlns", VString(kWSDLNamespace) },
		{ "xmlns:http", VString(kWSDLHTTPNamespace) },
		{ "xmlns:SOAP-ENC", VString(SOAPNamespace(0, 1)) },
		{ "xmlns:soap", VString(kWSDLSOAPNamespace) },
		{ "xmlns:tns", space },
		{ "xmlns:xsd", VString(kXMLSchemaNamespace) },
		{ "xmlns:xsi", VString(kXMLSchemaInstanceNamespace) },
	};
	for (const auto& [name, value] : attributes) {
		Put(b, " ");
		Put(b, name);
		Put(b, "=\"");
		Put(b, value);
		Put(b, "\"");
	}
	Put(b, ">\n");
	VProcInfoManager* registry = VProcInfoManager::Get();
	std::vector<ProcInfoCellRef> methods;
	if (registry) {
		// True means errors, which go into the document as a comment; the rest of the document is
		// written nonetheless.
		if (registry->CollectPublishedKinds()) {
			Put(b, "<!--\nSome errors were encountered when generating the WSDL:\n");
			// Names are the application's: a "--" would end the comment.
			VString errors = registry->GetErrorText();
			errors.TranscodeToXML();
			Put(b, errors);
			Put(b, "-->\n");
		}
		methods = registry->GetWSDLMethods();
	}
	bool typesOpened = false;
	if (registry) {
		std::set<std::string> written;
		for (uBYTE kind : registry->GetKindTable()) {
			// The value 5 ends the walk; what follows it in the table is not read.
			if (kind == 5)
				break;
			if (!IsSOAPArrayKind(kind))
				continue;
			const char* name = GetSOAPTypeName(kind, 0);
			// Two kinds can share one type name, and a schema may define a name only once.
			if (written.insert(name).second)
				WriteArrayComplexType(b, space, name, document, typesOpened);
		}
	}
	auto escaped = [](const VString& inName) {
		VString text(inName);
		text.TranscodeToXML();
		return text;
	};
	if (document) {
		// Direction 0 is input, 1 output. A method Add with inputs a and b and one output gets an
		// element Add holding a and b, and an element AddResponse holding the output. A direction
		// without arguments gets no element.
		for (sLONG direction = 0; direction <= 1; ++direction) {
			for (const ProcInfoCellRef& cell : methods) {
				bool opened = false;
				for (const VProcInfoArgument& argument : cell->GetArguments()) {
					if (argument.fDirection != direction)
						continue;
					if (!typesOpened) {
						typesOpened = true;
						Put(b, "<types><schema targetNamespace=\"");
						Put(b, space);
						Put(b, "\" \t\t\t\t\t\t\t   elementFormDefault=\"qualified\" \t\t\t\t\t\t\t   xmlns=\"");
						Put(b, kXMLSchemaNamespace);
						Put(b, "\" \t\t\t\t\t\t\t   xmlns:SOAP-ENC=\"");
						Put(b, SOAPNamespace(0, 1));
						Put(b, "\">\n");
					}
					if (!opened) {
						opened = true;
						Put(b, "<element name=\"");
						Put(b, escaped(cell->GetName()));
						if (direction == 1)
							Put(b, "Response");
						Put(b, "\"> \t\t\t\t\t\t\t   <complexType> \t\t\t\t\t\t\t   <sequence>");
					}
					Put(b, "<element minOccurs=\"1\" maxOccurs=\"1\" name=\"");
					Put(b, escaped(argument.GetPublishedName()));
					Put(b, "\" type=\"");
					AppendArgumentType(b, argument.fKind);
					Put(b, "\"/>\n");
				}
				if (opened)
					Put(b, "</sequence></complexType></element>\n");
			}
		}
	}
	if (typesOpened)
		Put(b, "</schema>\t\t   </types>\n");
	// Each method gets both messages, even without arguments, since its operation names an input
	// and an output message.
	for (sLONG direction = 0; direction <= 1; ++direction) {
		for (const ProcInfoCellRef& cell : methods) {
			const VString name = escaped(cell->GetName());
			Put(b, "\t<message name=\"");
			Put(b, name);
			Put(b, direction == 0 ? "Request\">\n" : "Response\">\n");
			bool any = false;
			for (const VProcInfoArgument& argument : cell->GetArguments()) {
				if (argument.fDirection != direction)
					continue;
				if (!document) {
					Put(b, "\t\t<part name=\"");
					Put(b, escaped(argument.GetPublishedName()));
					Put(b, "\" type=\"");
					AppendArgumentType(b, argument.fKind);
					Put(b, "\"/>\n");
				} else if (!any) {
					// One part stands for all arguments in document style. It is written when the
					// first argument of the direction is met, the same condition under which the
					// element it names was written.
					Put(b, direction == 0 ? "\t\t<part name=\"Qz_ArgIn\" element=\"tns:" : "\t\t<part name=\"Qz_ArgOut\" element=\"tns:");
					Put(b, name);
					Put(b, direction == 0 ? "\"/>\n" : "Response\"/>\n");
				}
				any = true;
			}
			Put(b, "\t</message>\n");
		}
	}
	// Without methods the document ends after a comment, with no port type, binding or service.
	if (methods.empty()) {
		Put(b, "<!-- Sorry, no methods have been published on this server -->\n");
	} else {
		Put(b, "\t<portType name=\"");
		Put(b, service);
		Put(b, document ? "Document\">\n" : "RPC\">\n");
		for (const ProcInfoCellRef& cell : methods) {
			const VString name = escaped(cell->GetName());
			Put(b, "\t\t<operation name=\"");
			Put(b, name);
			Put(b, "\">\n\t\t\t<input message=\"tns:");
			Put(b, name);
			Put(b, "Request\"/>\n\t\t\t<output message=\"tns:");
			Put(b, name);
			Put(b, "Response\"/>\n\t\t</operation>\n");
		}
		// For a service Shop: port type "ShopRPC" or "ShopDocument", binding "ShopBinding", port
		// "ShopPort".
		Put(b, "\t</portType>\n\t<binding name=\"");
		Put(b, service);
		Put(b, "Binding\" type=\"tns:");
		Put(b, service);
		Put(b, document ? "Document\">\n" : "RPC\">\n");
		Put(b, "\t<soap:binding transport=\"");
		Put(b, kSOAPHTTPTransport);
		Put(b, document ? "\" style=\"document\" />\n" : "\" style=\"rpc\" />\n");
		for (const ProcInfoCellRef& cell : methods) {
			const VString name = escaped(cell->GetName());
			const VString comment = cell->GetComment();
			Put(b, "\t\t<operation name=\"");
			Put(b, name);
			Put(b, "\">\n\t\t\t<documentation>");
			if (comment.IsEmpty())
				Put(b, "no documentation is available");
			else
				b.AppendXMLEscaped(comment);
			// Gives "Shop#Add", the text a client sends back as SOAPAction; for document URLs
			// CheckAndCallSOAPRequest passes that header to NameMethodBySOAPAction.
			Put(b, "</documentation>\n\t\t\t<soap:operation soapAction=\"");
			Put(b, service);
			Put(b, "#");
			Put(b, name);
			Put(b, document ? "\" style=\"document\"/>\n" : "\"/>\n");
			for (const char* part : { "input", "output" }) {
				Put(b, std::string("\t\t\t<").append(part).append(">\n").c_str());
				Put(b, document ? "\t\t\t\t<soap:body use=\"literal\" namespace=\"" : "\t\t\t\t<soap:body use=\"encoded\" namespace=\"");
				Put(b, space);
				if (document) {
					Put(b, "\"/>\n");
				} else {
					Put(b, "\" encodingStyle=\"");
					Put(b, SOAPNamespace(0, 1));
					Put(b, "\"/>\n");
				}
				Put(b, std::string("\t\t\t</").append(part).append(">\n").c_str());
			}
			Put(b, "\t\t</operation>\n");
		}
		Put(b, "\t</binding>\n\t<service name=\"");
		Put(b, service);
		Put(b, "\">\n\t\t<documentation></documentation>\n\t\t<port name=\"");
		Put(b, service);
		Put(b, "Port\" binding=\"tns:");
		Put(b, service);
		const bool secure = inResponse->IsSecure();
		Put(b, secure ? "Binding\">\n\t\t\t<soap:address location=\"https://" : "Binding\">\n\t\t\t<soap:address location=\"http://");
		const VString host = ChooseServiceHost(request.GetHost(), request.GetLocalIP());
		b.AppendXMLEscaped(host);
		const sLONG port = VWebSettings::Get().GetPortID();
		const std::string hostText = host.ToUTF8();
		// A colon alone proves no port in a bracketed IPv6 host: "[::1]" counts as without one,
		// "[::1]:8080" as with one. hostText[0] is read only after a colon was found, so the text
		// is not empty there.
		const bool hasPort = hostText.find(':') != std::string::npos && (hostText[0] != '[' || hostText.find("]:") != std::string::npos);
		// Only a plain http address gets the port of the settings, and 80 and 443 are left out.
		if (!host.IsEmpty() && port != 80 && port != 443 && !hasPort && !secure) {
			Put(b, ":");
			b.AppendLong(port);
		}
		Put(b, document ? "/QzSOAP/DOC\"/>\n" : "/QzSOAP/\"/>\n");
		Put(b, "\t\t</port>\n\t</service>\n");
	}
	Put(b, "</definitions>\n");
	inResponse->SetResponseStatus(200);
	// The text depends on the current registry and settings, so clients are told not to reuse an
	// old copy.
	inResponse->SetExpiresNow();
	(void)inResponse->SetResponseHeader(VString("Cache-Control"), VString("no-cache"), true);
	inResponse->SetContentTypeHeader(VString("text/xml"), VTC_UTF_8);
	inResponse->AllowCompression(IsCompressionWanted(inResponse), -1, -1);
	inResponse->SetResponseBody(b.GetBytes().data(), b.GetLength());
	return VE_OK;
}
