/*
 * Puts a forwarding layer over one interpreted root and over each context made through it.
 * NewContext on the wrapper root builds a wrapper context, whose constructor has the inner root
 * make a context of its own and keeps the interpreted one it finds there. Later calls on the
 * wrapper go straight to that inner context. When there is none, they do nothing, return a failure
 * value or give the base class's reply, so a wrapper left without an inner context can still be
 * called.
 */
#include "language/context/VDBLanguageContext_modeinterp.h"

#include "values/LanguageValue.h"

using namespace ulmo;

// Adopts the caller's reference: the false keeps VRefPtr from adding one. The base class is built
// from the inner root's database, host root and Unicode mode, so the argument must not be null.
VDBLanguageRoot_modeinterp::VDBLanguageRoot_modeinterp(VDBLanguageRoot* inInterpretedRoot)
	: VDBLanguageRoot(inInterpretedRoot->GetDatabase(), inInterpretedRoot->GetHostRoot(), inInterpretedRoot->IsUnicodeMode())
	, fInterpreted(inInterpretedRoot, false)
{
	fInterpreted->SetWrapperRoot(this);
	CreateSemaphoreList();
}

VDBLanguageRoot_modeinterp::~VDBLanguageRoot_modeinterp() = default;

// The caller owns the reference this returns. A wrapper is made even when the inner root can
// supply no context.
VDBLanguageContext* VDBLanguageRoot_modeinterp::NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	return new VDBLanguageContext_modeinterp(this, inBaseContext, inHostContext);
}

VDBLanguageRoot* NewInterpretedModeRoot(VDBLanguageRoot* inInterpretedRoot)
{
	// The constructor reads its argument at once, so a null has to stop here. That lets the inline
	// helper pass on the result of NewInterpretedRoot untested.
	if (!inInterpretedRoot)
		return nullptr;
	return new VDBLanguageRoot_modeinterp(inInterpretedRoot);
}

VDBLanguageContext_modeinterp::VDBLanguageContext_modeinterp(VDBLanguageRoot_modeinterp* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
	: VDBLanguageContext(inRoot, inBaseContext, inHostContext)
	, fModeRoot(inRoot)
{
	if (VDBLanguageRoot* inner = inRoot->GetInterpretedRoot()) {
		// The inner context gets the same base and host contexts as its wrapper. NewContext hands
		// over a reference, which fInner takes as it is.
		fInner = VRefPtr<VDBLanguageContext>(inner->NewContext(inBaseContext, inHostContext), false);
		// fInterpreted is a plain pointer with no reference of its own, so fInner must be held for
		// as long as it is used.
		if (fInner)
			fInterpreted = fInner->GetInterpretedContext();
		// Gives the inner context its way back to the wrapper, which GetContextForCode needs to
		// choose a side.
		if (fInterpreted)
			fInterpreted->SetWrapper(this);
	}
}

VDBLanguageContext_modeinterp::~VDBLanguageContext_modeinterp() = default;

bool VDBLanguageContext_modeinterp::GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1, void* inExtra2)
{
	// The kind, the error flag and the result all tell of the failure, as they do in
	// EvaluateTokens when no context is found.
	if (!fInterpreted) {
		outResult.fKind = lkUndefined;
		outError = true;
		return false;
	}
	return fInterpreted->GetVariableValue(inScope, inReference, inOwnerID, outResult, outError, inExtra1, inExtra2);
}

int32_t VDBLanguageContext_modeinterp::SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2)
{
	// This is also the code ExecuteTokens returns when it finds no context, so callers meet one
	// failure value for both cases.
	return fInterpreted ? fInterpreted->SetVariableValue(inScope, inReference, inOwnerID, inValue, inFlags, inExtra1, inExtra2) : kNoContextForVariable;
}

int32_t VDBLanguageContext_modeinterp::AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue)
{
	return fInterpreted ? fInterpreted->AssignVariable(inScope, inReference, inOwnerID, inValue) : kNoContextForVariable;
}

LanguageValue* VDBLanguageContext_modeinterp::GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	// A null cell is not an error in itself: CopyVariableValue takes it as a sign to read the
	// value instead.
	return fInterpreted ? fInterpreted->GetVariableCell(inScope, inReference, inOwnerID) : nullptr;
}

bool VDBLanguageContext_modeinterp::CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	return fInterpreted && fInterpreted->CountVariableChange(inScope, inReference, inOwnerID);
}

