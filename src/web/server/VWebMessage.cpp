/*
 * Runs the application's web methods for one HTTP exchange inside a web process. DoExecute finds
 * the process's language context, lets the message kind prepare, attaches the exchange and calls
 * Run. The kinds that answer /qzcgi/ and /qzaction/ first run "compiler_web", then assign the form
 * variables, then authenticate, and go on to the application's own method only when that succeeds.
 * The outcome stays in fError, which the sender reads after the message has run;
 * RunWebAuthenticationInProcess shows that sending side.
 */
#include "web/server/VWebMessage.h"
#include "web/server/WebServerState.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/VMIMEMessage.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/VQzTask.h"
#include "web/auth/ContentTypeClasses.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/processes/VWebUsers.h"
#include "web/server/VQzURLHTTPRequestHandler.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebSQLServices.h"
#include "web/server/WebErrorPageSender.h"

#include <functional>

using namespace ulmo;

namespace {

// A method that failed: its request's error, unless the error page answers it already.
VError FailedMethodError(const IHTTPResponse& inResponse)
{
	return IsWebErrorPageAnswer(inResponse) ? VE_OK : VE_HTTP_INTERNAL_ERROR;
}

bool IsRedirectAnswer(sLONG inStatus) { return inStatus >= 300 && inStatus <= 399; }

} // namespace

// Resets the language error code so that a failed call leaves nothing behind for the next one in
// the same context. The result must therefore be taken before this call, as RunWithCells does.
void FinishWebCall(VDBLanguageContext* inContext)
{
	SetLanguageErrorCode(inContext, 0);
	inContext->EndTopLevelExecution(1);
}

// Runs the method with the cells (cell 0 the result) as a top-level call.
int16_t RunWithCells(VDBLanguageContext* inContext, VLanguageParameterList& ioCells, const std::function<int16_t(MemHandle)>& inRun)
{
	MemHandle cells = ioCells.GetCells();
	// The cells stay locked for the whole run, because the called method reads its parameters and
	// writes its result through this handle.
	LockMemHandle(cells);
	int16_t result = inRun(cells);
	UnlockMemHandle(cells);
	// The run's own error wins; the context's error code counts only when the run itself reports
	// 0.
	if (result == 0)
		result = inContext->GetLanguageErrorCode();
	return result;
}

// The search from position 0 is a test for the start of the text, and 7 is the length of
// "::ffff:". A dot must follow somewhere, so an address written wholly in hexadecimal groups comes
// back unchanged.
VString StripIPv4MappedPrefix(const VString& inAddress)
{
	std::string text = inAddress.ToUTF8();
	if (text.rfind("::ffff:", 0) == 0 && text.find('.', 7) != std::string::npos)
		return VString(text.substr(7).c_str());
	return inAddress;
}

void BuildWebParameters(const IHTTPResponse& inResponse, VWebParameters& outParameters)
{
	const IHTTPRequest& request = inResponse.GetRequest();
	VWebSettings& settings = VWebSettings::Get();
	outParameters.fURL = request.GetURL();
	// One slash at most is removed: "/a/b" becomes "a/b" and "//a" becomes "/a".
	if (settings.GetRemoveSlash() && outParameters.fURL.BeginsWith(VString("/"))) {
		std::string url = outParameters.fURL.ToUTF8();
		outParameters.fURL = VString(url.substr(1).c_str());
	}
	std::string head = request.GetRequestLine().ToUTF8() + "\r\n" + request.GetHTTPHeaders().ToString() + "\r\n";
	VString text;
	text.FromUTF8(head);
	const std::string& body = request.GetBody();
	VString mediaType;
	CharSet charSet = VTC_UNKNOWN;
	request.GetContentType(mediaType, charSet);
	// A body that is not text, such as an uploaded image, is left out, and $2 then holds the
	// request line and headers alone.
	if (!body.empty() && IsTextLikeContentType(mediaType) == kContentTypeTextLike) {
		if (charSet == VTC_UNKNOWN)
			charSet = settings.GetCharacterSet();
		// The limit counts bytes before decoding, not characters: of a body of 40000 bytes the
		// first 32000 are decoded. When decoding fails, the head is still passed on.
		size_t size = std::min(body.size(), kWebBodyTextLimit);
		VString decoded;
		if (decoded.FromBlock(body.data(), size, charSet))
			text.AppendString(decoded);
	}
	outParameters.fHeaderAndBody = text;
	outParameters.fClientIP = StripIPv4MappedPrefix(request.GetPeerIP());
	outParameters.fServerIP = StripIPv4MappedPrefix(request.GetLocalIP());
	outParameters.fUserName = request.GetAuthenticationInfos().GetUserName();
	outParameters.fPassword = request.GetAuthenticationInfos().GetPassword();
	// With password kind 0 the web settings use no passwords, so a name or password the client
	// sent anyway is not handed to the methods.
	if (settings.GetWebPasswordKind() == 0) {
		outParameters.fUserName.Clear();
		outParameters.fPassword.Clear();
	}
}

