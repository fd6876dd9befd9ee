/*
 * Builds language error objects and puts them on the current task's error stack. Most raisers pick
 * a message by list and item and meet in PushGeneric, which hands the new object to
 * PushRuntimeError; that one pushes it, gives up the reference and decides whether pending errors
 * are handled at once. With a context and no request to handle now, an error just waits on the
 * stack. Setting the context's error code is a separate step that only some raisers take, so the
 * choice of raiser decides whether that code changes.
 */
#include "runtime/errors/ErrorRaisers.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VScopeGuard.h"
#include "platform/base/VValueBag.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

#include <new>

using namespace ulmo;

namespace {

// Without a context there is nowhere to keep the number, and it is dropped. 55006 is stored as
// -10530.
void SetStatus(VDBLanguageContext* inContext, sLONG inNumber)
{
	if (inContext)
		GetRuntimeLanguage().SetLanguageErrorCode(inContext, sWORD(uWORD(uLONG(inNumber) & 0xFFFF)));
}

VString ListText(sLONG inList, sLONG inIndex)
{
	VString text;
	GetListStringOrId(inList, inIndex, text);
	return text;
}

// Answers VE_OK when the object cannot be allocated: nothing is pushed then, so a zero result does
// not prove that an error was raised.
VError PushGeneric(VDBLanguageContext* inContext, sLONG inNumber, const VString& inMessage, const VString& inDetail)
{
	auto* error = new (std::nothrow) VErrorQz_generic(MakeLanguageError(inNumber), inMessage, inDetail);
	if (!error)
		return VE_OK;
	return PushRuntimeError(inContext, error, false);
}

VError ThrowWithStatus(VDBLanguageContext* inContext, sLONG inList, sLONG inMessage, sLONG inNumber, const VString& inDetail, bool inSetStatus)
{
	VError code = PushGeneric(inContext, inNumber, ListText(inList, inMessage), inDetail);
	// Independent of the push: the context gets the number even when no error object could be
	// made.
	if (inSetStatus)
		SetStatus(inContext, inNumber);
	return code;
}

VString FullPath(const VFilePath& inPath)
{
	VString path;
	inPath.GetPath(path);
	return path;
}

// The first byte is the length and the characters follow it; null gives an empty text.
VString PascalToString(const uBYTE* inPascal)
{
	VString text;
	if (inPascal)
		CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return text;
}

} // namespace

VError PushErrorQuietly(VErrorBase* inError)
{
	if (!inError)
		return VE_OK;
	// Read first, since the Release below may destroy the object. Without a current task the error
	// is dropped, but its code is still answered.
	VError code = inError->GetError();
	if (VErrorTaskContext* task = VErrorTaskContext::GetCurrent())
		task->PushError(inError);
	inError->Release();
	return code;
}

VError PushRuntimeError(VDBLanguageContext* inContext, VErrorBase* inError, bool inHandleNow)
{
	if (!inError)
		return VE_OK;
	VError code = PushErrorQuietly(inError);
	IRuntimeLanguage& language = GetRuntimeLanguage();
	if (!inContext)
		language.HandleTaskErrors(nullptr);
	else if (inHandleNow) {
		// Handled in the current database's context, not in inContext; when there is none the
		// error stays pending.
		if (VDBLanguageContext* dbContext = language.GetCurrentDatabaseContext())
			language.HandleTaskErrors(dbContext);
	}
	return code;
}

VError ThrowSyntaxError(VDBLanguageContext* inContext, sLONG inNumber, sLONG inNameReference)
{
	auto* error = new (std::nothrow) VSyntaxErrorQz(MakeLanguageError(inNumber), inNameReference);
	if (!error)
		return VE_OK;
	// The formula's text may not be made while memory runs out: the error goes with it.
	StScopeGuard releaseUnpushed([error] { error->Release(); });
	VString formula;
	if (inContext && GetRuntimeLanguage().GetCurrentFormulaText(inContext, formula))
		error->SetFormula(formula, -1, -1);
	// From here PushRuntimeError gives up the reference; a guard still armed would release the
	// object a second time.
	releaseUnpushed.Dismiss();
	return PushRuntimeError(inContext, error, false);
}

