#pragma once

// A SOAP request that passed the checks runs the method its body names, with the request's
// arguments bound by published name to $N or to declared variables; then its response or
// a fault is written into the exchange.

#include "web/soap/SOAPResponseWriter.h"

namespace ulmo {
class IHTTPResponse;
}
class VDBLanguageContext;
class VSOAPContext;

void CallPublishedMethod(VDBLanguageContext* inContext, VSOAPContext& ioSOAP, ulmo::IHTTPResponse* inResponse);

// The call of a SOAP URL ("/qzsoap/NAME") in the language context that has the SOAP
// request attached: authentication, checks, COMPILER_WEB, binding, execution. 0, or -43 when
// the method is missing, not offered as a web service or not allowed.
struct SOAPURLMethodCall {
	VDBLanguageContext* fContext = nullptr;
	ulmo::VString fURL;
	SOAPCallResult fResult;
	ulmo::VString fErrorText;
	bool fAuthenticationRefused = false;
};
[[nodiscard]] int16_t ExecuteSOAPURLMethod(SOAPURLMethodCall& ioCall);
