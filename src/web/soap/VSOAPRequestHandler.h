#pragma once

// The entry of the SOAP server in the HTTP server: "/qzwsdl" asks for the WSDL of the
// published methods, "/qzsoap" is a call. The handler runs in the server's request workers
// and never runs language code: each request gets a web process of its own ("SOAP
// Process", one request only), which the handler sends one of the two messages.

#include "platform/wire/http/IHTTPRequestHandler.h"
#include "web/server/VWebMessage.h"

class VSOAPRequestHandler : public ulmo::IHTTPRequestHandler {
public:
	ulmo::VError GetPatterns(std::vector<ulmo::VString>* outPatterns) const override;
	ulmo::VError HandleRequest(ulmo::IHTTPResponse* inResponse) override;
	bool IsEnabled() const override { return true; }
	void SetEnabled(bool) override {}

	// The message to a new web process; "SOAP Server is too busy." without one.
	[[nodiscard]] static ulmo::VError SendSOAPMessage(ulmo::IHTTPResponse* inResponse, bool inWSDL);
};

class VSOAPMessage_GenerateWSDL : public VWebMessage {
public:
	using VWebMessage::VWebMessage;

protected:
	void Run(VDBLanguageContext* inContext) override;
};

class VSOAPMessage_CallSOAPMethod : public VWebMessage {
public:
	using VWebMessage::VWebMessage;

protected:
	void Run(VDBLanguageContext* inContext) override;
};

// The checks of a SOAP call, then the call; in the web process.
[[nodiscard]] ulmo::VError CheckAndCallSOAPRequest(VDBLanguageContext* inContext, ulmo::IHTTPResponse* inResponse);