VError ThrowGenericError(VDBLanguageContext* inContext, sLONG inNumber)
{
	return PushGeneric(inContext, inNumber, VString(), VString());
}

VError ThrowGenericErrorText(VDBLanguageContext* inContext, sLONG inNumber, const VString& inMessage)
{
	return PushGeneric(inContext, inNumber, inMessage, VString());
}

VError ThrowLocalizedError(VDBLanguageContext* inContext, sLONG inNumber, sLONG inList, sLONG inIndex, const VString* inDetail)
{
	return PushGeneric(inContext, inNumber, ListText(inList, inIndex), inDetail ? *inDetail : VString());
}

VError ThrowGenericErrorWithBag(VDBLanguageContext* inContext, sLONG inNumber, const VValueBag& inBag)
{
	auto* error = new (std::nothrow) VErrorQz_generic(MakeLanguageError(inNumber), VString(), VString(), &inBag);
	if (!error)
		return VE_OK;
	return PushRuntimeError(inContext, error, false);
}

VError ThrowGenericErrorWithPath(VDBLanguageContext* inContext, sLONG inNumber, const VString& inPath)
{
	// The path travels as an attribute of the error rather than in its message, which stays empty.
	VValueBag bag;
	bag.SetString("path", inPath);
	return ThrowGenericErrorWithBag(inContext, inNumber, bag);
}

// Message and number are independent: 5 and -43 give item 5 of the message list on an error
// numbered -43, and -43 as the context's code.
VError ThrowLanguageError(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber)
{
	return ThrowWithStatus(inContext, kLanguageMessagesList, inMessage, inNumber, VString(), true);
}

VError ThrowLanguageErrorNoStatus(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber)
{
	return ThrowWithStatus(inContext, kLanguageMessagesList, inMessage, inNumber, VString(), false);
}

VError ThrowLanguageErrorWithDetail(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const VString& inDetail)
{
	return ThrowWithStatus(inContext, kLanguageMessagesList, inMessage, inNumber, inDetail, true);
}

VError ThrowLanguageErrorWithPascalDetail(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const uBYTE* inPascal)
{
	return ThrowLanguageErrorWithDetail(inContext, inMessage, inNumber, PascalToString(inPascal));
}

VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const VString& inText)
{
	return ThrowLanguageErrorWithDetail(inContext, inMessage, inNumber, ListText(kDetailPrefixesList, 1) + inText);
}

VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const uBYTE* inPascal)
{
	return ThrowLanguageErrorWithText(inContext, inMessage, inNumber, PascalToString(inPascal));
}

VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const VFile* inFile)
{
	return ThrowLanguageErrorWithText(inContext, inMessage, inNumber, inFile ? FullPath(inFile->GetPath()) : VString());
}

VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const VFolder* inFolder)
{
	return ThrowLanguageErrorWithText(inContext, inMessage, inNumber, inFolder ? FullPath(inFolder->GetPath()) : VString());
}

// Unlike ThrowLanguageErrorWithName, leaves the context's error code as it was.
VError ThrowLanguageErrorWithNumber(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, sLONG inValue)
{
	VString detail = ListText(kDetailPrefixesList, 6);
	detail.AppendLong(inValue);
	return ThrowWithStatus(inContext, kLanguageMessagesList, inMessage, inNumber, detail, false);
}

VError ThrowLanguageErrorWithName(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const VString& inObjectName, sLONG inValue)
{
	VString detail = ListText(kDetailPrefixesList, 7) + inObjectName;
	// Negative means no value, while zero is shown. For Total and 3 the detail is item 7, Total,
	// item 8, 3; for -1 it ends after Total.
	if (inValue >= 0) {
		detail += ListText(kDetailPrefixesList, 8);
		detail.AppendLong(inValue);
	}
	return ThrowWithStatus(inContext, kLanguageMessagesList, inMessage, inNumber, detail, true);
}

