#pragma once

// The SOAP fault envelope every refusal of the SOAP server answers, logged, then written
// into the exchange with its HTTP status.

#include "platform/base/VString.h"

namespace ulmo {
class IHTTPResponse;
}
class VSOAPContext;
class StStringBuffer;

// The envelope start of a response or fault: SOAP 1.2 with inSOAP12, else SOAP 1.1 (with
// its encodingStyle).
void AppendSOAPEnvelopeStart(StStringBuffer& ioBuffer, bool inSOAP12);

// The version follows the context (SOAP 1.1 without one); the kind and the description are
// escaped for XML. inErrorNumber is the status to answer, 0 meaning 500. The status written,
// under 'HTTP'; the toolkit's error 3 without response.
ulmo::VError WriteSOAPFault(const VSOAPContext* inContext, const ulmo::VString& inKind, const ulmo::VString& inDescription, ulmo::IHTTPResponse* inResponse, ulmo::sLONG inErrorNumber);
ulmo::VError WriteSOAPFaultOfKind(const VSOAPContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inDescription, ulmo::IHTTPResponse* inResponse, ulmo::sLONG inErrorNumber);
