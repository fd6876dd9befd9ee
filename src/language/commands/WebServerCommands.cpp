// The commands with which a method looks at and ends the web server's processes and sessions,
// and checks the Digest credentials of the request it serves.

#include "language/commands/CommandBodies.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VTask.h"
#include "platform/wire/http/HTTPDigest.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "web/auth/VDigestAuthentification.h"
#include "web/processes/VQzWebSessionManager.h"
#include "platform/base/VJSONObject.h"
#include "language/values/LanguageValue.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"

#include <string>

using namespace ulmo;

namespace {

// Null when the block has no language context or the context serves no web request, so callers
// test the result before they use it.
VRefPtr<IHTTPResponse> ServedWebRequest(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return VRefPtr<IHTTPResponse>(context ? context->RetainWebRequest() : nullptr, false);
}

// Each path ends in the one SetResultBoolean call with valid still false unless all tests passed,
// so a missing request, a missing header or another authentication scheme answers False rather
// than raising an error.
void ValidateWebDigest(CommandCallBlock& ioBlock)
{
	VString user, password;
	GetParamString(ioBlock, 1, user);
	GetParamString(ioBlock, 2, password);
	VRefPtr<IHTTPResponse> response = ServedWebRequest(ioBlock);
	bool valid = false;
	std::string authorization;
	if (response && response->GetRequest().GetHTTPHeaders().GetHeaderValue("Authorization", authorization)) {
		std::string_view value = TrimSpaces(authorization);
		if (BeginsWithNoCase(value, "Digest ")) {
			// Drops the 7 characters of "Digest ", so that `Digest username="ann"` leaves
			// `username="ann"` for ReadParameters.
			value.remove_prefix(7);
			VDigestAuthentification digest;
			digest.ReadParameters(value.data(), value.size(), VTC_UTF_8);
			// The expected response depends on the request's method as well as on the user and
			// password. The tests below stop at the first failure, so AcceptNonce comes last: a
			// wrong user or password never reaches it.
			const std::string expected = CalcDigestPasswordChallenge(response->GetRequest().GetRequestMethodName().ToUTF8(), user.ToUTF8(), password.ToUTF8(), digest.GetFields());
			// The nonce must be one this server made, answered once; the user must be the one asked.
			valid = !expected.empty() && digest.fUserName == user && EqualDigestsConstantTime(expected, digest.fResponse.ToUTF8()) && digest.AcceptNonce();
		}
	}
	SetResultBoolean(ioBlock, valid);
}

// The web process the calling process is (retained), null outside one.
VQzWebProcess* RetainCurrentWebProcess()
{
	return VQzWebSessionManager::Get().RetainProcessOfTask(VTask::GetCurrent());
}

void GetWebContextID(CommandCallBlock& ioBlock)
{
	// Outside a web process the pointer is null and the result is an empty string.
	VRefPtr<VQzWebProcess> process(RetainCurrentWebProcess(), false);
	SetResultString(ioBlock, process ? process->GetIdentifier() : VString());
}

// An identifier is looked up as a session first, and processes are considered only when no session
// has it.
void ExpireWebContext(CommandCallBlock& ioBlock)
{
	VString identifier;
	GetParamString(ioBlock, 1, identifier);
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	// Without automatic session management, or with an empty identifier, the command changes
	// nothing and reports nothing.
	if (!VWebSettings::Get().GetAutomaticSessionManagement() || identifier.IsEmpty())
		return;
	VRefPtr<VQzWebSession> session(manager.FindSessionByID(identifier), false);
	if (session) {
		// A reusable session is left as it is, and the return below still keeps its identifier
		// from reaching ExpireProcessesByID.
		if (!session->IsReusable()) {
			// The client of the request being served loses the cookie only when it is that
			// session's own.
			VRefPtr<IHTTPResponse> response = ServedWebRequest(ioBlock);
			VString cookie;
			// The cookie is compared without regard to case. When a method ends somebody else's
			// session, the comparison fails and the served client keeps its own cookie.
			if (response && response->GetRequest().GetCookie(VQzWebSessionManager::GetSessionCookieName(), cookie) && EqualsNoCase(cookie.ToUTF8(), identifier.ToUTF8()))
				manager.ClearSessionCookie(response.Get());
			session->SetTimeout(-1);
		}
		return;
	}
	manager.ExpireProcessesByID(identifier);
}

// A session counts as 1 however many processes it has; only an identifier without a session gets a
// count of processes. Unlike ExpireWebContext, this looks at neither the session setting nor an
// empty identifier.
void CountWebContexts(CommandCallBlock& ioBlock)
{
	VString identifier;
	GetParamString(ioBlock, 1, identifier);
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	VRefPtr<VQzWebSession> session(manager.FindSessionByID(identifier), false);
	SetResultLong(ioBlock, session ? 1 : manager.CountProcessesByID(identifier));
}

void StartWebServerCommand(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, StartWebServer(false) ? 1 : 0);
}

// The outcome is dropped and the success flag stays untouched, whereas the start command sets it.
void StopWebServerCommand(CommandCallBlock&) { (void)StopWebServer(false); }

void IsHTTPServerRunning(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, VWebServer::Get().IsProcessing()); }

void GetWebServerInfo(CommandCallBlock& ioBlock)
{
	// Stays null without a parameter, or with one that is neither a Boolean nor an object, and
	// GetStatus then receives a null pointer. A Boolean is short for an object with one property:
	// True becomes {"cacheInfo": true}.
	VRefPtr<VJSONObject> options;
	if (ioBlock.count >= 1) {
		const uint8_t kind = GetParamKind(ioBlock, 1);
		if (kind == lkBoolean) {
			options.Adopt(new VJSONObject);
			options->SetPropertyAsBool(VString("cacheInfo"), GetParamBoolean(ioBlock, 1));
		} else if (kind == lkObject) {
			options.Adopt(GetParamObject(ioBlock, 1, true));
		}
	}
	VRefPtr<VJSONObject> status(VWebServer::Get().GetStatus(options.Get()), false);
	SetResultObject(ioBlock, status.Get());
}

} // namespace

void RegisterWebServerCommands(VLegacyLanguage& ioCatalog)
{
	// Each row ties a command number to its body and flags. Starting and stopping the server carry
	// no flag, while the other commands are marked kCommandPreemptive.
	static const CommandBodyRow kRows[] = {
		{ 617, &StartWebServerCommand, 0 },
		{ 618, &StopWebServerCommand, 0 },
		{ 1313, &IsHTTPServerRunning, kCommandPreemptive },
		{ 1531, &GetWebServerInfo, kCommandPreemptive },
		{ 946, &ValidateWebDigest, kCommandPreemptive },
		{ 1162, &GetWebContextID, kCommandPreemptive },
		{ 1208, &ExpireWebContext, kCommandPreemptive },
		{ 1350, &CountWebContexts, kCommandPreemptive },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
