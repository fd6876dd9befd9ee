/*
 * Answers what the runtime and value layers ask of the language, largely by forwarding to the
 * language context passed in. Install puts the one instance into two slots and the pointer
 * contexts and debug log into their own, so lower layers reach the language through those slots.
 * The class declares no fields: what it returns comes from the context or from the functions it
 * forwards to. Several methods test for a missing context or an empty name first, then turn the
 * context's result codes into the interface's form.
 */
#include "language/context/VLanguageContextServices.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VProcessDebugLog.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/objects/VQzVariables.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "runtime/errors/TaskErrors.h"

#include <algorithm>
#include <string>

using namespace ulmo;

VLanguageContextServices& VLanguageContextServices::Get()
{
	// Built on the first call; the language guarantees a single construction even when several
	// threads arrive together.
	static VLanguageContextServices services;
	return services;
}

void VLanguageContextServices::Install()
{
	// The same object fills both slots, each seeing it through a different base interface.
	RuntimeLanguageSlot().Install(&Get());
	LanguageValueContextsSlot().Install(&Get());
	PointerContextsSlot().Install(&VLanguagePointerContexts::Get());
	ProcessDebugLogSlot().Install(&VProcessDebugLog::Get());
}

bool VLanguageContextServices::ReadInterprocessLong(VDBLanguageContext* inContext, const VString& inName, sLONG& outValue)
{
	// Zero is written first, so a failure leaves 0 and only the returned bool tells it from a
	// stored 0.
	outValue = 0;
	if (!inContext || inName.IsEmpty())
		return false;
	// Variable names are kept as UTF-8 Pascal strings.
	std::string utf8 = inName.ToUTF8();
	uBYTE name[256];
	// The length byte comes first: "Total" becomes 5 followed by its five bytes. A 300-byte name
	// is cut to 255, the most the byte and the buffer can hold.
	name[0] = uBYTE(std::min<size_t>(utf8.size(), 255));
	std::copy_n(utf8.data(), name[0], name + 1);
	StLanguageValue value;
	if (inContext->CopyVariableValue(kInterprocessScope, name, 0, *value) != 0)
		return false;
	// Converting into a local keeps a failed conversion from changing outValue.
	int32_t number = 0;
	if (!LanguageValueToLong(*value, &number, true))
		return false;
	outValue = number;
	return true;
}

void VLanguageContextServices::SetLanguageErrorCode(VDBLanguageContext* inContext, sWORD inCode)
{
	::SetLanguageErrorCode(inContext, inCode);
}

bool VLanguageContextServices::GetCurrentFormulaText(VDBLanguageContext* inContext, VString& outText)
{
	outText.Clear();
	return inContext && inContext->GetCurrentLineText(outText);
}

bool VLanguageContextServices::GetReferencedObjectName(sLONG, VString& outName)
{
	outName.Clear();
	return false;
}

VDBLanguageContext* VLanguageContextServices::GetCurrentDatabaseContext()
{
	return GetTaskLanguageContext();
}

void VLanguageContextServices::HandleTaskErrors(VDBLanguageContext* inContext)
{
	// Under an error disabler the errors wait in its error context, which drops them.
	if (inContext && inContext->GetErrorSuppressionDepth() > 0)
		return;
	// In a process: its error method, else the report, and the abort when it comes to that.
	if (inContext) {
		inContext->CheckErrorsAfterCommand(true);
	} else {
		// Without a context there is no language position to give, so a default place goes with
		// the report.
		TaskErrorPlace nowhere;
		ReportTaskErrors(&nowhere);
	}
}

bool VLanguageContextServices::EncodeVariableName(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inPascalName, bool, uBYTE* outBuffer, int32_t* outLength)
{
	*outLength = 0;
	// The context counts in size_t and the caller in int32_t, so the length passes through a local
	// and outLength stays 0 on failure.
	size_t length = 0;
	if (!inContext || !inPascalName || inPascalName[0] == 0)
		return false;
	if (!inContext->EncodeVariableReference(inScope, inPascalName, outBuffer, size_t(kVariableNameBlockSize), &length))
		return false;
	*outLength = int32_t(length);
	return true;
}

bool VLanguageContextServices::DecodeVariableName(VDBLanguageContext* inContext, const uBYTE* inBytes, int32_t inCount, bool, int32_t* outConsumed, uBYTE* outScope, uBYTE outPascalName[256])
{
	*outConsumed = 0;
	outPascalName[0] = 0;
	size_t consumed = 0;
	// The count is tested before the cast, since -1 as a size_t would become a huge length. An
	// empty decoded name also counts as failure, with nothing reported as consumed.
	if (!inContext || inCount <= 0 || !inContext->DecodeVariableReference(inBytes, size_t(inCount), &consumed, outScope, outPascalName, 256) || outPascalName[0] == 0)
		return false;
	*outConsumed = int32_t(consumed);
	return true;
}

bool VLanguageContextServices::WritesLocalDates(VDBLanguageContext* inContext)
{
	VDBLanguageContext* effective = GetEffectiveLanguageContext(inContext);
	return effective && effective->WritesLocalDatesInJSON();
}

bool VLanguageContextServices::WritesMillisecondTimes(VDBLanguageContext* inContext)
{
	VDBLanguageContext* effective = GetEffectiveLanguageContext(inContext);
	return effective && effective->WritesMillisecondTimesInJSON();
}

bool VLanguageContextServices::GetVariableByName(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inPascalName, LanguageValue& outValue)
{
	if (!inContext || !inPascalName || inPascalName[0] == 0)
		return false;
	return inContext->CopyVariableValue(inScope, inPascalName, 0, outValue) == 0;
}

int32_t VLanguageContextServices::SetVariableByName(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inPascalName, const LanguageValue& inValue, int32_t inMode)
{
	// A missing or empty name returns the same code as a missing context, so callers cannot tell
	// these cases apart.
	if (!inContext || !inPascalName || inPascalName[0] == 0)
		return kNoContextForVariable;
	return inContext->ExecuteTokens(inScope, inPascalName, 0, inValue, inMode);
}

int32_t VLanguageContextServices::SetVariableValue(VQzVariables* inVariables, const VCollator* inCollator, const uBYTE* inPascalName, LanguageValue& ioValue, int32_t inMode)
{
	return VQzVariables::SetVariableValue(inVariables, inCollator, inPascalName, ioValue, inMode);
}

VQzPointer* VLanguageContextServices::MakeVariablePointer(uBYTE inScope, const uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame)
{
	// Pointers hold no frame yet: a local pointer finds its variable in the frame that runs
	// when it is read, which is the frame a sent pointer is rebound to.
	return VNoValueContexts().MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2, inFrame);
}
