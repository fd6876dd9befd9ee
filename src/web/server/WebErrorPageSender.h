#pragma once

// The web error page: the errors' XML description transformed by "web_error_to_html.xsl" of
// the program's localised resources, sent as the 500 answer of the failing code's request.

namespace ulmo {
class IHTTPResponse;
}

// Installs the page in the language's error handling (once).
void InstallWebErrorPage();
// The answer is the error page already: the request's failure must not replace it.
bool IsWebErrorPageAnswer(const ulmo::IHTTPResponse& inResponse);
