/*
 * Answers a REST call of a method with JSON: the method is looked up and checked for publication,
 * the user is authenticated, the parameters of the body are bound to language cells, and the
 * method's result or an error becomes the body of the answer. Prepare must have returned true
 * before Run, because it leaves in fMethod the method that Run executes and the destructor
 * releases. Authentication borrows the context's web request for its duration and puts the former
 * one back.
 */
#include "web/server/VWebMessage.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/SelectionJSON.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VSecurityToken.h"
#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "web/processes/VWebUsers.h"
#include "web/server/RESTRequest.h"
#include "web/server/VWebSettings.h"

using namespace ulmo;

namespace {

// The language's error for a method name that names no method.
constexpr sLONG kRESTNoSuchMethodError = -10508;

void AnswerREST(IHTTPResponse* inResponse, sLONG inStatus, const std::string& inBody)
{
	inResponse->SetResponseStatus(inStatus);
	inResponse->SetResponseBody(inBody.data(), inBody.size());
	inResponse->SetContentTypeHeader(VString("application/json"), VTC_UTF_8);
	inResponse->SetCacheable(false);
}

// The scope table's name of a method published for mobile access, or empty.
VString ScopeTableName(VQzDatabase* inDatabase, const MethodListEntry& inEntry)
{
	// The name stays empty when the entry has no table or the table is not found. Prepare compares
	// it with a non-empty requested name, so such a method is refused to a call that names a
	// table.
	VString name;
	if (inEntry.GetMobileTable() > 0)
		if (VDBQzTableProxy* table = GetTableProxyOfDatabase(inDatabase, inEntry.GetMobileTable()))
			GetTableName(table, name);
	return name;
}

// A result marking a selection ("__$SELECTION" true, "__$TABLE" a table's number): the
// records of that table's current selection in the process, each with its fields. Any other
// result, or a table that does not exist, is answered as it is.
VJSONValue SelectionOfResult(VDBLanguageContext* inContext, const VJSONValue& inResult)
{
	const VJSONObject* object = inResult.GetObject();
	if (!object || !object->GetProperty(VString("__$SELECTION")).IsTrue())
		return inResult;
	const VJSONValue table = object->GetProperty(VString("__$TABLE"));
	// The range is checked before the cast to sWORD: 40000 would otherwise wrap to -25536 and
	// designate no sensible table.
	if (!table.IsNumber() || table.GetNumber() < 1 || table.GetNumber() > 32767)
		return inResult;
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(inContext->GetDatabase(), sWORD(table.GetNumber()));
	VDBBaseContext* base = inContext->GetBaseContext();
	// A missing table, a missing base context and a context of another class all give null here,
	// so one test covers the three.
	auto* records = proxy && base ? dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContext(proxy, true)) : nullptr;
	if (!records)
		return inResult;
	VRefPtr<VJSONObject> fields(MakeSelectionTemplate(proxy), false);
	VString text;
	VJSONValue listed;
	// The text is parsed back so that the records join the answer as JSON values and not as one
	// quoted string. If listing or parsing fails, the result is a JSON null, which Run still sends
	// with status 200.
	if (!records->SelectionToJSON(inContext, fields.Get(), text) || VJSONImporter::ParseString(text, listed) != VE_OK)
		return VJSONValue::sNull;
	return listed;
}

} // namespace

// Decides in one of two ways: the database's own authentication method if it has one, otherwise
// the web user's membership of the REST access group. Without a process, a context, a database or
// a users' manager the answer is false.
bool AuthenticateRESTUser(const VString& inUserName, const VString& inPassword, bool inPasswordOption, IHTTPResponse* inResponse)
{
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	VWebUsers& users = VWebUsers::Get();
	if (!database || !users.GetManager())
		return false;
	// The former request is retained while the response takes its place, so the authentication
	// method sees the present call. Nothing between here and the restoring line may return early.
	VRefPtr<IHTTPResponse> saved(context->RetainWebRequest(), false);
	context->SetWebRequest(inResponse);
	bool granted = false;
	if (database->GetDatabaseMethod(kOnRESTAuthenticationMethod) != 0) {
		// Cell 0 is the result and cells 1 to 3 are the parameters, hence four cells but a
		// parameter count of 3 in the call.
		VLanguageParameterList cells(4, lkBoolean);
		// A method that sets no result refuses the user.
		cells.SetBoolean(0, false);
		cells.SetString(1, inUserName);
		cells.SetString(2, inPassword);
		cells.SetBoolean(3, inPasswordOption);
		int16_t result = RunWithCells(context, cells, [&](MemHandle inCells) { return LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteDatabaseMethod(database, context, uint16_t(kOnRESTAuthenticationMethod), 3, inCells).GetError()); });
		// An error refuses the user even if the method had already set its result to true.
		granted = result == 0 && cells.GetBoolean(0);
		FinishWebCall(context);
	} else {
		const sLONG group = VWebSettings::Get().GetRESTAccess();
		sLONG refusal = 0;
		// Group 0 opens REST to everyone: no token is opened, and the current user stays as it is.
		VRefPtr<VSecurityToken> token(group == 0 ? nullptr : users.OpenTokenForUserName(inUserName, inPassword, &refusal, inPasswordOption), false);
		granted = group == 0 || (token && token->BelongsToGroup(group));
		if (granted && token)
			(void)users.ChangeCurrentUser(token.Get(), 0);
	}
	context->SetWebRequest(saved.Get());
	return granted;
}

