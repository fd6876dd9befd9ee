#include "language/context/StLanguageContextErrorDisabler.h"

#include "language/context/VDBLanguageContext.h"

StLanguageContextErrorDisabler::StLanguageContextErrorDisabler(VDBLanguageContext* inContext)
	: fErrors(false)
	, fContext(inContext)
{
	if (!fContext)
		return;
	// The process's part (until processes carry it, on the effective context).
	fSavedDebuggerUpdate = fContext->GetDebuggerUpdateFlag();
	fContext->SetDebuggerUpdateFlag(false);
	fContext->ChangeErrorSuppressionDepth(true);
	// Errors are caught, by no method: they only stop the code and give its error code.
	fSavedCatchErrors = fContext->GetCatchErrors();
	fContext->SetCatchErrors(1);
	fContext->GetErrorMethodName(fSavedErrorMethod);
	fContext->SetErrorMethodName(ulmo::VString());
	SetLanguageErrorCode(fContext, 0);
}

StLanguageContextErrorDisabler::~StLanguageContextErrorDisabler()
{
	if (!fContext)
		return;
	SetLanguageErrorCode(fContext, 0);
	fContext->SetErrorMethodName(fSavedErrorMethod);
	fContext->SetCatchErrors(fSavedCatchErrors);
	fContext->SetDebuggerUpdateFlag(fSavedDebuggerUpdate);
	fContext->ChangeErrorSuppressionDepth(false);
}
