#include "language/context/MethodErrorReport.h"

#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorContext.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/TaskErrors.h"

using namespace ulmo;

void ReportMethodErrors(VDBLanguageContext* inContext, int16_t inCode)
{
	if (!inContext || inCode == 0 || inCode == kErrorAborted)
		return;
	VString text;
	if (VErrorContext* errors = inContext->GetLastErrors()) {
		for (const auto& error : errors->GetErrorStack()) {
			text += FormatErrorReport(*error);
			text.AppendUniChar('\n');
		}
	}
	if (text.IsEmpty()) {
		VString message;
		GetLanguageErrorText(inCode, message);
		text = VString::Printf("Error %d (QzRT)\n", int(inCode)) + message + "\n";
	}
	VString method;
	TaskErrorPlace place;
	if (inContext->GetLastErrorPlace(method, place.fLine))
		place.fMethod = &method;
	ShowRuntimeErrorReport(text, place);
}