VWebMessage_CallRESTMethod::VWebMessage_CallRESTMethod(IHTTPResponse* inResponse, const VString& inMethodName, const VString& inTableName)
	: VWebMessage(inResponse)
	, fMethodName(inMethodName)
	, fTableName(inTableName)
{}

// Prepare stores the method before it knows whether it is published, so a refused one is released
// here too.
VWebMessage_CallRESTMethod::~VWebMessage_CallRESTMethod()
{
	if (fMethod)
		fMethod->Release();
}

// True leaves fMethod ready for Run; false means that the 404 is already written to the response.
bool VWebMessage_CallRESTMethod::Prepare(VDBLanguageContext* inContext)
{
	// A missing method and one not published answer alike, so that a client learns nothing
	// of the methods it may not call.
	VQzDatabase* database = inContext->GetDatabase();
	fMethod = database ? database->FindMethodByName(fMethodName) : nullptr;
	auto* info = dynamic_cast<VMethodInfo_resource*>(fMethod);
	bool published = info && info->GetEntry().fBytes[kEntryMobileScope] != 0;
	// A call without a table name skips this test. Otherwise the names must match, whatever their
	// case.
	if (published && !fTableName.IsEmpty())
		published = EqualsNoCase(ScopeTableName(database, info->GetEntry()).ToUTF8(), fTableName.ToUTF8());
	if (published)
		return true;
	VString message("(");
	message.AppendString(fMethodName);
	message.AppendString(VString(")"));
	AnswerREST(fResponse.Get(), 404, MakeRESTErrorBody(kRESTNoSuchMethodError, message));
	// The 404 is a complete answer, so the message itself counts as having succeeded.
	fError = VE_OK;
	return false;
}

// The user is checked before the body is read, so a refused client gets 401 whatever it sent.
void VWebMessage_CallRESTMethod::Run(VDBLanguageContext* inContext)
{
	const IHTTPAuthenticationInfos& infos = fResponse->GetRequest().GetAuthenticationInfos();
	if (!AuthenticateRESTUser(infos.GetUserName(), infos.GetPassword(), false, fResponse.Get())) {
		(void)fResponse->GetResponseHeaders().SetHeaderValue("WWW-Authenticate", "Basic realm=\"REST\"", true);
		AnswerREST(fResponse.Get(), 401, MakeRESTErrorBody(401, VString("Unauthorized")));
		return;
	}
	std::vector<VJSONValue> parameters;
	if (!ReadRESTParameters(fResponse->GetRequest().GetBody(), parameters)) {
		AnswerREST(fResponse.Get(), 400, MakeRESTErrorBody(400, VString("The body is no JSON array of parameters.")));
		return;
	}
	// The values are bound as values: nothing of the body is read as code.
	VLanguageParameterList cells(int32_t(parameters.size()) + 1, lkUndefined);
	// Parameters begin at cell 1 because cell 0 receives the result: three parameters fill cells 1
	// to 3 of four.
	for (size_t i = 0; i < parameters.size(); ++i)
		cells.SetJSON(int32_t(i) + 1, parameters[i], 0);
	int16_t result = RunWithCells(inContext, cells, [&](MemHandle inCells) { return LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteMethodByRef(inContext, fMethod, int32_t(parameters.size()), inCells, 0).GetError()); });
	if (result != 0) {
		FinishWebCall(inContext);
		VString message("The method ");
		message.AppendString(fMethodName);
		message.AppendString(VString(" failed."));
		AnswerREST(fResponse.Get(), 500, MakeRESTErrorBody(result, message));
		return;
	}
	VJSONValue value;
	cells.GetJSON(0, value, 0);
	// The records are listed before FinishWebCall, so that the selection is read as the method
	// left it.
	value = SelectionOfResult(inContext, value);
	FinishWebCall(inContext);
	AnswerREST(fResponse.Get(), 200, MakeRESTResultBody(value));
}
