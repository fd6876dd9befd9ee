#include "language/context/VDBLanguageContext_modecomp.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "values/tokens/TokenFormat.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "values/LanguageValue.h"

using namespace ulmo;

VDBLanguageRoot_modecomp::VDBLanguageRoot_modecomp(VDBLanguageRoot* inInterpretedRoot, VDBLanguageRoot* inCompiledRoot)
	: VDBLanguageRoot(inCompiledRoot->GetDatabase(), inCompiledRoot->GetHostRoot(), inInterpretedRoot->IsUnicodeMode())
	, fInterpreted(inInterpretedRoot, false)
	, fCompiled(inCompiledRoot, false)
{
	fInterpreted->SetWrapperRoot(this);
	fCompiled->SetWrapperRoot(this);
	CreateSemaphoreList();
}

VDBLanguageRoot_modecomp::~VDBLanguageRoot_modecomp() = default;

void VDBLanguageRoot_modecomp::SetRealComparisonPrecision(double inPrecision)
{
	fInterpreted->SetRealComparisonPrecision(inPrecision);
	fCompiled->SetRealComparisonPrecision(inPrecision);
}

VDBLanguageContext* VDBLanguageRoot_modecomp::NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	return new VDBLanguageContext_modecomp(this, inBaseContext, inHostContext);
}

VDBLanguageRoot* NewCompiledModeRoot(VDBLanguageRoot* inInterpretedRoot, VDBLanguageRoot* inCompiledRoot)
{
	if (!inInterpretedRoot || !inCompiledRoot) {
		if (inInterpretedRoot)
			inInterpretedRoot->Release();
		if (inCompiledRoot)
			inCompiledRoot->Release();
		return nullptr;
	}
	return new VDBLanguageRoot_modecomp(inInterpretedRoot, inCompiledRoot);
}

namespace {

// The compiled code's header or method references cannot be read: the one error of the
// compiled code's component.
constexpr VError kErrorNoCompiledCode = MakeVError(MakeOsType("qzcm"), 6);

// A reference the compiled code wrote (first byte 5 or more, second 7 or less).
bool IsCodedReference(const uint8_t* inName)
{
	return inName[0] >= 5 && inName[1] <= 7;
}

} // namespace

VDBLanguageRoot* NewCompiledRoot(VQzDatabase* inDatabase, VDBLanguageRoot*)
{
	// Compiled code is not loaded by this runtime: the database cannot run compiled.
	VValueBag bag;
	VString name;
	if (inDatabase)
		inDatabase->GetComponentName(name);
	bag.SetString("db_name", name);
	VRefPtr<VErrorBase> error(new VErrorBase(kErrorNoCompiledCode, &bag), false);
	VErrorTaskContext::GetCurrent()->PushError(error.Get());
	return nullptr;
}

VDBLanguageContext_modecomp::VDBLanguageContext_modecomp(VDBLanguageRoot_modecomp* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
	: VDBLanguageContext(inRoot, inBaseContext, inHostContext)
	, fModeRoot(inRoot)
{
	fInterpretedInner = VRefPtr<VDBLanguageContext>(inRoot->GetInterpretedRoot()->NewContext(inBaseContext, inHostContext), false);
	if (fInterpretedInner && (fInterpreted = fInterpretedInner->GetInterpretedContext()) != nullptr)
		fInterpreted->SetWrapper(this);
	fCompiledInner = VRefPtr<VDBLanguageContext>(inRoot->GetCompiledRoot()->NewContext(inBaseContext, inHostContext), false);
	if (fCompiledInner && (fCompiled = fCompiledInner->GetCompiledContext()) != nullptr)
		fCompiled->SetWrapper(this);
	SetRangeChecking(VDBLanguageRoot::GetOutermostRoot(inRoot)->GetRangeChecking());
}

VDBLanguageContext_modecomp::~VDBLanguageContext_modecomp() = default;

bool VDBLanguageContext_modecomp::PrepareExecution(VQzDatabase* inDatabase, const std::vector<VDBLanguageContext*>& inAttached)
{
	return fCompiled ? fCompiled->PrepareExecution(inDatabase, inAttached) : false;
}

bool VDBLanguageContext_modecomp::GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1, void* inExtra2)
{
	if (fCompiled && fCompiled->GetVariableValue(inScope, inReference, inOwnerID, outResult, outError, inExtra1, inExtra2))
		return true;
	if (fInterpreted)
		return fInterpreted->GetVariableValue(inScope, inReference, inOwnerID, outResult, outError, inExtra1, inExtra2);
	outResult.fKind = lkUndefined;
	outError = true;
	return false;
}