namespace {

// The parameters of an authentication of a page's call, in place of the request's own.
void BuildAuthenticationParameters(const IHTTPResponse& inResponse, const VString& inCallURL, VWebParameters& ioParameters)
{
	// Called after BuildWebParameters, whose name and password stay as they are; the other four
	// texts are replaced. The addresses are not stripped here, so a mapped one keeps its
	// "::ffff:".
	const IHTTPRequest& request = inResponse.GetRequest();
	ioParameters.fURL = inCallURL;
	ioParameters.fHeaderAndBody.FromUTF8(request.GetRequestLine().ToUTF8() + "\r\n" + request.GetHTTPHeaders().ToString() + "\r\n");
	ioParameters.fClientIP = request.GetPeerIP();
	ioParameters.fServerIP = request.GetLocalIP();
}

VError CallWebMethodWith(IHTTPResponse* inResponse, VDBLanguageContext* inContext, sLONG inNumber, const VString* inCallURL);

} // namespace

// A null call URL means that the method receives the parameters of the request itself.
VError CallWebDatabaseMethod(IHTTPResponse* inResponse, VDBLanguageContext* inContext, sLONG inNumber) { return CallWebMethodWith(inResponse, inContext, inNumber, nullptr); }

VError CallWebAuthenticationForCall(IHTTPResponse* inResponse, VDBLanguageContext* inContext, const VString& inCallURL)
{
	return CallWebMethodWith(inResponse, inContext, kOnWebAuthenticationMethod, &inCallURL);
}

namespace {

// For the authentication method the password check comes first and can refuse before any
// application code runs. Then the numbered database method is executed with six texts, and its
// outcome becomes the error returned. For the connection method the check is skipped, so callers
// authenticate first.
VError CallWebMethodWith(IHTTPResponse* inResponse, VDBLanguageContext* inContext, sLONG inNumber, const VString* inCallURL)
{
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	if (!inResponse || !inContext || !database)
		return VE_INDEX_OUT_OF_RANGE;
	VWebSettings& settings = VWebSettings::Get();
	VWebUsers& security = VWebUsers::Get();
	const IHTTPAuthenticationInfos& infos = inResponse->GetRequest().GetAuthenticationInfos();
	VString user = infos.GetUserName();
	VString password = infos.GetPassword();
	VError code = VE_OK;
	VRefPtr<VSecurityToken> token;

	if (inNumber == kOnWebAuthenticationMethod) {
		const bool hasMethod = database->GetDatabaseMethod(kOnWebAuthenticationMethod) != 0;
		const sLONG kind = settings.GetWebPasswordKind();
		bool refused = false;
		if (kind != 0) {
			// A first user without password opens nothing; a name none of the structure's users
			// has is left to the authentication method.
			bool check = settings.GetWithQzPasswords() && infos.GetAuthenticationMethod() != IHTTPAuthenticationInfos::kAuthDigest;
			if (user.IsEmpty() && !hasMethod)
				return (settings.GetWithQzPasswords() && !check) ? VE_OK : VE_HTTP_UNAUTHORIZED;
			if (check && security.CountUsersNamed(user) != 0) {
				sLONG result = 0;
				// No token means that the password does not fit a name the program knows. The
				// request is then refused at once, and the authentication method is not asked.
				token.Adopt(security.OpenTokenForUserName(user, password, &result));
				if (token)
					password.Clear(); // the method never sees a password the program's users accepted
				else {
					refused = true;
					code = VE_HTTP_UNAUTHORIZED;
				}
			}
		} else {
			user.Clear();
			password.Clear();
		}
		if (refused)
			return VE_HTTP_UNAUTHORIZED;
		// Passwords are in use, but no program user was accepted and there is no method to decide,
		// for example for an unknown name: nobody can vouch for the request.
		if (kind != 0 && !token && !hasMethod)
			return VE_HTTP_UNAUTHORIZED;
		// Without an accepted program user the general web user's token is taken. Either token is
		// put in force before the database method below is executed.
		if (!token)
			token.Adopt(security.RetainWebUserToken());
		if (code == VE_OK && token)
			(void)security.ChangeCurrentUser(token.Get(), 0);
	}

	// Refusals have returned above, so the code is still 0 here: without the method,
	// authentication passes and the connection method has nothing to do.
	if (database->GetDatabaseMethod(inNumber) == 0)
		return code;
	VWebParameters parameters;
	BuildWebParameters(*inResponse, parameters);
	if (inCallURL)
		BuildAuthenticationParameters(*inResponse, *inCallURL, parameters);
	// BuildWebParameters read the name and password from the request again. The local copies
	// replace them, as the password may have been cleared after the check.
	if (inNumber == kOnWebAuthenticationMethod) {
		parameters.fUserName = user;
		parameters.fPassword = password;
	}
	// Cell 0 is the result and cells 1 to 6 are $1 to $6, hence seven cells and the i + 1 below.
	// Authentication answers with a Boolean that starts as True.
	VLanguageParameterList cells(7, inNumber == kOnWebAuthenticationMethod ? lkBoolean : lkUndefined);
	if (inNumber == kOnWebAuthenticationMethod)
		cells.SetBoolean(0, true);
	const VString* texts[] = { &parameters.fURL, &parameters.fHeaderAndBody, &parameters.fClientIP, &parameters.fServerIP, &parameters.fUserName, &parameters.fPassword };
	for (int i = 0; i < 6; ++i)
		cells.SetString(i + 1, *texts[i]);
	// The flag covers just the run of an authentication for a page's call and is taken back
	// whether or not the run failed.
	const bool forCall = inCallURL && inNumber == kOnWebAuthenticationMethod;
	if (forCall)
		SetAuthenticationRunningFlag(1);
	int16_t result = RunWithCells(inContext, cells, [&](MemHandle inCells) { return LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteDatabaseMethod(database, inContext, uint16_t(inNumber), 6, inCells).GetError()); });
	if (forCall)
		SetAuthenticationRunningFlag(0);
	// A failed connection method gives 500 unless an error page already answers. Authentication
	// needs both a run without error and True in cell 0, so a method that breaks off refuses the
	// request.
	if (inNumber == kOnWebConnectionMethod)
		code = result != 0 ? FailedMethodError(*inResponse) : VE_OK;
	else
		code = (result == 0 && cells.GetBoolean(0)) ? VE_OK : VE_HTTP_UNAUTHORIZED;
	// The cells and the result have been read by now; the clean-up would reset the error code.
	FinishWebCall(inContext);
	return code;
}

} // namespace

