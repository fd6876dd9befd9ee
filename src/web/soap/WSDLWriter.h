#pragma once

// The WSDL 1.1 document of every method published in WSDL, made fresh for each request
// from the registry: RPC style with SOAP encoding, or document style with literal use for
// URLs beginning with "/qzwsdl/doc".

#include "platform/base/VString.h"

#include <string>

namespace ulmo {
class IHTTPResponse;
}
class StStringBuffer;

// The web service's name and namespace settings, or their defaults.
ulmo::VString GetPublishedServiceName();
ulmo::VString GetPublishedServiceNamespace();

// The document, or a fault with 503 while SOAP requests are not allowed.
ulmo::VError WriteWSDL(ulmo::IHTTPResponse* inResponse);
// One ArrayOf complex type, opening the types section first when it is not open.
void WriteArrayComplexType(StStringBuffer& ioBuffer, const ulmo::VString& inNamespace, const char* inTypeName, bool inDocument, bool& ioTypesOpened);
// The host of soap:address: the request's host when it names this server (the listening
// address, a local interface, the machine's name or localhost), else the local address. It
// is written escaped in any case.
ulmo::VString ChooseServiceHost(const ulmo::VString& inHost, const ulmo::VString& inLocalIP);
