/*
 * Runs the method a SOAP request names and answers with its result or a fault. CallPublishedMethod
 * finds the published description, attaches the SOAP context and the response to the language
 * context, then hands a URL built from the name to ExecuteSOAPURLMethod. That function
 * authenticates, checks access, binds the arguments and executes, reporting through its return
 * code and the fields of SOAPURLMethodCall. CallPublishedMethod reads those in a fixed order to
 * choose the answer, and detaches both objects at the end.
 */
#include "web/soap/SOAPMethodCall.h"

#include "database/application/MethodListEntry.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_variable.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "values/tokens/TokenFormat.h"
#include "web/processes/VWebUsers.h"
#include "web/server/ExecuteURLMethod.h"
#include "web/server/VWebMessage.h"
#include "web/soap/SOAPFaultWriter.h"
#include "web/soap/SOAPTypes.h"
#include "web/soap/VProcInfoManager.h"
#include "web/soap/VSOAPContext.h"

using namespace ulmo;

namespace {

// Negative, so that CallPublishedMethod can tell a refusal from a positive language error number,
// for which it looks up a text.
constexpr int16_t kMethodRefused = -43;

// An empty value of the kind, then the text converted into it (a base64 BLOB decoded).
void MakeArgumentValue(const VSOAPArgument& inArgument, uBYTE inKind, LanguageValue& outCell)
{
	(void)InitLanguageValue(inKind == 36 || inKind == 37 ? uBYTE(lkUnicodeText) : inKind, 0, outCell);
	// Either side can ask for a BLOB: the type given in the request or the declared kind.
	if (inArgument.fKind == lkBlob || inKind == lkBlob) {
		if (outCell.fKind != lkBlob) {
			ClearLanguageValue(outCell);
			(void)InitLanguageValue(lkBlob, 0, outCell);
		}
		std::vector<uBYTE> bytes;
		// A value that is not valid base64 gives an empty BLOB instead of whatever part was
		// decoded.
		if (inArgument.fHasValue && !inArgument.fValue.DecodeBase64(bytes))
			bytes.clear();
		SetBlobCellFromBuffer(bytes.data(), bytes.size(), outCell);
		return;
	}
	// An argument without a value is converted from an empty text, so the cell still has the
	// declared kind.
	ValueFromSOAPText(inArgument.fHasValue ? inArgument.fValue : VString(), outCell);
}

// The buffer holds a length byte and up to 255 bytes of text. With an empty name it is not
// written, so callers must not use it after false.
bool ToPascal(const VString& inName, uBYTE outPascal[256])
{
	if (inName.IsEmpty())
		return false;
	StringToPascalUTF8(inName, outPascal);
	return true;
}

// The value into the process variable of that name; the cell is handed over.
void StoreInVariable(VDBLanguageContext* inContext, const VString& inName, LanguageValue& ioCell)
{
	uBYTE pascal[256];
	if (!ToPascal(inName, pascal)) {
		// The cell is cleared on this path as on the normal one, so the caller never has contents
		// left to release.
		ClearLanguageValue(ioCell);
		return;
	}
	VRefPtr<VDataSource_variable> target(new VDataSource_variable(inContext, 1, pascal, VDataSource::kConvert), false);
	(void)target->SetValue(ioCell, VDataSource::kHandOver);
	ClearLanguageValue(ioCell);
}

// Each item converted to the element kind and appended to the array the variable holds.
void AppendItemsToVariable(VDBLanguageContext* inContext, const VString& inName, uBYTE inArrayKind, const std::vector<VString>& inItems)
{
	uBYTE pascal[256];
	if (!ToPascal(inName, pascal))
		return;
	StLanguageValue array;
	// Works on a copy of the variable's array, so elements already there stay in front of the new
	// ones. A variable that holds no array is left alone.
	if (inContext->CopyVariableValue(1, pascal, 0, array.Get()) != 0 || !IsArrayKind(array->fKind))
		return;
	const uBYTE elementKind = GetSOAPArrayElementKind(inArrayKind);
	for (const VString& item : inItems) {
		StLanguageValue element;
		(void)InitLanguageValue(elementKind, 0, element.Get());
		ValueFromSOAPText(item, element.Get());
		(void)AppendLanguageValueToArray(array.Get(), element.Get());
	}
	// Written back once after the loop, so the variable changes in one step and not item by item.
	VRefPtr<VDataSource_variable> target(new VDataSource_variable(inContext, 1, pascal, VDataSource::kConvert), false);
	(void)target->SetValue(array.Get(), VDataSource::kHandOver);
}

VString LanguageErrorText(int16_t inCode)
{
	VString text;
	(void)GetLanguageErrorText(inCode, text);
	return text;
}

} // namespace

