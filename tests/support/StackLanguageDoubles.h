#pragma once
// A language root and a process's language context for tests that need a context but none of
// its variables (form entry's window stack and error code, the operators): variables are
// refused, formulas and methods do nothing.

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"

namespace qztest {

class StackOnlyRoot : public VDBLanguageRoot {
public:
	StackOnlyRoot()
		: VDBLanguageRoot(nullptr, nullptr, true)
	{}
	VDBLanguageContext* NewContext(VDBBaseContext*, VDBLanguageContext*) override { return nullptr; }
	void SetRealComparisonPrecision(double) override {}
	double GetRealComparisonPrecision() const override { return 1e-6; }

protected:
	~StackOnlyRoot() override = default;
};

class StackOnlyLanguage : public VDBLanguageContext {
public:
	explicit StackOnlyLanguage(VDBLanguageRoot* inRoot)
		: VDBLanguageContext(inRoot, nullptr, nullptr)
		, fOwnRoot(inRoot)
	{}
	VDBLanguageRoot* GetLanguageRoot() const override { return fOwnRoot; }
	bool GetVariableValue(uint8_t, const uint8_t*, uint32_t, LanguageValue&, bool& outError, void*, void*) override
	{
		outError = true;
		return false;
	}
	int32_t SetVariableValue(uint8_t, const uint8_t*, uint32_t, const LanguageValue&, int32_t, void*, void*) override { return -1; }
	int32_t AssignVariable(uint8_t, const uint8_t*, uint32_t, const LanguageValue&) override { return -1; }
	bool MarkVariable(uint8_t, const uint8_t*) override { return false; }
	int16_t EvaluateFormula(calcblock&, MemHandle, LanguageValue*) override { return 0; }
	int16_t ExecuteMethod(calcblock&, VCodeDescriptor*) override { return 0; }

protected:
	~StackOnlyLanguage() override = default;

private:
	VDBLanguageRoot* fOwnRoot;
};

} // namespace qztest
