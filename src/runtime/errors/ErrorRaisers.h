#pragma once

// Raisers: each builds a language error object, pushes it on the current task's error stack
// (PushRuntimeError) and answers its code. Message, list and number arguments are 16-bit; a
// number is cut to 16 bits and sign-extended. "Sets the status" means the number also becomes
// the current language error code of the context.

#include "runtime/errors/VErrorQz.h"

#include <vector>

namespace ulmo {
class VFile;
class VFolder;
class VValueBag;
}
class VDBLanguageContext;

// The message lists of the raisers.
enum : ulmo::sLONG {
	kErrorTextsList = 29, // classic numbers 1 to 999
	kErrorTextsAbove1000List = 35, // numbers from 1000, by number - 1000
	kStandardErrorTextsList = 90,
	kLanguageMessagesList = 91,
	kDetailPrefixesList = 92,
	kListMessagesList = 93,
	kDataMessagesList = 94,
	kSyntaxFramingList = 142,
	kTokenNamesList = 143,
	kCompiledCodeErrorsList = 159
};

// Pushes the error (taking over the caller's reference) and answers its code (0 for null).
// Without a context the pending errors are handled at once; with one, when inHandleNow, in
// the current database's context.
ulmo::VError PushRuntimeError(VDBLanguageContext* inContext, ulmo::VErrorBase* inError, bool inHandleNow);
// The same push, never handling.
ulmo::VError PushErrorQuietly(ulmo::VErrorBase* inError);

ulmo::VError ThrowSyntaxError(VDBLanguageContext* inContext, ulmo::sLONG inNumber, ulmo::sLONG inNameReference);
ulmo::VError ThrowGenericError(VDBLanguageContext* inContext, ulmo::sLONG inNumber);
ulmo::VError ThrowGenericErrorText(VDBLanguageContext* inContext, ulmo::sLONG inNumber, const ulmo::VString& inMessage);
ulmo::VError ThrowLocalizedError(VDBLanguageContext* inContext, ulmo::sLONG inNumber, ulmo::sLONG inList, ulmo::sLONG inIndex, const ulmo::VString* inDetail);
ulmo::VError ThrowGenericErrorWithBag(VDBLanguageContext* inContext, ulmo::sLONG inNumber, const ulmo::VValueBag& inBag);
ulmo::VError ThrowGenericErrorWithPath(VDBLanguageContext* inContext, ulmo::sLONG inNumber, const ulmo::VString& inPath);

ulmo::VError ThrowLanguageError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber);
ulmo::VError ThrowLanguageErrorNoStatus(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber);
ulmo::VError ThrowLanguageErrorWithDetail(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::VString& inDetail);
ulmo::VError ThrowLanguageErrorWithPascalDetail(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::uBYTE* inPascal);
ulmo::VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::VString& inText);
ulmo::VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::uBYTE* inPascal);
ulmo::VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::VFile* inFile);
ulmo::VError ThrowLanguageErrorWithText(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::VFolder* inFolder);
ulmo::VError ThrowLanguageErrorWithNumber(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, ulmo::sLONG inValue);
// The object's name, then, when inValue >= 0, the value.
ulmo::VError ThrowLanguageErrorWithName(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::VString& inObjectName, ulmo::sLONG inValue);

// Nothing (and 0) when the toolkit error maps to no classic number.
ulmo::VError ThrowFileError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::VError inError, const ulmo::VString& inText);
ulmo::VError ThrowFileError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::VError inError, const ulmo::VFile* inFile);
ulmo::VError ThrowFileError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::VError inError, const ulmo::VFolder* inFolder);

ulmo::VError ThrowListMessageError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const ulmo::VString* inDetail);
// outText: the list 94 message, " : " and the bytes read as UTF-8 (invalid bytes replaced).
ulmo::VError ThrowErrorWithData(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const void* inBytes, ulmo::VSize inLength, ulmo::VString& outText);
// Always answers 0; the statement text, when given, becomes the formula of the error.
ulmo::VError ThrowSQLError(VDBLanguageContext* inContext, ulmo::VError inError, const ulmo::VString& inMessage, const ulmo::VString* inStatement, ulmo::sLONG inBegin, ulmo::sLONG inEnd, bool inHandleNow);
ulmo::VError ThrowODBCError(VDBLanguageContext* inContext, ulmo::sLONG inNativeError, const ulmo::VString& inMessage, ulmo::VError inError, const ulmo::VString& inAction);

// What a plug-in error reports of the plug-in.
struct PluginErrorInfo {
	ulmo::VString fName;
	ulmo::VString fVersion;
	ulmo::VString fDescription;
};
ulmo::VError ThrowPlugInError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, const PluginErrorInfo& inPlugin);