VError ThrowFileError(VDBLanguageContext* inContext, sLONG inMessage, VError inError, const VString& inText)
{
	sWORD number = MapErrorToLanguageCode(inError);
	// Only VE_OK maps to 0, so a caller may pass a result on without testing it. An error that no
	// table knows comes as -1 and is raised.
	if (number == 0)
		return VE_OK;
	VError code = PushGeneric(inContext, number, ListText(kLanguageMessagesList, inMessage), ListText(kDetailPrefixesList, 1) + inText);
	// The context gets the native number, not the classic one: toolkit error 600, with no Windows
	// error behind it, is raised as -43 but sets 600.
	SetStatus(inContext, sLONG(NATIVE_ERRCODE_FROM_VERROR(inError)));
	return code;
}

VError ThrowFileError(VDBLanguageContext* inContext, sLONG inMessage, VError inError, const VFile* inFile)
{
	return ThrowFileError(inContext, inMessage, inError, inFile ? FullPath(inFile->GetPath()) : VString());
}

VError ThrowFileError(VDBLanguageContext* inContext, sLONG inMessage, VError inError, const VFolder* inFolder)
{
	return ThrowFileError(inContext, inMessage, inError, inFolder ? FullPath(inFolder->GetPath()) : VString());
}

VError ThrowListMessageError(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const VString* inDetail)
{
	return ThrowWithStatus(inContext, kListMessagesList, inMessage, inNumber, inDetail ? *inDetail : VString(), false);
}

VError ThrowErrorWithData(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const void* inBytes, VSize inLength, VString& outText)
{
	VString data;
	if (inBytes && inLength)
		data.FromUTF8(static_cast<const char*>(inBytes), inLength);
	VString message = ListText(kDataMessagesList, inMessage);
	// Message and data together serve both as the caller's text and as the error's detail. With no
	// bytes the text ends in the separator.
	outText = message + VString(" : ") + data;
	return PushGeneric(inContext, inNumber, message, outText);
}

VError ThrowSQLError(VDBLanguageContext* inContext, VError inError, const VString& inMessage, const VString* inStatement, sLONG inBegin, sLONG inEnd, bool inHandleNow)
{
	// The description is shown as it stands (no printf-style pass follows), so "%" is kept.
	auto* error = new (std::nothrow) VErrorQz_SQL(inError, inMessage);
	if (!error)
		return VE_OK;
	if (inStatement)
		error->SetFormula(*inStatement, inBegin, inEnd);
	else
		error->SetFormula(VString(), -1, -1);
	PushRuntimeError(inContext, error, inHandleNow);
	return VE_OK;
}

// inError is used as it comes, without MakeLanguageError, so its component is the caller's choice.
VError ThrowODBCError(VDBLanguageContext* inContext, sLONG inNativeError, const VString& inMessage, VError inError, const VString& inAction)
{
	auto* error = new (std::nothrow) VErrorQz_odbc(inError, inNativeError, inMessage, inAction);
	if (!error)
		return VE_OK;
	return PushRuntimeError(inContext, error, false);
}

VError ThrowPlugInError(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, const PluginErrorInfo& inPlugin)
{
	// Two errors are pushed: first the general message under -1, then the plug-in's own
	// description under inNumber. The second, being last, is the one GetLanguageErrorCode reads.
	// Without a context each is handled as it is pushed.
	PushGeneric(inContext, -1, ListText(kLanguageMessagesList, inMessage), VString());
	VString detail = inPlugin.fName;
	// Gives for example Name (1.2), or the bare name when the version is empty.
	if (!inPlugin.fVersion.IsEmpty())
		detail += VString(" (") + inPlugin.fVersion + VString(")");
	return PushGeneric(inContext, inNumber, inPlugin.fDescription, detail);
}
