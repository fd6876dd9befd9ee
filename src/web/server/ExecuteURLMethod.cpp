/*
 * Runs a project method named by a URL-like text and turns its result, or its failure, into text
 * for a page. ExecuteURLMethod authenticates the web request if there is one, splits the path with
 * NextURLSegment, checks that the method may be called, runs it and then drops the process's web
 * user. Failures travel in three values: state for refusals, error for the returned number, and
 * contextError for what went wrong while the method ran.
 */
#include "web/server/ExecuteURLMethod.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "web/processes/VWebUsers.h"
#include "web/server/VWebMessage.h"
#include "web/tags/TagScanning.h"
#include "web/tags/VQzTagsParser.h"

using namespace ulmo;

namespace {

// A method missing, not published or not allowed answers -43, the not-found number.
constexpr int16_t kErrorNotFound = kErrorFileNotFound;

// $0 as text: texts as they are, numbers in decimal, booleans 0 or 1, dates and times in
// display format 1, nothing for an empty cell.
void ResultToText(const LanguageValue& inCell, VString& outText)
{
	outText.Clear();
	VQzTagsParser::AppendValueAsText(inCell, outText);
}

} // namespace

// For "/QzSCRIPT/Name/rest", starting at -1, the first call gives "QzSCRIPT" and position 9, the
// second "Name" and 14, the third "rest" and 19, the length. Further calls give an empty text and
// stay at 19.
VString NextURLSegment(const VString& inText, int32_t& ioPosition)
{
	const UniChar* chars = inText.GetCPointer();
	const int32_t count = inText.GetLength();
	// Starts beyond the slash at ioPosition; from -1 it starts at index 1, so a leading slash
	// doesn't end the first segment.
	int32_t from = ioPosition + 2;
	int32_t slash = -1;
	for (int32_t i = std::max(from, 0); i < count; ++i)
		if (chars[i] == '/') {
			slash = i;
			break;
		}
	int32_t first = ioPosition + 1;
	int32_t end = slash < 0 ? count : slash;
	// Reached only from a position below -1, where the search starts at index 0 and finds the
	// leading slash.
	if (slash == 0) {
		first = 1;
		end = count;
		for (int32_t i = 1; i < count; ++i)
			if (chars[i] == '/') {
				end = i;
				break;
			}
	}
	if (first < 0)
		first = 0;
	// Steps over a leading slash, or over the second one of a doubled pair.
	if (first < count && chars[first] == '/')
		++first;
	VString segment;
	if (end > first)
		segment.AppendUniChars(chars + first, end - first);
	ioPosition = end;
	return segment;
}

bool AuthenticateMethodCall(VDBLanguageContext* inContext, const VString& inCallURL)
{
	if (!inContext)
		return false;
	IHTTPResponse* request = inContext->RetainWebRequest();
	if (!request)
		return true;
	SetLanguageErrorCode(inContext, 0);
	const VError err = CallWebAuthenticationForCall(request, inContext, inCallURL);
	request->Release();
	return err == VE_OK;
}

void ClearCurrentProcessWebUser() { (void)VWebUsers::Get().ChangeCurrentUser(nullptr, 0); }

void MarkTaskRefusedByWebAuthentication(void* inTaskData)
{
	// The cast is unchecked: the pointer must come from a WebCallTaskData.
	if (inTaskData)
		static_cast<WebCallTaskData*>(inTaskData)->fWebAuthenticationFailed = true;
}