int32_t VDBLanguageContext_modecomp::SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2)
{
	int32_t result = fCompiled ? fCompiled->SetVariableValue(inScope, inReference, inOwnerID, inValue, inFlags, inExtra1, inExtra2) : kNoContextForVariable;
	if (result == kNoContextForVariable && fInterpreted)
		result = fInterpreted->SetVariableValue(inScope, inReference, inOwnerID, inValue, inFlags, inExtra1, inExtra2);
	return result;
}

int32_t VDBLanguageContext_modecomp::AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue)
{
	int32_t result = fCompiled ? fCompiled->AssignVariable(inScope, inReference, inOwnerID, inValue) : kNoContextForVariable;
	if (result == kNoContextForVariable && fInterpreted)
		result = fInterpreted->AssignVariable(inScope, inReference, inOwnerID, inValue);
	return result;
}

LanguageValue* VDBLanguageContext_modecomp::GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	LanguageValue* cell = fCompiled ? fCompiled->GetVariableCell(inScope, inReference, inOwnerID) : nullptr;
	if (!cell && fInterpreted)
		cell = fInterpreted->GetVariableCell(inScope, inReference, inOwnerID);
	return cell;
}

bool VDBLanguageContext_modecomp::CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	// The context whose cell GetVariableCell gives.
	if (fCompiled && fCompiled->GetVariableCell(inScope, inReference, inOwnerID))
		return fCompiled->CountVariableChange(inScope, inReference, inOwnerID);
	return fInterpreted && fInterpreted->CountVariableChange(inScope, inReference, inOwnerID);
}

bool VDBLanguageContext_modecomp::FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound)
{
	// A variable of the compiled context is kept in no record: found by name each time.
	if (fCompiled && fCompiled->GetVariableCell(inScope, inReference, inOwnerID))
		return false;
	return fInterpreted && fInterpreted->FindVariableRecord(inScope, inReference, inOwnerID, outFound);
}

int32_t VDBLanguageContext_modecomp::DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra)
{
	return fInterpreted ? fInterpreted->DeclareVariable(inScope, inPascalName, inKind, inExtra) : kNoContextForVariable;
}

VQzPointer* VDBLanguageContext_modecomp::MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2)
{
	VQzPointer* pointer = fCompiled ? fCompiled->MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2) : nullptr;
	if (!pointer && fInterpreted)
		pointer = fInterpreted->MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2);
	return pointer;
}

bool VDBLanguageContext_modecomp::GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex)
{
	if (IsEmptyPointerRecord(inRecord))
		return VDBLanguageContext::GetPointerVariableName(inRecord, outScope, outName, inBufferSize, outIndex);
	if (fCompiled && fCompiled->GetPointerVariableName(inRecord, outScope, outName, inBufferSize, outIndex))
		return true;
	if (!fInterpreted || IsCodedReference(inRecord + 2))
		return false;
	return fInterpreted->GetPointerVariableName(inRecord, outScope, outName, inBufferSize, outIndex);
}

bool VDBLanguageContext_modecomp::GetVariableName(const uint8_t* inReference, uint8_t* outName, size_t inBufferSize)
{
	return fCompiled && fCompiled->GetVariableName(inReference, outName, inBufferSize);
}

