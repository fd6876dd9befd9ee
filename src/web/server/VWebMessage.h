#pragma once

// The messages that carry one exchange from the server's request worker to the web process
// that answers it. Each kind runs the application's code for the exchange in the process's
// language context; the sender reads GetError once the message was answered.

#include "platform/base/VMessage.h"
#include "platform/base/VString.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/memory/MemHandles.h"
#include "web/server/ProcessPageTags.h"

#include <functional>

namespace ulmo {
class VMIMEMessagePart;
}
class VDBLanguageContext;
class VLanguageParameterList;
class VQzDatabase;

// Database methods by number.
constexpr ulmo::sLONG kOnWebConnectionMethod = 6;
constexpr ulmo::sLONG kOnWebAuthenticationMethod = 8;
constexpr ulmo::sLONG kOnRESTAuthenticationMethod = 16;
// The most of a text body the web methods receive in $2.
constexpr size_t kWebBodyTextLimit = 32000;

class VWebMessage : public ulmo::VMessage {
public:
	explicit VWebMessage(ulmo::IHTTPResponse* inResponse);
	ulmo::VError GetError() const { return fError; }

protected:
	~VWebMessage() override = default;
	// The common frame: the process's language context with the exchange attached while the
	// kind's own steps run.
	void DoExecute() final;
	// Steps of the kind; inContext is never null.
	virtual void Run(VDBLanguageContext* inContext) = 0;
	// Done before the exchange is attached; false: nothing more runs.
	virtual bool Prepare(VDBLanguageContext*) { return true; }

	const ulmo::VRefPtr<ulmo::IHTTPResponse> fResponse;
	ulmo::VError fError = ulmo::VE_OK;
};

// /qzcgi/ URLs and the 404/405 fallback: authentication, then "onWebConnection".
class VWebMessage_CallQzCGI : public VWebMessage {
public:
	using VWebMessage::VWebMessage;

protected:
	void Run(VDBLanguageContext* inContext) override;
};

class VWebMessage_CallQzDBMethod : public VWebMessage {
public:
	VWebMessage_CallQzDBMethod(ulmo::IHTTPResponse* inResponse, ulmo::sLONG inMethodNumber);

protected:
	void Run(VDBLanguageContext* inContext) override;

private:
	const ulmo::sLONG fMethodNumber;
};

// /qzaction/NAME: a project method published for the web, with the parameter text as $1.
class VWebMessage_CallQzMethod : public VWebMessage {
public:
	VWebMessage_CallQzMethod(ulmo::IHTTPResponse* inResponse, const ulmo::VString& inMethodName, const ulmo::VString& inParameter);

protected:
	~VWebMessage_CallQzMethod() override;
	bool Prepare(VDBLanguageContext* inContext) override;
	void Run(VDBLanguageContext* inContext) override;

private:
	const ulmo::VString fMethodName;
	const ulmo::VString fParameter;
	ulmo::IRefCountable* fMethod = nullptr; // retained
};

// The REST entry: a project method published for mobile access (its scope not "none"),
// called with the JSON parameters of the body; the answer is {"result": VALUE}. A method that
// is missing or not published is refused with 404 before the body is read. VWebMessage_rest.cpp.
class VWebMessage_CallRESTMethod : public VWebMessage {
public:
	VWebMessage_CallRESTMethod(ulmo::IHTTPResponse* inResponse, const ulmo::VString& inMethodName, const ulmo::VString& inTableName);

protected:
	~VWebMessage_CallRESTMethod() override;
	bool Prepare(VDBLanguageContext* inContext) override;
	void Run(VDBLanguageContext* inContext) override;

private:
	const ulmo::VString fMethodName;
	const ulmo::VString fTableName;
	ulmo::IRefCountable* fMethod = nullptr; // retained
};

