#pragma once

// Texts of error numbers, and the classic numbers of toolkit and system errors.

#include "platform/base/ILocalizer.h"
#include "platform/base/VErrorContext.h"

class VDBLanguageContext;

// The standard text of a language error number (taken as signed 16 bits). True when a
// localized text was found; otherwise a generic text ("Error " and the number).
bool GetErrorMessageText(ulmo::sLONG inNumber, ulmo::VString& outText);
// The text a language error is shown with: for a positive number, the language's own text of
// it (list 29, or list 35 from 1000) when there is one, since the standard texts are those of
// the system's negative numbers of the same size (33 is not "the directory is full"); else
// GetErrorMessageText, and for a negative number it has no text for, the key "Error<n>"
// (as it reads from -9001 on). True when a localized text was found.
bool GetLanguageErrorText(ulmo::sLONG inNumber, ulmo::VString& outText);

// The classic number of an error: a Windows error on the task's stack at or under the error
// first, else the toolkit's own table; -1 for an error no table knows, 0 for no error.
ulmo::sWORD MapErrorToLanguageCode(ulmo::VError inError);
// The tables on their own (0 when the number is not in them).
ulmo::sWORD MapToolkitErrorNumber(ulmo::sLONG inNumber);
ulmo::sWORD MapWindowsErrorNumber(ulmo::sLONG inNumber);

// The language error number of a context: 0 when it is null or empty; the number of its last
// error when that is a "QzRT" one, else of its first when that is, else -1.
ulmo::sWORD GetLanguageErrorCode(const ulmo::VErrorContext* inContext);

// The formula text and error range of an error; when the error has no formula, the formula
// the context evaluates now (range -1, -1); else an empty text.
void GetFormulaErrorInfo(VDBLanguageContext* inContext, const ulmo::VErrorBase* inError, ulmo::VString& outText, ulmo::sLONG& outBegin, ulmo::sLONG& outEnd);

// The localizer registered for the "QzRT" component.
class VErrorLocalizer : public ulmo::ILocalizer {
public:
	bool Localize(ulmo::sLONG inNumber, ulmo::VString& outText);
	bool LocalizeErrorMessage(ulmo::VError inError, ulmo::VString& outMessage) override;

	// Registers one program-wide localizer for "QzRT" (again: nothing).
	static void Install();
};
