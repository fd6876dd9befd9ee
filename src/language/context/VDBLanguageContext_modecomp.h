#pragma once

// Compiled execution mode: a compiled root or context with an interpreted one beside it
// for what compiled code does not cover (formulas built at run time, variables the
// compiled code does not declare). Every operation goes to the side that can answer it.

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VDBLanguageRoot_compiled.h"

class VDBLanguageRoot_modecomp : public VDBLanguageRoot {
public:
	// Takes over the caller's references to both inner roots.
	VDBLanguageRoot_modecomp(VDBLanguageRoot* inInterpretedRoot, VDBLanguageRoot* inCompiledRoot);

	void* GetDebugger() override { return fInterpreted->GetDebugger(); }
	VDBLanguageRoot* GetInterpretedRoot() override { return fInterpreted.Get(); }
	VDBLanguageRoot* GetCompiledRoot() override { return fCompiled.Get(); }
	void SetRealComparisonPrecision(double inPrecision) override;
	double GetRealComparisonPrecision() const override { return fInterpreted->GetRealComparisonPrecision(); }
	bool LinkComponents() override { return fCompiled->LinkComponents(); }
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override;

protected:
	~VDBLanguageRoot_modecomp() override;

private:
	ulmo::VRefPtr<VDBLanguageRoot> fInterpreted;
	ulmo::VRefPtr<VDBLanguageRoot> fCompiled;
};

class VDBLanguageContext_modecomp : public VDBLanguageContext {
public:
	VDBLanguageContext_modecomp(VDBLanguageRoot_modecomp* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext);

	bool PrepareExecution(VQzDatabase* inDatabase, const std::vector<VDBLanguageContext*>& inAttached) override;
	VDBLanguageRoot* GetLanguageRoot() const override { return fModeRoot; }
	bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1, void* inExtra2) override;
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2) override;
	int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) override;
	LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound) override;
	int32_t DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra) override;
	VQzPointer* MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2) override;
	// A coded reference the compiled side cannot name is not asked of the interpreter.
	bool GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex) override;
	bool GetVariableName(const uint8_t* inReference, uint8_t* outName, size_t inBufferSize) override;
	bool ResolveVariableReference(uint8_t inScope, const uint8_t* inReference, VDBLanguageContext** outOwner) override;
	bool EncodeVariableReference(uint8_t inScope, const uint8_t* inPascalName, uint8_t* outBuffer, size_t inBufferSize, size_t* outLength) override;
	bool DecodeVariableReference(const uint8_t* inData, size_t inLength, size_t* outConsumed, uint8_t* outScope, uint8_t* outName, size_t inBufferSize) override;
	bool MarkVariable(uint8_t inScope, const uint8_t* inPascalName) override;
	bool GetCurrentMethodName(ulmo::VString& outText, bool inWithOwner, int32_t* outLine) override;
	bool GetCurrentLineText(ulmo::VString& outText) override;
	bool GetCurrentMethodRef(int32_t* outReference) override;
	VCodeDescriptor* GetCurrentMethodDescriptor(int32_t* outLine) override;
	// Also into the compiled side, whose kind keeps the switch in its process block.
	void SetRangeChecking(uint8_t inRangeChecking) override;
	VDBLanguageContext* GetInterpretedContext() override { return fInterpreted; }
	VDBLanguageContext* GetCompiledContext() override { return fCompiled; }
	void OnAbortBegin() override;
	void OnAbortEnd() override;
	// Compiled formulas (length word 0xFFFF) go to the compiled side, the others to the interpreter.
	int16_t EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult) override;
	int16_t ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor) override;

protected:
	~VDBLanguageContext_modecomp() override;

private:
	VDBLanguageRoot_modecomp* fModeRoot;
	ulmo::VRefPtr<VDBLanguageContext> fInterpretedInner;
	ulmo::VRefPtr<VDBLanguageContext> fCompiledInner;
	VDBLanguageContext* fInterpreted = nullptr;
	VDBLanguageContext* fCompiled = nullptr;
};

// The root of a database opened in compiled mode (one reference); null, with both inner
// roots released, when either is missing. Takes over the references to both.
VDBLanguageRoot* NewCompiledModeRoot(VDBLanguageRoot* inInterpretedRoot, VDBLanguageRoot* inCompiledRoot);

// The root of a database opened in compiled mode, for the opening code: null when either
// inner root cannot be made (the compiled root's errors are on the task's error stack).
inline VDBLanguageRoot* NewCompiledModeRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot)
{
	VDBLanguageRoot* interpreted = NewInterpretedRoot(inDatabase, inHostRoot);
	VDBLanguageRoot* compiled = NewCompiledRoot(inDatabase, inHostRoot);
	return NewCompiledModeRoot(interpreted, compiled);
}
