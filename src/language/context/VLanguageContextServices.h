#pragma once

// What the language contexts serve to the runtime services and to the value forms below
// them. StartLanguage installs the one instance.

#include "values/LanguageValueHooks.h"
#include "runtime/RuntimeHooks.h"

class VLanguageContextServices : public IRuntimeLanguage, public ILanguageValueContexts {
public:
	// The program's instance.
	static VLanguageContextServices& Get();
	// Installs it for the runtime services and the value forms.
	static void Install();

	// IRuntimeLanguage
	bool ReadInterprocessLong(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sLONG& outValue) override;
	void SetLanguageErrorCode(VDBLanguageContext* inContext, ulmo::sWORD inCode) override;
	bool GetCurrentFormulaText(VDBLanguageContext* inContext, ulmo::VString& outText) override;
	// No raiser makes name references yet: no name.
	bool GetReferencedObjectName(ulmo::sLONG inReference, ulmo::VString& outName) override;
	VDBLanguageContext* GetCurrentDatabaseContext() override;
	void HandleTaskErrors(VDBLanguageContext* inContext) override;

	// ILanguageValueContexts
	bool EncodeVariableName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, bool inSwap, ulmo::uBYTE* outBuffer, int32_t* outLength) override;
	bool DecodeVariableName(VDBLanguageContext* inContext, const ulmo::uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, ulmo::uBYTE* outScope, ulmo::uBYTE outPascalName[256]) override;
	bool WritesLocalDates(VDBLanguageContext* inContext) override;
	bool WritesMillisecondTimes(VDBLanguageContext* inContext) override;
	bool GetVariableByName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, LanguageValue& outValue) override;
	int32_t SetVariableByName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, const LanguageValue& inValue, int32_t inMode) override;
	int32_t SetVariableValue(VQzVariables* inVariables, const ulmo::VCollator* inCollator, const ulmo::uBYTE* inPascalName, LanguageValue& ioValue, int32_t inMode) override;
	// By scope and name.
	VQzPointer* MakeVariablePointer(ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame) override;
};