int16_t ExecuteSOAPURLMethod(SOAPURLMethodCall& ioCall)
{
	VDBLanguageContext* context = ioCall.fContext;
	VRefPtr<VSOAPContext> soap(context ? dynamic_cast<VSOAPContext*>(context->GetSoapContext()) : nullptr, false);
	if (!context || !soap || !soap->GetPublishedMethod())
		return kMethodRefused;
	// An error left over from earlier work would otherwise be found by PeekLanguageErrorCode after
	// the call and reported as this method's own.
	SetLanguageErrorCode(context, 0);
	if (!AuthenticateMethodCall(context, ioCall.fURL)) {
		// A refusal returns 0, the same as success, so the caller has to test this flag before the
		// code.
		ioCall.fAuthenticationRefused = true;
		ClearCurrentProcessWebUser();
		return 0;
	}
	VString path = ioCall.fURL;
	// Positions count from 1: in "/QzSOAP/Add?x=1" the question mark is at 12, and truncating to
	// 11 leaves "/QzSOAP/Add".
	if (VIndex question = path.FindUniChar('?'); question > 0)
		path.Truncate(question - 1);
	// The first segment is skipped without being checked; the second is the method name.
	int32_t position = -1;
	(void)NextURLSegment(path, position);
	const VString name = NextURLSegment(path, position);
	VQzDatabase* database = context->GetDatabase();
	int16_t code = 0;
	VRefPtr<VMethodInfo_resource> method;
	if (name.IsEmpty() || name.FindUniChar('@') > 0)
		code = kMethodRefused;
	else {
		method = VRefPtr<VMethodInfo_resource>(database ? database->FindMethodByName(name) : nullptr, false);
		// Being found by name is not enough: the method must also carry the SOAP flag, and the
		// user set by the authentication above must have access to it.
		if (!method || !method->GetEntry().Flag(kEntrySoap) || !method->UserMayAccess())
			code = kMethodRefused;
	}
	int16_t languageError = 0;
	if (code == 0) {
		// Comes before the binding, so an array variable this method declares already exists when
		// AppendItemsToVariable asks for it.
		RunCompilerWebMethod(context);
		// The cell of the call: a copy that no method saved meanwhile can change.
		const ProcInfoCellRef cell = soap->GetPublishedMethod();
		const int16_t count = cell->GetHighestInputNumber();
		// One cell more than there are parameters, because cell 0 receives the result and cells 1
		// to count are the parameters.
		VLanguageParameterList cells(count + 1, lkUndefined);
		const sLONG arguments = soap->GetArgumentCount();
		for (sLONG b = 1; b <= std::max<sLONG>(count, arguments); ++b) {
			if (b <= arguments && b <= kSOAPArgumentSlots) {
				const VSOAPArgument& argument = soap->GetArgument(b - 1);
				// Arguments are matched by published name, so their order in the request does not
				// matter. One with an unknown name is skipped without an error.
				const VProcInfoArgument* declaration = cell->FindInputArgumentByName(argument.fName);
				if (!declaration)
					continue;
				const bool declaredArray = IsSOAPArrayKind(declaration->fKind);
				// Document-style requests carry no types: the declared kind decides.
				if (argument.fArray || (declaredArray && !argument.fItems.empty())) {
					// A negative number marks a declared variable, a positive one a numbered
					// parameter. Array items can only go into a variable, so for a numbered
					// parameter they are dropped.
					if (declaration->fNumber < 0 && declaredArray)
						AppendItemsToVariable(context, declaration->GetVariableName(), declaration->fKind, argument.fItems);
					continue;
				}
				// A single value sent for a declared array is not bound, and the variable keeps
				// its contents.
				if (declaredArray)
					continue;
				StLanguageValue value;
				VSOAPArgument typed = argument;
				if (declaration->fKind == lkBlob)
					typed.fKind = lkBlob;
				MakeArgumentValue(typed, declaration->fKind, value.Get());
				if (declaration->fNumber > 0 && declaration->fNumber <= count) {
					cells.SetValue(declaration->fNumber, value.Get());
					// The parameter list now holds the contents. Marking the local cell undefined
					// keeps its holder from releasing them a second time.
					value->fKind = lkUndefined;
				} else if (declaration->fNumber < 0) {
					StoreInVariable(context, declaration->GetVariableName(), value.Get());
				}
			} else if (b <= count) {
				const VProcInfoArgument* declaration = cell->FindArgumentByNumber(int16_t(b));
				if (declaration && !IsSOAPArrayKind(declaration->fKind)) {
					StLanguageValue value;
					(void)InitLanguageValue(declaration->fKind == 36 || declaration->fKind == 37 ? uBYTE(lkUnicodeText) : declaration->fKind, 0, value.Get());
					cells.SetValue(int32_t(b), value.Get());
					value->fKind = lkUndefined;
				}
			}
		}
		MemHandle handle = cells.GetCells();
		// The lock keeps the cells at one address while the method works on them; it must be
		// undone on the way out, whatever the call returned.
		LockMemHandle(handle);
		languageError = LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteMethodByRef(context, method.Get(), count, handle, 0).GetError());
		UnlockMemHandle(handle);
		// The call may return no error and still have left one in the context, so both places are
		// checked before the result is trusted.
		if (languageError == 0)
			languageError = context->PeekLanguageErrorCode();
		if (languageError == 0) {
			const LanguageValue* result = cells.GetCell(0);
			ioCall.fResult.fKind = result->fKind;
			SOAPTextFromValue(*result, ioCall.fResult.fValue);
			ioCall.fResult.fMade = true;
		}
		UpdateCurrentDebugWindow();
		SetLanguageErrorCode(context, 0);
		context->EndTopLevelExecution(1);
	}
	if (code != 0 || languageError != 0) {
		ioCall.fErrorText = VString("<!--");
		ioCall.fErrorText.AppendString(ioCall.fURL);
		ioCall.fErrorText.AppendCString("--> : ");
		if (languageError != 0)
			ioCall.fErrorText.AppendString(LanguageErrorText(languageError));
		// Set although there is no result: CallPublishedMethod then goes on to judge by the code
		// instead of reporting that the call never took place.
		ioCall.fResult.fMade = true;
		if (languageError != 0 && code == 0)
			code = languageError;
	}
	// The user set for this request must not remain for the next one this process serves; the
	// refused path above clears it too.
	ClearCurrentProcessWebUser();
	return code;
}

