#pragma once

// The SOAP response of a published method that ran without fault: $0 and the declared
// outputs, typed with XML Schema names, arrays as SOAP-encoded arrays (RPC) or repeated items
// (document style), BLOBs in base64. The document is built in memory and handed over with 200.

#include "platform/base/VString.h"
#include "web/soap/SOAPConversions.h"

namespace ulmo {
class IHTTPResponse;
}
class VDBLanguageContext;
class VSOAPContext;
class StStringBuffer;

// The result of the call: $0's kind and its text or bytes (for a pointer, the pointed
// variable's name).
struct SOAPCallResult {
	ulmo::uBYTE fKind = 5;
	SOAPTextOrBlob fValue;
	bool fMade = false;
};

void WriteSOAPResponse(VDBLanguageContext* inContext, VSOAPContext& inSOAP, const SOAPCallResult& inResult, ulmo::IHTTPResponse* inResponse);
// The items of an array value; answers its element count.
ulmo::sLONG WriteArrayItems(const VSOAPContext& inSOAP, const LanguageValue& inArray, StStringBuffer& ioBuffer, bool inDocument);
// The request asks for a compressible answer.
bool IsCompressionWanted(ulmo::IHTTPResponse* inResponse);
// The path begins with inPrefix, ignoring the case of A to Z.
bool URLBeginsWith(const ulmo::VString& inURL, const char* inPrefix);
