#pragma once

// Project methods named by an URL-like text, run from inside a process that already serves
// a request: the script tags of pages (/QzSCRIPT/Name/rest). The web authentication of the
// request runs first; the method must be published for the web; its $0 comes back as text,
// or an error comment that names the tag.

#include "platform/base/VString.h"

#include <cstdint>

class VDBLanguageContext;

// The process data a caller passes along: set when the web authentication refused a call.
struct WebCallTaskData {
	bool fWebAuthenticationFailed = false;
};

struct ExecuteURLMethodCall {
	VDBLanguageContext* fContext = nullptr;
	ulmo::VString fURL;
	ulmo::VString* fTextResult = nullptr; // $0 as text, or the error comment
	uint8_t* fKindResult = nullptr; // the kind of $0
	void* fTaskData = nullptr; // a WebCallTaskData, or null
	bool fErrorComment = false; // the text result is an error comment, already escaped
};

// 0, or -43 when the method is missing, not published for the web or not allowed.
[[nodiscard]] int16_t ExecuteURLMethod(ExecuteURLMethodCall& ioCall);

// The next segment between slashes of inText from ioPosition (start at -1); ioPosition
// becomes the index of the "/" after it.
ulmo::VString NextURLSegment(const ulmo::VString& inText, int32_t& ioPosition);

// The web authentication of a method called by URL (the authentication database method with
// the request's credentials, its request line and headers, and the web password settings;
// the language error code cleared first). True when it grants the call, or when no web
// request is attached to the context; the user it grants then is the process's until
// ClearCurrentProcessWebUser.
bool AuthenticateMethodCall(VDBLanguageContext* inContext, const ulmo::VString& inCallURL);
void ClearCurrentProcessWebUser();
void MarkTaskRefusedByWebAuthentication(void* inTaskData);