int16_t ExecuteURLMethod(ExecuteURLMethodCall& ioCall)
{
	VDBLanguageContext* context = ioCall.fContext;
	if (ioCall.fTaskData)
		static_cast<WebCallTaskData*>(ioCall.fTaskData)->fWebAuthenticationFailed = false;
	VQzDatabase* database = context ? context->GetDatabase() : VQzDatabase::GetHostDatabase();
	// 0 lets the call go on, 4 means no such published method, 5 means access refused. A refused
	// authentication sets 5 but leaves error at 0, so it shows in the task flag and the comment,
	// not in the returned number.
	int32_t state = 0;
	int16_t error = 0;
	int16_t contextError = 0;
	bool webUser = false;
	if (context) {
		if (IHTTPResponse* request = context->RetainWebRequest()) {
			// Needed only to learn that a request exists; AuthenticateMethodCall retains its own
			// reference.
			request->Release();
			if (!AuthenticateMethodCall(context, ioCall.fURL)) {
				MarkTaskRefusedByWebAuthentication(ioCall.fTaskData);
				state = 5;
			}
			// Set after a refusal too, so the user is cleared at the end in either case.
			webUser = true;
		}
	}
	VString path = ioCall.fURL;
	// Positions found here count from 1, so a "?" found at 15 leaves 14 characters.
	if (VIndex question = path.FindUniChar('?'); question > 0)
		path.Truncate(question - 1);
	int32_t position = -1;
	VString prefix = NextURLSegment(path, position);
	VString name = NextURLSegment(path, position);
	VRefPtr<VMethodInfo_resource> method;
	if (state == 0) {
		// state stays 0 here, so the caller gets the number but no error comment.
		if (prefix.IsEmpty() || name.IsEmpty()) {
			error = kErrorNotFound;
		} else if (name.FindUniChar('@') > 0) {
			state = 4;
			error = kErrorNotFound;
		} else {
			method = VRefPtr<VMethodInfo_resource>(database ? database->FindMethodByName(name) : nullptr, false);
			if (!method || !method->IsPublishedWeb()) {
				state = 4;
				error = kErrorNotFound;
			} else if (!method->UserMayAccess()) {
				state = 5;
				error = kErrorNotFound;
			}
		}
	}
	// Without a context the checks above still decide the returned number, but nothing runs.
	if (state == 0 && error == 0 && context) {
		// $1: the text after the method's name, its query included.
		VLanguageParameterList cells(2, lkUndefined);
		const UniChar* chars = ioCall.fURL.GetCPointer();
		VString rest;
		// position was found in the shortened path, which is the start of fURL, so it fits both.
		// "/QzSCRIPT/Name?x=1" gives 14 and the rest "?x=1"; "/QzSCRIPT/Name/a?x=1" gives
		// "/a?x=1".
		int32_t restStart = position;
		if (restStart >= 0 && restStart < ioCall.fURL.GetLength())
			rest.AppendUniChars(chars + restStart, ioCall.fURL.GetLength() - restStart);
		cells.SetString(1, rest);
		MemHandle handle = cells.GetCells();
		LockMemHandle(handle);
		int16_t code = LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteMethodByRef(context, method.Get(), 1, handle, 0).GetError());
		UnlockMemHandle(handle);
		// Read before the context's code is cleared below. The method's own error goes into the
		// comment only; the returned number stays 0.
		contextError = code != 0 ? code : context->PeekLanguageErrorCode();
		if (contextError == 0) {
			const LanguageValue* result = cells.GetCell(0);
			if (ioCall.fKindResult)
				*ioCall.fKindResult = result->fKind;
			if (ioCall.fTextResult)
				ResultToText(*result, *ioCall.fTextResult);
		}
		UpdateCurrentDebugWindow();
		SetLanguageErrorCode(context, 0);
		context->EndTopLevelExecution(1);
	}
	if (ioCall.fTextResult && (contextError != 0 || state == 4 || state == 5)) {
		VString message;
		// A negative error is written as a number after a general message, a positive one picks
		// its own message, and 0 means a refusal told by state.
		if (contextError < 0) {
			message = GetTagMessage(90, 1);
			message.AppendLong(contextError);
		} else if (contextError > 0) {
			message = GetTagMessage(29, contextError);
		} else {
			message = state == 4 ? GetTagMessage(29, 21) : GetTagMessage(90, 31);
		}
		// Written as every tag error is: the tag text escaped, so that it cannot end the
		// comment, and never escaped again.
		VString comment("&lt;!--");
		qztags::EscapeCharsForHTML(ioCall.fURL.GetCPointer(), ioCall.fURL.GetLength(), comment, VTC_UTF_8, true);
		comment.AppendCString("--&gt; : ");
		comment.AppendString(message);
		*ioCall.fTextResult = comment;
		ioCall.fErrorComment = true;
	}
	if (webUser)
		ClearCurrentProcessWebUser();
	return error;
}