// Does nothing when the project has no such method. Its outcome is dropped: the result is ignored
// and FinishWebCall resets the error code, so the steps that follow start without it.
void RunCompilerWebMethod(VDBLanguageContext* inContext)
{
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	if (!database)
		return;
	VRefPtr<IRefCountable> method(GetLanguageMethodDatabases().FindMethodInfoByName(database, VString("compiler_web")), false);
	if (!method)
		return;
	VLanguageParameterList cells(1, lkUndefined);
	(void)RunWithCells(inContext, cells, [&](MemHandle inCells) { return LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteMethodByRef(inContext, method.Get(), 0, inCells, 0).GetError()); });
	UpdateCurrentDebugWindow();
	FinishWebCall(inContext);
}

void AssignFormVariables(IHTTPResponse* inResponse, VDBLanguageContext* inContext)
{
	if (!inResponse || !inContext || !VWebSettings::Get().GetAutomaticVariablesManagement())
		return;
	const VMIMEMessage* parts = inResponse->GetRequest().GetFormParts();
	// The loop's condition also covers a request without form parts, where the pointer is null.
	for (size_t i = 0; parts && i < parts->CountParts(); ++i)
		AssignFormVariable(*parts->GetPart(i), inContext);
}

// The exchange's session supplies the process that runs the message. Once a session was obtained,
// EndSessionRequestWith is reached on success and on failure alike, so the session's use is ended
// in both cases.
VError RunWebAuthenticationInProcess(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	VQzWebSession* session = nullptr;
	VError err = VQzWebSessionManager::Get().GetWebSession(inResponse, &session);
	if (err != VE_OK)
		return err;
	VRefPtr<VWebMessage_CallQzDBMethod> message(new VWebMessage_CallQzDBMethod(inResponse, kOnWebAuthenticationMethod), false);
	err = session->Execute(message.Get());
	// The message's error starts as 0, which would read as accepted. It is therefore asked only
	// when Execute itself reported no failure.
	if (err == VE_OK)
		err = message->GetError();
	EndSessionRequestWith(inResponse, err, session);
	return err;
}

VWebMessage::VWebMessage(IHTTPResponse* inResponse)
	: fResponse(inResponse)
{}