void CallPublishedMethod(VDBLanguageContext* inContext, VSOAPContext& ioSOAP, IHTTPResponse* inResponse)
{
	const VString name = ioSOAP.GetMethodName();
	if (name.IsEmpty()) {
		(void)WriteSOAPFaultOfKind(&ioSOAP, kFaultClient, VString("Bad Request."), inResponse, 0);
		return;
	}
	VDBLanguageContext* context = inContext;
	if (!context)
		return;
	VProcInfoManager* registry = VProcInfoManager::Get();
	ProcInfoCellRef cell = registry ? registry->FindPublishedMethodByName(name) : nullptr;
	if (!cell) {
		(void)WriteSOAPFaultOfKind(&ioSOAP, kFaultClient, VString("No such function is published on this server."), inResponse, 0);
		return;
	}
	// Must precede the call, since ExecuteSOAPURLMethod refuses a SOAP context without a published
	// method.
	ioSOAP.SetPublishedMethod(cell);
	SOAPURLMethodCall call;
	call.fContext = context;
	call.fURL = VString("/QzSOAP/");
	call.fURL.AppendString(name);
	// While attached, code running inside the method can reach this response through the context,
	// as CheckXMLText does to write its fault.
	context->SetWebRequest(inResponse);
	context->SetSoapContext(&ioSOAP);
	const int16_t code = ExecuteSOAPURLMethod(call);
	if (call.fAuthenticationRefused) {
		const IHTTPAuthenticationInfos& credentials = inResponse->GetRequest().GetAuthenticationInfos();
		// Missing user name or password gives 401, which invites the client to send them; complete
		// credentials that were refused give 403.
		inResponse->ReplyWithStatusCode(credentials.GetUserName().IsEmpty() || credentials.GetPassword().IsEmpty() ? 401 : 403);
	} else if (!call.fResult.fMade) {
		(void)WriteSOAPFaultOfKind(&ioSOAP, kFaultServer, VString("A problem occurred while calling the remote method."), inResponse, 0);
	} else if (code != 0) {
		VString text = code > 0 ? LanguageErrorText(code) : VString();
		(void)WriteSOAPFaultOfKind(&ioSOAP, kFaultServer, code > 0 ? text : VString("A problem occurred while executing the web service method."), inResponse, 0);
	} else if (ioSOAP.GetFaultStringToSend().IsEmpty()) {
		WriteSOAPResponse(context, ioSOAP, call.fResult, inResponse);
	} else {
		(void)WriteSOAPFault(&ioSOAP, ioSOAP.GetFaultCodeToSend(), ioSOAP.GetFaultStringToSend(), inResponse, 0);
	}
	// Both objects belong to the caller, so the context must not keep pointing at them after this
	// request.
	context->SetSoapContext(nullptr);
	context->SetWebRequest(nullptr);
}
