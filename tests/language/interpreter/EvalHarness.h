#pragma once

// A bare database whose root is the interpreted execution mode over a test kind: variables
// in a map (reads hand out shallow copies, as the variable tables do), a declared mark per
// variable, formulas through the cursor. Test commands are syntax lines with handlers; test
// project methods are functions of their parameter cells. Expressions and lines are
// tokenized with the code parser.

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/debuglog/ReachableVariables.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VListSyntaxAnalyser.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "language/registry/CommandCallBlock.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EvalTestRoot : public VDBLanguageRoot {
public:
	EvalTestRoot(VQzDatabase* inDatabase, bool inUnicode)
		: VDBLanguageRoot(inDatabase, nullptr, inUnicode)
	{}
	void SetRealComparisonPrecision(double inPrecision) override { fPrecision = inPrecision; }
	double GetRealComparisonPrecision() const override { return fPrecision; }
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override;

protected:
	~EvalTestRoot() override = default;

private:
	double fPrecision = 1e-6;
};

class EvalTestContext : public VDBLanguageContext, public IReachableVariables {
public:
	EvalTestContext(EvalTestRoot* inRoot, VDBBaseContext* inBase, VDBLanguageContext* inHost)
		: VDBLanguageContext(inRoot, inBase, inHost)
		, fRootOfKind(inRoot)
	{}

	VDBLanguageRoot* GetLanguageRoot() const override { return fRootOfKind; }
	bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, LanguageValue& outResult, bool& outDeclared, void*, void*) override;
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, const LanguageValue& inValue, int32_t, void*, void*) override;
	int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) override;
	LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t) override;
	bool MarkVariable(uint8_t inScope, const uint8_t* inPascalName) override;
	VDBLanguageContext* GetInterpretedContext() override { return this; }
	// Every variable, named with its scope's prefix ("$", none, "<>").
	void VisitReachableVariables(Visitor inVisit, void* inData) override;
	int16_t EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult) override;
	int16_t ExecuteMethod(calcblock&, VCodeDescriptor*) override { return kErrorNoMethod; }

	struct Variable {
		LanguageValue fCell{ lkUndefined, 0, {} };
		bool fDeclared = false;
	};
	static std::string Key(uint8_t inScope, const uint8_t* inPascalName);
	std::map<std::string, Variable> fVariables;

protected:
	~EvalTestContext() override;

private:
	EvalTestRoot* fRootOfKind;
};

// One command call as the handler saw it: kinds of the value arguments (reference arguments
// as 256 + their reference kind).
struct RecordedCall {
	int32_t fCommand = 0;
	std::vector<int> fKinds;
	std::vector<std::string> fTexts; // the text of each value argument that has one
};

class EvalHarness {
public:
	// Test commands: number -> syntax line; they record their calls, and command 3 answers its
	// first argument as its result.
	explicit EvalHarness(bool inUnicode = true);
	~EvalHarness();
	EvalHarness(const EvalHarness&) = delete;
	EvalHarness& operator=(const EvalHarness&) = delete;

	VDBLanguageContext* Context() const { return fContext.Get(); }
	EvalTestContext* Inner() const;
	// The tokens of one line (statement 1 of the text); owned by the harness.
	MemHandle Tokens(const std::string& inText);
	// Evaluates the expression in a fresh frame: the language error code (0 when none).
	int16_t Evaluate(const std::string& inText, LanguageValue& outValue, int32_t inParameterCount = -1, LanguageValue** inParameters = nullptr);
	// Runs the line as a statement: the language error code.
	int16_t Execute(const std::string& inText, int32_t inParameterCount = -1, LanguageValue** inParameters = nullptr);
	// Clears the error state between cases.
	void ClearError();

	void SetLong(const std::string& inName, int32_t inValue, bool inDeclared = false);
	void SetText(const std::string& inName, const std::string& inText, bool inDeclared = false);
	// Takes over the cell's contents.
	void SetCell(const std::string& inName, LanguageValue& ioCell, bool inDeclared = false);
	const LanguageValue* Get(const std::string& inName) const;
	std::string GetText(const std::string& inName) const;
	double GetReal(const std::string& inName) const;

	// The item codes that the last error 59 carried, from the error stack.
	std::vector<uBYTE> fLastItemsTried;
	int32_t fLastErrorOffset = -2;

	std::vector<RecordedCall> fCalls;
	// Bodies of a test's own, run instead of the recording body for their numbers.
	std::map<int32_t, LanguageCommandProc> fBodies;
	std::map<std::string, std::function<int16_t(int32_t inCount, LanguageValue* ioCells)>> fMethods;

private:
	VQzDatabase fDatabase{ nullptr };
	VListLanguageCatalog fCatalog;
	VListCodeDatabase fCode;
	ulmo::VRefPtr<VDBLanguageRoot> fRoot;
	ulmo::VRefPtr<VDBBaseContext> fBase;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
	std::vector<ulmo::VRefPtr<VQzTokens>> fTokens;
};

// Text of a text cell, "" for others.
std::string CellText(const LanguageValue& inCell);
double CellReal(const LanguageValue& inCell);
// A handle of cells $0..$n (kind 5) to use as parameters; freed with FreeParameters.
LanguageValue** NewParameters(int32_t inCount);
void FreeParameters(LanguageValue** inCells, int32_t inCount);