bool VDBLanguageContext_modecomp::ResolveVariableReference(uint8_t inScope, const uint8_t* inReference, VDBLanguageContext** outOwner)
{
	return fCompiled && fCompiled->ResolveVariableReference(inScope, inReference, outOwner);
}

bool VDBLanguageContext_modecomp::EncodeVariableReference(uint8_t inScope, const uint8_t* inPascalName, uint8_t* outBuffer, size_t inBufferSize, size_t* outLength)
{
	if (!fCompiled) {
		if (outLength)
			*outLength = 0;
		return false;
	}
	return fCompiled->EncodeVariableReference(inScope, inPascalName, outBuffer, inBufferSize, outLength);
}

bool VDBLanguageContext_modecomp::DecodeVariableReference(const uint8_t* inData, size_t inLength, size_t* outConsumed, uint8_t* outScope, uint8_t* outName, size_t inBufferSize)
{
	if (!fCompiled)
		return VDBLanguageContext::DecodeVariableReference(nullptr, 0, outConsumed, outScope, outName, inBufferSize);
	return fCompiled->DecodeVariableReference(inData, inLength, outConsumed, outScope, outName, inBufferSize);
}

bool VDBLanguageContext_modecomp::MarkVariable(uint8_t inScope, const uint8_t* inPascalName)
{
	if (fCompiled && fCompiled->MarkVariable(inScope, inPascalName))
		return true;
	return fInterpreted && fInterpreted->MarkVariable(inScope, inPascalName);
}

bool VDBLanguageContext_modecomp::GetCurrentMethodName(VString& outText, bool inWithOwner, int32_t* outLine)
{
	return fCompiled ? fCompiled->GetCurrentMethodName(outText, inWithOwner, outLine) : VDBLanguageContext::GetCurrentMethodName(outText, inWithOwner, outLine);
}

bool VDBLanguageContext_modecomp::GetCurrentLineText(VString& outText)
{
	return fCompiled ? fCompiled->GetCurrentLineText(outText) : VDBLanguageContext::GetCurrentLineText(outText);
}

bool VDBLanguageContext_modecomp::GetCurrentMethodRef(int32_t* outReference)
{
	return fCompiled ? fCompiled->GetCurrentMethodRef(outReference) : VDBLanguageContext::GetCurrentMethodRef(outReference);
}

VCodeDescriptor* VDBLanguageContext_modecomp::GetCurrentMethodDescriptor(int32_t* outLine)
{
	return fCompiled ? fCompiled->GetCurrentMethodDescriptor(outLine) : nullptr;
}

void VDBLanguageContext_modecomp::SetRangeChecking(uint8_t inRangeChecking)
{
	VDBLanguageContext::SetRangeChecking(inRangeChecking);
	if (fCompiled)
		fCompiled->SetRangeChecking(inRangeChecking);
}

void VDBLanguageContext_modecomp::OnAbortBegin()
{
	if (fInterpreted)
		fInterpreted->OnAbortBegin();
	if (fCompiled)
		fCompiled->OnAbortBegin();
}

void VDBLanguageContext_modecomp::OnAbortEnd()
{
	if (fInterpreted)
		fInterpreted->OnAbortEnd();
	if (fCompiled)
		fCompiled->OnAbortEnd();
}

int16_t VDBLanguageContext_modecomp::EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult)
{
	VDBLanguageContext* side = GetTokensLength(inTokens) == kCompiledFormulaLength ? fCompiled : fInterpreted;
	return side ? side->EvaluateFormula(ioFrame, inTokens, outResult) : int16_t(kNoContextForVariable);
}

int16_t VDBLanguageContext_modecomp::ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor)
{
	return fCompiled ? fCompiled->ExecuteMethod(ioFrame, inDescriptor) : int16_t(kNoContextForVariable);
}