// Whether the user may call REST methods, checked in the current web process: database method
// 16 ("onRESTAuthentication") with $1 the name, $2 the password, $3 the option when the host
// database has it; otherwise membership of the web settings' REST group (group 0: everyone).
// The exchange is the process's request while the method runs. False outside a language
// process or without a host database's users: the check fails closed.
bool AuthenticateRESTUser(const ulmo::VString& inUserName, const ulmo::VString& inPassword, bool inPasswordOption, ulmo::IHTTPResponse* inResponse);

// .shtm and .shtml pages: "onWebAuthentication", then the tags of the body the default
// handler read. VWebMessage_tags.cpp.
class VWebMessage_CallQzTagsParser : public VWebMessage {
public:
	using VWebMessage::VWebMessage;
	// Prepared by the sender before the message is sent; its output read after it ran.
	PageTagsRun& GetPageRun() { return fPageRun; }

protected:
	void Run(VDBLanguageContext* inContext) override;

private:
	PageTagsRun fPageRun;
};

// /qzsqlauth/ (kind 0) and /qzsync/ (kind 1) URLs; the replication passes
// "onWebAuthentication" first.
class VWebMessage_CallCooperativeAction : public VWebMessage {
public:
	VWebMessage_CallCooperativeAction(ulmo::IHTTPResponse* inResponse, ulmo::sLONG inKind);

protected:
	void Run(VDBLanguageContext* inContext) override;

private:
	const ulmo::sLONG fKind;
};

// The six texts the web database methods receive ($1 to $6).
struct VWebParameters {
	ulmo::VString fURL, fHeaderAndBody, fClientIP, fServerIP, fUserName, fPassword;
};
void BuildWebParameters(const ulmo::IHTTPResponse& inResponse, VWebParameters& outParameters);

// Runs database method 6 or 8 for the exchange with the six web parameters; for 8, with the
// password check the web settings ask for. 0, 401 'HTTP' (refused) or 500 'HTTP' (6 failed).
[[nodiscard]] ulmo::VError CallWebDatabaseMethod(ulmo::IHTTPResponse* inResponse, VDBLanguageContext* inContext, ulmo::sLONG inNumber);
// Database method 8 for a method that a page calls (a script tag's URL text or a loop
// method's name as $1): $2 the request line and headers without the body, $3 and $4 the
// addresses as the request gives them. Answers as CallWebDatabaseMethod does for 8.
[[nodiscard]] ulmo::VError CallWebAuthenticationForCall(ulmo::IHTTPResponse* inResponse, VDBLanguageContext* inContext, const ulmo::VString& inCallURL);
// The context's clean-up after a call the web server made at the top level.
void FinishWebCall(VDBLanguageContext* inContext);
// Runs a method with the cells (cell 0 the result) as a top-level call: the run's error
// number, else the context's language error code.
int16_t RunWithCells(VDBLanguageContext* inContext, VLanguageParameterList& ioCells, const std::function<int16_t(MemHandle)>& inRun);
// Runs the project method "compiler_web" when there is one.
void RunCompilerWebMethod(VDBLanguageContext* inContext);
// The request's form fields into the process variables of the same names, when the web
// settings' automatic variables management is on.
void AssignFormVariables(ulmo::IHTTPResponse* inResponse, VDBLanguageContext* inContext);
// One field: only a plain name (letters, digits, "_") of a process variable that exists
// already is assigned; "OK" becomes whether the field has bytes. Anything else, interprocess
// variables, fields and expressions included, is skipped: nothing the client sends is read as
// code. VWebMessage_form.cpp.
void AssignFormVariable(const ulmo::VMIMEMessagePart& inPart, VDBLanguageContext* inContext);
// Runs "onWebAuthentication" for the exchange in a web process.
[[nodiscard]] ulmo::VError RunWebAuthenticationInProcess(ulmo::IHTTPResponse* inResponse);
// "::ffff:" removed from an IPv4 address seen in its IPv6-mapped form.
ulmo::VString StripIPv4MappedPrefix(const ulmo::VString& inAddress);