void VWebMessage::DoExecute()
{
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	if (!context || !fResponse)
		return;
	// A kind that refuses here has set its own error, and the exchange is not attached to the
	// context at all.
	if (!Prepare(context))
		return;
	context->SetWebRequest(fResponse.Get());
	Run(context);
	// Detached again after the run, so that later code in this context does not find an exchange
	// that is over.
	context->SetWebRequest(nullptr);
}

void VWebMessage_CallQzCGI::Run(VDBLanguageContext* inContext)
{
	// The order matters: AssignFormVariables fills only process variables that exist already, and
	// "compiler_web" is the application's chance to declare them.
	RunCompilerWebMethod(inContext);
	AssignFormVariables(fResponse.Get(), inContext);
	fError = CallWebDatabaseMethod(fResponse.Get(), inContext, kOnWebAuthenticationMethod);
	if (fError != VE_OK)
		return;
	fError = CallWebDatabaseMethod(fResponse.Get(), inContext, kOnWebConnectionMethod);
	sLONG status = fResponse->GetResponseStatus();
	// A status such as 405 that is not yet final becomes a plain 404, and the error is dropped so
	// that this status stands. A redirect such as 302 is left alone, and with 200 the connection
	// method's error is kept.
	if (status != 200 && !fResponse->IsAnswerFinal() && !IsRedirectAnswer(status)) {
		fResponse->SetResponseStatus(404);
		fError = VE_OK;
	}
}

VWebMessage_CallQzDBMethod::VWebMessage_CallQzDBMethod(IHTTPResponse* inResponse, sLONG inMethodNumber)
	: VWebMessage(inResponse)
	, fMethodNumber(inMethodNumber)
{}

void VWebMessage_CallQzDBMethod::Run(VDBLanguageContext* inContext) { fError = CallWebDatabaseMethod(fResponse.Get(), inContext, fMethodNumber); }

VWebMessage_CallCooperativeAction::VWebMessage_CallCooperativeAction(IHTTPResponse* inResponse, sLONG inKind)
	: VWebMessage(inResponse)
	, fKind(inKind)
{}

void VWebMessage_CallCooperativeAction::Run(VDBLanguageContext* inContext)
{
	// Starting from 1 makes a kind other than 0 and 1 end as a 500, like a handler that reports
	// failure.
	sLONG result = 1;
	if (fKind == 0) {
		result = HandleSQLAuthentication(inContext);
	} else if (fKind == 1) {
		fError = CallWebDatabaseMethod(fResponse.Get(), inContext, kOnWebAuthenticationMethod);
		if (fError != VE_OK)
			return;
		result = HandleReplicationRequest(inContext);
	}
	if (result != 0)
		fError = VE_HTTP_INTERNAL_ERROR;
}

VWebMessage_CallQzMethod::VWebMessage_CallQzMethod(IHTTPResponse* inResponse, const VString& inMethodName, const VString& inParameter)
	: VWebMessage(inResponse)
	, fMethodName(inMethodName)
	, fParameter(inParameter)
{}

// Gives back the reference Prepare obtained; it is null when Prepare did not run or found no
// method.
VWebMessage_CallQzMethod::~VWebMessage_CallQzMethod()
{
	if (fMethod)
		fMethod->Release();
}

bool VWebMessage_CallQzMethod::Prepare(VDBLanguageContext* inContext)
{
	// The database's methods, then its components'.
	VQzDatabase* database = inContext->GetDatabase();
	fMethod = database ? database->FindMethodByName(fMethodName) : nullptr;
	auto* info = dynamic_cast<VMethodInfo_resource*>(fMethod);
	// A missing method and an unpublished one get the same 404, so the client cannot tell which
	// names exist. An unpublished method stays in fMethod until the destructor releases it.
	if (!info || !info->IsPublishedWeb()) {
		fError = VE_HTTP_NOT_FOUND;
		return false;
	}
	return true;
}

// The same order as for /qzcgi/, with the published method in place of the connection method: it
// runs only once authentication has passed.
void VWebMessage_CallQzMethod::Run(VDBLanguageContext* inContext)
{
	RunCompilerWebMethod(inContext);
	AssignFormVariables(fResponse.Get(), inContext);
	fError = CallWebDatabaseMethod(fResponse.Get(), inContext, kOnWebAuthenticationMethod);
	if (fError != VE_OK)
		return;
	// Two cells: the result and $1, the parameter text. The count of 1 given to the call leaves
	// out the result.
	VLanguageParameterList cells(2, lkUndefined);
	cells.SetString(1, fParameter);
	int16_t result = RunWithCells(inContext, cells, [&](MemHandle inCells) { return LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteMethodByRef(inContext, fMethod, 1, inCells, 0).GetError()); });
	fError = result != 0 ? FailedMethodError(*fResponse) : VE_OK;
	FinishWebCall(inContext);
}