bool VDBLanguageContext_modeinterp::FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound)
{
	return fInterpreted && fInterpreted->FindVariableRecord(inScope, inReference, inOwnerID, outFound);
}

int32_t VDBLanguageContext_modeinterp::DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra)
{
	return fInterpreted ? fInterpreted->DeclareVariable(inScope, inPascalName, inKind, inExtra) : kNoContextForVariable;
}

VQzPointer* VDBLanguageContext_modeinterp::MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2)
{
	return fInterpreted ? fInterpreted->MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2) : nullptr;
}

bool VDBLanguageContext_modeinterp::GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex)
{
	// An empty record is answered by the base class even when there is an inner context, so the
	// test comes before the forwarding.
	if (IsEmptyPointerRecord(inRecord) || !fInterpreted)
		return VDBLanguageContext::GetPointerVariableName(inRecord, outScope, outName, inBufferSize, outIndex);
	return fInterpreted->GetPointerVariableName(inRecord, outScope, outName, inBufferSize, outIndex);
}

void VDBLanguageContext_modeinterp::NotifyDebugContext(int32_t inKind, void* inItem)
{
	if (fInterpreted)
		fInterpreted->NotifyDebugContext(inKind, inItem);
}

bool VDBLanguageContext_modeinterp::GetCurrentMethodRef(int32_t* outReference)
{
	return fInterpreted ? fInterpreted->GetCurrentMethodRef(outReference) : VDBLanguageContext::GetCurrentMethodRef(outReference);
}

VCodeDescriptor* VDBLanguageContext_modeinterp::GetCurrentMethodDescriptor(int32_t* outLine)
{
	// The method reference and name fall back to the base class, but here a missing inner context
	// gives null and leaves outLine as it was.
	return fInterpreted ? fInterpreted->GetCurrentMethodDescriptor(outLine) : nullptr;
}

bool VDBLanguageContext_modeinterp::MarkVariable(uint8_t inScope, const uint8_t* inPascalName)
{
	return fInterpreted && fInterpreted->MarkVariable(inScope, inPascalName);
}

void VDBLanguageContext_modeinterp::ClearDebugBreakRequest()
{
	if (fInterpreted)
		fInterpreted->ClearDebugBreakRequest();
}

bool VDBLanguageContext_modeinterp::HasBreakPointInCurrentMethod()
{
	return fInterpreted && fInterpreted->HasBreakPointInCurrentMethod();
}

bool VDBLanguageContext_modeinterp::IsCurrentMethodTraced()
{
	return fInterpreted && fInterpreted->IsCurrentMethodTraced();
}

void VDBLanguageContext_modeinterp::ShowPendingDebugger()
{
	if (fInterpreted)
		fInterpreted->ShowPendingDebugger();
}

void VDBLanguageContext_modeinterp::ShowPendingDebuggerAfterDelay()
{
	if (fInterpreted)
		fInterpreted->ShowPendingDebuggerAfterDelay();
}

bool VDBLanguageContext_modeinterp::GetCurrentMethodName(VString& outText, bool inWithOwner, int32_t* outLine)
{
	return fInterpreted ? fInterpreted->GetCurrentMethodName(outText, inWithOwner, outLine) : VDBLanguageContext::GetCurrentMethodName(outText, inWithOwner, outLine);
}

bool VDBLanguageContext_modeinterp::GetCurrentLineText(VString& outText)
{
	return fInterpreted ? fInterpreted->GetCurrentLineText(outText) : VDBLanguageContext::GetCurrentLineText(outText);
}

void VDBLanguageContext_modeinterp::OnAbortBegin()
{
	if (fInterpreted)
		fInterpreted->OnAbortBegin();
}

void VDBLanguageContext_modeinterp::OnAbortEnd()
{
	if (fInterpreted)
		fInterpreted->OnAbortEnd();
}

int16_t VDBLanguageContext_modeinterp::EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult)
{
	// The result is 16 bits wide, so the constant that the variable calls return as int32_t is
	// narrowed here, as in ExecuteMethodByRef.
	return fInterpreted ? fInterpreted->EvaluateFormula(ioFrame, inTokens, outResult) : int16_t(kNoContextForVariable);
}

int16_t VDBLanguageContext_modeinterp::ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor)
{
	return fInterpreted ? fInterpreted->ExecuteMethod(ioFrame, inDescriptor) : int16_t(kNoContextForVariable);
}
