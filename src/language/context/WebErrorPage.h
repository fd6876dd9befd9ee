#pragma once

// The error page of code that serves a web request: where a process would show its errors in
// the runtime error dialog, a process serving a request answers it with an HTML page made from
// the XML description of the errors. The web area makes and sends the page; until it installs
// itself (or without its stylesheet) nothing is answered and the errors are reported as in any
// process.

#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <string>

class VDBLanguageContext;

namespace ulmo {
class VErrorContext;
class VString;
}

class IWebErrorPage {
public:
	// True when the context's request was answered with the page of the description.
	virtual bool SendWebErrorPage(VDBLanguageContext* inContext, const std::string& inErrorXML) = 0;

protected:
	~IWebErrorPage() = default;
};

class VNoWebErrorPage : public IWebErrorPage {
public:
	bool SendWebErrorPage(VDBLanguageContext*, const std::string&) override { return false; }
};

ulmo::VServiceSlot<IWebErrorPage>& WebErrorPageSlot();

// The description, UTF-8: "error" holding "method", "line" (empty when 0), "contents" (the
// newest error's description), "description" ("[" + now + "] " + the action message, else
// the formula) and "error_stack", one "frame" per error, oldest first.
std::string BuildErrorXML(const ulmo::VErrorContext& inErrors, const ulmo::VString& inMethod, int32_t inLine, const ulmo::VString& inFormula);

// When the context serves a web request: the page of the errors raised at the method and
// line, sent, and the errors with their method, line and line text written to the process's
// log (standard error without one); false when the context serves none or no page was sent.
bool SendErrorsAsWebPage(VDBLanguageContext* inContext, const ulmo::VErrorContext& inErrors, const ulmo::VString& inMethod, int32_t inLine);
