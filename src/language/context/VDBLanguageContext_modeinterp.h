#pragma once

// Interpreted execution mode: the root and context installed for a database that runs its
// methods interpreted. Each wraps one interpreted root or context and forwards to it; the
// rest of the system talks only to the wrapper.

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"

class VDBLanguageRoot_modeinterp : public VDBLanguageRoot {
public:
	// Takes over the caller's reference to the interpreted root.
	explicit VDBLanguageRoot_modeinterp(VDBLanguageRoot* inInterpretedRoot);

	void* GetDebugger() override { return fInterpreted->GetDebugger(); }
	VDBLanguageRoot* GetInterpretedRoot() override { return fInterpreted.Get(); }
	void SetRealComparisonPrecision(double inPrecision) override { fInterpreted->SetRealComparisonPrecision(inPrecision); }
	double GetRealComparisonPrecision() const override { return fInterpreted->GetRealComparisonPrecision(); }
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override;

protected:
	~VDBLanguageRoot_modeinterp() override;

private:
	ulmo::VRefPtr<VDBLanguageRoot> fInterpreted;
};

class VDBLanguageContext_modeinterp : public VDBLanguageContext {
public:
	VDBLanguageContext_modeinterp(VDBLanguageRoot_modeinterp* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext);

	VDBLanguageRoot* GetLanguageRoot() const override { return fModeRoot; }
	bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1, void* inExtra2) override;
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2) override;
	int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) override;
	LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound) override;
	int32_t DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra) override;
	VQzPointer* MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2) override;
	bool GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex) override;
	bool MarkVariable(uint8_t inScope, const uint8_t* inPascalName) override;
	void NotifyDebugContext(int32_t inKind, void* inItem) override;
	void ClearDebugBreakRequest() override;
	bool HasBreakPointInCurrentMethod() override;
	bool IsCurrentMethodTraced() override;
	void ShowPendingDebugger() override;
	void ShowPendingDebuggerAfterDelay() override;
	bool GetCurrentMethodName(ulmo::VString& outText, bool inWithOwner, int32_t* outLine) override;
	bool GetCurrentLineText(ulmo::VString& outText) override;
	bool GetCurrentMethodRef(int32_t* outReference) override;
	VCodeDescriptor* GetCurrentMethodDescriptor(int32_t* outLine) override;
	VDBLanguageContext* GetInterpretedContext() override { return fInterpreted; }
	void OnAbortBegin() override;
	void OnAbortEnd() override;
	int16_t EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult) override;
	int16_t ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor) override;

protected:
	~VDBLanguageContext_modeinterp() override;

private:
	VDBLanguageRoot_modeinterp* fModeRoot;
	ulmo::VRefPtr<VDBLanguageContext> fInner; // what the inner root made
	VDBLanguageContext* fInterpreted = nullptr; // null when the inner root could make none
};

// The root a database opened in interpreted mode gets (one reference), null when the
// interpreted root cannot be made. Takes over the reference to inInterpretedRoot.
VDBLanguageRoot* NewInterpretedModeRoot(VDBLanguageRoot* inInterpretedRoot);

// The interpreted root of a database (one reference), or null. Defined with the interpreted
// root and context.
VDBLanguageRoot* NewInterpretedRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot);

// The root of a database opened in interpreted mode, for the opening code.
inline VDBLanguageRoot* NewInterpretedModeRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot)
{
	return NewInterpretedModeRoot(NewInterpretedRoot(inDatabase, inHostRoot));
}
